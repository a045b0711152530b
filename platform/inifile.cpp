/*
 * Serves INI lookups and edits by loading the whole file into a list of text lines and scanning
 * them. Load decodes the bytes and splits them, SectionOf and EntryOf classify single lines, and
 * FindSection and FindKey build on these to locate an entry. The profile read calls parse the file
 * afresh each time, while IniSnapshot parses it once in its constructor and then answers from
 * maps. A write loads, edits the line list and saves the whole file under one mutex, so untouched
 * lines, comments included, keep their text and order.
 */
#include "platform/inifile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/internal/replacefile.h"
#include "platform/lasterror.h"

namespace {

// Load picks the form from the byte order mark and Save writes the same form back, mark included.
// UTF-8 text without a mark counts as Ansi and goes through CP_ACP.
enum class Form { Ansi, Utf8, Utf16Le };

// The defaults describe a file that could not be opened: no lines, Ansi form, and owner-only
// permissions for the file a first write creates.
struct IniFile {
    Form form = Form::Ansi;
    bool exists = false;
    mode_t mode = 0600;
    std::vector<std::wstring> lines;
};

// One writer at a time within the process, so two writes never interleave their read and rename.
std::mutex g_writeMutex;

// Only the separators change, so a relative name resolves against the process's current folder.
// Null becomes an empty path, which Load cannot open and so treats as a file without lines.
std::string NativePath(LPCWSTR fileName) {
    std::wstring path = fileName ? fileName : L"";
    for (wchar_t& c : path) {
        if (c == L'\\') {
            c = L'/';
        }
    }
    return zplat::WideToUtf8(path);
}

// Null counts as having no break, which lets the writer pass its optional key and value unchecked.
bool HasLineBreak(LPCWSTR text) {
    return text && std::wcspbrk(text, L"\r\n") != nullptr;
}

std::wstring Trim(const std::wstring& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::iswspace(static_cast<wint_t>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::iswspace(static_cast<wint_t>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Compares one character at a time after lowercasing, so names whose lengths differ never match.
// Lower must fold the same way, or IniSnapshot and the profile calls would disagree on which names
// are equal.
bool SameName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The first call measures and the second fills. The length is passed explicitly, so no terminator
// is counted and the result holds only the text. A failed conversion gives an empty string.
std::wstring AnsiToWideText(const std::string& bytes) {
    if (bytes.empty()) {
        return {};
    }
    const int count =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (count <= 0) {
        return {};
    }
    std::wstring text(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), count);
    return text;
}

std::string WideToAnsiText(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int count = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    if (count <= 0) {
        return {};
    }
    std::string bytes(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), count, nullptr,
                        nullptr);
    return bytes;
}

IniFile Load(const std::string& path) {
    IniFile file;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        return file;
    }
    file.exists = true;
    struct stat st {};
    if (::fstat(fileno(in), &st) == 0) {
        // The mask drops the file type bits and keeps the permissions, which Save hands on when
        // the content is replaced.
        file.mode = st.st_mode & 07777;
    }
    std::string bytes;
    char block[4096];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
        bytes.append(block, got);
    }
    std::fclose(in);

    std::wstring text;
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        file.form = Form::Utf16Le;
        text = zplat::Utf16LeToWide(std::string_view(bytes).substr(2));
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        file.form = Form::Utf8;
        text = zplat::Utf8ToWide(std::string_view(bytes).substr(3));
    } else {
        text = AnsiToWideText(bytes);
    }
    // Only '\n' ends a line, and one '\r' directly before it is dropped, so LF and CRLF files give
    // the same lines. A '\r' elsewhere stays part of its line.
    std::wstring line;
    for (wchar_t c : text) {
        if (c == L'\n') {
            if (!line.empty() && line.back() == L'\r') {
                line.pop_back();
            }
            file.lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    // A last line without a line break still counts, while a file ending in a break gets no extra
    // empty line.
    if (!line.empty()) {
        if (line.back() == L'\r') {
            line.pop_back();
        }
        file.lines.push_back(line);
    }
    return file;
}

// The section name of a "[name]" line.
bool SectionOf(const std::wstring& line, std::wstring& name) {
    const std::wstring trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != L'[') {
        return false;
    }
    // Text after the first ']' is ignored: "[ Main ] x" names the section "Main". A line with '['
    // but no ']' is neither a header nor an entry, since EntryOf refuses it too.
    const size_t close = trimmed.find(L']');
    if (close == std::wstring::npos) {
        return false;
    }
    name = Trim(trimmed.substr(1, close - 1));
    return true;
}

