/*
 * Drives remote playback over the media manager and raises its frames, search answers and finish
 * as playback events. OpenMedia enters a camera in m_open; the play methods then either start a
 * stream through OpenRange and StartPlay or move the range of one that is already playing.
 * Callbacks pass only for open cameras in remote playback mode. The video state manager is told
 * here of playing, paused and finished, and a change of the buffer type can restart playing
 * streams at their position.
 */
#include "app/model/playback/PBMediaKernelMan.h"

#include "app/model/playback/PlaybackCodes.h"
#include "app/core/MediaConversions.h"
#include "app/core/FrameTypes.h"
#include "app/core/IBufferSizeMan.h"
#include "app/core/ICameraRightMan.h"
#include "app/core/TimeText.h"
#include "app/model/live/IRTMediaKernelMan.h"
#include "app/model/live/IVideoStateMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/settings/IPlayModeMan.h"

namespace {}  // namespace

CPBMediaKernelMan::CPBMediaKernelMan(IPlayModeMan* playModeMan, IConfigSettingMan* configSettingMan,
                                     IPLaySettingMan* playSettingMan, IBufferSizeMan* bufferSizeMan,
                                     IVideoStateMan* videoStateMan, IActiveCameraMan* activeCameraMan,
                                     ICameraRightMan* rightMan, ServerMan::IMediaManageEx* mediaManage)
    : m_playModeMan(playModeMan),
      m_configSettingMan(configSettingMan),
      m_playSettingMan(playSettingMan),
      m_bufferSizeMan(bufferSizeMan),
      m_videoStateMan(videoStateMan),
      m_activeCameraMan(activeCameraMan),
      m_rightMan(rightMan),
      m_mediaManage(mediaManage) {
    // Buffer type changes are followed because the type decides which call starts a stream.
    m_configSettingMan->zelk::IZelkObservable<IBufferTypeSink>::Register(this);
    m_mediaManage->Register(static_cast<ServerMan::IMediaManageSink*>(this));
    Playback()->Register(static_cast<ServerMan::IMediaPlaybackSink*>(this));
}

// Streams stay as they are: closing them is the roads' business.
CPBMediaKernelMan::~CPBMediaKernelMan() {
    m_configSettingMan->zelk::IZelkObservable<IBufferTypeSink>::Unregister(this);
    Playback()->Unregister(static_cast<ServerMan::IMediaPlaybackSink*>(this));
    m_mediaManage->Unregister(static_cast<ServerMan::IMediaManageSink*>(this));
    m_open.clear();
}

void CPBMediaKernelMan::OnPBResetBuffer(uint32_t camera, uint32_t bufferSize) {
    IZelkObservable<IPBResetBufferSink>::Notify(
        zelk::COperator<IPBResetBufferSink, &IPBResetBufferSink::OnPBResetBuffer, uint32_t, uint32_t>(
            camera, bufferSize));
}

// The frame is only lent to the sinks: OnMediaData passes a local, which is gone when the call
// returns.
void CPBMediaKernelMan::OnPBMediaData(uint32_t camera, const MediaFrame* frame) {
    IZelkObservable<IPBMediaDataSink>::Notify(
        zelk::COperator<IPBMediaDataSink, &IPBMediaDataSink::OnPBMediaData, uint32_t, const MediaFrame*>(
            camera, frame));
}

void CPBMediaKernelMan::OnPBSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) {
    IZelkObservable<IPBSearchDateSink>::Notify(
        zelk::COperator<IPBSearchDateSink, &IPBSearchDateSink::OnPBSearchDate, uint32_t, const uint32_t*,
                        uint32_t>(camera, dates, count));
}

void CPBMediaKernelMan::OnPBSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) {
    IZelkObservable<IPBSearchHourSink>::Notify(
        zelk::COperator<IPBSearchHourSink, &IPBSearchHourSink::OnPBSearchHour, uint32_t, uint32_t,
                        const uint8_t*>(camera, date, hours));
}

