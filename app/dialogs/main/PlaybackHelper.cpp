/*
 * Drives remote playback by turning notifications about settings, cameras and frames into calls on
 * the media, buffer and state managers. Frames from the server enter OnPBMediaData and are shown
 * at once or pushed into the camera's buffer, whose output returns them through OnBufMediaData.
 * FlowControl pauses and resumes the server stream by the buffer's fill. The end of the stream and
 * the end of play are kept apart: with a buffer in use, play finishes once the buffer has run out.
 * Play and buffer states lie in the shared managers, and the reactions apply only while mode 2 is
 * current.
 */
#include "app/dialogs/main/PlaybackHelper.h"

#include "app/core/ActiveWindow.h"
#include "app/core/DisplayNames.h"
#include "app/core/FrameTypes.h"
#include "app/core/InitializeMan.h"
#include "app/core/LostSeqStatMan.h"
#include "app/core/TimeText.h"
#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"
#include "app/dialogs/main/BottomBarHelper.h"
#include "app/dialogs/main/BufferTrim.h"
#include "app/dialogs/main/PanelGuards.h"
#include "app/dialogs/main/PlayStates.h"
#include "app/model/live/IMediaStatMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/playback/IPBTimeMan.h"
#include "app/model/playback/IRecordPBMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/settings/IAudioMan.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"
#include "serverman/camera/CameraItem.h"

namespace {

constexpr int kRemoteMode = 2;
// The server stream pauses when the buffer reports ready and resumes once it drained to this.
constexpr int kResumeFill = 80;

// Buffer type 0, or no configuration at all, means frames are shown as they arrive.
bool Buffering() {
    IConfigSettingMan* config = GetConfigSettingMan();
    return config != nullptr && config->GetBufferType() != 0;
}

uint32_t Speed() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    return settings ? settings->GetPBPlaySpeed() : 0;
}

int PlayState(uint32_t camera) {
    IVideoStateMan* states = GetVideoStateMan();
    return states ? states->GetPlayState(camera) : 0;
}

void SetPlayState(uint32_t camera, int state) {
    if (IVideoStateMan* states = GetVideoStateMan())
        states->SetPlayState(camera, state);
}

void SetBufferState(uint32_t camera, int state) {
    if (IVideoStateMan* states = GetVideoStateMan())
        states->SetBufferState(camera, state);
}

void ApplyAudio(uint32_t camera) {
    IPLaySettingMan* settings = GetPlaySettingMan();
    IActiveCameraMan* active = GetActiveCameraMan();
    IPBMediaKernelMan* media = GetPBMediaKernelMan();
    if (settings == nullptr || active == nullptr || media == nullptr)
        return;
    // Recording always takes the sound along.
    const bool on = (settings->GetPlayAudio() && active->GetActiveCamera() == camera) ||
                    settings->GetPBPlayRecord() || settings->GetPBPlayRecordAVI();
    // With cameras 7 and 9 shown, 7 active and the sound on, only 7 gets its sound; once either
    // record switch is on, both have it turned on, active or not.
    media->SetAudio(camera, on);
}

void ApplyStreamMode(uint32_t camera) {
    IConfigSettingMan* config = GetConfigSettingMan();
    IPBMediaKernelMan* media = GetPBMediaKernelMan();
    if (config != nullptr && media != nullptr)
        media->SetStreamMode(camera, uint32_t(config->GetConnectType()));
}

void ApplyPlayType(uint32_t camera) {
    IPLaySettingMan* settings = GetPlaySettingMan();
    IPBMediaKernelMan* media = GetPBMediaKernelMan();
    if (settings != nullptr && media != nullptr)
        media->SetPlayType(camera, settings->GetPBPlayType());
}

