// storvexctl: a small command-line front of the storage library, used by scripts.
//
//   storvexctl record --root R --camera ID --start "YYYY-MM-DD HH:MM:SS" --minutes N
//                     [--codec mpeg4|h264] [--audio]
//   storvexctl search --root R [--camera ID] [--day YYYYMMDD]
//   storvexctl play --root R --camera ID --from T --to T [--speed S]
//   storvexctl convert --root R --camera ID --from T --to T --out DIR
//   storvexctl delete --root R --camera ID --from T --to T
// Times T are "YYYY-MM-DD HH:MM:SS" in UTC. A negative speed plays key frames backwards from --to.
#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/TextConv.h"
#include "platform/byteorder.h"
#include "platform/dynlib.h"
#include "platform/winmsg.h"
#include "storage/storvex.h"
#include "tools/storvexctl/framegen.h"

namespace {

constexpr int kFramesPerSecond = 5;
// As a server sends it: groups of 15 frames, each a key frame and 14 frames numbered 1 to 14.
constexpr int kKeyFrameEvery = 15;
constexpr int kWidth = 176;
constexpr int kHeight = 144;
constexpr size_t kAudioBytes = 160;
constexpr auto kTimeout = std::chrono::seconds(120);

int Usage() {
    std::fprintf(stderr,
                 "usage: storvexctl record --root R --camera ID --start \"YYYY-MM-DD HH:MM:SS\" --minutes N "
                 "[--codec mpeg4|h264] [--audio]\n"
                 "       storvexctl search --root R [--camera ID] [--day YYYYMMDD]\n"
                 "       storvexctl play --root R --camera ID --from T --to T [--speed S]\n"
                 "       storvexctl convert --root R --camera ID --from T --to T --out DIR\n"
                 "       storvexctl delete --root R --camera ID --from T --to T\n"
                 "Times T are \"YYYY-MM-DD HH:MM:SS\" (UTC).\n");
    return 2;
}

struct Options {
    std::map<std::string, std::string> values;
    bool audio = false;
    // The text given for --name, empty when absent.
    std::string Value(const char* name) const {
        auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 2; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--audio") {
            options.audio = true;
        } else if (name.rfind("--", 0) == 0 && i + 1 < argc) {
            options.values[name.substr(2)] = argv[++i];
        } else {
            std::fprintf(stderr, "storvexctl: unexpected argument '%s'\n", name.c_str());
            return false;
        }
    }
    return true;
}

bool ParseNumber(const std::string& text, unsigned long long max, unsigned long long& out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0' && out <= max && text[0] != '-';
}

// Seconds since 1970 of "YYYY-MM-DD HH:MM:SS" read as UTC; -1 when it is not such a time.
int64_t ParseTime(const std::string& text) {
    std::tm fields{};
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &fields);
    return end != nullptr && *end == '\0' ? static_cast<int64_t>(timegm(&fields)) : -1;
}

// The root as the library wants it: absolute, ending with its separator, existing.
bool PrepareRoot(const std::string& text, std::wstring& root) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(text, ec);
    if (ec) {
        return false;
    }
    std::filesystem::create_directories(path, ec);
    if (!std::filesystem::is_directory(path, ec)) {
        return false;
    }
    std::string native = path.lexically_normal().string();
    if (native.back() != '/') {
        native += '/';
    }
    root = Utf8ToWide(native);
    return true;
}

// Runs the thread's message loop (the library's answers arrive through it) for up to `ms`.
void PumpFor(int ms) {
    zplat::PumpPending();
    pollfd fd{zplat::QueueFd(), POLLIN, 0};
    poll(&fd, 1, ms);
    zplat::PumpPending();
}

struct StatusSink : IRecordSink {
    void OnRecordStatus(IRecord*, const QSTErrorInfo* status) override {
        std::fprintf(stderr, "storvexctl: recorder status %d\n", status->code);
        // Every disk full while recording cyclically (the oldest minutes make room), room again,
        // an hour out of the schedule, a minute the disk would not let go left there (the next
        // oldest made the room): the recording goes on as it should.
        const bool information = status->code == QST_STATUS_ALL_FULL || status->code == QST_STATUS_NOT_FULL ||
                                 status->code == QST_STATUS_UNSCHEDULED ||
                                 status->code == QST_STATUS_MINUTE_LEFT;
        failed = failed || !information;
    }
    bool failed = false;
};

