/*
 * Exercises Windows-style calls on Linux: debug output, library loading, drive letters mapped to
 * folders, and file and folder functions. Most of the work is done by tables of cases, each giving
 * an input and the path, result or last error it must produce. TempFolder supplies disposable
 * trees, and ScopedEnv redirects HOME and other variables so that the mapping starts from known
 * roots. Tables whose rows change files depend on the order of the rows. Last error has to be read
 * directly after the call it belongs to, before another call can replace it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/fileapi.h"
#include "platform/internal/drives.h"
#include "platform/lasterror.h"
#include "platform/tests/ScopedEnv.h"
#include "platform/trace.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder below the temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the final name over the X characters, so it needs a modifiable buffer and
        // not a literal.
        std::string pattern = (fs::temp_directory_path() / "zplat-misc-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        // A folder without owner rights can be neither listed nor emptied, so they are restored
        // from the top down: first the root, then each entry before the iterator steps into it.
        // Errors go into the ignored code, so a folder that is already gone does no harm.
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto& entry : fs::recursive_directory_iterator(m_path, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }
    // Without a child this gives the folder itself, with no slash at the end.
    std::wstring wide(const std::string& child = "") const {
        return zplat::Utf8ToWide(child.empty() ? m_path : m_path + "/" + child);
    }

private:
    std::string m_path;
};

// The stream is a temporary that is flushed and closed at the end of the statement, so the caller
// can copy or measure the file at once. An existing file is overwritten.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path) << content;
}

// ---- Trace ----

TEST(Trace, CaptureReceivesBothFormsAndStderrStaysSilentByDefault) {
    std::vector<std::wstring> seen;
    // The lambda holds a reference to seen, so the capture has to be taken off again before seen
    // goes out of scope.
    zplat::SetTraceCapture([&seen](const std::wstring& text) { seen.push_back(text); });
    // The %d must arrive unchanged: the text is passed on as it is and not used as a format.
    OutputDebugStringA("narrow %d\n");
    OutputDebugStringW(L"wide \u4e2d\n");
    // A null text adds no entry, which is why only two are expected.
    OutputDebugStringW(nullptr);
    zplat::SetTraceCapture(nullptr);
    EXPECT_EQ((std::vector<std::wstring>{L"narrow %d\n", L"wide \u4e2d\n"}), seen);

    struct Case {
        const char* env;
        std::string expected;
    };
    // The text goes to stderr as UTF-8: the one character U+4E2D becomes the three bytes E4 B8 AD.
    const Case cases[] = {{nullptr, ""}, {"0", ""}, {"1", "shown \xE4\xB8\xAD\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env != nullptr ? c.env : "unset");
        // The rounds share one process, so the variable must take effect when it changes and not
        // only at the first trace.
        ScopedEnv trace("OPTIVRA_TRACE", c.env);
        testing::internal::CaptureStderr();
        OutputDebugStringW(L"shown \u4e2d\n");
        EXPECT_EQ(c.expected, testing::internal::GetCapturedStderr());
    }
}

// ---- Libraries and module paths ----

TEST(DynLib, BareNamesLoadFromTheProgramFolderOnly) {
    const std::wstring folder = zplat::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    // The platform library sits beside the test program; the C library only on the search path.
    HMODULE own = LoadLibraryW(L"libZelkPlatform.so");
    ASSERT_NE(nullptr, own);
    // This is the C++ linker name of GetACP(): _Z, the length 6, the name, and v for no
    // parameters. Giving the function a parameter would change the name and break this lookup.
    EXPECT_NE(nullptr, GetProcAddress(own, "_Z6GetACPv"));
    SetLastError(0);
    EXPECT_EQ(nullptr, GetProcAddress(own, "NoSuchExport"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
    EXPECT_EQ(own, GetModuleHandleW(L"libZelkPlatform.so"));

    struct Case {
        const wchar_t* name;
        bool loads;
    };
    const Case cases[] = {
        {L"libc.so.6", false},
        {L"libm.so.6", false},
        {L"libNoSuchLibrary.so", false},
        {L".\\libZelkPlatform.so", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(zplat::WideToUtf8(c.name));
        SetLastError(0);
        HMODULE module = LoadLibraryW(c.name);
        EXPECT_EQ(c.loads, module != nullptr);
        if (module != nullptr) {
            // This gives back the load of this round only; the one held in own lasts until the end
            // of the test.
            EXPECT_TRUE(FreeLibrary(module));
        } else {
            EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
        }
    }
    // Being loaded is not enough: a library that a bare name cannot load is not reported under
    // that name either.
    EXPECT_EQ(nullptr, GetModuleHandleW(L"libc.so.6"));
    EXPECT_TRUE(FreeLibrary(own));
}

TEST(DynLib, AFullPathLoadsAsGiven) {
    // The address of fopen leads to the C library's file wherever the system keeps it, so no path
    // has to be written here.
    HMODULE libc = zplat::ModuleOfAddress(reinterpret_cast<const void*>(&std::fopen));
    ASSERT_NE(nullptr, libc);
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(libc, path, MAX_PATH), 0u);
    EXPECT_EQ(L'/', path[0]);
    std::wstring backslashed = path;
    std::replace(backslashed.begin(), backslashed.end(), L'/', L'\\');
    HMODULE loaded = LoadLibraryW(backslashed.c_str());
    // Loading a library that is already in the process gives the same module again, which shows
    // that the path with backslashes led to the same file.
    EXPECT_EQ(libc, loaded);
    EXPECT_TRUE(FreeLibrary(loaded));
}

TEST(DynLib, ModuleFileNames) {
    wchar_t path[4096] = {};
    // A null module stands for the program itself. The length leaves out the terminator, so it can
    // be used to build the string below.
    const DWORD length = GetModuleFileNameW(nullptr, path, 4096);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(fs::read_symlink("/proc/self/exe").wstring(), std::wstring(path, length));
    EXPECT_EQ(zplat::ProgramFolder(), fs::path(path).parent_path().wstring());
    // The handle for a null name must lead to the same file as the null module did.
    EXPECT_EQ(length, GetModuleFileNameW(GetModuleHandleW(nullptr), path, 4096));

    // A library's own file, found from one of its addresses.
    HMODULE platform = zplat::ModuleOfAddress(reinterpret_cast<const void*>(&GetACP));
    ASSERT_NE(nullptr, platform);
    ASSERT_GT(GetModuleFileNameW(platform, path, 4096), 0u);
    EXPECT_EQ(zplat::ProgramFolder() + L"/libZelkPlatform.so", std::wstring(path));

    // Too small: cut, terminated, and the size comes back with the error.
    wchar_t small[4] = {L'x', L'x', L'x', L'x'};
    SetLastError(0);
    EXPECT_EQ(4u, GetModuleFileNameW(nullptr, small, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    // By now path holds the library's file and no longer the program's; the first three characters
    // still agree because both files are in the same folder. A buffer of 4 takes three characters
    // and the terminator, although the call returns 4.
    EXPECT_EQ(std::wstring(path, 3), std::wstring(small));
}

// ---- Paths and drives ----

TEST(Drives, DrivePathsMapToRootsAndBack) {
    TempFolder home;
    ScopedEnv homeEnv("HOME", home.path().c_str());
    const std::string program = zplat::WideToUtf8(zplat::ProgramFolder());
    struct Case {
        const wchar_t* path;
        std::string native;
    };
    const Case cases[] = {
        {L"C:", home.path()},
        {L"C:\\", home.path() + "/"},
        {L"c:\\rec\\XBRQ00000001", home.path() + "/rec/XBRQ00000001"},
        {L"C:/mixed\\seps/x.bin", home.path() + "/mixed/seps/x.bin"},
        {L".\\Optivra-11Cfg\\a.ini", program + "/Optivra-11Cfg/a.ini"},
        {L"./b", program + "/b"},
        {L"relative\\a", "relative/a"},
        {L"/abs/path", "/abs/path"},
        {L"A:\\floppy", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(zplat::WideToUtf8(c.path));
        EXPECT_EQ(c.native, zplat::NativePath(c.path));
    }
    const std::pair<std::string, std::wstring> back[] = {
        {home.path() + "/rec/x", L"C:/rec/x"},
        {home.path(), L"C:/"},
    };
    for (const auto& [native, drive] : back) {
        EXPECT_EQ(drive, zplat::DrivePath(native));
        // The home folder does not come back quite the same: it becomes C:/, which maps to the
        // home with a slash at the end.
        EXPECT_EQ(native == home.path() ? native + "/" : native, zplat::NativePath(drive));
    }
    // A slash at the end of HOME must neither double in the native path nor stop the home from
    // being recognised.
    ScopedEnv slashed("HOME", (home.path() + "/").c_str());
    EXPECT_EQ(L"C:/x", zplat::DrivePath(home.path() + "/x"));
    EXPECT_EQ(home.path() + "/x", zplat::NativePath(L"C:\\x"));
}

// Whatever a program path says, what reaches the file system is absolute and Linux-shaped, or
// nothing: a missing drive or a network share never turns into a folder named "D:" below the current
// one, and ".." never climbs out of a drive.
TEST(Drives, NoDriveLetterOrBackslashReachesTheFileSystem) {
    TempFolder home;
    ScopedEnv homeEnv("HOME", home.path().c_str());
    // Bit 0 stands for A:, so bit 3 is D:. Whether the machine running the test has such a drive
    // is not known, so the expected path follows the mask.
    const bool hasD = (GetLogicalDrives() & (1u << 3)) != 0;
    const std::string d = hasD ? zplat::NativePath(L"D:") : std::string();
    struct Case {
        const wchar_t* path;
        std::string native;
    };
    // In C:\x\..\..\y the first .. leaves x and the second has nothing left to leave, so y ends up
    // directly in the home. C:..\..\etc has no separator after the colon and is still counted from
    // the drive's root. A separator at the end is kept, as in a/c/.
    const Case cases[] = {
        {L"D:\\x", hasD ? d + "/x" : ""},
        {L"Z:\\x", ""},
        {L"\\\\server\\x", ""},
        {L"//server/x", ""},
        {L"C:\\x\\..\\..\\y", home.path() + "/y"},
        {L"C:..\\..\\etc", home.path() + "/etc"},
        {L"C:\\a\\.\\b\\..\\c\\", home.path() + "/a/c/"},
        {L"C:\\..", home.path() + "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(zplat::WideToUtf8(c.path));
        const std::string native = zplat::NativePath(c.path);
        EXPECT_EQ(c.native, native);
        EXPECT_EQ(std::string::npos, native.find_first_of("\\:"));
        EXPECT_TRUE(native.empty() || native[0] == '/');
    }
}

TEST(Drives, DataDrivesAreFurtherDisksNeverTheRootOrTheHomes) {
    // The lines have the layout of /proc/mounts: device, mount point, type, options. Left out are
    // the root, proc and tmpfs, the read-only disk and the one the predicate rejects; the disk
    // listed twice counts once. The table writes a space as \040, which has to be decoded to give
    // USB DISK.
    const std::string table =
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "proc /proc proc rw 0 0\n"
        "tmpfs /run tmpfs rw,nosuid 0 0\n"
        "/dev/sda2 /home ext4 rw,relatime 0 0\n"
        "/dev/sdb1 /media/u/USB\\040DISK vfat rw,nosuid 0 0\n"
        "/dev/sdc1 /mnt/old ext4 ro 0 0\n"
        "/dev/sdd1 /srv/data xfs rw 0 0\n"
        "/dev/sdd1 /srv/data xfs rw 0 0\n"
        "/dev/sde1 /mnt/locked ext4 rw 0 0\n";
    // Passed in as a function, so the outcome depends on this table alone and not on the folders
    // of the machine.
    const auto writable = [](const std::string& dir) { return dir != "/mnt/locked"; };
    struct Case {
        const char* home;
        std::vector<std::string> roots;
    };
    // The mount that holds the home folder is dropped, since C: already covers it. For /home/u
    // that is /home; for /srv/data/u it is /srv/data, and /home then counts as a data drive.
    const Case cases[] = {
        {"/home/u", {"/media/u/USB DISK", "/srv/data"}},
        {"/srv/data/u", {"/home", "/media/u/USB DISK"}},
        {"/root", {"/home", "/media/u/USB DISK", "/srv/data"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        EXPECT_EQ(c.roots, zplat::DataDriveRoots(table, c.home, writable));
    }
    EXPECT_TRUE(zplat::DataDriveRoots("/dev/vda / ext4 rw 0 0\n", "/root", writable).empty());
}

// The drives come from the mount table OPTIVRA_MOUNTS names when it names one: an empty one leaves
// the home alone, one that lists a folder makes it D:, whatever the machine has mounted.
TEST(Drives, AMountTableOfItsOwnGivesTheDrives) {
    TempFolder home, data;
    ScopedEnv homeEnv("HOME", home.path().c_str());
    const std::string table = home.path() + "/mounts";
    // The root entry is passed over, so the second entry gets the first free letter, D:.
    std::ofstream(table) << "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " << data.path() << " ext4 rw 0 0\n";
    struct Case {
        const char* mounts;
        DWORD drives;
        std::string d;
    };
    // Bit 2 is C: and bit 3 is D:, so the masks are 4 and 12.
    const Case cases[] = {
        {"/dev/null", 1u << 2, ""},
        {table.c_str(), (1u << 2) | (1u << 3), data.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mounts);
        // Both rounds run in one process, so the drives must follow the variable as it changes.
        ScopedEnv mounts("OPTIVRA_MOUNTS", c.mounts);
        EXPECT_EQ(c.drives, GetLogicalDrives());
        EXPECT_EQ(c.d, zplat::NativePath(L"D:"));
        EXPECT_EQ(home.path() + "/x", zplat::NativePath(L"C:\\x"));
    }
}

TEST(Drives, StateFolderFollowsXdgConfigHome) {
    TempFolder home;
    ScopedEnv homeEnv("HOME", home.path().c_str());
    struct Case {
        const char* config;
        std::string folder;
    };
    // Only an absolute XDG_CONFIG_HOME counts; a relative or empty one is treated as unset and the
    // folder falls back to .config in the home.
    const Case cases[] = {
        {"/cfg/x", "/cfg/x/Optivra"},
        {"relative", home.path() + "/.config/Optivra"},
        {"", home.path() + "/.config/Optivra"},
        {nullptr, home.path() + "/.config/Optivra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config != nullptr ? c.config : "(unset)");
        ScopedEnv config("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(c.folder, zplat::StateFolder());
    }
    zplat::SetStateFolder("/private/state");
    EXPECT_EQ("/private/state", zplat::StateFolder());
    // The folder set by hand wins over the environment and would last into later tests, so it is
    // taken back here; the check after it shows that the environment counts again.
    zplat::SetStateFolder("");
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ("/cfg/Optivra", zplat::StateFolder());
}

TEST(Drives, ListMaskAndTypesAgree) {
    TempFolder home;
    ScopedEnv homeEnv("HOME", home.path().c_str());
    const DWORD mask = GetLogicalDrives();
    EXPECT_TRUE(mask & (1u << 2));
    EXPECT_EQ(0u, mask & 3u);  // never A: or B:

    // Called without a buffer, this returns the room needed with the final terminator; the filling
    // call returns the length without it, which is one less.
    const DWORD needed = GetLogicalDriveStringsW(0, nullptr);
    std::vector<wchar_t> buffer(needed);
    const DWORD length = GetLogicalDriveStringsW(needed, buffer.data());
    ASSERT_EQ(needed - 1, length);
    std::vector<std::wstring> roots;
    // The list is a run of zero-terminated strings closed by an empty one. With two drives it
    // reads C:/, zero, D:/, zero, zero: p moves on by 4 characters each time and stops at the last
    // zero.
    for (const wchar_t* p = buffer.data(); *p != L'\0'; p += roots.back().size() + 1) {
        roots.emplace_back(p);
    }
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(L"C:/", roots[0]);
    DWORD listed = 0;
    for (const auto& root : roots) {
        SCOPED_TRACE(zplat::WideToUtf8(root));
        // Turns the letter back into its bit, C giving bit 2, so that the list can be compared
        // with the mask as a whole.
        listed |= 1u << (root[0] - L'A');
        EXPECT_NE(DRIVE_NO_ROOT_DIR, GetDriveTypeW(root.c_str()));
        EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesW(root.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    }
    EXPECT_EQ(mask, listed);
    EXPECT_EQ(DRIVE_NO_ROOT_DIR, GetDriveTypeW(L"A:\\"));
    EXPECT_EQ(DRIVE_NO_ROOT_DIR, GetDriveTypeW((home.wide() + L"/not-a-root").c_str()));
}

TEST(Drives, FreeSpaceOfAFolder) {
    TempFolder folder;
    ULARGE_INTEGER available{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(folder.wide().c_str(), &available, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    // A file system may hold back blocks for the superuser, so the space open to the caller can be
    // less than the free space.
    EXPECT_LE(available.QuadPart, free.QuadPart);
    EXPECT_LE(free.QuadPart, total.QuadPart);

    DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceW(folder.wide().c_str(), &sectors, &bytes, &freeClusters, &clusters));
    EXPECT_GT(uint64_t{sectors} * bytes, 0u);
    EXPECT_LE(freeClusters, clusters);
    // The cluster count has only 32 bits, so at its highest value it may not stand for the full
    // size, and the product is compared only below that.
    if (clusters < 0xFFFFFFFFu) {
        // Widened before multiplying, as the product soon exceeds 32 bits: 8 sectors of 512 bytes
        // times 2,000,000 clusters is 8,192,000,000.
        EXPECT_EQ(total.QuadPart, uint64_t{sectors} * bytes * clusters);
    }

    SetLastError(0);
    EXPECT_FALSE(GetDiskFreeSpaceExW(folder.wide("missing").c_str(), &available, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
}

// ---- Files and folders ----

TEST(Files, CallsFollowWindowsRules) {
    TempFolder root;
    const std::string r = root.path();
    WriteFile(r + "/a.txt", "alpha");
    WriteFile(r + "/b.txt", "beta");
    WriteFile(r + "/ro.txt", "read only");
    // Linux would let the owner delete this file, since that right comes from the folder; the
    // refusal expected below is the Windows rule.
    chmod((r + "/ro.txt").c_str(), 0444);
    ASSERT_TRUE(CreateDirectoryW(root.wide("full").c_str(), nullptr));
    WriteFile(r + "/full/inside", "x");

    struct Case {
        const char* name;
        BOOL result;
        DWORD error;  // checked when the call fails
    };
    auto w = [&root](const char* child) { return root.wide(child); };
    // The call under test is the argument, so it has finished when the body starts, and its last
    // error is read before anything else can change it.
    auto run = [](BOOL result) {
        const DWORD error = result ? 0 : GetLastError();
        return std::pair<BOOL, DWORD>(result, error);
    };
    // The calls run here, in order, while the table is being built; the loop below only compares.
    // Rows rely on earlier ones: c.txt is copied from a.txt, moved over b.txt and then renamed to
    // e.txt, and the folder full can be removed only after its file is deleted. An existing target
    // gives ERROR_FILE_EXISTS for a copy but ERROR_ALREADY_EXISTS for a move.
    const std::pair<Case, std::pair<BOOL, DWORD>> cases[] = {
        {{"mkdir existing", FALSE, ERROR_ALREADY_EXISTS}, run(CreateDirectoryW(w("full").c_str(), nullptr))},
        {{"mkdir without parent", FALSE, ERROR_PATH_NOT_FOUND},
         run(CreateDirectoryW(w("no/such").c_str(), nullptr))},
        {{"copy onto existing refused", FALSE, ERROR_FILE_EXISTS},
         run(CopyFileW(w("a.txt").c_str(), w("b.txt").c_str(), TRUE))},
        {{"copy to new", TRUE, 0}, run(CopyFileW(w("a.txt").c_str(), w("c.txt").c_str(), TRUE))},
        {{"copy missing", FALSE, ERROR_FILE_NOT_FOUND},
         run(CopyFileW(w("none").c_str(), w("d.txt").c_str(), FALSE))},
        {{"move onto existing refused", FALSE, ERROR_ALREADY_EXISTS},
         run(MoveFileExW(w("c.txt").c_str(), w("b.txt").c_str(), 0))},
        {{"move replacing", TRUE, 0},
         run(MoveFileExW(w("c.txt").c_str(), w("b.txt").c_str(), MOVEFILE_REPLACE_EXISTING))},
        {{"move to new name", TRUE, 0}, run(MoveFileW(w("b.txt").c_str(), w("e.txt").c_str()))},
        {{"delete read-only refused", FALSE, ERROR_ACCESS_DENIED}, run(DeleteFileW(w("ro.txt").c_str()))},
        {{"delete folder refused", FALSE, ERROR_ACCESS_DENIED}, run(DeleteFileW(w("full").c_str()))},
        {{"delete missing", FALSE, ERROR_FILE_NOT_FOUND}, run(DeleteFileW(w("none").c_str()))},
        {{"rmdir not empty", FALSE, ERROR_DIR_NOT_EMPTY}, run(RemoveDirectoryW(w("full").c_str()))},
        {{"delete file", TRUE, 0}, run(DeleteFileW(w("full\\inside").c_str()))},
        {{"rmdir empty", TRUE, 0}, run(RemoveDirectoryW(w("full").c_str()))},
    };
    for (const auto& [c, outcome] : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, outcome.first);
        if (!c.result) {
            EXPECT_EQ(c.error, outcome.second);
        }
    }
    std::ifstream moved(r + "/e.txt");
    std::string content;
    std::getline(moved, content);
    EXPECT_EQ("alpha", content);  // b.txt was replaced by the copy of a.txt, then renamed

    // Compared for equality and not bit by bit, so an extra attribute fails too. The empty name
    // stands for the root folder.
    const std::pair<const char*, DWORD> attributes[] = {
        {"", FILE_ATTRIBUTE_DIRECTORY},
        {"a.txt", FILE_ATTRIBUTE_NORMAL},
        {"ro.txt", FILE_ATTRIBUTE_READONLY},
        {"missing", INVALID_FILE_ATTRIBUTES},
    };
    for (const auto& [child, expected] : attributes) {
        SCOPED_TRACE(child);
        EXPECT_EQ(expected, GetFileAttributesW(w(child).c_str()));
    }
}

TEST(Files, CreateFileDispositions) {
    TempFolder root;
    WriteFile(root.path() + "/full.txt", "content");
    struct Case {
        const char* name;
        const char* child;
        DWORD disposition;
        bool opens;
        DWORD error;  // the last error after the call
    };
    // The order matters: new.txt and always.txt are made by one row and found by the next. A
    // successful open can also leave ERROR_ALREADY_EXISTS behind, so callers have to judge success
    // by the handle.
    const Case cases[] = {
        {"create new", "new.txt", CREATE_NEW, true, ERROR_SUCCESS},
        {"create new over existing", "new.txt", CREATE_NEW, false, ERROR_FILE_EXISTS},
        {"open missing", "missing.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
        {"open always, missing", "always.txt", OPEN_ALWAYS, true, ERROR_SUCCESS},
        {"open always, existing", "always.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS},
        {"create always truncates", "full.txt", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS},
        {"in a missing folder", "none/x.txt", OPEN_ALWAYS, false, ERROR_PATH_NOT_FOUND},
        {"a folder", "", OPEN_EXISTING, false, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE file = CreateFileW(root.wide(c.child).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, c.disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        // The last error is not cleared beforehand, so a success has to reset it: the row that
        // makes always.txt follows one that ended with ERROR_FILE_NOT_FOUND.
        EXPECT_EQ(c.error, GetLastError());
        EXPECT_EQ(c.opens, file != INVALID_HANDLE_VALUE);
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(file, 0));  // files are not waitable
            EXPECT_TRUE(CloseHandle(file));
            // No handle was opened in between, so the value cannot have been given out again and
            // the second close must fail.
            EXPECT_FALSE(CloseHandle(file));
        }
    }
    // CREATE_ALWAYS was the only row to touch this file, and it emptied the 7 bytes written above.
    EXPECT_EQ(0u, fs::file_size(root.path() + "/full.txt"));
}

TEST(Files, FindListsMatchingEntriesInNameOrder) {
    TempFolder root;
    const std::string r = root.path();
    for (const char* name : {"a.bin", "B.BIN", "c.txt", "noext"}) {
        WriteFile(r + "/" + name, "12345");
    }
    fs::create_directory(r + "/d.dir");

    auto find = [](const std::wstring& pattern) {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data{};
        HANDLE h = FindFirstFileW(pattern.c_str(), &data);
        // No match gives an invalid handle and thus an empty list; there is nothing to close.
        if (h == INVALID_HANDLE_VALUE) {
            return names;
        }
        // The limit keeps a listing that never ends from hanging the test.
        for (int i = 0; i < 100; ++i) {
            names.push_back(data.cFileName);
            if (!FindNextFileW(h, &data)) {
                break;
            }
        }
        // Running out of entries is an error code of its own, which tells a finished listing from
        // one that failed halfway.
        EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
        EXPECT_TRUE(FindClose(h));
        return names;
    };
    using Names = std::vector<std::wstring>;
    // Names are matched without regard to case but sorted by character code, so B.BIN comes before
    // a.bin. The pattern *.* also takes names without a dot, together with the entries . and ..,
    // while *.bin leaves those out. An empty suffix asks for the folder itself and gives its own
    // name.
    const std::pair<const char*, Names> cases[] = {
        {"\\*.bin", {L"B.BIN", L"a.bin"}},
        {"\\*.*", {L".", L"..", L"B.BIN", L"a.bin", L"c.txt", L"d.dir", L"noext"}},
        {"\\?.txt", {L"c.txt"}},
        {"\\*.none", {}},
        {"\\noext", {L"noext"}},
        {"\\d.dir", {L"d.dir"}},
        {"", {zplat::Utf8ToWide(fs::path(r).filename().string())}},
    };
    for (const auto& [suffix, expected] : cases) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ(expected, find(root.wide() + zplat::Utf8ToWide(suffix)));
    }
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW((root.wide() + L"/d.dir").c_str(), &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
    h = FindFirstFileW((root.wide() + L"/a.bin").c_str(), &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    // Each file was written with the 5 characters 12345.
    EXPECT_EQ(5u, data.nFileSizeLow);
    FindClose(h);
    EXPECT_FALSE(FindClose(h));
    SetLastError(0);
    // A missing folder gives a different error from a folder in which nothing matches.
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileW((root.wide() + L"/missing/*").c_str(), &data));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
}

TEST(Files, FolderQueries) {
    TempFolder root;
    ScopedEnv tmp("TMPDIR", root.path().c_str());
    struct Case {
        const char* name;
        std::function<DWORD(DWORD, LPWSTR)> query;
        std::wstring expected;
    };
    const Case cases[] = {
        {"temp", GetTempPathW, root.wide() + L"/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The query returns the room needed with the terminator when the buffer is too small, and
        // the length without it when the text fits. For a text of 10 characters, sizes 0 and 10
        // both give 11, and size 11 gives 10.
        const DWORD needed = c.query(0, nullptr);
        EXPECT_EQ(c.expected.size() + 1, needed);
        std::vector<wchar_t> buffer(needed);
        EXPECT_EQ(needed - 1, c.query(needed, buffer.data()));
        EXPECT_EQ(c.expected, std::wstring(buffer.data()));
        EXPECT_EQ(needed, c.query(needed - 1, buffer.data()));
    }
    // The current folder belongs to the whole process, so it is saved here and put back at the
    // end; otherwise later tests would run in a folder that no longer exists.
    wchar_t saved[4096] = {};
    ASSERT_GT(GetCurrentDirectoryW(4096, saved), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(root.wide().c_str()));
    wchar_t now[4096] = {};
    GetCurrentDirectoryW(4096, now);
    // The system reports the current folder with symbolic links resolved, so the expected path is
    // resolved as well.
    EXPECT_EQ(fs::canonical(root.path()).wstring(), std::wstring(now));
    EXPECT_FALSE(SetCurrentDirectoryW(root.wide("missing").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
    ASSERT_TRUE(SetCurrentDirectoryW(saved));
}

}  // namespace
