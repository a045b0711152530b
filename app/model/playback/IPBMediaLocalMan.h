#pragma once
// Local playback of the recordings this program stored: opening, driving and closing a camera's
// playback, the date, hour and minute searches, and the playback's events.
#include <cstdint>

#include "base/MediaFrame.h"
#include "base/ZelkObservable.h"

// The frame is valid only during the call.
struct IPBLocalMediaDataSink {
    virtual void OnPBLocalMediaData(uint32_t camera, const MediaFrame* frame) = 0;
};
struct IPBLocalFinishSink {
    virtual void OnPBLocalFinish(uint32_t camera) = 0;
};
// Dates as YYYYMMDD.
struct IPBLocalSearchDateSink {
    virtual void OnPBLocalSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) = 0;
};
// 24 bytes, bit 0 set when the hour holds recordings.
struct IPBLocalSearchHourSink {
    virtual void OnPBLocalSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) = 0;
};
// 60 bytes, bit 0 set when the minute holds recordings.
struct IPBLocalSearchMinuSink {
    virtual void OnPBLocalSearchMinu(uint32_t camera, uint32_t date, uint32_t hour,
                                     const uint8_t* minutes) = 0;
};

class IPBMediaLocalMan
    : public zelk::IZelkObservables<IPBLocalMediaDataSink, IPBLocalFinishSink, IPBLocalSearchDateSink,
                                    IPBLocalSearchHourSink, IPBLocalSearchMinuSink> {
public:
    ~IPBMediaLocalMan() override = default;
    virtual bool OpenMedia(uint32_t camera) = 0;
    virtual bool CloseMedia(uint32_t camera) = 0;
    virtual bool SetAudio(uint32_t camera, bool on) = 0;
    // From the latest recording at the reverse speed code 255, else from the earliest.
    virtual bool PlayDefault(uint32_t camera) = 0;
    virtual bool StopMedia(uint32_t camera) = 0;
    // Seeks a playing camera in place; starts a stopped one at the time.
    virtual bool PlayFrom(uint32_t camera, const TimeValue& time) = 0;
    virtual bool Pause(uint32_t camera) = 0;
    virtual bool Resume(uint32_t camera) = 0;
    // Only at the single-frame speed code.
    virtual bool StepFrame(uint32_t camera) = 0;
    virtual bool SetPlayType(uint32_t camera, uint32_t playType) = 0;
    virtual bool SetPlaySpeed(uint32_t camera, uint32_t speed) = 0;
    virtual TimeValue GetPlayTime(uint32_t camera) = 0;
    virtual bool SearchDate(uint32_t camera) = 0;
    virtual bool SearchHour(uint32_t camera, uint32_t date) = 0;
    virtual bool SearchMinute(uint32_t camera, uint32_t date, uint32_t hour) = 0;
};
