#pragma once
// Shared by the record tests: a scratch folder, frames shaped as the server connection delivers
// them, and bounded pumping of the test thread's queue under the virtual clock.
#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/TextConv.h"
#include "media/record/BinRecordManage.h"
#include "media/record/RecordTypes.h"
#include "mediakit/tests/TestStreams.h"
#include "platform/clock.h"
#include "platform/winmsg.h"

namespace record_test {

// The tests' reference moment: 2024-01-01 12:00:00.
constexpr uint32_t kNoon = 1704110400;

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/record-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made != nullptr ? made : "";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& sub = "") const { return sub.empty() ? m_path : m_path + "/" + sub; }
    std::wstring WPath(const std::string& sub = "") const { return Utf8ToWide(Path(sub)); }

private:
    std::string m_path;
};

// Pumps the queue and moves virtual time 20 ms a round until `done`; at most `rounds` rounds and
// ten seconds of real time. The library's worker runs in real time: each round also waits up to a
// millisecond for the queue, so virtual time cannot race far ahead of the worker.
inline bool PumpUntil(zplat::VirtualClock& clock, const std::function<bool()>& done, int rounds = 50000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int round = 0; round < rounds && std::chrono::steady_clock::now() < deadline; ++round) {
        zplat::PumpPending();
        if (done())
            return true;
        clock.Advance(20);
        zplat::PumpPending();
        pollfd fd{zplat::QueueFd(), POLLIN, 0};
        poll(&fd, 1, 1);
    }
    zplat::PumpPending();
    return done();
}

// Whether the storage library has closed a record file below the folder (an open one ends "_.bin");
// with `allClosed`, also that none is open any more.
inline bool HasClosedRecordFile(const std::string& folder, bool allClosed = false) {
    bool closed = false;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 5 && name.compare(name.size() - 4, 4, ".bin") == 0) {
            const bool open = name.compare(name.size() - 5, 5, "_.bin") == 0;
            if (open && allClosed)
                return false;
            closed = closed || !open;
        }
    }
    return closed;
}

// One frame block: the 8-byte frame header (kind, piece flag, big-endian sequence, camera number),
// then for video the 10-byte media data header, then the codec bytes.
struct TestFrame {
    std::vector<uint8_t> packet;
    RecordMan::BinFrame frame;
};

inline TestFrame MakeFrame(uint32_t camera, uint32_t type, bool key, uint16_t sequence, uint32_t seconds,
                           int32_t micros,
                           const std::vector<uint8_t>& codec = std::vector<uint8_t>(64, 0x5A)) {
    TestFrame made;
    const bool audio = type == 1 || type == 4 || type == 6 || type == 33 || type == 36 || type == 38;
    const uint8_t kind = audio ? 0x21 : type == 3 ? 0x60 : 0x50;
    made.packet = {kind,
                   static_cast<uint8_t>(key ? 0 : 1),
                   static_cast<uint8_t>(sequence >> 8),
                   static_cast<uint8_t>(sequence),
                   static_cast<uint8_t>(camera),
                   static_cast<uint8_t>(camera >> 8),
                   static_cast<uint8_t>(camera >> 16),
                   static_cast<uint8_t>(camera >> 24)};
    if (!audio) {
        made.packet.insert(made.packet.end(), {10, 0});
        for (uint32_t v : {seconds, static_cast<uint32_t>(micros)})
            for (int i = 0; i < 4; ++i)
                made.packet.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    made.packet.insert(made.packet.end(), codec.begin(), codec.end());
    RecordMan::BinFrame& f = made.frame;
    f.packet = made.packet.data();
    f.packetLength = static_cast<uint32_t>(made.packet.size());
    f.payload = made.packet.data() + 8;
    f.payloadLength = f.packetLength - 8;
    f.camera = camera;
    f.sequence = sequence;
    f.index = key ? 0 : 1;
    f.frameType = type;
    f.codecFlag = audio ? 0 : 1;
    f.time.seconds = seconds;
    f.time.extra = micros;
    return made;
}

// Feeds `seconds` of one camera's H.264 video (176 x 144) from `from` plus `offsetMs`, `fps` frames
// a second with a key frame each second, numbered as a server does (the group, then the place in
// it), with `stampedLate` each stamped a few milliseconds late as a sender stamps it when it sends it
// (SendLateMs); false when the library refuses a frame for too long.
inline bool FeedVideo(zplat::VirtualClock& clock, RecordMan::IBinRecordManage& record, uint32_t camera,
                      uint32_t from, int seconds, int fps = 5, int offsetMs = 0, bool stampedLate = false) {
    for (int i = 0; i < seconds * fps; ++i) {
        const int place = i % fps;
        const bool key = place == 0;
        const std::vector<uint8_t> slice = {0, 0, 0, 1, 0x41, 0x9A, 0x02, 0x03, 0x04, 0x05};
        const int64_t ms = int64_t(offsetMs) + int64_t(i) * 1000 / fps +
                           (stampedLate ? mediakit_test::SendLateMs(uint32_t(i)) : 0);
        TestFrame f = MakeFrame(camera, 3, key, static_cast<uint16_t>(i / fps), from + uint32_t(ms / 1000),
                                int32_t(ms % 1000) * 1000, key ? mediakit_test::H264Key(11, 9) : slice);
        f.packet[1] = static_cast<uint8_t>(place);
        f.frame.index = static_cast<uint8_t>(place);
        // A full input queue refuses the frame: let the worker catch up and offer it again.
        if (!PumpUntil(
                clock, [&] { return record.InputData(&f.frame, 0); }, 200))
            return false;
    }
    return true;
}

// Records such a clip below `folder` and waits until the library has closed its files.
inline bool RecordClip(zplat::VirtualClock& clock, const std::string& folder, uint32_t camera,
                       const wchar_t* name, uint32_t from, int seconds, int fps = 5, int offsetMs = 0,
                       bool stampedLate = false) {
    RecordMan::CBinRecordManage record;
    const std::wstring root = Utf8ToWide(folder);
    const wchar_t* paths[] = {root.c_str()};
    if (!record.SetManagePath(paths, 1) || !record.AddCamera(camera, name) ||
        !FeedVideo(clock, record, camera, from, seconds, fps, offsetMs, stampedLate))
        return false;
    record.RemoveCamera(camera);
    return PumpUntil(clock, [&] { return HasClosedRecordFile(folder, true); });
}

}  // namespace record_test
