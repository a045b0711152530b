// storvex-record: recording one camera through the QST_ interface against a plain writer of the
// same record files (one write per record) in the same folder, on tmpfs and on disk. Figures:
// throughput and CPU per megabyte; the ratio is ours over the plain writer's CPU per megabyte.
// Frames go in as fast as they are taken; a paced run on tmpfs also gives them one a millisecond,
// which the recorder keeps up with as it does with cameras, and shows its anonymous memory. A
// second measure records 64 cameras of smaller frames at once in one recorder, on tmpfs and on
// disk, where every minute closes 64 files together.
#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/TextConv.h"
#include "bench/common/bench.h"
#include "platform/winmsg.h"
#include "storage/storvex.h"

namespace {

constexpr int kFramesPerSecond = 25;
constexpr int32_t kStart = 1704110400;  // 2024-01-01 12:00:00 UTC
constexpr double kTimeoutSeconds = 300;

// One camera's stream, or each of many cameras' (a sub-stream's frames).
struct Streams {
    int cameras;
    size_t frameBytes;
};
constexpr Streams kOneCamera = {1, 20000};
constexpr Streams kManyCameras = {64, 2500};

// A video packet as a server sends it: type, key flag, sequence, stamp, the 10-byte media data
// header, then filler up to the frame size.
std::vector<uint8_t> Packet(int index, size_t frameBytes) {
    std::vector<uint8_t> p(frameBytes, 0x5A);
    p[0] = 0x50;
    p[1] = index % kFramesPerSecond == 0 ? 0 : 1;
    p[2] = uint8_t(index >> 8);
    p[3] = uint8_t(index);
    p[8] = 10;
    return p;
}

int32_t Seconds(int index) {
    return kStart + index / kFramesPerSecond;
}
int32_t Micros(int index) {
    return (index % kFramesPerSecond) * (1000000 / kFramesPerSecond);
}

// Bytes of the record files below the folder, and whether one is still open.
uint64_t StoreBytes(const std::string& folder, bool& open) {
    uint64_t total = 0;
    open = false;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0) {
            total += it->file_size(ec);
            open = open || name.find("_.bin") != std::string::npos;
        }
    }
    return total;
}

struct NoSink : IRecordSink {
    void OnRecordStatus(IRecord*, const QSTErrorInfo* status) override {
        std::fprintf(stderr, "storvex-record: recorder status %d\n", status->code);
    }
};

// Between the frames of a paced run.
constexpr int kPaceMs = 1;

