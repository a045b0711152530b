/*
 * Tests the play mode and the camera's window before panels act, counting a missing manager as a
 * no.
 */
#include "app/dialogs/main/PanelGuards.h"

#include "app/core/InitializeMan.h"
#include "app/core/WindowCommands.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/settings/IPlayModeMan.h"

bool IsPlayMode(int mode) {
    IPlayModeMan* modes = GetPlayModeMan();
    return modes != nullptr && modes->GetPlayMode() == mode;
}

bool IsCameraShown(uint32_t camera) {
    IVideoCameraMan* windows = GetVideoCameraMan();
    // Camera 0 never matches, and a negative index means no window shows the camera.
    return camera != 0 && windows != nullptr && windows->GetIndex(camera) >= 0;
}

bool IsShownInMode(int mode, uint32_t camera) {
    return IsPlayMode(mode) && IsCameraShown(camera);
}

void ForEachCameraInMode(int mode, void (*action)(uint32_t camera)) {
    if (IsPlayMode(mode))
        ForEachWindowCamera(action);
}
