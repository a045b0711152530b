/*
 * Reads a whole file into memory, or replaces one, after converting the wide path to the native
 * form.
 */
#include "app/util/FileContent.h"

#include <cstdio>
#include <memory>

#include "base/PathUtil.h"
#include "platform/internal/replacefile.h"

namespace {
constexpr long kLargestFile = 134217727;
}

std::string ReadFileToString(const std::wstring& path) {
    // The smart pointer closes the file on every return path and skips the close when the open
    // failed.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(NativePathW(path).c_str(), "rb"), &std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return {};
    }
    const long size = std::ftell(file.get());
    // The size test also catches the -1 that ftell returns on failure, before it is converted to
    // an unsigned size.
    if (size <= 0 || size > kLargestFile || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return {};
    }
    std::string content(static_cast<size_t>(size), '\0');
    if (std::fread(content.data(), 1, content.size(), file.get()) != content.size()) {
        return {};
    }
    return content;
}

bool WriteFileReplacing(const std::wstring& path, const std::string& bytes, mode_t mode) {
    const std::string target = NativePathW(path);
    return !target.empty() && zplat::ReplaceFileContent(target, bytes, mode);
}
