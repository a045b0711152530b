/*
 * Runs the live streams of the cameras and passes their data on. OpenMedia adds a camera to the
 * media manager and to the open set, and StartRealtime starts its stream and applies sound, talk
 * and buffer size. Frames come back through OnMediaData, which filters and converts them before
 * the sinks see them. Changes of the buffer type or the realtime setting restart the streams that
 * are playing, in live mode.
 */
#include "app/model/live/RTMediaKernelMan.h"

#include <vector>

#include "app/core/FrameTypes.h"
#include "app/core/MediaConversions.h"
#include "app/core/TimeText.h"
#include "base/TimeUtil.h"
#include "platform/byteorder.h"

namespace {

constexpr uint32_t kLiveRequestType = 17;
constexpr int kMediaPlayStreaming = 4;

}  // namespace

// Length byte, flag byte, UTC seconds and microseconds, little-endian. The header must leave data
// behind it, its time must be a calendar time and its microseconds below one second.
bool ReadVideoTimeHeader(const uint8_t* data, uint32_t length, TimeValue& time) {
    // 11 bytes are the smallest case: a header of 10 and one byte of data.
    if (data == nullptr || length < 11)
        return false;
    const uint32_t headerLength = data[0];
    // The length byte may exceed 10, but with length 11 a value of 11 is refused since no data
    // would follow. A set top bit in the flag byte also refuses the header.
    if (headerLength < 10 || headerLength >= length || (data[1] & 0x80) != 0)
        return false;
    const uint32_t seconds = zplat::LoadLE32(data + 2);
    const uint32_t microseconds = zplat::LoadLE32(data + 6);
    if (static_cast<int32_t>(seconds) < 0 || microseconds > 999999)
        return false;
    // The local time can fall below zero although the UTC time did not: 3600 in a zone five hours
    // behind UTC gives -14400.
    const int32_t local = UtcToLocalSeconds(static_cast<int32_t>(seconds));
    if (local < 0)
        return false;
    // Written after the last check, so on false the caller's time is untouched.
    time = SecondsToTimeValue(static_cast<uint32_t>(local));
    time.extra = static_cast<int32_t>(microseconds);
    return true;
}

CRTMediaKernelMan::CRTMediaKernelMan(IPlayModeMan* playModeMan, IConfigSettingMan* configSettingMan,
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
    m_configSettingMan->zelk::IZelkObservable<IBufferTypeSink>::Register(this);
    m_playSettingMan->zelk::IZelkObservable<IPlayRTRealtimeSink>::Register(this);
    m_mediaManage->Register(this);
}

CRTMediaKernelMan::~CRTMediaKernelMan() {
    m_configSettingMan->zelk::IZelkObservable<IBufferTypeSink>::Unregister(this);
    m_playSettingMan->zelk::IZelkObservable<IPlayRTRealtimeSink>::Unregister(this);
    m_mediaManage->Unregister(this);
}

void CRTMediaKernelMan::OnRTResetBuffer(uint32_t camera, uint32_t bufferSize) {
    zelk::IZelkObservable<IRTResetBufferSink>::Notify(
        zelk::COperator<IRTResetBufferSink, &IRTResetBufferSink::OnRTResetBuffer, uint32_t, uint32_t>(
            camera, bufferSize));
}

void CRTMediaKernelMan::OnRTMediaData(uint32_t camera, const MediaFrame* frame) {
    zelk::IZelkObservable<IRTMediaDataSink>::Notify(
        zelk::COperator<IRTMediaDataSink, &IRTMediaDataSink::OnRTMediaData, uint32_t, const MediaFrame*>(
            camera, frame));
}

bool CRTMediaKernelMan::OpenMedia(uint32_t camera) {
    // Entered before the manager is called, so a callback raised while the camera is being added
    // already passes IsOpen.
    m_open.insert(camera);
    m_mediaManage->AddMediaCamera(camera, kLiveRequestType);
    SetStreamMode(camera, m_configSettingMan->GetConnectType());
    return true;
}

bool CRTMediaKernelMan::CloseMedia(uint32_t camera) {
    m_mediaManage->RemoveMediaCamera(camera);
    m_open.erase(camera);
    return true;
}

int CRTMediaKernelMan::SetStreamMode(uint32_t camera, int connectType) {
    // A connect type of 1 is passed as 1; other values, 0 included, become 2.
    return m_mediaManage->SetCameraConnType(camera, connectType == 1 ? 1 : 2);
}

int CRTMediaKernelMan::SetAudio(uint32_t camera, bool on) {
    // Without the right the request is turned into "off" and still sent, so sound that was on is
    // switched off.
    if (on && !m_rightMan->HasAudioRight(camera))
        on = false;
    return m_mediaManage->SetCameraAudio(camera, on ? 1 : 0);
}

