/*
 * Provides the Win32 file, search and disk space calls on top of POSIX ones. Path arguments pass
 * through Resolve, which relies on zplat::NativePath; a system call follows, and its errno is
 * translated into the thread's last error. An open file is an object behind a handle, which
 * FileRef holds for the length of one call. A search is a list of entries gathered up front, whose
 * address is the handle and which stays registered in OpenFinds, under FindLock, until FindClose.
 */
#include "platform/fileapi.h"
#include "platform/sysfolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <memory>
#include <vector>

#include "platform/codepage.h"
#include "platform/internal/fileobject.h"
#include "platform/lasterror.h"

namespace {

// ---- Errors ----

DWORD ErrorOf(int error) {
    // Takes no account of which call failed. Callers that know more, for example that ENOENT can
    // only mean a missing parent folder, pick their own code before falling back to this one.
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        default:
            return ERROR_ACCESS_DENIED;  // EACCES, EPERM, EROFS, EISDIR, EBUSY, ...
    }
}

// Returns FALSE so that a caller can set the error and leave in one statement.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Must directly follow the failed call, before anything else can change errno.
BOOL FailErrno() {
    return Fail(ErrorOf(errno));
}

// ENOENT means a missing file when its folder exists, else a missing path, as Windows tells them apart.
DWORD MissingError(const std::string& native) {
    const size_t slash = native.find_last_of('/');
    // A bare name lies in the current folder and "/x" in the root, so there is no separate parent
    // to test.
    if (slash == std::string::npos || slash == 0) {
        return ERROR_FILE_NOT_FOUND;
    }
    struct stat info {};
    return stat(native.substr(0, slash).c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                                      : ERROR_PATH_NOT_FOUND;
}

// The real path of an argument; empty (with the last error set) when it names nothing usable.
bool Resolve(LPCWSTR path, std::string& native) {
    // native is meaningful only when true is returned. On false the last error is already set, and
    // callers just pass on their own failure value.
    if (path == nullptr || *path == L'\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    native = zplat::NativePath(path);
    if (native.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

// Copies a folder text out with the query functions' size rules.
DWORD CopyOut(const std::wstring& text, DWORD bufferLength, LPWSTR buffer) {
    // Too small a buffer is left untouched and the needed size, terminator included, is returned;
    // success returns the length without it. "/tmp/" has 5 characters: a buffer of 5 gives 6, a
    // buffer of 6 gives 5.
    if (buffer == nullptr || text.size() >= bufferLength) {
        return static_cast<DWORD>(text.size() + 1);
    }
    text.copy(buffer, text.size());
    buffer[text.size()] = L'\0';
    return static_cast<DWORD>(text.size());
}

// ---- Times and attributes ----

FILETIME FileTimeOf(const timespec& time) {
    // 100-nanosecond steps since 1601-01-01.
    const uint64_t ticks = (static_cast<uint64_t>(time.tv_sec) + 11644473600ull) * 10000000ull +
                           static_cast<uint64_t>(time.tv_nsec) / 100;
    // The 64-bit count is split into halves. The Unix epoch, 0 seconds, gives 116444736000000000,
    // stored as 0x019DB1DE high and 0xD53E8000 low.
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

DWORD AttributesOf(const struct stat& info, const std::string& name) {
    DWORD attributes = 0;
    if (S_ISDIR(info.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    // Only the owner's write bit counts, whether or not the caller is the owner.
    if ((info.st_mode & S_IWUSR) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    // Dot files count as hidden, but "." and ".." do not.
    if (name.size() > 1 && name[0] == '.' && name != "..") {
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    // FILE_ATTRIBUTE_NORMAL is used only alone, when no other attribute applies.
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

std::string LastPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // A path that ends in a slash has an empty last part.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- Search ----

bool Matches(std::wstring_view pattern, std::wstring_view name) {
    auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    // Iterative '*' matching with one back-tracking point.
    size_t p = 0, n = 0, starP = std::wstring_view::npos, starN = 0;
    // On a mismatch the latest '*' takes one more character and matching resumes behind it. For
    // "*ab" on "aab" the first try fails at the second 'a'; the star then takes one 'a' and the
    // rest fits. Earlier stars need no memory, because the latest one can absorb whatever they
    // could.
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::wstring_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing at all, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == L'*') {
        ++p;
    }
    return p == pattern.size();
}

// name is the bare name within the folder. info comes from stat, so for a symbolic link it
// describes the target.
struct FindEntry {
    std::string name;
    struct stat info;
};

// A snapshot: files created or deleted after FindFirstFileW do not change what the search returns.
struct FindState {
    std::vector<FindEntry> entries;
    // Index of the entry that FindNextFileW hands out next; FindFirstFileW sets it to 1, having
    // returned entry 0 itself.
    size_t next = 0;
};

std::mutex& FindLock() {
    // Never deleted, like the set below, so a search can still be continued or closed while static
    // objects are being destroyed.
    static auto* lock = new std::mutex;
    return *lock;
}

// The handles that are valid now. Looking a handle up here lets a foreign or closed one be refused
// without reading through it. Callers must hold FindLock.
std::set<FindState*>& OpenFinds() {
    static auto* finds = new std::set<FindState*>;
    return *finds;
}

void Fill(const FindEntry& entry, LPWIN32_FIND_DATAW data) {
    *data = WIN32_FIND_DATAW{};
    data->dwFileAttributes = AttributesOf(entry.info, entry.name);
    // struct stat carries no creation time, so the time of the last status change stands in for
    // it.
    data->ftCreationTime = FileTimeOf(entry.info.st_ctim);
    data->ftLastAccessTime = FileTimeOf(entry.info.st_atim);
    data->ftLastWriteTime = FileTimeOf(entry.info.st_mtim);
    const auto size = S_ISDIR(entry.info.st_mode) ? 0ull : static_cast<uint64_t>(entry.info.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    const std::wstring name = zplat::Utf8ToWide(entry.name);
    // Longer names are cut to MAX_PATH - 1 characters. The clearing at the top of the function
    // supplies the terminator.
    name.copy(data->cFileName, std::min<size_t>(name.size(), MAX_PATH - 1));
}

}  // namespace

// ---- Files and folders ----

DWORD GetFileAttributesW(LPCWSTR path) {
    std::string native;
    if (!Resolve(path, native)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat info {};
    // stat follows symbolic links, so a link whose target is gone is reported as not found, while
    // the hidden attribute depends on the link's own name.
    if (stat(native.c_str(), &info) != 0) {
        FailErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(info, LastPart(native));
}

namespace zplat::detail {

// Takes a reference to the file object and lets the lock go when the constructor ends. ReadFile
// can then block in a read without holding WaitLock. Get returns null for a handle that yields no
// file object, which callers must check.
FileRef::FileRef(HANDLE handle) {
    static const HandleKind kFileKind = HandleKind::File;
    std::lock_guard<std::mutex> guard(WaitLock());
    m_object = static_cast<FileObject*>(Acquire(handle, &kFileKind));
}

FileRef::~FileRef() {
    if (m_object != nullptr) {
        // Release needs the same lock as Acquire, so it is taken again here.
        std::lock_guard<std::mutex> guard(WaitLock());
        Release(m_object);
    }
}

}  // namespace zplat::detail

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
    int port = 0;
    // Serial port names are tried first, because they are not file paths and must not reach
    // Resolve.
    if (zplat::detail::CommPortNumber(path, &port)) {
        return zplat::detail::OpenCommPort(port, access, shareMode);
    }
    std::string native;
    if (!Resolve(path, native)) {
        return INVALID_HANDLE_VALUE;
    }
    const bool read = (access & GENERIC_READ) != 0;
    const bool write = (access & GENERIC_WRITE) != 0;
    // With neither generic right requested the file is opened for reading. Other access bits and
    // the share mode have no effect on ordinary files.
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    switch (disposition) {
        case CREATE_NEW:
            // O_EXCL makes the check for an existing file and the creation one atomic step.
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            flags |= O_TRUNC;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    struct stat before {};
    // Has to be known before open, which may create the file and so hide whether it was there. It
    // also catches folders, which open would accept for reading.
    const bool existed = stat(native.c_str(), &before) == 0;
    if (existed && S_ISDIR(before.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The mode matters only if the file is created, and the process's umask still takes bits away
    // from it.
    const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    const int fd = open(native.c_str(), flags, mode);
    if (fd < 0) {
        // An existing file gives ERROR_FILE_EXISTS here, unlike the ERROR_ALREADY_EXISTS that
        // ErrorOf would choose. A missing one is narrowed down to file or folder.
        SetLastError(errno == EEXIST   ? ERROR_FILE_EXISTS
                     : errno == ENOENT ? MissingError(native)
                                       : ErrorOf(errno));
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = zplat::detail::OpenHandle(new zplat::detail::FileObject(fd, false));
    const bool reportsExisting = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    // The last error carries information on success too: it tells the caller whether CREATE_ALWAYS
    // or OPEN_ALWAYS met an existing file. It is set after OpenHandle so that nothing in there can
    // overwrite it.
    SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, LPOVERLAPPED overlapped) {
    zplat::detail::FileRef ref(file);
    zplat::detail::FileObject* object = ref.Get();
    if (object == nullptr) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // A null buffer is accepted only for a read of 0 bytes. The count may be left out only if an
    // OVERLAPPED receives it, and an OVERLAPPED is accepted only for comm objects.
    if ((buffer == nullptr && toRead != 0) || (read == nullptr && overlapped == nullptr) ||
        (overlapped != nullptr && !object->comm)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    ssize_t got = 0;
    // A read interrupted by a signal is started again. A request for 0 bytes skips the system
    // call.
    do {
        got = toRead == 0 ? 0 : ::read(object->fd, buffer, toRead);
    } while (got < 0 && errno == EINTR);
    // A comm object with no data waiting is a successful read of 0 bytes, not an error.
    if (got < 0 && object->comm && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        got = 0;
    }
    if (got < 0) {
        return Fail(ErrorOf(errno));
    }
    if (read != nullptr) {
        *read = static_cast<DWORD>(got);
    }
    // The read has already finished at this point, so overlapped calls also complete at once. The
    // count is stored before the event is set, so a thread woken by it finds the result in place.
    if (overlapped != nullptr) {
        overlapped->Internal = 0;
        overlapped->InternalHigh = static_cast<ULONG_PTR>(got);
        if (overlapped->hEvent != nullptr) {
            SetEvent(overlapped->hEvent);
        }
    }
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    std::string native;
    if (!Resolve(path, native)) {
        return FALSE;
    }
    if (mkdir(native.c_str(), 0777) != 0) {
        // mkdir reports ENOENT when the parent folder is missing, hence the path error instead of
        // the file error. An existing target gives ERROR_ALREADY_EXISTS.
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOf(errno));
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    std::string native;
    if (!Resolve(path, native)) {
        return FALSE;
    }
    return rmdir(native.c_str()) == 0 ? TRUE : FailErrno();
}

BOOL DeleteFileW(LPCWSTR path) {
    std::string native;
    if (!Resolve(path, native)) {
        return FALSE;
    }
    struct stat info {};
    // lstat looks at a symbolic link itself, which is also what unlink removes; the target stays.
    if (lstat(native.c_str(), &info) != 0) {
        return FailErrno();
    }
    // unlink asks only for write permission on the folder, so the refusal to delete a read-only
    // file has to be made here. Links are exempt because their own mode bits carry no meaning.
    if (S_ISDIR(info.st_mode) || (!S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    return unlink(native.c_str()) == 0 ? TRUE : FailErrno();
}

namespace {

BOOL CopyNative(const std::string& from, const std::string& to, bool failIfExists) {
    namespace fs = std::filesystem;
    // Passing an error code selects the std::filesystem overloads that report failure through it
    // instead of throwing.
    std::error_code error;
    if (fs::is_directory(from, error)) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    // Remembered from before the copy, so that a failed overwrite does not remove a target that
    // was already there.
    const bool existed = fs::exists(to, error);
    if (existed && failIfExists) {
        return Fail(ERROR_FILE_EXISTS);
    }
    // Without overwriting, copy_file itself fails with EEXIST if the target has appeared since the
    // check above.
    if (fs::copy_file(from, to, failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing,
                      error)) {
        return TRUE;
    }
    const DWORD code = error.value() == EEXIST ? ERROR_FILE_EXISTS : ErrorOf(error.value());
    if (!existed) {
        std::error_code ignored;
        fs::remove(to, ignored);  // leave no half-written copy behind
    }
    return Fail(code);
}

}  // namespace

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    std::string source, target;
    if (!Resolve(from, source) || !Resolve(to, target)) {
        return FALSE;
    }
    return CopyNative(source, target, failIfExists != FALSE);
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    std::string source, target;
    if (!Resolve(from, source) || !Resolve(to, target)) {
        return FALSE;
    }
    struct stat info {};
    // Done before the comparison of names, so moving a missing file onto itself still fails. info
    // is needed again below to tell folders from files.
    if (lstat(source.c_str(), &info) != 0) {
        return FailErrno();
    }
    if (source == target) {
        return TRUE;
    }
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    int result = 0;
    if (replace) {
        // rename replaces an existing target in one step, so other processes see either the old
        // file or the new one.
        result = rename(source.c_str(), target.c_str());
    } else {
        result = renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // The file system cannot refuse atomically; check first instead.
            struct stat existing {};
            if (lstat(target.c_str(), &existing) == 0) {
                return Fail(ERROR_ALREADY_EXISTS);
            }
            result = rename(source.c_str(), target.c_str());
        }
    }
    if (result == 0) {
        return TRUE;
    }
    // rename cannot cross file systems, so a file is copied and its source removed afterwards.
    // Folders are not copied and end with ERROR_NOT_SAME_DEVICE. errno must still be the one from
    // the last rename here.
    if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) != 0 && !S_ISDIR(info.st_mode)) {
        if (!CopyNative(source, target, !replace)) {
            return FALSE;
        }
        // The source goes only after a complete copy. If it cannot be removed, the call fails and
        // both files exist.
        return unlink(source.c_str()) == 0 ? TRUE : FailErrno();
    }
    return FailErrno();
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
    return MoveFileExW(from, to, MOVEFILE_COPY_ALLOWED);
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    std::string native;
    if (data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!Resolve(pattern, native)) {
        return INVALID_HANDLE_VALUE;
    }
    const size_t slash = native.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
    const std::wstring namePattern =
        zplat::Utf8ToWide(slash == std::string::npos ? native : native.substr(slash + 1));
    auto state = std::make_unique<FindState>();
    // Without a wildcard a single stat answers the search. A path that ends in a slash leaves no
    // name and is reported as not found.
    if (namePattern.find_first_of(L"*?") == std::wstring::npos) {
        FindEntry entry{LastPart(native), {}};
        if (namePattern.empty() || stat(native.c_str(), &entry.info) != 0) {
            SetLastError(namePattern.empty() ? ERROR_FILE_NOT_FOUND : ErrorOf(errno));
            return INVALID_HANDLE_VALUE;
        }
        state->entries.push_back(std::move(entry));
    } else {
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) {
            SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOf(errno));
            return INVALID_HANDLE_VALUE;
        }
        // "*.*" stands for every name on Windows, also those without a dot, which Matches alone
        // would reject.
        const std::wstring effective = namePattern == L"*.*" ? L"*" : namePattern;
        while (const dirent* item = readdir(dir)) {
            FindEntry entry{item->d_name, {}};
            const std::string full = (folder == "/" ? "" : folder) + "/" + entry.name;
            // Entries that stat cannot read, such as links without a target or files deleted
            // meanwhile, are left out of the result.
            if (Matches(effective, zplat::Utf8ToWide(entry.name)) && stat(full.c_str(), &entry.info) == 0) {
                state->entries.push_back(std::move(entry));
            }
        }
        closedir(dir);
        // readdir gives no particular order, so sorting by the bytes of the name makes the results
        // repeatable.
        std::sort(state->entries.begin(), state->entries.end(),
                  [](const FindEntry& a, const FindEntry& b) { return a.name < b.name; });
    }
    if (state->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    Fill(state->entries[0], data);
    state->next = 1;
    // Until the release below, the unique_ptr frees the state on each early return. From the
    // insertion on, FindClose is responsible for deleting it.
    std::lock_guard<std::mutex> guard(FindLock());
    FindState* raw = state.release();
    OpenFinds().insert(raw);
    return raw;
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
    // Held to the end, so another thread's FindClose cannot delete the state while an entry is
    // being copied out.
    std::lock_guard<std::mutex> guard(FindLock());
    auto* state = static_cast<FindState*>(find);
    if (OpenFinds().count(state) == 0 || data == nullptr) {
        return Fail(data == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    }
    // The end is not a close: further calls keep failing the same way, and the handle still needs
    // FindClose.
    if (state->next >= state->entries.size()) {
        return Fail(ERROR_NO_MORE_FILES);
    }
    Fill(state->entries[state->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    std::lock_guard<std::mutex> guard(FindLock());
    auto* state = static_cast<FindState*>(find);
    // Erasing comes first and tells whether the handle was registered; one that was not is refused
    // before the delete.
    if (OpenFinds().erase(state) == 0) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    delete state;
    return TRUE;
}

// ---- Folder queries ----

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    std::string folder = "/tmp";
    const char* chosen = std::getenv("TMPDIR");
    struct stat info {};
    // TMPDIR counts only if it is absolute and names an existing folder; otherwise /tmp is used.
    if (chosen != nullptr && *chosen == '/' && stat(chosen, &info) == 0 && S_ISDIR(info.st_mode)) {
        folder = chosen;
    }
    // The result ends in a slash, so a caller can append a file name directly.
    if (folder.back() != '/') {
        folder.push_back('/');
    }
    return CopyOut(zplat::Utf8ToWide(folder), bufferLength, buffer);
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    std::error_code error;
    const auto current = std::filesystem::current_path(error);
    // Fails, for instance, when the current folder has been deleted.
    if (error) {
        SetLastError(ErrorOf(error.value()));
        return 0;
    }
    // The text is the native path, not one with a drive letter.
    return CopyOut(zplat::Utf8ToWide(current.string()), bufferLength, buffer);
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT bufferLength) {
    // The program folder is also where LoadLibraryW looks for bare library names.
    return CopyOut(zplat::ProgramFolder(), bufferLength, buffer);
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT bufferLength) {
    return CopyOut(L"/", bufferLength, buffer);
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
    std::string native;
    if (!Resolve(path, native)) {
        return FALSE;
    }
    // Changes the folder for the whole process, so relative names on other threads are affected
    // too. Names that begin with "./" are not, as NativePath ties them to the program folder.
    return chdir(native.c_str()) == 0 ? TRUE : Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOf(errno));
}

// ---- Space ----

namespace {

bool StatFolder(LPCWSTR path, struct statvfs& info) {
    // A null path asks about the file system of the current folder.
    std::string native = ".";
    if (path != nullptr && !Resolve(path, native)) {
        return false;
    }
    if (statvfs(native.c_str(), &info) != 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOf(errno));
        return false;
    }
    return true;
}

}  // namespace

BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeBytesAvailableToCaller, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFreeBytes) {
    struct statvfs info {};
    if (!StatFolder(path, info)) {
        return FALSE;
    }
    // f_frsize is the unit the block counts are given in; f_bsize steps in when it is reported as
    // 0.
    const uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    if (freeBytesAvailableToCaller != nullptr) {
        // f_bavail leaves out the blocks reserved for privileged users, while f_bfree further down
        // includes them. Widening before the multiplication keeps large disks from overflowing.
        freeBytesAvailableToCaller->QuadPart = static_cast<uint64_t>(info.f_bavail) * unit;
    }
    if (totalBytes != nullptr) {
        totalBytes->QuadPart = static_cast<uint64_t>(info.f_blocks) * unit;
    }
    if (totalFreeBytes != nullptr) {
        totalFreeBytes->QuadPart = static_cast<uint64_t>(info.f_bfree) * unit;
    }
    return TRUE;
}

BOOL GetDiskFreeSpaceW(LPCWSTR path, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* numberOfFreeClusters, DWORD* totalNumberOfClusters) {
    struct statvfs info {};
    if (!StatFolder(path, info)) {
        return FALSE;
    }
    const uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    // A unit of 4096 bytes is presented as 8 sectors of 512. A unit below 512 becomes a single
    // sector of its own size.
    const uint64_t sector = unit < 512 ? unit : 512;
    // Counts beyond 32 bits are held at the maximum instead of wrapping; with 4096-byte units that
    // starts at 16 TiB.
    auto cap = [](uint64_t value) { return static_cast<DWORD>(std::min<uint64_t>(value, 0xFFFFFFFFu)); };
    if (sectorsPerCluster != nullptr) {
        *sectorsPerCluster = cap(unit / sector);
    }
    if (bytesPerSector != nullptr) {
        *bytesPerSector = cap(sector);
    }
    if (numberOfFreeClusters != nullptr) {
        *numberOfFreeClusters = cap(info.f_bavail);
    }
    if (totalNumberOfClusters != nullptr) {
        *totalNumberOfClusters = cap(info.f_blocks);
    }
    return TRUE;
}
