#pragma once
// The active video window, and one camera's window shown alone over the video area; leaving and
// resuming full screen of the video area around dialogs.
#include <cstdint>

// Windows in the layout; the camera shown in a window (0: none); the active window's index (-1:
// none) and camera (0: none).
int WindowCount();
uint32_t CameraInWindow(int index);
int ActiveIndex();
uint32_t ActiveCamera();

// An index outside the layout does nothing; an empty window becomes active with camera 0.
void ActivateVideoWindow(int index);
void ActivateCameraWindow(uint32_t camera);
void ShowCameraFullScreen(uint32_t camera);
// False when the camera's window was not filling the area.
bool RestoreCameraWindow(uint32_t camera);
// Every camera shown alone returns to its window.
void ExitVideoFullScreen();
// Leaves the video area's full screen when it is full screen; a temporary leave keeps the restore
// flag, so LockMainWindow can bring it back.
void UnlockMainWindow(bool temporary);
// Re-enters the video area's full screen unless a guarded dialog is open or it is full screen
// already.
void LockMainWindow();
