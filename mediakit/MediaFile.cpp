/*
 * Converts wide paths to native ones for the C library; an empty conversion counts as failure and
 * leaves the disk untouched.
 */
#include "mediakit/MediaFile.h"

#include "platform/fileapi.h"

FILE* OpenMediaFile(const std::wstring& path, const char* mode) {
    std::string native = zplat::NativePath(path);
    if (native.empty()) {
        return nullptr;
    }
    return std::fopen(native.c_str(), mode);
}

bool RemoveMediaFile(const std::wstring& path) {
    std::string native = zplat::NativePath(path);
    return !native.empty() && std::remove(native.c_str()) == 0;
}
