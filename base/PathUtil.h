#pragma once
// Path and folder helpers. Paths accept '\' and '/' as separators and come out with '/'; nothing
// else is normalised ("." and ".." stay, case stays). Each helper has a narrow form (A, ANSI code
// page) and a wide form (W) that behave alike. Failures give false or an empty text.
#include <string>

#include "platform/wintypes.h"

// The longest path the helpers hand to the system, terminator included.
constexpr size_t kMaxPathChars = 260;

// First set.
std::string RemoveInvalidFileNameCharsA(const std::string& text);
std::wstring RemoveInvalidFileNameCharsW(const std::wstring& text);
std::string RemoveTrailingBackslashA(const std::string& path);
std::wstring RemoveTrailingBackslashW(const std::wstring& path);
std::string GetParentDirA(const std::string& path);
std::wstring GetParentDirW(const std::wstring& path);
std::string GetFileNameA(const std::string& path);
std::wstring GetFileNameW(const std::wstring& path);
std::string GetFileExtA(const std::string& path);
std::wstring GetFileExtW(const std::wstring& path);
bool DirExistsA(const std::string& path);
bool DirExistsW(const std::wstring& path);
bool FileExistsA(const std::string& path);
bool FileExistsW(const std::wstring& path);
std::string GetModulePathA(HMODULE module);
std::wstring GetModulePathW(HMODULE module);
std::string GetExePathA();
std::wstring GetExePathW();
std::string GetModuleDirA();
std::wstring GetModuleDirW();
std::string GetTempDirA();
std::wstring GetTempDirW();
// Makes the folder and every missing one above it; false, making nothing, below a disk that is not
// there (base/DiskPresence.h).
bool CreateDirTreeA(const std::string& path);
bool CreateDirTreeW(const std::wstring& path);

// Second set.
std::string MakeValidFileNameA(const std::string& text);
std::wstring MakeValidFileNameW(const std::wstring& text);
std::string GetParentPathA(const std::string& path);
std::wstring GetParentPathW(const std::wstring& path);
std::string GetPathLastPartA(const std::string& path);
std::wstring GetPathLastPartW(const std::wstring& path);
bool PathEqualsNoCaseA(const std::string& a, const std::string& b);
bool PathEqualsNoCaseW(const std::wstring& a, const std::wstring& b);
bool IsUnderFolderA(const std::string& path, const std::string& folder);
bool IsUnderFolderW(const std::wstring& path, const std::wstring& folder);
std::string QueryModuleFileNameA(HMODULE module);
std::wstring QueryModuleFileNameW(HMODULE module);
std::string QueryModuleFileByNameA(const std::string& name);
std::wstring QueryModuleFileByNameW(const std::wstring& name);
std::string GetTempFolderA();
std::wstring GetTempFolderW();
std::string GetSystemFolderA();
std::wstring GetSystemFolderW();
std::string GetWindowsFolderA();
std::wstring GetWindowsFolderW();
std::string GetCurrentFolderA();
std::wstring GetCurrentFolderW();
bool SetCurrentFolderA(const std::string& path);
bool SetCurrentFolderW(const std::wstring& path);

// The file-system form of a path: separators turned to '/', wide text as UTF-8.
std::string NativePathA(const std::string& path);
std::string NativePathW(const std::wstring& path);
