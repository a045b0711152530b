#pragma once
// Whether the disk a folder belongs on is there. A folder on a disk that is not plugged in or not
// mounted names a folder beneath the mount point, on the disk below (the system disk): whatever is
// made or written there fills that disk and is not where the operator looks for it. The program and
// the record store ask the same question here, and neither makes nor writes anything below a
// folder whose disk is absent.
//
// Absent are: a folder at or below a mount point that the file system table (/etc/fstab) names and
// that is not mounted now (swap, "none" and "/" itself are no disks of their own); and a folder
// below a parent where removable disks are mounted (/media and /run/media, by label, in a folder per
// user or directly) on which no file system is mounted below that parent, at the folder or above
// it. Everything is measured afresh at each call from the system's tables: nothing is kept between
// calls. A mount table that cannot be read tells nothing, and nothing is then said absent.
// Paths are native (file-system form, '/' separators).
#include <string>
#include <vector>

bool IsDiskAbsent(const std::string& folder);
// The same for a path in any of the forms the path helpers accept.
bool IsDiskAbsentW(const std::wstring& folder);

// The mount point of the file system that holds the folder now: the longest mounted folder that is
// the folder or one above it. Empty when the mount table cannot be read.
std::string GetMountPoint(const std::string& folder);

// A test's own tables instead of the system's: the file system table, the mount table (both in
// their system form) and the parents of removable disks' mount points. Only for tests.
struct DiskPresenceSources {
    std::string fstab;
    std::string mountTable;
    std::vector<std::string> removableParents;
};
// Null: the system's again.
void SetDiskPresenceSources(const DiskPresenceSources* sources);
