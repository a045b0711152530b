#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "storage/cfgfiles.h"
#include "storage/diskmanager.h"
#include "storage/graber.h"
#include "storage/recovery.h"
#include "storage/searchfunc.h"
#include "storage/storeaccess.h"
#include "storage/tests/storetest.h"

using namespace Storvex;
using storvex_test::ClosedFiles;
using storvex_test::EndsWithinASecond;
using storvex_test::MakePacket;
using storvex_test::RecordVideoAt;
using storvex_test::TempDir;
using storvex_test::WalkAsTheSearchDoes;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCamera = 5;
constexpr int32_t kSecondDayNoon = storvex_test::kNoon + 86400;  // 2024-01-02 12:00, the writer's

// Every entry below the folder, links not followed: its kind, and a regular file's bytes when asked.
using Listed = std::map<std::string, std::pair<fs::file_type, std::vector<uint8_t>>>;
Listed Listing(const std::string& folder, bool bytes = true) {
    Listed out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::file_type type = it->symlink_status().type();
        out[it->path().string()] = {type, bytes && type == fs::file_type::regular
                                              ? storvex_test::ReadAll(it->path().string())
                                              : std::vector<uint8_t>()};
    }
    return out;
}

// The closed record files of the store, by the names the store gives them.
std::set<std::string> Records(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& [path, entry] : Listing(folder, false)) {
        if (entry.first == fs::file_type::regular && CSearchFunc::IsRecordFileName(Utf8ToWide(path), 1)) {
            out.insert(path);
        }
    }
    return out;
}

// A record file's header: closed, or as a crash leaves it with a torn record after it.
std::string RecordBytes(bool closed) {
    std::string bytes(1200, '\0');
    bytes[0] = '\xB0';
    bytes[1] = '\x04';
    bytes[2] = closed ? 1 : 0;
    bytes[4] = 1;
    return closed ? bytes : bytes + std::string("\x01\0\0\0\x40", 5);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every volume has room for whatever the store writes.
void UseRoomyVolumes() {
    SetDiskSpaceSource([](const std::wstring&, uint64_t& freeBytes, uint64_t& totalBytes) {
        freeBytes = 50000 * storvex_test::kMB;
        totalBytes = 100000 * storvex_test::kMB;
        return true;
    });
}

enum Make { kLink, kHardLink, kFifo, kFolder, kRecord, kEmptyFile, kHugeFile };

// An entry made at a name below the root; a link's or a hard link's target is below the test's
// folder unless it is absolute.
struct Entry {
    const char* at;
    Make make;
    const char* target;
};

// A test's folder: the store's root "store/" and beside it "outside/", laid out as the store's own
// folders would be so that a walk through a link would find what it looks for.
class Tree {
public:
    Tree() {
        root_ = dir_.Root("store");
        for (const char* record :
             {"folder/202401011200.bin", "folder/2024010112/202401011200.bin",
              "folder/202401011/202401011200.bin", "folder/2024010212/202401021200.bin"}) {
            WriteFile(Outside() + record, RecordBytes(true));
        }
        WriteFile(Outside() + "folder/dvr_xbrq_d.cfg", std::string("L\0\0\0\0\0\0\0\0N\0\0", 12));
        WriteFile(Outside() + "file", "not the store's");
        WriteFile(Outside() + "leftover", RecordBytes(false));
    }
    const std::wstring& Root() const { return root_; }
    std::string Native() const { return WideToUtf8(root_); }
    std::string Outside() const { return dir_.Path() + "/outside/"; }

    void Make(const Entry& entry) const {
        const std::string at = Native() + entry.at;
        const std::string target = entry.target == nullptr || entry.target[0] == '/'
                                       ? (entry.target ? entry.target : "")
                                       : dir_.Path() + "/" + entry.target;
        fs::create_directories(fs::path(at).parent_path());
        std::error_code ec;
        fs::remove_all(at, ec);
        switch (entry.make) {
            case kLink:
                fs::create_symlink(target, at);
                break;
            case kHardLink:
                fs::create_hard_link(target, at);
                break;
            case kFifo:
                ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0) << at;
                break;
            case kFolder:
                fs::create_directories(at);
                break;
            case kRecord:
                WriteFile(at, RecordBytes(true));
                break;
            case kEmptyFile:
                WriteFile(at, "");
                break;
            case kHugeFile:
                // Far more than a file of its kind can hold, and still on no disk.
                WriteFile(at, "N\xff\xff");
                fs::resize_file(at, uintmax_t{1} << 30);
                break;
        }
    }

private:
    TempDir dir_;
    std::wstring root_;
};

