#pragma once
// The media side of downloads: a camera's playback media opened for downloading, the recorder's
// date, hour and minute searches, and the download stream. Works in every play mode.
#include <cstdint>

#include "app/model/playback/PBDownInfo.h"
#include "base/MediaFrame.h"
#include "base/ZelkObservable.h"

// The frame is valid only during the call.
struct IPBDownMediaDataSink {
    virtual void OnPBDownMediaData(uint32_t camera, const MediaFrame* frame) = 0;
};
struct IPBDownSearchDateSink {
    virtual void OnPBDownSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) = 0;
};
struct IPBDownSearchHourSink {
    virtual void OnPBDownSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) = 0;
};
struct IPBDownSearchMinuSink {
    virtual void OnPBDownSearchMinu(uint32_t camera, uint32_t date, uint32_t hour,
                                    const uint8_t* minutes) = 0;
};
struct IPBDownFinishSink {
    virtual void OnPBDownFinish(uint32_t camera) = 0;
};

class IPBDownMediaKernelMan
    : public zelk::IZelkObservables<IPBDownMediaDataSink, IPBDownSearchDateSink, IPBDownSearchHourSink,
                                    IPBDownSearchMinuSink, IPBDownFinishSink> {
public:
    ~IPBDownMediaKernelMan() override = default;
    virtual bool OpenMedia(uint32_t camera, uint32_t playSource) = 0;
    virtual bool CloseMedia(uint32_t camera) = 0;
    virtual uint32_t GetPlaySource(uint32_t camera) = 0;
    virtual bool SetStreamMode(uint32_t camera, uint32_t mode) = 0;
    // Audio is granted only with the user's audio right for the camera.
    virtual bool SetAudio(uint32_t camera, bool on) = 0;
    virtual bool SetMediaBufferSize(uint32_t camera, uint32_t bytes) = 0;
    virtual bool StartDownload(uint32_t camera, const PBDownInfo* request) = 0;
    virtual bool StopMedia(uint32_t camera) = 0;
    virtual bool SearchDate(uint32_t camera) = 0;
    virtual bool SearchHour(uint32_t camera, uint32_t date) = 0;
    virtual bool SearchMinute(uint32_t camera, uint32_t date, uint32_t hour) = 0;
};
