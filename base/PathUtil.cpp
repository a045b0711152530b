/*
 * Takes paths apart, tests and makes folders, and looks up the program's and the system's folders,
 * for narrow and wide text alike. The work sits in templates in the unnamed namespace, and the
 * public A and W functions choose the instance. The helpers that split paths turn backslashes into
 * '/' first and touch no disk; those that ask the file system convert to the native form just
 * before the system call. Narrow paths are code page text and go through the wide form on the way.
 * Failures come back as false or an empty string.
 */
#include "base/PathUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cwctype>
#include <vector>

#include "base/CaseFold.h"
#include "base/DiskPresence.h"
#include "base/TextConv.h"
#include "platform/dynlib.h"
#include "platform/fileapi.h"
#include "platform/sysfolders.h"

namespace {

// Narrow and wide forms share one body; Traits give each form its character helpers.
struct NarrowTraits {
    using String = std::string;
    using Char = char;
    // The cast matters: a byte above 127 may be a negative char, for which the C character
    // functions are undefined.
    static bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    static int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }
    static std::string Native(const std::string& path) { return NativePathA(path); }
};

// Wide text folds with the program's fixed case mapping, whereas the narrow form follows the C
// locale in force.
struct WideTraits {
    using String = std::wstring;
    using Char = wchar_t;
    static bool IsSpace(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }
    static wchar_t Lower(wchar_t c) { return FoldLowerW(c); }
    static std::string Native(const std::wstring& path) { return NativePathW(path); }
};

