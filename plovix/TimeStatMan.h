#pragma once
// Play-time limits (a global pair and a pair per camera, checked once a second) and the frame and
// byte rates of each camera's video (a five-second window and the totals since it started).
#include <cstdint>
#include <functional>
#include <map>

#include "serverman/ServerManSinks.h"

namespace plovix {

class CVideoCameraMan;

// Milliseconds since a start tick; after a wrap of the 32-bit tick one less than the modular
// difference.
uint32_t ElapsedTicks(uint32_t start, uint32_t now);

class CTimeLimitMan final {
public:
    // How a camera is stopped (the video grid's stop, which also clears the camera's limits); false
    // when it could not be.
    using StopCamera = std::function<bool(uint32_t camera)>;

    CTimeLimitMan(StopCamera stop, CVideoCameraMan& cameras);

    void SetLimitTime(uint32_t seconds);
    void SetLimitTime2(uint32_t seconds);
    // Seconds 0 for a camera without limits creates nothing; both limits 0 forget the camera.
    void SetCameraLimitTime(uint32_t camera, uint32_t seconds);
    void SetCameraLimitTime2(uint32_t camera, uint32_t seconds);
    // Stops every camera whose own limit ran out; a global limit that ran out stops every camera
    // without a limit of its own and switches itself off.
    void CheckLimits();

private:
    // The tick is 32 bits and wraps every 49.7 days, so what a limit has run is added up at each
    // check (at most a second apart) in 64 bits; lengths above 4,294,967 s can then run out too.
    struct Limit {
        Limit() = default;
        Limit(uint32_t now, uint64_t lengthMs) : last(now), length(lengthMs) {}
        uint32_t last = 0;
        uint64_t elapsed = 0;
        uint64_t length = 0;
        bool RanOut(uint32_t now) {
            elapsed += ElapsedTicks(last, now);
            last = now;
            return length != 0 && elapsed >= length;
        }
    };
    struct CameraLimits {
        Limit first;
        Limit second;
    };
    void SetCameraLimit(uint32_t camera, uint32_t seconds, bool second);

    StopCamera stop_;
    CVideoCameraMan& cameras_;
    Limit global_;
    Limit global2_;
    std::map<uint32_t, CameraLimits> limits_;
};

// Byte totals as whole gibibytes and the bytes below 2^30.
struct DataSizeInfo {
    uint32_t gibibytes = 0;
    uint32_t bytes = 0;
};

class CMediaStatMan final {
public:
    void AddCamera(uint32_t camera, uint32_t cameraId);
    void RemoveCamera(uint32_t camera) { records_.erase(camera); }
    void ResetCamera(uint32_t camera);
    // Counts a video frame of the camera while enabled.
    void CountFrame(uint32_t camera, const ServerMan::MediaFrameRecord& frame);
    // A change zeroes every record.
    void SetEnable(bool on);
    bool IsEnable() const { return enabled_; }
    // Rates in hundredths.
    uint32_t GetFPS(uint32_t camera) const;
    uint32_t GetBPS(uint32_t camera) const;
    uint32_t GetTotalFPS(uint32_t camera) const;
    uint32_t GetTotalBPS(uint32_t camera) const;
    DataSizeInfo GetTotalBytes(uint32_t camera) const;
    // Closes the slot now filling and recomputes the rates; called once a second.
    void OnTimer();

private:
    static constexpr int kSlots = 6;
    struct Slot {
        uint32_t frames = 0;
        uint32_t bytes = 0;
        uint32_t duration = 0;
    };
    struct Record {
        uint32_t cameraId = 0;
        uint32_t startTick = 0;
        DataSizeInfo total;
        uint32_t frames = 0;
        Slot slotRing[kSlots];
        int slot = 0;
        uint32_t slotStart = 0;
        uint32_t fps = 0;
        uint32_t bps = 0;
        uint32_t totalFps = 0;
        uint32_t totalBps = 0;
        bool started = false;
    };
    const Record* Find(uint32_t camera) const;

    bool enabled_ = false;
    std::map<uint32_t, Record> records_;
};

}  // namespace plovix
