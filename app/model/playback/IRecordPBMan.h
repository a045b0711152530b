#pragma once
// Records remotely played-back cameras locally in the formats the playback recording switches ask
// for.
#include <cstdint>

#include "base/MediaFrame.h"

class IRecordPBMan {
public:
    virtual void AddCamera(uint32_t camera, uint32_t mediaHandle) = 0;
    // Whether any recorder still records afterwards.
    virtual bool RemoveCamera(uint32_t camera) = 0;
    virtual void WriteFrame(uint32_t camera, const MediaFrame* frame) = 0;
    virtual ~IRecordPBMan() = default;
};
