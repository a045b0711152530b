/*
 * Moves the active video window and switches a camera between its own window and the whole video
 * area. No state is kept here: the managers are fetched on each call, and a missing one leads to
 * no action or to an answer such as 0 or -1. That a camera is shown alone is recorded twice, per
 * camera in the session manager and as a single camera in ITelvaneMan, so the two are changed
 * together.
 */
#include "app/core/ActiveWindow.h"

#include "app/core/InitializeMan.h"
#include "app/core/TelvaneApp.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/IRTMediaKernelMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IPlayModeMan.h"

namespace {

constexpr int kAudioFollowsActiveWindow = 1;
constexpr int kLiveMode = 1;

bool IsLiveMode() {
    IPlayModeMan* playMode = GetPlayModeMan();
    return playMode != nullptr && playMode->GetPlayMode() == kLiveMode;
}

void SetActiveWindow(int index, uint32_t camera) {
    IActiveCameraMan* active = GetActiveCameraMan();
    if (active == nullptr)
        return;
    active->SetActive(index, camera, true);
    IPLaySettingMan* settings = GetPlaySettingMan();
    IVideoCameraMan* cameras = GetVideoCameraMan();
    // The camera is read back from the manager, so SetActive has to come first; asked earlier, it
    // could give the sound state of the window being left.
    if (settings != nullptr && cameras != nullptr && settings->GetAudioMode() == kAudioFollowsActiveWindow)
        settings->SetPlayAudio(cameras->IsSoundOn(active->GetActiveCamera()));
}

// The window count tells how many windows share the area: 1 while the camera is alone, the
// layout's count once it is back.
void AdaptLiveStream(uint32_t camera, uint32_t windowCount) {
    if (!IsLiveMode())
        return;
    if (IRTMediaKernelMan* kernel = GetRTMediaKernelMan())
        kernel->AdaptStream(camera, windowCount);
}

}  // namespace

int WindowCount() {
    ILayoutMan* layout = GetLayoutMan();
    return layout != nullptr ? layout->GetLayout() : 0;
}

uint32_t CameraInWindow(int index) {
    IVideoCameraMan* cameras = GetVideoCameraMan();
    return cameras != nullptr ? cameras->GetCamera(index) : 0;
}

int ActiveIndex() {
    IActiveCameraMan* active = GetActiveCameraMan();
    return active != nullptr ? active->GetActiveIndex() : -1;
}

uint32_t ActiveCamera() {
    IActiveCameraMan* active = GetActiveCameraMan();
    return active != nullptr ? active->GetActiveCamera() : 0;
}

void ActivateVideoWindow(int index) {
    // Without a layout manager the count is 0, so no index passes.
    if (index < 0 || index >= WindowCount())
        return;
    IVideoCameraMan* cameras = GetVideoCameraMan();
    SetActiveWindow(index, cameras != nullptr ? cameras->GetCamera(index) : 0);
}

void ActivateCameraWindow(uint32_t camera) {
    IVideoCameraMan* cameras = GetVideoCameraMan();
    const int index = cameras != nullptr ? cameras->GetIndex(camera) : -1;
    if (index >= 0)
        SetActiveWindow(index, camera);
}

void ShowCameraFullScreen(uint32_t camera) {
    IVideoSessionMan* sessions = GetVideoSessionMan();
    // Checked before anything is changed: a camera that is already alone or not shown leaves the
    // other windows and full screen as they are.
    if (sessions == nullptr || sessions->IsSessionFull(camera) || !sessions->IsSessionShown(camera))
        return;
    // Has to run before the new camera is marked, because restoring another one sets the camera in
    // ITelvaneMan to 0 and would wipe the new entry.
    ExitVideoFullScreen();
    UnlockMainWindow(true);
    sessions->SetSessionFull(camera, true);
    if (ITelvaneMan* telvane = GetTelvaneMan())
        telvane->SetSessionFull(camera, false);
    AdaptLiveStream(camera, 1);
}

bool RestoreCameraWindow(uint32_t camera) {
    IVideoSessionMan* sessions = GetVideoSessionMan();
    if (sessions == nullptr || !sessions->IsSessionFull(camera))
        return false;
    sessions->SetSessionFull(camera, false);
    if (ITelvaneMan* telvane = GetTelvaneMan())
        telvane->SetSessionFull(0, false);
    AdaptLiveStream(camera, uint32_t(WindowCount()));
    return true;
}

void ExitVideoFullScreen() {
    ITelvaneMan* telvane = GetTelvaneMan();
    IVideoCameraMan* cameras = GetVideoCameraMan();
    if (telvane == nullptr || cameras == nullptr || telvane->IsSessionFull() == 0)
        return;
    const int count = WindowCount();
    for (int index = 0; index < count; ++index) {
        // Empty windows give 0 and are skipped. RestoreCameraWindow does nothing for a camera that
        // isn't alone, so the loop needs no check of its own.
        if (const uint32_t camera = cameras->GetCamera(index))
            RestoreCameraWindow(camera);
    }
}

void UnlockMainWindow(bool temporary) {
    ITelvaneMan* telvane = GetTelvaneMan();
    if (telvane != nullptr && telvane->IsFullScreen())
        telvane->SetFullScreen(false, temporary);
}

void LockMainWindow() {
    ITelvaneMan* telvane = GetTelvaneMan();
    // The null argument makes this call a question, not a dialog to run; a false answer leaves the
    // area as it is.
    if (telvane != nullptr && DoModalDialog(nullptr) && !telvane->IsFullScreen())
        telvane->SetFullScreen(true, false);
}