// Whatever sits at a store name, the one way in opens nothing but a regular file there, reaches
// nothing through a link, never waits on the entry and changes nothing outside. A file with
// another link is read, removed or replaced by name, an update a copy that takes the name, never
// written in place.
TEST(StoreAccess, NothingButARegularFileOfTheStoreIsOpened) {
    const char* const kName = "XBRQ00000001/20240101/2024010112/20240101120000_.bin";
    struct Expected {
        bool read, update, replace, create, remove, rename;
        bool folderBeside = true;  // a folder can be made in the entry's folder
    };
    const struct Case {
        const char* what;
        std::vector<Entry> entries;
        Expected expected;
    } cases[] = {
        {"a regular file", {{kName, kRecord, nullptr}}, {true, true, true, false, true, true}},
        {"a link to a file outside", {{kName, kLink, "outside/file"}}, {}},
        {"a hard link to a file outside",
         {{kName, kHardLink, "outside/file"}},
         {true, true, true, false, true, true}},
        {"a fifo", {{kName, kFifo, nullptr}}, {}},
        {"a link to /dev/zero", {{kName, kLink, "/dev/zero"}}, {}},
        {"a link to a missing file outside", {{kName, kLink, "outside/new"}}, {}},
        {"a file below an hour folder that is a link",
         {{"XBRQ00000001/20240101/2024010112", kLink, "outside/folder"},
          {"../outside/folder/20240101120000_.bin", kRecord, nullptr}},
         {false, false, false, false, false, false, false}},
    };
    using Operation = std::function<bool(const std::wstring& path)>;
    const struct {
        const char* name;
        bool Expected::*expected;
        Operation run;
    } operations[] = {
        {"read", &Expected::read,
         [](const std::wstring& path) { return !ReadStoreFile(path, 2000).empty(); }},
        {"update", &Expected::update,
         [](const std::wstring& path) {
             const int fd = OpenStoreFile(path, StoreOpen::kUpdate);
             return fd >= 0 && ::pwrite(fd, "Z", 1, 0) == 1 && ::close(fd) == 0;
         }},
        {"replace", &Expected::replace,
         [](const std::wstring& path) {
             return ReplaceStoreFile(
                 path, [](int fd) { return ::write(fd, "Z", 1) == 1; }, true);
         }},
        {"create", &Expected::create,
         [](const std::wstring& path) {
             const int fd = OpenStoreFile(path, StoreOpen::kCreate);
             return fd >= 0 && ::close(fd) == 0;
         }},
        {"remove", &Expected::remove, [](const std::wstring& path) { return RemoveStoreFile(path); }},
        {"rename", &Expected::rename,
         [](const std::wstring& path) {
             return RenameStoreFile(path, path.substr(0, path.size() - 7) + L"00.bin");
         }},
    };
    for (const Case& c : cases) {
        // Only folders on the way are resolved in two ways; the entry itself always by its name.
        for (int resolution = 0; resolution < (c.expected.folderBeside ? 1 : 2); ++resolution) {
            const bool nameByName = resolution == 1;
            SetNameByNameResolution(nameByName);
            for (const auto& operation : operations) {
                SCOPED_TRACE(std::string(c.what) + ", " + operation.name +
                             (nameByName ? ", name by name" : ""));
                Tree tree;
                for (const Entry& entry : c.entries) {
                    tree.Make(entry);
                }
                const auto outside = Listing(tree.Outside());
                const std::wstring path = tree.Root() + Utf8ToWide(kName);
                bool done = false;
                EndsWithinASecond(operation.name, [&] { done = operation.run(path); });
                EXPECT_EQ(done, c.expected.*operation.expected);
                EXPECT_EQ(Listing(tree.Outside()), outside);
                // No folder is made through a link either.
                EXPECT_EQ(MakeStoreFolder(tree.Root() + L"XBRQ00000001/20240101/2024010112/2024010112"),
                          c.expected.folderBeside);
                EXPECT_EQ(Listing(tree.Outside()), outside);
            }
        }
    }
    SetNameByNameResolution(false);
}

