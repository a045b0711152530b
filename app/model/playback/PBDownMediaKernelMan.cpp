/*
 * Runs recording downloads over the media manager and hands what comes back to the download sinks.
 * OpenMedia enters a camera in m_open; after that StartDownload or one of the searches can be
 * called for it. Frames, search answers and the finish return through callbacks that carry a
 * camera key, and those for a camera that is not open are dropped. CloseMedia ends this.
 */
#include "app/model/playback/PBDownMediaKernelMan.h"

#include "app/core/FrameTypes.h"
#include "app/core/IBufferSizeMan.h"
#include "app/core/ICameraRightMan.h"
#include "app/core/MediaConversions.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IConfigSettingMan.h"

CPBDownMediaKernelMan::CPBDownMediaKernelMan(IConfigSettingMan* configSettingMan,
                                             IPLaySettingMan* playSettingMan, ICameraRightMan* rightMan,
                                             ServerMan::IMediaManageEx* mediaManage)
    : m_configSettingMan(configSettingMan),
      m_playSettingMan(playSettingMan),
      m_rightMan(rightMan),
      m_mediaManage(mediaManage) {
    // The playback part is fetched from the media manager, so that manager must be alive both here
    // and in the destructor, which undoes the two registrations in reverse.
    m_mediaManage->Register(static_cast<ServerMan::IMediaManageSink*>(this));
    Playback()->Register(static_cast<ServerMan::IMediaPlaybackSink*>(this));
}

CPBDownMediaKernelMan::~CPBDownMediaKernelMan() {
    Playback()->Unregister(static_cast<ServerMan::IMediaPlaybackSink*>(this));
    m_mediaManage->Unregister(static_cast<ServerMan::IMediaManageSink*>(this));
    // Only the set is emptied: cameras still open are not removed from the media manager here.
    m_open.clear();
}

// Sinks receive the bare frame pointer. OnMediaData passes the address of a local, so a sink must
// not keep it after the call.
void CPBDownMediaKernelMan::OnPBDownMediaData(uint32_t camera, const MediaFrame* frame) {
    IZelkObservable<IPBDownMediaDataSink>::Notify(
        zelk::COperator<IPBDownMediaDataSink, &IPBDownMediaDataSink::OnPBDownMediaData, uint32_t,
                        const MediaFrame*>(camera, frame));
}

void CPBDownMediaKernelMan::OnPBDownSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) {
    IZelkObservable<IPBDownSearchDateSink>::Notify(
        zelk::COperator<IPBDownSearchDateSink, &IPBDownSearchDateSink::OnPBDownSearchDate, uint32_t,
                        const uint32_t*, uint32_t>(camera, dates, count));
}

void CPBDownMediaKernelMan::OnPBDownSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) {
    IZelkObservable<IPBDownSearchHourSink>::Notify(
        zelk::COperator<IPBDownSearchHourSink, &IPBDownSearchHourSink::OnPBDownSearchHour, uint32_t, uint32_t,
                        const uint8_t*>(camera, date, hours));
}

void CPBDownMediaKernelMan::OnPBDownSearchMinu(uint32_t camera, uint32_t date, uint32_t hour,
                                               const uint8_t* minutes) {
    IZelkObservable<IPBDownSearchMinuSink>::Notify(
        zelk::COperator<IPBDownSearchMinuSink, &IPBDownSearchMinuSink::OnPBDownSearchMinu, uint32_t, uint32_t,
                        uint32_t, const uint8_t*>(camera, date, hour, minutes));
}

void CPBDownMediaKernelMan::OnPBDownFinish(uint32_t camera) {
    IZelkObservable<IPBDownFinishSink>::Notify(
        zelk::COperator<IPBDownFinishSink, &IPBDownFinishSink::OnPBDownFinish, uint32_t>(camera));
}

bool CPBDownMediaKernelMan::OpenMedia(uint32_t camera, uint32_t playSource) {
    // Entered before the camera is added, so that an event raised during the adding already passes
    // IsOpen.
    m_open.insert(camera);
    m_mediaManage->AddMediaCamera(camera, playSource);
    SetStreamMode(camera, static_cast<uint32_t>(m_configSettingMan->GetConnectType()));
    return true;
}

bool CPBDownMediaKernelMan::CloseMedia(uint32_t camera) {
    m_mediaManage->RemoveMediaCamera(camera);
    // Taken out last, so that events raised during the removal still reach the sinks.
    m_open.erase(camera);
    return true;
}

uint32_t CPBDownMediaKernelMan::GetPlaySource(uint32_t camera) {
    return m_mediaManage->GetCameraMediaType(camera);
}

bool CPBDownMediaKernelMan::SetStreamMode(uint32_t camera, uint32_t mode) {
    return m_mediaManage->SetCameraConnType(camera, mode);
}

