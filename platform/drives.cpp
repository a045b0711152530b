/*
 * Builds the Windows view of drives from the text of a mount table and translates paths between
 * that view and native ones. Table text goes through ParseMounts and DataDriveRoots to Drives,
 * which hands out the letters that RootOf, DrivePath and the Win32 drive queries work from. The
 * drive list is rebuilt on each use, so a letter can move to another folder when mounts change.
 * Only the program folder is kept once computed, and the state folder override is the one piece of
 * changeable shared state, guarded by its own mutex.
 */
#include "platform/fileapi.h"

#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/internal/drives.h"
#include "platform/lasting.h"

// Drives are storage root folders: C: the home folder, D: onwards the writable mounted file systems
// other than the root file system and the home folder's.

namespace {

// One line of the table, with dir already unescaped. readWrite reflects the mount options alone;
// folder permissions are tested separately by IsWritableFolder.
struct Mount {
    std::string dir;
    std::string type;
    bool readWrite;
};

// An absolute HOME wins, then the password entry, then "/". Trailing slashes go because IsBelow
// and the root comparisons need bare folder names: "/home/u/" becomes "/home/u", while a lone "/"
// stays.
std::string HomeFolder() {
    std::string home;
    if (const char* chosen = std::getenv("HOME"); chosen != nullptr && *chosen == '/') {
        home = chosen;
    } else if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        home = entry->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    return home.empty() ? "/" : home;
}

// /proc/mounts writes blanks, tabs, newlines and backslashes in names as octal escapes.
std::string Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash without three digits after it is copied as it stands. "\040" gives 0 * 64 +
        // 4 * 8 + 0 = 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::isdigit(static_cast<unsigned char>(field[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 3]))) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            // Skips the three digits; the loop's own step passes the backslash.
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// Whether prefix is the folder path or one of its ancestors.
bool IsBelow(const std::string& path, const std::string& folder) {
    // The root needs its own case: the general test below would look for a second slash right
    // after the first.
    if (folder == "/") {
        return !path.empty() && path[0] == '/';
    }
    // The character after the prefix must be a slash, so "/media" holds "/media/usb" but not
    // "/media2". This relies on folder having no trailing slash.
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// Every mount of a mount table's text, in mount order.
std::vector<Mount> ParseMounts(std::string_view text) {
    std::vector<Mount> mounts;
    std::istringstream table{std::string(text)};
    std::string line;
    for (int lines = 0; lines < 4096 && std::getline(table, line); ++lines) {
        char device[512], dir[1024], type[128], options[1024];
        // Splitting at blanks works because blanks inside names are still escaped here, so
        // Unescape must run only after the split. Each width is one less than its array, leaving
        // room for the terminator.
        if (std::sscanf(line.c_str(), "%511s %1023s %127s %1023s", device, dir, type, options) != 4) {
            continue;
        }
        const std::string opts = options;
        // Only a whole first option counts: "rw,relatime" is writable, "ro,relatime" is not.
        mounts.push_back({Unescape(dir), type, opts == "rw" || opts.rfind("rw,", 0) == 0});
    }
    return mounts;
}

// The system's mount table, or the file of the same form that OPTIVRA_MOUNTS names: a machine's
// drives as the one who starts the program chooses them (/dev/null: the home folder alone), so that
// what a test checks does not hang on the disks of the machine it runs on.
std::string MountTable() {
    const char* chosen = std::getenv("OPTIVRA_MOUNTS");
    // An empty variable counts as unset. A file that cannot be opened reads as empty text, which
    // leaves C: as the only drive.
    std::ifstream file(chosen != nullptr && *chosen != '\0' ? chosen : "/proc/self/mounts");
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<Mount> ReadMounts() {
    return ParseMounts(MountTable());
}

// File system types that never become a drive, even when their folder is writable, as with a
// tmpfs. The match is on the exact name, so "fuse.sshfs" still qualifies. KindOfFolder looks at
// mounts of these types all the same.
bool IsPseudo(const std::string& type) {
    static zplat::Lasting<const std::set<std::string>> pseudo(std::set<std::string>{
        "proc",       "sysfs",      "devtmpfs", "devpts",          "tmpfs",       "ramfs",    "cgroup",
        "cgroup2",    "securityfs", "debugfs",  "tracefs",         "pstore",      "bpf",      "mqueue",
        "hugetlbfs",  "configfs",   "fusectl",  "autofs",          "binfmt_misc", "efivarfs", "nsfs",
        "rpc_pipefs", "selinuxfs",  "squashfs", "fuse.gvfsd-fuse", "fuse.portal", "nfsd",     "rootfs",
    });
    return pseudo->count(type) != 0;
}

bool IsWritableFolder(const std::string& dir) {
    struct stat info {};
    return stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(dir.c_str(), W_OK) == 0;
}

struct Drive {
    wchar_t letter;
    std::string root;
};

// C: is always present and first; the data drives follow in mount order, so the letters depend on
// that order.
std::vector<Drive> Drives() {
    std::vector<Drive> drives{{L'C', HomeFolder()}};
    for (const auto& root : zplat::DataDriveRoots(MountTable(), HomeFolder(), IsWritableFolder)) {
        if (drives.size() == 24) {  // C: to Z:
            break;
        }
        // The size before the insertion picks the letter: with only C: in the list it is 1, which
        // gives D:.
        drives.push_back({static_cast<wchar_t>(L'C' + drives.size()), root});
    }
    return drives;
}

// Returns the drive's folder without a trailing slash, or an empty string when no drive has the
// letter. A: and B: are never assigned.
std::string RootOf(wchar_t letter) {
    letter = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(letter)));
    if (letter < L'C' || letter > L'Z') {
        return {};
    }
    if (letter == L'C') {
        return HomeFolder();  // without reading the mount table
    }
    for (const auto& drive : Drives()) {
        if (drive.letter == letter) {
            return drive.root;
        }
    }
    return {};
}

// Compares ranges rather than asking the locale, so only the ASCII letters can name a drive.
bool IsLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// True when the text is a drive: "C:" optionally followed by one separator.
bool IsDriveRoot(std::wstring_view path) {
    return path.size() >= 2 && path.size() <= 3 && IsLetter(path[0]) && path[1] == L':' &&
           (path.size() == 2 || path[2] == L'\\' || path[2] == L'/');
}

// The file system type is checked before the place: an nfs mount below /media is remote, not
// removable.
UINT KindOfMountType(const std::string& type, const std::string& dir) {
    static zplat::Lasting<const std::set<std::string>> remote(
        std::set<std::string>{"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "ceph", "glusterfs",
                              "fuse.glusterfs", "afs"});
    if (remote->count(type) != 0) {
        return DRIVE_REMOTE;
    }
    if (type == "iso9660" || type == "udf") {
        return DRIVE_CDROM;
    }
    if (IsBelow(dir, "/media") || IsBelow(dir, "/run/media")) {
        return DRIVE_REMOVABLE;
    }
    return DRIVE_FIXED;
}

// The type of the file system that holds a folder: the innermost mount above it.
UINT KindOfFolder(const std::string& folder) {
    const Mount* best = nullptr;
    const std::vector<Mount> mounts = ReadMounts();
    for (const auto& mount : mounts) {
        // The longest matching folder is the innermost mount. On equal length the later one wins,
        // because a mount made over the same folder hides the earlier one.
        if (IsBelow(folder, mount.dir) && (best == nullptr || mount.dir.size() >= best->dir.size())) {
            best = &mount;
        }
    }
    // Reached when the table is empty or has no mount above the folder.
    if (best == nullptr) {
        return DRIVE_FIXED;
    }
    if (best->type == "tmpfs" || best->type == "ramfs") {
        return DRIVE_RAMDISK;
    }
    return KindOfMountType(best->type, best->dir);
}

}  // namespace

