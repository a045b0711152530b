/*
 * Turns playback commands into calls on the local-playback layer and hands that layer's events on
 * to observers. PlayDefault and OpenFrom build a request from the play settings, and StartPlay
 * converts it and starts the camera; PlayFrom and Resume take this path only when nothing is
 * playing. Events come back through the OnLocal methods, are filtered by Passes and then fan out
 * through the OnPBLocal methods. The set m_open links the two directions: a camera must go through
 * OpenMedia first, or it can play in the layer while its events are dropped here.
 */
#include "app/model/playback/PBMediaLocalMan.h"

#include "app/model/playback/PlaybackCodes.h"
#include "app/core/FrameTypes.h"
#include "app/core/MediaConversions.h"
#include "app/model/live/IVideoStateMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IPlayModeMan.h"

namespace {

// At this speed default play starts from the late end of the recordings instead of the earliest.
constexpr uint32_t kReverseSpeed = 255;
// At this speed pictures are asked for one by one with NextFrame, so a start or a seek has to
// request its first picture itself.
constexpr uint32_t kStepSpeed = 256;
constexpr uint32_t kLatestSeconds = 2145916799u;

}  // namespace

CPBMediaLocalMan::CPBMediaLocalMan(IPlayModeMan* playModeMan, IPLaySettingMan* playSettingMan,
                                   IVideoStateMan* videoStateMan, IActiveCameraMan* activeCameraMan,
                                   PBLocalMan::IPBLocalMediaManage* mediaManage)
    : m_playModeMan(playModeMan),
      m_playSettingMan(playSettingMan),
      m_videoStateMan(videoStateMan),
      m_activeCameraMan(activeCameraMan),
      m_mediaManage(mediaManage) {
    // Registered last, when the members are set, because the event handlers use the mode, state
    // and setting pointers.
    m_mediaManage->Register(this);
}

CPBMediaLocalMan::~CPBMediaLocalMan() {
    // Unregistering comes first, so the layer has no registered sink left here while the members
    // go away. The layer must therefore outlive this object.
    m_mediaManage->Unregister(this);
    m_open.clear();
}

void CPBMediaLocalMan::OnPBLocalMediaData(uint32_t camera, const MediaFrame* frame) {
    // The class offers one observable for each event type, so the qualified name picks the list of
    // sinks to notify.
    IZelkObservable<IPBLocalMediaDataSink>::Notify(
        zelk::COperator<IPBLocalMediaDataSink, &IPBLocalMediaDataSink::OnPBLocalMediaData, uint32_t,
                        const MediaFrame*>(camera, frame));
}

void CPBMediaLocalMan::OnPBLocalFinish(uint32_t camera) {
    IZelkObservable<IPBLocalFinishSink>::Notify(
        zelk::COperator<IPBLocalFinishSink, &IPBLocalFinishSink::OnPBLocalFinish, uint32_t>(camera));
}

void CPBMediaLocalMan::OnPBLocalSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) {
    IZelkObservable<IPBLocalSearchDateSink>::Notify(
        zelk::COperator<IPBLocalSearchDateSink, &IPBLocalSearchDateSink::OnPBLocalSearchDate, uint32_t,
                        const uint32_t*, uint32_t>(camera, dates, count));
}

void CPBMediaLocalMan::OnPBLocalSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) {
    IZelkObservable<IPBLocalSearchHourSink>::Notify(
        zelk::COperator<IPBLocalSearchHourSink, &IPBLocalSearchHourSink::OnPBLocalSearchHour, uint32_t,
                        uint32_t, const uint8_t*>(camera, date, hours));
}

void CPBMediaLocalMan::OnPBLocalSearchMinu(uint32_t camera, uint32_t date, uint32_t hour,
                                           const uint8_t* minutes) {
    IZelkObservable<IPBLocalSearchMinuSink>::Notify(
        zelk::COperator<IPBLocalSearchMinuSink, &IPBLocalSearchMinuSink::OnPBLocalSearchMinu, uint32_t,
                        uint32_t, uint32_t, const uint8_t*>(camera, date, hour, minutes));
}