std::string MinuteKey(int64_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    std::tm fields{};
    gmtime_r(&t, &fields);
    char key[32];
    std::strftime(key, sizeof key, "%Y%m%d%H%M", &fields);
    return key;
}

struct MinuteFile {
    uint64_t expectedBytes = 1200;
    std::set<std::string> closedBefore;
};

// The files of one minute in its hour folder: the closed ones and the size of the open one
// (-1: none).
void InspectMinute(const std::string& root, uint32_t camera, const std::string& key,
                   std::set<std::string>& closed, int64_t& openSize) {
    char folder[64];
    std::snprintf(folder, sizeof folder, "XBRQ%08x/%s/%s/", camera, key.substr(0, 8).c_str(),
                  key.substr(0, 10).c_str());
    closed.clear();
    openSize = -1;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root + folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(key, 0) != 0) {
            continue;
        }
        if (name == key + "00_.bin") {
            openSize = static_cast<int64_t>(it->file_size(ec));
        } else if (name.size() >= 16 && name.compare(name.size() - 4, 4, ".bin") == 0) {
            closed.insert(it->path().string());
        }
    }
}

int Record(const Options& options) {
    std::wstring root;
    unsigned long long camera = 0;
    unsigned long long minutes = 0;
    std::string codec = options.Value("codec").empty() ? "mpeg4" : options.Value("codec");
    if (!PrepareRoot(options.Value("root"), root)) {
        std::fprintf(stderr, "storvexctl: --root must name a folder that can be created\n");
        return 2;
    }
    if (!ParseNumber(options.Value("camera"), UINT32_MAX, camera) || camera == 0) {
        std::fprintf(stderr, "storvexctl: --camera must be a non-zero 32-bit number\n");
        return 2;
    }
    if (!ParseNumber(options.Value("minutes"), 24 * 60, minutes) || minutes == 0) {
        std::fprintf(stderr, "storvexctl: --minutes must be 1 to 1440\n");
        return 2;
    }
    int64_t startSeconds = ParseTime(options.Value("start"));
    if (startSeconds < 0 || startSeconds > INT32_MAX - static_cast<int64_t>(minutes) * 60) {
        std::fprintf(stderr, "storvexctl: --start must be \"YYYY-MM-DD HH:MM:SS\" (UTC) from 1970 to 2037\n");
        return 2;
    }
    if (codec != "mpeg4" && codec != "h264") {
        std::fprintf(stderr, "storvexctl: --codec must be mpeg4 or h264\n");
        return 2;
    }
    HMODULE encoder = LoadLibraryW(kFrameGeneratorModule);
    auto create = encoder != nullptr
                      ? zplat::ProcAddress<CreateFrameGeneratorFn>(encoder, kCreateFrameGenerator)
                      : nullptr;
    if (create == nullptr) {
        std::fprintf(stderr, "storvexctl: cannot load the frame generator %ls\n", kFrameGeneratorModule);
        return 1;
    }
    std::unique_ptr<IFrameGenerator> generator(
        create(codec.c_str(), kWidth, kHeight, kFramesPerSecond, kKeyFrameEvery));
    IFrameGenerator& frames = *generator;
    if (!frames.Ok()) {
        std::fprintf(stderr, "storvexctl: %s\n", frames.Error().c_str());
        return 1;
    }

    QST_InitQSTModule();
    const wchar_t* roots[] = {root.c_str()};
    QST_SetManagePath(roots, 1);
    QSTCameraEntry entry{};
    entry.cameraId = static_cast<uint32_t>(camera);
    std::snprintf(entry.name, sizeof entry.name, "Camera %llu", camera);
    StatusSink sink;
    IRecord* recorder = QST_CreateIRecord(&entry, 1, &sink);
    QSTStartParam param{};
    param.mode = QST_MODE_FLAGS;
    param.schedule[0] = options.audio ? QST_FLAG_AUDIO : 0;
    param.rate = 512;
    if (recorder == nullptr || !recorder->Start(&param)) {
        std::fprintf(stderr, "storvexctl: the recorder cannot start\n");
        QST_UninitQSTModule();
        return 1;
    }

    std::string nativeRoot = WideToUtf8(root);
    std::map<std::string, MinuteFile> files;
    auto deadline = std::chrono::steady_clock::now() + kTimeout;
    bool timedOut = false;
    auto feed = [&](const std::vector<uint8_t>& packet, int64_t seconds, int32_t usec, uint32_t frameType) {
        QSTInputData input{};
        input.data = packet.data();
        input.length = static_cast<uint32_t>(packet.size());
        input.sec = static_cast<int32_t>(seconds);
        input.usec = usec;
        input.cameraId = entry.cameraId;
        input.frameType = frameType;
        // A full input queue refuses the packet: let the worker catch up and offer it again.
        while (!recorder->InputData(&input)) {
            if (std::chrono::steady_clock::now() > deadline) {
                timedOut = true;
                return;
            }
            PumpFor(5);
        }
    };

    int64_t total = static_cast<int64_t>(minutes) * 60 * kFramesPerSecond;
    int64_t index = 0;
    uint16_t group = 0;
    uint8_t inGroup = 0;
    std::vector<uint8_t> audio(8 + kAudioBytes, 0xD5);
    audio[0] = 0x21;
    auto emit = [&](const EncodedFrame& frame) {
        int64_t seconds = startSeconds + index / kFramesPerSecond;
        int32_t usec = static_cast<int32_t>(index % kFramesPerSecond) * (1000000 / kFramesPerSecond);
        uint32_t stamp = static_cast<uint32_t>(index * 1000 / kFramesPerSecond);
        if (frame.key) {
            group = static_cast<uint16_t>(index == 0 ? 0 : group + 1);
            inGroup = 0;
        } else if (inGroup < 255) {
            ++inGroup;
        }
        // MPEG-4 as type 0x50, H.264 as type 0x60: the frame's index within its group (0 for the
        // key frame) and the group number, then the 10-byte media data header (its length, a
        // reserved byte, capture seconds and microseconds) before the codec data.
        std::vector<uint8_t> packet = {codec == "h264" ? uint8_t(0x60) : uint8_t(0x50),
                                       inGroup,
                                       uint8_t(group >> 8),
                                       uint8_t(group),
                                       uint8_t(stamp),
                                       uint8_t(stamp >> 8),
                                       uint8_t(stamp >> 16),
                                       uint8_t(stamp >> 24),
                                       10,
                                       0};
        for (uint32_t v : {static_cast<uint32_t>(seconds), static_cast<uint32_t>(usec)}) {
            for (int i = 0; i < 4; ++i) {
                packet.push_back(uint8_t(v >> (8 * i)));
            }
        }
        packet.insert(packet.end(), frame.data.begin(), frame.data.end());
        MinuteFile& file = files[MinuteKey(seconds)];
        file.expectedBytes += 12 + packet.size();
        feed(packet, seconds, usec, codec == "h264" ? 2 : 1);
        if (options.audio) {
            audio[2] = uint8_t(index >> 8);
            audio[3] = uint8_t(index);
            file.expectedBytes += 12 + audio.size();
            feed(audio, seconds, usec, 0);
        }
        ++index;
    };
    // Closed files of these minutes from an earlier run stay; only new ones count.
    for (int64_t m = 0; m < static_cast<int64_t>(minutes) + 1; ++m) {
        std::string key = MinuteKey(startSeconds + m * 60);
        int64_t openSize = 0;
        InspectMinute(nativeRoot, entry.cameraId, key, files[key].closedBefore, openSize);
    }
    for (int64_t i = 0; i < total && !timedOut; ++i) {
        for (const EncodedFrame& frame : frames.Next()) {
            emit(frame);
        }
    }
    for (const EncodedFrame& frame : frames.Flush()) {
        emit(frame);
    }
    for (auto it = files.begin(); it != files.end();) {
        it = it->second.expectedBytes == 1200 ? files.erase(it) : std::next(it);
    }

    // Every minute but the last closed when the next one began (on a full disk that records
    // cyclically, the oldest may be gone again to make room); the last closes on Stop, once the
    // worker has written all of it.
    auto settled = [&](bool stopped) {
        if (files.empty()) {
            return true;
        }
        const auto& [key, file] = *files.rbegin();
        std::set<std::string> closed;
        int64_t openSize = -1;
        InspectMinute(nativeRoot, entry.cameraId, key, closed, openSize);
        return stopped ? closed.size() > file.closedBefore.size()
                       : openSize == static_cast<int64_t>(file.expectedBytes);
    };
    bool stopped = false;
    while (!timedOut && !sink.failed) {
        if (settled(stopped)) {
            if (stopped) {
                break;
            }
            recorder->Stop();
            stopped = true;
            continue;
        }
        timedOut = std::chrono::steady_clock::now() > deadline;
        PumpFor(10);
    }
    PumpFor(50);  // deliver any late status
    bool ok = !timedOut && !sink.failed;
    if (ok) {
        for (const auto& [key, file] : files) {
            std::set<std::string> closed;
            int64_t openSize = -1;
            InspectMinute(nativeRoot, entry.cameraId, key, closed, openSize);
            for (const std::string& path : closed) {
                if (file.closedBefore.count(path) == 0) {
                    std::printf("%s\n", path.c_str());
                }
            }
        }
    } else if (timedOut) {
        std::fprintf(stderr, "storvexctl: the minute files were not all closed in time\n");
    }
    QST_DelIRecord(recorder);
    QST_UninitQSTModule();
    return ok ? 0 : 1;
}