// Key and value of a "key=value" line; comment lines (';') carry no key.
bool EntryOf(const std::wstring& line, std::wstring& key, std::wstring& value) {
    const std::wstring trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == L';' || trimmed.front() == L'[') {
        return false;
    }
    const size_t equals = trimmed.find(L'=');
    // A line without '=' is a key with an empty value. Otherwise the first '=' splits, so "a=b=c"
    // gives key "a" and value "b=c".
    if (equals == std::wstring::npos) {
        key = trimmed;
        value.clear();
        return true;
    }
    key = Trim(trimmed.substr(0, equals));
    value = Trim(trimmed.substr(equals + 1));
    // One matching pair of quotes is removed after trimming, so blanks inside them survive. The
    // size test keeps a lone quote character from being taken as both ends of a pair.
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return true;
}

// Line range [begin, end) of the first section of that name; begin is its header line.
bool FindSection(const IniFile& file, const std::wstring& section, size_t& begin, size_t& end) {
    std::wstring name;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        if (SectionOf(file.lines[i], name) && SameName(name, section)) {
            begin = i;
            end = i + 1;
            // Reusing name here is harmless because the match is already made. The section runs to
            // the next header of any name or to the end of the file, so a second section of the
            // same name is never searched.
            while (end < file.lines.size() && !SectionOf(file.lines[end], name)) {
                ++end;
            }
            return true;
        }
    }
    return false;
}

// Starts after the header line, and the first matching key wins. On false, value may still hold
// what some other entry left there, so callers must not use it.
bool FindKey(const IniFile& file, size_t begin, size_t end, const std::wstring& key, size_t& line,
             std::wstring& value) {
    std::wstring name;
    for (size_t i = begin + 1; i < end; ++i) {
        if (EntryOf(file.lines[i], name, value) && SameName(name, key)) {
            line = i;
            return true;
        }
    }
    return false;
}

// Copies a list of NUL-terminated names with a final NUL, cut to the buffer as Windows does.
DWORD CopyList(const std::vector<std::wstring>& names, LPWSTR buffer, DWORD size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    std::wstring all;
    for (const std::wstring& name : names) {
        all += name;
        all.push_back(L'\0');
    }
    // The names "ab" and "c" make 5 characters with their NULs and need a buffer of 6; the return
    // value is 5, without the final NUL. An empty list writes a single NUL and returns 0.
    if (all.size() + 1 <= size) {
        std::wmemcpy(buffer, all.data(), all.size());
        buffer[all.size()] = L'\0';
        return static_cast<DWORD>(all.size());
    }
    if (size < 2) {
        buffer[0] = L'\0';
        return 0;
    }
    // With that same list and a buffer of 5, "ab" and its NUL are copied, two NULs follow and 3 is
    // returned. A return of size - 2 is how a caller sees that the list was cut.
    std::wmemcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = L'\0';
    buffer[size - 1] = L'\0';
    return size - 2;
}

DWORD CopyValue(const std::wstring& value, LPWSTR buffer, DWORD size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    // One place is kept for the terminator: "hello" in a buffer of 4 becomes "hel" and returns 3.
    // The zero test above keeps size - 1 from wrapping.
    const size_t count = std::min<size_t>(value.size(), size - 1);
    std::wmemcpy(buffer, value.data(), count);
    buffer[count] = L'\0';
    return static_cast<DWORD>(count);
}

