/*
 * Flushes files and folders to the disk and reports each successful flush to an optional watcher.
 * The path forms open the folder, sync it through SyncFolderFd and close it again. The watcher is
 * shared by all threads and guarded by a lock.
 */
#include "base/FileSync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace {

std::mutex g_watcherLock;
std::function<void(int)> g_watcher;

void Watch(int fd) {
    std::function<void(int)> watcher;
    {
        // The watcher is copied and then called without the lock, so it may itself call
        // SetSyncWatcher without a deadlock.
        std::lock_guard<std::mutex> guard(g_watcherLock);
        watcher = g_watcher;
    }
    if (watcher) {
        watcher(fd);
    }
}

}  // namespace

bool SyncFileData(int fd) {
    if (::fdatasync(fd) != 0) {
        // A file that cannot be synced at all (a pipe, a file system without syncs) has nothing to
        // lose to it.
        return errno == EINVAL || errno == EROFS;
    }
    Watch(fd);
    return true;
}

bool SyncFolderFd(int fd) {
    const bool synced = ::fsync(fd) == 0;
    if (synced) {
        Watch(fd);
    }
    return synced;
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = SyncFolderFd(fd);
    ::close(fd);
    return synced;
}

bool SyncParentFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // A bare name lies in the current folder, and "/a" in the root, where cutting at the slash
    // would leave an empty path.
    if (slash == std::string::npos) {
        return SyncFolder(".");
    }
    return SyncFolder(slash == 0 ? "/" : path.substr(0, slash));
}

void SetSyncWatcher(std::function<void(int fd)> watcher) {
    std::lock_guard<std::mutex> guard(g_watcherLock);
    g_watcher = std::move(watcher);
}