// Collects one answer of the searcher at a time.
struct SearchSink : ISearchSink {
    void OnSearchCamera(ISearch*, const uint8_t* result) override { Keep(result, 4, 44); }
    void OnSearchDay(ISearch*, const uint8_t* result) override { Keep(result + 4, 4, 4); }
    void OnSearchHour(ISearch*, uint32_t, const uint8_t* result) override { Keep(result + 4, 0, 24); }
    void OnSearchMinu(ISearch*, uint32_t, int32_t hour, const uint8_t* result) override {
        minutes[hour].assign(result + 4, result + 64);
        ++answers;
    }
    void OnSearchSize(ISearch*, uint32_t, const uint8_t*) override { ++answers; }
    void OnSearchTime(ISearch*, const uint8_t*) override { ++answers; }
    void OnSearchError(ISearch*, const QSTErrorInfo* status) override {
        std::fprintf(stderr, "storvexctl: search error %d\n", status->code);
        ++answers;
        failed = true;
    }
    // A counted list (count first, then `entry`-byte entries) or a fixed block of `entry` bytes.
    void Keep(const uint8_t* result, size_t countBytes, size_t entry) {
        size_t count = 1;
        if (countBytes != 0) {
            count = zplat::LoadLE32(result);
        }
        bytes.assign(result + countBytes, result + countBytes + count * entry);
        ++answers;
    }
    // Waits for the answers to `count` requests posted since the last wait.
    bool Wait(bool posted, int count = 1) {
        auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while (posted && answers < count && !failed && std::chrono::steady_clock::now() < deadline) {
            PumpFor(10);
        }
        bool ok = posted && answers >= count && !failed;
        answers = 0;
        return ok;
    }
    std::vector<uint8_t> bytes;
    std::map<int, std::vector<uint8_t>> minutes;  // of each hour asked for
    int answers = 0;
    bool failed = false;
};

