#pragma once
// Version information of the program's files. The program carries it compiled in (product name,
// versions, copyright) and every file of the program folder answers with it; other files have
// none. Only the first translation (language, code page) of a block is ever used.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wintypes.h"

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

// One file's version information.
struct VersionBlock {
    std::vector<WORD> translations;  // language, code page, language, code page, ...
    // By "\StringFileInfo\<language><code page as 8 hex digits>\<field>".
    std::map<std::wstring, std::wstring> strings;
    VS_FIXEDFILEINFO fixed{};
};

// The field under the block's first translation; empty when anything is missing.
std::wstring GetBlockStringW(const VersionBlock& block, const std::wstring& field);

// First set: by module (null: the program).
std::string GetVersionFieldA(HMODULE module, const std::string& field);
std::wstring GetVersionFieldW(HMODULE module, const std::wstring& field);
std::string GetFileVersionTextA(HMODULE module);
std::wstring GetFileVersionTextW(HMODULE module);
std::string GetLegalCopyrightTextA(HMODULE module);
std::wstring GetLegalCopyrightTextW(HMODULE module);
std::string GetProductNameTextA(HMODULE module);
std::wstring GetProductNameTextW(HMODULE module);

// Second set: by file path.
std::unique_ptr<VersionBlock> LoadVersionBlockA(const std::string& path);
std::unique_ptr<VersionBlock> LoadVersionBlockW(const std::wstring& path);
// The first pair of a translation table as eight hex digits; empty for 3 bytes or fewer.
std::string FormatTranslationA(const void* table, UINT bytes);
std::wstring FormatTranslationW(const void* table, UINT bytes);
std::string GetVersionTranslationA(const std::string& path);
std::wstring GetVersionTranslationW(const std::wstring& path);
std::string GetFileVersionStringA(const std::string& path, const std::string& field);
std::wstring GetFileVersionStringW(const std::wstring& path, const std::wstring& field);
VS_FIXEDFILEINFO GetFixedFileInfoA(const std::string& path);
VS_FIXEDFILEINFO GetFixedFileInfoW(const std::wstring& path);

#define ZELK_VERSION_FIELDS(X)                                                             \
    X(Comments)                                                                            \
    X(CompanyName)                                                                         \
    X(FileDescription) X(FileVersion) X(InternalName) X(LegalCopyright) X(LegalTrademarks) \
        X(OriginalFilename) X(PrivateBuild) X(ProductName) X(ProductVersion) X(SpecialBuild)
#define ZELK_DECLARE_VERSION_GETTER(field)                     \
    std::string GetVersion##field##A(const std::string& path); \
    std::wstring GetVersion##field##W(const std::wstring& path);
ZELK_VERSION_FIELDS(ZELK_DECLARE_VERSION_GETTER)
#undef ZELK_DECLARE_VERSION_GETTER