void ApplyBufferSize(uint32_t camera) {
    IBufferSizeMan* sizes = GetBufferSizeMan();
    IPBMediaKernelMan* media = GetPBMediaKernelMan();
    IVideoBufferMan* buffers = GetVideoBufferMan();
    IVideoStateMan* states = GetVideoStateMan();
    if (sizes == nullptr || media == nullptr || buffers == nullptr || states == nullptr)
        return;
    const uint32_t size = sizes->GetBufferSize(camera);
    media->SetMediaBufferSize(camera, size);
    buffers->SetBufferSize(camera, size);
    // Switching buffering off marks the buffer empty at once. If the server stream had already
    // ended, play finishes here too, since OnPBFinish held that back while the buffer still had
    // frames.
    if (!Buffering()) {
        states->SetBufferState(camera, kBufferEmpty);
        if (states->GetMediaPlayState(camera) == kPlayFinished)
            states->SetPlayState(camera, kPlayFinished);
    }
    // The picture comes back with the next key frame drawn.
    if (states->GetBufferState(camera) == kBufferEmpty && Speed() != kStepSpeed)
        HideCameraSession(camera);
}

void ApplyPlaySpeed(uint32_t camera) {
    IPBMediaKernelMan* media = GetPBMediaKernelMan();
    IVideoBufferMan* buffers = GetVideoBufferMan();
    IBufferSizeMan* sizes = GetBufferSizeMan();
    if (media == nullptr || buffers == nullptr || sizes == nullptr)
        return;
    const uint32_t speed = Speed();
    media->SetPlaySpeed(camera, speed);
    if (speed != kStepSpeed) {
        if (Buffering())
            buffers->SetSpeed(camera, int(speed));
        return;
    }
    sizes->UpdateBufferSize(camera);
    if (!Buffering())
        return;
    // Stepping bypasses the buffer in OnPBMediaData, so the buffer is reset, its output stopped
    // and its state set to empty before the server is asked to start again; otherwise old frames
    // could still come out between the steps.
    buffers->ResetBuffer(camera);
    buffers->StopPlay(camera);
    SetBufferState(camera, kBufferEmpty);
    // Stepping starts from the picture last shown, not from what the emptied buffer held.
    IPBTimeMan* timeLine = GetPBTimeMan();
    if (timeLine == nullptr)
        return;
    const uint32_t date = timeLine->GetDate(camera);
    const int hour = timeLine->GetHour(camera);
    const int minute = timeLine->GetMinute(camera);
    const int second = timeLine->GetSecond(camera);
    // A date of 0 or a negative part means that no picture time is known, and the stream is then
    // left where it is. Hour 0, minute 0 and second 0 are valid, so midnight passes the test.
    if (date != 0 && hour >= 0 && minute >= 0 && second >= 0)
        media->PlayFrom(camera, DateTimeValue(date, hour, minute, second));
}

}  // namespace

CPlaybackHelper::CPlaybackHelper()
    : m_playMode(GetPlayModeMan()),
      m_layout(GetLayoutMan()),
      m_active(GetActiveCameraMan()),
      m_config(GetConfigSettingMan()),
      m_settings(GetPlaySettingMan()),
      m_cameras(GetCameraKernelMan()),
      m_states(GetVideoStateMan()),
      m_exInfo(GetCameraExInfoMan()),
      m_sizes(GetBufferSizeMan()),
      m_media(GetPBMediaKernelMan()),
      m_buffers(GetVideoBufferMan()) {
    // Each registration needs its partner in the destructor, on the same manager. The manager
    // pointers kept as members serve that purpose, while the handlers fetch theirs anew.
    zelk::RegisterSink<IPlayModeSink>(m_playMode, this);
    zelk::RegisterSink<IPlayLayoutSink>(m_layout, this);
    zelk::RegisterSink<IActiveIndexSink>(m_active, this);
    zelk::RegisterSink<IActiveCameraSink>(m_active, this);
    zelk::RegisterSink<IConnTypeSink>(m_config, this);
    zelk::RegisterSink<IBufferTypeSink>(m_config, this);
    zelk::RegisterSink<IPBPlayTypeSink>(m_settings, this);
    zelk::RegisterSink<IPBPlaySpeedSink>(m_settings, this);
    zelk::RegisterSink<IPBPlayRecordSink>(m_settings, this);
    zelk::RegisterSink<IPBPlayRecordAVISink>(m_settings, this);
    zelk::RegisterSink<IPlayAudioSink>(m_settings, this);
    zelk::RegisterSink<ICameraPreRemoveSink>(m_cameras, this);
    zelk::RegisterSink<ICameraStateChangeSink>(m_cameras, this);
    zelk::RegisterSink<ICameraMediaStateChangeSink>(m_cameras, this);
    zelk::RegisterSink<IDateStateSink>(m_states, this);
    zelk::RegisterSink<IPlayStateSink>(m_states, this);
    zelk::RegisterSink<IBufferStateSink>(m_states, this);
    zelk::RegisterSink<ICameraPBDownExInfoSink>(m_exInfo, this);
    zelk::RegisterSink<IBufferSizeSink>(m_sizes, this);
    zelk::RegisterSink<IPBFinishSink>(m_media, this);
    zelk::RegisterSink<IPBMediaDataSink>(m_media, this);
    zelk::RegisterSink<IBufMediaDataSink>(m_buffers, this);
    // Entering the program in remote playback restores its layout without telling anyone.
    if (IsPlayMode(kRemoteMode) && m_settings != nullptr) {
        if (m_layout != nullptr)
            m_layout->SetLayout(m_settings->GetPBLayout(), false);
        if (m_active != nullptr)
            m_active->SetActive(m_settings->GetPBLayoutCurrent(), 0, false);
    }
}

