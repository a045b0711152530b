/*
 * Checks the walker that lists, measures, prunes and removes the folders of a store, and the name
 * rules it goes by. The tests build real trees of camera, day, hour and minute file in a temporary
 * folder, call the walker and look at what is left on disk. Which files may go depends on two
 * pieces of state shared across the process: the root the disk manager holds and the marks for
 * files a writer has open. Tests that set these must clear them again, or the next case would
 * start with them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "storage/cfgfiles.h"
#include "storage/diskmanager.h"
#include "storage/recovery.h"
#include "storage/searchfunc.h"
#include "storage/tests/storetest.h"
#include "storage/timekeys.h"

using namespace Storvex;
using storvex_test::ListFiles;
using storvex_test::MakeRecordFile;
using storvex_test::TempDir;

namespace {

TEST(SearchFunc, StoreFolderKinds) {
    // Kind 1 is a camera folder with eight hexadecimal digits in either case, 2 a day of eight
    // decimal digits, 3 an hour of ten; another kind, such as 9, accepts any name here. A leading
    // zero is refused although the length fits: 02024010 reads back as 2024010, which would name a
    // different folder. Both slash and backslash separate the last name.
    struct Case {
        int kind;
        const wchar_t* path;
        bool match;
    } cases[] = {
        {1, L"/r/XBRQ0000000a", true},
        {1, L"/r/xbrq0000000A", true},
        {1, L"/r/XBRQ0000000g", false},
        {1, L"/r/XBRQ000000a", false},
        {2, L"/r/20240101", true},
        {2, L"/r/2024010", false},
        {3, L"/r/2024010112", true},
        {3, L"/r/202401011x", false},
        {9, L"anything", true},
        {2, L"C:\\store\\20240101", true},
        // Keys in decimal, as they are read back: any other digits would name another folder.
        {2, L"/r/2024010a", false},
        {3, L"/r/202401011a", false},
        {2, L"/r/02024010", false},
        {3, L"/r/0202401011", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSearchFunc::IsStoreFolder(c.kind, c.path), c.match) << c.kind;
    }
}

TEST(SearchFunc, RecordFileNames) {
    TempDir dir;
    // This also creates the hour folder that the short-named file below is written into.
    std::string withMask = MakeRecordFile(dir.Path() + "/", 1, 202401011231, 3);
    std::string shortName = dir.Path() + "/XBRQ00000001/20240101/2024010112/202401011230.bin";
    std::vector<uint8_t> header(1200, 0);
    // A name of twelve digits has no place for a mask, so it is read from the file's header; this
    // nonzero byte is what lets the short name pass mode 2.
    header[3] = 2;
    std::ofstream(shortName, std::ios::binary).write(reinterpret_cast<const char*>(header.data()), 1200);
    // Mode 1 accepts any closed record name, mode 2 only one with a nonzero mask. In a name of
    // fourteen digits the last two are the mask: 20240101123017 carries 17 and passes both,
    // 20240101123000 passes mode 1 only. The minute must exist in the calendar, so 29 February
    // passes in 2024 and fails in 2023.
    struct Case {
        std::wstring path;
        bool mode1;
        bool mode2;
    } cases[] = {
        {L"/x/20240101123000.bin", true, false},
        {L"/x/20240101123017.bin", true, true},
        {L"/x/20240101123000_.bin", false, false},
        {L"/x/20240101123000.dat", false, false},
        {Utf8ToWide(shortName), true, true},
        {L"/x/202401011230.bin", true, false},  // cannot be opened: mask 0
        {Utf8ToWide(withMask), true, true},
        // Names that only look like records: they are not the exact digits of a minute.
        {L"/x/20240101120a.bin", false, false},
        {L"/x/20240101120a00.bin", false, false},
        {L"/x/2024010112010x.bin", false, false},
        {L"/x/20240101120101.bin", true, true},
        {L"/x/+02401011201.bin", false, false},
        {L"/x/ 20240101120.bin", false, false},
        {L"/x/202401011260.bin", false, false},
        {L"/x/202401012401.bin", false, false},
        {L"/x/202402301200.bin", false, false},
        {L"/x/202402291200.bin", true, false},
        {L"/x/202302291200.bin", false, false},
        {L"/x/202413011200.bin", false, false},
        {L"/x/202400011200.bin", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSearchFunc::IsRecordFileName(c.path, 1), c.mode1) << WideToUtf8(c.path);
        EXPECT_EQ(CSearchFunc::IsRecordFileName(c.path, 2), c.mode2) << WideToUtf8(c.path);
    }
    // The underscore marks the open name, which the closed-name check above refuses; the digits
    // before it must still form a real minute, so minute 60 fails here too.
    EXPECT_TRUE(CSearchFunc::IsOpenRecordFileName(L"/x/20240101123000_.bin"));
    EXPECT_FALSE(CSearchFunc::IsOpenRecordFileName(L"/x/20240101126000_.bin"));
    EXPECT_FALSE(CSearchFunc::IsOpenRecordFileName(L"/x/2024010112a000_.bin"));
}

TEST(SearchFunc, RootsAndDays) {
    EXPECT_TRUE(CSearchFunc::IsValidRoot(L"/srv/store/"));
    // A network share is a valid root but not a local one, so the two checks cannot stand in for
    // each other.
    EXPECT_TRUE(CSearchFunc::IsValidRoot(L"\\\\server\\share\\"));
    EXPECT_FALSE(CSearchFunc::IsValidRoot(L"store/"));
    EXPECT_FALSE(CSearchFunc::IsLocalRoot(L"\\\\server\\share\\"));
    EXPECT_TRUE(CSearchFunc::IsValidDay(20240131));
    EXPECT_FALSE(CSearchFunc::IsValidDay(20241301));
    // Seven digits: the length is checked as well as the month and day.
    EXPECT_FALSE(CSearchFunc::IsValidDay(2024013));
    std::wstring root;
    uint32_t camera = 0;
    // The root comes back with its trailing slash, ready to have a folder name appended, and the
    // camera number is read as hexadecimal: 1f is 31.
    ASSERT_TRUE(CSearchFunc::ParseRecordPath(
        L"/srv/store/XBRQ0000001f/20240101/2024010112/20240101123000.bin", root, camera));
    EXPECT_EQ(root, L"/srv/store/");
    EXPECT_EQ(camera, 0x1fu);
    // Without the hour folder the path is refused, even though the file name alone would tell the
    // hour.
    EXPECT_FALSE(
        CSearchFunc::ParseRecordPath(L"/srv/store/XBRQ0000001f/20240101/20240101123000.bin", root, camera));
}

TEST(SearchFunc, RemoveDirWithoutForceKeepsRecords) {
    TempDir dir;
    std::string root = dir.Path() + "/";
    MakeRecordFile(root, 5, 202401011200);
    CSearchFunc walker;
    // Without force a folder that holds a closed record stays and the call returns false. The key
    // is 0 because a camera folder needs no time.
    EXPECT_FALSE(walker.RemoveFolder(Utf8ToWide(root), 5, 0, kCameraFolder, false));
    EXPECT_EQ(ListFiles(root).size(), 1u);
    EXPECT_TRUE(walker.RemoveFolder(Utf8ToWide(root), 5, 0, kCameraFolder, true));
    EXPECT_FALSE(std::filesystem::exists(root + "XBRQ00000005"));
}

TEST(SearchFunc, ForcedDayRemovalKeepsConfigWhenAFileStays) {
    TempDir dir;
    std::string root = dir.Path() + "/";
    std::string file = MakeRecordFile(root, 5, 202401011200);
    std::string dayCfg = root + "XBRQ00000005/20240101/dvr_xbrq_d.cfg";
    std::ofstream(dayCfg) << "L";
    CSearchFunc walker;
    MarkFileOpen(Utf8ToWide(file), true);  // held by a writer: cannot go
    // The day is taken from an hour key by dropping its last two digits: 2024010100 means folder
    // 20240101, and the recording in hour 12 is covered although the key says 00.
    EXPECT_FALSE(walker.RemoveFolder(Utf8ToWide(root), 5, 2024010100, kDayFolder, true));
    // The configuration must outlive a partial removal, since it still describes the file that
    // stayed.
    EXPECT_TRUE(std::filesystem::exists(dayCfg));
    MarkFileOpen(Utf8ToWide(file), false);
    // The same call succeeds once the mark is gone, so the mark alone had held the folder.
    EXPECT_TRUE(walker.RemoveFolder(Utf8ToWide(root), 5, 2024010100, kDayFolder, true));
    EXPECT_FALSE(std::filesystem::exists(root + "XBRQ00000005/20240101"));
}

// Hours and days without a closed record go as the first and last times are looked up; one whose
// only file is a minute under its open name goes only where this process holds the root (a crash's
// leftover), never where that minute may be another process's recording.
TEST(SearchFunc, FirstAndLastTimePruneEmptyFolders) {
    for (bool held : {true, false}) {
        TempDir dir;
        std::string root = dir.Path() + "/";
        if (held) {
            // Setting the path is not enough to hold the root: asking for the current root is what
            // takes it, so both calls are needed before the walk.
            CDiskManager::Instance()->SetManagePath({Utf8ToWide(root)});
            ASSERT_EQ(CDiskManager::Instance()->GetCurrentRoot(), Utf8ToWide(root));  // as a writer takes it
        }
        std::filesystem::create_directories(root + "XBRQ00000009/20240101/2024010100");
        // The oldest day holds nothing but a minute under its open name, so the search for the
        // first time has to pass over it to reach 2 January.
        std::ofstream(root + "XBRQ00000009/20240101/2024010100/20240101000000_.bin") << "x";
        MakeRecordFile(root, 9, 202401020830);
        MakeRecordFile(root, 9, 202401031159);
        // An hour folder with no file at all, later than every recording, so the search for the
        // last time meets an empty day.
        std::filesystem::create_directories(root + "XBRQ00000009/20240104/2024010401");
        CSearchFunc walker;
        int64_t first = 0;
        int64_t last = 0;
        ASSERT_TRUE(walker.GetFirstTime(Utf8ToWide(root), 9, first));
        ASSERT_TRUE(walker.GetLastTime(Utf8ToWide(root), 9, last));
        // The times come back in seconds and are turned into minute keys, which makes them
        // comparable with the names written above.
        EXPECT_EQ(SecondsToKey(first), 202401020830);
        EXPECT_EQ(SecondsToKey(last), 202401031159);
        // The open minute goes when the root is held and stays when it is not.
        EXPECT_EQ(std::filesystem::exists(root + "XBRQ00000009/20240101/2024010100/20240101000000_.bin"),
                  !held);
        // A folder that is truly empty goes in both cases, as no recording can be lost with it.
        EXPECT_FALSE(std::filesystem::exists(root + "XBRQ00000009/20240104"));
        EXPECT_EQ(walker.ListCameraFolders(Utf8ToWide(root)), std::set<uint32_t>{9});
        // The manager is one for the whole process; without this the second round, meant to run
        // without the root, would still hold it.
        CDiskManager::Destroy();
    }
}

// A removal of folders by a process that does not hold the root (a deletion or a search of its own)
// leaves a minute under its open name with every folder above it, whatever else the folders held:
// the recorder that holds the root is writing it. This process's own open minute stays alike; on
// its own root a leftover that none of its writers has open goes with its folders.
TEST(SearchFunc, AMinuteBeingRecordedKeepsItsFolders) {
    // Who the open minute belongs to: a recorder elsewhere (this process does not hold the root),
    // a writer of this process (root held and file marked open), or nobody (root held, no mark).
    enum Owner { kOtherProcess, kOwnWriter, kLeftover };
    using Remove = std::function<bool(CSearchFunc&, const std::wstring& root)>;
    // The removals take an hour key throughout. For a day folder only the day part of it counts;
    // for a camera folder the key is 0.
    const Remove day = [](CSearchFunc& w, const std::wstring& root) {
        return w.RemoveFolder(root, 1, 2024010112, kDayFolder, false);
    };
    const Remove dayForced = [](CSearchFunc& w, const std::wstring& root) {
        return w.RemoveFolder(root, 1, 2024010112, kDayFolder, true);
    };
    const Remove camera = [](CSearchFunc& w, const std::wstring& root) {
        return w.RemoveFolder(root, 1, 0, kCameraFolder, false);
    };
    const Remove hour = [](CSearchFunc& w, const std::wstring& root) {
        return w.RemoveFolder(root, 1, 2024010112, kHourFolder, true);
    };
    // Names the file directly, so the rule is also checked where no folder walk comes before the
    // removal.
    const Remove file = [](CSearchFunc& w, const std::wstring& root) {
        return w.RemoveRecordFile(root + L"XBRQ00000001/20240101/2024010112/20240101120200_.bin");
    };
    // The file and the day's configuration are checked apart because they can differ: removing a
    // leftover by itself takes the file but leaves the day folder, while removing the day takes
    // both.
    struct Case {
        const char* name;
        Owner owner;
        Remove remove;
        bool removed;  // the minute's file
        bool dayKept;  // the day folder with its configuration
    } cases[] = {
        {"day folder", kOtherProcess, day, false, true},
        {"day folder, forced", kOtherProcess, dayForced, false, true},
        {"camera folder", kOtherProcess, camera, false, true},
        {"hour folder, forced", kOtherProcess, hour, false, true},
        {"the file itself", kOtherProcess, file, false, true},
        {"day folder of this process's writer", kOwnWriter, day, false, true},
        {"day folder with a leftover", kLeftover, day, true, false},
        {"a leftover itself", kLeftover, file, true, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::wstring root = dir.Root("store");
        const std::string hourFolder = WideToUtf8(root) + "XBRQ00000001/20240101/2024010112/";
        // Only the first owner leaves the root untaken; that absence is what makes the open minute
        // count as another process's.
        if (c.owner != kOtherProcess) {
            CDiskManager::Instance()->SetManagePath({root});
            ASSERT_EQ(CDiskManager::Instance()->GetCurrentRoot(), root) << c.name;  // as a writer takes it
        }
        std::filesystem::create_directories(hourFolder);
        const std::string open = hourFolder + "20240101120200_.bin";
        std::ofstream(open) << std::string(1200, '\0');
        std::ofstream(WideToUtf8(root) + "XBRQ00000001/20240101/dvr_xbrq_d.cfg") << "L";
        if (c.owner == kOwnWriter) {
            // The mark is the one difference between a writer's own minute and a leftover on a
            // held root.
            MarkFileOpen(Utf8ToWide(open), true);
        }
        CSearchFunc walker;
        EXPECT_EQ(c.remove(walker, root), c.removed) << c.name;
        EXPECT_EQ(std::filesystem::exists(open), !c.removed) << c.name;
        EXPECT_EQ(std::filesystem::exists(WideToUtf8(root) + "XBRQ00000001/20240101/dvr_xbrq_d.cfg"),
                  c.dayKept)
            << c.name;
        // Both the mark and the manager outlast the case, so they are cleared even where the file
        // is already gone.
        MarkFileOpen(Utf8ToWide(open), false);
        CDiskManager::Destroy();
    }
}

TEST(SearchFunc, RenameNeverReplacesAFile) {
    TempDir dir;
    std::string hour = dir.Path() + "/XBRQ00000001/20240101/2024010112/";
    std::filesystem::create_directories(hour);
    // The open and the closed name of the same minute, which is how a rename on closing can meet a
    // file that is already there.
    std::string a = hour + "20240101120000_.bin";
    std::string b = hour + "20240101120000.bin";
    std::ofstream(a) << "new";
    std::ofstream(b) << "closed recording";
    CSearchFunc walker;
    EXPECT_FALSE(walker.RenameFile(Utf8ToWide(a), Utf8ToWide(b)));
    // Sixteen bytes is the length of the old content; the replacement would have left three.
    EXPECT_EQ(storvex_test::ReadAll(b).size(), 16u);
    // The refused rename left the source in place, so the same file can still move to a name that
    // is free.
    EXPECT_TRUE(walker.RenameFile(Utf8ToWide(a), Utf8ToWide(hour + "202401011200.bin")));
}

}  // namespace

namespace {

using storvex_test::EndsWithinASecond;

// Entries of forms the store never writes, in the folders of camera 7's minute 12:00 (another
// camera and a file in the root beside it): every walk of the store sees the camera's minute alone,
// ends within a second, and touches nothing but the store's own files.
TEST(SearchFunc, EntriesNotOfTheStoresFormAreNeitherWalkedNorRemoved) {
    // A backslash is an ordinary character in a Linux file name, so these entries are real names.
    // Code that treats it as a separator would read the first one as three folders up, from the
    // hour to the root, and reach keep.txt there.
    enum Type { kFile, kFolder, kLink };
    struct Case {
        const char* in;    // below the camera folder
        const char* name;  // the entry
        Type type;
        const char* target;  // of a link; for a folder, a file made in it
    } cases[] = {
        {"20240101/2024010112", "\\..\\..\\..\\keep.txt", kFile, ""},
        {"20240101/2024010112", "\\..\\..\\..\\XBRQ00000008\\20240101\\2024010112\\20240101120000.bin", kFile,
         ""},
        {"20240101/2024010112", "\\", kFolder, ""},
        {"20240101/2024010112", "\\.", kFolder, ""},
        {"20240101/2024010112", "\\..", kFolder, ""},
        {"20240101/2024010112", "..\\20240101120100.bin", kFile, ""},
        {"20240101/2024010112", "a", kLink, "."},
        {"20240101", "2024010113", kLink, "."},
        {"", "20240102", kLink, "../../outside"},
        {"20240101", "2024010113", kLink, "../../../outside"},
        {"20240101/2024010112", "20240101120500.bin", kLink, "../../../../outside/20240101130000.bin"},
        {"20240101/2024010112", "20240101120500.bin", kFolder, "20240101120500.bin"},
        {"20240101/2024010112", "2024010112", kFolder, "notes.txt"},
        {"20240101", "2024010113", kFile, ""},
        {"", "20240102", kFile, ""},
        {"20240101/2024010112", "20240101120500.bin.bad", kFile, ""},
    };
    for (const Case& c : cases) {
        // Links run twice, the second time with two links to the same target. One link to its own
        // folder makes a walk that follows it go deeper; two double the paths at each level, which
        // the time limit would show.
        for (int link = 0; link < (c.type == kLink ? 2 : 1); ++link) {
            SCOPED_TRACE(std::string(c.in) + "/" + c.name);
            TempDir dir;
            const std::wstring root = dir.Root("r");
            const std::string native = WideToUtf8(root);
            MakeRecordFile(native, 7, 202401011200);
            const std::string other = MakeRecordFile(native, 8, 202401011200);
            std::ofstream(native + "keep.txt") << "the root's";
            std::filesystem::create_directories(dir.Path() + "/outside");
            std::ofstream(dir.Path() + "/outside/20240101130000.bin") << "not the store's";
            // The slash is added only when the entry lies below the camera folder, so an empty
            // first field does not give a doubled separator.
            const std::string entry = native + "XBRQ00000007/" + c.in + (c.in[0] ? "/" : "") + c.name;
            if (c.type == kFile) {
                std::ofstream(entry) << "x";
            } else if (c.type == kFolder) {
                std::filesystem::create_directory(entry);
                if (c.target[0] != '\0') {
                    std::ofstream(entry + "/" + c.target) << "x";
                }
            } else {
                // A relative target is resolved from the folder the link lies in, which is why the
                // number of steps up to the outside folder differs between the rows.
                std::filesystem::create_symlink(c.target, entry);
                if (link == 1) {  // a second link to the same
                    std::filesystem::create_symlink(c.target, entry + "z");
                }
            }
            // The iterator does not follow links to folders by default, so a link is noted as
            // itself and the loops among them do not make this walk endless.
            std::set<std::string> before;
            for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path())) {
                before.insert(e.path().string());
            }
            CSearchFunc* walker = CSearchFunc::GetInstance();

            EndsWithinASecond("the search", [&] {
                EXPECT_EQ(walker->ListCameras(root), (std::set<uint32_t>{7, 8}));
                // Expecting exactly one day, hour and file means a foreign entry can neither add a
                // result nor hide the real one.
                EXPECT_EQ(walker->ListRecordedFolders(root, 7, 0, kDayFolder), std::set<int64_t>{20240101});
                EXPECT_EQ(walker->ListFolders(root, 7, 20240101, kHourFolder), std::set<int64_t>{2024010112});
                std::set<std::wstring> names;
                walker->ListHourFiles(root, 7, 2024010112, 1, names);
                EXPECT_EQ(names, std::set<std::wstring>{L"20240101120000.bin"});
                EXPECT_TRUE(walker->ListLeftoverFiles(root, 7, 2024010112).empty());
                int64_t seconds = 0;
                EXPECT_TRUE(walker->GetLastTime(root, 7, seconds));
                EXPECT_EQ(SecondsToKey(seconds), 202401011200);
            });
            // The count covers the camera's one real minute, so entries that merely resemble
            // records must not be counted.
            EndsWithinASecond("the recovery", [&] { EXPECT_EQ(CloseLeftoversAndCount(root, 7).files, 1u); });
            EndsWithinASecond("the writer taking the root", [&] {
                CDiskManager::Instance()->SetManagePath({root});
                EXPECT_EQ(CDiskManager::Instance()->GetCurrentRoot(), root);
                // Released at once, so the steps after this one run without the root being held.
                CDiskManager::Destroy();
            });
            EndsWithinASecond("the cycling deletion", [&] {
                CDiskCamera camera(root, 7, true);
                EXPECT_TRUE(camera.Load());
                // The camera has a single minute to give; the limit of four ends the loop should
                // the removal go on reporting success.
                for (int i = 0; i < 4 && camera.RemoveOldestFile(); ++i) {
                }
            });
            EndsWithinASecond("the deletion task", [&] {
                // Minutes 0 to 59 cover the whole hour. The unforced removals come before the
                // forced ones below, so each kind meets the foreign entry while it is still in
                // place.
                walker->RemoveHourFiles({root}, 7, 2024010112, 0, 59, true);
                walker->RemoveFolder(root, 7, 2024010112, kDayFolder, false);
                walker->RemoveFolder(root, 7, 0, kCameraFolder, false);
            });
            EndsWithinASecond("a forced removal", [&] {
                walker->RemoveFolder(root, 7, 2024010112, kHourFolder, true);
                walker->RemoveFolder(root, 7, 2024010112, kDayFolder, true);
                // Even by force the camera folder cannot go, because the foreign entry is left
                // inside it; the call has to report that with false.
                EXPECT_FALSE(walker->RemoveFolder(root, 7, 0, kCameraFolder, true));
                // What is left must not count as a recording either, whatever its name looks like.
                EXPECT_FALSE(walker->HoldsRecordFile(CameraFolderPath(root, 7)));
            });

            // Only the camera's minute and the folders and files of the store around it went.
            for (const std::string& path : before) {
                // True for paths of camera 7 other than the entry, its second link and what lies
                // under the entry. Searching backwards from position 0 is a test for a prefix.
                const bool stores = path.find("/XBRQ00000007/") != std::string::npos && path != entry &&
                                    path != entry + "z" && path.rfind(entry + "/", 0) != 0;
                // The status is that of the link itself, so a link still counts as present when
                // the folder it pointed to has been removed.
                EXPECT_TRUE(stores || std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
            }
            EXPECT_TRUE(std::filesystem::exists(other));
        }
    }
}

// A store whose folders hold only what the store writes goes whole, configuration, the camera's
// name marker and the new files that replacements cut short left beside a name too.
TEST(SearchFunc, AForcedRemovalTakesEveryFileOfTheStore) {
    // The two rounds differ only in how the name marker comes about: by hand beside a configured
    // name, or through the call that sets a camera's name.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "a marker named by an earlier version" : "the marker");
        TempDir dir;
        const std::wstring root = dir.Root("r");
        const std::string camera = WideToUtf8(root) + "XBRQ00000007/";
        MakeRecordFile(WideToUtf8(root), 7, 202401011200);
        for (const char* file :
             {"dvr_xbrq.data.cfg", "20240101/dvr_xbrq_d.cfg", "dvr_xbrq.cfg.new",
              "20240101/dvr_xbrq_d.cfg.new", "20240101/2024010112/20240101120100_.bin.new"}) {
            std::ofstream{camera + file};
        }
        if (earlier) {
            {
                CCameraCfgParser config(root, 7);
                // The name has the digits of an hour key, so the marker could be mistaken for
                // something other than a name; the entry in the configuration is what ties the
                // file to the camera.
                config.AddName("202401010000", "2024010212");
            }
            std::ofstream{camera + "2024010212"};
        } else {
            // Also creates a file called like the camera, which the next check confirms; without
            // it the removal would have no marker to take.
            ASSERT_TRUE(UpdateCameraName(root, 7, "Camera 7"));  // the name files and the marker
            ASSERT_TRUE(std::filesystem::exists(camera + "Camera 7"));
        }
        EXPECT_TRUE(CSearchFunc::GetInstance()->RemoveFolder(root, 7, 0, kCameraFolder, true));
        // The camera folder itself must be gone, which it could not be if one of these files had
        // been left in it.
        EXPECT_FALSE(std::filesystem::exists(camera));
    }
}

// A store folder that is a link to a folder elsewhere: whatever walks or prunes the store, the
// files behind the link stay.
TEST(SearchFunc, NoRemovalReachesThroughALink) {
    using Walk = std::function<void(const std::wstring& root)>;
    // The lookup prunes folders without recordings on its way. The links it is given are later
    // than the only real minute, so a search for the last time has reason to look at them.
    Walk lastTime = [](const std::wstring& root) {
        int64_t seconds = 0;
        CSearchFunc::GetInstance()->GetLastTime(root, 7, seconds);
    };
    // Here the whole camera folder is the link, and loading the camera is the walk that could
    // clear it.
    Walk loadCamera = [](const std::wstring& root) {
        CDiskCamera camera(root, 8, true);
        camera.Load();
    };
    // Deletes by minute range, so the kept file in its row has a proper record name for that hour;
    // a file with any other name would prove nothing.
    Walk deleteHour = [](const std::wstring& root) {
        CSearchFunc::GetInstance()->RemoveHourFiles({root}, 7, 2024010113, 0, 59, true);
    };
    struct Case {
        const char* link;  // below the root
        // The notes are no recording, so to a pruning walk the linked folder looks empty, which is
        // the state in which it would be cleared.
        const char* kept;  // in the link's target
        Walk walk;
    } cases[] = {
        {"XBRQ00000007/20240101/2024010113", "notes.txt", lastTime},
        {"XBRQ00000007/20240102", "notes.txt", lastTime},
        {"XBRQ00000008", "notes.txt", loadCamera},
        {"XBRQ00000007/20240101/2024010113", "20240101130000.bin", deleteHour},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::wstring root = dir.Root("r");
        MakeRecordFile(WideToUtf8(root), 7, 202401011200);
        std::filesystem::create_directories(dir.Path() + "/elsewhere");
        std::ofstream(dir.Path() + "/elsewhere/" + c.kept) << "not the store's";
        // An absolute target, so the depth of the link below the root does not matter.
        std::filesystem::create_directory_symlink(dir.Path() + "/elsewhere", WideToUtf8(root) + c.link);
        c.walk(root);
        // The path goes to the target directly and not through the link: the link itself may go,
        // its files may not.
        EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/elsewhere/" + c.kept)) << c.link;
    }
}

TEST(SearchFunc, EventHoursAndHourFileRemovalOnRoots) {
    TempDir dir;
    std::vector<std::wstring> roots = {dir.Root("a"), dir.Root("b")};
    std::string a = WideToUtf8(roots[0]);
    std::string b = WideToUtf8(roots[1]);
    // Chosen around the range 10 to 19 removed below: both ends, one inside, the neighbours 9 and
    // 20, and the ends of the hour.
    for (int minute : {0, 9, 10, 15, 19, 20, 59}) {
        MakeRecordFile(a, 7, 202401011200 + minute);
    }
    MakeRecordFile(b, 7, 202401011212);
    // The mask 1 goes into the name, which gives 20240101130501.bin in the list further down.
    MakeRecordFile(b, 7, 202401011305, 1);
    {
        CDayCfgParser day(roots[0] + L"XBRQ00000007/20240101");
        // Mask 0 says that hour 12 on the first root has no events; the second root gets no such
        // entry.
        day.Set("2024010112", 1200, 0);  // recorded without events
    }
    CSearchFunc* walker = CSearchFunc::GetInstance();
    std::set<int64_t> all;
    std::set<int64_t> events;
    // The fifth argument selects the folders: 1 takes every recorded hour, 2 only hours that may
    // hold events. Results of all roots are merged into one set.
    ASSERT_TRUE(walker->ListFoldersOnRoots(roots, 7, 20240101, kHourFolder, 1, all));
    ASSERT_TRUE(walker->ListFoldersOnRoots(roots, 7, 20240101, kHourFolder, 2, events));
    EXPECT_EQ(all, (std::set<int64_t>{2024010112, 2024010113}));
    EXPECT_EQ(events, (std::set<int64_t>{2024010112, 2024010113}));  // root b knows no mask for 12
    // Asked alone, the first root has only hour 12, and its configured mask 0 rules that out.
    std::set<int64_t> onA = walker->ListFolders(roots[0], 7, 20240101, kHourFolder, 2);
    EXPECT_TRUE(onA.empty());

    // A range whose start lies after its end is refused, not swapped; the list below would be
    // shorter if it had removed anything.
    EXPECT_FALSE(walker->RemoveHourFiles(roots, 7, 2024010112, 19, 10, true));
    // Both ends belong to the range and it applies to each root: 10, 15 and 19 go on the first and
    // 12 on the second.
    EXPECT_TRUE(walker->RemoveHourFiles(roots, 7, 2024010112, 10, 19, true));
    std::vector<std::string> left;
    // Only the file names are compared, so files of both roots end up in one list.
    for (const std::string& path : ListFiles(dir.Path())) {
        left.push_back(std::filesystem::path(path).filename().string());
    }
    EXPECT_EQ(left,
              (std::vector<std::string>{"20240101120000.bin", "20240101120900.bin", "20240101122000.bin",
                                        "20240101125900.bin", "20240101130501.bin"}));
    EXPECT_FALSE(std::filesystem::exists(b + "XBRQ00000007/20240101/2024010112"));  // emptied on b

    std::set<uint32_t> cameras = {7, 8};
    // Narrows the set in place: camera 8 has no folder on either root and drops out.
    walker->FilterCamerasOnRoots(cameras, roots);
    EXPECT_EQ(cameras, std::set<uint32_t>{7});
}

}  // namespace
