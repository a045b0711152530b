/*
 * Writes the bytes to a sibling ".tmp" file and renames it over the target, so the path shows
 * either the old content or the complete new one.
 */
#include "platform/internal/replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zplat {

bool ReplaceFileContent(const std::string& path, const std::string& bytes, mode_t mode) {
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        return false;
    }
    ::fchmod(fd, mode);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Synced before the rename, so the new name cannot reach the disk ahead of its data.
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace zplat
