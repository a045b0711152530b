#pragma once
// File-tree helpers: create, delete, copy, move and rename files and folder trees, searches over a
// folder's entries, and opening a folder in the file manager. Narrow (A) and wide (W) forms behave
// alike; separators as in PathUtil.h. Tree operations go on after a failed entry and report the
// overall result; nothing existing is ever overwritten by a copy or move.
#include <string>

#include "platform/fileapi.h"

// Searches use the system's search records and handles (INVALID_HANDLE_VALUE when none); the
// narrow forms fill a narrow record.
struct FindEntryA {
    DWORD attributes = 0;
    std::string name;
};

// First set.
bool DeleteDirTreeA(const std::string& folder);
bool DeleteDirTreeW(const std::wstring& folder);
bool RemoveFileA(const std::string& file);
bool RemoveFileW(const std::wstring& file);
bool CreateEmptyFileA(const std::string& file);
bool CreateEmptyFileW(const std::wstring& file);
// Creates the folder when missing and starts `xdg-open` on it (an argument list, no shell).
bool ExploreFolderA(const std::string& folder);
bool ExploreFolderW(const std::wstring& folder);

// Second set.
bool FolderExistsA(const std::string& path);
bool FolderExistsW(const std::wstring& path);
bool FileEntryExistsA(const std::string& path);
bool FileEntryExistsW(const std::wstring& path);
bool MakeFolderTreeA(const std::string& folder);
bool MakeFolderTreeW(const std::wstring& folder);
bool CreateFileWithFoldersA(const std::string& file);
bool CreateFileWithFoldersW(const std::wstring& file);
bool DeleteFileEntryA(const std::string& file);
bool DeleteFileEntryW(const std::wstring& file);
bool IsFolderEmptyA(const std::string& folder);
bool IsFolderEmptyW(const std::wstring& folder);
bool EmptyFolderA(const std::string& folder);
bool EmptyFolderW(const std::wstring& folder);
bool RemoveFolderTreeA(const std::string& folder);
bool RemoveFolderTreeW(const std::wstring& folder);
bool MoveFileToA(const std::string& source, const std::string& destination);
bool MoveFileToW(const std::wstring& source, const std::wstring& destination);
bool CopyFileToA(const std::string& source, const std::string& destination);
bool CopyFileToW(const std::wstring& source, const std::wstring& destination);
bool RenameFileA(const std::string& source, const std::string& destination);
bool RenameFileW(const std::wstring& source, const std::wstring& destination);
bool RenameFolderA(const std::string& source, const std::string& destination);
bool RenameFolderW(const std::wstring& source, const std::wstring& destination);
bool MoveFolderTreeA(const std::string& source, const std::string& destination);
bool MoveFolderTreeW(const std::wstring& source, const std::wstring& destination);
bool CopyFolderTreeA(const std::string& source, const std::string& destination);
bool CopyFolderTreeW(const std::wstring& source, const std::wstring& destination);

// Searches: a pattern is a path, or a folder followed by a name pattern such as "*.*".
HANDLE FindFirstFolderA(const std::string& pattern, FindEntryA& entry);
HANDLE FindFirstFolderW(const std::wstring& pattern, WIN32_FIND_DATAW& entry);
bool FindNextFolderA(HANDLE search, FindEntryA& entry);
bool FindNextFolderW(HANDLE search, WIN32_FIND_DATAW& entry);
HANDLE FindFirstFileEntryA(const std::string& pattern, FindEntryA& entry);
HANDLE FindFirstFileEntryW(const std::wstring& pattern, WIN32_FIND_DATAW& entry);
bool FindNextFileEntryA(HANDLE search, FindEntryA& entry);
bool FindNextFileEntryW(HANDLE search, WIN32_FIND_DATAW& entry);
bool IsDotEntryA(const FindEntryA& entry);
bool IsDotEntryW(const WIN32_FIND_DATAW& entry);
bool CloseFind(HANDLE search);