// ---- Path mapping ----

namespace {

// Guards g_stateOverride, which StateFolder reads and SetStateFolder writes, possibly on different
// threads.
std::mutex g_stateLock;
// Empty means no override is set.
zplat::Lasting<std::string> g_stateOverride;

// A drive's path below its root with "." and ".." resolved as Windows does: ".." at the root stays
// at the root, so a drive path never leaves its drive. Keeps a trailing separator.
std::wstring ResolveBelowRoot(const std::wstring& rest) {
    std::vector<std::wstring> parts;
    // Expects forward slashes only. "/a/../../b/" yields a, drops it, ignores the second "..",
    // then keeps b, and ends as "/b/". The final part ends at rest.size(), so begin becomes size +
    // 1 and the loop stops.
    for (size_t begin = 0; begin <= rest.size();) {
        const size_t end = std::min(rest.find(L'/', begin), rest.size());
        const std::wstring part = rest.substr(begin, end - begin);
        if (part == L"..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    std::wstring resolved;
    for (const auto& part : parts) {
        resolved += L"/" + part;
    }
    // A path that resolves to nothing, such as "/..", becomes "/". Empty input stays empty, so a
    // bare "C:" maps to the root folder without a slash added.
    if (!rest.empty() && (resolved.empty() || rest.back() == L'/')) {
        resolved += L"/";
    }
    return resolved;
}

}  // namespace

namespace zplat {

// Takes the table, the home folder and the writability test as arguments, so the choice of drives
// rests on these alone. With home "/home/u" and writable disk mounts at "/", "/home" and "/data",
// only "/data" is returned.
std::vector<std::string> DataDriveRoots(std::string_view mountTable, const std::string& home,
                                        const std::function<bool(const std::string&)>& writable) {
    const std::vector<Mount> mounts = ParseMounts(mountTable);
    std::string homeMount = "/";
    for (const auto& mount : mounts) {
        // Finds the innermost mount that holds the home folder; C: already covers that one, so it
        // gets no second letter.
        if (IsBelow(home, mount.dir) && mount.dir.size() > homeMount.size()) {
            homeMount = mount.dir;
        }
    }
    std::vector<std::string> roots;
    for (const auto& mount : mounts) {
        const bool listed = std::find(roots.begin(), roots.end(), mount.dir) != roots.end();
        // A folder mounted more than once is listed once. The writable test comes last because it
        // may touch the disk, and the cheaper conditions rule out most system mounts first.
        if (mount.readWrite && !listed && mount.dir != "/" && mount.dir != homeMount &&
            !IsPseudo(mount.type) && writable(mount.dir)) {
            roots.push_back(mount.dir);
        }
    }
    return roots;
}

std::string StateFolder() {
    {
        // The lock covers only the override and is released before the environment is read. The
        // string is copied out while the lock is held.
        std::lock_guard<std::mutex> lock(g_stateLock);
        if (!g_stateOverride->empty()) {
            return *g_stateOverride;
        }
    }
    // XDG's base-directory rules ignore a relative XDG_CONFIG_HOME.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string base =
        config != nullptr && *config == '/' ? std::string(config) : HomeFolder() + "/.config";
    // Only the name is built here; the folder is not created.
    return base + "/Optivra";
}

// An empty folder removes the override, and StateFolder goes back to the environment.
void SetStateFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_stateLock);
    *g_stateOverride = folder;
}

std::wstring ProgramFolder() {
    // Worked out once, on first use. GetModuleFileNameW must not call back into this function for
    // the program's own path, since that would re-enter the initialisation of this static.
    static zplat::Lasting<const std::wstring> folder([] {
        std::wstring path(4096, L'\0');
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A result equal to the buffer size means the path was cut, so it is dropped like a
        // failure (0) and the folder becomes ".".
        path.resize(n < path.size() ? n : 0);
        const size_t slash = path.find_last_of(L'/');
        // A program directly in the root keeps the slash, giving "/" instead of an empty folder.
        return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash == 0 ? 1 : slash);
    }());
    return *folder;
}

