#pragma once
// Which cameras the trees show and which may be viewed or played.
#include <cstdint>

// The live tree's show type and, with the flag, its text filter let the camera in.
bool IsRTCameraShown(uint32_t camera, bool applyFilter);
// The remote-playback tree's show type, recording source and, with the flag, name filter.
bool IsPBCameraShown(uint32_t camera, bool applyFilter);
// Not live-online, or its viewing right expired or forbidden.
bool IsCameraViewRestricted(uint32_t camera);
// No valid recordings for the chosen source, no playback right, or the right expired or forbidden.
bool IsPBCameraNotPlayable(uint32_t camera);
