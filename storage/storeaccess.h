#pragma once
// The one way into the disk for everything the store opens, creates, renames, removes, lists or
// asks about. A store path is split where its camera folder begins: the root before it is the
// operator's and is opened as given, afresh for every operation (a descriptor kept on it would keep
// an unplugged disk from unmounting); every name below it is reached without following a link
// (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, or name by name with O_NOFOLLOW where the
// kernel lacks it). A file is a regular file or nothing, opened without blocking, so a fifo or a
// device at a store name is never waited on or read. A path whose camera folder is not among its
// last four names is no store path, and nothing is done with it. A path that ends with a separator
// is a root itself.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace Storvex {

enum class StoreOpen {
    kRead,     // an existing file, to read
    kUpdate,   // an existing file, read and written in place: refused when it has another link
    kCreate,   // a new file; fails when the name is taken by anything
    kRewrite,  // written anew: a file with one link is truncated; one with more is replaced by a new
               // file (the other links keep their content); a missing one is created
};

// A descriptor of the file, -1 with errno set when refused or failed.
int OpenStoreFile(const std::wstring& path, StoreOpen how);
// The same as a stream ("rb" for kRead, "r+b" otherwise); null when refused or failed.
FILE* OpenStoreStream(const std::wstring& path, StoreOpen how);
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