CPlaybackHelper::~CPlaybackHelper() {
    zelk::UnregisterSink<IPlayModeSink>(m_playMode, this);
    zelk::UnregisterSink<IPlayLayoutSink>(m_layout, this);
    zelk::UnregisterSink<IActiveIndexSink>(m_active, this);
    zelk::UnregisterSink<IActiveCameraSink>(m_active, this);
    zelk::UnregisterSink<IConnTypeSink>(m_config, this);
    zelk::UnregisterSink<IBufferTypeSink>(m_config, this);
    zelk::UnregisterSink<IPBPlayTypeSink>(m_settings, this);
    zelk::UnregisterSink<IPBPlaySpeedSink>(m_settings, this);
    zelk::UnregisterSink<IPBPlayRecordSink>(m_settings, this);
    zelk::UnregisterSink<IPBPlayRecordAVISink>(m_settings, this);
    zelk::UnregisterSink<IPlayAudioSink>(m_settings, this);
    zelk::UnregisterSink<ICameraPreRemoveSink>(m_cameras, this);
    zelk::UnregisterSink<ICameraStateChangeSink>(m_cameras, this);
    zelk::UnregisterSink<ICameraMediaStateChangeSink>(m_cameras, this);
    zelk::UnregisterSink<IDateStateSink>(m_states, this);
    zelk::UnregisterSink<IPlayStateSink>(m_states, this);
    zelk::UnregisterSink<IBufferStateSink>(m_states, this);
    zelk::UnregisterSink<ICameraPBDownExInfoSink>(m_exInfo, this);
    zelk::UnregisterSink<IBufferSizeSink>(m_sizes, this);
    zelk::UnregisterSink<IPBFinishSink>(m_media, this);
    zelk::UnregisterSink<IPBMediaDataSink>(m_media, this);
    zelk::UnregisterSink<IBufMediaDataSink>(m_buffers, this);
}

void CPlaybackHelper::OnPlayMode() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    if (!IsPlayMode(kRemoteMode) || settings == nullptr)
        return;
    // Unlike in the constructor, listeners are told. The layout is set before the window is
    // activated because the stored index refers to a window of that layout.
    if (ILayoutMan* layout = GetLayoutMan())
        layout->SetLayout(settings->GetPBLayout(), true);
    ActivateVideoWindow(settings->GetPBLayoutCurrent());
    if (IServerKernelMan* servers = GetServerKernelMan())
        servers->RefreshServer(0);
}

// Only layouts chosen in remote mode are stored, so switching to another mode does not overwrite
// the layout that OnPlayMode brings back.
void CPlaybackHelper::OnPlayLayout() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    ILayoutMan* layout = GetLayoutMan();
    if (IsPlayMode(kRemoteMode) && settings != nullptr && layout != nullptr)
        settings->SetPBLayout(layout->GetLayout());
}

