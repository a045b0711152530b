/*
 * Joins the time line model to the local recordings: searches go out to the local media manager,
 * and the answers come back through sink callbacks into the model. Answers and play states count
 * only while Follows holds, so one that arrives after a change of play mode leaves the time line
 * alone. The destructor deregisters from both the media and the video state manager, so they must
 * outlive this object.
 */
#include "app/model/playback/PBLocalTimeMan.h"

#include "app/model/playback/PlaybackCodes.h"
#include "app/model/settings/IPlayModeMan.h"

CPBLocalTimeMan::CPBLocalTimeMan(IPlayModeMan* playModeMan, IVideoStateMan* videoStateMan,
                                 IPBMediaLocalMan* mediaLocalMan)
    : CPBTimeManBase(videoStateMan),
      m_playModeMan(playModeMan),
      m_videoStateMan(videoStateMan),
      m_mediaLocalMan(mediaLocalMan) {
    m_mediaLocalMan->Register(static_cast<IPBLocalSearchDateSink*>(this));
    m_mediaLocalMan->Register(static_cast<IPBLocalSearchHourSink*>(this));
    m_mediaLocalMan->Register(static_cast<IPBLocalSearchMinuSink*>(this));
    // The qualified name picks the play state observable among the bases of the video state
    // manager.
    m_videoStateMan->zelk::IZelkObservable<IPlayStateSink>::Register(this);
}

CPBLocalTimeMan::~CPBLocalTimeMan() {
    m_mediaLocalMan->Unregister(static_cast<IPBLocalSearchDateSink*>(this));
    m_mediaLocalMan->Unregister(static_cast<IPBLocalSearchHourSink*>(this));
    m_mediaLocalMan->Unregister(static_cast<IPBLocalSearchMinuSink*>(this));
    m_videoStateMan->zelk::IZelkObservable<IPlayStateSink>::Unregister(this);
}

bool CPBLocalTimeMan::SearchDate(uint32_t camera) {
    return m_mediaLocalMan->SearchDate(camera);
}

bool CPBLocalTimeMan::SearchHour(uint32_t camera, uint32_t date) {
    return m_mediaLocalMan->SearchHour(camera, date);
}

bool CPBLocalTimeMan::SearchMinute(uint32_t camera, uint32_t date, uint32_t hour) {
    return m_mediaLocalMan->SearchMinute(camera, date, hour);
}

// An answer for a camera without a time line is dropped, as is one for camera 0.
bool CPBLocalTimeMan::Follows(uint32_t camera) {
    return m_playModeMan->GetPlayMode() == PlaybackCode::kLocalPlaybackMode && camera != 0 &&
           HasTimeLine(camera);
}

void CPBLocalTimeMan::OnPBLocalSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) {
    if (Follows(camera))
        SetDateAnswer(camera, dates, count);
}

void CPBLocalTimeMan::OnPBLocalSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) {
    if (Follows(camera))
        SetHourAnswer(camera, date, hours);
}

void CPBLocalTimeMan::OnPBLocalSearchMinu(uint32_t camera, uint32_t date, uint32_t hour,
                                          const uint8_t* minutes) {
    if (Follows(camera))
        SetMinuteAnswer(camera, date, hour, minutes);
}

// Play states other than finished leave the time line as it is.
void CPBLocalTimeMan::OnPlayState(uint32_t camera) {
    if (Follows(camera) && m_videoStateMan->GetPlayState(camera) == PlaybackCode::kPlayFinished)
        ResetTimeLine(camera);
}