// While the store writes a name, a second thread keeps putting a hard link to a file outside there
// for a moment at a time: link it beside the name, rename it over the name, remove it. Whatever the
// store opens in between, the outside file keeps its content; once the thread stops, the store
// does its work as ever.
TEST(StoreAccess, AHardLinkPutAtANameForAMomentIsNeverWritten) {
    constexpr int64_t kHour = 2024010212;
    constexpr const char* kMinuteName = "20240102120000_.bin";
    struct Row {
        const char* what;
        const char* folder;  // below the root
        const char* name;
        std::function<bool(const std::wstring& root, int attempt)> write;  // true when done
    };
    auto totals = [](const std::wstring& root, int attempt) {
        {
            CCameraCfgParser config(root, kCamera);
            config.SetTotals(uint64_t(attempt) << 20, uint32_t(attempt));
        }
        CCameraCfgParser saved(root, kCamera);
        return saved.TotalsValid() && saved.FileCount() == uint32_t(attempt);
    };
    const Row rows[] = {
        {"the name file", "XBRQ00000005", "dvr_xbrq.name.cfg",
         [](const std::wstring& root, int attempt) {
             const std::string name = attempt % 2 == 0 ? "Lobby" : "Hall";
             {
                 CCameraCfgParser config(root, kCamera);
                 config.AddName("202401021200", name);
             }
             CCameraCfgParser saved(root, kCamera);
             std::string stamp;
             std::string last;
             return saved.GetName(saved.NameCount() - 1, stamp, last) && last == name;
         }},
        {"the totals file", "XBRQ00000005", "dvr_xbrq.data.cfg", totals},
        {"the camera file", "XBRQ00000005", "dvr_xbrq.cfg", totals},
        {"the day file", "XBRQ00000005/20240102", "dvr_xbrq_d.cfg",
         [](const std::wstring& root, int attempt) {
             const std::wstring day = root + L"XBRQ00000005/20240102";
             {
                 CDayCfgParser config(day);
                 config.Set(std::to_string(kHour), uint32_t(attempt), 1);
             }
             CDayCfgParser saved(day);
             uint32_t total = 0;
             uint8_t mask = 0;
             return saved.Find(std::to_string(kHour), total, mask) && total == uint32_t(attempt);
         }},
        {"the minute a writer opens", "XBRQ00000005/20240102/2024010212", kMinuteName,
         [](const std::wstring& root, int) {
             const std::string hour = WideToUtf8(root) + "XBRQ00000005/20240102/2024010212/";
             for (const std::string& closed : ClosedFiles(hour)) {
                 fs::remove(closed);
             }
             RecordVideoAt(root, kCamera, "Lobby", {kSecondDayNoon});
             return ClosedFiles(hour).size() == 1;
         }},
        {"a minute a camera's next writer goes on with", "XBRQ00000005/20240102/2024010212",
         "20240102120000.bin",
         [](const std::wstring& root, int) {
             // A name the swap took from the writer leaves the minute's files in any state.
             const std::string hour = WideToUtf8(root) + "XBRQ00000005/20240102/2024010212/";
             for (const std::string& file : ListFiles(hour)) {
                 fs::remove(file);
             }
             RecordVideoAt(root, kCamera, "Lobby", {kSecondDayNoon});
             RecordVideoAt(root, kCamera, "Lobby", {kSecondDayNoon + 5});
             return ClosedFiles(hour).size() == 1;
         }},
        {"a leftover minute a recovery closes", "XBRQ00000005/20240102/2024010212", kMinuteName,
         [](const std::wstring& root, int) {
             const std::string hour = WideToUtf8(root) + "XBRQ00000005/20240102/2024010212/";
             for (const std::string& closed : ClosedFiles(hour)) {
                 fs::remove(closed);
             }
             // Left by a writer that stopped in the middle of a record; put there by name only.
             WriteFile(hour + ".leftover", RecordBytes(false));
             fs::rename(hour + ".leftover", hour + kMinuteName);
             return CloseLeftoverFile(root, kCamera, kHour, Utf8ToWide(kMinuteName));
         }},
    };
    UseRoomyVolumes();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Tree tree;
        CDiskManager::Instance()->SetManagePath({tree.Root()});
        ASSERT_EQ(CDiskManager::Instance()->GetCurrentRoot(), tree.Root());
        const std::string folder = tree.Native() + row.folder + "/";
        fs::create_directories(folder);
        // A file a recovery would take for a leftover, and more than any configuration file holds.
        const std::string outside = tree.Outside() + "leftover";
        WriteFile(outside, RecordBytes(false) + std::string(4096, 'x'));
        const std::vector<uint8_t> content = storvex_test::ReadAll(outside);
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            const std::string beside = folder + ".swap";
            const std::string at = folder + row.name;
            while (!stop) {
                if (::link(outside.c_str(), beside.c_str()) == 0) {
                    ::rename(beside.c_str(), at.c_str());
                    ::unlink(at.c_str());
                }
            }
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        int attempts = 0;
        while (attempts < 5000 && std::chrono::steady_clock::now() < end) {
            row.write(tree.Root(), ++attempts);
        }
        stop = true;
        swapper.join();
        EXPECT_EQ(storvex_test::ReadAll(outside), content) << "after " << attempts << " attempts";
        EXPECT_TRUE(row.write(tree.Root(), ++attempts));
        CDiskManager::Destroy();
    }
    SetDiskSpaceSource({});
}

