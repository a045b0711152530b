#pragma once
// The one way into the disk for everything the store opens, creates, renames, removes, lists or
// asks about. A store path is split where its camera folder begins: the root before it is the
// operator's and is opened as given, afresh for every operation (a descriptor kept on it would keep
// an unplugged disk from unmounting); every name below it is reached without following a link
// (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, or name by name with O_NOFOLLOW where the
// kernel lacks it). Nothing the store names below a camera folder has a camera folder's form, so
// the camera folder is the last name of that form among the path's last four, and a root may hold
// names of that form itself. A file is a regular file or nothing, opened without blocking, so a
// fifo or a device at a store name is never waited on or read. A path without a camera folder among
// its last four names is no store path, and nothing is done with it. A path that ends with a
// separator is a root itself.
//
// The store writes only through a descriptor of a file it created itself, which no other link can
// name: a name may be one more link of a file anywhere, put there and taken away at any moment, so
// that no check of a name, before or after an open, tells whose file a descriptor reaches. A file
// is created (kCreate), or a new file is written beside the name and renamed over it (kUpdate,
// ReplaceStoreFile), the file the name had keeping its content; or, for a file it made and closed
// itself, opened again in place (kResume) and written only once the caller has found on that
// descriptor the very file it made (device, inode, size and time), whatever the name names by then.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace Storvex {

enum class StoreOpen {
    kRead,    // an existing file, to read
    kUpdate,  // an existing file, read and written: a copy of it, on the disk, takes its name first
    kCreate,  // a new file, read and written; fails when the name is taken by anything
    kResume,  // an existing file of one link, read and written in place: see above
};

// The suffix of the new file that a replacement (kUpdate, ReplaceStoreFile) writes beside a name,
// until it takes the name.
constexpr const wchar_t* kReplacementSuffix = L".new";

// A descriptor of the file, -1 with errno set when refused or failed.
int OpenStoreFile(const std::wstring& path, StoreOpen how);
// The same as a stream ("rb" for kRead, "r+b" otherwise); null when refused or failed.
FILE* OpenStoreStream(const std::wstring& path, StoreOpen how);
// Writes a new file beside the path (its name with kReplacementSuffix, made afresh: one an
// interrupted replacement left goes first) through `write`, then renames it over the path, which
// must be a regular file or nothing. Whatever the path named before, a file with other links among
// them, keeps its content. With `sync`, the new file's data are on the disk before it takes the
// name. False, with nothing at the path changed, when any step fails.
bool ReplaceStoreFile(const std::wstring& path, const std::function<bool(int fd)>& write, bool sync);
// The file's first bytes, at most `limit` (what a file of its kind can hold); empty when refused.
std::vector<uint8_t> ReadStoreFile(const std::wstring& path, size_t limit);
// The entry itself, never what a link names.
bool StatStoreEntry(const std::wstring& path, struct stat& info);
// True when the path is a folder (not a link) afterwards; a folder it made is synced into its parent.
bool MakeStoreFolder(const std::wstring& path);
// Regular files only.
bool RemoveStoreFile(const std::wstring& path);
// An empty folder.
bool RemoveStoreFolder(const std::wstring& path);
// A regular file to a name that is free, in the same root.
bool RenameStoreFile(const std::wstring& from, const std::wstring& to);
// The entries of the folder that holds the path, on the disk.
bool SyncStoreParent(const std::wstring& path);
// Calls `each` with the name and type (DT_REG, DT_DIR, DT_LNK, or DT_UNKNOWN for anything else) of
// every entry but "." and ".."; 0 when listed, else the error (ENOENT when missing, ELOOP when the
// folder or one above it below the root is a link).
int ListStoreFolder(const std::wstring& folder,
                    const std::function<void(const char* name, unsigned char type)>& each);

// Resolves name by name with O_NOFOLLOW even where openat2 exists (tests run both ways).
void SetNameByNameResolution(bool on);

}  // namespace Storvex