// An empty result means the path names nothing usable, and callers must test for it before making
// a system call. Both kinds of slash are accepted, since they are unified before anything is
// examined.
std::string NativePath(std::wstring_view path) {
    std::wstring text(path);
    std::replace(text.begin(), text.end(), L'\\', L'/');
    if (text.rfind(L"//", 0) == 0) {
        return {};  // a network share: none is reachable here
    }
    if (text.size() >= 2 && IsLetter(text[0]) && text[1] == L':') {
        std::string root = RootOf(text[0]);
        if (root.empty()) {
            return {};
        }
        // With D: at /data, "D:\a\..\b" gives "/b" here and "/data/b" in the end. "D:b" has no
        // current folder of its own and also gives "/data/b".
        const std::wstring rest = ResolveBelowRoot(text.substr(2));
        // Avoids a doubled slash: a root of "/" followed by "/x" would read "//x". With nothing
        // after the colon the "/" is kept.
        if (root == "/" && !rest.empty()) {
            root.clear();
        }
        return root + WideToUtf8(rest);
    }
    // A leading "./" means the program folder, not the current one. Other relative names pass
    // through unchanged, so the system resolves them against the current folder.
    if (text == L"." || text.rfind(L"./", 0) == 0) {
        return WideToUtf8(ProgramFolder() + text.substr(1));
    }
    return WideToUtf8(text);
}

