/*
 * Keeps a tree of keys and values in memory for each predefined root, read from that root's XML
 * file at first use and written back whole after a change. The exported calls turn a handle into a
 * root and a path, walk that path from the root and then work on the node they reach. Handles hold
 * names rather than node pointers, so a key deleted elsewhere is noticed on the next call instead
 * of leaving a dangling pointer. One mutex guards the hives, the handle table and the folder
 * override; the helpers take no lock themselves and rely on their caller holding it.
 */
#include "platform/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <tinyxml.h>

#include "platform/codepage.h"
#include "platform/fileapi.h"
#include "platform/internal/replacefile.h"
#include "platform/internal/xmlnesting.h"
#include "platform/lasting.h"

// An open key: its root and the lower-cased names of the path below it. Handles are looked up in
// the table of live handles, so a closed or foreign pointer is refused instead of followed.
struct HKEY__ {
    uint32_t root;
    std::vector<std::wstring> path;
};

namespace {

using zplat::ReplaceFileContent;
using zplat::XmlNestingWithin;

// The type is stored as given and the data as raw bytes, so no terminator is added to or removed
// from strings. The name keeps the spelling it was created with; comparisons lower it on the fly.
struct Value {
    std::wstring name;
    DWORD type = REG_NONE;
    std::string data;
};

// The name keeps its original spelling for enumeration and saving, while the map in the parent
// holds the lowered form for lookup.
struct Key {
    std::wstring name;
    std::vector<Value> values;  // in creation order
    // By lower-cased name, which is also the enumeration order.
    std::map<std::wstring, std::unique_ptr<Key>> subkeys;
};

// `loaded` means a read was tried, not that it succeeded: a missing or unreadable file also leaves
// an empty tree marked as loaded.
struct Hive {
    bool loaded = false;
    Key root;
};

// Every thread may use the registry, also while the process exits.
std::mutex g_mutex;
// Empty means no override, in which case Folder() falls back to the default.
zplat::Lasting<std::string> g_folderOverride;
// Keyed by the numeric value of the predefined root. References to a hive stay valid when another
// root is added, since map nodes do not move.
zplat::Lasting<std::map<uint32_t, Hive>> g_hives;
// The table owns the handle objects: NewHandle adds them and RegCloseKey removes and deletes them.
zplat::Lasting<std::set<HKEY>> g_handles;

// Works one character at a time under the current C locale, so the length does not change. Every
// lookup must go through it, as the map keys are stored in this form.
std::wstring LowerKey(const std::wstring& text) {
    std::wstring result = text;
    for (wchar_t& c : result) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return result;
}

// Looks only at the pointer's numeric value; predefined handles are constants and must not be
// dereferenced or deleted.
bool IsPredefined(HKEY key) {
    const auto value = reinterpret_cast<uintptr_t>(key);
    return value >= 0x80000000u && value <= 0x80000002u;
}

// Roots come from predefined handles, so the default case stands for 0x80000002.
const char* RootFileName(uint32_t root) {
    switch (root) {
        case 0x80000000u:
            return "HKEY_CLASSES_ROOT.xml";
        case 0x80000001u:
            return "HKEY_CURRENT_USER.xml";
        default:
            return "HKEY_LOCAL_MACHINE.xml";
    }
}

std::string DefaultFolder() {
    return zplat::StateFolder() + "/registry";
}

// Evaluated on every load and save, so a changed override applies from the next file access on.
std::string Folder() {
    return g_folderOverride->empty() ? DefaultFolder() : *g_folderOverride;
}

// Two lower-case digits per byte. The loop variable is unsigned so that bytes from 0x80 up index
// the table correctly: 0xE9 gives 14 and 9, hence "e9".
std::string HexOf(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

// Reverses HexOf and also accepts upper-case digits. Null gives no bytes, and decoding stops at
// the first character that is not a hex digit, keeping what came before it.
std::string BytesOf(const char* hex) {
    std::string bytes;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    // The first digit is tested before the second, so the terminator is not passed. An odd last
    // digit is dropped: "4a5" yields the single byte 4 * 16 + 10 = 74.
    for (size_t i = 0; hex && hex[i] && hex[i + 1]; i += 2) {
        const int hi = digit(hex[i]);
        const int lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            break;
        }
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return bytes;
}

// Recurses once per level of nested keys; LoadedHive checks the nesting of the text before it gets
// here. Elements other than "value" and "key" are ignored.
void ReadKey(const TiXmlElement& element, Key& key) {
    for (const TiXmlElement* child = element.FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const char* name = child->Attribute("name");
        const std::wstring wideName = zplat::Utf8ToWide(name ? name : "");
        if (child->ValueStr() == "value") {
            // Stays 0 when the attribute is missing.
            int type = 0;
            child->QueryIntAttribute("type", &type);
            key.values.push_back({wideName, static_cast<DWORD>(type), BytesOf(child->Attribute("data"))});
        } else if (child->ValueStr() == "key" && !wideName.empty()) {
            auto sub = std::make_unique<Key>();
            sub->name = wideName;
            ReadKey(*child, *sub);
            // emplace keeps the first of two siblings whose names differ only in case.
            key.subkeys.emplace(LowerKey(wideName), std::move(sub));
        }
    }
}

// Writes the form ReadKey reads. LinkEndChild hands each new element to its parent, which is why
// nothing is deleted here.
void WriteKey(const Key& key, TiXmlElement& element) {
    for (const Value& value : key.values) {
        auto* child = new TiXmlElement("value");
        child->SetAttribute("name", zplat::WideToUtf8(value.name));
        // The attribute is a signed int; a type above INT_MAX is written as a negative number and
        // the cast in ReadKey turns it back.
        child->SetAttribute("type", static_cast<int>(value.type));
        child->SetAttribute("data", HexOf(value.data));
        element.LinkEndChild(child);
    }
    for (const auto& [lowered, sub] : key.subkeys) {
        auto* child = new TiXmlElement("key");
        child->SetAttribute("name", zplat::WideToUtf8(sub->name));
        WriteKey(*sub, *child);
        element.LinkEndChild(child);
    }
}

// Reads the root's file once and then serves the tree from memory, until SetRegistryFolder drops
// the hives.
Hive& LoadedHive(uint32_t root) {
    Hive& hive = (*g_hives)[root];
    if (hive.loaded) {
        return hive;
    }
    // Set before the file is opened, so each early return below leaves an empty hive that is not
    // read again.
    hive.loaded = true;
    const std::string file = Folder() + "/" + RootFileName(root);
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) {
        return hive;
    }
    std::string text;
    char block[4096];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
        text.append(block, got);
    }
    std::fclose(in);
    TiXmlDocument doc;
    // Text nested too deeply is not parsed at all. The document then has no root element, so it
    // takes the same path as malformed XML below.
    if (XmlNestingWithin(text)) {
        doc.Parse(text.c_str());
    }
    if (doc.Error() || doc.RootElement() == nullptr) {
        // Kept aside, so the next change does not overwrite what could not be read.
        ReplaceFileContent(file + ".bad", text, 0600);
        return hive;
    }
    ReadKey(*doc.RootElement(), hive.root);
    return hive;
}

