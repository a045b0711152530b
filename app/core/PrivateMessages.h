#pragma once
// The program's private window messages (WM_APP + n). The drag-and-drop messages carry the
// sender's process id in wParam and the camera key in lParam; receivers refuse any other process.
#include "platform/wintypes.h"

// A video window drags its camera out: query and drop at a camera-tree panel.
inline constexpr UINT WM_APP_TREE_DRAG_QUERY = WM_APP + 1002;
inline constexpr UINT WM_APP_TREE_DROP = WM_APP + 1003;
// A camera-tree panel drags a camera onto the video area: live view, remote and local playback.
inline constexpr UINT WM_APP_LIVE_DRAG_QUERY = WM_APP + 1004;
inline constexpr UINT WM_APP_LIVE_DROP = WM_APP + 1005;
inline constexpr UINT WM_APP_REMOTE_DRAG_QUERY = WM_APP + 1006;
inline constexpr UINT WM_APP_REMOTE_DROP = WM_APP + 1007;
inline constexpr UINT WM_APP_LOCAL_DRAG_QUERY = WM_APP + 1010;
inline constexpr UINT WM_APP_LOCAL_DROP = WM_APP + 1011;
// To the video area: save a picture of it; lParam the address of a wide file path.
inline constexpr UINT WM_APP_SAVE_AREA_PICTURE = WM_APP + 1012;
// To the main window: 1 when the keyboard focus lies in the video-area host.
inline constexpr UINT WM_APP_FOCUS_QUERY = WM_APP + 1013;
// To the main window: show the unlock prompt.
inline constexpr UINT WM_APP_UNLOCK = WM_APP + 1015;
// To the main window: exit without asking; any process of the user may send it.
inline constexpr UINT WM_APP_QUIT = WM_APP + 1016;
// To the main window: leave the full-screen modes and come to the front.
inline constexpr UINT WM_APP_FRONT = WM_APP + 1017;
// To the main window: move to a display; wParam the address of its screen rectangle.
inline constexpr UINT WM_APP_MOVE_TO_RECT = WM_APP + 1018;
// To the main window: re-enter the video area's full screen.
inline constexpr UINT WM_APP_FULL_SCREEN = WM_APP + 1019;
// To an open zoom popup from the overlay that runs it; wParam the result: the popup stops what it
// runs and ends with that result.
inline constexpr UINT WM_APP_END_POPUP = WM_APP + 1020;