// Prints one line per camera (no --camera), day (no --day), or hour and minute of the day.
int Search(const Options& options) {
    std::wstring root;
    unsigned long long camera = 0;
    unsigned long long day = 0;
    std::error_code ec;
    if (options.Value("root").empty() || !std::filesystem::is_directory(options.Value("root"), ec) ||
        !PrepareRoot(options.Value("root"), root)) {
        std::fprintf(stderr, "storvexctl: --root must name an existing folder\n");
        return 2;
    }
    if (!options.Value("camera").empty() &&
        (!ParseNumber(options.Value("camera"), UINT32_MAX, camera) || camera == 0)) {
        std::fprintf(stderr, "storvexctl: --camera must be a non-zero 32-bit number\n");
        return 2;
    }
    if (!options.Value("day").empty() &&
        (camera == 0 || !ParseNumber(options.Value("day"), 99999999, day) || day < 10000000)) {
        std::fprintf(stderr, "storvexctl: --day must be YYYYMMDD and needs --camera\n");
        return 2;
    }

    QST_InitQSTModule();
    SearchSink sink;
    ISearch* searcher = QST_CreateISearch(&sink);
    const wchar_t* roots[] = {root.c_str()};
    bool ok = searcher != nullptr && searcher->SetSearchPath(roots, 1);
    if (ok && camera == 0) {
        ok = sink.Wait(searcher->SearchCamera());
        for (size_t at = 0; ok && at + 44 <= sink.bytes.size(); at += 44) {
            std::string name(reinterpret_cast<const char*>(&sink.bytes[at + 4]), 40);
            name.resize(std::strlen(name.c_str()));
            std::printf("camera %08x %s\n", zplat::LoadLE32(&sink.bytes[at]), name.c_str());
        }
    } else if (ok && day == 0) {
        ok = sink.Wait(searcher->SearchDay(static_cast<uint32_t>(camera)));
        for (size_t at = 0; ok && at + 4 <= sink.bytes.size(); at += 4) {
            std::printf("day %u\n", zplat::LoadLE32(&sink.bytes[at]));
        }
    } else if (ok) {
        ok = sink.Wait(searcher->SearchHour(static_cast<uint32_t>(camera), static_cast<uint32_t>(day), 0));
        std::vector<uint8_t> hours = sink.bytes;
        // Every recorded hour's minutes are asked for at once; the answers come in that order.
        int asked = 0;
        for (int hour = 0; ok && hour < 24 && hour < static_cast<int>(hours.size()); ++hour) {
            if ((hours[hour] & 1) != 0) {
                ok = searcher->SearchMinu(static_cast<uint32_t>(camera), static_cast<uint32_t>(day), hour, 0);
                ++asked;
            }
        }
        ok = ok && (asked == 0 || sink.Wait(true, asked));
        for (int hour = 0; ok && hour < 24 && hour < static_cast<int>(hours.size()); ++hour) {
            if ((hours[hour] & 1) == 0) {
                continue;
            }
            std::printf("hour %llu%02d mask %02x\n", day, hour, hours[hour] >> 1);
            const std::vector<uint8_t>& minutes = sink.minutes[hour];
            for (int minute = 0; minute < static_cast<int>(minutes.size()); ++minute) {
                if ((minutes[minute] & 1) != 0) {
                    std::printf("minute %llu%02d%02d mask %02x\n", day, hour, minute, minutes[minute] >> 1);
                }
            }
        }
    }
    if (!ok) {
        std::fprintf(stderr, "storvexctl: the search did not answer\n");
    }
    QST_DelISearch(searcher);
    QST_UninitQSTModule();
    return ok ? 0 : 1;
}

