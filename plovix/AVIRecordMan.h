#pragma once
// AVI recording of the cameras in the control's panes: one switch for all of them, each camera with
// its recording right, and one record folder, created only once a camera is really recorded.
#include <cstdint>
#include <map>
#include <string>

#include "serverman/ServerManSinks.h"

namespace RecordMan {
class IAVIRecordManage;
}

namespace plovix {

class IServerKernelMan;
class IVideoPlayModeMan;

// The pieces of one video frame are recorded only in order: a piece of a new frame must follow on
// from the last piece recorded.
class CPieceGate {
public:
    // True (and the frame's number and piece remembered) when the piece may be recorded.
    bool Accept(uint16_t sequence, uint8_t piece);

private:
    uint16_t sequence_ = 0;
    uint8_t piece_ = 0;
};

class IAVIRecordMan {
public:
    virtual bool SetRecordPath(const std::wstring& folder) = 0;
    // A listed camera keeps its entry; it is (re)started under the given identifier when allowed.
    virtual void AddCamera(uint32_t camera, uint32_t cameraId, bool allowed) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    // Ignored while recording is off.
    virtual void SetCameraRecord(uint32_t camera, bool allowed) = 0;
    virtual void StartRecording() = 0;
    virtual void StopRecording() = 0;
    virtual bool IsRecording() const = 0;
    // The frame with the pane's caption texts; false when it is not recorded.
    virtual bool InputData(uint32_t camera, const ServerMan::MediaFrameRecord& frame,
                           const std::wstring& textA, const std::wstring& textB,
                           const std::wstring& textC) = 0;

protected:
    ~IAVIRecordMan() = default;
};

class CAVIRecordMan final : public IAVIRecordMan {
public:
    CAVIRecordMan(IServerKernelMan& kernel, IVideoPlayModeMan& playMode, const std::wstring& folder);
    ~CAVIRecordMan();
    CAVIRecordMan(const CAVIRecordMan&) = delete;
    CAVIRecordMan& operator=(const CAVIRecordMan&) = delete;

    bool SetRecordPath(const std::wstring& folder) override;
    void AddCamera(uint32_t camera, uint32_t cameraId, bool allowed) override;
    void RemoveCamera(uint32_t camera) override;
    void SetCameraRecord(uint32_t camera, bool allowed) override;
    void StartRecording() override;
    void StopRecording() override;
    bool IsRecording() const override { return recording_; }
    bool InputData(uint32_t camera, const ServerMan::MediaFrameRecord& frame, const std::wstring& textA,
                   const std::wstring& textB, const std::wstring& textC) override;

private:
    struct Entry {
        uint32_t cameraId = 0;
        bool allowed = false;
        CPieceGate pieces;
    };
    void Start(uint32_t camera, uint32_t cameraId);
    void UpdateActive();
    void ApplyFolder();

    // The camera's frames per second for a video frame's first piece: of its live quality, or of its
    // recording quality in playback; 0 otherwise.
    uint32_t FrameRate(uint32_t camera, const ServerMan::MediaFrameRecord& frame);

    IServerKernelMan& kernel_;
    IVideoPlayModeMan& playMode_;
    std::wstring folder_;
    bool active_ = false;
    bool recording_ = false;
    std::map<uint32_t, Entry> cameras_;
    RecordMan::IAVIRecordManage* recorder_;
};

// The folder is the one the control's settings keep.
IAVIRecordMan* CreateAVIRecordMan(IServerKernelMan& kernel, IVideoPlayModeMan& playMode,
                                  const std::wstring& folder);
int ReleaseAVIRecordMan(IAVIRecordMan* man);

}  // namespace plovix
