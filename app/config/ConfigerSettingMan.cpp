/*
 * Keeps the settings in memory as XML elements and finds them through two tables, one for single
 * values and one for lists. The constructor takes the settings element out of the document and
 * Load puts it back and fills the tables; until then the tables are empty, so reads through them
 * find nothing and writes return false. The typed accessors generated at the end go through the
 * string and integer methods, which turn numbers into text and back. Writes report to the owner
 * through NotifyModified, which marks the store as modified.
 */
#include "app/config/ConfigerSettingMan.h"

#include <tinyxml.h>

#include "app/config/RegisterMan.h"
#include "base/TextConv.h"

namespace {

std::string ElementName(const std::wstring& key) {
    return WideToUtf8(key);
}

std::string IntText(int value) {
    return WideToUtf8(FormatNumberW(value, 1, L'0', 10));
}

// As C's atoi on a 32-bit int: blanks, a sign, digits; the value wraps modulo 2^32, so the
// unsigned form of a negative number reads back as that number.
int ParseInt(const char* text) {
    // An element without the value attribute arrives here as null and reads as 0.
    if (text == nullptr) {
        return 0;
    }
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    // Unsigned arithmetic makes the overflow well defined: 4294967295 fits in 32 bits and becomes
    // -1 in the cast at the end.
    uint32_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10u + static_cast<uint32_t>(*text - '0');
        ++text;
    }
    return static_cast<int>(negative ? 0u - value : value);
}

// The list keys that Load binds. An element whose key is missing both here and in ValueKeys is
// dropped by Load, and setters refuse such a key.
std::vector<std::wstring> ListKeys() {
    std::vector<std::wstring> keys = {
        SettingKeys::kPBLocalPath,      SettingKeys::kAVISourPath, SettingKeys::kServerConfig,
        SettingKeys::kPortConfig,       SettingKeys::kUserConfig,  SettingKeys::kPassConfig,
        SettingKeys::kLoginConfig,      SettingKeys::kHotKeyID,    SettingKeys::kHotKeyModifiers,
        SettingKeys::kHotKeyVirtualKey, L"PresetLayout_ID",        L"PresetLayout_Name",
        L"PresetLayout_Layout",         L"PresetLayout_Check",
    };
    // The bound is inclusive: 65 layouts, numbered 0 to 64, with three keys each.
    for (int i = 0; i <= 64; ++i) {
        const std::wstring base = L"PresetLayout_" + FormatNumberW(i, 1, L'0', 10);
        keys.push_back(base + L"_ID");
        keys.push_back(base + L"_Name");
        keys.push_back(base + L"_Index");
    }
    keys.push_back(SettingKeys::kLocalCamera);
    return keys;
}