// The options that play, convert and delete share.
struct RangeOptions {
    std::wstring root;
    uint32_t camera = 0;
    StorTime from{};
    StorTime to{};
};

bool ParseRange(const Options& options, RangeOptions& range) {
    unsigned long long camera = 0;
    std::error_code ec;
    if (options.Value("root").empty() || !std::filesystem::is_directory(options.Value("root"), ec) ||
        !PrepareRoot(options.Value("root"), range.root)) {
        std::fprintf(stderr, "storvexctl: --root must name an existing folder\n");
        return false;
    }
    if (!ParseNumber(options.Value("camera"), UINT32_MAX, camera) || camera == 0) {
        std::fprintf(stderr, "storvexctl: --camera must be a non-zero 32-bit number\n");
        return false;
    }
    int64_t from = ParseTime(options.Value("from"));
    int64_t to = ParseTime(options.Value("to"));
    if (from < 0 || to < from || to > INT32_MAX) {
        std::fprintf(stderr, "storvexctl: --from and --to must be \"YYYY-MM-DD HH:MM:SS\" (UTC), in order\n");
        return false;
    }
    range.camera = static_cast<uint32_t>(camera);
    range.from = {static_cast<int32_t>(from), 0};
    range.to = {static_cast<int32_t>(to), 0};
    return true;
}