int CRTMediaKernelMan::SetTalk(uint32_t camera, bool on) {
    if (on && !m_rightMan->HasTalkRight(camera))
        on = false;
    return m_mediaManage->SetCameraTalk(camera, on ? 1 : 0);
}

int CRTMediaKernelMan::SendTalkData(uint32_t camera, const uint8_t* data, uint32_t length) {
    // The false becomes a return value of 0.
    if (!m_rightMan->HasTalkRight(camera))
        return false;
    return m_mediaManage->SendTalkData(camera, data, length);
}

int CRTMediaKernelMan::SetMediaBufferSize(uint32_t camera, uint32_t size) {
    return m_mediaManage->SetCameraBufferSize(camera, size);
}

bool CRTMediaKernelMan::StartRealtime(uint32_t camera) {
    m_videoStateMan->SetMediaPlayState(camera, kMediaPlayStreaming);
    ServerMan::IMediaRealTimeEx* realTime = m_mediaManage->GetRealTime();
    // Buffer type 0 hands over the realtime setting, cut to one byte; other types start without
    // it. OnBufferType and OnPlayRTRealtime depend on this split.
    if (m_configSettingMan->GetBufferType() != 0)
        realTime->StartRealTime(camera);
    else
        realTime->StartRealTimeEx(camera, static_cast<uint8_t>(m_playSettingMan->GetPlayRTRealtime()));
    const bool active = m_activeCameraMan->GetActiveCamera() == camera;
    // Playback sound is for the active camera, but either record setting asks for sound on an
    // inactive camera as well.
    SetAudio(camera, (m_playSettingMan->GetPlayAudio() && active) || m_playSettingMan->GetRTPlayRecord() ||
                         m_playSettingMan->GetRTPlayRecordAVI());
    const int mic = m_playSettingMan->GetPlayMic();
    // 0 turns talk off, 1 allows it for the active camera, and other values allow it whichever
    // camera is active.
    SetTalk(camera, mic == 0 ? false : mic == 1 ? active : true);
    SetMediaBufferSize(camera, m_bufferSizeMan->GetBufferSize(camera));
    return true;
}

bool CRTMediaKernelMan::StopRealtime(uint32_t camera) {
    // The camera stays in the open set, unlike after CloseMedia, so it can be started again
    // without OpenMedia.
    m_mediaManage->StopCameraMedia(camera);
    return true;
}

bool CRTMediaKernelMan::AdaptStream(uint32_t camera, uint32_t windowCount) {
    return m_mediaManage->GetRealTime()->AdaptRealTimeStream(camera, windowCount);
}

// A restart can reach the sinks and change the open set: the cameras are taken first.
void CRTMediaKernelMan::RestartPlaying() {
    const std::vector<uint32_t> cameras(m_open.begin(), m_open.end());
    for (uint32_t camera : cameras) {
        if (m_mediaManage->GetRealTime()->IsRealTimePlaying(camera))
            StartRealtime(camera);
    }
}

void CRTMediaKernelMan::OnBufferType(int oldBufferType) {
    if (!IsLive())
        return;
    const int bufferType = m_configSettingMan->GetBufferType();
    // Nonzero types are started in the same way, so a change from 1 to 2 needs no restart, while 0
    // to 2 or 2 to 0 does.
    if (bufferType != 0 && oldBufferType != 0)
        return;
    RestartPlaying();
}

void CRTMediaKernelMan::OnPlayRTRealtime() {
    // The realtime setting has an effect just with buffer type 0, so otherwise a restart would
    // interrupt the picture for nothing.
    if (!IsLive() || m_configSettingMan->GetBufferType() != 0)
        return;
    RestartPlaying();
}

void CRTMediaKernelMan::OnMediaResetBuffer(uint32_t key) {
    if (IsLive() && IsOpen(key))
        OnRTResetBuffer(key, m_mediaManage->GetCameraBufferSize(key));
}

void CRTMediaKernelMan::OnMediaData(uint32_t key, const ServerMan::MediaFrameRecord* frame) {
    // The open check drops frames that still arrive after CloseMedia.
    if (!IsLive() || key == 0 || !IsOpen(key) || frame == nullptr || frame->cameraId == 0)
        return;
    // The audio right is asked for per frame, so losing it silences a stream that is already
    // running. Frames that are neither video nor audio are dropped.
    if (!IsVideoFrameType(frame->codec) && !(IsAudioFrameType(frame->codec) && m_rightMan->HasAudioRight(key)))
        return;
    MediaFrame media = FromServerManMediaFrame(*frame);
    // The result is ignored on purpose of the fallback: when the header is refused, the time from
    // the conversion stays.
    if (m_playSettingMan->GetRTVideoTime() && media.subFlag != 0)
        ReadVideoTimeHeader(media.data, media.size, media.time);
    // media ends with this call, so a sink must copy what it wants to keep.
    OnRTMediaData(key, &media);
}
