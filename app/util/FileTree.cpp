/*
 * Creates, deletes, copies, moves and searches files and folders. One filter over the system
 * search separates files from real sub-folders, and the existence tests, the emptiness test and
 * the second set's tree walks are built on it. Tree operations handle a folder's entries, recurse
 * into its sub-folders, and judge success at the end from what is left or from a count of
 * failures. The first set works through POSIX calls and its own walk.
 */
#include "app/util/FileTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "base/PathUtil.h"
#include "base/TextConv.h"
#include "platform/spawn.h"

namespace {

std::wstring Child(const std::wstring& folder, const std::wstring& name) {
    return RemoveTrailingBackslashW(folder) + L"/" + name;
}

// In Win32 searches this pattern also matches names without a dot, which the walks and the
// emptiness test depend on.
std::wstring AllOf(const std::wstring& folder) {
    return RemoveTrailingBackslashW(folder) + L"/*.*";
}

bool IsFolder(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Moves on until an entry of the wanted kind turns up. "." and ".." carry the directory attribute,
// so only the folder case has to exclude them. At the end the search stays open; closing it is up
// to the caller.
bool NextMatching(HANDLE search, WIN32_FIND_DATAW& entry, bool wantFolder) {
    while (FindNextFileW(search, &entry)) {
        if (wantFolder ? IsFolder(entry) && !IsDotEntryW(entry) : !IsFolder(entry)) {
            return true;
        }
    }
    return false;
}

// Opening a search already delivers an entry, so that one is tested before moving on. If nothing
// matches, the handle is closed here, and a caller has to close only a handle that is not
// INVALID_HANDLE_VALUE.
HANDLE FirstMatching(const std::wstring& pattern, WIN32_FIND_DATAW& entry, bool wantFolder) {
    HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return search;
    }
    if (wantFolder ? IsFolder(entry) && !IsDotEntryW(entry) : !IsFolder(entry)) {
        return search;
    }
    if (NextMatching(search, entry, wantFolder)) {
        return search;
    }
    FindClose(search);
    return INVALID_HANDLE_VALUE;
}

// Calls visit(name) for every file (or every real sub-folder) of the folder, in search order.
template <typename Visit>
void ForEach(const std::wstring& folder, bool folders, Visit visit) {
    WIN32_FIND_DATAW entry{};
    HANDLE search = FirstMatching(AllOf(folder), entry, folders);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        // The visitor gets its own copy of the name, as the record is overwritten by the next
        // step. The search is still open during the visit, so a recursive visitor holds one open
        // search per level.
        visit(std::wstring(entry.cFileName));
    } while (NextMatching(search, entry, folders));
    FindClose(search);
}

// Leaves the narrow record untouched when nothing was found, and hands the flag back so that
// callers can return it directly.
bool ToNarrow(bool found, const WIN32_FIND_DATAW& wide, FindEntryA& entry) {
    if (found) {
        entry.attributes = wide.dwFileAttributes;
        entry.name = WideToAcp(wide.cFileName);
    }
    return found;
}

