#include "app/util/FileContent.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/util/PathUtil.h"

namespace {
constexpr long kLargestFile = 134217727;
}

std::string ReadFileToString(const std::wstring& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(NativePathW(path).c_str(), "rb"), &std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return {};
    }
    const long size = std::ftell(file.get());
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
    if (target.empty()) {
        return false;
    }
    const std::string temp = target + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}
