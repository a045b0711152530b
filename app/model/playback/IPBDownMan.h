#pragma once
// The running downloads, one job per camera: request, progress, reached time, byte rate, amount
// transferred, and a state with its text following the camera's state. Events carry the camera
// only; sinks read the values back.
#include <cstdint>
#include <string>

#include "app/core/RateRing.h"
#include "app/model/playback/PBDownInfo.h"
#include "base/MediaFrame.h"
#include "base/ZelkObservable.h"

struct IPBDownAppendCameraSink {
    virtual void OnPBDownAppendCamera(uint32_t camera) = 0;
};
// Stopped by the user, or the camera left the server tree.
struct IPBDownRemoveCameraSink {
    virtual void OnPBDownRemoveCamera(uint32_t camera) = 0;
};
// The download ended normally.
struct IPBDownFinishCameraSink {
    virtual void OnPBDownFinishCamera(uint32_t camera) = 0;
};
struct IPBDownFlowRateSink {
    virtual void OnPBDownFlowRate(uint32_t camera) = 0;
};
struct IPBDownPercentSink {
    virtual void OnPBDownPercent(uint32_t camera) = 0;
};
struct IPBDownTimeSink {
    virtual void OnPBDownTime(uint32_t camera) = 0;
};
struct IPBDownBPSSink {
    virtual void OnPBDownBPS(uint32_t camera) = 0;
};
struct IPBDownStateSink {
    virtual void OnPBDownState(uint32_t camera) = 0;
};
struct IPBDownStateTextSink {
    virtual void OnPBDownStateText(uint32_t camera) = 0;
};

class IPBDownMan
    : public zelk::IZelkObservables<IPBDownAppendCameraSink, IPBDownRemoveCameraSink, IPBDownFinishCameraSink,
                                    IPBDownFlowRateSink, IPBDownPercentSink, IPBDownTimeSink, IPBDownBPSSink,
                                    IPBDownStateSink, IPBDownStateTextSink> {
public:
    ~IPBDownMan() override = default;
    // A camera that already has a job keeps it and its request.
    virtual void AppendCamera(uint32_t camera, uint32_t mediaHandle, const PBDownInfo* request) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    virtual void FinishCamera(uint32_t camera) = 0;
    virtual bool IsDownloading(uint32_t camera) = 0;
    virtual int GetCount() = 0;
    // 0 is the oldest job; 0 for an index out of range.
    virtual uint32_t GetCamera(int index) = 0;
    // False for a camera without a job or a frame of another stream.
    virtual bool CountData(uint32_t camera, const MediaFrame* frame) = 0;
    // The getters read empty values for a camera without a job.
    virtual PBDownInfo GetRequest(uint32_t camera) = 0;
    virtual DataSizeInfo GetFlowRate(uint32_t camera) = 0;
    // Hundredths of a percent, 0 to 10000.
    virtual uint32_t GetPercent(uint32_t camera) = 0;
    virtual TimeValue GetTime(uint32_t camera) = 0;
    // Hundredths of a byte per second.
    virtual uint32_t GetBPS(uint32_t camera) = 0;
    virtual uint8_t GetState(uint32_t camera) = 0;
    virtual std::wstring GetStateText(uint32_t camera) = 0;
    // The job's files could not be written: until the job ends its state is 0 and its state text
    // says why, whatever the camera does.
    virtual void SetFailText(uint32_t camera, const std::wstring& text) = 0;
};

// Whether the camera is being downloaded; false while the program has no download manager.
bool IsCameraDownloading(uint32_t camera);
