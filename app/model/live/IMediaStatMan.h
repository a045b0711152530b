#pragma once
// Frame and byte rates of every camera shown in a video window: the current rate over the last
// five seconds and the average since counting began, in hundredths per second.
#include <cstdint>

#include "base/MediaFrame.h"
#include "base/ZelkObservable.h"

struct IStatFPSSink {
    virtual void OnStatFPS(uint32_t camera) = 0;
};
struct IStatBPSSink {
    virtual void OnStatBPS(uint32_t camera) = 0;
};
struct IStatTotalFPSSink {
    virtual void OnStatTotalFPS(uint32_t camera) = 0;
};
struct IStatTotalBPSSink {
    virtual void OnStatTotalBPS(uint32_t camera) = 0;
};

class IMediaStatMan
    : public zelk::IZelkObservables<IStatFPSSink, IStatBPSSink, IStatTotalFPSSink, IStatTotalBPSSink> {
public:
    ~IMediaStatMan() override = default;
    // A camera already added keeps its record.
    virtual void AddCamera(uint32_t camera, uint32_t mediaHandle) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    // Counting restarts at the next frame; each rate that was not 0 is announced.
    virtual void ResetCamera(uint32_t camera) = 0;
    // Video frames of the camera's media handle only.
    virtual void CountFrame(uint32_t camera, const MediaFrame* frame) = 0;
    virtual int GetFPS(uint32_t camera) = 0;
    virtual int GetBPS(uint32_t camera) = 0;
    virtual int GetTotalFPS(uint32_t camera) = 0;
    virtual int GetTotalBPS(uint32_t camera) = 0;
};
