#pragma once
// Remote playback of the servers' recordings: opening, driving and closing a camera's playback
// stream, the recorders' date, hour and minute searches, and the stream's events.
#include <cstdint>

#include "base/MediaFrame.h"
#include "base/ZelkObservable.h"

struct IPBResetBufferSink {
    virtual void OnPBResetBuffer(uint32_t camera, uint32_t bufferSize) = 0;
};
// The frame is valid only during the call.
struct IPBMediaDataSink {
    virtual void OnPBMediaData(uint32_t camera, const MediaFrame* frame) = 0;
};
// Dates as YYYYMMDD.
struct IPBSearchDateSink {
    virtual void OnPBSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) = 0;
};
// 24 bytes, bit 0 set when the hour holds recordings.
struct IPBSearchHourSink {
    virtual void OnPBSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) = 0;
};
// 60 bytes, bit 0 set when the minute holds recordings.
struct IPBSearchMinuSink {
    virtual void OnPBSearchMinu(uint32_t camera, uint32_t date, uint32_t hour, const uint8_t* minutes) = 0;
};
struct IPBFinishSink {
    virtual void OnPBFinish(uint32_t camera) = 0;
};

class IPBMediaKernelMan
    : public zelk::IZelkObservables<IPBResetBufferSink, IPBMediaDataSink, IPBSearchDateSink,
                                    IPBSearchHourSink, IPBSearchMinuSink, IPBFinishSink> {
public:
    ~IPBMediaKernelMan() override = default;
    virtual bool OpenMedia(uint32_t camera, uint32_t mediaType) = 0;
    virtual bool CloseMedia(uint32_t camera) = 0;
    // The media type the camera was opened with; 0 without media.
    virtual uint32_t GetPlaySource(uint32_t camera) = 0;
    virtual bool SetStreamMode(uint32_t camera, uint32_t connType) = 0;
    // Audio is granted only with the user's audio right for the camera.
    virtual bool SetAudio(uint32_t camera, bool on) = 0;
    virtual bool SetMediaBufferSize(uint32_t camera, uint32_t bytes) = 0;
    // From the first recording over an open-ended range.
    virtual bool PlayDefault(uint32_t camera) = 0;
    // Stops the stream; the camera stays open.
    virtual bool StopMedia(uint32_t camera) = 0;
    virtual bool PlayRange(uint32_t camera, const TimeValue& from, const TimeValue& to) = 0;
    virtual bool PlayFrom(uint32_t camera, const TimeValue& time) = 0;
    virtual bool Pause(uint32_t camera) = 0;
    virtual bool Resume(uint32_t camera) = 0;
    // Only at the single-frame speed code.
    virtual bool StepFrame(uint32_t camera) = 0;
    virtual bool SetPlayType(uint32_t camera, uint32_t playType) = 0;
    virtual bool SetPlaySpeed(uint32_t camera, uint32_t speed) = 0;
    virtual bool SearchDate(uint32_t camera) = 0;
    virtual bool SearchHour(uint32_t camera, uint32_t date) = 0;
    virtual bool SearchMinute(uint32_t camera, uint32_t date, uint32_t hour) = 0;
};
