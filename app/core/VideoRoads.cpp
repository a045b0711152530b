#include "app/core/VideoRoads.h"

#include "app/core/AppWindows.h"
#include "app/core/InitializeMan.h"
#include "app/core/TelvaneApp.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/util/MonitorUtil.h"

namespace {

constexpr int kLayoutSizes[] = {1, 4, 6, 8, 9, 16, 20, 24, 25, 28, 36, 49, 64};

HWND MainWindow() {
    IAppWindows* windows = GetAppWindows();
    return windows != nullptr ? windows->GetMainWindow() : nullptr;
}

bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

int GetNextLayoutSize(int windowCount) {
    constexpr int count = int(sizeof(kLayoutSizes) / sizeof(kLayoutSizes[0]));
    for (int i = 0; i + 1 < count; ++i) {
        if (kLayoutSizes[i] == windowCount)
            return kLayoutSizes[i + 1];
    }
    return 0;
}

void ExitVideoFullScreen() {
    ITelvaneMan* telvane = GetTelvaneMan();
    if (telvane == nullptr || telvane->IsSessionFull() == 0)
        return;
    IVideoSessionMan* sessions = GetVideoSessionMan();
    IVideoCameraMan* cameras = GetVideoCameraMan();
    ILayoutMan* layout = GetLayoutMan();
    if (sessions != nullptr && cameras != nullptr && layout != nullptr) {
        for (int i = 0; i < layout->GetLayout(); ++i) {
            const uint32_t camera = cameras->GetCamera(i);
            if (camera != 0 && sessions->IsSessionFull(camera))
                sessions->SetSessionFull(camera, false);
        }
    }
    telvane->SetSessionFull(0, false);
}

void ShowCameraFullScreen(uint32_t camera) {
    ITelvaneMan* telvane = GetTelvaneMan();
    IVideoSessionMan* sessions = GetVideoSessionMan();
    if (telvane == nullptr || sessions == nullptr || camera == 0 || telvane->IsSessionFull() == camera ||
        !sessions->IsSessionShown(camera))
        return;
    ExitVideoFullScreen();
    UnlockMainWindow(true);
    sessions->SetSessionFull(camera, true);
    telvane->SetSessionFull(camera, false);
}

void UnlockMainWindow(bool temporary) {
    ITelvaneMan* telvane = GetTelvaneMan();
    if (telvane != nullptr && telvane->IsFullScreen())
        telvane->SetFullScreen(false, temporary);
}

void LockMainWindow() {
    ITelvaneMan* telvane = GetTelvaneMan();
    if (telvane == nullptr || !DoModalDialog(nullptr) || telvane->IsFullScreen())
        return;
    telvane->SetFullScreen(true, false);
}

RECT GetMainMonitorRect() {
    const RECT r = MonitorRectFromWindow(MainWindow(), MONITOR_DEFAULTTONEAREST);
    return IsEmpty(r) ? GetPrimaryScreenRect() : r;
}

RECT GetMainMonitorWorkRect() {
    const RECT r = WorkRectFromWindow(MainWindow(), MONITOR_DEFAULTTONEAREST);
    return IsEmpty(r) ? GetPrimaryScreenRect() : r;
}