// The reverse of NativePath for absolute native paths. The longest matching root wins, so a data
// drive mounted inside the home folder is preferred to C:. A path on no drive comes back
// unchanged, only widened.
std::wstring DrivePath(std::string_view nativePath) {
    const std::string path(nativePath);
    const Drive* best = nullptr;
    const std::vector<Drive> drives = Drives();
    for (const auto& drive : drives) {
        if (IsBelow(path, drive.root) && (best == nullptr || drive.root.size() > best->root.size())) {
            best = &drive;
        }
    }
    if (best == nullptr) {
        return Utf8ToWide(path);
    }
    // With home "/home/u", "/home/u/a.txt" becomes "C:/a.txt" and the folder itself "C:/". A root
    // of "/" is not cut off, because its slash is also the one that starts the rest.
    std::string rest = best->root == "/" ? path : path.substr(best->root.size());
    if (rest.empty()) {
        rest = "/";
    }
    return std::wstring(1, best->letter) + L":" + Utf8ToWide(rest);
}

}  // namespace zplat

DWORD GetLogicalDrives() {
    DWORD mask = 0;
    for (const auto& drive : Drives()) {
        // Bit 0 stands for A:, so C: alone gives 4, and C: with D: gives 12.
        mask |= 1u << (drive.letter - L'A');
    }
    return mask;
}

DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer) {
    std::wstring strings;
    for (const auto& drive : Drives()) {
        strings += drive.letter;
        strings += L":/";
        strings += L'\0';
    }
    // Each drive takes four characters with its terminator, and one more ends the list. Two drives
    // need 9 characters, which is the value returned if the buffer is null or too small; success
    // returns 8.
    if (buffer == nullptr || strings.size() >= bufferLength) {
        return static_cast<DWORD>(strings.size() + 1);
    }
    strings.copy(buffer, strings.size());
    buffer[strings.size()] = L'\0';
    return static_cast<DWORD>(strings.size());
}

// Accepts a drive text, a native drive root or null for the current folder. Null reports on
// whatever folder is current, while any other argument must name a drive's root.
UINT GetDriveTypeW(LPCWSTR rootPath) {
    std::string root;
    if (rootPath == nullptr) {
        std::error_code error;
        root = std::filesystem::current_path(error).string();
        return error ? DRIVE_UNKNOWN : KindOfFolder(root);
    }
    const std::wstring_view path(rootPath);
    if (IsDriveRoot(path)) {
        root = RootOf(path[0]);
    } else {
        std::string native = zplat::NativePath(path);
        // Drive roots are stored without a trailing slash, so "/data/" has to lose its own to
        // match. A folder below a root, such as "/data/sub", matches none and gives
        // DRIVE_NO_ROOT_DIR.
        while (native.size() > 1 && native.back() == '/') {
            native.pop_back();
        }
        for (const auto& drive : Drives()) {
            if (drive.root == native) {
                root = native;
            }
        }
    }
    return root.empty() ? DRIVE_NO_ROOT_DIR : KindOfFolder(root);
}
