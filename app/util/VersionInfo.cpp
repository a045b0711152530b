/*
 * Answers version queries from one block built in code; nothing is read out of the file asked
 * about. LoadVersionBlockW decides whether a path gets that block, and the string, translation and
 * fixed-info getters go through it. Module queries first become path queries, and the narrow forms
 * convert their arguments, call the wide form and convert the result back. The block is built anew
 * for each query and shares no state.
 */
#include "app/util/VersionInfo.h"

#include <cstdio>

#include "base/PathUtil.h"
#include "base/TextConv.h"

namespace {

const WORD kLanguage = 0x0409;  // US English
const WORD kCodePage = 0x04b0;  // Unicode

std::wstring StringKey(const std::wstring& translation, const std::wstring& field) {
    return L"\\StringFileInfo\\" + translation + L"\\" + field;
}

// The block every file of the program carries.
VersionBlock ProgramBlock() {
    VersionBlock block;
    block.translations = {kLanguage, kCodePage};
    // Four bytes are one language and code page pair, here giving "040904b0", the middle part of
    // each string's key.
    const std::wstring translation = FormatTranslationW(block.translations.data(), 4);
    const std::wstring version = std::to_wstring(OPTIVRA_VERSION_MAJOR) + L"." +
                                 std::to_wstring(OPTIVRA_VERSION_MINOR) + L"." +
                                 std::to_wstring(OPTIVRA_VERSION_PATCH) + L".0";
    const std::pair<const wchar_t*, std::wstring> fields[] = {
        {L"CompanyName", L"Zelk"},
        {L"FileDescription", L"Optivra video surveillance client"},
        {L"FileVersion", version},
        {L"InternalName", L"Optivra"},
        {L"LegalCopyright", L"Copyright (C) Zelk"},
        {L"OriginalFilename", L"Optivra"},
        {L"ProductName", L"Optivra"},
        {L"ProductVersion", version},
    };
    for (const auto& [field, text] : fields) {
        block.strings[StringKey(translation, field)] = text;
    }
    block.fixed.dwSignature = 0xFEEF04BD;
    block.fixed.dwStrucVersion = 0x00010000;
    block.fixed.dwFileVersionMS = (OPTIVRA_VERSION_MAJOR << 16) | OPTIVRA_VERSION_MINOR;
    block.fixed.dwFileVersionLS = static_cast<DWORD>(OPTIVRA_VERSION_PATCH) << 16;
    block.fixed.dwProductVersionMS = block.fixed.dwFileVersionMS;
    block.fixed.dwProductVersionLS = block.fixed.dwFileVersionLS;
    block.fixed.dwFileType = 1;  // an application
    return block;
}

}  // namespace

std::wstring GetBlockStringW(const VersionBlock& block, const std::wstring& field) {
    // The formatter wants bytes, not entries: one pair is 2 WORDs, so 4 bytes. A block without
    // translations yields an empty text and ends the lookup.
    const std::wstring translation = FormatTranslationW(
        block.translations.data(), static_cast<UINT>(block.translations.size() * sizeof(WORD)));
    if (translation.empty()) {
        return {};
    }
    // A field the block lacks, such as Comments, gives an empty string just as a missing block
    // does.
    auto it = block.strings.find(StringKey(translation, field));
    return it == block.strings.end() ? std::wstring() : it->second;
}

std::unique_ptr<VersionBlock> LoadVersionBlockW(const std::wstring& path) {
    const std::wstring folder = GetModuleDirW();
    // The file must exist and lie directly in the module's folder; one in a subfolder has a
    // different parent and gets null. An unknown module folder also gives null.
    if (!FileExistsW(path) || folder.empty() || !PathEqualsNoCaseW(GetParentPathW(path), folder)) {
        return nullptr;
    }
    return std::make_unique<VersionBlock>(ProgramBlock());
}
std::unique_ptr<VersionBlock> LoadVersionBlockA(const std::string& path) {
    return LoadVersionBlockW(AcpToWide(path));
}