bool CPBMediaLocalMan::OpenMedia(uint32_t camera) {
    // The camera is entered before the layer opens it, so an event raised during that call already
    // passes the filter.
    m_open.insert(camera);
    m_mediaManage->OpenCamera(camera);
    return true;
}

bool CPBMediaLocalMan::CloseMedia(uint32_t camera) {
    // The entry is erased after the layer has closed the camera, so an event raised during the
    // close is still handed on.
    m_mediaManage->CloseCamera(camera);
    m_open.erase(camera);
    return true;
}

// The layer's play flag is its audio switch.
bool CPBMediaLocalMan::SetAudio(uint32_t camera, bool on) {
    return m_mediaManage->SetPlayFlag(camera, on ? 1 : 0);
}

// Only the start position depends on the speed: 255 gives kLatestSeconds, and any other speed,
// such as 256, gives kEarliestSeconds. The range that OpenFrom requests is the same in both cases.
bool CPBMediaLocalMan::PlayDefault(uint32_t camera) {
    TimeValue from;
    from.seconds =
        m_playSettingMan->GetPBLocalPlaySpeed() == kReverseSpeed ? kLatestSeconds : kEarliestSeconds;
    return OpenFrom(camera, from);
}

bool CPBMediaLocalMan::StopMedia(uint32_t camera) {
    m_mediaManage->Stop(camera);
    return true;
}

// A running playback is moved in place, which keeps its instance, type and speed; without one a
// new playback is started at the given time.
bool CPBMediaLocalMan::PlayFrom(uint32_t camera, const TimeValue& time) {
    if (!m_mediaManage->IsPlaying(camera))
        return OpenFrom(camera, time);
    // Resumed before the seek, so a paused camera goes on from the new position.
    m_mediaManage->Resume(camera);
    if (!m_mediaManage->Seek(camera, &time))
        return false;
    // At single-frame speed the seek is followed by one step, which brings up the picture at the
    // new position.
    if (static_cast<uint32_t>(m_mediaManage->GetPlaySpeed(camera)) == kStepSpeed)
        m_mediaManage->NextFrame(camera);
    return true;
}

bool CPBMediaLocalMan::Pause(uint32_t camera) {
    m_videoStateMan->SetMediaPlayState(camera, PlaybackCode::kMediaPaused);
    return m_mediaManage->Pause(camera);
}

// With no playback to continue, for example after StopMedia, this starts over from the default
// position.
bool CPBMediaLocalMan::Resume(uint32_t camera) {
    if (!m_mediaManage->IsPlaying(camera))
        return PlayDefault(camera);
    m_videoStateMan->SetMediaPlayState(camera, PlaybackCode::kMediaPlaying);
    return m_mediaManage->Resume(camera);
}

bool CPBMediaLocalMan::StepFrame(uint32_t camera) {
    // A step is refused at any speed but 256, so normal playback cannot be pushed on by single
    // frames.
    if (static_cast<uint32_t>(m_mediaManage->GetPlaySpeed(camera)) != kStepSpeed)
        return false;
    return m_mediaManage->NextFrame(camera);
}

bool CPBMediaLocalMan::SetPlayType(uint32_t camera, uint32_t playType) {
    return m_mediaManage->SetPlayType(camera, static_cast<int>(playType));
}

bool CPBMediaLocalMan::SetPlaySpeed(uint32_t camera, uint32_t speed) {
    return m_mediaManage->SetPlaySpeed(camera, static_cast<int>(speed));
}

TimeValue CPBMediaLocalMan::GetPlayTime(uint32_t camera) {
    return m_mediaManage->GetPlayTime(camera);
}

bool CPBMediaLocalMan::SearchDate(uint32_t camera) {
    return m_mediaManage->SearchDay(camera);
}

bool CPBMediaLocalMan::SearchHour(uint32_t camera, uint32_t date) {
    return m_mediaManage->SearchHour(camera, date);
}

bool CPBMediaLocalMan::SearchMinute(uint32_t camera, uint32_t date, uint32_t hour) {
    return m_mediaManage->SearchMinu(camera, date, static_cast<int>(hour));
}

