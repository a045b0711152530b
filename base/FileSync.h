#pragma once
// Making what was written survive a power cut: a finished file's data before the file takes its
// final name, and a folder's entries once a file was created or renamed in it. Without these the
// file system may write the name before the data, and a file closed seconds earlier is empty or
// missing after the cut.
#include <functional>
#include <string>

// The file's data and size on the disk (fdatasync); false when the system fails it, true for a
// file that takes no sync.
bool SyncFileData(int fd);
// The entries of the folder (a native path) on the disk; false when it cannot be opened or synced.
bool SyncFolder(const std::string& folder);
// The same for a folder already open (not with O_PATH).
bool SyncFolderFd(int fd);
// SyncFolder of the folder that holds the native path.
bool SyncParentFolder(const std::string& path);

// Called after each sync with the descriptor synced, while it is open (a file, or the folder opened
// for it), so that tests can see what was on the disk at that moment; an empty function ends it.
void SetSyncWatcher(std::function<void(int fd)> watcher);