void CPlaybackHelper::OnActiveIndex(int) {
    IPLaySettingMan* settings = GetPlaySettingMan();
    IActiveCameraMan* active = GetActiveCameraMan();
    if (IsPlayMode(kRemoteMode) && settings != nullptr && active != nullptr)
        settings->SetPBLayoutCurrent(active->GetActiveIndex());
}

// Every shown camera is gone through, since the one that lost the active place must fall silent as
// well as the new one start.
void CPlaybackHelper::OnActiveCamera() {
    ForEachCameraInMode(kRemoteMode, &ApplyAudio);
}

void CPlaybackHelper::OnConnType() {
    ForEachCameraInMode(kRemoteMode, &ApplyStreamMode);
}

void CPlaybackHelper::OnBufferType(int) {
    ForEachCameraInMode(kRemoteMode, &ApplyBufferSize);
}

void CPlaybackHelper::OnPBPlayType() {
    ForEachCameraInMode(kRemoteMode, &ApplyPlayType);
}

void CPlaybackHelper::OnPBPlaySpeed() {
    ForEachCameraInMode(kRemoteMode, &ApplyPlaySpeed);
}

void CPlaybackHelper::OnPBPlayRecord() {
    ForEachCameraInMode(kRemoteMode, &ApplyAudio);
}

void CPlaybackHelper::OnPBPlayRecordAVI() {
    ForEachCameraInMode(kRemoteMode, &ApplyAudio);
}

void CPlaybackHelper::OnPlayAudio() {
    ForEachCameraInMode(kRemoteMode, &ApplyAudio);
}

void CPlaybackHelper::OnCameraPreRemove(uint32_t camera) {
    if (IsShownInMode(kRemoteMode, camera))
        CloseCamera(camera, true, true);
}

void CPlaybackHelper::OnCameraStateChange(uint32_t camera) {
    if (IsShownInMode(kRemoteMode, camera))
        CheckCameraView(camera);
}

void CPlaybackHelper::OnCameraMediaStateChange(uint32_t camera) {
    if (IsShownInMode(kRemoteMode, camera))
        CheckCameraView(camera);
}

void CPlaybackHelper::OnDateState(uint32_t camera) {
    if (IsShownInMode(kRemoteMode, camera))
        CheckCameraView(camera);
}

void CPlaybackHelper::OnBufferState(uint32_t camera) {
    if (IsShownInMode(kRemoteMode, camera))
        CheckCameraView(camera);
}

void CPlaybackHelper::OnPlayState(uint32_t camera) {
    if (!IsShownInMode(kRemoteMode, camera))
        return;
    CheckCameraView(camera);
    IBufferSizeMan* sizes = GetBufferSizeMan();
    if (sizes != nullptr && PlayState(camera) == kPlayFinished)
        sizes->UpdateBufferSize(camera);
}

void CPlaybackHelper::OnCameraPBDownExInfo(uint32_t camera) {
    if (IsShownInMode(kRemoteMode, camera) && Buffering())
        ApplyBufferSize(camera);
}

void CPlaybackHelper::OnBufferSize(uint32_t camera) {
    if (IsShownInMode(kRemoteMode, camera) && Buffering())
        ApplyBufferSize(camera);
}

void CPlaybackHelper::OnPBFinish(uint32_t camera) {
    if (!IsShownInMode(kRemoteMode, camera))
        return;
    if (IMediaStatMan* stats = GetMediaStatMan())
        stats->ResetCamera(camera);
    // A buffer still holding frames finishes when its output runs empty.
    IVideoStateMan* states = GetVideoStateMan();
    if (!Buffering() || (states != nullptr && states->GetBufferState(camera) == kBufferEmpty))
        SetPlayState(camera, kPlayFinished);
}