// A fresh playback instance per start; at the single-frame speed the first picture is shown at once.
bool CPBMediaLocalMan::StartPlay(uint32_t camera, const PBDownInfo& request) {
    // Closing and reopening affects only the layer. The entry in m_open stays, so events of the
    // new instance pass without another OpenMedia.
    m_mediaManage->CloseCamera(camera);
    m_mediaManage->OpenCamera(camera);
    const RecordMan::PlayRequest query = ToPBLocalRecordQuery(request);
    m_videoStateMan->SetMediaPlayState(camera, PlaybackCode::kMediaPlaying);
    m_mediaManage->Play(camera, &query);
    if (request.playSpeed == kStepSpeed)
        m_mediaManage->NextFrame(camera);
    // The audio flag is set again for each new playback. Sound is on only when the audio setting
    // is on and this is the active camera; other cameras are switched off explicitly.
    SetAudio(camera, m_playSettingMan->GetPlayAudio() && camera == m_activeCameraMan->GetActiveCamera());
    return true;
}

// The request spans from the earliest time to the open end, and the wanted time is only the
// position in it. Playback can therefore also move to times before the one it was started at.
bool CPBMediaLocalMan::OpenFrom(uint32_t camera, const TimeValue& time) {
    PBDownInfo request;
    request.playType = m_playSettingMan->GetPBLocalPlayType();
    request.playSpeed = m_playSettingMan->GetPBLocalPlaySpeed();
    request.flag = 0;
    request.begin = EarliestTimeValue();
    request.end = OpenEndTimeValue();
    request.position = time;
    return StartPlay(camera, request);
}

// The mode is tested as well as m_open, because cameras stay in the set when the play mode
// changes. Camera 0 is refused even if it was opened.
bool CPBMediaLocalMan::Passes(uint32_t camera) {
    return m_playModeMan->GetPlayMode() == PlaybackCode::kLocalPlaybackMode && camera != 0 &&
           m_open.count(camera) != 0;
}

void CPBMediaLocalMan::OnLocalMediaData(const PBLocalMan::BinFrame* frame) {
    if (frame == nullptr || !Passes(frame->camera))
        return;
    if (!IsVideoFrameType(frame->frameType) && !IsAudioFrameType(frame->frameType))
        return;
    // The converted frame lives on the stack, so the pointer given to observers is valid only
    // until this method returns.
    const MediaFrame out = FromPBLocalMediaFrame(*frame);
    OnPBLocalMediaData(frame->camera, &out);
}

void CPBMediaLocalMan::OnLocalPlayFinish(uint32_t camera) {
    if (!Passes(camera))
        return;
    // The state is set before the observers are told, so a handler that reads it already finds the
    // playback finished.
    m_videoStateMan->SetMediaPlayState(camera, PlaybackCode::kMediaFinished);
    OnPBLocalFinish(camera);
}

void CPBMediaLocalMan::OnLocalSearchTime(uint32_t, const TimeValue*, const TimeValue*) {}

void CPBMediaLocalMan::OnLocalSearchDay(uint32_t camera, const uint32_t* days, int count) {
    // The sign is checked before the cast, since a count of -1 would otherwise become 4294967295
    // dates.
    if (Passes(camera) && count >= 0)
        OnPBLocalSearchDate(camera, days, static_cast<uint32_t>(count));
}

void CPBMediaLocalMan::OnLocalSearchHour(uint32_t camera, uint32_t day, const uint8_t* hours) {
    if (Passes(camera) && day != 0)
        OnPBLocalSearchHour(camera, day, hours);
}

void CPBMediaLocalMan::OnLocalSearchMinu(uint32_t camera, uint32_t day, int hour, const uint8_t* minutes) {
    // The cast lets one comparison cover both ends: 23 passes, 24 does not, and -1 becomes
    // 4294967295 and fails too.
    if (Passes(camera) && day != 0 && static_cast<uint32_t>(hour) < 24)
        OnPBLocalSearchMinu(camera, day, static_cast<uint32_t>(hour), minutes);
}
