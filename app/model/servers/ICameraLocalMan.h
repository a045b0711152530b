#pragma once
// The cameras that have recordings on the local disk, as the local-playback library found them,
// in name order. A local camera's key is its id.
#include <cstdint>
#include <string>

#include "base/ZelkObservable.h"

// Raised after a camera of the local recordings was found, before ICameraLocalAppendSink.
struct ICameraLocalAppendExSink {
    virtual void OnCameraLocalAppendEx(uint32_t camera) = 0;
};
struct ICameraLocalAppendSink {
    virtual void OnCameraLocalAppend(uint32_t camera) = 0;
};
// The camera is about to go; it is still valid and listed.
struct ICameraLocalPreRemoveSink {
    virtual void OnCameraLocalPreRemove(uint32_t camera) = 0;
};
// Raised after a camera of the local recordings is gone.
struct ICameraLocalRemoveSink {
    virtual void OnCameraLocalRemove(uint32_t camera) = 0;
};
// Raised after a camera of the local recordings got another name and its new place.
struct ICameraLocalRenameSink {
    virtual void OnCameraLocalRename(uint32_t camera) = 0;
};

class ICameraLocalMan : public zelk::IZelkObservables<ICameraLocalAppendExSink, ICameraLocalAppendSink,
                                                      ICameraLocalPreRemoveSink, ICameraLocalRemoveSink,
                                                      ICameraLocalRenameSink> {
public:
    virtual ~ICameraLocalMan() = default;
    virtual uint32_t GetLocalCameraCount() = 0;
    virtual bool IsLocalCameraValid(uint32_t camera) = 0;
    virtual uint32_t GetLocalCameraID(uint32_t camera) = 0;
    // The camera while it is valid, else 0.
    virtual uint32_t CheckLocalCamera(uint32_t camera) = 0;
    // The cameras ordered by name, equal names by key; 0 at the ends and for a camera not listed.
    virtual uint32_t GetFirstLocalCamera() = 0;
    virtual uint32_t GetLastLocalCamera() = 0;
    virtual uint32_t GetNextLocalCamera(uint32_t camera) = 0;
    virtual uint32_t GetPreviousLocalCamera(uint32_t camera) = 0;
    // The library's current name; empty when it gives none.
    virtual std::wstring GetLocalCameraName(uint32_t camera) = 0;
};
