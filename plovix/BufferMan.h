#pragma once
// The control's frame buffering: the size each playing camera's buffer may hold, measured from the
// byte rate its frames arrive at; the control's own frame buffer with the buffer type that routes
// every playing camera through it or around it; and the picture settings the page gave each camera.
#include <cstdint>
#include <deque>
#include <map>

#include "base/MediaFrame.h"
#include "serverman/ServerManSinks.h"

namespace BufferMan {
struct IBufferManage;
}

namespace plovix {

class CAudioVolumeMan;
class CPlovix;
class CVideoCameraStateMan;
class CVideoPlayModeMan;
class IServerKernelMan;

// The one listener of buffer sizes: told when a camera's size moved, and asked for the buffer type
// and the camera's buffer flag.
class IBufferSizeSink {
public:
    virtual void OnBufferSizeChange(uint32_t camera) = 0;
    virtual int GetBufferType() = 0;
    virtual bool GetCameraBufferFlag(uint32_t camera) = 0;

protected:
    ~IBufferSizeSink() = default;
};

class CBufferSizeMan final {
public:
    static constexpr uint32_t kMaxSize = 10485760;
    static constexpr uint32_t kUnmeasuredSize = 1048576;

    explicit CBufferSizeMan(CVideoPlayModeMan& playMode) : playMode_(playMode) {}

    void SetSink(IBufferSizeSink* sink) { sink_ = sink; }
    void AddCamera(uint32_t camera, uint32_t cameraId);
    void RemoveCamera(uint32_t camera) { records_.erase(camera); }
    // Starts the camera's measurement afresh.
    void ResetCamera(uint32_t camera);
    uint32_t GetBufferSize(uint32_t camera) const;
    void OnMediaFrame(uint32_t camera, const ServerMan::MediaFrameRecord& frame);

private:
    struct Record {
        uint32_t rate = 0;
        uint32_t total = 0;
        std::deque<uint32_t> history;
        uint32_t current = 0;
        TimeValue start;
        TimeValue last;
        uint32_t cameraId = 0;
    };
    uint32_t SizeFor(uint32_t camera, uint32_t rate) const;
    void CloseSecond(uint32_t camera, Record& record);
    // Notifies the sink when the size moved by at least a granule and by more than a quarter, or to
    // or from 0; false otherwise.
    bool Significant(uint32_t camera, uint32_t oldSize, uint32_t newSize);
    int BufferType() const;

    CVideoPlayModeMan& playMode_;
    IBufferSizeSink* sink_ = nullptr;
    std::map<uint32_t, Record> records_;
};

// The buffer size for an average byte rate (0: not measured yet) in a play mode, with a buffer type
// and the camera's buffer flag: seconds of media by the type, rounded to the type's granule, at most
// 10 MiB and at least one granule; 0 without buffering, 128 outside live view and playback.
uint32_t BufferSizeFor(int playMode, int bufferType, bool bufferFlag, uint32_t rate);

// The factor of a playback speed code: 2..16 that many times faster, 32 + n one n-th.
double PlaySpeedFactor(int code);

class CPlayerBufferMan final : public IBufferSizeSink {
public:
    CPlayerBufferMan(CPlovix& control, IServerKernelMan& kernel, CVideoPlayModeMan& playMode,
                     CVideoCameraStateMan& states, CBufferSizeMan& sizes, const CAudioVolumeMan& speaker);
    ~CPlayerBufferMan();
    CPlayerBufferMan(const CPlayerBufferMan&) = delete;
    CPlayerBufferMan& operator=(const CPlayerBufferMan&) = delete;

    BufferMan::IBufferManage* GetBufferManage() { return buffers_; }
    void AddCamera(uint32_t camera, uint32_t cameraId);
    void RemoveCamera(uint32_t camera);
    // After the camera's stream was requested again.
    void ResetCamera(uint32_t camera);
    // 1 frames go straight to the panes; 2..4 through the frame buffer. Every playing camera is
    // re-routed at once.
    bool SetBufferType(int type);
    int GetBufferType() override { return bufferType_; }
    bool GetCameraBufferFlag(uint32_t camera) override;
    uint32_t GetCameraBufferSize(uint32_t camera);
    void OnPlaySpeedChange();
    void RefreshCamera(uint32_t camera);
    uint8_t GetRTType() const { return rtType_; }
    bool SwitchRTType(uint8_t type);
    void OnBufferSizeChange(uint32_t camera) override;

private:
    struct Entry {
        uint32_t cameraId = 0;
        bool bufferFlag = false;
    };
    bool ComputeFlag(uint32_t camera) const;
    void ApplySize(uint32_t camera);
    void AddToBuffer(uint32_t camera, const Entry& entry);

    CPlovix& control_;
    IServerKernelMan& kernel_;
    CVideoPlayModeMan& playMode_;
    CVideoCameraStateMan& states_;
    CBufferSizeMan& sizes_;
    const CAudioVolumeMan& speaker_;
    int bufferType_ = 1;
    double speedFactor_;
    BufferMan::IBufferManage* buffers_;
    uint8_t rtType_ = 0;
    std::map<uint32_t, Entry> entries_;
};

// Brightness, contrast, hue and saturation the page set per camera, each -128..127.
class CVideoBCHSMan final {
public:
    struct BCHS {
        int brightness = 0;
        int contrast = 0;
        int hue = 0;
        int saturation = 0;
    };
    // False (nothing changed) for a value outside -128..127.
    bool SetBCHS(uint32_t camera, const BCHS& values);
    // Zeros for a camera never set.
    BCHS GetBCHS(uint32_t camera) const;
    bool RemoveBCHS(uint32_t camera) { return values_.erase(camera) != 0; }

private:
    std::map<uint32_t, BCHS> values_;
};

}  // namespace plovix
