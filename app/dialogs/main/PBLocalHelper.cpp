/*
 * Drives local playback from events: the constructor registers for twelve kinds, and the handlers
 * turn them into calls on the layout, media, session and settings managers. Changes of layout and
 * active window are saved in the play settings while the mode is on, and read back when the mode
 * is entered. Frames run from OnPBLocalMediaData through ShowFrame to the sound output or the
 * video session. The end of playback is recorded as a play state, and CheckCameraView decides from
 * the states whether the camera stays visible.
 */
#include "app/dialogs/main/PBLocalHelper.h"

#include "app/core/ActiveWindow.h"
#include "app/core/DisplayNames.h"
#include "app/core/FrameTypes.h"
#include "app/core/InitializeMan.h"
#include "app/core/LostSeqStatMan.h"
#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"
#include "app/dialogs/main/PanelGuards.h"
#include "app/dialogs/main/PlayStates.h"
#include "app/model/live/IMediaStatMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/playback/IPBTimeMan.h"
#include "app/model/playback/IPlaybackLocalMan.h"
#include "app/model/settings/IAudioMan.h"
#include "app/text/LangText.h"

namespace {

constexpr int kLocalMode = 4;

// Sound belongs to the active camera alone, and only while the audio setting is on. With cameras 5
// and 7 shown, 7 active and audio on, this sets false for 5 and true for 7.
void ApplyLocalAudio(uint32_t camera) {
    IPLaySettingMan* settings = GetPlaySettingMan();
    IActiveCameraMan* active = GetActiveCameraMan();
    IPBMediaLocalMan* media = GetPBMediaLocalMan();
    if (settings == nullptr || active == nullptr || media == nullptr)
        return;
    media->SetAudio(camera, settings->GetPlayAudio() && active->GetActiveCamera() == camera);
}

void ApplyLocalPlayType(uint32_t camera) {
    IPLaySettingMan* settings = GetPlaySettingMan();
    IPBMediaLocalMan* media = GetPBMediaLocalMan();
    if (settings != nullptr && media != nullptr)
        media->SetPlayType(camera, settings->GetPBLocalPlayType());
}

void ApplyLocalPlaySpeed(uint32_t camera) {
    IPLaySettingMan* settings = GetPlaySettingMan();
    IPBMediaLocalMan* media = GetPBMediaLocalMan();
    if (settings != nullptr && media != nullptr)
        media->SetPlaySpeed(camera, settings->GetPBLocalPlaySpeed());
}

}  // namespace

// The managers are stored so that the destructor unregisters from the very objects used here. The
// handlers fetch the managers again and test them for null on each call.
CPBLocalHelper::CPBLocalHelper()
    : m_playMode(GetPlayModeMan()),
      m_layout(GetLayoutMan()),
      m_active(GetActiveCameraMan()),
      m_settings(GetPlaySettingMan()),
      m_localCameras(GetCameraLocalMan()),
      m_states(GetVideoStateMan()),
      m_media(GetPBMediaLocalMan()) {
    zelk::RegisterSink<IPlayModeSink>(m_playMode, this);
    zelk::RegisterSink<IPlayLayoutSink>(m_layout, this);
    zelk::RegisterSink<IActiveIndexSink>(m_active, this);
    zelk::RegisterSink<IActiveCameraSink>(m_active, this);
    zelk::RegisterSink<IPBLocalPlayTypeSink>(m_settings, this);
    zelk::RegisterSink<IPBLocalPlaySpeedSink>(m_settings, this);
    zelk::RegisterSink<IPlayAudioSink>(m_settings, this);
    zelk::RegisterSink<ICameraLocalRemoveSink>(m_localCameras, this);
    zelk::RegisterSink<IDateStateSink>(m_states, this);
    zelk::RegisterSink<IPlayStateSink>(m_states, this);
    zelk::RegisterSink<IPBLocalFinishSink>(m_media, this);
    zelk::RegisterSink<IPBLocalMediaDataSink>(m_media, this);
    // Entering the program in local playback restores its layout without telling anyone.
    if (IsPlayMode(kLocalMode) && m_settings != nullptr) {
        // The false flag keeps this restore quiet, unlike OnPlayMode, which passes true for the
        // same layout when the mode is entered later.
        if (m_layout != nullptr)
            m_layout->SetLayout(m_settings->GetPBLocalLayout(), false);
        if (m_active != nullptr)
            m_active->SetActive(m_settings->GetPBLocalLayoutCurrent(), 0, false);
    }
}

// Has to match the constructor's list one for one: a sink left registered would be called after
// this object is gone.
CPBLocalHelper::~CPBLocalHelper() {
    zelk::UnregisterSink<IPlayModeSink>(m_playMode, this);
    zelk::UnregisterSink<IPlayLayoutSink>(m_layout, this);
    zelk::UnregisterSink<IActiveIndexSink>(m_active, this);
    zelk::UnregisterSink<IActiveCameraSink>(m_active, this);
    zelk::UnregisterSink<IPBLocalPlayTypeSink>(m_settings, this);
    zelk::UnregisterSink<IPBLocalPlaySpeedSink>(m_settings, this);
    zelk::UnregisterSink<IPlayAudioSink>(m_settings, this);
    zelk::UnregisterSink<ICameraLocalRemoveSink>(m_localCameras, this);
    zelk::UnregisterSink<IDateStateSink>(m_states, this);
    zelk::UnregisterSink<IPlayStateSink>(m_states, this);
    zelk::UnregisterSink<IPBLocalFinishSink>(m_media, this);
    zelk::UnregisterSink<IPBLocalMediaDataSink>(m_media, this);
}

