#pragma once
// Walks over the camera list, in its order.
#include <cstdint>
#include <vector>

std::vector<uint32_t> GetAllCameras();
// The camera before, or after, this one; 0 at either end (no wrap-around).
uint32_t GetPrevCamera(uint32_t camera);
uint32_t GetNextCamera(uint32_t camera);

// Whether the camera belongs in the live camera tree for the tree's show type; with the filter
// flag it must also pass the tree's text filter.
bool IsRTCameraShown(uint32_t camera, bool filter);
bool MatchRTCameraFilter(uint32_t camera);
// Offline, or the operator's right on it expired or forbidden.
bool IsCameraViewRestricted(uint32_t camera);
// Whether the camera belongs in the remote-playback tree for the current, or the given, source.
bool IsPBCameraShown(uint32_t camera, bool filter);
bool IsPBCameraShownForSource(uint32_t camera, uint32_t source, bool filter);
bool MatchPBCameraFilter(uint32_t camera);
bool IsPBCameraNotPlayable(uint32_t camera);
bool IsPBCameraNotPlayableForSource(uint32_t camera, uint32_t source);
