#pragma once
// The remote-playback time line: the time line model with its searches sent to the servers, their
// answers fed back, and the time line refreshed when the camera comes back or restarted when its
// playback finished.
#include "app/model/live/IVideoStateMan.h"
#include "app/model/playback/IPBMediaKernelMan.h"
#include "app/model/playback/PBTimeManBase.h"
#include "app/model/servers/ICameraKernelMan.h"

class IPlayModeMan;

class CPBTimeMan : public CPBTimeManBase,
                   public ICameraStateChangeSink,
                   public IPBSearchDateSink,
                   public IPBSearchHourSink,
                   public IPBSearchMinuSink,
                   public IPlayStateSink {
public:
    CPBTimeMan(IPlayModeMan* playModeMan, IVideoStateMan* videoStateMan, ICameraKernelMan* cameraKernelMan,
               IPBMediaKernelMan* mediaKernelMan);
    ~CPBTimeMan() override;

    bool SearchDate(uint32_t camera) override;
    bool SearchHour(uint32_t camera, uint32_t date) override;
    bool SearchMinute(uint32_t camera, uint32_t date, uint32_t hour) override;

    void OnCameraStateChange(uint32_t camera) override;
    void OnPBSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) override;
    void OnPBSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) override;
    void OnPBSearchMinu(uint32_t camera, uint32_t date, uint32_t hour, const uint8_t* minutes) override;
    void OnPlayState(uint32_t camera) override;

private:
    bool Follows(uint32_t camera);

    IPlayModeMan* m_playModeMan;
    IVideoStateMan* m_videoStateMan;
    ICameraKernelMan* m_cameraKernelMan;
    IPBMediaKernelMan* m_mediaKernelMan;
};
