/*
 * Stops cameras whose allowed time has run out, and measures the frame and byte rates of each
 * camera. The limit manager holds two limits per camera and two global ones; they take effect only
 * when CheckLimits is called, which stops cameras through the callback given at construction. The
 * statistics manager collects video frames in CountFrame and turns them into rates in OnTimer, so
 * the rate getters return the result of the last timer call, while the byte total is always
 * current.
 */
#include "plovix/TimeStatMan.h"

#include "app/core/FrameTypes.h"
#include "platform/clock.h"
#include "plovix/DlgVideo.h"
#include "plovix/ManFactory.h"
#include "plovix/Plovix.h"
#include "plovix/VideoModel.h"

namespace plovix {

namespace {

constexpr uint32_t kGibibyte = 1u << 30;
// Bounds the restarted walks of a check.
constexpr int kMaxStops = 1000;

}  // namespace

uint32_t ElapsedTicks(uint32_t start, uint32_t now) {
    return now >= start ? now - start : now - start - 1;
}

CTimeLimitMan::CTimeLimitMan(StopCamera stop, IVideoCameraMan& cameras)
    : stop_(std::move(stop)), cameras_(cameras) {
    global_.last = global2_.last = GetTickCount();
}

void CTimeLimitMan::SetLimitTime(uint32_t seconds) {
    // The product is formed in 64 bits because milliseconds soon outgrow 32: 5000000 seconds are
    // 5000000000 ms, above the limit of 4294967295. Setting a limit also restarts its clock.
    global_ = Limit{GetTickCount(), uint64_t{seconds} * 1000};
}

void CTimeLimitMan::SetLimitTime2(uint32_t seconds) {
    global2_ = Limit{GetTickCount(), uint64_t{seconds} * 1000};
}

// An entry exists only while at least one of its two limits is not zero. This matters beyond
// memory: CheckLimits exempts cameras with an entry from the global limits, so clearing the last
// limit puts the camera back under them. For example, 60 and then 0 seconds for the same limit
// creates the entry and erases it again.
void CTimeLimitMan::SetCameraLimit(uint32_t camera, uint32_t seconds, bool second) {
    auto found = limits_.find(camera);
    const uint32_t now = GetTickCount();
    if (found == limits_.end()) {
        if (seconds == 0) {
            return;
        }
        found = limits_.emplace(camera, CameraLimits{Limit{now, 0}, Limit{now, 0}}).first;
    }
    (second ? found->second.second : found->second.first) = Limit{now, uint64_t{seconds} * 1000};
    if (found->second.first.length == 0 && found->second.second.length == 0) {
        limits_.erase(found);
    }
}

void CTimeLimitMan::SetCameraLimitTime(uint32_t camera, uint32_t seconds) {
    SetCameraLimit(camera, seconds, false);
}

void CTimeLimitMan::SetCameraLimitTime2(uint32_t camera, uint32_t seconds) {
    SetCameraLimit(camera, seconds, true);
}

void CTimeLimitMan::CheckLimits() {
    const uint32_t now = GetTickCount();
    // A stop removes the camera's entry, so the walk starts again; a camera that stays is passed.
    for (int stops = 0; stops < kMaxStops; ++stops) {
        auto expired = limits_.begin();
        while (expired != limits_.end() && !expired->second.first.RanOut(now) &&
               !expired->second.second.RanOut(now)) {
            ++expired;
        }
        if (expired == limits_.end()) {
            break;
        }
        // The key is copied first, since the stop may erase the entry and leave the iterator
        // invalid.
        const uint32_t camera = expired->first;
        // If the stop is refused, the entry is dropped here; otherwise each new walk would find
        // the same expired camera again.
        if (!stop_(camera)) {
            limits_.erase(camera);
        }
    }
    if (!global_.RanOut(now) && !global2_.RanOut(now)) {
        return;
    }
    // Both global limits are cleared before the stops, so one expiry of either ends both until
    // they are set again.
    global_ = global2_ = Limit{now, 0};
    for (int stops = 0; stops < kMaxStops; ++stops) {
        // The walk starts from the first camera after each stop, because the stop can change the
        // list being walked; cameras with limits of their own are passed over.
        uint32_t camera = cameras_.GetFirstCamera();
        while (camera != 0 && limits_.count(camera) != 0) {
            camera = cameras_.GetNextCamera();
        }
        // A refused stop ends the loop, as a new walk would only come to the same camera again.
        if (camera == 0 || !stop_(camera)) {
            break;
        }
    }
}

void CMediaStatMan::AddCamera(uint32_t camera, uint32_t cameraId) {
    Record record;
    record.cameraId = cameraId;
    records_.emplace(camera, record);
}

void CMediaStatMan::ResetCamera(uint32_t camera) {
    auto found = records_.find(camera);
    if (found != records_.end()) {
        // The id must survive the reset, because CountFrame drops frames whose id differs from the
        // record's.
        const uint32_t id = found->second.cameraId;
        found->second = Record{};
        found->second.cameraId = id;
    }
}

void CMediaStatMan::CountFrame(uint32_t camera, const ServerMan::MediaFrameRecord& frame) {
    auto found = records_.find(camera);
    if (!enabled_ || found == records_.end() || frame.cameraId != found->second.cameraId ||
        !IsVideoFrameType(frame.codec)) {
        return;
    }
    Record& record = found->second;
    if (!record.started) {
        record.started = true;
        // The clocks start at the first counted frame, so waiting time before it does not lower
        // the rates.
        record.startTick = record.slotStart = GetTickCount();
    }
    const uint32_t size = frame.frameBlockLength;
    // The total is kept as whole gibibytes plus a rest, summed in 64 bits so the carry is not
    // lost: a rest of 1073741000 plus 2000 bytes gives one more gibibyte and a rest of 1176.
    const uint64_t bytes = uint64_t{record.total.bytes} + size;
    record.total.gibibytes += static_cast<uint32_t>(bytes / kGibibyte);
    record.total.bytes = static_cast<uint32_t>(bytes % kGibibyte);
    ++record.frames;
    record.slotRing[record.slot].bytes += size;
    ++record.slotRing[record.slot].frames;
}

void CMediaStatMan::SetEnable(bool on) {
    if (on == enabled_) {
        return;
    }
    enabled_ = on;
    for (auto& [camera, record] : records_) {
        // Switching either way starts the figures afresh. The reset assigns in place and neither
        // adds nor erases records, so the walk stays valid.
        ResetCamera(camera);
    }
}

const CMediaStatMan::Record* CMediaStatMan::Find(uint32_t camera) const {
    auto found = records_.find(camera);
    return found != records_.end() ? &found->second : nullptr;
}

uint32_t CMediaStatMan::GetFPS(uint32_t camera) const {
    const Record* record = Find(camera);
    return record ? record->fps : 0;
}

uint32_t CMediaStatMan::GetBPS(uint32_t camera) const {
    const Record* record = Find(camera);
    return record ? record->bps : 0;
}

uint32_t CMediaStatMan::GetTotalFPS(uint32_t camera) const {
    const Record* record = Find(camera);
    return record ? record->totalFps : 0;
}

uint32_t CMediaStatMan::GetTotalBPS(uint32_t camera) const {
    const Record* record = Find(camera);
    return record ? record->totalBps : 0;
}

DataSizeInfo CMediaStatMan::GetTotalBytes(uint32_t camera) const {
    const Record* record = Find(camera);
    return record ? record->total : DataSizeInfo{};
}

void CMediaStatMan::OnTimer() {
    const uint32_t now = GetTickCount();
    for (auto& [camera, record] : records_) {
        // While counting is disabled no record gets started, so the timer passes them all.
        if (!record.started) {
            continue;
        }
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100
        // gives 512 ms.
        record.slotRing[record.slot].duration = now - record.slotStart;
        record.slotStart = now;
        record.slot = (record.slot + 1) % kSlots;
        // The slot moved into held the oldest period; clearing it drops that period from the
        // window.
        record.slotRing[record.slot] = Slot{};
        uint64_t frames = 0;
        uint64_t bytes = 0;
        uint64_t duration = 0;
        for (int i = 0; i < kSlots; ++i) {
            // The slot just opened has no duration yet, so the rate covers only the closed ones.
            if (i != record.slot) {
                frames += record.slotRing[i].frames;
                bytes += record.slotRing[i].bytes;
                duration += record.slotRing[i].duration;
            }
        }
        // With no time measured the former rates stay, and a division by zero is avoided.
        if (duration != 0) {
            // Durations are in milliseconds, so the factor 100000 gives hundredths per second: 50
            // frames in 2000 ms become 2500, meaning 25.00 frames a second.
            record.fps =
                static_cast<uint32_t>(static_cast<double>(frames) / static_cast<double>(duration) * 100000);
            record.bps =
                static_cast<uint32_t>(static_cast<double>(bytes) / static_cast<double>(duration) * 100000);
        }
        const uint32_t elapsed = now - record.startTick;
        if (elapsed != 0) {
            const double ms = elapsed;
            uint64_t total = static_cast<uint64_t>(record.total.bytes / ms * 100000);
            // The whole gibibytes are added as their own share, in floating point because ms is a
            // double: one gibibyte over 100000 ms adds 1073741824, in hundredths of a byte per
            // second.
            if (record.total.gibibytes != 0) {
                total += static_cast<uint64_t>(kGibibyte / ms * record.total.gibibytes * 100000);
            }
            record.totalBps = static_cast<uint32_t>(total);
            record.totalFps = static_cast<uint32_t>(record.frames / ms * 100000);
        }
    }
}

// The callback holds the control by reference, so the control must outlive the manager. Without a
// grid it answers false, which CheckLimits takes as a refused stop.
ITimeLimitMan* CreateTimeLimitMan(CPlovix& control, IVideoCameraMan& cameras) {
    return NewMan<CTimeLimitMan>(
        [&control](uint32_t camera) { return control.Grid() && control.Grid()->StopCamera(camera); },
        cameras);
}

int ReleaseTimeLimitMan(ITimeLimitMan* man) {
    return DeleteMan<CTimeLimitMan>(man);
}

IMediaStatMan* CreateMediaStatMan() {
    return NewMan<CMediaStatMan>();
}

int ReleaseMediaStatMan(IMediaStatMan* man) {
    return DeleteMan<CMediaStatMan>(man);
}

}  // namespace plovix