// Sends one frame to where it belongs: recorder, window or sound. The fill goes into the status
// text, with -1 passed where no percentage is given. StartBufferedOutput sets preview for the key
// frame it draws while leaving it in the buffer; such a frame is neither recorded nor allowed to
// move the time line, because it comes out of the buffer again later.
void CPlaybackHelper::ShowFrame(uint32_t camera, const MediaFrame& frame, int fill, bool preview) {
    if (!preview) {
        if (IRecordPBMan* recorder = GetRecordPBMan())
            recorder->WriteFrame(camera, &frame);
    }
    if (IsVideoFrameType(frame.type)) {
        IVideoSessionMan* sessions = GetVideoSessionMan();
        IPBMediaKernelMan* media = GetPBMediaKernelMan();
        if (sessions == nullptr || media == nullptr)
            return;
        sessions->SetCaptionText(camera, GetCameraShowName(camera) + L"[" +
                                             GetPlaySourceSIPText(media->GetPlaySource(camera)) + L"]");
        sessions->SetStatusText(camera, GetBufferStateText(fill));
        sessions->DrawFrame(camera, frame);
        if (!preview) {
            if (IPBTimeMan* timeLine = GetPBTimeMan())
                timeLine->SetCurrentTime(camera, frame.time);
        }
    } else if (IsAudioFrameType(frame.type)) {
        if (IAudioMan* audio = GetAudioMan())
            audio->PlayAudioFrame(camera, &frame);
    }
}

void CPlaybackHelper::OnPBMediaData(uint32_t camera, const MediaFrame* frame) {
    IVideoBufferMan* buffers = GetVideoBufferMan();
    if (frame == nullptr || buffers == nullptr || !IsShownInMode(kRemoteMode, camera))
        return;
    // The statistics see every frame of a shown camera before the buffering decisions below, so
    // frames that the buffer refuses are counted as well.
    if (IBufferSizeMan* sizes = GetBufferSizeMan())
        sizes->OnMediaFrame(camera, frame);
    if (IMediaStatMan* stats = GetMediaStatMan())
        stats->CountFrame(camera, frame);
    if (ILostSeqStatMan* lost = GetLostSeqStatMan())
        lost->InputMediaData(int(camera), frame);
    // Unbuffered play and single-frame stepping go straight to the window.
    if (!Buffering() || Speed() == kStepSpeed) {
        ShowFrame(camera, *frame, -1, false);
        return;
    }
    // Only a video frame without the preview flag may open an empty buffer; sound and flagged
    // frames arriving before it are shown directly with a fill of 0. StartBufferedOutput is thus
    // reached only when the buffer already held something before this frame.
    if (buffers->IsEmpty(camera)) {
        if (IsVideoFrameType(frame->type) && frame->previewFlag == 0) {
            if (buffers->PushFrame(camera, frame))
                ShowFrame(camera, *frame, buffers->GetFillPercent(camera), false);
        } else {
            ShowFrame(camera, *frame, 0, false);
        }
        return;
    }
    if (!buffers->PushFrame(camera, frame))
        return;
    // While the output stands still each stored frame tries to start it again, so the start comes
    // with the first frame that fills the buffer.
    if (!buffers->IsPlaying(camera))
        StartBufferedOutput(camera);
    FlowControl(camera);
}

// Expects the buffer manager to exist, which OnPBMediaData has checked. It trims the front of the
// buffer, sets the buffer state and starts the output only when the buffer is full.
void CPlaybackHelper::StartBufferedOutput(uint32_t camera) {
    IVideoBufferMan* buffers = GetVideoBufferMan();
    // Frames before the first key frame are played or drawn as they are taken out; the key frame
    // is shown and stays in the buffer.
    TrimBufferToKeyFrame(
        *buffers, camera,
        [this, camera, buffers](const MediaFrame& taken) {
            ShowFrame(camera, taken, buffers->GetFillPercent(camera), false);
        },
        [this, camera, buffers](const MediaFrame& head) {
            ShowFrame(camera, head, buffers->GetFillPercent(camera), true);
        });
    SetBufferState(camera, buffers->IsEmpty(camera) ? kBufferEmpty : kBufferHolding);
    // At 60 percent the state is set to holding and the output waits for more frames. At 100
    // percent it starts, but only in the playing state, so a paused camera keeps its full buffer.
    // The speed is set first, so the output starts at the current one.
    if (buffers->GetFillPercent(camera) >= 100 && PlayState(camera) == kPlaying) {
        buffers->SetSpeed(camera, int(Speed()));
        buffers->StartPlay(camera);
    }
}