// anonKb: the process's anonymous memory once everything is on disk, the recorder still running.
bool RunOurs(const std::string& folder, const Streams& streams, int frames, bool paced, bench::Sample& sample,
             long& anonKb) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::wstring root = Utf8ToWide(folder + "/");
    const std::vector<uint8_t> key = Packet(0, streams.frameBytes);
    const std::vector<uint8_t> delta = Packet(1, streams.frameBytes);
    const double wall = bench::Now();
    const double cpu = bench::ProcessCpu();
    QST_InitQSTModule();
    const wchar_t* roots[] = {root.c_str()};
    QST_SetManagePath(roots, 1);
    std::vector<QSTCameraEntry> entries(size_t(streams.cameras), QSTCameraEntry{0, "Bench"});
    for (int camera = 0; camera < streams.cameras; ++camera) {
        entries[size_t(camera)].cameraId = uint32_t(camera + 1);
    }
    NoSink sink;
    IRecord* recorder = QST_CreateIRecord(entries.data(), streams.cameras, &sink);
    QSTStartParam param{};
    param.mode = QST_MODE_FLAGS;
    param.rate = int32_t(streams.frameBytes * kFramesPerSecond / 1000);
    bool ok = recorder != nullptr && recorder->Start(&param);
    uint64_t expected = 0;
    int minutes = 0;
    for (int i = 0; ok && i < frames; ++i) {
        const std::vector<uint8_t>& packet = i % kFramesPerSecond == 0 ? key : delta;
        for (const QSTCameraEntry& entry : entries) {
            QSTInputData input{};
            input.data = packet.data();
            input.length = uint32_t(packet.size());
            input.sec = Seconds(i);
            input.usec = Micros(i);
            input.cameraId = entry.cameraId;
            input.frameType = 1;
            while (ok && !recorder->InputData(&input)) {
                bench::PumpFor(1);  // the input queue is full: let the worker catch up
                ok = bench::Now() - wall < kTimeoutSeconds;
            }
            expected += 12 + packet.size();
        }
        if (paced) {
            bench::PumpFor(kPaceMs);
        }
        if (i % (60 * kFramesPerSecond) == 0) {
            ++minutes;
            expected += 1200 * uint64_t(streams.cameras);
        }
    }
    // Everything is on disk before the stop closes the last file.
    bool open = true;
    while (ok && StoreBytes(folder, open) != expected) {
        bench::PumpFor(5);
        ok = bench::Now() - wall < kTimeoutSeconds;
    }
    anonKb = bench::StatusValue("/proc/self/status", "RssAnon");
    ok = ok && recorder->Stop();
    while (ok && (StoreBytes(folder, open), open)) {
        bench::PumpFor(5);
        ok = bench::Now() - wall < kTimeoutSeconds;
    }
    QST_DelIRecord(recorder);
    QST_UninitQSTModule();
    sample = {bench::Now() - wall, bench::ProcessCpu() - cpu,
              double(frames) * double(streams.cameras) * double(streams.frameBytes) / 1e6};
    std::filesystem::remove_all(folder);
    return ok && minutes > 0;
}

// The same files written plainly: a header, one write per record, the header again at the end.
bool RunPlain(const std::string& folder, const Streams& streams, int frames, bool paced,
              bench::Sample& sample) {
    std::filesystem::remove_all(folder);
    const std::vector<uint8_t> key = Packet(0, streams.frameBytes);
    const std::vector<uint8_t> delta = Packet(1, streams.frameBytes);
    uint8_t header[1200] = {0xB0, 0x04, 0, 0, 1};
    const double wall = bench::Now();
    const double cpu = bench::ProcessCpu();
    struct File {
        std::string hour;
        std::string path;
        int fd = -1;
    };
    std::vector<File> files(size_t(streams.cameras));
    for (int camera = 0; camera < streams.cameras; ++camera) {
        char folderName[64];
        std::snprintf(folderName, sizeof folderName, "/XBRQ%08x/20240101/2024010112", camera + 1);
        files[size_t(camera)].hour = folder + folderName;
        std::filesystem::create_directories(files[size_t(camera)].hour);
    }
    bool ok = true;
    auto close = [&](File& file) {
        header[2] = 1;
        ok = ok && pwrite(file.fd, header, sizeof header, 0) == ssize_t(sizeof header) &&
             ::close(file.fd) == 0 &&
             std::rename(file.path.c_str(), (file.path.substr(0, file.path.size() - 7) + "00.bin").c_str()) ==
                 0;
    };
    for (int i = 0; ok && i < frames; ++i) {
        const std::vector<uint8_t>& packet = i % kFramesPerSecond == 0 ? key : delta;
        uint32_t head[3] = {1, uint32_t(packet.size()), uint32_t(Seconds(i) % 60 * 1000 + Micros(i) / 1000)};
        iovec parts[2] = {{head, sizeof head}, {const_cast<uint8_t*>(packet.data()), packet.size()}};
        for (File& file : files) {
            if (i % (60 * kFramesPerSecond) == 0) {
                if (file.fd >= 0) {
                    close(file);
                }
                char name[64];
                std::snprintf(name, sizeof name, "/2024010112%02d00_.bin",
                              (i / (60 * kFramesPerSecond)) % 60);
                file.path = file.hour + name;
                file.fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                header[2] = 0;
                ok = ok && file.fd >= 0 && write(file.fd, header, sizeof header) == ssize_t(sizeof header);
            }
            ok = ok && writev(file.fd, parts, 2) == ssize_t(sizeof head + packet.size());
        }
        if (paced) {
            poll(nullptr, 0, kPaceMs);
        }
    }
    for (File& file : files) {
        if (file.fd >= 0) {
            close(file);
        }
    }
    sample = {bench::Now() - wall, bench::ProcessCpu() - cpu,
              double(frames) * double(streams.cameras) * double(streams.frameBytes) / 1e6};
    std::filesystem::remove_all(folder);
    return ok;
}