// Pumps the message loop until `done` or the time-out (beyond the usual allowance); false on
// time-out.
template <typename Done>
bool PumpUntil(Done done, std::chrono::milliseconds longer = {}) {
    auto deadline = std::chrono::steady_clock::now() + kTimeout + longer;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        PumpFor(10);
    }
    return true;
}

std::string TimeText(int32_t sec, int32_t usec) {
    time_t t = sec;
    std::tm fields{};
    gmtime_r(&t, &fields);
    char text[48];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
    char withMs[64];
    std::snprintf(withMs, sizeof withMs, "%s.%03d", text, usec / 1000);
    return withMs;
}

struct PlaySink : IPlaybackSink {
    void OnPlaybackData(IPlayback*, QSTFrame* frame) override {
        std::printf("%s type %d size %u\n", TimeText(frame->sec, frame->usec).c_str(), frame->frameType,
                    frame->packetLength);
    }
    void OnPlaybackFinish(IPlayback*) override { finished = true; }
    // Reported, and the rest of the range plays on to the finish.
    void OnPlaybackError(IPlayback*, const QSTErrorInfo* error) override {
        std::fprintf(stderr, "storvexctl: playback error %d\n", error->code);
        failed = failed || error->code != QST_ERROR_NO_RECORD;  // an empty range is only reported
    }
    bool finished = false;
    bool failed = false;
};

// Prints one line per frame delivered: recording time, frame type code, stored size.
int Play(const Options& options) {
    RangeOptions range;
    if (!ParseRange(options, range)) {
        return 2;
    }
    long long speed = 1;
    auto speedText = options.values.find("speed");
    if (speedText != options.values.end()) {
        char* end = nullptr;
        speed = std::strtoll(speedText->second.c_str(), &end, 10);
        if (*end != '\0' || speed < -255 || speed > 256 || speed == 0) {
            std::fprintf(stderr, "storvexctl: --speed must be -255 to 256 and not 0\n");
            return 2;
        }
    }
    QST_InitQSTModule();
    PlaySink sink;
    const wchar_t* roots[] = {range.root.c_str()};
    IPlaybackEx* player = QST_CreateIPlaybackEx(roots, 1, &range.camera, 1, &sink);
    // Backwards, play begins at the range's end and walks back to its start.
    QSTPlayParamEx param{};
    param.playType = 1;
    param.speed = static_cast<int32_t>(speed);
    param.start = range.from;
    param.end = range.to;
    param.position = speed < 0 ? range.to : range.from;
    // The range takes its length over the speed to play (backwards four times real time, 33 to 256
    // slower than real time).
    const double factor = speed < 0 ? 4.0 : speed <= 32 ? double(speed) : 1.0 / double(speed - 32);
    const auto playing = std::chrono::milliseconds(
        static_cast<int64_t>((double(range.to.sec) - range.from.sec + 1) * 1000.0 / factor));
    bool ok =
        player != nullptr && player->PlayEx(&param) && PumpUntil([&] { return sink.finished; }, playing);
    if (!ok) {
        std::fprintf(stderr, "storvexctl: playback did not finish\n");
    }
    ok = ok && !sink.failed;
    QST_DelIPlayback(player);
    QST_UninitQSTModule();
    return ok ? 0 : 1;
}

struct ConvertSink : IAVIConverterSink {
    void OnConvertFinish(IAVIConverter*) override { finished = true; }
    void OnConvertProgress(IAVIConverter*, int32_t) override {}
    void OnConvertError(IAVIConverter*, const QSTErrorInfo* error) override {
        std::fprintf(stderr, "storvexctl: conversion error %d\n", error->code);
        failed = true;
    }
    bool finished = false;
    bool failed = false;
};

