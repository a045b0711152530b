#pragma once
// Writes downloads into local files, in the formats chosen for each download: 1 the storage
// library, 2 AVI.
#include <cstdint>

#include "base/MediaFrame.h"

class IRecordPBDownMan {
public:
    // The formats a new download of this media handle may use: 3, or 2 while another download of
    // it holds format 1 (the storage library records one media handle once).
    virtual uint32_t GetRecordFormats(uint32_t camera, uint32_t mediaHandle) = 0;
    virtual void StartRecord(uint32_t camera, uint32_t mediaHandle, uint32_t formats) = 0;
    // Whether any recorder still records afterwards.
    virtual bool StopRecord(uint32_t camera) = 0;
    // The formats the camera's download writes; 0 without one.
    virtual uint32_t GetRecordFlags(uint32_t camera) = 0;
    virtual void WriteFrame(uint32_t camera, const MediaFrame* frame) = 0;
    // Whether a file of the camera's download could not be written since it started.
    virtual bool HasFailed(uint32_t camera) = 0;
    virtual ~IRecordPBDownMan() = default;
};