// Each line gets CRLF, the last one included, so a file that used bare LF is converted by its
// first write.
bool Save(const std::string& path, const IniFile& file) {
    std::wstring text;
    for (const std::wstring& line : file.lines) {
        text += line;
        text += L"\r\n";
    }
    std::string bytes;
    switch (file.form) {
        case Form::Utf16Le:
            bytes = "\xFF\xFE" + zplat::WideToUtf16Le(text);
            break;
        case Form::Utf8:
            bytes = "\xEF\xBB\xBF" + zplat::WideToUtf8(text);
            break;
        case Form::Ansi:
            bytes = WideToAnsiText(text);
            break;
    }
    return zplat::ReplaceFileContent(path, bytes, file.mode);
}

// Numbers are read from a value cut to this buffer, as the Windows call does.
constexpr DWORD kNumberChars = 64;

// A value as a decimal number: blanks, a sign, digits up to the first other character; the
// default for an empty value.
UINT NumberOf(const wchar_t* text, DWORD length, INT defaultValue) {
    if (length == 0) {
        return static_cast<UINT>(defaultValue);
    }
    const wchar_t* p = text;
    while (std::iswspace(static_cast<wint_t>(*p))) {
        ++p;
    }
    bool negative = false;
    if (*p == L'-' || *p == L'+') {
        negative = *p == L'-';
        ++p;
    }
    // Unsigned arithmetic makes overflow wrap modulo 2^32, so "4294967297" gives 1. A negative
    // number comes back as its two's complement: "-12" gives 4294967284, which is -12 again once
    // cast to INT.
    uint32_t result = 0;
    while (*p >= L'0' && *p <= L'9') {
        result = result * 10u + static_cast<uint32_t>(*p - L'0');
        ++p;
    }
    return negative ? 0u - result : result;
}

}  // namespace

// A null section lists the section names and a null key lists the keys of one section, both in
// file order with duplicates kept. The default is used only when a single key is looked up and not
// found: an entry "k=" returns an empty string.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                               DWORD bufferChars, LPCWSTR fileName) {
    const IniFile file = Load(NativePath(fileName));
    std::wstring name;
    std::wstring value;
    if (section == nullptr) {
        std::vector<std::wstring> names;
        for (const std::wstring& line : file.lines) {
            if (SectionOf(line, name)) {
                names.push_back(name);
            }
        }
        return CopyList(names, buffer, bufferChars);
    }
    size_t begin = 0;
    size_t end = 0;
    const bool found = FindSection(file, section, begin, end);
    if (key == nullptr) {
        std::vector<std::wstring> names;
        // begin and end mean nothing unless the section was found, so found is tested first; an
        // unknown section yields an empty list.
        for (size_t i = begin + 1; found && i < end; ++i) {
            if (EntryOf(file.lines[i], name, value)) {
                names.push_back(name);
            }
        }
        return CopyList(names, buffer, bufferChars);
    }
    size_t line = 0;
    if (found && FindKey(file, begin, end, key, line, value)) {
        return CopyValue(value, buffer, bufferChars);
    }
    // Trailing spaces are cut from the default, but other blanks such as tabs stay.
    std::wstring fallback = defaultValue ? defaultValue : L"";
    while (!fallback.empty() && fallback.back() == L' ') {
        fallback.pop_back();
    }
    return CopyValue(fallback, buffer, bufferChars);
}

// The empty default makes a missing key look like an empty value: both give length 0, for which
// NumberOf returns defaultValue.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
    std::vector<wchar_t> buffer(kNumberChars, L'\0');
    const DWORD length = GetPrivateProfileStringW(section, key, L"", buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), fileName);
    return NumberOf(buffer.data(), length, defaultValue);
}