std::wstring FormatTranslationW(const void* table, UINT bytes) {
    // Fewer than 4 bytes cannot hold both WORDs read below. Bytes past the first pair are ignored.
    if (table == nullptr || bytes <= 3) {
        return {};
    }
    const auto* pair = static_cast<const WORD*>(table);
    char text[16];
    // Each WORD prints as exactly four digits, so the text takes 8 characters and a terminator.
    std::snprintf(text, sizeof text, "%04x%04x", pair[0], pair[1]);
    return AnsiToWide(text);
}
std::string FormatTranslationA(const void* table, UINT bytes) {
    return WideToAnsi(FormatTranslationW(table, bytes));
}

std::wstring GetVersionTranslationW(const std::wstring& path) {
    const auto block = LoadVersionBlockW(path);
    return block ? FormatTranslationW(block->translations.data(),
                                      static_cast<UINT>(block->translations.size() * sizeof(WORD)))
                 : std::wstring();
}
std::string GetVersionTranslationA(const std::string& path) {
    return WideToAcp(GetVersionTranslationW(AcpToWide(path)));
}

std::wstring GetFileVersionStringW(const std::wstring& path, const std::wstring& field) {
    const auto block = LoadVersionBlockW(path);
    return block ? GetBlockStringW(*block, field) : std::wstring();
}
std::string GetFileVersionStringA(const std::string& path, const std::string& field) {
    return WideToAcp(GetFileVersionStringW(AcpToWide(path), AcpToWide(field)));
}

VS_FIXEDFILEINFO GetFixedFileInfoW(const std::wstring& path) {
    const auto block = LoadVersionBlockW(path);
    // Without a block the whole structure is zero, so a zero dwSignature tells that the file has
    // no version information.
    return block ? block->fixed : VS_FIXEDFILEINFO{};
}
VS_FIXEDFILEINFO GetFixedFileInfoA(const std::string& path) {
    return GetFixedFileInfoW(AcpToWide(path));
}

std::wstring GetVersionFieldW(HMODULE module, const std::wstring& field) {
    // The module's path passes the same folder test, so a library loaded from elsewhere gives an
    // empty string.
    return GetFileVersionStringW(GetModulePathW(module), field);
}
std::string GetVersionFieldA(HMODULE module, const std::string& field) {
    return WideToAcp(GetVersionFieldW(module, AcpToWide(field)));
}
std::wstring GetFileVersionTextW(HMODULE module) {
    return GetVersionFieldW(module, L"FileVersion");
}
std::string GetFileVersionTextA(HMODULE module) {
    return GetVersionFieldA(module, "FileVersion");
}
std::wstring GetLegalCopyrightTextW(HMODULE module) {
    return GetVersionFieldW(module, L"LegalCopyright");
}
std::string GetLegalCopyrightTextA(HMODULE module) {
    return GetVersionFieldA(module, "LegalCopyright");
}
std::wstring GetProductNameTextW(HMODULE module) {
    return GetVersionFieldW(module, L"ProductName");
}
std::string GetProductNameTextA(HMODULE module) {
    return GetVersionFieldA(module, "ProductName");
}

// Defines the narrow and wide getter of one field, using the field's name both in the function
// name and as the lookup key. The empty wide literal before #field makes the joined literal wide.
#define ZELK_DEFINE_VERSION_GETTER(field)                         \
    std::string GetVersion##field##A(const std::string& path) {   \
        return GetFileVersionStringA(path, #field);               \
    }                                                             \
    std::wstring GetVersion##field##W(const std::wstring& path) { \
        return GetFileVersionStringW(path, L"" #field);           \
    }
// The same list declares the getters in the header, so a name added there gets its declaration and
// its definition together.
ZELK_VERSION_FIELDS(ZELK_DEFINE_VERSION_GETTER)
