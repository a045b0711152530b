// Storvex's readers on a crafted store: the first byte picks what reads it, the rest is cut into
// files (each behind a 32-bit length): a minute's record file, then the day file and the camera's
// three configuration files.
//   0, 1: playback reading forwards and backwards, with and without audio
//   2:    AVI conversion of the minute
//   3:    the day and camera configuration files read, changed and saved
//   4:    the store's walks (search, recovery, deletion, forced removal) with one more entry in the
//         hour named by the input: a file, a folder, or a link to the hour itself; a file of the
//         root that no walk may reach stays
#include <set>
#include <string>

#include "base/TextConv.h"
#include "fuzz/FuzzSupport.h"
#include "storage/aviconverter.h"
#include "storage/cfgfiles.h"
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
    CSearchFunc* walker = CSearchFunc::GetInstance();
    for (uint32_t camera : walker->ListCameras(root)) {
        int64_t first = 0;
        int64_t last = 0;
        walker->GetFirstTime(root, camera, first);
        walker->GetLastTime(root, camera, last);
        for (int64_t day : walker->ListRecordedFolders(root, camera, 0, kDayFolder)) {
            for (int64_t hour : walker->ListFolders(root, camera, day, kHourFolder, 2)) {
                std::set<std::wstring> names;
                walker->ListHourFiles(root, camera, hour, 2, names);
                walker->ListLeftoverFiles(root, camera, hour);
            }
        }
    }
    CountRecords(root, kCamera);
    walker->RemoveHourFiles({root}, kCamera, 2024010112, 0, 59, true);
    walker->RemoveFolder(root, kCamera, 0, kCameraFolder, true);
    if (!std::filesystem::exists(kept)) {
        __builtin_trap();  // a walk reached outside the camera's folders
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
    for (uint8_t op = 0; op < 5; ++op) {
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
    switch (op % 5) {
        case 0:
        case 1:
            Read(op % 5 == 1, (op & 8) != 0);
            break;
        case 2:
            Convert();
            break;
        case 3:
            Configuration();
            break;
        default:
            Walks(in);
            break;
    }
    return 0;
}
