/*
 * Carries live frames from the kernel's notifications to the screen, the loudspeaker and the two
 * recorders, and applies changed settings to the cameras on show. With buffering off,
 * OnRTMediaData hands a frame straight to ShowFrame; with it on, frames go into the camera's
 * buffer, ShowBufferHead keeps a picture up while it fills, and OnBufMediaData shows what the
 * buffer pays out. The buffer state closes the loop: once a stopped stream has drained,
 * CheckCameraView takes its picture away. Microphone data goes the other way, out to the cameras
 * that talk, and is wrapped into one reused frame for the recordings.
 */
#include "app/dialogs/main/RealTimeHelper.h"

#include <cstring>
#include <new>

#include "app/core/ActiveWindow.h"
#include "app/core/DisplayNames.h"
#include "app/core/FrameTypes.h"
#include "app/core/InitializeMan.h"
#include "app/core/LostSeqStatMan.h"
#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"
#include "app/dialogs/main/BufferTrim.h"
#include "app/dialogs/main/PanelGuards.h"
#include "app/dialogs/main/PlayStates.h"
#include "app/model/live/IMediaStatMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/playback/IRecordRTMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/settings/IAudioMan.h"
#include "app/model/settings/IAutoRecordMan.h"
#include "app/text/LangText.h"

