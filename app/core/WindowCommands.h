#pragma once
// The commands of the video windows and the main window's menus and hot keys: swapping and closing
// windows, the active camera's picture, paging through the cameras, stepping through the preset
// layouts, and where snapshots are put.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/config/SettingRecords.h"

// Calls the function for the camera of every window that shows one, in window order; the window
// count (0 for a null function).
int ForEachWindowCamera(const std::function<void(uint32_t camera)>& call);
void CloseActiveCamera(bool keepPreset, bool notify);
// Closes every window's camera in window order; the window count.
int CloseAllCameras(bool keepPreset, bool notify);
// False when a equals b or either is not a window of the layout. The active window follows the
// camera that was active; in live view a swap involving a camera ends the preset mode unless
// keepPreset.
bool SwapVideoWindows(int a, int b, bool keepPreset);
// The active camera's picture flipped or mirrored, and the new state stored for it.
void ToggleActiveFlip();
void ToggleActiveMirror();
void StartActiveAutoRecord();
// Stops the active camera's automatic recording when it runs, else starts it.
void ToggleActiveAutoRecord();
void StartCameraAutoRecord(uint32_t camera);
// The camera's window returns to its place and its session is hidden.
void HideCameraSession(uint32_t camera);
// Empty windows below n take the cameras of the windows from n on (live view); in playback every
// camera moves to the front, keeping its order.
void FillEmptyWindows(int n);
// Opens, each in a free window, every camera of the list neither downloading nor shown.
void OpenCameraList(const std::vector<uint32_t>& cameras);
// One page of the live cameras (+1 the next page, -1 the previous), wrapping at either end.
void ShowCameraPage(int direction);
void ShowNextCameraPage();
void ShowPrevCameraPage();
// Live view: the next stored preset layout after the current one, round from 32 to 1.
void ActivateNextPresetLayout();
// 1 to 32 for the preset-layout commands 32861 to 32892; 0 for any other command.
int GetPresetLayoutIndexFromCommand(int command);
// The current layout as a preset: its window count and every shown camera with its window.
PresetLayoutInfo CaptureCurrentLayout();

// A snapshot's file path: the name in a folder of this run's own below the temporary folder, made
// once, readable by the user alone, so that no other user can place or swap a file there. Empty
// when the folder cannot be made.
std::wstring MakeSnapshotFilePath(const std::wstring& name);
// The same path with the file made afresh there, empty and for the user alone, for a writer that
// fills a named file; a stale file is replaced, a planted link refused. Empty on failure.
std::wstring MakePrivateSnapshotFile(const std::wstring& name);

// Snapshots and the per-camera and per-server dialogs, each in its play modes only; each dialog
// leaves full screen while it is open and returns to it afterwards. The active-camera twins do
// nothing without an active camera.
void SnapshotVideoArea();
void SnapshotCamera(uint32_t camera);
void ShowCameraInfo(uint32_t camera);
void ShowCameraDebugInfo(uint32_t camera);
void ShowServerInfo(uint32_t server);
// The download dialog for one camera or several (remote playback only, non-empty set), its title
// starting with the prefix.
void ShowCameraDownloadBatch(const std::set<uint32_t>& cameras, const std::wstring& prefix);
void ShowSDCardStatus(uint32_t camera);
void ShowControlDO(uint32_t camera);
void ShowIntranetTunnel(uint32_t camera);
void ShowLinuxTestCmd(uint32_t camera);
void ShowAudioRestrain(uint32_t camera);
void SnapshotActiveCamera();
void ShowActiveCameraInfo();
void ShowActiveSDCardStatus();
void ShowActiveControlDO();
void ShowActiveIntranetTunnel();
void ShowActiveLinuxTestCmd();
void ShowActiveAudioRestrain();