// A camera, day or hour folder that is a link to a copy of the store's folder elsewhere lists as
// nothing, nothing below it is reached, and every listing of the store sees nothing behind it,
// however names are resolved.
TEST(StoreAccess, TheListingFollowsNoLink) {
    const char* const kLinked[] = {"XBRQ00000001", "XBRQ00000001/20240101",
                                   "XBRQ00000001/20240101/2024010112"};
    const std::wstring kMinute = L"XBRQ00000001/20240101/2024010112/202401011200.bin";
    for (bool nameByName : {false, true}) {
        SetNameByNameResolution(nameByName);
        for (const char* linked : kLinked) {
            SCOPED_TRACE(std::string(linked) + (nameByName ? ", name by name" : ""));
            Tree tree;
            const std::string copy = tree.Outside() + "copy/";
            storvex_test::MakeRecordFile(copy, 1, 202401011200);
            storvex_test::MakeRecordFile(tree.Native(), 1, 202401011200);
            fs::remove_all(tree.Native() + linked);
            fs::create_directory_symlink(copy + linked, tree.Native() + linked);
            const std::wstring root = tree.Root();
            EXPECT_EQ(ListStoreFolder(root + Utf8ToWide(linked), [](const char*, unsigned char) {}), ELOOP);
            struct stat info {};
            EXPECT_FALSE(StatStoreEntry(root + kMinute, info));
            EXPECT_TRUE(ReadStoreFile(root + kMinute, 2000).empty());
            CSearchFunc* walker = CSearchFunc::GetInstance();
            EXPECT_TRUE(walker->ListCameras(root).empty());
            EXPECT_TRUE(walker->ListRecordedFolders(root, 1, 0, kDayFolder).empty());
            EXPECT_TRUE(walker->ListRecordedFolders(root, 1, 20240101, kHourFolder).empty());
            std::set<std::wstring> names;
            walker->ListHourFiles(root, 1, 2024010112, 1, names);
            EXPECT_TRUE(names.empty());
        }
    }
    SetNameByNameResolution(false);
}

