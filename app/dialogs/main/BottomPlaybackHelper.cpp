/*
 * Drives remote playback from the bar, under play mode 2, in one of two ways chosen by the
 * configured buffer type. With type 0 the buttons act on the stream alone; with any other type
 * there is also a buffer per camera, whose playout starts and stops apart from the stream. Single
 * seeks and range playback first tell the kernel where to play and then share AfterSeek, which
 * brings the time line, buffer and states into line with the new time. The buffer type is read
 * again at each action, so a change of it takes effect at the next one.
 */
#include "app/dialogs/main/BottomPlaybackHelper.h"

#include "app/core/IBufferSizeMan.h"
#include "app/core/InitializeMan.h"
#include "app/core/TelvaneApp.h"
#include "app/core/TimeText.h"
#include "app/dialogs/main/PlayStates.h"
#include "app/core/WindowCommands.h"
#include "app/dialogs/media/DlgSeekTime.h"
#include "app/model/live/IVideoBufferMan.h"
#include "app/model/playback/IPBMediaKernelMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IModuleConfigMan.h"

namespace {

uint32_t RemoteSpeed() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    return settings ? settings->GetPBPlaySpeed() : 0;
}

bool RemoteLayoutAllowed(int count) {
    IModuleConfigMan* modules = GetModuleConfigMan();
    return modules != nullptr && modules->IsPBTeleLayoutAllowed(count);
}

bool BottomBuffering() {
    IConfigSettingMan* config = GetConfigSettingMan();
    return config != nullptr && config->GetBufferType() != 0;
}

}  // namespace

// The false in the rules leaves speed code 255 without its reverse meaning, unlike in the local
// bar.
CBottomPlaybackHelper::CBottomPlaybackHelper(const BottomBarControls& controls)
    : CBottomBarHelper(controls, Rules{2, &GetPBTimeMan, &RemoteSpeed, false, &RemoteLayoutAllowed}),
      m_settings(GetPlaySettingMan()) {
    zelk::RegisterSink<IPBPlaySpeedSink>(m_settings, this);
}

CBottomPlaybackHelper::~CBottomPlaybackHelper() {
    zelk::UnregisterSink<IPBPlaySpeedSink>(m_settings, this);
}

void CBottomPlaybackHelper::OnPBPlaySpeed() {
    OnActiveCamera();
}

void CBottomPlaybackHelper::Play() {
    const uint32_t camera = ActingCamera();
    IPBMediaKernelMan* kernel = GetPBMediaKernelMan();
    if (camera == 0 || kernel == nullptr)
        return;
    if (BottomBuffering()) {
        IVideoBufferMan* buffers = GetVideoBufferMan();
        // An empty buffer has nothing to play out, so its playout is not started here and only the
        // stream is set going.
        if (buffers != nullptr && !buffers->IsEmpty(camera))
            buffers->StartPlay(camera);
        kernel->Pause(camera);
    }
    kernel->Resume(camera);
    if (IVideoStateMan* states = GetVideoStateMan())
        states->SetPlayState(camera, kPlaying);
}

void CBottomPlaybackHelper::Pause() {
    const uint32_t camera = ActingCamera();
    if (camera == 0)
        return;
    if (BottomBuffering()) {
        // The stream keeps filling the buffer; only its playout stops.
        if (IVideoBufferMan* buffers = GetVideoBufferMan())
            buffers->StopPlay(camera);
    } else if (IPBMediaKernelMan* kernel = GetPBMediaKernelMan()) {
        kernel->Pause(camera);
    }
    // Both ways end here: the camera counts as paused even when, with buffering, the stream itself
    // goes on.
    if (IVideoStateMan* states = GetVideoStateMan())
        states->SetPlayState(camera, kPaused);
}

void CBottomPlaybackHelper::StepFrame() {
    const uint32_t camera = ActingCamera();
    IPBMediaKernelMan* kernel = GetPBMediaKernelMan();
    if (camera != 0 && kernel != nullptr)
        kernel->StepFrame(camera);
}

void CBottomPlaybackHelper::SeekTo(uint32_t camera, uint32_t date, int hour, int minute, int second) {
    const TimeValue time = DateTimeValue(date, hour, minute, second);
    if (IPBMediaKernelMan* kernel = GetPBMediaKernelMan())
        kernel->PlayFrom(camera, time);
    AfterSeek(camera, time);
}

void CBottomPlaybackHelper::PlayRangeTo(const TimeValue& begin, const TimeValue& end) {
    const uint32_t camera = ActingCamera();
    if (camera == 0)
        return;
    if (IPBMediaKernelMan* kernel = GetPBMediaKernelMan())
        kernel->PlayRange(camera, begin, end);
    AfterSeek(camera, begin);
}

void CBottomPlaybackHelper::PlayRangeFromDialog() {
    if (ActingCamera() == 0)
        return;
    CDlgSeekTime dialog(Dialog());
    INT_PTR result = 0;
    if (!DoModalDialog(&dialog, &result) || result != IDOK)
        return;
    // The dialog gives whole minutes. Ending at second 59 makes the last minute count in full:
    // 10:05 to 10:07 becomes 10:05:00 to 10:07:59, and two equal times still give one minute.
    uint32_t beginDate = 0;
    uint32_t endDate = 0;
    int beginHour = 0, beginMinute = 0, endHour = 0, endMinute = 0;
    dialog.GetRange(beginDate, beginHour, beginMinute, endDate, endHour, endMinute);
    PlayRangeTo(DateTimeValue(beginDate, beginHour, beginMinute, 0),
                DateTimeValue(endDate, endHour, endMinute, 59));
}

void CBottomPlaybackHelper::AfterSeek(uint32_t camera, const TimeValue& time) {
    if (IPBTimeMan* timeLine = GetPBTimeMan())
        timeLine->SeekTime(camera, time);
    if (IBufferSizeMan* sizes = GetBufferSizeMan())
        sizes->UpdateBufferSize(camera);
    IVideoStateMan* states = GetVideoStateMan();
    if (BottomBuffering()) {
        if (IVideoBufferMan* buffers = GetVideoBufferMan()) {
            // What was buffered before the seek belongs to the old time, hence the reset and the
            // empty state. The play state set below is kPlaying all the same, as it is kept apart
            // from the buffer state.
            buffers->ResetBuffer(camera);
            buffers->StopPlay(camera);
        }
        if (states != nullptr)
            states->SetBufferState(camera, kBufferEmpty);
    }
    if (states != nullptr)
        states->SetPlayState(camera, kPlaying);
    HideCameraSession(camera);
}