void CPBMediaKernelMan::OnPBSearchMinu(uint32_t camera, uint32_t date, uint32_t hour,
                                       const uint8_t* minutes) {
    IZelkObservable<IPBSearchMinuSink>::Notify(
        zelk::COperator<IPBSearchMinuSink, &IPBSearchMinuSink::OnPBSearchMinu, uint32_t, uint32_t, uint32_t,
                        const uint8_t*>(camera, date, hour, minutes));
}

void CPBMediaKernelMan::OnPBFinish(uint32_t camera) {
    IZelkObservable<IPBFinishSink>::Notify(
        zelk::COperator<IPBFinishSink, &IPBFinishSink::OnPBFinish, uint32_t>(camera));
}

bool CPBMediaKernelMan::OpenMedia(uint32_t camera, uint32_t mediaType) {
    m_open.insert(camera);
    m_mediaManage->AddMediaCamera(camera, mediaType);
    // The connection type is read from the settings at each open; a later change of that setting
    // is not followed here.
    SetStreamMode(camera, static_cast<uint32_t>(m_configSettingMan->GetConnectType()));
    return true;
}

bool CPBMediaKernelMan::CloseMedia(uint32_t camera) {
    m_mediaManage->RemoveMediaCamera(camera);
    // The camera leaves the set after the removal, so that events raised meanwhile still pass.
    m_open.erase(camera);
    return true;
}

uint32_t CPBMediaKernelMan::GetPlaySource(uint32_t camera) {
    return m_mediaManage->GetCameraMediaType(camera);
}

bool CPBMediaKernelMan::SetStreamMode(uint32_t camera, uint32_t connType) {
    return m_mediaManage->SetCameraConnType(camera, connType);
}

bool CPBMediaKernelMan::SetAudio(uint32_t camera, bool on) {
    // A missing audio right turns the request into switching audio off, not into an error.
    if (on)
        on = m_rightMan->HasAudioRight(camera);
    return m_mediaManage->SetCameraAudio(camera, on ? 1 : 0);
}

bool CPBMediaKernelMan::SetMediaBufferSize(uint32_t camera, uint32_t bytes) {
    return m_mediaManage->SetCameraBufferSize(camera, bytes);
}

// Starts a stream anew even if one is playing, since it goes through OpenRangeRecord and not
// through PlayRange.
bool CPBMediaKernelMan::PlayDefault(uint32_t camera) {
    return OpenRangeRecord(camera, EarliestTimeValue());
}

bool CPBMediaKernelMan::StopMedia(uint32_t camera) {
    return m_mediaManage->StopCameraMedia(camera);
}

// The range always begins at the earliest time, so that a later seek backwards stays inside it.
bool CPBMediaKernelMan::PlayRange(uint32_t camera, const TimeValue& from, const TimeValue& to) {
    // Without a playing stream there is no range to move, so one is started.
    if (!Playback()->IsPlaybackPlaying(camera))
        return OpenRange(camera, from, to);
    // A paused stream is set running again before its range is moved, so a seek also ends the
    // pause.
    Playback()->ResumePlayback(camera);
    const TimeValue begin = EarliestTimeValue();
    return Playback()->SetPlaybackRange(camera, &begin, &to, &from);
}

// A time inside the range being played keeps that range's end; otherwise the end is left open.
// With a range from second 1 to 5000, a seek to 3000 plays up to 5000, while a seek to 6000 plays
// to the open end.
bool CPBMediaKernelMan::PlayFrom(uint32_t camera, const TimeValue& time) {
    if (Playback()->IsPlaybackPlaying(camera)) {
        // Normalized before the comparison, which looks at seconds first and at the fraction only
        // when they are equal.
        const TimeValue at = NormalizeTimeValue(time);
        const TimeValue begin = Playback()->GetPlayBegin(camera);
        const TimeValue end = Playback()->GetPlayEnd(camera);
        if (CompareTimeValue(begin, at) <= 0 && CompareTimeValue(at, end) <= 0)
            return PlayRange(camera, at, end);
    }
    return PlayRange(camera, time, OpenEndTimeValue());
}

bool CPBMediaKernelMan::Pause(uint32_t camera) {
    // Set first, so the state already reads paused while the stream is being told.
    m_videoStateMan->SetMediaPlayState(camera, PlaybackCode::kMediaPaused);
    return Playback()->PausePlayback(camera);
}