// One camera's day folder is a link to another camera's, inside the root, where a resolution kept
// beneath the root alone would follow it: no walk, writer or removal of the linked camera reaches
// the other camera's minutes, however names are resolved.
TEST(StoreAccess, ALinkInsideTheRootIsNotFollowed) {
    UseRoomyVolumes();
    for (bool nameByName : {false, true}) {
        SCOPED_TRACE(nameByName ? "name by name" : "at once");
        SetNameByNameResolution(nameByName);
        TempDir dir;
        const std::wstring root = dir.Root("store");
        const std::string native = WideToUtf8(root);
        storvex_test::MakeRecordFile(native, 1, 202401011200);
        fs::create_directories(native + "XBRQ00000005");
        fs::create_directory_symlink("../XBRQ00000001/20240101", native + "XBRQ00000005/20240101");
        const std::string linked = native + "XBRQ00000001/20240101";
        const auto other = Listing(linked);
        CDiskManager::Instance()->SetManagePath({root});
        ASSERT_EQ(CDiskManager::Instance()->GetCurrentRoot(), root);

        CSearchFunc* walker = CSearchFunc::GetInstance();
        EXPECT_EQ(walker->ListCameras(root), std::set<uint32_t>{1});
        EXPECT_TRUE(walker->ListFolders(root, kCamera, 0, kDayFolder).empty());
        std::set<std::wstring> names;
        EXPECT_FALSE(walker->ListHourFiles(root, kCamera, 2024010112, 1, names));
        WalkAsTheSearchDoes(root);
        EXPECT_EQ(Listing(linked), other) << "a walk";
        RecordVideoAt(root, kCamera, "Lobby", {storvex_test::kNoon, storvex_test::kNoon + 60});
        EXPECT_EQ(Listing(linked), other) << "the writer";
        walker->RemoveHourFiles({root}, kCamera, 2024010112, 0, 59, true);
        walker->RemoveFolder(root, kCamera, 2024010112, kDayFolder, true);
        walker->RemoveFolder(root, kCamera, 0, kCameraFolder, true);
        EXPECT_EQ(Listing(linked), other) << "a removal";
        EXPECT_TRUE(fs::is_symlink(native + "XBRQ00000005/20240101"));
        CDiskManager::Destroy();
    }
    SetNameByNameResolution(false);
    SetDiskSpaceSource({});
}