// Built from the same setting tables as the accessors, so a setting added to a table is bound by
// Load and gets its getter and setter together.
std::vector<std::wstring> ValueKeys() {
    std::vector<std::wstring> keys;
// The empty wide literal joins the stringized name, which makes the whole literal wide.
#define ZELK_KEY(name) keys.push_back(L"" #name);
#define ZELK_KEY_FIXED(name, fixed) keys.push_back(L"" #name);
#define ZELK_KEY_PAIR(name, first, second) \
    keys.push_back(L"" #first);            \
    keys.push_back(L"" #second);
    ZELK_TEXT_SETTINGS(ZELK_KEY)
    ZELK_SOUND_SETTINGS(ZELK_KEY)
    ZELK_INT_SETTINGS(ZELK_KEY)
    ZELK_FIXED_SETTINGS(ZELK_KEY_FIXED)
    ZELK_PAIR_SETTINGS(ZELK_KEY_PAIR)
#undef ZELK_KEY
#undef ZELK_KEY_FIXED
#undef ZELK_KEY_PAIR
    return keys;
}

// TinyXML cannot unlink a node without deleting it, so a detached element is a copy of it.
TiXmlElement* Detach(TiXmlNode* parent, TiXmlElement* element) {
    auto* copy = static_cast<TiXmlElement*>(element->Clone());
    parent->RemoveChild(element);
    return copy;
}

}  // namespace

// With a null document m_settings stays null, Load returns at once and the tables stay empty for
// good.
CConfigerSettingMan::CConfigerSettingMan(CRegisterMan* owner, TiXmlNode* document)
    : m_owner(owner), m_document(document) {
    if (m_document == nullptr) {
        return;
    }
    TiXmlElement* element = m_document->FirstChildElement("localsettings");
    if (element == nullptr) {
        element = new TiXmlElement("localsettings");
        m_document->LinkEndChild(element);
    }
    m_settings = Detach(m_document, element);
}

CConfigerSettingMan::~CConfigerSettingMan() {
    // Once attached, the element belongs to the document, and deleting it here would free it
    // twice.
    if (!m_attached) {
        delete m_settings;
    }
}

void CConfigerSettingMan::Load() {
    // A second call does nothing, since the element may be linked into the document only once.
    if (m_settings == nullptr || m_attached) {
        return;
    }
    m_document->LinkEndChild(m_settings);
    m_attached = true;
    for (const std::wstring& key : ValueKeys()) {
        // A known key without an element gets a null entry. The entry marks the key as known, and
        // ElementOrCreate relies on that to tell it from an unknown one.
        m_values[key] = m_settings->FirstChildElement(ElementName(key));
    }
    for (const std::wstring& key : ListKeys()) {
        m_lists[key] = m_settings->FirstChildElement(ElementName(key));
    }
    // Keep the bound elements, drop everything else, and put them back in key order.
    std::vector<TiXmlElement*> kept;
    for (Table* table : {&m_values, &m_lists}) {
        for (auto& [key, element] : *table) {
            if (element) {
                // Clear deletes the children, so each bound element is copied first and the table
                // is pointed at the copy. Repeated elements of one key go too, because the lookup
                // above binds the first alone. Values come out before lists, each group sorted by
                // key.
                element = static_cast<TiXmlElement*>(element->Clone());
                kept.push_back(element);
            }
        }
    }
    m_settings->Clear();
    for (TiXmlElement* element : kept) {
        m_settings->LinkEndChild(element);
    }
}

void CConfigerSettingMan::NotifyModified() {
    if (m_owner) {
        m_owner->SetModified();
    }
}

// Sets created when the element is new, which lets the caller tell a fresh element from one that
// holds an empty value.
TiXmlElement* CConfigerSettingMan::ElementOrCreate(Table& table, const std::wstring& key, bool& created) {
    created = false;
    auto entry = table.find(key);
    if (entry == table.end()) {
        return nullptr;
    }
    if (entry->second == nullptr) {
        if (!m_attached) {
            return nullptr;
        }
        entry->second = new TiXmlElement(ElementName(entry->first));
        m_settings->LinkEndChild(entry->second);
        created = true;
    }
    return entry->second;
}

bool CConfigerSettingMan::SetStringValue(const std::wstring& key, const std::wstring& text) {
    bool created = false;
    TiXmlElement* element = ElementOrCreate(m_values, key, created);
    if (element == nullptr) {
        return false;
    }
    const std::string newText = WideToUtf8(text);
    const char* old = element->Attribute(SettingKeys::kValueAttribute);
    // A new element counts as a change even for empty text; otherwise the missing attribute would
    // compare equal to it and the owner would not be told. The comparison has to come before
    // SetAttribute, which replaces the text that old points to.
    const bool changed = created || newText != (old ? old : "");
    element->SetAttribute(SettingKeys::kValueAttribute, newText);
    if (changed) {
        NotifyModified();
    }
    return true;
}

bool CConfigerSettingMan::SetIntValue(const std::wstring& key, int value) {
    return SetStringValue(key, Utf8ToWide(IntText(value)));
}

// Returns empty text for an unknown key, a missing element and an empty value alike.
std::wstring CConfigerSettingMan::GetStringValue(const std::wstring& key) const {
    auto entry = m_values.find(key);
    if (entry == m_values.end() || entry->second == nullptr) {
        return {};
    }
    const char* text = entry->second->Attribute(SettingKeys::kValueAttribute);
    return text ? Utf8ToWide(text) : std::wstring();
}

// Success means that the element exists, not that its text is a number: text such as "abc" gives
// true and 0. On false the output is left untouched.
bool CConfigerSettingMan::GetIntValue(const std::wstring& key, int& value) const {
    auto entry = m_values.find(key);
    if (entry == m_values.end() || entry->second == nullptr) {
        return false;
    }
    value = ParseInt(entry->second->Attribute(SettingKeys::kValueAttribute));
    return true;
}

std::map<int, std::wstring> CConfigerSettingMan::GetStringList(const std::wstring& key,
                                                               const std::wstring& suffix) const {
    std::map<int, std::wstring> list;
    auto entry = m_lists.find(key);
    if (entry == m_lists.end() || entry->second == nullptr) {
        return list;
    }
    const std::string name = ElementName(key + suffix);
    for (const TiXmlElement* child = entry->second->FirstChildElement(name); child;
         child = child->NextSiblingElement(name)) {
        const int id = ParseInt(child->Attribute(SettingKeys::kIdAttribute));
        const char* value = child->Attribute(SettingKeys::kValueAttribute);
        // An id of 0 stands for a missing or unreadable one, so such a child is skipped. When an
        // id occurs twice the first child wins, as emplace does not overwrite.
        if (id != 0) {
            list.emplace(id, value ? Utf8ToWide(value) : std::wstring());
        }
    }
    return list;
}

std::map<int, int> CConfigerSettingMan::GetIntList(const std::wstring& key,
                                                   const std::wstring& suffix) const {
    std::map<int, int> list;
    auto entry = m_lists.find(key);
    if (entry == m_lists.end() || entry->second == nullptr) {
        return list;
    }
    const std::string name = ElementName(key + suffix);
    for (const TiXmlElement* child = entry->second->FirstChildElement(name); child;
         child = child->NextSiblingElement(name)) {
        const int id = ParseInt(child->Attribute(SettingKeys::kIdAttribute));
        if (id != 0) {
            list.emplace(id, ParseInt(child->Attribute(SettingKeys::kValueAttribute)));
        }
    }
    return list;
}

bool CConfigerSettingMan::SetStringList(const std::wstring& key, const std::wstring& suffix,
                                        const std::map<int, std::wstring>& list) {
    bool created = false;
    TiXmlElement* element = ElementOrCreate(m_lists, key, created);
    if (element == nullptr) {
        return false;
    }
    // The new list replaces the old one completely, and an empty list leaves the element without
    // children. Ids must not be 0, or the getters will skip the entries.
    element->Clear();
    const std::string name = ElementName(key + suffix);
    for (const auto& [id, text] : list) {
        auto* child = new TiXmlElement(name);
        child->SetAttribute(SettingKeys::kValueAttribute, WideToUtf8(text));
        child->SetAttribute(SettingKeys::kIdAttribute, IntText(id));
        element->LinkEndChild(child);
    }
    // Unlike SetStringValue this reports a change without comparing, so storing an identical list
    // also marks the store as modified.
    NotifyModified();
    return true;
}

bool CConfigerSettingMan::SetIntList(const std::wstring& key, const std::wstring& suffix,
                                     const std::map<int, int>& list) {
    std::map<int, std::wstring> texts;
    for (const auto& [id, value] : list) {
        texts.emplace(id, Utf8ToWide(IntText(value)));
    }
    return SetStringList(key, suffix, texts);
}

// Drops the ids and returns the texts in ascending id order, so gaps in the numbering do not show.
std::vector<std::wstring> CConfigerSettingMan::GetStringArray(const std::wstring& key,
                                                              const std::wstring& suffix) const {
    std::vector<std::wstring> texts;
    for (const auto& [id, text] : GetStringList(key, suffix)) {
        texts.push_back(text);
    }
    return texts;
}

bool CConfigerSettingMan::SetStringArray(const std::wstring& key, const std::wstring& suffix,
                                         const std::vector<std::wstring>& texts) {
    std::map<int, std::wstring> list;
    int id = 0;
    for (const std::wstring& text : texts) {
        // Numbering starts at 1 because the getters skip 0: two texts get ids 1 and 2 and come
        // back in the same order.
        list.emplace(++id, text);
    }
    return SetStringList(key, suffix, list);
}

// The setting's name serves as its element key too, so renaming one loses the stored value.
#define ZELK_DEFINE_TEXT(name)                                      \
    std::wstring CConfigerSettingMan::Get##name() const {           \
        return GetStringValue(L"" #name);                           \
    }                                                               \
    bool CConfigerSettingMan::Set##name(const std::wstring& text) { \
        return SetStringValue(L"" #name, text);                     \
    }
// The getter returns true even when nothing is stored; the text is then empty.
#define ZELK_DEFINE_SOUND(name)                                     \
    bool CConfigerSettingMan::Get##name(std::wstring& text) const { \
        text = GetStringValue(L"" #name);                           \
        return true;                                                \
    }                                                               \
    bool CConfigerSettingMan::Set##name(const std::wstring& text) { \
        return SetStringValue(L"" #name, text);                     \
    }
#define ZELK_DEFINE_INT(name)                               \
    bool CConfigerSettingMan::Get##name(int& value) const { \
        return GetIntValue(L"" #name, value);               \
    }                                                       \
    bool CConfigerSettingMan::Set##name(int value) {        \
        return SetIntValue(L"" #name, value);               \
    }
// Fixed reads answer without looking at the element; 0 means "no value".
#define ZELK_DEFINE_FIXED(name, fixed)                      \
    bool CConfigerSettingMan::Get##name(int& value) const { \
        if (fixed == 0) {                                   \
            return false;                                   \
        }                                                   \
        value = fixed;                                      \
        return true;                                        \
    }                                                       \
    bool CConfigerSettingMan::Set##name(int value) {        \
        return SetIntValue(L"" #name, value);               \
    }
// A false result can still have changed a, when the first value exists and the second does not.
// The setter skips the second value if the first is refused.
#define ZELK_DEFINE_PAIR(name, first, second)                             \
    bool CConfigerSettingMan::Get##name(int& a, int& b) const {           \
        return GetIntValue(L"" #first, a) && GetIntValue(L"" #second, b); \
    }                                                                     \
    bool CConfigerSettingMan::Set##name(int a, int b) {                   \
        return SetIntValue(L"" #first, a) && SetIntValue(L"" #second, b); \
    }
ZELK_TEXT_SETTINGS(ZELK_DEFINE_TEXT)
ZELK_SOUND_SETTINGS(ZELK_DEFINE_SOUND)
ZELK_INT_SETTINGS(ZELK_DEFINE_INT)
ZELK_FIXED_SETTINGS(ZELK_DEFINE_FIXED)
ZELK_PAIR_SETTINGS(ZELK_DEFINE_PAIR)
