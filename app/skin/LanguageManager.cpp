/*
 * Finds interface texts by key in tables read from language files. SetLanguagePath loads an XML
 * list of ids and file names; SetLanguage and SetFallbackLanguage then turn an id into a file
 * through that list and fill a table each, which GetText searches in turn. The path has to be set
 * first, because without a list no language loads. A changed path empties both tables, so the
 * languages must be set again after it.
 */
#include "app/skin/LanguageManager.h"

#include <strings.h>
#include <tinyxml.h>

#include <cstdio>
#include <memory>

#include "app/skin/SkinText.h"
#include "base/TextConv.h"
#include "platform/codepage.h"

namespace zelk {
namespace {

enum class Encoding { Ansi, Utf8, Utf16 };

std::wstring DecodeLine(const std::string& bytes, Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf8:
            return Utf8ToWide(bytes);
        case Encoding::Utf16:
            return zplat::Utf16LeToWide(bytes);
        case Encoding::Ansi:
            break;
    }
    return AcpToWide(bytes);
}

// Splits one line into key and text at the first "==". "OK == Open // note" gives the key "OK" and
// the text "Open". A "//" before the separator disables the line; one after it ends the text, so a
// text cannot itself contain "//".
void ParseLine(const std::wstring& line, std::map<std::wstring, std::wstring>& table) {
    const size_t separator = line.find(L"==");
    if (separator == std::wstring::npos) {
        return;
    }
    const size_t comment = line.find(L"//");
    if (comment != std::wstring::npos && comment < separator) {
        return;
    }
    const size_t textStart = separator + 2;
    const size_t textEnd = comment == std::wstring::npos ? line.size() : comment;
    table.emplace(TrimBlank(line.substr(0, separator)),
                  TrimBlank(line.substr(textStart, textEnd - textStart)));
}

// The separator is found in whole code units: a UTF-16 CR LF starts at an even byte.
size_t FindSeparator(const std::string& pending, size_t from, Encoding encoding) {
    // Only the LF separates UTF-8 lines; a CR before it stays on the line passed to ParseLine.
    if (encoding == Encoding::Utf8) {
        return pending.find('\n', from);
    }
    if (encoding == Encoding::Ansi) {
        return pending.find("\r\n", from);
    }
    // The length is given because the zero bytes would otherwise end the string early.
    static const std::string kCrLf16("\r\0\n\0", 4);
    for (size_t at = pending.find(kCrLf16, from); at != std::string::npos;
         at = pending.find(kCrLf16, at + 1)) {
        // An odd match straddles code units: the units 0D41 0A00 are stored as 41 0D 00 0A, and a
        // following 00 completes a false CR LF at offset 1. Offsets count from the start of
        // `pending`, which stays on a unit boundary because only whole units are erased from it.
        if (at % 2 == 0) {
            return at;
        }
    }
    return std::string::npos;
}

size_t SeparatorLength(Encoding encoding) {
    return encoding == Encoding::Utf8 ? 1 : encoding == Encoding::Ansi ? 2 : 4;
}

bool NameIs(const char* name, const char* wanted) {
    return name && strcasecmp(name, wanted) == 0;
}

}  // namespace

bool ReadLanguageFile(const std::string& nativePath, std::map<std::wstring, std::wstring>& table) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(nativePath.c_str(), "rb"), &std::fclose);
    if (!file) {
        return false;
    }
    unsigned char head[3];
    // Under three bytes there is no room for a useful line; the file still counts as read, with no
    // entries.
    if (std::fread(head, 1, 3, file.get()) < 3) {
        return true;
    }
    Encoding encoding = Encoding::Ansi;
    long start = 0;
    if (head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        encoding = Encoding::Utf8;
        start = 3;
    } else if (head[0] == 0xFF && head[1] == 0xFE) {
        encoding = Encoding::Utf16;
        start = 2;
    }
    // Goes back to just after the byte order mark, or to 0 when there is none, since the three
    // bytes tested may belong to the first line.
    if (std::fseek(file.get(), start, SEEK_SET) != 0) {
        return true;
    }
    const size_t chunk = encoding == Encoding::Utf16 ? 8190 : 4095;
    std::string buffer(chunk, '\0');
    std::string pending;
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, chunk, file.get());
        if (got == 0) {
            break;
        }
        pending.append(buffer.data(), got);
        size_t from = 0;
        for (size_t at; (at = FindSeparator(pending, from, encoding)) != std::string::npos;) {
            ParseLine(DecodeLine(pending.substr(from, at - from), encoding), table);
            from = at + SeparatorLength(encoding);
        }
        // Keeps the unfinished last line for the next chunk, so a line or a separator cut by the
        // chunk border is found whole on the next pass.
        pending.erase(0, from);
    }
    if (encoding == Encoding::Utf16 && pending.size() % 2 != 0) {
        pending.pop_back();  // half a code unit at the end of the file
    }
    // The last line may lack a separator.
    if (!pending.empty()) {
        ParseLine(DecodeLine(pending, encoding), table);
    }
    return true;
}