// Store trees with entries the store never makes, at the configuration, day, hour and minute
// names, beside a recorder and every walk of the store (recovery when the root is taken, the
// search, playback, the writer, cycling, the deletion task, a forced removal): nothing outside the
// store changes, nothing waits more than a second, memory stays bounded, no record goes by a
// search, and what the store does not know as its own stays.
TEST(StoreTrees, NothingOutsideTheStoreChanges) {
    const struct Row {
        const char* what;
        std::vector<Entry> entries;
        std::vector<const char*> kept;  // below the root
    } rows[] = {
        {"camera file, a link to a file outside", {{"XBRQ00000005/dvr_xbrq.cfg", kLink, "outside/file"}}, {}},
        {"name file, a link to a file outside",
         {{"XBRQ00000005/dvr_xbrq.name.cfg", kLink, "outside/file"}},
         {}},
        {"totals file, a link to a file outside",
         {{"XBRQ00000005/dvr_xbrq.data.cfg", kLink, "outside/file"}},
         {}},
        {"camera file, a hard link", {{"XBRQ00000005/dvr_xbrq.cfg", kHardLink, "outside/file"}}, {}},
        {"name file, a hard link", {{"XBRQ00000005/dvr_xbrq.name.cfg", kHardLink, "outside/file"}}, {}},
        {"totals file, a hard link", {{"XBRQ00000005/dvr_xbrq.data.cfg", kHardLink, "outside/file"}}, {}},
        {"camera file, a fifo", {{"XBRQ00000005/dvr_xbrq.cfg", kFifo, nullptr}}, {}},
        {"name file, a fifo", {{"XBRQ00000005/dvr_xbrq.name.cfg", kFifo, nullptr}}, {}},
        {"totals file, a fifo", {{"XBRQ00000005/dvr_xbrq.data.cfg", kFifo, nullptr}}, {}},
        {"name file, a link to /dev/zero", {{"XBRQ00000005/dvr_xbrq.name.cfg", kLink, "/dev/zero"}}, {}},
        {"name file larger than any", {{"XBRQ00000005/dvr_xbrq.name.cfg", kHugeFile, nullptr}}, {}},
        {"day files, links to a file outside",
         {{"XBRQ00000005/20240101/dvr_xbrq_d.cfg", kLink, "outside/file"},
          {"XBRQ00000005/20240102/dvr_xbrq_d.cfg", kLink, "outside/file"},
          {"XBRQ00000005/20240102/2024010211/202401021100.bin", kRecord, nullptr}},
         {}},
        {"day files, hard links",
         {{"XBRQ00000005/20240101/dvr_xbrq_d.cfg", kHardLink, "outside/file"},
          {"XBRQ00000005/20240102/dvr_xbrq_d.cfg", kHardLink, "outside/file"},
          {"XBRQ00000005/20240102/2024010211/202401021100.bin", kRecord, nullptr}},
         {}},
        {"day files, fifos",
         {{"XBRQ00000005/20240101/dvr_xbrq_d.cfg", kFifo, nullptr},
          {"XBRQ00000005/20240102/dvr_xbrq_d.cfg", kFifo, nullptr},
          {"XBRQ00000005/20240102/2024010211/202401021100.bin", kRecord, nullptr}},
         {}},
        {"day files, links to /dev/zero",
         {{"XBRQ00000005/20240101/dvr_xbrq_d.cfg", kLink, "/dev/zero"},
          {"XBRQ00000005/20240102/dvr_xbrq_d.cfg", kLink, "/dev/zero"},
          {"XBRQ00000005/20240102/2024010211/202401021100.bin", kRecord, nullptr}},
         {}},
        {"the new name's marker, a link to a missing file outside",
         {{"XBRQ00000005/Lobby", kLink, "outside/new"}},
         {}},
        {"the new name's marker, a fifo", {{"XBRQ00000005/Lobby", kFifo, nullptr}}, {}},
        {"the old name's marker, a link to a file outside",
         {{"XBRQ00000005/Hall", kLink, "outside/file"}},
         {}},
        {"the writer's day, a link to a folder outside",
         {{"XBRQ00000005/20240102", kLink, "outside/folder"}},
         {}},
        {"the writer's day, a fifo", {{"XBRQ00000005/20240102", kFifo, nullptr}}, {}},
        {"the writer's hour, a link to a folder outside",
         {{"XBRQ00000005/20240102/2024010212", kLink, "outside/folder"}},
         {}},
        {"the writer's hour, a fifo", {{"XBRQ00000005/20240102/2024010212", kFifo, nullptr}}, {}},
        {"the writer's minute, a link to a missing file outside",
         {{"XBRQ00000005/20240102/2024010212/20240102120000_.bin", kLink, "outside/new"}},
         {}},
        {"the writer's minute, a fifo",
         {{"XBRQ00000005/20240102/2024010212/20240102120000_.bin", kFifo, nullptr}},
         {}},
        {"a leftover minute, a hard link to a file outside",
         {{"XBRQ00000005/20240102/2024010212/20240102120000_.bin", kHardLink, "outside/leftover"}},
         {}},
        {"a closed minute, a link to a record outside",
         {{"XBRQ00000005/20240101/2024010111/202401011101.bin", kLink, "outside/folder/202401011200.bin"}},
         {}},
        {"a closed minute, a link to /dev/zero",
         {{"XBRQ00000005/20240101/2024010111/202401011101.bin", kLink, "/dev/zero"}},
         {}},
        {"a closed minute, a hard link to a record outside",
         {{"XBRQ00000005/20240101/2024010111/202401011101.bin", kHardLink,
           "outside/folder/202401011200.bin"}},
         {}},
        {"an hour with hexadecimal letters beside a link named as it reads",
         {{"XBRQ00000005/20240101/202401011a", kFolder, nullptr},
          {"XBRQ00000005/2024010", kLink, "outside/folder"}},
         {}},
        {"a day with hexadecimal letters beside a link named as it reads",
         {{"XBRQ00000005/2024010a/2024010a12", kFolder, nullptr},
          {"XBRQ00000005/2024010", kLink, "outside/folder"}},
         {}},
        {"a closed minute under another day's folder",
         {{"XBRQ00000005/20240103/2024010412/202401041200.bin", kRecord, nullptr}},
         {"XBRQ00000005/20240103/2024010412/202401041200.bin"}},
        {"an empty file that is not the camera's marker",
         {{"XBRQ00000005/notes", kEmptyFile, nullptr}},
         {"XBRQ00000005/notes"}},
    };
    struct Walk {
        const char* name;
        bool search;  // removes no record
        std::function<void(const std::wstring& root)> run;
    };
    const Walk walks[] = {
        {"recovery as the root is taken", false,
         [](const std::wstring& root) {
             CDiskManager::Instance()->SetManagePath({root});
             CDiskManager::Instance()->GetCurrentRoot();
         }},
        {"the search", true, [](const std::wstring& root) { WalkAsTheSearchDoes(root); }},
        {"playback", false,
         [](const std::wstring& root) {
             const std::vector<std::wstring> roots = {root};
             CGraber reader(kCamera, &roots);
             const StorTime start{storvex_test::kNoon - 3600, 0};
             if (reader.Open(1, 1, start, {storvex_test::kNoon + 3 * 86400, 0}, start)) {
                 std::vector<uint8_t> buffer(1 << 16);
                 uint8_t gap = 0;
                 StorTime time{};
                 for (int i = 0;
                      i < 50 && reader.ReadFrame(buffer.data(), uint32_t(buffer.size()), gap, time) > 0;
                      ++i) {
                 }
             }
         }},
        {"the writer", false,
         [](const std::wstring& root) {
             RecordVideoAt(root, kCamera, "Lobby",
                           {kSecondDayNoon, kSecondDayNoon + 30, kSecondDayNoon + 60, kSecondDayNoon + 120});
         }},
        {"cycling", false,
         [](const std::wstring& root) {
             CDiskCamera camera(root, kCamera, true);
             camera.Load();
             for (int i = 0; i < 8 && camera.RemoveOldestFile(); ++i) {
             }
         }},
        {"the deletion task", false,
         [](const std::wstring& root) {
             CSearchFunc* walker = CSearchFunc::GetInstance();
             for (int64_t day : walker->ListFolders(root, kCamera, 0, kDayFolder)) {
                 for (int64_t hour : walker->ListFolders(root, kCamera, day, kHourFolder)) {
                     walker->RemoveHourFiles({root}, kCamera, hour, 0, 59, true);
                     walker->RemoveFolder(root, kCamera, hour, kDayFolder, false);
                 }
             }
             walker->RemoveFolder(root, kCamera, 0, kCameraFolder, false);
         }},
        {"a forced removal", false,
         [](const std::wstring& root) {
             CSearchFunc::GetInstance()->RemoveFolder(root, kCamera, 0, kCameraFolder, true);
         }},
    };
    UseRoomyVolumes();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Tree tree;
        // The store as a recorder left it: camera 5 named "Hall", with a minute of 11:00.
        storvex_test::WriteRecordFile(tree.Native(), kCamera, 202401011100, {{0, MakePacket(0x50, 0, 1)}});
        ASSERT_TRUE(UpdateCameraName(tree.Root(), kCamera, "Hall"));
        for (const Entry& entry : row.entries) {
            tree.Make(entry);
        }
        const auto outside = Listing(tree.Outside());
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        for (const Walk& walk : walks) {
            const std::set<std::string> records = Records(tree.Native());
            EndsWithinASecond(walk.name, [&] { walk.run(tree.Root()); });
            if (walk.search) {
                EXPECT_EQ(Records(tree.Native()), records) << walk.name;
            }
            EXPECT_EQ(Listing(tree.Outside()), outside) << walk.name;
        }
        CDiskManager::Destroy();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // In KiB: far below what reading a file whole takes, well above the freed buffers that
        // a sanitizer holds back.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 512 * 1024);
        EXPECT_FALSE(fs::exists(tree.Outside() + "new"));
        for (const char* kept : row.kept) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(tree.Native() + kept))) << kept;
        }
    }
    SetDiskSpaceSource({});
}

}  // namespace