bool CPBMediaKernelMan::Resume(uint32_t camera) {
    // With nothing playing there is nothing to resume. PlayDefault starts from the earliest time
    // and sets the playing state itself, through StartPlay.
    if (!Playback()->IsPlaybackPlaying(camera))
        return PlayDefault(camera);
    m_videoStateMan->SetMediaPlayState(camera, PlaybackCode::kMediaPlaying);
    return Playback()->ResumePlayback(camera);
}

// Single steps need the step speed to have been set before; at other speeds the call is refused.
bool CPBMediaKernelMan::StepFrame(uint32_t camera) {
    if (Playback()->GetPlaySpeed(camera) != ServerMan::kPlaySpeedStep)
        return false;
    return Playback()->StepPlayback(camera);
}

// This and SetPlaySpeed act on the camera's stream and leave the settings alone. A new start,
// including a restart in OnBufferType, takes type and speed from the settings again.
bool CPBMediaKernelMan::SetPlayType(uint32_t camera, uint32_t playType) {
    return Playback()->SetPlayMode(camera, playType);
}

bool CPBMediaKernelMan::SetPlaySpeed(uint32_t camera, uint32_t speed) {
    return Playback()->SetPlaySpeed(camera, speed);
}

bool CPBMediaKernelMan::SearchDate(uint32_t camera) {
    return Playback()->SearchRecordDate(camera);
}

bool CPBMediaKernelMan::SearchHour(uint32_t camera, uint32_t date) {
    return Playback()->SearchRecordHour(camera, date);
}

bool CPBMediaKernelMan::SearchMinute(uint32_t camera, uint32_t date, uint32_t hour) {
    return Playback()->SearchRecordMinute(camera, date, hour);
}

// Audio is asked for a recorded playback even when it is not heard, so that recordings carry sound.
bool CPBMediaKernelMan::StartPlay(uint32_t camera, const PBDownInfo& request) {
    const ServerMan::PlaybackRequest query = ToServerManRecordQuery(request);
    m_videoStateMan->SetMediaPlayState(camera, PlaybackCode::kMediaPlaying);
    // Type 0 is the direct form and has a start call of its own. The buffered types share the
    // other call, with 0 as its last argument where a download passes 1.
    if (m_configSettingMan->GetBufferType() != 0)
        Playback()->StartPlayback(camera, &query, 0);
    else
        Playback()->StartPlaybackEx(camera, &query);
    // Audio is wanted in two cases: it is to be heard, with sound on and this camera active, or
    // one of the two playback recording switches is on. SetAudio still checks the right.
    const bool audio = (m_playSettingMan->GetPlayAudio() && camera == m_activeCameraMan->GetActiveCamera()) ||
                       m_playSettingMan->GetPBPlayRecord() || m_playSettingMan->GetPBPlayRecordAVI();
    SetAudio(camera, audio);
    // The size is looked up per camera, unlike for downloads, which take the default.
    SetMediaBufferSize(camera, m_bufferSizeMan->GetBufferSize(camera));
    return true;
}

// The start time becomes the position, not the begin: playing from 3000 to 5000 asks for begin 1,
// position 3000 and end 5000.
bool CPBMediaKernelMan::OpenRange(uint32_t camera, const TimeValue& from, const TimeValue& to) {
    PBDownInfo request;
    request.playType = m_playSettingMan->GetPBPlayType();
    request.playSpeed = m_playSettingMan->GetPBPlaySpeed();
    request.flag = 0;
    request.begin = EarliestTimeValue();
    request.end = to;
    request.position = from;
    return StartPlay(camera, request);
}

bool CPBMediaKernelMan::OpenRangeRecord(uint32_t camera, const TimeValue& from) {
    return OpenRange(camera, from, OpenEndTimeValue());
}