// Collects id and file name from the children of each "lan" element, whatever those children are
// called. A list that does not load leaves the map empty, and the first entry of an id wins.
language_config::language_config(const std::wstring& path) {
    TiXmlDocument document;
    if (!LoadSkinXml(path, document)) {
        return;
    }
    for (const TiXmlElement* lan = document.FirstChildElement(); lan; lan = lan->NextSiblingElement()) {
        if (!NameIs(lan->Value(), "lan")) {
            continue;
        }
        for (const TiXmlElement* entry = lan->FirstChildElement(); entry;
             entry = entry->NextSiblingElement()) {
            int32_t id = 0;
            std::wstring name;
            for (const TiXmlAttribute* a = entry->FirstAttribute(); a; a = a->Next()) {
                if (NameIs(a->Name(), "id")) {
                    id = ParseInt32(a->Value());
                } else if (NameIs(a->Name(), "name")) {
                    name = AcpToWide(a->Value());
                }
            }
            // The name is joined to the language folder: only a file inside it may be named.
            if (id != 0 && IsPlainFileName(name)) {
                files_.emplace(uint32_t(id), name);
            }
        }
    }
}

// Ids are stored and looked up as unsigned, so a negative id in the list still matches the same
// negative argument.
std::wstring language_config::GetLanguageFile(int langID) {
    const auto it = files_.find(uint32_t(langID));
    return it == files_.end() ? std::wstring() : it->second;
}

// The caller owns the result; SetLanguagePath keeps it in list_.
ILanguageConfig* CreateLanguageConfig(const std::wstring& path) {
    return new language_config(path);
}

void language_manager::Reset() {
    list_.reset();
    currentID_ = 0;
    fallbackID_ = 0;
    currentLoaded_ = false;
    fallbackLoaded_ = false;
    current_.clear();
    fallback_.clear();
}

void language_manager::SetLanguagePath(const std::wstring& folder, const std::wstring& listFile) {
    // The same pair again keeps the loaded tables, but also means that an edited list file is not
    // read again.
    if (folder == folder_ && listFile == listFile_) {
        return;
    }
    Reset();
    folder_ = folder;
    listFile_ = listFile;
    if (!folder.empty() && !listFile.empty()) {
        list_.reset(CreateLanguageConfig(folder + L"/" + listFile));
    }
}

// A key present in the current table wins even when its text is empty; the fallback is asked only
// when the key is absent. A key in neither table gives an empty string.
std::wstring language_manager::GetText(const std::wstring& key) {
    if (const auto it = current_.find(key); it != current_.end()) {
        return it->second;
    }
    if (const auto it = fallback_.find(key); it != fallback_.end()) {
        return it->second;
    }
    return {};
}

std::wstring language_manager::FindLanguageFilePath(int langID) {
    if (!list_) {
        return {};
    }
    auto tryID = [this](int id) -> std::wstring {
        const std::wstring name = list_->GetLanguageFile(id);
        if (name.empty()) {
            return {};
        }
        // Opening the file proves that it can be read, so a listed but absent file counts as not
        // found and the next id gets its turn.
        const std::wstring path = folder_ + L"/" + name;
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(SkinNativePath(path).c_str(), "rb"),
                                                   &std::fclose);
        return file ? path : std::wstring();
    };
    std::wstring path = tryID(langID);
    // The low ten bits of a Windows language id are the primary language: 2052 (0x804) has no
    // file, so 4 is tried. An id that is already below 0x400 is not tried twice.
    if (path.empty() && langID != (langID & 0x3FF)) {
        path = tryID(langID & 0x3FF);
    }
    return path;
}

bool language_manager::LoadLanguage(Table& table, int langID) {
    const std::wstring path = FindLanguageFilePath(langID);
    if (path.empty()) {
        return false;
    }
    // Cleared only once a file is found, so an id without one leaves the earlier texts in use.
    table.clear();
    return ReadLanguageFile(SkinNativePath(path), table);
}

bool language_manager::SetLanguage(int langID) {
    // The flag is needed beside the id: ids start at 0, which must not pass for a loaded language,
    // and a failed load is tried again on the next call.
    if (langID == currentID_ && currentLoaded_) {
        return true;
    }
    currentID_ = langID;
    currentLoaded_ = LoadLanguage(current_, langID);
    return currentLoaded_;
}

bool language_manager::SetFallbackLanguage(int langID) {
    if (langID == fallbackID_ && fallbackLoaded_) {
        return true;
    }
    fallbackID_ = langID;
    fallbackLoaded_ = LoadLanguage(fallback_, langID);
    return fallbackLoaded_;
}

// One shared instance, built on the first call; callers must not delete it.
INVRLanguage* GetNVRLanguage() {
    static language_manager manager;
    return &manager;
}

}  // namespace zelk
