/*
 * Drives local playback from the bar's buttons and seeks, under play mode 4. Play, pause and step
 * take their camera from ActingCamera, and do nothing when it gives 0. A seek passes through the
 * base class to SeekTo, which sets the media, the time line and the play state in turn. The media,
 * time line and state managers are fetched at each use, and a null one just has its step left out.
 */
#include "app/dialogs/main/BottomPBLocalHelper.h"

#include "app/core/InitializeMan.h"
#include "app/core/TelvaneApp.h"
#include "app/core/TimeText.h"
#include "app/dialogs/main/PlayStates.h"
#include "app/core/WindowCommands.h"
#include "app/dialogs/admin/CameraDialogs.h"
#include "app/model/playback/IPBMediaLocalMan.h"
#include "app/model/settings/IModuleConfigMan.h"

namespace {

uint32_t LocalSpeed() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    return settings ? settings->GetPBLocalPlaySpeed() : 0;
}

bool LocalLayoutAllowed(int count) {
    IModuleConfigMan* modules = GetModuleConfigMan();
    return modules != nullptr && modules->IsPBLocalLayoutAllowed(count);
}

}  // namespace

// The true in the rules makes speed code 255 count as reverse, so seeks then go to the end of a
// period. The settings manager is kept so that the destructor unregisters from the same one.
CBottomPBLocalHelper::CBottomPBLocalHelper(const BottomBarControls& controls)
    : CBottomBarHelper(controls, Rules{4, &GetPBLocalTimeMan, &LocalSpeed, true, &LocalLayoutAllowed}),
      m_settings(GetPlaySettingMan()) {
    zelk::RegisterSink<IPBLocalPlaySpeedSink>(m_settings, this);
}

CBottomPBLocalHelper::~CBottomPBLocalHelper() {
    zelk::UnregisterSink<IPBLocalPlaySpeedSink>(m_settings, this);
}

void CBottomPBLocalHelper::OnPBLocalPlaySpeed() {
    OnActiveCamera();
}

void CBottomPBLocalHelper::Play() {
    const uint32_t camera = ActingCamera();
    if (camera == 0)
        return;
    if (IPBMediaLocalMan* media = GetPBMediaLocalMan())
        media->Resume(camera);
    if (IVideoStateMan* states = GetVideoStateMan())
        states->SetPlayState(camera, kPlaying);
}

void CBottomPBLocalHelper::Pause() {
    const uint32_t camera = ActingCamera();
    if (camera == 0)
        return;
    if (IPBMediaLocalMan* media = GetPBMediaLocalMan())
        media->Pause(camera);
    if (IVideoStateMan* states = GetVideoStateMan())
        states->SetPlayState(camera, kPaused);
}

void CBottomPBLocalHelper::StepFrame() {
    const uint32_t camera = ActingCamera();
    IPBMediaLocalMan* media = GetPBMediaLocalMan();
    if (camera != 0 && media != nullptr)
        media->StepFrame(camera);
}

void CBottomPBLocalHelper::SeekTo(uint32_t camera, uint32_t date, int hour, int minute, int second) {
    const TimeValue time = DateTimeValue(date, hour, minute, second);
    if (IPBMediaLocalMan* media = GetPBMediaLocalMan())
        media->PlayFrom(camera, time);
    if (IPBTimeMan* timeLine = GetPBLocalTimeMan())
        timeLine->SeekTime(camera, time);
    if (IVideoStateMan* states = GetVideoStateMan())
        states->SetPlayState(camera, kPlaying);
    HideCameraSession(camera);
}

void CBottomPBLocalHelper::SeekFromDialog() {
    uint32_t date = 0;
    int hour = 0, minute = 0, second = 0;
    // Without a selected date or with a field out of range there is no time to start the dialog
    // from.
    if (ActingCamera() == 0 || !ShownTime(date, hour, minute, second))
        return;
    CDlgSeek dialog(Dialog());
    dialog.m_date = date;
    dialog.m_hour = uint16_t(hour);
    dialog.m_minute = uint16_t(minute);
    dialog.m_second = uint16_t(second);
    INT_PTR result = 0;
    // Only the hour, minute and second come back from the dialog; the date stays the one shown
    // when it opened.
    if (DoModalDialog(&dialog, &result) && result == IDOK)
        SeekToTime(date, dialog.m_hour, dialog.m_minute, dialog.m_second);
}
