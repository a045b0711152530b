#pragma once
// The local-playback time line: the time line model with its searches sent to the local
// recordings and their answers fed back; restarted when the camera's playback finished. Local
// recordings need no server, so camera states are not followed.
#include "app/model/live/IVideoStateMan.h"
#include "app/model/playback/IPBMediaLocalMan.h"
#include "app/model/playback/PBTimeManBase.h"

class IPlayModeMan;

class CPBLocalTimeMan : public CPBTimeManBase,
                        public IPBLocalSearchDateSink,
                        public IPBLocalSearchHourSink,
                        public IPBLocalSearchMinuSink,
                        public IPlayStateSink {
public:
    CPBLocalTimeMan(IPlayModeMan* playModeMan, IVideoStateMan* videoStateMan,
                    IPBMediaLocalMan* mediaLocalMan);
    ~CPBLocalTimeMan() override;

    bool SearchDate(uint32_t camera) override;
    bool SearchHour(uint32_t camera, uint32_t date) override;
    bool SearchMinute(uint32_t camera, uint32_t date, uint32_t hour) override;

    void OnPBLocalSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) override;
    void OnPBLocalSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) override;
    void OnPBLocalSearchMinu(uint32_t camera, uint32_t date, uint32_t hour, const uint8_t* minutes) override;
    void OnPlayState(uint32_t camera) override;

private:
    bool Follows(uint32_t camera);

    IPlayModeMan* m_playModeMan;
    IVideoStateMan* m_videoStateMan;
    IPBMediaLocalMan* m_mediaLocalMan;
};