std::set<std::string> AviFiles(const std::string& folder) {
    std::set<std::string> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".avi") {
            files.insert(it->path().string());
        }
    }
    return files;
}

// The camera's recorded name, as the searcher lists it; empty when it has none.
std::string CameraName(const std::wstring& root, uint32_t camera) {
    SearchSink sink;
    ISearch* searcher = QST_CreateISearch(&sink);
    const wchar_t* roots[] = {root.c_str()};
    std::string name;
    if (searcher != nullptr && searcher->SetSearchPath(roots, 1) && sink.Wait(searcher->SearchCamera())) {
        for (size_t at = 0; at + 44 <= sink.bytes.size(); at += 44) {
            if (zplat::LoadLE32(&sink.bytes[at]) == camera) {
                name.assign(reinterpret_cast<const char*>(&sink.bytes[at + 4]),
                            strnlen(reinterpret_cast<const char*>(&sink.bytes[at + 4]), 40));
            }
        }
    }
    QST_DelISearch(searcher);
    return name == "Unknown" ? std::string() : name;
}

// Converts the range to AVI files in the output folder and prints the files written.
int Convert(const Options& options) {
    RangeOptions range;
    if (!ParseRange(options, range)) {
        return 2;
    }
    auto outText = options.values.find("out");
    std::wstring out;
    if (outText == options.values.end() || !PrepareRoot(outText->second, out)) {
        std::fprintf(stderr, "storvexctl: --out must name a folder that can be created\n");
        return 2;
    }
    std::string outFolder = WideToUtf8(out);
    std::set<std::string> before = AviFiles(outFolder);
    QST_InitQSTModule();
    std::string name = CameraName(range.root, range.camera);
    const char* names[] = {name.empty() ? nullptr : name.c_str()};
    ConvertSink sink;
    const wchar_t* roots[] = {range.root.c_str()};
    IAVIConverter* converter =
        QST_CreateCommonAVIConverter(roots, 1, out.c_str(), &range.camera, names, 1, &sink, 1, 0, -1, -1);
    QSTTimeRange span{range.from, range.to};
    bool ok = converter != nullptr && converter->Start(&span) &&
              PumpUntil([&] { return sink.finished || sink.failed; }) && !sink.failed;
    QST_DelIAVIConverter(converter);
    QST_UninitQSTModule();
    for (const std::string& file : AviFiles(outFolder)) {
        if (before.count(file) == 0) {
            std::printf("%s\n", file.c_str());
        }
    }
    if (!ok) {
        std::fprintf(stderr, "storvexctl: the conversion did not finish\n");
    }
    return ok ? 0 : 1;
}

struct DeleteSink : IDeleteSink {
    void OnDeleterError(IDelete*, const QSTErrorInfo* result) override {
        ended = true;
        code = result->code;
    }
    bool ended = false;
    int32_t code = 0;
};

// Deletes the camera's recordings in the range.
int Delete(const Options& options) {
    RangeOptions range;
    if (!ParseRange(options, range)) {
        return 2;
    }
    QST_InitQSTModule();
    DeleteSink sink;
    IDeleteEx* deleter = QST_CreateIDeleteEx(range.camera, &range.from, &range.to, &sink);
    const wchar_t* roots[] = {range.root.c_str()};
    bool ok = deleter != nullptr && deleter->SetDeletePath(roots, 1) && deleter->Start() &&
              PumpUntil([&] { return sink.ended; });
    if (!ok) {
        std::fprintf(stderr, "storvexctl: the deletion did not end\n");
    } else if (sink.code != 0) {
        std::fprintf(stderr,
                     "storvexctl: deletion error %d: recordings of the range are left: they could not be "
                     "removed, or another process is still recording them\n",
                     sink.code);
        ok = false;
    }
    QST_DelIDelete(deleter);
    QST_UninitQSTModule();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        return Usage();
    }
    std::string command = argv[1];
    if (command == "record") {
        return Record(options);
    }
    if (command == "search") {
        return Search(options);
    }
    if (command == "play") {
        return Play(options);
    }
    if (command == "convert") {
        return Convert(options);
    }
    if (command == "delete") {
        return Delete(options);
    }
    return Usage();
}
