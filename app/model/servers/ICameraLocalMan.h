#pragma once
// The cameras of local recordings. Only what the picture adjustment, the display names and the
// local-playback tree use is declared so far.
#include <cstdint>
#include <string>

#include "app/core/ZelkObservable.h"

// Raised after a camera of the local recordings was found.
struct ICameraLocalAppendSink {
    virtual void OnCameraLocalAppend(uint32_t camera) = 0;
};
// Raised after a camera of the local recordings is gone.
struct ICameraLocalRemoveSink {
    virtual void OnCameraLocalRemove(uint32_t camera) = 0;
};
// Raised after a camera of the local recordings got another name.
struct ICameraLocalRenameSink {
    virtual void OnCameraLocalRename(uint32_t camera) = 0;
};

class ICameraLocalMan
    : public zelk::IZelkObservables<ICameraLocalAppendSink, ICameraLocalRemoveSink, ICameraLocalRenameSink> {
public:
    virtual std::wstring GetLocalCameraName(uint32_t camera) = 0;
    // A local camera's key is its id.
    virtual uint32_t GetLocalCameraID(uint32_t camera) = 0;
    // The cameras ordered by name, equal names by key; 0 at the ends.
    virtual uint32_t GetFirstLocalCamera() = 0;
    virtual uint32_t GetNextLocalCamera(uint32_t camera) = 0;
    virtual uint32_t GetPrevLocalCamera(uint32_t camera) = 0;
};
