#pragma once
// The cameras that have recordings in the local playback folders, as the last camera search
// found them.
#include <cstdint>

#include "media/record/RecordTypes.h"

namespace PBLocalMan {

namespace zelk = ::zelk;

class IPBLocalCameraManageSink {
public:
    virtual void OnLocalCameraAppend(uint32_t camera) = 0;
    virtual void OnLocalCameraPreRemove(uint32_t camera) = 0;
    virtual void OnLocalCameraRemove(uint32_t camera) = 0;
    virtual void OnLocalCameraRename(uint32_t camera) = 0;
};

class IPBLocalCameraManage {
public:
    virtual bool Register(IPBLocalCameraManageSink* sink) = 0;
    virtual bool Unregister(IPBLocalCameraManageSink* sink) = 0;
    virtual int GetCameraCount() = 0;
    virtual bool HasCamera(uint32_t camera) = 0;
    virtual uint32_t GetFirstCamera() = 0;
    virtual uint32_t GetNextCamera(uint32_t camera) = 0;
    virtual uint32_t GetPrevCamera(uint32_t camera) = 0;
    // Null for a camera not in the list.
    virtual const wchar_t* GetCameraName(uint32_t camera) = 0;
    virtual ~IPBLocalCameraManage() = default;
};

}  // namespace PBLocalMan
