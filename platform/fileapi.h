#pragma once
// Files, folders, free space and drives with Win32 names.
//
// Paths accept '\' and '/' on input and use '/' on output. A path starting ".\" (or "./") is
// relative to the program folder. A "drive" is a storage root folder: "C:" is the user's home
// folder, further letters are the writable mounted file systems of /proc/mounts other than "/" and
// the home folder's (pseudo file systems skipped) in mount order, so "D:\x\y" names x/y below the
// second root. A path on a drive that does not exist, or on a network share, names nothing: it never
// falls back to a relative path. File names are UTF-8 on disk.
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/sync.h"
#include "platform/wintypes.h"

#define MAX_PATH 260
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

#define DRIVE_UNKNOWN 0u
#define DRIVE_NO_ROOT_DIR 1u
#define DRIVE_REMOVABLE 2u
#define DRIVE_FIXED 3u
#define DRIVE_REMOTE 4u
#define DRIVE_CDROM 5u
#define DRIVE_RAMDISK 6u

#define ERROR_NO_MORE_FILES 18L

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// Attributes: directory, read-only (no write permission for the owner), hidden (a dot name), or
// normal when none of these applies.
ZPLAT_API DWORD GetFileAttributesW(LPCWSTR path);
// Opens or creates a file; CloseHandle closes it. Sharing modes are not enforced. CREATE_ALWAYS and
// OPEN_ALWAYS leave ERROR_ALREADY_EXISTS when the file was there. A folder is refused.
ZPLAT_API HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                             DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Overlapped input as the serial-port reader uses it: every read completes within the call, and
// sets the record's event (when it has one) as a completed overlapped read does.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;
#define FILE_FLAG_OVERLAPPED 0x40000000u

// Reads from a file's current position, or what a serial port has queued: at once, possibly
// nothing. An overlapped record is accepted for a serial port only (files have no offset here).
ZPLAT_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, LPOVERLAPPED overlapped);
ZPLAT_API BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes);
ZPLAT_API BOOL RemoveDirectoryW(LPCWSTR path);
// A read-only file is refused with ERROR_ACCESS_DENIED, as Windows does.
ZPLAT_API BOOL DeleteFileW(LPCWSTR path);
// Without MOVEFILE_REPLACE_EXISTING an existing destination is never replaced.
ZPLAT_API BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
ZPLAT_API BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
ZPLAT_API BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);

// Directory search with '*' and '?' in the last part ("*.*" matches every name), names compared
// without regard to ASCII case, "." and ".." included, entries in name order.
ZPLAT_API HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
ZPLAT_API BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
ZPLAT_API BOOL FindClose(HANDLE find);

// Folder queries: the length written without the terminator, or when the buffer is too small the
// size it needs with the terminator. The temporary folder ends in '/'.
ZPLAT_API DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);
ZPLAT_API DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);
ZPLAT_API BOOL SetCurrentDirectoryW(LPCWSTR path);

// Space of the file system holding the path itself (any folder, not only a root); null means the
// current folder.
ZPLAT_API BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeBytesAvailableToCaller,
                                   PULARGE_INTEGER totalBytes, PULARGE_INTEGER totalFreeBytes);
// The same in clusters of the file system's fragment size (512-byte sectors); counts are capped at
// 32 bits.
ZPLAT_API BOOL GetDiskFreeSpaceW(LPCWSTR path, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                                 DWORD* numberOfFreeClusters, DWORD* totalNumberOfClusters);

// Drives: bit 0 is A:, bit 2 is C:. The strings are "C:/", "D:/", ..., each ended by a NUL, with
// one more NUL at the end.
ZPLAT_API DWORD GetLogicalDrives();
ZPLAT_API DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer);
// DRIVE_NO_ROOT_DIR unless the path is a drive ("C:", "C:\", "C:/") or a drive's root folder.
ZPLAT_API UINT GetDriveTypeW(LPCWSTR rootPath);

namespace zplat {

// The folder of the running program (of /proc/self/exe), without a trailing '/'.
ZPLAT_API std::wstring ProgramFolder();
// The real path that a program path names: separators turned to '/', a drive letter replaced by its
// root folder (with "." and ".." resolved, never above the root), ".\" by the program folder. Empty
// for a drive letter that does not exist and for a network share ("\\server\share").
ZPLAT_API std::string NativePath(std::wstring_view path);
// The way back: a real path below a drive root as "D:/x/y" (the innermost root wins); any other
// path unchanged.
ZPLAT_API std::wstring DrivePath(std::string_view nativePath);

// Where the user's state lives: $XDG_CONFIG_HOME/Optivra, or ~/.config/Optivra when that is unset
// or not absolute. The settings store, the lists, LangID.ini and the registry hive are below it; the
// program folder only holds the installed defaults and may be read-only.
ZPLAT_API std::string StateFolder();
// Moves the state elsewhere for the rest of the process (a tool's private folder); empty goes back.
ZPLAT_API void SetStateFolder(const std::string& folder);

}  // namespace zplat
