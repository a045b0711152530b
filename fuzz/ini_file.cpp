// INI files as the program reads its own and the user's: every section, key and value, through
// small and large buffers, and one write that keeps the rest.
#include "fuzz/FuzzSupport.h"
#include "platform/inifile.h"
#include "platform/codepage.h"

namespace {

// The input is saved as a scratch INI file and read back through the profile calls: Names lists
// the sections, then the keys of each, and each key is fetched as text twice and as a number once.
// The closing write comes last because it changes the file being read. Wide converts char by char,
// so it relies on the scratch path being plain ASCII.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// The NUL-separated names a null section or key lists.
std::vector<std::wstring> Names(const wchar_t* section, const std::wstring& file) {
    std::vector<wchar_t> buffer(4096);
    const DWORD n =
        GetPrivateProfileStringW(section, nullptr, L"", buffer.data(), DWORD(buffer.size()), file.c_str());
    std::vector<std::wstring> names;
    for (DWORD at = 0; at < n;) {
        std::wstring name(buffer.data() + at);
        // Steps over the name and its NUL. For "a", NUL, "bc", NUL, n is 5 and at goes 0, 2, 5,
        // which ends the loop.
        at += DWORD(name.size()) + 1;
        names.push_back(name);
    }
    return names;
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    const std::string path = FuzzScratch() + "/seed.ini";
    const std::wstring file = Wide(path);
    WritePrivateProfileStringW(L"main", L"servernum", L"2", file.c_str());
    WritePrivateProfileStringW(L"server_1", L"url", L"a.example", file.c_str());
    WritePrivateProfileStringW(L"server_1", L"port", L"\"8000\"", file.c_str());
    WritePrivateProfileStringW(L"server_2", L"name", L"Beta", file.c_str());
    FuzzBytes ansi = FuzzReadFile(path);
    FuzzBytes utf16 = {0xFF, 0xFE};
    // Each byte becomes a 16-bit unit, low byte first, to match the FF FE mark; this holds because
    // the text written above is ASCII.
    for (uint8_t c : ansi) {
        utf16.push_back(c);
        utf16.push_back(0);
    }
    FuzzBytes utf8 = {0xEF, 0xBB, 0xBF};
    utf8.insert(utf8.end(), ansi.begin(), ansi.end());
    return {ansi, utf16, utf8};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzScratch() + "/f.ini";
    FuzzWriteFile(path, data, size);
    const std::wstring file = Wide(path);
    int sections = 0;
    for (const std::wstring& section : Names(nullptr, file)) {
        // With 16 sections of 16 keys at most, one input costs no more than 256 keys.
        if (++sections > 16) {
            break;
        }
        int keys = 0;
        for (const std::wstring& key : Names(section.c_str(), file)) {
            if (++keys > 16) {
                break;
            }
            // Room for three characters and the NUL, so even the default "none" has to be cut.
            wchar_t small[4];
            wchar_t large[512];
            GetPrivateProfileStringW(section.c_str(), key.c_str(), L"none", small, 4, file.c_str());
            GetPrivateProfileStringW(section.c_str(), key.c_str(), L"none", large, 512, file.c_str());
            GetPrivateProfileIntW(section.c_str(), key.c_str(), -1, file.c_str());
        }
    }
    WritePrivateProfileStringW(L"main", L"servernum", L"3", file.c_str());
    return 0;
}
