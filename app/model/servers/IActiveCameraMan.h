#pragma once
// The active video window and the camera it shows, with an event for each change.
#include <cstdint>

#include "base/ZelkObservable.h"

struct IActiveCameraSink {
    virtual void OnActiveCamera() = 0;
};
// Carries the index that was active before.
struct IActiveIndexSink {
    virtual void OnActiveIndex(int oldIndex) = 0;
};

class IActiveCameraMan : public zelk::IZelkObservables<IActiveCameraSink, IActiveIndexSink> {
public:
    // The camera is stored (and announced) before the index; notify false changes both silently.
    virtual void SetActive(int index, uint32_t camera, bool notify) = 0;
    // -1 when no window is active.
    virtual int GetActiveIndex() = 0;
    // 0 when no window is active.
    virtual uint32_t GetActiveCamera() = 0;
};