// Creates each missing level in turn, open to the owner only. For "/a/b" the leading slash is
// skipped by i > 0, then "/a" is made at i = 2 and "/a/b" at i = 4, the end of the string.
bool MakeFolder(const std::string& folder) {
    std::string partial;
    for (size_t i = 0; i <= folder.size(); ++i) {
        if (i == folder.size() || (folder[i] == '/' && i > 0)) {
            partial = folder.substr(0, i);
            // A level that already exists counts as success, which makes repeated saves work.
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

// Writes the whole hive next to its file and renames it over, so a failed write loses nothing.
LSTATUS SaveHive(uint32_t root) {
    const std::string folder = Folder();
    if (!MakeFolder(folder)) {
        return ERROR_ACCESS_DENIED;
    }
    TiXmlDocument doc;
    auto* top = new TiXmlElement("registry");
    // Takes the tree as it stands in memory, so callers change the node first and save afterwards.
    WriteKey((*g_hives)[root].root, *top);
    doc.LinkEndChild(top);
    TiXmlPrinter printer;
    doc.Accept(&printer);
    const std::string file = folder + "/" + RootFileName(root);
    return ReplaceFileContent(file, printer.Str(), 0600) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::vector<std::wstring> SplitPath(LPCWSTR subKey) {
    std::vector<std::wstring> parts;
    std::wstring current;
    for (const wchar_t* p = subKey ? subKey : L""; *p; ++p) {
        if (*p == L'\\') {
            if (!current.empty()) {
                parts.push_back(current);
            }
            current.clear();
        } else {
            current.push_back(*p);
        }
    }
    if (!current.empty()) {
        parts.push_back(current);
    }
    return parts;
}

// The root and full path of a handle, or false for a handle that is not open.
bool Resolve(HKEY key, uint32_t& root, std::vector<std::wstring>& path) {
    if (IsPredefined(key)) {
        root = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
        path.clear();
        return true;
    }
    // The pointer is only compared with the table here; it may be followed below only once it is
    // known to be live.
    if (g_handles->count(key) == 0) {
        return false;
    }
    root = key->root;
    path = key->path;
    return true;
}

// Loads the hive if needed and returns null as soon as one part is missing. Parts are lowered here
// because RegOpenKeyExW appends them as the caller spelled them. The result is good only while the
// lock is held and the key is not erased.
Key* Find(uint32_t root, const std::vector<std::wstring>& path) {
    Key* node = &LoadedHive(root).root;
    for (const std::wstring& part : path) {
        auto it = node->subkeys.find(LowerKey(part));
        if (it == node->subkeys.end()) {
            return nullptr;
        }
        node = it->second.get();
    }
    return node;
}

// The key a handle names; `status` tells a bad handle from a key deleted under it.
Key* KeyOf(HKEY key, LSTATUS& status, uint32_t* rootOut = nullptr) {
    uint32_t root = 0;
    std::vector<std::wstring> path;
    if (!Resolve(key, root, path)) {
        status = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    Key* node = Find(root, path);
    status = node ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    if (rootOut) {
        *rootOut = root;
    }
    return node;
}

// A null name and an empty one mean the same value. The pointer leads into the vector, so adding
// or erasing a value invalidates it.
Value* FindValue(Key& key, LPCWSTR name) {
    const std::wstring wanted = LowerKey(name ? name : L"");
    for (Value& value : key.values) {
        if (LowerKey(value.name) == wanted) {
            return &value;
        }
    }
    return nullptr;
}

// Lowers the whole path, as the handle's path is expected to be in that form. The caller gives the
// handle back through RegCloseKey.
HKEY NewHandle(uint32_t root, std::vector<std::wstring> path) {
    for (std::wstring& part : path) {
        part = LowerKey(part);
    }
    HKEY handle = new HKEY__{root, std::move(path)};
    g_handles->insert(handle);
    return handle;
}

// Copies `data` into a caller's buffer with the registry's size rules.
LSTATUS CopyData(const Value& value, LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
    if (type) {
        *type = value.type;
    }
    const auto size = static_cast<DWORD>(value.data.size());
    // Without a buffer this is a size query and succeeds.
    if (data == nullptr) {
        if (dataBytes) {
            *dataBytes = size;
        }
        return ERROR_SUCCESS;
    }
    if (dataBytes == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // Nothing is copied in part: a 4-byte buffer for a 6-byte value is left alone and the caller
    // is told 6. The type has been filled in by then.
    if (*dataBytes < size) {
        *dataBytes = size;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, value.data.data(), size);
    *dataBytes = size;
    return ERROR_SUCCESS;
}

// The count includes the terminator on the way in but not on the way out: "Run" needs room for 4
// and reports 3. When the room is too small, neither the buffer nor the count changes.
LSTATUS CopyName(const std::wstring& name, LPWSTR out, LPDWORD outChars) {
    if (out == nullptr || outChars == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    if (name.size() + 1 > *outChars) {
        return ERROR_MORE_DATA;
    }
    std::wmemcpy(out, name.c_str(), name.size() + 1);
    *outChars = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

}  // namespace

// The options and access mask are ignored. An empty subkey gives a second, independent handle to
// the same key, which must be closed on its own.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    uint32_t root = 0;
    std::vector<std::wstring> path;
    if (!Resolve(key, root, path)) {
        return ERROR_INVALID_HANDLE;
    }
    for (const std::wstring& part : SplitPath(subKey)) {
        path.push_back(part);
    }
    if (Find(root, path) == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    *result = NewHandle(root, std::move(path));
    return ERROR_SUCCESS;
}

// Walks down the path and creates every level that is missing, so one call can add several keys.
// The class, options, access mask and security attributes are ignored.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*,
                        PHKEY result, LPDWORD disposition) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    uint32_t root = 0;
    LSTATUS status = ERROR_SUCCESS;
    Key* node = KeyOf(key, status, &root);
    if (node == nullptr) {
        return status;
    }
    std::vector<std::wstring> path;
    // KeyOf keeps the path to itself, so it is fetched again; this cannot fail, as the lock has
    // been held since the handle was checked.
    Resolve(key, root, path);
    bool created = false;
    for (const std::wstring& part : SplitPath(subKey)) {
        // operator[] adds an empty slot for an unknown name, which must be filled at once because
        // the other code follows subkey pointers without a null check.
        auto& slot = node->subkeys[LowerKey(part)];
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = part;
            created = true;
        }
        node = slot.get();
        path.push_back(part);
    }
    // One save covers all new levels, and merely opening existing keys writes nothing.
    if (created) {
        const LSTATUS saved = SaveHive(root);
        if (saved != ERROR_SUCCESS) {
            return saved;
        }
    }
    if (disposition) {
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    *result = NewHandle(root, std::move(path));
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    if (IsPredefined(key)) {
        return ERROR_SUCCESS;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // Leaving the table comes first and decides whether there is anything to delete, so a handle
    // that is not in the table is refused before it is touched.
    if (g_handles->erase(key) == 0) {
        return ERROR_INVALID_HANDLE;
    }
    delete key;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataBytes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    LSTATUS status = ERROR_SUCCESS;
    Key* node = KeyOf(key, status);
    if (node == nullptr) {
        return status;
    }
    const Value* value = FindValue(*node, valueName);
    if (value == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    return CopyData(*value, type, data, dataBytes);
}

// Adds the value or replaces it, then rewrites the root's file before returning.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataBytes) {
    if (data == nullptr && dataBytes != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    uint32_t root = 0;
    LSTATUS status = ERROR_SUCCESS;
    Key* node = KeyOf(key, status, &root);
    if (node == nullptr) {
        return status;
    }
    const std::string bytes(reinterpret_cast<const char*>(data), dataBytes);
    // An existing value keeps its place in the enumeration and its original spelling; only type
    // and data change.
    if (Value* value = FindValue(*node, valueName)) {
        value->type = type;
        value->data = bytes;
    } else {
        node->values.push_back({valueName ? valueName : L"", type, bytes});
    }
    return SaveHive(root);
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    std::lock_guard<std::mutex> lock(g_mutex);
    uint32_t root = 0;
    LSTATUS status = ERROR_SUCCESS;
    Key* node = KeyOf(key, status, &root);
    if (node == nullptr) {
        return status;
    }
    const Value* value = FindValue(*node, valueName);
    if (value == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Turns the pointer from FindValue into an index and then an iterator. Later values move down
    // by one, so their enumeration indexes change.
    node->values.erase(node->values.begin() + (value - node->values.data()));
    return SaveHive(root);
}

// Stops at the parent of the last part, because the parent's map owns the key to be removed.
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    std::lock_guard<std::mutex> lock(g_mutex);
    uint32_t root = 0;
    LSTATUS status = ERROR_SUCCESS;
    Key* node = KeyOf(key, status, &root);
    if (node == nullptr) {
        return status;
    }
    std::vector<std::wstring> parts = SplitPath(subKey);
    // An empty path would name the handle's own key, which cannot be removed from here without its
    // parent.
    if (parts.empty()) {
        return ERROR_BADKEY;
    }
    const std::wstring last = LowerKey(parts.back());
    parts.pop_back();
    for (const std::wstring& part : parts) {
        auto it = node->subkeys.find(LowerKey(part));
        if (it == node->subkeys.end()) {
            return ERROR_FILE_NOT_FOUND;
        }
        node = it->second.get();
    }
    auto it = node->subkeys.find(last);
    if (it == node->subkeys.end()) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Only subkeys block the deletion; the key's values go with it.
    if (!it->second->subkeys.empty()) {
        return ERROR_ACCESS_DENIED;
    }
    // Open handles to the key stay in the table and get ERROR_KEY_DELETED from KeyOf, until a key
    // of the same path is created again.
    node->subkeys.erase(it);
    return SaveHive(root);
}

// The index counts through the current tree in order of lowered names, so deleting key 0 makes the
// former key 1 the new key 0.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPWSTR keyClass,
                      LPDWORD classChars, FILETIME* lastWriteTime) {
    std::lock_guard<std::mutex> lock(g_mutex);
    LSTATUS status = ERROR_SUCCESS;
    Key* node = KeyOf(key, status);
    if (node == nullptr) {
        return status;
    }
    if (index >= node->subkeys.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    auto it = node->subkeys.begin();
    std::advance(it, index);
    status = CopyName(it->second->name, name, nameChars);
    if (status == ERROR_SUCCESS) {
        // Key classes are not stored, so the class is reported as an empty string.
        if (keyClass && classChars && *classChars > 0) {
            keyClass[0] = L'\0';
        }
        if (classChars) {
            *classChars = 0;
        }
        if (lastWriteTime) {
            *lastWriteTime = FILETIME{0, 0};
        }
    }
    return status;
}

// Values come in creation order. The name is copied first, and if it does not fit, the type and
// data outputs are left untouched.
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPDWORD type,
                      LPBYTE data, LPDWORD dataBytes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    LSTATUS status = ERROR_SUCCESS;
    Key* node = KeyOf(key, status);
    if (node == nullptr) {
        return status;
    }
    if (index >= node->values.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const Value& value = node->values[index];
    status = CopyName(value.name, name, nameChars);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    return CopyData(value, type, data, dataBytes);
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classChars, LPDWORD, LPDWORD subKeys,
                         LPDWORD maxSubKeyChars, LPDWORD maxClassChars, LPDWORD values,
                         LPDWORD maxValueNameChars, LPDWORD maxValueBytes, LPDWORD securityBytes,
                         FILETIME* lastWriteTime) {
    std::lock_guard<std::mutex> lock(g_mutex);
    LSTATUS status = ERROR_SUCCESS;
    Key* node = KeyOf(key, status);
    if (node == nullptr) {
        return status;
    }
    // Lengths leave out the terminator, so a buffer for the enumeration calls needs one character
    // more than the maximum reported here.
    DWORD longestKey = 0;
    for (const auto& [lowered, sub] : node->subkeys) {
        longestKey = std::max(longestKey, static_cast<DWORD>(sub->name.size()));
    }
    DWORD longestName = 0;
    DWORD largestData = 0;
    for (const Value& value : node->values) {
        longestName = std::max(longestName, static_cast<DWORD>(value.name.size()));
        largestData = std::max(largestData, static_cast<DWORD>(value.data.size()));
    }
    // Must come before the loop below, which sets *classChars to 0 and would hide that the buffer
    // has room.
    if (keyClass && classChars && *classChars > 0) {
        keyClass[0] = L'\0';
    }
    for (LPDWORD zero : {classChars, maxClassChars, securityBytes}) {
        if (zero) {
            *zero = 0;
        }
    }
    if (subKeys) {
        *subKeys = static_cast<DWORD>(node->subkeys.size());
    }
    if (maxSubKeyChars) {
        *maxSubKeyChars = longestKey;
    }
    if (values) {
        *values = static_cast<DWORD>(node->values.size());
    }
    if (maxValueNameChars) {
        *maxValueNameChars = longestName;
    }
    if (maxValueBytes) {
        *maxValueBytes = largestData;
    }
    if (lastWriteTime) {
        *lastWriteTime = FILETIME{0, 0};
    }
    return ERROR_SUCCESS;
}

namespace zplat {

// Drops the trees in memory so that the next access reads from the new folder. Open handles live
// on, as they hold only names, and are then resolved against the new content. An empty folder
// restores the default.
void SetRegistryFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_mutex);
    *g_folderOverride = folder;
    g_hives->clear();
}

// Returns a copy made under the lock, since the override may be changed by another thread.
std::string RegistryFolder() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return Folder();
}

}  // namespace zplat
