#include "storage/storeaccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/FileSync.h"
#include "base/TextConv.h"
#include "storage/searchfunc.h"

namespace Storvex {

namespace {

std::atomic<bool> g_nameByName{false};
std::atomic<bool> g_noOpenat2{false};  // the kernel (or its filter) refuses the call

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(-1); }
    Fd(Fd&& other) noexcept : fd_(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    void Reset(int fd) {
        if (fd_ >= 0) {
            const int error = errno;  // a close never hides why an open failed
            ::close(fd_);
            errno = error;
        }
        fd_ = fd;
    }
    int fd_;
};

// The root as the operator gave it, and the names below it.
struct StorePath {
    std::string root;
    std::vector<std::string> names;
};

// The camera folder is one of the last four names (a camera, day or hour folder, or a file in one).
// No name the store gives below a camera folder has a camera folder's form, so the last name of
// that form is the camera folder, whatever names of that form the root holds.
bool SplitStorePath(const std::wstring& path, StorePath& out) {
    out = StorePath();
    if (path.empty()) {
        return false;
    }
    if (path.back() == L'/' || path.back() == L'\\') {
        out.root = NativePath(path);
        return !out.root.empty();
    }
    std::vector<std::pair<size_t, size_t>> parts;  // start, length
    for (size_t at = 0; at < path.size();) {
        size_t end = path.find_first_of(L"/\\", at);
        if (end == std::wstring::npos) {
            end = path.size();
        }
        if (end > at) {
            parts.emplace_back(at, end - at);
        }
        at = end + 1;
    }
    const size_t first = parts.size() > 4 ? parts.size() - 4 : 0;
    for (size_t j = parts.size(); j-- > first;) {
        if (!CSearchFunc::IsStoreFolder(kCameraFolder, path.substr(parts[j].first, parts[j].second))) {
            continue;
        }
        if (parts[j].first == 0) {
            return false;
        }
        out.root = NativePath(path.substr(0, parts[j].first));
        for (size_t k = j; k < parts.size(); ++k) {
            std::string name = WideToUtf8(path.substr(parts[k].first, parts[k].second));
            if (name == "." || name == ".." || name.find('\0') != std::string::npos) {
                return false;
            }
            out.names.push_back(std::move(name));
        }
        return !out.root.empty();
    }
    return false;
}

// The root, then the first `count` names below it as folders, none of them a link.
Fd OpenFolders(const StorePath& path, size_t count) {
    Fd folder(::open(path.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0 || count == 0) {
        return folder;
    }
    if (!g_nameByName && !g_noOpenat2) {
        std::string below = path.names[0];
        for (size_t i = 1; i < count; ++i) {
            below += "/" + path.names[i];
        }
        open_how how{};
        how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, folder.Get(), below.c_str(), &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) {
            return Fd(static_cast<int>(fd));
        }
        g_noOpenat2 = true;
    }
    for (size_t i = 0; i < count; ++i) {
        const char* name = path.names[i].c_str();
        Fd next(::openat(folder.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0) {
            // A link says so as openat2 does, whatever the kernel answered for it.
            struct stat entry {};
            if (errno == ENOTDIR && ::fstatat(folder.Get(), name, &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(entry.st_mode)) {
                errno = ELOOP;
            }
            return next;
        }
        folder = std::move(next);
    }
    return folder;
}

// The folder that holds the path's last name, and that name; false for a root or no store path.
bool OpenParent(const std::wstring& path, Fd& folder, std::string& leaf) {
    StorePath split;
    if (!SplitStorePath(path, split) || split.names.empty()) {
        errno = EINVAL;
        return false;
    }
    folder = OpenFolders(split, split.names.size() - 1);
    leaf = split.names.back();
    return folder.Get() >= 0;
}

// A new file beside the folder's entry `leaf` (its name with kReplacementSuffix, made afresh: one
// an interrupted replacement left goes first), written by `write`, on the disk when `sync`, then
// renamed over the entry, which must be a regular file or nothing. Created here and now, the new
// file has no other link, and the renamed entry's file keeps its content whatever other links it
// has. The new file's descriptor; none, with nothing at the entry changed, when a step failed.
Fd WriteBeside(int folder, const std::string& leaf, const std::function<bool(int fd)>& write, bool sync) {
    struct stat entry {};
    if (::fstatat(folder, leaf.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 ? !S_ISREG(entry.st_mode)
                                                                          : errno != ENOENT) {
        errno = EINVAL;
        return Fd();
    }
    const std::string fresh = leaf + WideToUtf8(kReplacementSuffix);
    ::unlinkat(folder, fresh.c_str(), 0);
    Fd file(::openat(folder, fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.Get() < 0) {
        return file;
    }
    if (write(file.Get()) && (!sync || SyncFileData(file.Get())) &&
        ::renameat(folder, fresh.c_str(), folder, leaf.c_str()) == 0) {
        return file;
    }
    const int error = errno;
    ::unlinkat(folder, fresh.c_str(), 0);
    errno = error;
    return Fd();
}

// All of one file into another, from the start.
bool CopyFile(int from, int to) {
    std::vector<uint8_t> chunk(1 << 20);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from, chunk.data(), chunk.size(), at);
        if (got <= 0) {
            return got == 0;
        }
        if (::pwrite(to, chunk.data(), static_cast<size_t>(got), at) != got) {
            return false;
        }
        at += got;
    }
}

}  // namespace

int OpenStoreFile(const std::wstring& path, StoreOpen how) {
    Fd folder;
    std::string leaf;
    if (!OpenParent(path, folder, leaf)) {
        return -1;
    }
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    struct stat opened {};
    if (how == StoreOpen::kCreate) {
        Fd file(::openat(folder.Get(), leaf.c_str(), kFlags | O_RDWR | O_CREAT | O_EXCL, 0666));
        if (file.Get() < 0 || ::fstat(file.Get(), &opened) != 0) {
            return -1;
        }
        if (!S_ISREG(opened.st_mode) || opened.st_nlink != 1) {
            errno = EINVAL;
            return -1;
        }
        return file.Release();
    }
    // Nothing but a regular file is opened at all: a fifo or a device stays unopened.
    struct stat entry {};
    if (::fstatat(folder.Get(), leaf.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        return -1;
    }
    if (!S_ISREG(entry.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const bool inPlace = how == StoreOpen::kResume;
    Fd file(::openat(folder.Get(), leaf.c_str(), kFlags | (inPlace ? O_RDWR : O_RDONLY)));
    if (file.Get() < 0 || ::fstat(file.Get(), &opened) != 0) {
        return -1;
    }
    if (!S_ISREG(opened.st_mode) || (inPlace && opened.st_nlink != 1)) {
        errno = EINVAL;
        return -1;
    }
    if (how == StoreOpen::kUpdate) {
        file = WriteBeside(
            folder.Get(), leaf, [&file](int fd) { return CopyFile(file.Get(), fd); }, true);
    }
    return file.Release();
}

FILE* OpenStoreStream(const std::wstring& path, StoreOpen how) {
    const int fd = OpenStoreFile(path, how);
    if (fd < 0) {
        return nullptr;
    }
    FILE* stream = ::fdopen(fd, how == StoreOpen::kRead ? "rb" : "r+b");
    if (stream == nullptr) {
        ::close(fd);
    }
    return stream;
}

bool ReplaceStoreFile(const std::wstring& path, const std::function<bool(int fd)>& write, bool sync) {
    Fd folder;
    std::string leaf;
    return OpenParent(path, folder, leaf) && WriteBeside(folder.Get(), leaf, write, sync).Get() >= 0;
}

std::vector<uint8_t> ReadStoreFile(const std::wstring& path, size_t limit) {
    std::vector<uint8_t> bytes;
    Fd file(OpenStoreFile(path, StoreOpen::kRead));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0) {
        return bytes;
    }
    bytes.reserve(std::min(static_cast<size_t>(info.st_size), limit));
    uint8_t chunk[4096];
    while (bytes.size() < limit) {
        const size_t wanted = std::min(sizeof chunk, limit - bytes.size());
        const ssize_t n = ::read(file.Get(), chunk, wanted);
        if (n <= 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

bool StatStoreEntry(const std::wstring& path, struct stat& info) {
    StorePath split;
    if (!SplitStorePath(path, split)) {
        return false;
    }
    if (split.names.empty()) {
        Fd root = OpenFolders(split, 0);
        return root.Get() >= 0 && ::fstat(root.Get(), &info) == 0;
    }
    Fd folder = OpenFolders(split, split.names.size() - 1);
    return folder.Get() >= 0 &&
           ::fstatat(folder.Get(), split.names.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool MakeStoreFolder(const std::wstring& path) {
    Fd folder;
    std::string leaf;
    if (!OpenParent(path, folder, leaf)) {
        return false;
    }
    if (::mkdirat(folder.Get(), leaf.c_str(), 0777) == 0) {
        // Its name in the parent too: a minute's sync after its rename keeps only the minute's own.
        SyncFolderFd(folder.Get());
    }
    struct stat info {};
    return ::fstatat(folder.Get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

bool RemoveStoreFile(const std::wstring& path) {
    Fd folder;
    std::string leaf;
    struct stat info {};
    return OpenParent(path, folder, leaf) &&
           ::fstatat(folder.Get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           ::unlinkat(folder.Get(), leaf.c_str(), 0) == 0;
}

bool RemoveStoreFolder(const std::wstring& path) {
    Fd folder;
    std::string leaf;
    return OpenParent(path, folder, leaf) && ::unlinkat(folder.Get(), leaf.c_str(), AT_REMOVEDIR) == 0;
}

bool RenameStoreFile(const std::wstring& from, const std::wstring& to) {
    StorePath source;
    StorePath target;
    if (!SplitStorePath(from, source) || !SplitStorePath(to, target) || source.names.empty() ||
        target.names.empty() || source.root != target.root) {
        return false;
    }
    Fd sourceFolder = OpenFolders(source, source.names.size() - 1);
    Fd targetFolder = OpenFolders(target, target.names.size() - 1);
    const char* sourceName = source.names.back().c_str();
    const char* targetName = target.names.back().c_str();
    struct stat info {};
    if (sourceFolder.Get() < 0 || targetFolder.Get() < 0 ||
        ::fstatat(sourceFolder.Get(), sourceName, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
        return false;
    }
    // Never replaces anything: the target may be a closed recording.
    if (::renameat2(sourceFolder.Get(), sourceName, targetFolder.Get(), targetName, RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the no-replace flag: check first (one writer per camera folder).
    return ::fstatat(targetFolder.Get(), targetName, &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
           ::renameat(sourceFolder.Get(), sourceName, targetFolder.Get(), targetName) == 0;
}

bool SyncStoreParent(const std::wstring& path) {
    Fd folder;
    std::string leaf;
    return OpenParent(path, folder, leaf) && SyncFolderFd(folder.Get());
}

int ListStoreFolder(const std::wstring& folder,
                    const std::function<void(const char* name, unsigned char type)>& each) {
    StorePath split;
    if (!SplitStorePath(folder, split)) {
        return EINVAL;
    }
    Fd opened = OpenFolders(split, split.names.size());
    DIR* dir = opened.Get() < 0 ? nullptr : ::fdopendir(opened.Get());
    if (dir == nullptr) {
        return errno;
    }
    opened.Release();
    while (const dirent* item = ::readdir(dir)) {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) {
            continue;
        }
        unsigned char type = item->d_type;
        if (type == DT_UNKNOWN) {
            // A file system that leaves the type out: the entry itself, never what a link names.
            struct stat info {};
            if (::fstatat(::dirfd(dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                type = S_ISDIR(info.st_mode)   ? DT_DIR
                       : S_ISREG(info.st_mode) ? DT_REG
                       : S_ISLNK(info.st_mode) ? DT_LNK
                                               : DT_UNKNOWN;
            }
        }
        if (type != DT_DIR && type != DT_REG && type != DT_LNK) {
            type = DT_UNKNOWN;
        }
        each(item->d_name, type);
    }
    ::closedir(dir);
    return 0;
}

void SetNameByNameResolution(bool on) {
    g_nameByName = on;
}

}  // namespace Storvex