namespace {

constexpr int kRealTimeHelperLiveMode = 1;
constexpr int kRealTimeSpeed = 1;
constexpr uint32_t kRealTimeHelperCameraOnline = 1;
constexpr size_t kTalkBufferSize = 512;
constexpr size_t kTalkHeaderSize = 8;
constexpr uint32_t kTalkFrameType = 17;

bool IsLiveView() {
    return IsPlayMode(kRealTimeHelperLiveMode);
}

// A buffer may begin with such a frame and no other, so OnRTMediaData asks this before the first
// push. A video frame whose previewFlag is set does not count.
bool IsKeyFrame(const MediaFrame& frame) {
    return IsVideoFrameType(frame.type) && frame.previewFlag == 0;
}

// Type 0 means frames are shown as they arrive; any other value turns the buffer on.
bool IsBuffering() {
    return GetConfigSettingMan()->GetBufferType() != 0;
}

// The camera must be online and its media state one of 1, 4, 5 or 6. An online camera in media
// state 2, for example, counts as stopped, so CheckCameraView may take its picture away.
bool IsStreamRunning(uint32_t camera) {
    ICameraKernelMan* cameras = GetCameraKernelMan();
    if (cameras->GetCameraState(camera) != kRealTimeHelperCameraOnline)
        return false;
    switch (cameras->GetMediaState(camera)) {
        case 1:
        case 4:
        case 5:
        case 6:
            return true;
        default:
            return false;
    }
}

// Both recorders are offered the frame, and either manager may be absent. Whether a recording is
// running for the camera is not asked here.
void WriteRecordings(uint32_t camera, const MediaFrame& frame) {
    if (IRecordRTMan* records = GetRecordRTMan())
        records->WriteFrame(camera, &frame);
    if (IAutoRecordMan* autoRecords = GetAutoRecordMan())
        autoRecords->InputMediaData(camera, &frame);
}

// A stream that stopped plays out what its buffer still holds; then the window shows its caption.
void CheckCameraView(uint32_t camera) {
    if (!IsShownInMode(kRealTimeHelperLiveMode, camera) || IsStreamRunning(camera))
        return;
    // The buffer is started even if it never reached 100 percent, since no more frames will come
    // to fill it. When it runs dry, OnBufMediaData sets the state to empty, and the next check
    // falls through to the hide below.
    if (IsBuffering() && GetVideoStateMan()->GetBufferState(camera) != kBufferEmpty) {
        IVideoBufferMan* buffers = GetVideoBufferMan();
        buffers->SetSpeed(camera, kRealTimeSpeed);
        buffers->StartPlay(camera);
        return;
    }
    HideCameraSession(camera);
}

// Live recording always gets sound, whatever the loudspeaker plays.
void ApplyLiveAudio(uint32_t camera) {
    IPLaySettingMan* settings = GetPlaySettingMan();
    // With playback sound on and camera 5 active, camera 5 gets sound and camera 7 none; as soon
    // as either kind of live recording is on, both get it.
    const bool on = (settings->GetPlayAudio() && GetActiveCameraMan()->GetActiveCamera() == camera) ||
                    settings->GetRTPlayRecord() || settings->GetRTPlayRecordAVI();
    GetRTMediaKernelMan()->SetAudio(camera, on);
}

// Setting 0 lets no camera talk, 1 the active camera alone, and any other value every camera asked
// about. OnMicData uses the same test, so the talk channel and the data sent over it follow one
// rule.
bool Talks(uint32_t camera, int mic) {
    return mic == 1 ? GetActiveCameraMan()->GetActiveCamera() == camera : mic != 0;
}

void ApplyTalk(uint32_t camera) {
    GetRTMediaKernelMan()->SetTalk(camera, Talks(camera, GetPlaySettingMan()->GetPlayMic()));
}

void ApplyAudioAndTalk(uint32_t camera) {
    ApplyLiveAudio(camera);
    ApplyTalk(camera);
}

void ApplyLiveStreamMode(uint32_t camera) {
    GetRTMediaKernelMan()->SetStreamMode(camera, GetConfigSettingMan()->GetConnectType());
}

// The kernel's media buffer and the video buffer get the same size from one reading, so the two
// cannot drift apart.
void ApplySize(uint32_t camera) {
    const uint32_t size = GetBufferSizeMan()->GetBufferSize(camera);
    GetRTMediaKernelMan()->SetMediaBufferSize(camera, size);
    GetVideoBufferMan()->SetBufferSize(camera, size);
}

// The picture returns with the next key frame drawn.
void LeaveViewWhenBufferEmpty(uint32_t camera) {
    if (GetVideoStateMan()->GetBufferState(camera) == kBufferEmpty)
        HideCameraSession(camera);
}

// Turning buffering off marks the buffer empty first, so the check at the end takes the picture
// away. With buffering still on, a camera whose buffer holds frames keeps its picture and just
// gets the new size.
void ApplyBufferType(uint32_t camera) {
    ApplySize(camera);
    if (!IsBuffering())
        GetVideoStateMan()->SetBufferState(camera, kBufferEmpty);
    LeaveViewWhenBufferEmpty(camera);
}

// Unlike the walk over shown cameras in OnBufferType, this is called for one camera that may not
// be on show, so it has to check that itself. Without buffering a new size changes nothing here.
void ApplyLiveBufferSize(uint32_t camera) {
    if (!IsShownInMode(kRealTimeHelperLiveMode, camera) || !IsBuffering())
        return;
    ApplySize(camera);
    LeaveViewWhenBufferEmpty(camera);
}

// Draws a video frame or plays an audio frame; other types are dropped. The fill goes into the
// status text: -1 for a frame that waits on no buffer, 0 when the buffer is empty, otherwise the
// percentage reached. A preview is drawn but neither recorded nor played as sound.
void ShowFrame(uint32_t camera, const MediaFrame& frame, int fillPercent, bool preview) {
    if (IsVideoFrameType(frame.type)) {
        if (!preview)
            WriteRecordings(camera, frame);
        IVideoSessionMan* sessions = GetVideoSessionMan();
        std::wstring caption = GetCameraShowName(camera);
        ICameraExInfoMan* exInfo = GetCameraExInfoMan();
        // A camera shown as "Gate" with the event text "Motion" gets the caption "Gate-Motion"; an
        // empty event text leaves the name alone, without a trailing dash.
        if (exInfo->GetPlat(camera) != 0) {
            const std::wstring event = exInfo->GetPlatInfo(camera);
            if (!event.empty())
                caption += L"-" + event;
        }
        // The texts go first: the session decodes the frame at once with the texts it holds then,
        // and a new session's first picture may stay alone on screen while the buffer fills.
        sessions->SetCaptionText(camera, caption);
        sessions->SetStatusText(camera, GetBufferStateText(fillPercent));
        sessions->DrawFrame(camera, frame);
    } else if (IsLiveAudioFrameType(frame.type) && !preview) {
        WriteRecordings(camera, frame);
        if (IAudioMan* audio = GetAudioMan())
            audio->PlayAudioFrame(camera, &frame);
    }
}

// While the buffer fills, it is trimmed to begin with a key frame whose picture stays on screen with
// the fill percentage (what is trimmed is drawn or dropped, never recorded); full, it starts its
// paced output.
void ShowBufferHead(uint32_t camera) {
    IVideoBufferMan* buffers = GetVideoBufferMan();
    const auto preview = [camera, buffers](const MediaFrame& frame) {
        ShowFrame(camera, frame, buffers->GetFillPercent(camera), true);
    };
    TrimBufferToKeyFrame(*buffers, camera, preview, preview);
    // The state is read from the buffer after the trim, because trimming may have removed
    // everything it held.
    GetVideoStateMan()->SetBufferState(camera, buffers->IsEmpty(camera) ? kBufferEmpty : kBufferHolding);
    if (buffers->GetFillPercent(camera) >= 100) {
        buffers->SetSpeed(camera, kRealTimeSpeed);
        buffers->StartPlay(camera);
    }
}

// The setting is in seconds and the timer wants milliseconds: 10 becomes 10000.
uint32_t PagingPeriodMs() {
    return static_cast<uint32_t>(GetConfigSettingMan()->GetAutoPageTime()) * 1000u;
}

// The lowest byte goes first whatever the machine's byte order: 0x12345678 is written as 78 56 34
// 12.
void PutLittleEndian32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// The buffer is declared before its capacity and so is set first, which the capacity's initializer
// relies on. If the allocation fails the capacity is 0, and BuildTalkFrame tries again when a
// frame is needed. The paging timer may start outside live view too; OnWindowTimer ignores its
// ticks there.
CRealTimeHelper::CRealTimeHelper()
    : m_talkBuffer(new (std::nothrow) uint8_t[kTalkBufferSize]),
      m_talkCapacity(m_talkBuffer ? kTalkBufferSize : 0) {
    LinkSinks(true);
    IPLaySettingMan* settings = GetPlaySettingMan();
    if (IsLiveView()) {
        GetLayoutMan()->SetLayout(settings->GetRTLayout(), false);
        GetActiveCameraMan()->SetActive(settings->GetRTLayoutCurrent(), 0, false);
    }
    if (settings->GetRTPlayAutoPage() || GetPresetLayoutMan()->GetAutoEnable())
        m_pagingTimer = GetWindowTimerMan()->SetTimer(this, PagingPeriodMs());
}

CRealTimeHelper::~CRealTimeHelper() {
    LinkSinks(false);
    StopPagingTimer();
}

// One list serves both directions, so a sink added here is also taken out by the destructor. The
// managers are fetched anew each time and must therefore still exist when this object goes. The
// explicit sink type picks the interface, as several managers tell more than one kind.
void CRealTimeHelper::LinkSinks(bool link) {
    using zelk::LinkSink;
    IConfigSettingMan* config = GetConfigSettingMan();
    IPLaySettingMan* settings = GetPlaySettingMan();
    ICameraKernelMan* cameras = GetCameraKernelMan();
    IRTMediaKernelMan* kernel = GetRTMediaKernelMan();
    ICameraExInfoMan* exInfo = GetCameraExInfoMan();
    LinkSink<IPlayModeSink>(GetPlayModeMan(), this, link);
    LinkSink<IPlayLayoutSink>(GetLayoutMan(), this, link);
    LinkSink<IActiveIndexSink>(GetActiveCameraMan(), this, link);
    LinkSink<IActiveCameraSink>(GetActiveCameraMan(), this, link);
    LinkSink<IConnTypeSink>(config, this, link);
    LinkSink<IBufferTypeSink>(config, this, link);
    LinkSink<IAutoPageTimeSink>(config, this, link);
    LinkSink<IPresetLayoutAutoEnableSink>(GetPresetLayoutMan(), this, link);
    LinkSink<IRTShowTypeSink>(settings, this, link);
    LinkSink<IAlarmMotionEnableSink>(config, this, link);
    LinkSink<IAlarmPlatEnableSink>(config, this, link);
    LinkSink<IPlayAudioSink>(settings, this, link);
    LinkSink<IRTPlayRecordSink>(settings, this, link);
    LinkSink<IRTPlayRecordAVISink>(settings, this, link);
    LinkSink<IRTPlayAutoPageSink>(settings, this, link);
    LinkSink<ICameraPreRemoveSink>(cameras, this, link);
    LinkSink<ICameraStateChangeSink>(cameras, this, link);
    LinkSink<ICameraMediaStateChangeSink>(cameras, this, link);
    LinkSink<IRTResetBufferSink>(kernel, this, link);
    LinkSink<IRTMediaDataSink>(kernel, this, link);
    LinkSink<IBufMediaDataSink>(GetVideoBufferMan(), this, link);
    LinkSink<ICameraRTOnlineSink>(exInfo, this, link);
    LinkSink<ICameraRTDownExInfoSink>(exInfo, this, link);
    LinkSink<ICameraPriExpiredSink>(exInfo, this, link);
    LinkSink<ICameraPriForbiddenSink>(exInfo, this, link);
    LinkSink<IBufferSizeSink>(GetBufferSizeMan(), this, link);
    LinkSink<IBufferStateSink>(GetVideoStateMan(), this, link);
    LinkSink<IPlayMicSink>(settings, this, link);
    LinkSink<IMicDataSink>(GetMicMan(), this, link);
}

// The next switch to live view returns to the layout and window the operator left.
void CRealTimeHelper::OnPlayMode() {
    if (!IsLiveView())
        return;
    IPLaySettingMan* settings = GetPlaySettingMan();
    GetLayoutMan()->SetLayout(settings->GetRTLayout(), true);
    ActivateVideoWindow(settings->GetRTLayoutCurrent());
    GetServerKernelMan()->RefreshServer(0);
}

// Layout changes made in the playback modes are not stored, so they cannot overwrite the layout
// that OnPlayMode brings back.
void CRealTimeHelper::OnPlayLayout() {
    if (IsLiveView())
        GetPlaySettingMan()->SetRTLayout(GetLayoutMan()->GetLayout());
}

void CRealTimeHelper::OnActiveIndex(int) {
    if (IsLiveView())
        GetPlaySettingMan()->SetRTLayoutCurrent(GetActiveCameraMan()->GetActiveIndex());
}

// All shown cameras are gone through, not just the new one, because the camera that was active may
// have to lose its sound and talk.
void CRealTimeHelper::OnActiveCamera() {
    ForEachCameraInMode(kRealTimeHelperLiveMode, &ApplyAudioAndTalk);
}

void CRealTimeHelper::OnConnType() {
    ForEachCameraInMode(kRealTimeHelperLiveMode, &ApplyLiveStreamMode);
}

void CRealTimeHelper::OnBufferType(int) {
    ForEachCameraInMode(kRealTimeHelperLiveMode, &ApplyBufferType);
}

// With both kinds of paging off no period needs changing; StartPagingTimer reads the setting
// afresh when one is switched on.
void CRealTimeHelper::OnAutoPageTime() {
    if (!GetPlaySettingMan()->GetRTPlayAutoPage() && !GetPresetLayoutMan()->GetAutoEnable())
        return;
    GetWindowTimerMan()->ResetTimer(m_pagingTimer, PagingPeriodMs());
}

void CRealTimeHelper::OnPlayAudio() {
    ForEachCameraInMode(kRealTimeHelperLiveMode, &ApplyLiveAudio);
}

void CRealTimeHelper::OnRTPlayRecord() {
    ForEachCameraInMode(kRealTimeHelperLiveMode, &ApplyLiveAudio);
}

void CRealTimeHelper::OnRTPlayRecordAVI() {
    ForEachCameraInMode(kRealTimeHelperLiveMode, &ApplyLiveAudio);
}

// Camera paging and preset-layout paging share one timer: it runs while either switch is on.
void CRealTimeHelper::OnRTPlayAutoPage() {
    if (GetPlaySettingMan()->GetRTPlayAutoPage()) {
        // The page index is reset before the first step, so paging starts over rather than going
        // on from where it last stopped.
        GetTelvaneMan()->SetPageIndex(-1);
        StartPagingTimer();
        if (IsLiveView())
            ShowNextCameraPage();
    } else if (m_pagingTimer != 0 && !GetPresetLayoutMan()->GetAutoEnable()) {
        StopPagingTimer();
    }
}

// Mirrors OnRTPlayAutoPage: the first step is taken at once and the next comes a full period
// later. Switching off stops the shared timer unless camera paging still needs it.
void CRealTimeHelper::OnPresetLayoutAutoEnable() {
    if (GetPresetLayoutMan()->GetAutoEnable()) {
        GetTelvaneMan()->SetPresetLayoutIndex(0);
        StartPagingTimer();
        if (IsLiveView())
            ActivateNextPresetLayout();
    } else if (m_pagingTimer != 0 && !GetPlaySettingMan()->GetRTPlayAutoPage()) {
        StopPagingTimer();
    }
}

void CRealTimeHelper::OnWindowTimer(uint32_t) {
    if (!IsLiveView())
        return;
    // With both switches on, camera paging wins and the preset layouts do not advance.
    if (GetPlaySettingMan()->GetRTPlayAutoPage())
        ShowNextCameraPage();
    else if (GetPresetLayoutMan()->GetAutoEnable())
        ActivateNextPresetLayout();
}

// Any running timer is killed first, so there is never a second one whose id has been lost, and
// the period starts from now.
void CRealTimeHelper::StartPagingTimer() {
    StopPagingTimer();
    m_pagingTimer = GetWindowTimerMan()->SetTimer(this, PagingPeriodMs());
}

void CRealTimeHelper::StopPagingTimer() {
    if (m_pagingTimer == 0)
        return;
    GetWindowTimerMan()->KillTimer(m_pagingTimer);
    // Zero stands for no timer, so a second stop does nothing.
    m_pagingTimer = 0;
}

void CRealTimeHelper::OnCameraPreRemove(uint32_t camera) {
    if (IsShownInMode(kRealTimeHelperLiveMode, camera))
        CloseCamera(camera, true, true);
}

void CRealTimeHelper::OnCameraStateChange(uint32_t camera) {
    CheckCameraView(camera);
}

void CRealTimeHelper::OnCameraMediaStateChange(uint32_t camera) {
    CheckCameraView(camera);
}

// This is the way a drained buffer leads to the hide: the stream has stopped, the state has become
// empty, and the camera is checked once more.
void CRealTimeHelper::OnBufferState(uint32_t camera) {
    CheckCameraView(camera);
}

void CRealTimeHelper::OnCameraRTDownExInfo(uint32_t camera) {
    ApplyLiveBufferSize(camera);
}

void CRealTimeHelper::OnBufferSize(uint32_t camera) {
    ApplyLiveBufferSize(camera);
}

void CRealTimeHelper::OnPlayMic() {
    ForEachCameraInMode(kRealTimeHelperLiveMode, &ApplyTalk);
}

// A buffer always begins with a key frame: until the first one comes, what arrives is shown at once.
void CRealTimeHelper::OnRTMediaData(uint32_t camera, const MediaFrame* frame) {
    if (frame == nullptr || !IsShownInMode(kRealTimeHelperLiveMode, camera))
        return;
    // Sizes, statistics and sequence numbers are taken as frames arrive, before any buffering, so
    // waiting in the buffer does not distort them.
    GetBufferSizeMan()->OnMediaFrame(camera, frame);
    if (IMediaStatMan* stats = GetMediaStatMan())
        stats->CountFrame(camera, frame);
    if (ILostSeqStatMan* sequences = GetLostSeqStatMan())
        sequences->InputMediaData(int(camera), frame);
    if (!IsBuffering()) {
        ShowFrame(camera, *frame, -1, false);
        return;
    }
    IVideoBufferMan* buffers = GetVideoBufferMan();
    if (buffers->IsEmpty(camera)) {
        if (!IsKeyFrame(*frame)) {
            ShowFrame(camera, *frame, 0, false);
        } else if (buffers->PushFrame(camera, frame)) {
            // The opening key frame is drawn right away, to have a picture up while the buffer
            // fills. If the push fails, the frame is not shown.
            ShowFrame(camera, *frame, buffers->GetFillPercent(camera), false);
        }
        return;
    }
    // Once paced output runs, OnBufMediaData does the drawing; trimming the head then would take
    // away frames still due to be played.
    if (!buffers->PushFrame(camera, frame) || buffers->IsPlaying(camera))
        return;
    ShowBufferHead(camera);
}

void CRealTimeHelper::OnBufMediaData(uint32_t camera, const MediaFrame* frame) {
    if (frame == nullptr || !IsShownInMode(kRealTimeHelperLiveMode, camera))
        return;
    if (ILostSeqStatMan* sequences = GetLostSeqStatMan())
        sequences->ResetBuffer(int(camera), frame);
    IVideoBufferMan* buffers = GetVideoBufferMan();
    if (!buffers->IsEmpty(camera)) {
        ShowFrame(camera, *frame, -1, false);
        return;
    }
    // The buffer's last frame. It is drawn before the state is set to empty, because that change
    // may make CheckCameraView hide the camera, and a later draw would bring the picture back.
    // Stopping the output lets the buffer fill again from the next key frame.
    ShowFrame(camera, *frame, 0, false);
    buffers->StopPlay(camera);
    GetVideoStateMan()->SetBufferState(camera, kBufferEmpty);
}

// Sends the data to each shown camera that talks and adds it to that camera's recordings. The
// layout number doubles as the count of windows, and a window holding camera 0 is empty. One frame
// is shared by all recordings and stamped anew before each write.
void CRealTimeHelper::OnMicData(const uint8_t* data, uint32_t size) {
    if (!IsLiveView())
        return;
    const int mic = GetPlaySettingMan()->GetPlayMic();
    IVideoCameraMan* shown = GetVideoCameraMan();
    IRecordRTMan* records = GetRecordRTMan();
    IAutoRecordMan* autoRecords = GetAutoRecordMan();
    // Built at most once, and only when a recording wants it.
    enum { kNotBuilt, kBuilt, kNoFrame } talkFrame = kNotBuilt;
    auto haveFrame = [&] {
        // A failed build is remembered as well, so it is not tried again for each further
        // recording of the same data.
        if (talkFrame == kNotBuilt)
            talkFrame = BuildTalkFrame(data, size) ? kBuilt : kNoFrame;
        return talkFrame == kBuilt;
    };
    const int windows = GetLayoutMan()->GetLayout();
    for (int index = 0; index < windows; ++index) {
        const uint32_t camera = shown->GetCamera(index);
        if (camera == 0 || !Talks(camera, mic))
            continue;
        GetRTMediaKernelMan()->SendTalkData(camera, data, size);
        // A null time means this camera has no such recording, and no frame is built for it.
        if (const TimeValue* time = records != nullptr ? records->GetRecordInfo(camera) : nullptr) {
            if (haveFrame()) {
                StampTalkFrame(camera, *time);
                records->WriteFrame(camera, &m_talkFrame);
            }
        }
        if (const TimeValue* time =
                autoRecords != nullptr ? autoRecords->GetAutoRecordInfo(camera) : nullptr) {
            if (haveFrame()) {
                StampTalkFrame(camera, *time);
                autoRecords->InputMediaData(camera, &m_talkFrame);
            }
        }
    }
}

// The packet: 0x22, 0, the sequence number big-endian, the media handle little-endian, the data.
bool CRealTimeHelper::BuildTalkFrame(const uint8_t* data, uint32_t size) {
    if (data == nullptr || size == 0)
        return false;
    // 320 bytes of sound need 340 and fit the first 512; 500 bytes need 520, so a buffer of 648
    // replaces the old one. The old content may go, as the packet is written anew each time.
    const size_t needed = size_t(size) + 20;
    if (m_talkCapacity < needed) {
        const size_t capacity = size_t(size) + 148;
        m_talkBuffer.reset(new (std::nothrow) uint8_t[capacity]);
        m_talkCapacity = m_talkBuffer ? capacity : 0;
        if (!m_talkBuffer)
            return false;
    }
    // The 16-bit number wraps from 65535 to 0. Number 0x0102 goes into the packet as 01 02.
    ++m_talkSequence;
    uint8_t* packet = m_talkBuffer.get();
    packet[0] = 0x22;
    packet[1] = 0;
    packet[2] = static_cast<uint8_t>(m_talkSequence >> 8);
    packet[3] = static_cast<uint8_t>(m_talkSequence & 0xFF);
    // The handle stays 0 until StampTalkFrame knows the camera.
    PutLittleEndian32(packet + 4, 0);
    std::memcpy(packet + kTalkHeaderSize, data, size);
    m_talkFrame = MediaFrame{};
    m_talkFrame.streamValue = static_cast<int16_t>(m_talkSequence);
    m_talkFrame.type = kTalkFrameType;
    // The frame points into m_talkBuffer and owns nothing, so it holds good until the next build.
    // For 320 bytes of sound, size is 320 and value2, which counts the header too, is 328.
    m_talkFrame.data = packet + kTalkHeaderSize;
    m_talkFrame.size = size;
    m_talkFrame.packet = packet;
    m_talkFrame.value2 = size + uint32_t(kTalkHeaderSize);
    return true;
}

// Writes the camera's id both into the frame and into bytes 4 to 7 of the packet, so the two
// agree. Call it after a successful BuildTalkFrame, since the buffer may be null otherwise.
void CRealTimeHelper::StampTalkFrame(uint32_t camera, const TimeValue& time) {
    const uint32_t id = GetCameraKernelMan()->GetCameraID(camera);
    m_talkFrame.mediaHandle = id;
    PutLittleEndian32(m_talkBuffer.get() + 4, id);
    m_talkFrame.time = time;
}
