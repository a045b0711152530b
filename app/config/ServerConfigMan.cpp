/*
 * Loads server lists from a profile file into tables and answers lookups by position, url or name.
 * A Create function builds a manager, whose constructor fills its table once through LoadList;
 * later queries read only that table. Returned text points into the table, so it lasts until the
 * matching Destroy call. A list without usable entries yields no manager at all.
 */
#include "app/config/ServerConfigMan.h"

#include <stdexcept>

#include "app/config/ProfileText.h"
#include "base/TextConv.h"

namespace ResConfigMan {

namespace {

// Reads the sections server_1 to server_<servernum> the file holds; `read` fills one record from
// its section.
template <typename Info, typename Read>
void LoadList(const std::wstring& path, ServerTable<Info>& table, Read read) {
    if (!path.empty()) {
        const zplat::IniSnapshot file(path.c_str());
        // This is the highest section number, not the number of records. With servernum 3 and no
        // server_2, the second record read is server_3.
        const int count = ReadProfileInt(file, L"main", L"servernum");
        for (int n : PresentEntries(file, L"server_", count)) {
            const std::wstring section = L"server_" + FormatSignedNumberW(n, 1, L'0', 10);
            // Declared inside the loop so that no field carries over from the previous section.
            Info info;
            info.url = ReadProfileText(file, section, L"url");
            info.name = ReadProfileText(file, section, L"name");
            info.port = ParseLeadingInt(ReadProfileText(file, section, L"port"));
            // Must run before Add, which stores a copy; fields filled later would be lost.
            read(file, section, info);
            table.Add(info);
        }
    }
    // Also catches an empty path and a file whose records were all refused by Add, so a finished
    // manager has at least one entry.
    if (table.Count() == 0) {
        throw std::runtime_error("server list without entries");
    }
}

// Null means no record, while an existing record with an empty field gives empty text.
const wchar_t* OrNull(const std::wstring* text) {
    return text ? text->c_str() : nullptr;
}

}  // namespace

// The first record wins: after url a with name X, a record with url b and name X is dropped whole,
// so b is not found either.
template <typename Info>
void ServerTable<Info>::Add(const Info& info) {
    if (info.url.empty() || info.name.empty() || m_byUrl.count(info.url) || m_byName.count(info.name)) {
        return;
    }
    // The size before push_back is the new record's index: with two entries both maps get 2.
    // Indexes stay valid when the vector grows, unlike pointers.
    m_byUrl.emplace(info.url, m_entries.size());
    m_byName.emplace(info.name, m_entries.size());
    m_entries.push_back(info);
}

// Null is looked up as empty text, which Add never stores, so it finds nothing.
template <typename Info>
const Info* ServerTable<Info>::ByUrl(const wchar_t* url) const {
    auto it = m_byUrl.find(url ? url : L"");
    return it == m_byUrl.end() ? nullptr : &m_entries[it->second];
}

template <typename Info>
const Info* ServerTable<Info>::ByName(const wchar_t* name) const {
    auto it = m_byName.find(name ? name : L"");
    return it == m_byName.end() ? nullptr : &m_entries[it->second];
}

// The members are defined in this source file, so each record type used elsewhere needs its
// instantiation here.
template class ServerTable<ServerConfigInfo>;
template class ServerTable<ImageServerConfigInfo>;

CServerConfigMan::CServerConfigMan(const std::wstring& path) {
    LoadList(path, m_table, [](const zplat::IniSnapshot&, const std::wstring&, ServerConfigInfo&) {});
}

const wchar_t* CServerConfigMan::GetNameAt(unsigned index) {
    const auto* info = m_table.At(index);
    return OrNull(info ? &info->name : nullptr);
}
const wchar_t* CServerConfigMan::GetNameByUrl(const wchar_t* url) {
    const auto* info = m_table.ByUrl(url);
    return OrNull(info ? &info->name : nullptr);
}
const wchar_t* CServerConfigMan::GetUrlAt(unsigned index) {
    const auto* info = m_table.At(index);
    return OrNull(info ? &info->url : nullptr);
}
const wchar_t* CServerConfigMan::GetUrlByName(const wchar_t* name) {
    const auto* info = m_table.ByName(name);
    return OrNull(info ? &info->url : nullptr);
}
// Gives 0 for an unknown url, but a stored port can be 0 too; GetNameByUrl tells the cases apart,
// as stored names are never empty.
int CServerConfigMan::GetPortByUrl(const wchar_t* url) {
    const auto* info = m_table.ByUrl(url);
    return info ? info->port : 0;
}
unsigned CServerConfigMan::GetCount() {
    return m_table.Count();
}

CImageServerConfigMan::CImageServerConfigMan(const std::wstring& path) {
    LoadList(path, m_table,
             [](const zplat::IniSnapshot& file, const std::wstring& section, ImageServerConfigInfo& info) {
                 // Add does not check these two fields, so a record may have them empty.
                 info.user = ReadProfileText(file, section, L"user");
                 info.image = ReadProfileText(file, section, L"image");
             });
}

const wchar_t* CImageServerConfigMan::GetNameAt(unsigned index) {
    const auto* info = m_table.At(index);
    return OrNull(info ? &info->name : nullptr);
}
const wchar_t* CImageServerConfigMan::GetNameByUrl(const wchar_t* url) {
    const auto* info = m_table.ByUrl(url);
    return OrNull(info ? &info->name : nullptr);
}
const wchar_t* CImageServerConfigMan::GetUrlAt(unsigned index) {
    const auto* info = m_table.At(index);
    return OrNull(info ? &info->url : nullptr);
}
const wchar_t* CImageServerConfigMan::GetUrlByName(const wchar_t* name) {
    const auto* info = m_table.ByName(name);
    return OrNull(info ? &info->url : nullptr);
}
int CImageServerConfigMan::GetPortByUrl(const wchar_t* url) {
    const auto* info = m_table.ByUrl(url);
    return info ? info->port : 0;
}
const wchar_t* CImageServerConfigMan::GetUserByUrl(const wchar_t* url) {
    const auto* info = m_table.ByUrl(url);
    return OrNull(info ? &info->user : nullptr);
}
const wchar_t* CImageServerConfigMan::GetImageByUrl(const wchar_t* url) {
    const auto* info = m_table.ByUrl(url);
    return OrNull(info ? &info->image : nullptr);
}
unsigned CImageServerConfigMan::GetCount() {
    return m_table.Count();
}

// Turns a failed load into null, so callers must check the result. Release the manager with
// DestroyServerConfigMan.
IServerConfigMan* CreateServerConfigMan(const wchar_t* path) {
    try {
        return new CServerConfigMan(path ? path : L"");
    } catch (const std::exception&) {
        return nullptr;
    }
}

// For null or another implementation the cast gives null, nothing is deleted and the result is
// false.
bool DestroyServerConfigMan(IServerConfigMan* man) {
    auto* reader = dynamic_cast<CServerConfigMan*>(man);
    delete reader;
    return reader != nullptr;
}

IImageServerConfigMan* CreateImageServerConfigMan(const wchar_t* path) {
    try {
        return new CImageServerConfigMan(path ? path : L"");
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Text obtained from this manager becomes invalid here, so copy what is still needed first.
bool DestroyImageServerConfigMan(IImageServerConfigMan* man) {
    auto* reader = dynamic_cast<CImageServerConfigMan*>(man);
    delete reader;
    return reader != nullptr;
}

}  // namespace ResConfigMan