// Keeps the server from overrunning the buffer. At a fill of 80 or less the stream is resumed,
// provided the camera is playing and the stream has not ended; once the buffer reports ready it is
// paused. Between the two, say at 90 and not ready, neither call is made, which spares constant
// switching. The pause is tested last, so it wins if both hold.
void CPlaybackHelper::FlowControl(uint32_t camera) {
    IVideoBufferMan* buffers = GetVideoBufferMan();
    IPBMediaKernelMan* media = GetPBMediaKernelMan();
    IVideoStateMan* states = GetVideoStateMan();
    if (buffers == nullptr || media == nullptr || states == nullptr)
        return;
    if (buffers->GetFillPercent(camera) <= kResumeFill && states->GetPlayState(camera) == kPlaying &&
        states->GetMediaPlayState(camera) != kPlayFinished)
        media->Resume(camera);
    if (buffers->IsReady(camera))
        media->Pause(camera);
}

void CPlaybackHelper::OnBufMediaData(uint32_t camera, const MediaFrame* frame) {
    IVideoBufferMan* buffers = GetVideoBufferMan();
    if (frame == nullptr || buffers == nullptr || !IsShownInMode(kRemoteMode, camera))
        return;
    if (ILostSeqStatMan* lost = GetLostSeqStatMan())
        lost->ResetBuffer(int(camera), frame);
    // An empty buffer means this was its last frame. It is shown first, then the output stops and
    // the state turns empty, so the next frame from the server opens the buffer afresh. If the
    // stream had ended before, this is the moment play finishes, which OnPBFinish had put off.
    if (buffers->IsEmpty(camera)) {
        ShowFrame(camera, *frame, 0, false);
        buffers->StopPlay(camera);
        SetBufferState(camera, kBufferEmpty);
        IVideoStateMan* states = GetVideoStateMan();
        if (states != nullptr && states->GetMediaPlayState(camera) == kPlayFinished)
            states->SetPlayState(camera, kPlayFinished);
    } else {
        ShowFrame(camera, *frame, -1, false);
    }
    // Taking a frame out lowers the fill, so this is where a stream paused at a full buffer gets
    // resumed, once 80 percent is reached.
    FlowControl(camera);
}

// Leaves the view alone while the camera is reachable and its media run. Otherwise the picture is
// hidden, unless a buffer still has frames to play out; when the output sets the state to empty,
// OnBufferState leads back here and the picture goes.
void CPlaybackHelper::CheckCameraView(uint32_t camera) {
    ICameraKernelMan* cameras = GetCameraKernelMan();
    IVideoStateMan* states = GetVideoStateMan();
    if (cameras == nullptr || states == nullptr)
        return;
    const uint32_t cameraState = cameras->GetCameraState(camera);
    const uint32_t mediaState = cameras->GetMediaState(camera);
    // Offline counts as reachable here, so going offline alone does not hide the picture as long
    // as the media state is one of the four accepted below.
    const bool reachable =
        cameraState == ServerMan::kCameraOnline || cameraState == ServerMan::kCameraOffline;
    const bool streaming = mediaState == 1 || mediaState == 4 || mediaState == 5 || mediaState == 6;
    if (reachable && streaming)
        return;
    if (!Buffering() || states->GetBufferState(camera) == kBufferEmpty) {
        HideCameraSession(camera);
    } else if (states->GetPlayState(camera) == kPlaying) {
        // What is still buffered plays out.
        if (IVideoBufferMan* buffers = GetVideoBufferMan()) {
            // The output starts without waiting for 100 percent as StartBufferedOutput does: with
            // 40 percent stored and no stream to add more, that fill would not be reached. A
            // paused camera stays paused with its picture.
            buffers->SetSpeed(camera, int(Speed()));
            buffers->StartPlay(camera);
        }
    }
}
