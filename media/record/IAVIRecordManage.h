#pragma once
// Writes the frames of recorded cameras into AVI files in one record folder, named after the
// camera and the time of the file's first frame.
#include <cstdint>

#include "media/record/RecordTypes.h"

namespace RecordMan {

// Why a camera's frames make no AVI file.
enum AVIRecordError : int {
    kAVIRecordOK = 0,
    kAVIRecordNoMediaHeader = 1,  // the video comes without a media data header
    kAVIRecordOpenFailed = 2,     // no file could be created in the record folder
    kAVIRecordWriteFailed = 3,    // writing failed; the file was closed
    kAVIRecordDiskFull = 4,       // the disk is full: no file is kept until frames fit again
};

class IAVIRecordManage {
public:
    virtual bool SetRecordPath(const wchar_t* folder) = 0;
    virtual const wchar_t* GetRecordPath() = 0;
    // The number of entries removed.
    virtual int StopRecord(uint32_t camera) = 0;
    virtual void StopAllRecords() = 0;
    virtual bool SetCameraName(uint32_t camera, const wchar_t* name) = 0;
    // mediaKey: the value the camera's frames carry in their camera field. splitMinutes 0: 65535
    // seconds a file; sizeLimitMB 0: 2000.
    virtual bool StartRecordEx(uint32_t camera, uint32_t mediaKey, const wchar_t* name, uint8_t standardFlag,
                               int splitMinutes, int sizeLimitMB) = 0;
    virtual bool StartRecord(uint32_t camera, uint32_t mediaKey, const wchar_t* name) = 0;
    virtual bool IsRecording(uint32_t camera) = 0;
    // frameRate: the camera's frames per second (0: unknown), the file's rate when too few frames
    // arrive to measure it.
    virtual bool InputData(uint32_t camera, const BinFrame* frame, uint32_t frameRate) = 0;
    virtual bool SetCameraTexts(uint32_t camera, const wchar_t* textA, const wchar_t* textB,
                                const wchar_t* textC) = 0;
    // The camera's failure since its last written video frame (AVIRecordError); 0 without one.
    virtual int GetRecordError(uint32_t camera) = 0;
};

IAVIRecordManage* CreateAVIRecordManage();
bool ReleaseAVIRecordManage(IAVIRecordManage* manage);

}  // namespace RecordMan
