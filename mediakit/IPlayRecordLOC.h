#pragma once
// Records the live frames of chosen cameras into local live-recording files, one file at a time
// per camera, in one record folder. Null texts count as empty.
#include <cstdint>

#include "base/MediaFrame.h"

class IPlayRecordLOC {
public:
    // Creates the folder when needed; a new folder ends every camera's current file.
    virtual bool SetRecordPath(const wchar_t* folder) = 0;
    virtual const wchar_t* GetRecordPath() = 0;
    virtual void StopRecord(uint32_t cameraKey) = 0;
    virtual void StopAllRecords() = 0;
    virtual bool SetCameraName(uint32_t cameraKey, const wchar_t* name) = 0;
    // Only frames of this media handle are recorded for the camera.
    virtual bool StartRecord(uint32_t cameraKey, uint32_t mediaHandle, const wchar_t* name) = 0;
    virtual bool IsRecording(uint32_t cameraKey) = 0;
    virtual bool InputData(uint32_t cameraKey, const MediaFrame* frame) = 0;
    virtual ~IPlayRecordLOC() = default;
};

IPlayRecordLOC* CreatePlayRecordLOC();
// True when the recorder was one of this kit's and is now destroyed.
bool ReleasePlayRecordLOC(IPlayRecordLOC* recorder);
