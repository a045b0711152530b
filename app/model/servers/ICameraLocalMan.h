#pragma once
// The cameras of local recordings. Only what the picture adjustment and the display names use is
// declared so far.
#include <cstdint>
#include <string>

#include "app/core/ZelkObservable.h"

// Raised after a camera of the local recordings is gone.
struct ICameraLocalRemoveSink {
    virtual void OnCameraLocalRemove(uint32_t camera) = 0;
};

// Raised after a camera of the local recordings got another name.
struct ICameraLocalRenameSink {
    virtual void OnCameraLocalRename(uint32_t camera) = 0;
};

class ICameraLocalMan : public zelk::IZelkObservables<ICameraLocalRemoveSink, ICameraLocalRenameSink> {
public:
    virtual std::wstring GetLocalCameraName(uint32_t camera) = 0;
    // A local camera's key is its id.
    virtual uint32_t GetLocalCameraID(uint32_t camera) = 0;
};
