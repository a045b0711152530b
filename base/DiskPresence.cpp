/*
 * Decides whether a folder's disk is absent by comparing the folder with the system's mount
 * tables. IsDiskAbsent reads the mounted folders, resolves the folder's links, then looks for an
 * unmounted fstab entry above it, and after that for a removable-disk parent with nothing mounted
 * beneath it on the way to the folder. GetMountPoint shares the reading and resolving. Folders are
 * compared as plain text, so both sides must have gone through Normal. The one lasting state is
 * the tests' sources, guarded by a lock.
 */
#include "base/DiskPresence.h"

#include <mntent.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "base/PathUtil.h"

namespace {

namespace fs = std::filesystem;

std::mutex g_sourcesLock;
std::optional<DiskPresenceSources> g_sources;

// Returns a copy, so a caller works on one consistent set even if the sources are replaced
// meanwhile.
DiskPresenceSources Sources() {
    std::lock_guard<std::mutex> guard(g_sourcesLock);
    if (g_sources) {
        return *g_sources;
    }
    return {"/etc/fstab", "/proc/self/mounts", {"/media", "/run/media"}};
}

// "." and ".." taken out, no trailing '/': the form in which folders are compared here.
std::string Normal(const std::string& path) {
    std::string text = fs::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// The folder as the system finds it: absolute, with its links resolved as far as its folders exist
// (the rest may lie beneath a disk that is not there).
std::string Resolve(const std::string& folder) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(Normal(folder)), ec);
    fs::path rest;
    // Climbs until realpath succeeds and collects the missing names in rest. With only /media/u
    // present, /media/u/DISK/rec resolves /media/u and appends DISK/rec.
    for (fs::path at = absolute; !at.empty(); at = at.parent_path()) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(at.c_str(), nullptr), &std::free);
        if (real) {
            return Normal(rest.empty() ? std::string(real.get()) : (fs::path(real.get()) / rest).string());
        }
        // The root is its own parent, so without this stop the loop would not end.
        if (at == at.root_path()) {
            break;
        }
        rest = rest.empty() ? at.filename() : at.filename() / rest;
    }
    return Normal(absolute.string());
}

// The folder or one below it.
bool IsAtOrBelow(const std::string& path, const std::string& folder) {
    // The general test below looks for a '/' after the folder's name, which fails for the root
    // because its name is that slash.
    if (folder == "/") {
        return !path.empty() && path[0] == '/';
    }
    // The character after the match must be a separator, otherwise /media/ab would count as lying
    // below /media/a.
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

struct TableEntry {
    std::string dir;
    std::string type;
};

// The entries of a table in the system's form (fstab or /proc/mounts), names unescaped; false when
// the file cannot be read.
bool ReadTable(const std::string& file, std::vector<TableEntry>& entries) {
    FILE* table = ::setmntent(file.c_str(), "r");
    if (table == nullptr) {
        return false;
    }
    mntent entry{};
    char buffer[4 * PATH_MAX];
    for (int lines = 0; lines < 4096 && ::getmntent_r(table, &entry, buffer, sizeof buffer) != nullptr;
         ++lines) {
        entries.push_back({Normal(entry.mnt_dir), entry.mnt_type});
    }
    ::endmntent(table);
    return true;
}

// What is mounted now; false when that cannot be told.
bool MountedFolders(const DiskPresenceSources& sources, std::vector<std::string>& mounted) {
    std::vector<TableEntry> entries;
    // An empty table is treated like an unreadable one: on a running system something is mounted,
    // so it tells nothing.
    if (!ReadTable(sources.mountTable, entries) || entries.empty()) {
        return false;
    }
    for (const TableEntry& entry : entries) {
        mounted.push_back(entry.dir);
    }
    return true;
}

std::string LongestMountAbove(const std::vector<std::string>& mounted, const std::string& folder) {
    std::string longest;
    for (const std::string& point : mounted) {
        if (IsAtOrBelow(folder, point) && point.size() > longest.size()) {
            longest = point;
        }
    }
    return longest;
}

}  // namespace

bool IsDiskAbsent(const std::string& folder) {
    const DiskPresenceSources sources = Sources();
    std::vector<std::string> mounted;
    if (folder.empty() || !MountedFolders(sources, mounted)) {
        return false;
    }
    const std::string path = Resolve(folder);
    auto isMounted = [&mounted](const std::string& point) {
        return std::find(mounted.begin(), mounted.end(), point) != mounted.end();
    };
    std::vector<TableEntry> named;
    // The result is not needed: an unreadable fstab leaves the list empty, and the removable-disk
    // test still runs.
    ReadTable(sources.fstab, named);
    // One named but unmounted folder at or above the path is enough, even if another one above it
    // is mounted.
    for (const TableEntry& entry : named) {
        if (entry.type != "swap" && entry.dir.size() > 1 && entry.dir[0] == '/' &&
            IsAtOrBelow(path, entry.dir) && !isMounted(entry.dir)) {
            return true;
        }
    }
    const std::string holder = LongestMountAbove(mounted, path);
    for (const std::string& given : sources.removableParents) {
        const std::string parent = Normal(given);
        // For /media/u/DISK/rec the holder is / when the disk is out, so it is absent; with
        // /media/u/DISK mounted the holder lies below /media and it is present. A file system
        // mounted on /media itself does not count as the disk.
        if (path != parent && IsAtOrBelow(path, parent) &&
            !(holder != parent && IsAtOrBelow(holder, parent))) {
            return true;
        }
    }
    return false;
}

bool IsDiskAbsentW(const std::wstring& folder) {
    return IsDiskAbsent(NativePathW(folder));
}

std::string GetMountPoint(const std::string& folder) {
    std::vector<std::string> mounted;
    if (!MountedFolders(Sources(), mounted)) {
        return {};
    }
    return LongestMountAbove(mounted, Resolve(folder));
}

void SetDiskPresenceSources(const DiskPresenceSources* sources) {
    std::lock_guard<std::mutex> guard(g_sourcesLock);
    if (sources != nullptr) {
        g_sources = *sources;
    } else {
        g_sources.reset();
    }
}
