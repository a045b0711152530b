#pragma once
// The two checks that open the video-area panels' notifications: the program is in the panel's
// play mode, and the camera is shown in a window of the layout.
#include <cstdint>

bool IsPlayMode(int mode);
bool IsCameraShown(uint32_t camera);
// Both at once.
bool IsShownInMode(int mode, uint32_t camera);
// The action on the camera of every window, in window order, while the mode is current.
void ForEachCameraInMode(int mode, void (*action)(uint32_t camera));
