#pragma once
// What the disk held at each sync made while a log lives: the file or folder synced under its name
// at that moment, a file's size and a folder's entries.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/FileSync.h"

namespace base_test {

struct SyncEvent {
    std::string path;
    bool folder = false;
    uint64_t size = 0;              // of a file
    std::set<std::string> entries;  // of a folder
};

class SyncLog {
public:
    SyncLog() {
        SetSyncWatcher([this](int fd) { Take(fd); });
    }
    ~SyncLog() { SetSyncWatcher({}); }
    SyncLog(const SyncLog&) = delete;
    SyncLog& operator=(const SyncLog&) = delete;

    std::vector<SyncEvent> Events() const {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }

private:
    void Take(int fd) {
        SyncEvent event;
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        std::error_code ec;
        event.path = std::filesystem::read_symlink(link, ec).string();
        struct stat info {};
        if (fstat(fd, &info) == 0) {
            event.folder = S_ISDIR(info.st_mode);
            event.size = static_cast<uint64_t>(info.st_size);
        }
        if (event.folder) {
            for (std::filesystem::directory_iterator it(event.path, ec), end; !ec && it != end;
                 it.increment(ec)) {
                event.entries.insert(it->path().filename().string());
            }
        }
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(std::move(event));
    }

    mutable std::mutex lock_;
    std::vector<SyncEvent> events_;
};

}  // namespace base_test