struct Place {
    std::string label;
    std::string folder;
    bool paced;
};

// The median of three interleaved runs of ours and the plain writer at each place; the worst ratio
// of CPU per megabyte over the places that are not paced.
bool Measure(const Streams& streams, int frames, const std::vector<Place>& places, double& worst) {
    worst = 0;
    for (const Place& place : places) {
        // Three seconds of paced input are enough to go round the input queue.
        const int count = place.paced ? std::min(frames, 3000) : frames;
        std::vector<bench::Sample> ours(3), plain(3);
        std::vector<double> anonMb(3);
        for (int run = 0; run < 3; ++run) {
            long anonKb = 0;
            if (!RunOurs(place.folder + "-ours", streams, count, place.paced, ours[size_t(run)], anonKb) ||
                !RunPlain(place.folder + "-plain", streams, count, place.paced, plain[size_t(run)])) {
                std::fprintf(stderr, "storvex-record: a run on %s failed\n", place.folder.c_str());
                return false;
            }
            anonMb[size_t(run)] = double(anonKb) / 1024;
        }
        const bench::Sample a = bench::MedianOf(ours);
        const bench::Sample b = bench::MedianOf(plain);
        bench::PrintPair(place.label + " (" + place.folder + ")", "MB", ours, plain);
        const double ratio = a.CpuPer() / std::max(b.CpuPer(), 1e-9);
        if (place.paced) {
            std::printf("%s: CPU per MB %.2f of the plain writer's; anonymous memory at the end %.1f MB\n",
                        place.label.c_str(), ratio, bench::Median(anonMb));
        } else {
            worst = std::max(worst, ratio);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::ShortMode(argc, argv);
    // Folders of this process alone: two runs at once (two builds' tests) must not share one.
    const std::string own = "/storvex-bench-" + std::to_string(getpid());
    const Place tmpfs = {"tmpfs", "/dev/shm" + own, false};
    const Place disk = {"disk", "/var/tmp" + own, false};
    const Place paced = {"tmpfs paced", "/dev/shm" + own, true};

    // Ten minutes at 25 frames a second; a short run records two seconds.
    const int frames = quick ? 2 * kFramesPerSecond : 10 * 60 * kFramesPerSecond;
    std::printf("storvex-record: %d frames of %zu bytes at %d fps, median of 3 interleaved runs\n", frames,
                kOneCamera.frameBytes, kFramesPerSecond);
    double one = 0;
    if (!Measure(kOneCamera, frames,
                 quick ? std::vector<Place>{tmpfs, paced} : std::vector<Place>{tmpfs, disk, paced}, one)) {
        return 1;
    }
    // Two minutes and a second: 64 files close together at each minute while frames come in.
    const int manyFrames = quick ? 2 * kFramesPerSecond : (2 * 60 + 1) * kFramesPerSecond;
    std::printf("storvex-record: %d cameras, %d frames of %zu bytes each at %d fps\n", kManyCameras.cameras,
                manyFrames, kManyCameras.frameBytes, kFramesPerSecond);
    double many = 0;
    if (!Measure(kManyCameras, manyFrames,
                 quick ? std::vector<Place>{tmpfs} : std::vector<Place>{tmpfs, disk}, many)) {
        return 1;
    }
    bench::PrintRatio("1-camera", one, 2.0, true);
    // An eighth of the frame size: the work per record of the input queue and the writer weighs
    // eight times more per megabyte.
    bench::PrintRatio("64-cameras", many, 4.0, true);
    return 0;
}
