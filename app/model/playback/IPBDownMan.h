#pragma once
// The download manager. Only what the motion-alarm watch uses is declared so far.
#include <cstdint>

#include "app/core/ZelkObservable.h"

struct IPBDownAppendCameraSink {
    virtual void OnPBDownAppendCamera(uint32_t camera) = 0;
};
struct IPBDownRemoveCameraSink {
    virtual void OnPBDownRemoveCamera(uint32_t camera) = 0;
};
struct IPBDownFinishCameraSink {
    virtual void OnPBDownFinishCamera(uint32_t camera) = 0;
};

class IPBDownMan : public zelk::IZelkObservables<IPBDownAppendCameraSink, IPBDownRemoveCameraSink,
                                                 IPBDownFinishCameraSink> {
public:
    // Whether a download of the camera is under way.
    virtual bool IsDownloading(uint32_t camera) = 0;
};