// Creates the file if it is missing, leaving an existing one as it is.
bool CreateEmpty(const std::wstring& file, mode_t mode) {
    // Without O_TRUNC or O_EXCL an existing file opens with its content kept. The mode applies
    // only to a newly created file and is reduced by the umask.
    const int fd = ::open(NativePathW(file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

bool IsDotEntryW(const WIN32_FIND_DATAW& entry) {
    const std::wstring name = entry.cFileName;
    return name == L"." || name == L"..";
}
bool IsDotEntryA(const FindEntryA& entry) {
    return entry.name == "." || entry.name == "..";
}
// Doubles as an existence test: wrapped around a search just started, it is true if something was
// found and releases the handle at once.
bool CloseFind(HANDLE search) {
    return search != INVALID_HANDLE_VALUE && FindClose(search) != FALSE;
}

HANDLE FindFirstFolderW(const std::wstring& pattern, WIN32_FIND_DATAW& entry) {
    return FirstMatching(pattern, entry, true);
}
bool FindNextFolderW(HANDLE search, WIN32_FIND_DATAW& entry) {
    return NextMatching(search, entry, true);
}
HANDLE FindFirstFileEntryW(const std::wstring& pattern, WIN32_FIND_DATAW& entry) {
    return FirstMatching(pattern, entry, false);
}
bool FindNextFileEntryW(HANDLE search, WIN32_FIND_DATAW& entry) {
    return NextMatching(search, entry, false);
}

// The handle is the one from the wide search, so closing it works the same way for both forms.
HANDLE FindFirstFolderA(const std::string& pattern, FindEntryA& entry) {
    WIN32_FIND_DATAW wide{};
    HANDLE search = FindFirstFolderW(AcpToWide(pattern), wide);
    ToNarrow(search != INVALID_HANDLE_VALUE, wide, entry);
    return search;
}
bool FindNextFolderA(HANDLE search, FindEntryA& entry) {
    WIN32_FIND_DATAW wide{};
    return ToNarrow(FindNextFolderW(search, wide), wide, entry);
}
HANDLE FindFirstFileEntryA(const std::string& pattern, FindEntryA& entry) {
    WIN32_FIND_DATAW wide{};
    HANDLE search = FindFirstFileEntryW(AcpToWide(pattern), wide);
    ToNarrow(search != INVALID_HANDLE_VALUE, wide, entry);
    return search;
}
bool FindNextFileEntryA(HANDLE search, FindEntryA& entry) {
    WIN32_FIND_DATAW wide{};
    return ToNarrow(FindNextFileEntryW(search, wide), wide, entry);
}

// First set: through the C library.

bool RemoveFileW(const std::wstring& file) {
    // A file that is already missing counts as removed.
    return !FileExistsW(file) || ::unlink(NativePathW(file).c_str()) == 0;
}

bool DeleteDirTreeW(const std::wstring& folder) {
    if (!DirExistsW(folder)) {
        return true;
    }
    const std::wstring base = RemoveTrailingBackslashW(folder);
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW(AllOf(base).c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (IsDotEntryW(entry)) {
                // In a do-while loop this jumps to the condition, so the search still advances.
                continue;
            }
            if (IsFolder(entry)) {
                // Results of single entries are not collected: whatever could not be deleted keeps
                // the folder non-empty, and the rmdir at the end then fails.
                DeleteDirTreeW(Child(base, entry.cFileName));
            } else {
                RemoveFileW(Child(base, entry.cFileName));
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    return ::rmdir(NativePathW(base).c_str()) == 0;
}

bool CreateEmptyFileW(const std::wstring& file) {
    if (FileExistsW(file)) {
        return true;
    }
    if (file.empty() || file.size() >= kMaxPathChars || !CreateDirTreeW(GetParentDirW(file))) {
        return false;
    }
    // Readable and writable by the owner only, unlike CreateFileWithFoldersW, which asks for 0666
    // less the umask.
    return CreateEmpty(file, 0600);
}

bool ExploreFolderW(const std::wstring& folder) {
    if (!CreateDirTreeW(folder)) {
        return false;
    }
    // An argument list, never a shell command line: the folder name cannot become a command.
    std::string program = "xdg-open";
    std::string target = NativePathW(folder);
    // The argument list points into the two local strings, which therefore have to live until the
    // program has been started.
    char* argv[] = {program.data(), target.data(), nullptr};
    pid_t pid = 0;
    if (!zplat::SpawnProgram(argv, pid)) {
        return false;
    }
    // The opener may outlive this call; reap it when it ends.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    // True means that the opener was started, not that it succeeded in showing the folder.
    return true;
}

// Second set: through the system's search and file calls.

bool FolderExistsW(const std::wstring& path) {
    WIN32_FIND_DATAW entry{};
    if (CloseFind(FindFirstFolderW(path, entry))) {
        return true;
    }
    // A drive root has no entry of its own to find, so the second attempt looks inside the path.
    // Here any entry will do, even ".".
    return CloseFind(FindFirstFileW(AllOf(path).c_str(), &entry));
}

bool FileEntryExistsW(const std::wstring& path) {
    WIN32_FIND_DATAW entry{};
    return CloseFind(FindFirstFileEntryW(path, entry));
}

// Recurses upwards to the nearest existing folder and creates the missing ones on the way back.
// With only "a" present, "a/b/c" creates "a/b" first, then "a/b/c". If a parent fails, nothing
// below it is tried.
bool MakeFolderTreeW(const std::wstring& folder) {
    if (FolderExistsW(folder)) {
        return true;
    }
    const std::wstring parent = GetParentPathW(folder);
    if (!parent.empty() && !MakeFolderTreeW(parent)) {
        return false;
    }
    return CreateDirectoryW(folder.c_str(), nullptr) != FALSE;
}

bool CreateFileWithFoldersW(const std::wstring& file) {
    if (FileEntryExistsW(file)) {
        return true;
    }
    if (!MakeFolderTreeW(GetParentPathW(file))) {
        return false;
    }
    return CreateEmpty(file, 0666);
}

bool DeleteFileEntryW(const std::wstring& file) {
    return !FileEntryExistsW(file) || DeleteFileW(file.c_str());
}

// A missing folder is not reported as empty. Otherwise both a file search and a folder search have
// to come up with nothing; the dot entries do not count.
bool IsFolderEmptyW(const std::wstring& folder) {
    if (!FolderExistsW(folder)) {
        return false;
    }
    WIN32_FIND_DATAW entry{};
    return !CloseFind(FindFirstFileEntryW(AllOf(folder), entry)) &&
           !CloseFind(FindFirstFolderW(AllOf(folder), entry));
}

// Files go first, then the sub-folders through RemoveFolderTreeW, which calls back into this
// function for each level. Failures on the way are ignored, as the closing emptiness test reveals
// them.
bool EmptyFolderW(const std::wstring& folder) {
    if (!FolderExistsW(folder)) {
        return false;
    }
    ForEach(folder, false, [&](const std::wstring& name) { DeleteFileEntryW(Child(folder, name)); });
    ForEach(folder, true, [&](const std::wstring& name) { RemoveFolderTreeW(Child(folder, name)); });
    return IsFolderEmptyW(folder);
}

// A missing folder is a success here, while EmptyFolderW reports it as a failure. The folder
// itself is removed only once it has been emptied.
bool RemoveFolderTreeW(const std::wstring& folder) {
    if (!FolderExistsW(folder)) {
        return true;
    }
    return EmptyFolderW(folder) && RemoveDirectoryW(RemoveTrailingBackslashW(folder).c_str());
}

// Both paths must share the same parent, compared without case, so a rename cannot move a file to
// another folder.
bool RenameFileW(const std::wstring& source, const std::wstring& destination) {
    return FileEntryExistsW(source) &&
           PathEqualsNoCaseW(GetParentPathW(source), GetParentPathW(destination)) &&
           MoveFileW(source.c_str(), destination.c_str());
}

bool RenameFolderW(const std::wstring& source, const std::wstring& destination) {
    return FolderExistsW(source) && PathEqualsNoCaseW(GetParentPathW(source), GetParentPathW(destination)) &&
           MoveFileW(source.c_str(), destination.c_str());
}

bool MoveFileToW(const std::wstring& source, const std::wstring& destination) {
    if (!FileEntryExistsW(source)) {
        return false;
    }
    if (PathEqualsNoCaseW(source, destination)) {
        RenameFileW(source, destination);  // a change of case only
        return true;
    }
    return MakeFolderTreeW(GetParentPathW(destination)) && MoveFileW(source.c_str(), destination.c_str());
}

bool CopyFileToW(const std::wstring& source, const std::wstring& destination) {
    if (!FileEntryExistsW(source) || PathEqualsNoCaseW(source, destination)) {
        return false;
    }
    // TRUE makes the system call fail if the destination exists.
    return MakeFolderTreeW(GetParentPathW(destination)) &&
           CopyFileW(source.c_str(), destination.c_str(), TRUE);
}

// Merges into the destination, which may already exist, by moving entry after entry.
bool MoveFolderTreeW(const std::wstring& source, const std::wstring& destination) {
    if (!FolderExistsW(source)) {
        return false;
    }
    if (PathEqualsNoCaseW(source, destination)) {
        RenameFolderW(source, destination);
        return true;
    }
    // A destination inside the source is refused, since the walk would run into the folders it is
    // creating.
    if (IsUnderFolderW(destination, source) || !MakeFolderTreeW(destination)) {
        return false;
    }
    ForEach(source, false,
            [&](const std::wstring& name) { MoveFileToW(Child(source, name), Child(destination, name)); });
    ForEach(source, true, [&](const std::wstring& name) {
        MoveFolderTreeW(Child(source, name), Child(destination, name));
    });
    // The emptiness test must come first, because RemoveFolderTreeW would delete entries that
    // could not be moved. If "b.txt" already exists at the destination, "a.txt" is moved, "b.txt"
    // stays in the source and the result is false.
    return IsFolderEmptyW(source) && RemoveFolderTreeW(source);
}

bool CopyFolderTreeW(const std::wstring& source, const std::wstring& destination) {
    if (!FolderExistsW(source) || PathEqualsNoCaseW(source, destination) ||
        IsUnderFolderW(destination, source) || !MakeFolderTreeW(destination)) {
        return false;
    }
    // A copy leaves the source as it was, so success cannot be read from an emptied folder as in a
    // move; failures are counted instead, a failed sub-folder as one.
    int failures = 0;
    ForEach(source, false, [&](const std::wstring& name) {
        failures += CopyFileToW(Child(source, name), Child(destination, name)) ? 0 : 1;
    });
    ForEach(source, true, [&](const std::wstring& name) {
        failures += CopyFolderTreeW(Child(source, name), Child(destination, name)) ? 0 : 1;
    });
    return failures == 0;
}

// Narrow forms: the same operations on the text converted from the ANSI code page.
#define ZELK_NARROW_1(name)                 \
    bool name##A(const std::string& path) { \
        return name##W(AcpToWide(path));    \
    }
#define ZELK_NARROW_2(name)                                                   \
    bool name##A(const std::string& source, const std::string& destination) { \
        return name##W(AcpToWide(source), AcpToWide(destination));            \
    }
// Each line defines one function: FolderExists becomes FolderExistsA, which calls FolderExistsW.
// The search functions are written out above because they also fill a record.
ZELK_NARROW_1(DeleteDirTree)
ZELK_NARROW_1(RemoveFile)
ZELK_NARROW_1(CreateEmptyFile)
ZELK_NARROW_1(ExploreFolder)
ZELK_NARROW_1(FolderExists)
ZELK_NARROW_1(FileEntryExists)
ZELK_NARROW_1(MakeFolderTree)
ZELK_NARROW_1(CreateFileWithFolders)
ZELK_NARROW_1(DeleteFileEntry)
ZELK_NARROW_1(IsFolderEmpty)
ZELK_NARROW_1(EmptyFolder)
ZELK_NARROW_1(RemoveFolderTree)
ZELK_NARROW_2(MoveFileTo)
ZELK_NARROW_2(CopyFileTo)
ZELK_NARROW_2(RenameFile)
ZELK_NARROW_2(RenameFolder)
ZELK_NARROW_2(MoveFolderTree)
ZELK_NARROW_2(CopyFolderTree)
