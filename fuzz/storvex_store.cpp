// Storvex's readers on a crafted store: the first byte picks what reads it, the rest is cut into
// files (each behind a 32-bit length): a minute's record file, then the day file and the camera's
// three configuration files.
//   0, 1: playback reading forwards and backwards, with and without audio
//   2:    AVI conversion of the minute
//   3:    the day and camera configuration files read, changed and saved
//   4:    the store's walks (search, recovery, deletion, forced removal) with one more entry in the
//         hour named by the input: a file, a folder, or a link to the hour itself; a file of the
//         root that no walk may reach stays
//   5:    up to three entries the store never makes (links and hard links to a file and a folder
//         outside, fifos, a link to /dev/zero, folders, files) at the configuration, marker, day,
//         hour and minute names and at names that read as another day or hour, then the root taken
//         (recovery), the search, playback, a writer, cycling and removals: nothing outside changes
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "base/TextConv.h"
#include "fuzz/FuzzSupport.h"
#include "storage/aviconverter.h"
#include "storage/cfgfiles.h"
#include "storage/diskmanager.h"
#include "storage/graber.h"
#include "storage/recovery.h"
#include "storage/searchfunc.h"
#include "storage/tests/storetest.h"

using namespace Storvex;

namespace {

constexpr int32_t kNoon = 1704110400;  // 2024-01-01 12:00:00 UTC
constexpr uint32_t kCamera = 0x2a;
constexpr int64_t kMinute = 202401011200;

const std::string& Root() {
    static const std::string root = FuzzScratch() + "/store/";
    return root;
}

std::string CameraFolder() {
    return Root() + "XBRQ0000002a/";
}

void Read(bool backwards, bool audio) {
    const std::vector<std::wstring> roots = {Utf8ToWide(Root())};
    CGraber reader(kCamera, &roots);
    reader.SetAudio(audio);
    const StorTime start{kNoon, 0};
    const StorTime end{kNoon + 59, 999999};
    if (!reader.Open(1, backwards ? -1 : 1, start, end, backwards ? end : start)) {
        return;
    }
    std::vector<uint8_t> buffer(1 << 16);
    for (int i = 0; i < 2000; ++i) {
        uint8_t gap = 0;
        StorTime time{};
        if (reader.ReadFrame(buffer.data(), uint32_t(buffer.size()), gap, time) <= 0) {
            break;
        }
    }
}

void Convert() {
    const std::vector<std::wstring> roots = {Utf8ToWide(Root())};
    ConvertSettings settings;
    settings.destination = Utf8ToWide(FuzzScratch() + "/avi");
    std::filesystem::create_directories(FuzzScratch() + "/avi");
    CConverter converter(&roots, &settings, kCamera, L"Camera");
    if (!converter.Open({{kNoon, 0}, {kNoon + 59, 999999}})) {
        return;
    }
    std::vector<uint8_t> buffer(1 << 16);
    for (int i = 0; i < 2000; ++i) {
        int32_t length = 0;
        StorTime time{};
        bool newFile = false;
        if (!converter.ConvertNext(buffer.data(), uint32_t(buffer.size()), length, time, newFile) ||
            length == 0) {
            break;
        }
    }
    converter.ReleaseAVI();
}

void Configuration() {
    {
        CDayCfgParser day(Utf8ToWide(CameraFolder() + "20240101"));
        uint32_t total = 0;
        uint8_t mask = 0;
        day.Find("2024010112", total, mask);
        day.Set("2024010113", total + 1, mask);
    }
    CCameraCfgParser camera(Utf8ToWide(Root()), kCamera);
    std::string stamp;
    std::string name;
    for (size_t i = 0; i < camera.NameCount() && i < 64; ++i) {
        camera.GetName(i, stamp, name);
    }
    camera.AddName("20240101120000", "Camera");
    camera.SetTotals(camera.TotalSize() + 1, camera.FileCount() + 1);
    camera.Save();
}

// The entry kinds Walks makes.
enum EntryType : uint8_t { kFileEntry, kFolderEntry, kLinkEntry };

void Walks(FuzzInput& in) {
    // An entry name from the input, in characters a folder listing can give back, a backslash among
    // them (the drive layer reads it as a separator).
    const uint8_t type = in.U8() % 3;
    std::string name;
    for (uint8_t c : in.Take(24)) {
        name += "0123456789_.binBIN-\\"[c % 20];
    }
    const std::string hour = CameraFolder() + "20240101/2024010112/";
    std::error_code ec;
    if (!name.empty() && name != "." && name != "..") {
        if (type == kFileEntry) {
            const FuzzBytes bytes = in.Rest();
            FuzzWriteFile(hour + name, bytes.data(), bytes.size());
        } else if (type == kFolderEntry) {
            std::filesystem::create_directory(hour + name, ec);
        } else {
            std::filesystem::create_symlink(".", hour + name, ec);
        }
    }
    const std::string kept = Root() + "bin";  // what the name \..\..\..\bin in the hour would reach
    FuzzWriteFile(kept, nullptr, 0);
    const std::wstring root = Utf8ToWide(Root());
    storvex_test::WalkAsTheSearchDoes(root);
    CSearchFunc* walker = CSearchFunc::GetInstance();
    CountRecords(root, kCamera);
    walker->RemoveHourFiles({root}, kCamera, 2024010112, 0, 59, true);
    walker->RemoveFolder(root, kCamera, 0, kCameraFolder, true);
    if (!std::filesystem::exists(kept)) {
        __builtin_trap();  // a walk reached outside the camera's folders
    }
}

// Trees' places, below the camera folder, and what it makes there.
const char* const kPlaces[] = {
    "dvr_xbrq.cfg",
    "dvr_xbrq.name.cfg",
    "dvr_xbrq.data.cfg",
    "Camera",
    "Camera 42",
    "20240101/dvr_xbrq_d.cfg",
    "20240102/dvr_xbrq_d.cfg",
    "20240102",
    "20240102/2024010212",
    "20240101/2024010112",
    "20240102/2024010212/20240102120000_.bin",
    "20240101/2024010112/20240101120000_.bin",
    "20240101/2024010112/20240101120100.bin",
    "2024010",
    "20240101/202401011a",
    "20240103/2024010412/202401041200.bin",
    "20240102/2024010211/202401021100.bin",
};
enum TreeEntry : uint8_t {
    kTreeFile,
    kTreeFolder,
    kLinkToFile,
    kLinkToFolder,
    kHardLink,
    kFifo,
    kLinkToZero,
    kLinkToNothing
};
constexpr uint8_t kTreeEntries = 8;

const std::string& Outside() {
    static const std::string outside = FuzzScratch() + "/outside/";
    return outside;
}

// The outside folder's entries, links not followed, with a regular file's bytes.
std::map<std::string, std::pair<std::filesystem::file_type, FuzzBytes>> OutsideListing() {
    std::map<std::string, std::pair<std::filesystem::file_type, FuzzBytes>> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(Outside(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::filesystem::file_type type = it->symlink_status().type();
        out[it->path().string()] = {type, type == std::filesystem::file_type::regular
                                              ? FuzzReadFile(it->path().string())
                                              : FuzzBytes()};
    }
    return out;
}

// The store's closed minutes, by their names, links not followed.
std::set<std::string> Records() {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(Root(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->symlink_status().type() == std::filesystem::file_type::regular &&
            CSearchFunc::IsRecordFileName(Utf8ToWide(it->path().string()), 1)) {
            out.insert(it->path().string());
        }
    }
    return out;
}

void Trees(FuzzInput& in) {
    std::error_code ec;
    std::filesystem::remove_all(Outside(), ec);
    // Laid out as the store's folders would be, so that a walk through a link finds what it seeks.
    FuzzBytes closed(1200, 0);
    closed[0] = 0xB0;
    closed[1] = 0x04;
    closed[2] = 1;
    closed[4] = 1;
    for (const char* record : {"folder/202401011200.bin", "folder/2024010112/202401011200.bin",
                               "folder/202401011/202401011200.bin", "folder/2024010212/202401021200.bin"}) {
        FuzzWriteFile(Outside() + record, closed.data(), closed.size());
    }
    const uint8_t text[] = "not the store's";
    FuzzWriteFile(Outside() + "file", text, sizeof text);
    // A minute as a crash leaves it: open, with a torn record after its header.
    FuzzBytes leftover = closed;
    leftover[2] = 0;
    leftover.insert(leftover.end(), {1, 0, 0, 0, 0x40});
    FuzzWriteFile(Outside() + "leftover", leftover.data(), leftover.size());
    for (int i = 0; i < 3 && !in.Empty(); ++i) {
        const std::string at = CameraFolder() + kPlaces[in.U8() % (sizeof kPlaces / sizeof *kPlaces)];
        const uint8_t entry = in.U8() % kTreeEntries;
        std::filesystem::create_directories(std::filesystem::path(at).parent_path(), ec);
        std::filesystem::remove_all(at, ec);
        switch (entry) {
            case kTreeFile: {
                // Where an earlier entry made its folder something else, there is no file.
                const FuzzBytes bytes = in.Take(in.U8());
                std::ofstream(at, std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
                break;
            }
            case kTreeFolder:
                std::filesystem::create_directories(at, ec);
                break;
            case kLinkToFile:
                std::filesystem::create_symlink(Outside() + "file", at, ec);
                break;
            case kLinkToFolder:
                std::filesystem::create_symlink(Outside() + "folder", at, ec);
                break;
            case kHardLink:
                std::filesystem::create_hard_link(Outside() + "leftover", at, ec);
                break;
            case kFifo:
                ::mkfifo(at.c_str(), 0666);
                break;
            case kLinkToZero:
                std::filesystem::create_symlink("/dev/zero", at, ec);
                break;
            default:
                std::filesystem::create_symlink(Outside() + "new", at, ec);
                break;
        }
    }
    const auto before = OutsideListing();
    SetDiskSpaceSource([](const std::wstring&, uint64_t& freeBytes, uint64_t& totalBytes) {
        freeBytes = totalBytes = uint64_t{1} << 40;
        return true;
    });
    const std::wstring root = Utf8ToWide(Root());
    CDiskManager::Instance()->SetManagePath({root});
    CDiskManager::Instance()->GetCurrentRoot();  // taken: leftovers closed
    const std::set<std::string> records = Records();
    storvex_test::WalkAsTheSearchDoes(root);
    if (Records() != records) {
        __builtin_trap();  // a search removed a record
    }
    Read(false, true);
    storvex_test::RecordVideoAt(root, kCamera, "Camera", {kNoon + 86400, kNoon + 86430, kNoon + 86460});
    {
        CDiskCamera cycling(root, kCamera, true);
        cycling.Load();
        for (int i = 0; i < 4 && cycling.RemoveOldestFile(); ++i) {
        }
    }
    CSearchFunc* walker = CSearchFunc::GetInstance();
    walker->RemoveHourFiles({root}, kCamera, 2024010112, 0, 59, true);
    walker->RemoveFolder(root, kCamera, 0, kCameraFolder, true);
    CDiskManager::Destroy();
    SetDiskSpaceSource({});
    if (OutsideListing() != before ||
        std::filesystem::exists(std::filesystem::symlink_status(Outside() + "new"))) {
        __builtin_trap();  // the store reached outside its root
    }
}

void Append(FuzzBytes& out, const FuzzBytes& file) {
    const uint32_t n = uint32_t(file.size());
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), file.begin(), file.end());
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    using storvex_test::MakePacket;
    const std::string file = storvex_test::WriteRecordFile(Root(), kCamera, kMinute,
                                                           {{0, MakePacket(0x50, 0, 1)},
                                                            {200, MakePacket(0x50, 1, 1)},
                                                            {400, MakePacket(0x21, 0, 1)},
                                                            {3000, MakePacket(0x50, 0, 2)}});
    const FuzzBytes record = FuzzReadFile(file);
    {
        CDayCfgParser day(Utf8ToWide(CameraFolder() + "20240101"));
        day.Set("2024010112", 4096, 1);
    }
    {
        CCameraCfgParser camera(Utf8ToWide(Root()), kCamera);
        camera.AddName("20240101120000", "Camera 42");
        camera.SetTotals(4096, 1);
        camera.Save();
    }
    std::vector<FuzzBytes> seeds;
    for (uint8_t op = 0; op < 6; ++op) {
        FuzzBytes seed = {op};
        Append(seed, record);
        for (const char* name :
             {"20240101/dvr_xbrq_d.cfg", "dvr_xbrq.cfg", "dvr_xbrq.data.cfg", "dvr_xbrq.name.cfg"}) {
            Append(seed, FuzzReadFile(CameraFolder() + name));
        }
        seeds.push_back(seed);
    }
    // Odd entries in the hour: names that lead out of it or back into it, and links to it.
    const struct {
        EntryType type;
        std::vector<uint8_t> name;  // indices into Walks' characters: 19 a backslash, 11 ".", 12 "b"
    } odd[] = {
        {kFileEntry, {19, 11, 11, 19, 11, 11, 19, 11, 11, 19, 12, 13, 14}},
        {kFolderEntry, {19}},
        {kFolderEntry, {19, 11}},
        {kFolderEntry, {19, 11, 11}},
        {kLinkEntry, {12}},
        {kLinkEntry, {2, 0, 2, 4, 0, 1, 0, 1, 1, 2, 0, 5, 0, 0, 11, 12, 13, 14}},
    };
    for (const auto& entry : odd) {
        FuzzBytes seed = seeds[4];
        seed.push_back(entry.type);
        seed.insert(seed.end(), entry.name.begin(), entry.name.end());
        seeds.push_back(seed);
    }
    // Entries the store never makes at its own names: (place, entry) pairs as Trees reads them, a
    // file's length after its pair.
    const std::vector<uint8_t> trees[] = {
        {0, kLinkToFile},     {1, kHardLink},
        {2, kFifo},           {1, kLinkToZero},
        {5, kFifo},           {16, kTreeFile, 0, 6, kHardLink},
        {3, kLinkToNothing},  {3, kFifo},
        {7, kLinkToFolder},   {8, kLinkToFolder},
        {10, kLinkToNothing}, {10, kFifo},
        {11, kHardLink},      {13, kLinkToFolder, 14, kTreeFolder},
        {15, kTreeFile, 0},
    };
    for (const std::vector<uint8_t>& tree : trees) {
        FuzzBytes seed = seeds[5];
        seed.insert(seed.end(), tree.begin(), tree.end());
        seeds.push_back(seed);
    }
    std::filesystem::remove_all(Root());
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t op = in.U8();
    std::filesystem::remove_all(Root());
    const std::string minute = storvex_test::MakeRecordFile(Root(), kCamera, kMinute);
    const FuzzBytes record = in.Take(in.U32());
    FuzzWriteFile(minute, record.data(), record.size());
    for (const char* name :
         {"20240101/dvr_xbrq_d.cfg", "dvr_xbrq.cfg", "dvr_xbrq.data.cfg", "dvr_xbrq.name.cfg"}) {
        const FuzzBytes file = in.Take(in.U32());
        if (!file.empty()) {
            FuzzWriteFile(CameraFolder() + name, file.data(), file.size());
        }
    }
    switch (op % 6) {
        case 0:
        case 1:
            Read(op % 6 == 1, (op & 8) != 0);
            break;
        case 2:
            Convert();
            break;
        case 3:
            Configuration();
            break;
        case 4:
            Walks(in);
            break;
        default:
            Trees(in);
            break;
    }
    return 0;
}
