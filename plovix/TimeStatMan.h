#pragma once
// Play-time limits (a global pair and a pair per camera, checked once a second) and the frame and
// byte rates of each camera's video (a five-second window and the totals since it started).
#include <cstdint>
#include <functional>
#include <map>

#include "serverman/ServerManSinks.h"

namespace plovix {

class CPlovix;
class IVideoCameraMan;

// Milliseconds since a start tick; after a wrap of the 32-bit tick one less than the modular
// difference.
uint32_t ElapsedTicks(uint32_t start, uint32_t now);

class ITimeLimitMan {
public:
    virtual void SetLimitTime(uint32_t seconds) = 0;
    virtual void SetLimitTime2(uint32_t seconds) = 0;
    // Seconds 0 for a camera without limits creates nothing; both limits 0 forget the camera.
    virtual void SetCameraLimitTime(uint32_t camera, uint32_t seconds) = 0;
    virtual void SetCameraLimitTime2(uint32_t camera, uint32_t seconds) = 0;
    // Stops every camera whose own limit ran out; a global limit that ran out stops every camera
    // without a limit of its own and switches itself off.
    virtual void CheckLimits() = 0;

protected:
    ~ITimeLimitMan() = default;
};

class CTimeLimitMan final : public ITimeLimitMan {
public:
    // How a camera is stopped (the video grid's stop, which also clears the camera's limits); false
    // when it could not be.
    using StopCamera = std::function<bool(uint32_t camera)>;

    CTimeLimitMan(StopCamera stop, IVideoCameraMan& cameras);

    void SetLimitTime(uint32_t seconds) override;
    void SetLimitTime2(uint32_t seconds) override;
    void SetCameraLimitTime(uint32_t camera, uint32_t seconds) override;
    void SetCameraLimitTime2(uint32_t camera, uint32_t seconds) override;
    void CheckLimits() override;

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
    IVideoCameraMan& cameras_;
    Limit global_;
    Limit global2_;
    std::map<uint32_t, CameraLimits> limits_;
};

// Cameras are stopped through the control's video grid.
ITimeLimitMan* CreateTimeLimitMan(CPlovix& control, IVideoCameraMan& cameras);
int ReleaseTimeLimitMan(ITimeLimitMan* man);

// Byte totals as whole gibibytes and the bytes below 2^30.
struct DataSizeInfo {
    uint32_t gibibytes = 0;
    uint32_t bytes = 0;
};

class IMediaStatMan {
public:
    virtual void AddCamera(uint32_t camera, uint32_t cameraId) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    virtual void ResetCamera(uint32_t camera) = 0;
    // Counts a video frame of the camera while enabled.
    virtual void CountFrame(uint32_t camera, const ServerMan::MediaFrameRecord& frame) = 0;
    // A change zeroes every record.
    virtual void SetEnable(bool on) = 0;
    virtual bool IsEnable() const = 0;
    // Rates in hundredths.
    virtual uint32_t GetFPS(uint32_t camera) const = 0;
    virtual uint32_t GetBPS(uint32_t camera) const = 0;
    virtual uint32_t GetTotalFPS(uint32_t camera) const = 0;
    virtual uint32_t GetTotalBPS(uint32_t camera) const = 0;
    // Closes the slot now filling and recomputes the rates; called once a second.
    virtual void OnTimer() = 0;
    virtual ~IMediaStatMan() = default;
};

class CMediaStatMan final : public IMediaStatMan {
public:
    void AddCamera(uint32_t camera, uint32_t cameraId) override;
    void RemoveCamera(uint32_t camera) override { records_.erase(camera); }
    void ResetCamera(uint32_t camera) override;
    void CountFrame(uint32_t camera, const ServerMan::MediaFrameRecord& frame) override;
    void SetEnable(bool on) override;
    bool IsEnable() const override { return enabled_; }
    uint32_t GetFPS(uint32_t camera) const override;
    uint32_t GetBPS(uint32_t camera) const override;
    uint32_t GetTotalFPS(uint32_t camera) const override;
    uint32_t GetTotalBPS(uint32_t camera) const override;
    DataSizeInfo GetTotalBytes(uint32_t camera) const;
    void OnTimer() override;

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

IMediaStatMan* CreateMediaStatMan();
int ReleaseMediaStatMan(IMediaStatMan* man);

}  // namespace plovix