// A null key deletes the section and a null value deletes the key. Deleting something absent
// succeeds without touching the file, and writing to a file that does not exist creates it.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
    // A line break inside a name or value would write lines of its own: other keys or sections.
    if (section == nullptr || fileName == nullptr || *fileName == L'\0' || HasLineBreak(section) ||
        HasLineBreak(key) || HasLineBreak(value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Held from Load through Save; otherwise two threads could start from the same content and the
    // later save would drop the earlier change.
    std::lock_guard<std::mutex> lock(g_writeMutex);
    const std::string path = NativePath(fileName);
    IniFile file = Load(path);
    size_t begin = 0;
    size_t end = 0;
    const bool found = FindSection(file, section, begin, end);
    if (key == nullptr) {
        if (!found) {
            return TRUE;
        }
        // Everything from the header up to the next header goes, including comments and blank
        // lines in between.
        file.lines.erase(file.lines.begin() + static_cast<long>(begin),
                         file.lines.begin() + static_cast<long>(end));
    } else {
        std::wstring old;
        size_t line = 0;
        const bool hasKey = found && FindKey(file, begin, end, key, line, old);
        if (value == nullptr) {
            if (!hasKey) {
                return TRUE;
            }
            file.lines.erase(file.lines.begin() + static_cast<long>(line));
        } else if (hasKey) {
            // The whole line is replaced, so the key takes the caller's spelling and any quotes or
            // spacing around the old value are lost.
            file.lines[line] = std::wstring(key) + L"=" + value;
        } else if (found) {
            // After the section's last non-blank line, so blank separators stay between sections.
            size_t at = end;
            // For the lines "[A]", "a=1", "" and "[B]", end is 3 and at drops to 2, so the new
            // entry lands right below "a=1". The bound begin + 1 keeps it below the header when
            // the section is empty.
            while (at > begin + 1 && Trim(file.lines[at - 1]).empty()) {
                --at;
            }
            file.lines.insert(file.lines.begin() + static_cast<long>(at), std::wstring(key) + L"=" + value);
        } else {
            file.lines.push_back(L"[" + std::wstring(section) + L"]");
            file.lines.push_back(std::wstring(key) + L"=" + value);
        }
    }
    // Any failure to save is reported as access denied, whatever its cause.
    if (!Save(path, file)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

namespace zplat {

namespace {

std::wstring Lower(const std::wstring& name) {
    std::wstring lower = name;
    for (wchar_t& c : lower) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return lower;
}

}  // namespace

// Takes the file's state at construction; later writes do not show up here. Entries ahead of the
// first header belong to no section and are skipped.
IniSnapshot::IniSnapshot(LPCWSTR fileName) {
    const IniFile file = Load(NativePath(fileName));
    std::map<std::wstring, std::wstring>* current = nullptr;
    std::wstring name;
    std::wstring value;
    for (const std::wstring& line : file.lines) {
        if (SectionOf(line, name)) {
            m_sections.push_back(name);
            // Only the first section of a name collects entries. A repeated header sets current to
            // null, so its lines are skipped, matching FindSection, though its name is still
            // listed in m_sections.
            const auto [it, first] = m_values.try_emplace(Lower(name));
            current = first ? &it->second : nullptr;
        } else if (current != nullptr && EntryOf(line, name, value)) {
            // try_emplace leaves an existing key alone, so the first of duplicate keys wins, as in
            // FindKey.
            current->try_emplace(Lower(name), value);
        }
    }
}

// Leaves value unchanged when the section or key is missing.
bool IniSnapshot::Find(const std::wstring& section, const std::wstring& key, std::wstring& value) const {
    const auto s = m_values.find(Lower(section));
    if (s == m_values.end()) {
        return false;
    }
    const auto k = s->second.find(Lower(key));
    if (k == s->second.end()) {
        return false;
    }
    value = k->second;
    return true;
}

UINT IniSnapshot::Int(const std::wstring& section, const std::wstring& key, INT defaultValue) const {
    std::wstring value;
    if (!Find(section, key, value)) {
        return static_cast<UINT>(defaultValue);
    }
    // Cuts to 63 characters, the most that fits the buffer of GetPrivateProfileIntW beside its
    // terminator, so both give the same number for overlong values.
    value.resize(std::min<size_t>(value.size(), kNumberChars - 1));
    return NumberOf(value.c_str(), static_cast<DWORD>(value.size()), defaultValue);
}

}  // namespace zplat
