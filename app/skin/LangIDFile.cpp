/*
 * Keeps the chosen language id in a small text file. The wide versions do the work, and the narrow
 * ones convert the path and call them, so both take the same route to the file.
 */
#include "app/skin/LangIDFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/skin/SkinText.h"
#include "app/util/FileContent.h"
#include "base/TextConv.h"

namespace {

constexpr char kMarker[] = "LANGID=";
constexpr size_t kMarkerLength = sizeof(kMarker) - 1;

bool LoadLangIDNative(const std::string& path, uint32_t* langID) {
    if (path.empty() || !langID) {
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return false;
    }
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return false;
    }
    std::string content;
    char piece[1024];
    // Asks for exactly the size measured above; a short read fails instead of parsing a cut-off
    // id.
    for (long left = size; left > 0;) {
        const size_t want = left < long(sizeof(piece)) ? size_t(left) : sizeof(piece);
        if (std::fread(piece, 1, want, file.get()) != want) {
            return false;
        }
        content.append(piece, want);
        left -= long(want);
    }
    const size_t at = content.find(kMarker);
    // The first marker counts, wherever it stands: in "LANGID=1033" it is at 0 and the number
    // starts at 7. Content of seven bytes or fewer is refused, so a bare marker fails and leaves
    // *langID unchanged.
    if (content.size() <= kMarkerLength || at == std::string::npos) {
        return false;
    }
    *langID = zelk::ParseUInt32(content.c_str() + at + kMarkerLength);
    return true;
}

}  // namespace

bool LoadLangIDW(const wchar_t* path, uint32_t* langID) {
    return path && LoadLangIDNative(zelk::SkinNativePath(path), langID);
}

bool LoadLangIDA(const char* path, uint32_t* langID) {
    return path && LoadLangIDW(AcpToWide(path).c_str(), langID);
}

bool SaveLangIDW(const wchar_t* path, uint32_t langID) {
    return path && WriteFileReplacing(path, kMarker + std::to_string(langID), 0644);
}

bool SaveLangIDA(const char* path, uint32_t langID) {
    return path && SaveLangIDW(AcpToWide(path).c_str(), langID);
}
