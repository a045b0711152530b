#pragma once
// Everything that walks or changes the record store's folder tree below the storage roots:
// recognising store folders and record file names, listing, creating and removing them, and
// telling the disk manager how many bytes a removal freed. It keeps no state. Its walks see only
// entries of the store's form, and reach every one through the store's way in (storeaccess.h).
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Storvex {

// Free and total bytes of a folder's volume; false when it cannot be queried.
using DiskSpaceSource =
    std::function<bool(const std::wstring& folder, uint64_t& freeBytes, uint64_t& totalBytes)>;
// Replaces the statvfs query (tests simulate volumes); an empty function restores it.
void SetDiskSpaceSource(DiskSpaceSource source);

// Files a writer holds open; RemoveRecordFile refuses them, as a file system that locks open
// files would. It refuses any other file under an open record name too, unless this process holds
// its root: there it is a crash's leftover, elsewhere another process's minute.
void MarkFileOpen(const std::wstring& path, bool open);
bool IsFileMarkedOpen(const std::wstring& path);

// What a file of this many bytes takes from its volume's free space, in whole blocks of the
// file systems stores live on.
constexpr uint64_t kBlockBytes = 4096;
constexpr uint64_t WholeBlocks(uint64_t bytes) {
    return (bytes + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
}
// The files writers hold open below the root, in whole blocks.
uint64_t OpenFileBlockBytes(const std::wstring& root);

// Appended to the name of a leftover record file that cannot be closed: kept, but no longer a
// record file of the store.
constexpr const wchar_t* kSetAsideSuffix = L".bad";

// The file system path of a store path, as the platform maps program paths: UTF-8, "\" read as "/",
// nothing at all for a drive that does not exist or a network share.
std::string NativePath(const std::wstring& path);

enum StoreFolderKind { kCameraFolder = 1, kDayFolder = 2, kHourFolder = 3 };

// Folder and file names of the store, all below a root that ends with a separator.
std::wstring CameraFolderPath(const std::wstring& root, uint32_t camera);
std::wstring DayFolderPath(const std::wstring& root, uint32_t camera, int64_t day);
std::wstring HourFolderPath(const std::wstring& root, uint32_t camera, int64_t hour);
// The name an open record file ("YYYYMMDDhhmm00_.bin") takes when it is closed with this event
// mask, as a path in the same folder; empty when every name the minute may take is in use.
std::wstring ClosedRecordPath(const std::wstring& openPath, uint8_t mask);
// The open file's minute without a mask ("YYYYMMDDhhmm.bin"): the name left for a closed file
// whose mask name is taken. While it is free, a file of the minute can always be named.
std::wstring ShortRecordPath(const std::wstring& openPath);

// Root and camera of a file in an hour folder of the store, whatever the file's name.
bool ParseHourFilePath(const std::wstring& path, std::wstring& root, uint32_t& camera);

class CSearchFunc {
public:
    static CSearchFunc* GetInstance();
    static void ReleaseInstance();

    // A camera folder "XBRQ" and 8 hexadecimal digits; a day or an hour folder its key in decimal
    // (8 or 10 digits), as a key is written and read back.
    static bool IsStoreFolder(int kind, const std::wstring& path);
    // Mode 1: a closed record file name: the 12 digits of a minute that exists, the mask's 2 digits
    // unless the name is short, ".bin"; mode 2 also needs a non-zero event mask.
    static bool IsRecordFileName(const std::wstring& path, int mode);
    // The name of a record file still being written: YYYYMMDDhhmm followed by "00_.bin".
    static bool IsOpenRecordFileName(const std::wstring& path);
    // Whether a name (no path) has a form the store gives its own entries: a camera, day or hour
    // folder, a record file open or closed, a configuration file, or the new file that replaces
    // one of its files.
    static bool IsStoreName(const std::wstring& name);
    // Root and camera of a record file path.
    static bool ParseRecordPath(const std::wstring& path, std::wstring& root, uint32_t& camera);
    // A storage root is an absolute folder; a network root (two leading backslashes) is valid
    // only where remote roots are read.
    static bool IsValidRoot(const std::wstring& path);
    static bool IsLocalRoot(const std::wstring& path);
    static bool IsValidDay(int64_t day);

    bool HasCamera(const std::wstring& root, uint32_t camera) const;
    bool HasDay(const std::wstring& root, uint32_t camera, int64_t day) const;
    bool HasHour(const std::wstring& root, uint32_t camera, int64_t hour) const;
    // Camera folders below the root that hold a record file at any depth.
    std::set<uint32_t> ListCameras(const std::wstring& root) const;
    std::set<uint32_t> ListCameraFolders(const std::wstring& root) const;
    // ListFolders restricted to folders that hold a record file.
    std::set<int64_t> ListRecordedFolders(const std::wstring& root, uint32_t camera, int64_t day, int kind,
                                          int mode = 1) const;
    // Day folders of the camera (kind 2) or hour folders of the day (kind 3). Mode 2 with kind 3
    // drops the hours that the day configuration lists with event mask 0.
    std::set<int64_t> ListFolders(const std::wstring& root, uint32_t camera, int64_t day, int kind,
                                  int mode = 1) const;
    bool ListHourFiles(const std::wstring& root, uint32_t camera, int64_t hour, int mode,
                       std::set<std::wstring>& names) const;
    // Files of the hour named as open record files that no writer of this process holds open:
    // what an interrupted writer left behind, or what a writer of another process is writing.
    std::set<std::wstring> ListLeftoverFiles(const std::wstring& root, uint32_t camera, int64_t hour) const;
    // Unions over several roots; true when not empty.
    bool ListFoldersOnRoots(const std::vector<std::wstring>& roots, uint32_t camera, int64_t day, int kind,
                            int mode, std::set<int64_t>& keys) const;
    bool ListHourFilesOnRoots(const std::vector<std::wstring>& roots, uint32_t camera, int64_t hour, int mode,
                              std::set<std::wstring>& names) const;
    // Drops the cameras that no root has a camera folder for.
    void FilterCamerasOnRoots(std::set<uint32_t>& cameras, const std::vector<std::wstring>& roots) const;
    void RemoveFolderOnRoots(const std::vector<std::wstring>& roots, uint32_t camera, int64_t hour,
                             int form) const;
    // Removes on every root the closed record files of the hour whose minute lies in
    // first..last, then (when asked) the hour folder if it became empty. False when last < first.
    bool RemoveHourFiles(const std::vector<std::wstring>& roots, uint32_t camera, int64_t hour, uint8_t first,
                         uint8_t last, bool removeFolder) const;
    bool HoldsRecordFile(const std::wstring& folder) const;
    bool GetFirstTime(const std::wstring& root, uint32_t camera, int64_t& seconds) const;
    bool GetLastTime(const std::wstring& root, uint32_t camera, int64_t& seconds) const;

    // True when the deepest folder is a folder afterwards.
    bool MakeFolders(const std::wstring& root, uint32_t camera, int64_t hour, int form) const;
    // False for a file it refuses (above) and for a failed removal.
    bool RemoveRecordFile(const std::wstring& path) const;
    bool RenameFile(const std::wstring& from, const std::wstring& to) const;
    // form 1 camera, 2 day (hour key / 100 names the day), 3 hour. A folder that holds a minute
    // still being recorded is never removed; without force, neither is one that holds a record.
    // Nor is one that holds anything not of the store's form, which stays untouched, or a link.
    bool RemoveFolder(const std::wstring& root, uint32_t camera, int64_t hour, int form, bool force) const;
    // As RemoveFolder, for a camera, day or hour folder by its path; false for any other folder.
    bool RemoveDir(const std::wstring& folder, bool force) const;

    // Whether the store path names an entry (a link is one, never followed); a root is a root.
    static bool IsAccessible(const std::wstring& path);
    // Of a regular file; 0 for anything else.
    static uint64_t GetFileSize(const std::wstring& path);
    static bool GetDiskSpace(const std::wstring& folder, uint64_t& freeMB, uint64_t& totalMB);
    static bool GetDiskBytes(const std::wstring& folder, uint64_t& freeBytes, uint64_t& totalBytes);

private:
    // RemoveDir of a store folder at a known level (StoreFolderKind).
    bool RemoveDir(const std::wstring& folder, int level, bool force) const;
    bool FindEdgeTime(const std::wstring& root, uint32_t camera, bool newest, int64_t& seconds) const;
};

}  // namespace Storvex
