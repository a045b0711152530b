/*
 * Connects the time line model of the base class to the remote playback servers. The base calls
 * the Search methods when it lacks a list, these pass the query to the media kernel, and the
 * answers return through the OnPBSearch methods into the base, which stores them and may search
 * the next level down. Camera and play states come in as further events that refresh or restart
 * the time line. The incoming events go through Follows first.
 */
#include "app/model/playback/PBTimeMan.h"

#include "app/model/playback/PlaybackCodes.h"
#include "app/model/settings/IPlayModeMan.h"

CPBTimeMan::CPBTimeMan(IPlayModeMan* playModeMan, IVideoStateMan* videoStateMan,
                       ICameraKernelMan* cameraKernelMan, IPBMediaKernelMan* mediaKernelMan)
    : CPBTimeManBase(videoStateMan),
      m_playModeMan(playModeMan),
      m_videoStateMan(videoStateMan),
      m_cameraKernelMan(cameraKernelMan),
      m_mediaKernelMan(mediaKernelMan) {
    // This object is a sink of several kinds, so the cast states which registration is meant. Each
    // one made here needs its counterpart in the destructor.
    m_cameraKernelMan->Register(static_cast<ICameraStateChangeSink*>(this));
    m_mediaKernelMan->Register(static_cast<IPBSearchDateSink*>(this));
    m_mediaKernelMan->Register(static_cast<IPBSearchHourSink*>(this));
    m_mediaKernelMan->Register(static_cast<IPBSearchMinuSink*>(this));
    m_videoStateMan->zelk::IZelkObservable<IPlayStateSink>::Register(this);
}

CPBTimeMan::~CPBTimeMan() {
    m_cameraKernelMan->Unregister(static_cast<ICameraStateChangeSink*>(this));
    m_mediaKernelMan->Unregister(static_cast<IPBSearchDateSink*>(this));
    m_mediaKernelMan->Unregister(static_cast<IPBSearchHourSink*>(this));
    m_mediaKernelMan->Unregister(static_cast<IPBSearchMinuSink*>(this));
    m_videoStateMan->zelk::IZelkObservable<IPlayStateSink>::Unregister(this);
}

bool CPBTimeMan::SearchDate(uint32_t camera) {
    return m_mediaKernelMan->SearchDate(camera);
}

bool CPBTimeMan::SearchHour(uint32_t camera, uint32_t date) {
    return m_mediaKernelMan->SearchHour(camera, date);
}

bool CPBTimeMan::SearchMinute(uint32_t camera, uint32_t date, uint32_t hour) {
    return m_mediaKernelMan->SearchMinute(camera, date, hour);
}

// Answers can arrive after the user has left remote playback or the camera was removed, so the
// mode and the time line are checked at each event.
bool CPBTimeMan::Follows(uint32_t camera) {
    return m_playModeMan->GetPlayMode() == PlaybackCode::kRemotePlaybackMode && camera != 0 &&
           HasTimeLine(camera);
}

void CPBTimeMan::OnPBSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) {
    if (Follows(camera))
        SetDateAnswer(camera, dates, count);
}

void CPBTimeMan::OnPBSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) {
    if (Follows(camera))
        SetHourAnswer(camera, date, hours);
}

void CPBTimeMan::OnPBSearchMinu(uint32_t camera, uint32_t date, uint32_t hour, const uint8_t* minutes) {
    if (Follows(camera))
        SetMinuteAnswer(camera, date, hour, minutes);
}

void CPBTimeMan::OnCameraStateChange(uint32_t camera) {
    if (!Follows(camera))
        return;
    const uint32_t state = m_cameraKernelMan->GetCameraState(camera);
    // Only states 1 and 3 lead to a refresh, which repeats the first missing level and leaves a
    // complete time line as it is.
    if (state == 1 || state == 3)
        RefreshTimeLine(camera);
}

void CPBTimeMan::OnPlayState(uint32_t camera) {
    // Unlike a refresh, this drops all the lists and the selected time and begins again with the
    // date search.
    if (Follows(camera) && m_videoStateMan->GetPlayState(camera) == PlaybackCode::kPlayFinished)
        ResetTimeLine(camera);
}