void CPBLocalHelper::OnPlayMode() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    // The event comes for a change to any mode, so the handler leaves at once unless local
    // playback is the mode now in force.
    if (!IsPlayMode(kLocalMode) || settings == nullptr)
        return;
    if (ILayoutMan* layout = GetLayoutMan())
        layout->SetLayout(settings->GetPBLocalLayout(), true);
    // The layout is set first, because the saved index refers to a window of that layout.
    ActivateVideoWindow(settings->GetPBLocalLayoutCurrent());
    if (IPlaybackLocalMan* records = GetPlaybackLocalMan())
        records->RefreshRecords();
}

void CPBLocalHelper::OnPlayLayout() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    ILayoutMan* layout = GetLayoutMan();
    // The mode test keeps layouts chosen in other modes from overwriting the one saved for local
    // playback.
    if (IsPlayMode(kLocalMode) && settings != nullptr && layout != nullptr)
        settings->SetPBLocalLayout(layout->GetLayout());
}

// The parameter is the old index and is ignored; the new one is read from the manager and saved.
void CPBLocalHelper::OnActiveIndex(int) {
    IPLaySettingMan* settings = GetPlaySettingMan();
    IActiveCameraMan* active = GetActiveCameraMan();
    if (IsPlayMode(kLocalMode) && settings != nullptr && active != nullptr)
        settings->SetPBLocalLayoutCurrent(active->GetActiveIndex());
}

void CPBLocalHelper::OnActiveCamera() {
    // Runs over all cameras in the mode, not just the new active one, because the camera that was
    // active before has to be silenced as well.
    ForEachCameraInMode(kLocalMode, &ApplyLocalAudio);
}

void CPBLocalHelper::OnPBLocalPlayType() {
    ForEachCameraInMode(kLocalMode, &ApplyLocalPlayType);
}

void CPBLocalHelper::OnPBLocalPlaySpeed() {
    ForEachCameraInMode(kLocalMode, &ApplyLocalPlaySpeed);
}

void CPBLocalHelper::OnPlayAudio() {
    ForEachCameraInMode(kLocalMode, &ApplyLocalAudio);
}

void CPBLocalHelper::OnCameraLocalRemove(uint32_t camera) {
    // Removing a recording that is not on show needs no action here, so only a camera shown in
    // this mode is closed.
    if (IsShownInMode(kLocalMode, camera))
        CloseCamera(camera, true, true);
}

void CPBLocalHelper::OnDateState(uint32_t camera) {
    if (IsShownInMode(kLocalMode, camera))
        CheckCameraView(camera);
}

void CPBLocalHelper::OnPlayState(uint32_t camera) {
    if (IsShownInMode(kLocalMode, camera))
        CheckCameraView(camera);
}

void CPBLocalHelper::OnPBLocalFinish(uint32_t camera) {
    IVideoStateMan* states = GetVideoStateMan();
    // Only the state is set here. Hiding is left to OnPlayState, which runs CheckCameraView when
    // the state change is reported.
    if (IsShownInMode(kLocalMode, camera) && states != nullptr)
        states->SetPlayState(camera, kPlayFinished);
}

void CPBLocalHelper::OnPBLocalMediaData(uint32_t camera, const MediaFrame* frame) {
    // A frame may still arrive for a camera that is no longer shown; it is dropped here, before it
    // can reach the counters or a window.
    if (frame == nullptr || !IsShownInMode(kLocalMode, camera))
        return;
    // Both counters are optional and see the frame before ShowFrame sorts it by type, so sound and
    // unknown frames are counted too.
    if (IMediaStatMan* stats = GetMediaStatMan())
        stats->CountFrame(camera, frame);
    if (ILostSeqStatMan* lost = GetLostSeqStatMan())
        lost->InputMediaData(int(camera), frame);
    ShowFrame(camera, *frame);
}

void CPBLocalHelper::ShowFrame(uint32_t camera, const MediaFrame& frame) {
    // Sound leaves the method here, so it neither touches the video session nor moves the time
    // line.
    if (IsAudioFrameType(frame.type)) {
        if (IAudioMan* audio = GetAudioMan())
            audio->PlayAudioFrame(camera, &frame);
        return;
    }
    IVideoSessionMan* sessions = GetVideoSessionMan();
    // Frames that are neither sound nor video end here. Without a session manager video ends here
    // too, and the time line stays where it is.
    if (!IsVideoFrameType(frame.type) || sessions == nullptr)
        return;
    // Caption and status are set anew with each video frame, ahead of the drawing, so a changed
    // camera name shows with the next frame.
    sessions->SetCaptionText(camera, GetLocalCameraShowName(camera));
    sessions->SetStatusText(camera, GetBufferStateText(-1));
    sessions->DrawFrame(camera, frame);
    IPLaySettingMan* settings = GetPlaySettingMan();
    // Stepping shows a key frame twice so that the decoder hands its picture out at once.
    if (frame.previewFlag == 0 && settings != nullptr && settings->GetPBLocalPlaySpeed() == kStepSpeed)
        sessions->DrawFrame(camera, frame);
    // The time line follows the time stamp of the video frame just drawn, so it keeps step with
    // the picture at any play speed.
    if (IPBTimeMan* timeLine = GetPBLocalTimeMan())
        timeLine->SetCurrentTime(camera, frame.time);
}

void CPBLocalHelper::CheckCameraView(uint32_t camera) {
    IVideoStateMan* states = GetVideoStateMan();
    if (states == nullptr)
        return;
    // Either condition is enough: playback that has finished hides the camera even if it has data,
    // and a camera without data is hidden whatever its play state.
    if (states->GetPlayState(camera) == kPlayFinished || states->GetDateState(camera) == kDateNone)
        HideCameraSession(camera);
}