// A restart to or from the direct form carries the stream on at its position; a paused window
// going back to direct play stays paused.
void CPBMediaKernelMan::OnBufferType(int oldBufferType) {
    if (m_playModeMan->GetPlayMode() != PlaybackCode::kRemotePlaybackMode)
        return;
    // The loop runs over a copy, so that it holds even if a restart leads to cameras being opened
    // or closed.
    const std::set<uint32_t> open = m_open;
    for (uint32_t camera : open) {
        if (!Playback()->IsPlaybackPlaying(camera))
            continue;
        const int newType = m_configSettingMan->GetBufferType();
        // Buffered types start the same way, so a change from 1 to 2 needs no restart, while 0 to
        // 1 and 1 to 0 do.
        if (newType != 0 && oldBufferType != 0)
            continue;
        PBDownInfo request;
        request.playType = m_playSettingMan->GetPBPlayType();
        request.playSpeed = m_playSettingMan->GetPBPlaySpeed();
        request.flag = 0;
        // Range and position are read before StartPlay, which replaces the stream they come from.
        // Type and speed come from the settings.
        request.begin = Playback()->GetPlayBegin(camera);
        request.end = Playback()->GetPlayEnd(camera);
        request.position = Playback()->GetPlayPosition(camera);
        StartPlay(camera, request);
        if (newType == 0 && m_videoStateMan->GetPlayState(camera) == PlaybackCode::kMediaPaused)
            Pause(camera);
    }
}

// The mode test drops events of streams that are still open after the application has left remote
// playback. Downloads have no such test and run in every mode.
bool CPBMediaKernelMan::Passes(uint32_t camera) {
    return m_playModeMan->GetPlayMode() == PlaybackCode::kRemotePlaybackMode && camera != 0 &&
           m_open.count(camera) != 0;
}

void CPBMediaKernelMan::OnMediaResetBuffer(uint32_t key) {
    // The callback brings only the camera key, so the size is asked of the media manager.
    if (Passes(key))
        OnPBResetBuffer(key, m_mediaManage->GetCameraBufferSize(key));
}

void CPBMediaKernelMan::OnMediaData(uint32_t key, const ServerMan::MediaFrameRecord* frame) {
    // Frames without a payload are dropped here, before a time header is looked for in their data.
    if (!Passes(key) || frame == nullptr || frame->payload == nullptr)
        return;
    // Audio is checked against the right frame by frame, so a change of the right shows at the
    // next audio frame.
    if (!IsVideoFrameType(frame->codec) &&
        !(IsAudioFrameType(frame->codec) && m_rightMan->HasAudioRight(key)))
        return;
    MediaFrame out = FromServerManMediaFrame(*frame);
    // With the setting on, a frame with a sub flag can take its time from the header inside its
    // own data. The time is written to the local frame, so the media manager's record keeps its
    // own.
    if (m_playSettingMan->GetPBVideoTime() && out.subFlag != 0)
        ReadVideoTimeHeader(out.data, out.size, out.time);
    OnPBMediaData(key, &out);
}

void CPBMediaKernelMan::OnPlaybackGetRecTime(uint32_t, const TimeValue*, const TimeValue*) {}

void CPBMediaKernelMan::OnPlaybackGetRecDate(uint32_t key, const uint32_t* days, uint32_t count) {
    // An empty list is passed on too, so sinks must look at the count before they read the dates.
    if (Passes(key))
        OnPBSearchDate(key, days, count);
}

void CPBMediaKernelMan::OnPlaybackGetRecHour(uint32_t key, uint32_t day, const uint8_t* hours) {
    // Day 0 is not a date and is not passed on.
    if (Passes(key) && day != 0)
        OnPBSearchHour(key, day, hours);
}

void CPBMediaKernelMan::OnPlaybackGetRecMinu(uint32_t key, uint32_t day, uint32_t hour,
                                             const uint8_t* minutes) {
    // Only hours 0 to 23 reach the sinks.
    if (Passes(key) && day != 0 && hour < 24)
        OnPBSearchMinu(key, day, hour, minutes);
}

void CPBMediaKernelMan::OnPlaybackFinish(uint32_t key) {
    if (!Passes(key))
        return;
    // The state is set before the event, so that a sink of the finish finds it already in place.
    // The camera stays in m_open and can be played again without a new OpenMedia.
    m_videoStateMan->SetMediaPlayState(key, PlaybackCode::kMediaFinished);
    OnPBFinish(key);
}