template <typename String>
String WithSlashes(String path) {
    for (auto& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

// Separators go as well, so this suits a single name and not a path: "a/b:c" becomes "abc".
template <typename String>
String RemoveInvalid(String text) {
    static const char kInvalid[] = "\\/:*?\"<>|";
    String result;
    result.reserve(text.size());
    for (auto c : text) {
        bool invalid = false;
        for (const char* p = kInvalid; *p; ++p) {
            if (c == static_cast<typename String::value_type>(*p)) {
                invalid = true;
            }
        }
        if (!invalid) {
            result.push_back(c);
        }
    }
    return result;
}

// Trims after the removal, because taking out a character can expose a space: "? cam 1" becomes "
// cam 1" and then "cam 1". The result is empty when nothing valid remains.
template <typename T>
typename T::String MakeValid(const typename T::String& text) {
    typename T::String s = RemoveInvalid(text);
    size_t begin = 0;
    while (begin < s.size() && T::IsSpace(s[begin])) {
        ++begin;
    }
    size_t end = s.size();
    while (end > begin && T::IsSpace(s[end - 1])) {
        --end;
    }
    return s.substr(begin, end - begin);
}

// Drops a single trailing separator, so "a//" becomes "a/" and "/" becomes empty.
template <typename String>
String RemoveTrailing(const String& path) {
    String s = WithSlashes(path);
    if (!s.empty() && s.back() == '/') {
        s.pop_back();
    }
    return s;
}

// Both "name" and "/name" give an empty result, which is what ends the climbs in MakeDirTreeT and
// IsUnderFolderT.
template <typename String>
String BeforeLastSlash(const String& s) {
    const size_t at = s.rfind('/');
    return at == String::npos ? String() : s.substr(0, at);
}

// Differs from ParentPath in the trailing separator: for "a/b/" this gives "a", while ParentPath
// gives "a/b".
template <typename String>
String ParentDir(const String& path) {
    return BeforeLastSlash(RemoveTrailing(path));
}

template <typename String>
String ParentPath(const String& path) {
    return BeforeLastSlash(WithSlashes(path));
}

// A path that ends in a separator has an empty last part.
template <typename String>
String LastPart(const String& path) {
    const String s = WithSlashes(path);
    const size_t at = s.rfind('/');
    return at == String::npos ? s : s.substr(at + 1);
}

// The dot is sought in the last part alone, so "dir.x/file" has no extension; "a.tar.gz" gives
// "gz" and ".ini" gives "ini".
template <typename String>
String FileExt(const String& path) {
    const String name = LastPart(path);
    const size_t dot = name.rfind('.');
    return dot == String::npos ? String() : name.substr(dot + 1);
}

// Tested with stat: changing into the folder would move the whole process's current folder.
template <typename T>
bool DirExistsT(const typename T::String& path) {
    const std::string native = T::Native(RemoveTrailing(path));
    struct stat st {};
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

template <typename T>
bool FileExistsT(const typename T::String& path) {
    const std::string native = T::Native(path);
    struct stat st {};
    // Anything that is not a folder passes this step, devices included; stat follows links, so a
    // dangling link counts as missing.
    if (native.empty() || ::stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        return false;
    }
    // Existing is not enough: a file this process may not read is reported as not there.
    return ::access(native.c_str(), R_OK) == 0;
}

// Works from the top down by recursion: for /data/a/b with only /data present, it climbs to /data,
// then makes a and after it b. Folders already made stay when a later step fails.
template <typename T>
bool MakeDirTreeT(const typename T::String& path) {
    if (DirExistsT<T>(path)) {
        return true;
    }
    const typename T::String parent = ParentDir(path);
    const typename T::String target = RemoveTrailing(path);
    if (!parent.empty() && !MakeDirTreeT<T>(parent)) {
        return false;
    }
    // The mode 0777 is narrowed by the process's umask.
    return ::mkdir(T::Native(target).c_str(), 0777) == 0;
}

// The one way folders are made: never beneath a disk that is not there, where they would land on
// the disk below and what goes into them would fill that one. A folder that is there already is
// taken as it is; whoever writes into it asks about its disk as it needs.
template <typename T>
bool CreateDirTreeT(const typename T::String& path) {
    if (DirExistsT<T>(path)) {
        return true;
    }
    // Asked once for the whole path, before the first mkdir, so a refusal leaves no part of the
    // tree behind.
    if (path.empty() || path.size() >= kMaxPathChars || IsDiskAbsent(T::Native(path))) {
        return false;
    }
    return MakeDirTreeT<T>(path);
}

// Compares character by character, so '\\' and '/' differ here; callers that mix them must unify
// them first, as IsUnderFolderT does.
template <typename T>
bool PathEqualsNoCaseT(const typename T::String& a, const typename T::String& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (T::Lower(a[i]) != T::Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Climbs from the path's parent: for /Rec/cam/a.mp4 it tries /Rec/cam and then /Rec, which matches
// /rec. The path itself is not compared, so a folder is not under itself. Give the folder without
// a trailing separator, as just the slashes are unified.
template <typename T>
bool IsUnderFolderT(const typename T::String& path, const typename T::String& folder) {
    const typename T::String wanted = WithSlashes(folder);
    for (typename T::String p = ParentPath(path); !p.empty(); p = ParentPath(p)) {
        if (PathEqualsNoCaseT<T>(p, wanted)) {
            return true;
        }
    }
    return false;
}

// The module's path, empty when it does not fit the system's buffer.
std::wstring ModuleFileName(HMODULE module) {
    std::vector<wchar_t> buffer(kMaxPathChars, L'\0');
    const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    // The call returns 0 on failure and the full buffer size when it had to cut the path; a cut
    // path must not pass for a real one.
    if (length == 0 || length >= kMaxPathChars) {
        return {};
    }
    return WithSlashes(std::wstring(buffer.data(), length));
}

// A folder query of the system: empty when the answer does not fit its buffer.
std::wstring FolderQuery(DWORD (*query)(DWORD, LPWSTR)) {
    std::vector<wchar_t> buffer(kMaxPathChars, L'\0');
    const DWORD length = query(static_cast<DWORD>(buffer.size()), buffer.data());
    // When the buffer is too small these queries return the size they need, so a length at or
    // above the limit means there is no usable text.
    if (length == 0 || length >= kMaxPathChars) {
        return {};
    }
    return std::wstring(buffer.data(), length);
}

}  // namespace

std::string NativePathA(const std::string& path) {
    return zplat::NativePath(AcpToWide(path));
}
std::string NativePathW(const std::wstring& path) {
    return zplat::NativePath(path);
}

std::string RemoveInvalidFileNameCharsA(const std::string& text) {
    return RemoveInvalid(text);
}
std::wstring RemoveInvalidFileNameCharsW(const std::wstring& text) {
    return RemoveInvalid(text);
}
std::string RemoveTrailingBackslashA(const std::string& path) {
    return RemoveTrailing(path);
}
std::wstring RemoveTrailingBackslashW(const std::wstring& path) {
    return RemoveTrailing(path);
}
std::string GetParentDirA(const std::string& path) {
    return ParentDir(path);
}
std::wstring GetParentDirW(const std::wstring& path) {
    return ParentDir(path);
}
std::string GetFileNameA(const std::string& path) {
    return LastPart(path);
}
std::wstring GetFileNameW(const std::wstring& path) {
    return LastPart(path);
}
std::string GetFileExtA(const std::string& path) {
    return FileExt(path);
}
std::wstring GetFileExtW(const std::wstring& path) {
    return FileExt(path);
}
bool DirExistsA(const std::string& path) {
    return DirExistsT<NarrowTraits>(path);
}
bool DirExistsW(const std::wstring& path) {
    return DirExistsT<WideTraits>(path);
}
bool FileExistsA(const std::string& path) {
    return FileExistsT<NarrowTraits>(path);
}
bool FileExistsW(const std::wstring& path) {
    return FileExistsT<WideTraits>(path);
}

std::wstring GetModulePathW(HMODULE module) {
    return ModuleFileName(module);
}
std::string GetModulePathA(HMODULE module) {
    return WideToAnsi(ModuleFileName(module));
}
// A null module stands for the running program.
std::wstring GetExePathW() {
    return GetModulePathW(nullptr);
}
std::string GetExePathA() {
    return GetModulePathA(nullptr);
}
std::wstring GetModuleDirW() {
    return GetParentDirW(GetExePathW());
}
std::string GetModuleDirA() {
    return GetParentDirA(GetExePathA());
}
// Unlike GetTempFolderW, which hands on the system's answer as it is, this unifies the separators
// and drops a trailing one, so that "/name" can be appended.
std::wstring GetTempDirW() {
    return RemoveTrailing(FolderQuery(&GetTempPathW));
}
std::string GetTempDirA() {
    return WideToAcp(GetTempDirW());
}
bool CreateDirTreeA(const std::string& path) {
    return CreateDirTreeT<NarrowTraits>(path);
}
bool CreateDirTreeW(const std::wstring& path) {
    return CreateDirTreeT<WideTraits>(path);
}

std::string MakeValidFileNameA(const std::string& text) {
    return MakeValid<NarrowTraits>(text);
}
std::wstring MakeValidFileNameW(const std::wstring& text) {
    return MakeValid<WideTraits>(text);
}
std::string GetParentPathA(const std::string& path) {
    return ParentPath(path);
}
std::wstring GetParentPathW(const std::wstring& path) {
    return ParentPath(path);
}
std::string GetPathLastPartA(const std::string& path) {
    return LastPart(path);
}
std::wstring GetPathLastPartW(const std::wstring& path) {
    return LastPart(path);
}
bool PathEqualsNoCaseA(const std::string& a, const std::string& b) {
    return PathEqualsNoCaseT<NarrowTraits>(a, b);
}
bool PathEqualsNoCaseW(const std::wstring& a, const std::wstring& b) {
    return PathEqualsNoCaseT<WideTraits>(a, b);
}
bool IsUnderFolderA(const std::string& path, const std::string& folder) {
    return IsUnderFolderT<NarrowTraits>(path, folder);
}
bool IsUnderFolderW(const std::wstring& path, const std::wstring& folder) {
    return IsUnderFolderT<WideTraits>(path, folder);
}
std::wstring QueryModuleFileNameW(HMODULE module) {
    return ModuleFileName(module);
}
std::string QueryModuleFileNameA(HMODULE module) {
    return WideToAnsi(ModuleFileName(module));
}
std::wstring QueryModuleFileByNameW(const std::wstring& name) {
    HMODULE module = GetModuleHandleW(name.c_str());
    // The check is essential: passing a null handle on would return the program's own path for a
    // module that is not loaded.
    return module ? QueryModuleFileNameW(module) : std::wstring();
}
std::string QueryModuleFileByNameA(const std::string& name) {
    return WideToAnsi(QueryModuleFileByNameW(AnsiToWide(name)));
}
std::wstring GetTempFolderW() {
    return FolderQuery(&GetTempPathW);
}
std::string GetTempFolderA() {
    return WideToAcp(GetTempFolderW());
}
std::wstring GetSystemFolderW() {
    // This call takes the buffer before the length, so the lambda swaps the arguments into the
    // order FolderQuery uses.
    return FolderQuery(
        [](DWORD length, LPWSTR buffer) -> DWORD { return GetSystemDirectoryW(buffer, length); });
}
std::string GetSystemFolderA() {
    return WideToAcp(GetSystemFolderW());
}
std::wstring GetWindowsFolderW() {
    return FolderQuery(
        [](DWORD length, LPWSTR buffer) -> DWORD { return GetWindowsDirectoryW(buffer, length); });
}
std::string GetWindowsFolderA() {
    return WideToAcp(GetWindowsFolderW());
}
std::wstring GetCurrentFolderW() {
    return FolderQuery(&GetCurrentDirectoryW);
}
std::string GetCurrentFolderA() {
    return WideToAcp(GetCurrentFolderW());
}
bool SetCurrentFolderA(const std::string& path) {
    return SetCurrentFolderW(AcpToWide(path));
}
// The current folder belongs to the whole process, so this changes how relative paths resolve in
// all its threads.
bool SetCurrentFolderW(const std::wstring& path) {
    return SetCurrentDirectoryW(path.c_str()) != FALSE;
}
