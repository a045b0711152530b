#pragma once
// The roads by which cameras enter and leave the video windows, and the full-screen steps the
// windows share.
#include <cstdint>

#include "platform/wintypes.h"

// The next larger window count of 1, 4, 6, 8, 9, 16, 20, 24, 25, 28, 36, 49, 64; 0 after 64 and for
// a count not in that list.
int GetNextLayoutSize(int windowCount);

// When a camera is shown alone, every camera window of the current layout returns to normal and no
// camera is shown alone any more.
void ExitVideoFullScreen();
// Shows the camera alone over the screen, unless it is already or its session is hidden.
void ShowCameraFullScreen(uint32_t camera);
// Leaves the video area's full screen when it is full screen; a temporary leave keeps the restore
// flag, so LockMainWindow can bring it back.
void UnlockMainWindow(bool temporary);
// Re-enters the video area's full screen unless a guarded modal dialog is open or it is full
// screen already.
void LockMainWindow();
// The screen rectangle, and the work area, of the monitor nearest the main window; the primary
// screen's when there is none.
RECT GetMainMonitorRect();
RECT GetMainMonitorWorkRect();
