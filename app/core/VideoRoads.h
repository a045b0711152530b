#pragma once
// The roads by which a camera enters or leaves a video window, and a download starts or stops:
// each tells a fixed list of managers, in a fixed order. A window index counts from 0 in the
// current layout; -1 asks the road to choose one.
#include <cstdint>

#include "platform/wintypes.h"

struct PBDownInfo;

// Live view. False for a camera being downloaded, or when no window of the layout can take it.
// With no window given, the free-window flag false takes the active window (or, with none active,
// a free one) and the flag true the first free window, closing the oldest camera when all are
// taken. Unless keepPreset, the preset-layout mode ends.
bool OpenRTCameraInWindow(uint32_t camera, int index, bool freeWindow, bool keepPreset);
bool OpenRTCameraInFreeWindow(uint32_t camera, bool keepPreset);
// Keep-preset false ends the preset-layout mode; true with notify tells it the camera's key.
bool CloseRTCamera(uint32_t camera, bool keepPreset, bool notify);
// Remote playback, as live view but from the current play source; the preset mode is left alone.
bool OpenPBCameraInWindow(uint32_t camera, int index, bool freeWindow, bool keepPreset);
bool OpenPBCameraInFreeWindow(uint32_t camera, bool keepPreset);
bool ClosePBCamera(uint32_t camera, bool keepPreset = false, bool notify = false);
// Local playback of a camera of the local recordings; no download check, no buffers, no recording.
bool OpenPBLocalCameraInWindow(uint32_t camera, int index, bool freeWindow, bool keepPreset);
bool OpenPBLocalCameraInFreeWindow(uint32_t camera, bool keepPreset);
bool ClosePBLocalCamera(uint32_t camera, bool keepPreset = false, bool notify = false);
// The close road of the current play mode; false in a mode other than 1, 2 and 4.
bool CloseCamera(uint32_t camera, bool keepPreset, bool notify);

// Format mask: 1 storage-library records, 2 AVI, 4 local live-recording files.
bool StartCameraDownload(uint32_t camera, uint32_t formats, const PBDownInfo* request);
// Finished downloads stay listed as finished; others are removed.
bool StopCameraDownload(uint32_t camera, bool finished);

// The first free window; when there is none the layout grows one allowed step (ending the preset
// mode) and is asked again. -1 when it cannot grow.
int FindFreeVideoWindow();
// The lowest window of the layout without a camera, or -1.
int GetFirstFreeVideoWindow();
// The next larger window count of 1, 4, 6, 8, 9, 16, 20, 24, 25, 28, 36, 49, 64; 0 after 64 and for
// a count not in that list.
int GetNextLayoutSize(int windowCount);
// The next count when the module switches allow it in the current play mode, else 0.
int GetNextAllowedLayoutSize();

// The screen rectangle, and the work area, of the monitor nearest the main window; the primary
// screen's when there is none.
RECT GetMainMonitorRect();
RECT GetMainMonitorWorkRect();
// The main window's rectangle on the screen; empty while there is none.
RECT GetMainWindowRect();

// The camera's session is made in the window with its stored picture settings and overlays.
void AttachCameraToWindow(uint32_t camera, int index);
void DetachCameraFromWindow(uint32_t camera);
