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

class CPlovix;
class IAudioVolumeMan;
class IServerKernelMan;
class IVideoCameraStateMan;
class IVideoPlayModeMan;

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

class IBufferSizeMan {
public:
    // The one sink; null clears it.
    virtual void SetSink(IBufferSizeSink* sink) = 0;
    // A camera that has a record keeps it.
    virtual void AddCamera(uint32_t camera, uint32_t cameraId) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    // Starts the camera's measurement afresh.
    virtual void ResetCamera(uint32_t camera) = 0;
    virtual uint32_t GetBufferSize(uint32_t camera) const = 0;
    virtual void OnMediaFrame(uint32_t camera, const ServerMan::MediaFrameRecord& frame) = 0;

protected:
    ~IBufferSizeMan() = default;
};

class CBufferSizeMan final : public IBufferSizeMan {
public:
    static constexpr uint32_t kMaxSize = 10485760;
    static constexpr uint32_t kUnmeasuredSize = 1048576;

    explicit CBufferSizeMan(IVideoPlayModeMan& playMode) : playMode_(playMode) {}

    void SetSink(IBufferSizeSink* sink) override { sink_ = sink; }
    void AddCamera(uint32_t camera, uint32_t cameraId) override;
    void RemoveCamera(uint32_t camera) override { records_.erase(camera); }
    void ResetCamera(uint32_t camera) override;
    uint32_t GetBufferSize(uint32_t camera) const override;
    void OnMediaFrame(uint32_t camera, const ServerMan::MediaFrameRecord& frame) override;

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

    IVideoPlayModeMan& playMode_;
    IBufferSizeSink* sink_ = nullptr;
    std::map<uint32_t, Record> records_;
};

IBufferSizeMan* CreateBufferSizeMan(IVideoPlayModeMan& playMode);
int ReleaseBufferSizeMan(IBufferSizeMan* man);

// The buffer size for an average byte rate (0: not measured yet) in a play mode, with a buffer type
// and the camera's buffer flag: seconds of media by the type, rounded to the type's granule, at most
// 10 MiB and at least one granule; 0 without buffering, 128 outside live view and playback.
uint32_t BufferSizeFor(int playMode, int bufferType, bool bufferFlag, uint32_t rate);

// The factor of a playback speed code: 2..16 that many times faster, 32 + n one n-th.
double PlaySpeedFactor(int code);

class IPlayerBufferMan {
public:
    virtual BufferMan::IBufferManage* GetBufferManage() = 0;
    virtual void AddCamera(uint32_t camera, uint32_t cameraId) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    // After the camera's stream was requested again.
    virtual void ResetCamera(uint32_t camera) = 0;
    // 1 frames go straight to the panes; 2..4 through the frame buffer. Every playing camera is
    // re-routed at once.
    virtual bool SetBufferType(int type) = 0;
    virtual int GetBufferType() = 0;
    virtual bool GetCameraBufferFlag(uint32_t camera) = 0;
    virtual uint32_t GetCameraBufferSize(uint32_t camera) = 0;
    virtual void OnPlaySpeedChange() = 0;
    virtual void RefreshCamera(uint32_t camera) = 0;
    // The server tree asked to empty the camera's buffer: the frame buffer follows the stream on
    // its own, so nothing is done.
    virtual void OnMediaResetBuffer(uint32_t camera) = 0;
    virtual uint8_t GetRTType() const = 0;
    virtual bool SwitchRTType(uint8_t type) = 0;

protected:
    ~IPlayerBufferMan() = default;
};

class CPlayerBufferMan final : public IPlayerBufferMan, public IBufferSizeSink {
public:
    CPlayerBufferMan(CPlovix& control, IServerKernelMan& kernel, IVideoPlayModeMan& playMode,
                     IVideoCameraStateMan& states, IBufferSizeMan& sizes, IAudioVolumeMan& speaker);
    ~CPlayerBufferMan();
    CPlayerBufferMan(const CPlayerBufferMan&) = delete;
    CPlayerBufferMan& operator=(const CPlayerBufferMan&) = delete;

    BufferMan::IBufferManage* GetBufferManage() override { return buffers_; }
    void AddCamera(uint32_t camera, uint32_t cameraId) override;
    void RemoveCamera(uint32_t camera) override;
    void ResetCamera(uint32_t camera) override;
    bool SetBufferType(int type) override;
    int GetBufferType() override { return bufferType_; }
    bool GetCameraBufferFlag(uint32_t camera) override;
    uint32_t GetCameraBufferSize(uint32_t camera) override;
    void OnPlaySpeedChange() override;
    void RefreshCamera(uint32_t camera) override;
    void OnMediaResetBuffer(uint32_t) override {}
    uint8_t GetRTType() const override { return rtType_; }
    bool SwitchRTType(uint8_t type) override;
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
    IVideoPlayModeMan& playMode_;
    IVideoCameraStateMan& states_;
    IBufferSizeMan& sizes_;
    IAudioVolumeMan& speaker_;
    int bufferType_ = 1;
    double speedFactor_;
    BufferMan::IBufferManage* buffers_;
    uint8_t rtType_ = 0;
    std::map<uint32_t, Entry> entries_;
};

IPlayerBufferMan* CreatePlayerBufferMan(CPlovix& control, IServerKernelMan& kernel,
                                        IVideoPlayModeMan& playMode, IVideoCameraStateMan& states,
                                        IBufferSizeMan& sizes, IAudioVolumeMan& speaker);
int ReleasePlayerBufferMan(IPlayerBufferMan* man);

// Brightness, contrast, hue and saturation the page set per camera, each -128..127.
class IVideoBCHSMan {
public:
    struct BCHS {
        int brightness = 0;
        int contrast = 0;
        int hue = 0;
        int saturation = 0;
    };
    // False (nothing changed) for a value outside -128..127.
    virtual bool SetBCHS(uint32_t camera, const BCHS& values) = 0;
    // Zeros for a camera never set.
    virtual BCHS GetBCHS(uint32_t camera) const = 0;
    virtual bool RemoveBCHS(uint32_t camera) = 0;

protected:
    ~IVideoBCHSMan() = default;
};

class CVideoBCHSMan final : public IVideoBCHSMan {
public:
    bool SetBCHS(uint32_t camera, const BCHS& values) override;
    BCHS GetBCHS(uint32_t camera) const override;
    bool RemoveBCHS(uint32_t camera) override { return values_.erase(camera) != 0; }

private:
    std::map<uint32_t, BCHS> values_;
};

IVideoBCHSMan* CreateVideoBCHSMan();
int ReleaseVideoBCHSMan(IVideoBCHSMan* man);

}  // namespace plovix