bool CPBDownMediaKernelMan::SetAudio(uint32_t camera, bool on) {
    // Without the right, a request for audio becomes a request for silence instead of a failure;
    // switching off needs no right.
    if (on)
        on = m_rightMan->HasAudioRight(camera);
    return m_mediaManage->SetCameraAudio(camera, on ? 1 : 0);
}

bool CPBDownMediaKernelMan::SetMediaBufferSize(uint32_t camera, uint32_t bytes) {
    return m_mediaManage->SetCameraBufferSize(camera, bytes);
}

// The flagged start the server tree uses for downloads; audio whenever the right allows it, and the
// default buffer whatever the buffer settings say.
bool CPBDownMediaKernelMan::StartDownload(uint32_t camera, const PBDownInfo* request) {
    if (request == nullptr)
        return false;
    // The playback is started first, then audio and buffer size are set for it. None of the three
    // results reaches the caller, so true says only that there was a request.
    const ServerMan::PlaybackRequest query = ToServerManRecordQuery(*request);
    Playback()->StartPlayback(camera, &query, 1);
    SetAudio(camera, true);
    SetMediaBufferSize(camera, static_cast<uint32_t>(IBufferSizeMan::GetDefaultBufferSize()));
    return true;
}

bool CPBDownMediaKernelMan::StopMedia(uint32_t camera) {
    return m_mediaManage->StopCameraMedia(camera);
}

bool CPBDownMediaKernelMan::SearchDate(uint32_t camera) {
    return Playback()->SearchRecordDate(camera);
}

bool CPBDownMediaKernelMan::SearchHour(uint32_t camera, uint32_t date) {
    return Playback()->SearchRecordHour(camera, date);
}

bool CPBDownMediaKernelMan::SearchMinute(uint32_t camera, uint32_t date, uint32_t hour) {
    return Playback()->SearchRecordMinute(camera, date, hour);
}

// The range is the widest there is, from second 1 to second 2145916800, and only the position says
// where to start. A null position means the earliest time.
bool CPBDownMediaKernelMan::OpenRangeRecord(uint32_t camera, const TimeValue* position) {
    PBDownInfo request;
    request.playType = m_playSettingMan->GetPBDownPlayType();
    request.playSpeed = m_playSettingMan->GetPBDownPlaySpeed();
    request.flag = 0;
    request.begin = EarliestTimeValue();
    request.end = OpenEndTimeValue();
    request.position = position != nullptr ? *position : EarliestTimeValue();
    return StartDownload(camera, &request);
}

bool CPBDownMediaKernelMan::PlayDefault(uint32_t camera) {
    const TimeValue earliest = EarliestTimeValue();
    return OpenRangeRecord(camera, &earliest);
}

// Buffer resets are not passed on for downloads.
void CPBDownMediaKernelMan::OnMediaResetBuffer(uint32_t) {}

void CPBDownMediaKernelMan::OnMediaData(uint32_t key, const ServerMan::MediaFrameRecord* frame) {
    if (!IsOpen(key) || frame == nullptr || frame->cameraId == 0)
        return;
    // Video passes without a further check. The audio right is asked anew for each audio frame, so
    // losing it midway silences the rest of the download.
    if (!IsVideoFrameType(frame->codec) &&
        !(IsAudioFrameType(frame->codec) && m_rightMan->HasAudioRight(key)))
        return;
    const MediaFrame out = FromServerManMediaFrame(*frame);
    OnPBDownMediaData(key, &out);
}

// The recorded time span is not passed on either; the searches here work by date, hour and minute.
void CPBDownMediaKernelMan::OnPlaybackGetRecTime(uint32_t, const TimeValue*, const TimeValue*) {}

// The count is not checked, so sinks must be ready for an empty list.
void CPBDownMediaKernelMan::OnPlaybackGetRecDate(uint32_t key, const uint32_t* days, uint32_t count) {
    if (IsOpen(key))
        OnPBDownSearchDate(key, days, count);
}

void CPBDownMediaKernelMan::OnPlaybackGetRecHour(uint32_t key, uint32_t day, const uint8_t* hours) {
    // A day of 0 names no date, so such an answer is dropped.
    if (IsOpen(key) && day != 0)
        OnPBDownSearchHour(key, day, hours);
}

void CPBDownMediaKernelMan::OnPlaybackGetRecMinu(uint32_t key, uint32_t day, uint32_t hour,
                                                 const uint8_t* minutes) {
    // Hours run from 0 to 23; sinks can use the hour as an index into a day without checking it.
    if (IsOpen(key) && day != 0 && hour < 24)
        OnPBDownSearchMinu(key, day, hour, minutes);
}

// A finished camera stays open: it leaves m_open only through CloseMedia, and may be started again
// before that.
void CPBDownMediaKernelMan::OnPlaybackFinish(uint32_t key) {
    if (IsOpen(key))
        OnPBDownFinish(key);
}
