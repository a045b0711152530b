/*
 * Keeps the stored servers in memory under two indexes: m_entries owns them by id, and m_keys
 * orders pointers to the same entries by address, port and user. The constructor loads the list
 * and normalises each address, so equal servers written differently meet in one key. Every change
 * goes to both indexes where the key is concerned and sets m_dirty; SaveServerSettings writes the
 * whole list back only then. An id of 0 means "none" throughout, as real ids start at 1.
 */
#include "app/model/servers/ServerSettingMan.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <iterator>

#include "base/CaseFold.h"
#include "base/TextConv.h"

namespace {

// Characters lowered one by one; a text that is a prefix of the other comes first.
int CompareNoCase(const std::wstring& a, const std::wstring& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const wchar_t x = FoldLowerW(a[i]), y = FoldLowerW(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Reached when the shorter text matches throughout: "Lab" and "lab2" agree on three
    // characters, so the length decides and "Lab" comes first.
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// An IPv4 text in any form inet_addr takes becomes its number and its dotted form; anything else
// (the all-ones and zero addresses too) stays a host name.
void Normalise(std::wstring& host, uint32_t& address) {
    const std::string narrow = WideToAnsi(host);
    const in_addr_t parsed = inet_addr(narrow.c_str());
    address = 0;
    // INADDR_NONE is also inet_addr's failure value, and 0 is the mark of a host name in
    // ServerSettingEntry, so neither can be kept as a number.
    if (parsed == INADDR_NONE || parsed == 0)
        return;
    // Host order makes a numeric comparison follow the dotted parts from left to right.
    address = ntohl(parsed);
    in_addr in{};
    in.s_addr = parsed;
    // inet_ntoa answers in a static buffer that a later call overwrites, so the text is converted
    // at once.
    const std::wstring dotted = AnsiToWide(inet_ntoa(in));
    if (dotted != host)
        host = dotted;
}

}  // namespace

bool ServerSettingKeyLess::operator()(const ServerSettingEntry* a, const ServerSettingEntry* b) const {
    // Past this test both entries are names or both are numbers, so looking at a alone is enough
    // below.
    if ((a->address == 0) != (b->address == 0))
        return a->address == 0;
    if (a->address == 0) {
        const int byName = CompareNoCase(a->login.server, b->login.server);
        if (byName != 0)
            return byName < 0;
    } else if (a->address != b->address) {
        return a->address < b->address;
    }
    if (a->login.port != b->login.port)
        return a->login.port < b->login.port;
    // The password is not part of the key, but user names differing only in case are the same key.
    return CompareNoCase(a->login.user, b->login.user) < 0;
}

CServerSettingMan::CServerSettingMan(IRegisterMan* registerMan) : m_registerMan(registerMan) {
    for (const ServerLoginInfo& stored : m_registerMan->GetServerList()) {
        ServerSettingEntry entry;
        // Ids are given afresh on each load, in list order. A duplicate that Insert refuses still
        // uses one up, so gaps are possible.
        entry.id = ++m_lastId;
        entry.login = stored;
        entry.autoLogin = stored.first;
        entry.lanLogin = stored.second;
        entry.local = stored.third;
        // The flags now live in the entry's named fields; SaveServerSettings puts them back into
        // the record.
        entry.login.first = entry.login.second = entry.login.third = false;
        Normalise(entry.login.server, entry.address);
        Insert(std::move(entry));
    }
}

ServerSettingEntry* CServerSettingMan::Entry(int id) {
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}

int CServerSettingMan::Insert(ServerSettingEntry entry) {
    if (m_keys.count(&entry) != 0)
        return 0;
    const int id = entry.id;
    // m_keys must point at the map's own copy, not at the parameter. Map nodes do not move, so the
    // pointer lasts until the entry is erased.
    ServerSettingEntry& stored = m_entries.emplace(id, std::move(entry)).first->second;
    m_keys.insert(&stored);
    return id;
}

int CServerSettingMan::GetFirstServerSetting() {
    return m_keys.empty() ? 0 : (*m_keys.begin())->id;
}

int CServerSettingMan::GetNextServerSetting(int id) {
    ServerSettingEntry* entry = Entry(id);
    if (entry == nullptr)
        return 0;
    auto it = std::next(m_keys.find(entry));
    return it == m_keys.end() ? 0 : (*it)->id;
}

int CServerSettingMan::GetPrevServerSetting(int id) {
    ServerSettingEntry* entry = Entry(id);
    if (entry == nullptr)
        return 0;
    auto it = m_keys.find(entry);
    return it == m_keys.begin() ? 0 : (*std::prev(it))->id;
}

int CServerSettingMan::FindServerSetting(const ServerLoginInfo& login) {
    ServerSettingEntry probe;
    probe.login = login;
    // The same normalising as on insertion, or "10.1" would miss a stored 10.0.0.1.
    Normalise(probe.login.server, probe.address);
    auto it = m_keys.find(&probe);
    return it == m_keys.end() ? 0 : (*it)->id;
}

int CServerSettingMan::AddServerSetting(const ServerLoginInfo& login, bool local) {
    ServerSettingEntry entry;
    entry.id = ++m_lastId;
    entry.login.server = login.server;
    entry.login.port = login.port;
    entry.login.user = login.user;
    entry.login.password = login.password;
    entry.local = local;
    Normalise(entry.login.server, entry.address);
    const int id = Insert(std::move(entry));
    if (id != 0)
        m_dirty = true;
    return id;
}

void CServerSettingMan::RemoveServerSetting(int id) {
    ServerSettingEntry* entry = Entry(id);
    if (entry == nullptr)
        return;
    // Must precede the map's erase, because the set compares by reading through its pointers.
    m_keys.erase(entry);
    m_entries.erase(id);
    m_dirty = true;
}

void CServerSettingMan::SetServerSetting(int id, const std::wstring& password) {
    ServerSettingEntry* entry = Entry(id);
    if (entry == nullptr || entry->login.password == password)
        return;
    entry->login.password = password;
    m_dirty = true;
}

void CServerSettingMan::UpdateServerSetting(int id, const std::wstring& address) {
    ServerSettingEntry* entry = Entry(id);
    if (entry == nullptr)
        return;
    // The new key is tried on a copy; changing the entry while it sits in m_keys would break the
    // set's order.
    ServerSettingEntry moved = *entry;
    moved.login.server = address;
    Normalise(moved.login.server, moved.address);
    if (moved.login.server == entry->login.server && moved.address == entry->address)
        return;
    if (m_keys.count(&moved) != 0)
        return;
    m_keys.erase(entry);
    entry->login.server = moved.login.server;
    entry->address = moved.address;
    m_keys.insert(entry);
    m_dirty = true;
}

void CServerSettingMan::SetServerSettingFlagA(int id, bool autoLogin) {
    ServerSettingEntry* entry = Entry(id);
    if (entry == nullptr || entry->autoLogin == autoLogin)
        return;
    entry->autoLogin = autoLogin;
    m_dirty = true;
}

void CServerSettingMan::SetServerSettingFlagB(int id, bool lanLogin) {
    ServerSettingEntry* entry = Entry(id);
    if (entry == nullptr || entry->lanLogin == lanLogin)
        return;
    entry->lanLogin = lanLogin;
    m_dirty = true;
}

void CServerSettingMan::SaveServerSettings() {
    if (!m_dirty)
        return;
    std::vector<ServerLoginInfo> list;
    for (const auto& [id, entry] : m_entries) {
        // Works on a copy, leaving the flags in the stored login untouched.
        ServerLoginInfo login = entry.login;
        login.first = entry.autoLogin;
        login.second = entry.lanLogin;
        login.third = entry.local;
        list.push_back(std::move(login));
    }
    m_registerMan->SetServerList(list);
    m_dirty = false;
}

ServerLoginInfo CServerSettingMan::GetServerSettingInfo(int id) {
    ServerSettingEntry* entry = Entry(id);
    return entry == nullptr ? ServerLoginInfo{} : entry->login;
}

bool CServerSettingMan::GetServerSettingFlagA(int id) {
    ServerSettingEntry* entry = Entry(id);
    return entry != nullptr && entry->autoLogin;
}

bool CServerSettingMan::GetServerSettingFlagB(int id) {
    ServerSettingEntry* entry = Entry(id);
    return entry != nullptr && entry->lanLogin;
}

bool CServerSettingMan::GetServerSettingFlagC(int id) {
    ServerSettingEntry* entry = Entry(id);
    return entry != nullptr && entry->local;
}
