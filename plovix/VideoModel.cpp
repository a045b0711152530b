/*
 * Keeps the state behind the video grid and hands it out through small manager objects. Two maps,
 * pane to camera and camera to pane, are changed together so that either side can be searched; a
 * caption record sits with the pane and is reached through its camera. The play-mode setters only
 * check and store, while a change of active camera reaches out to the page's event, to the
 * calendar or the grid, and to the speaker. Each manager comes from a Create function and goes
 * back to its matching Release function.
 */
#include "plovix/VideoModel.h"

#include "plovix/DlgVideo.h"
#include "plovix/Plovix.h"
#include "plovix/ManFactory.h"
#include "plovix/PlovixMan.h"

namespace plovix {

bool CVideoLayoutMan::IsValidLayoutEx(int columns, int rows) const {
    return IsValidGridSide(columns) && IsValidGridSide(rows);
}

bool CVideoLayoutMan::IsValidLayout(int count) const {
    return IsValidLayoutCount(count);
}

// Leaves layout_ alone, so the last standard count is still there while a custom grid is in force.
// SetLayoutEx(3, 2) gives a count of 6.
void CVideoLayoutMan::SetLayoutEx(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    isLayoutEx_ = true;
    count_ = columns * rows;
}

void CVideoLayoutMan::SetLayout(int count) {
    isLayoutEx_ = false;
    layout_ = count_ = count;
}

bool CVideoLayoutMan::GetLayoutEx(int& columns, int& rows) const {
    columns = columns_;
    rows = rows_;
    return isLayoutEx_;
}

bool CVideoLayoutMan::GetLayout(int& count) const {
    count = layout_;
    return !isLayoutEx_;
}

uint32_t CVideoCameraMan::GetCamera(int pane) const {
    auto found = panes_.find(pane);
    return found != panes_.end() ? found->second.camera : 0;
}

int CVideoCameraMan::GetPane(uint32_t camera) const {
    auto found = cameras_.find(camera);
    return found != cameras_.end() ? found->second : -1;
}

// Both cameras and captions are read before anything is removed, since a caption is lost with its
// pane entry. Both panes must be emptied before either is filled, because SetCamera refuses a pane
// or camera that is still present. With camera 7 in pane 0 and pane 1 empty, SwapPane(0, 1) leaves
// 7 in pane 1 and pane 0 without an entry.
void CVideoCameraMan::SwapPane(int a, int b) {
    if (a == b) {
        return;
    }
    const uint32_t cameraA = GetCamera(a);
    const uint32_t cameraB = GetCamera(b);
    if (cameraA == cameraB) {
        return;
    }
    const VideoTextInfo textA = GetVideoText(cameraA);
    const VideoTextInfo textB = GetVideoText(cameraB);
    RemovePane(a);
    RemovePane(b);
    if (cameraA != 0) {
        SetCamera(b, cameraA);
        SetVideoText(cameraA, textA);
    }
    if (cameraB != 0) {
        SetCamera(a, cameraB);
        SetVideoText(cameraB, textB);
    }
}

uint32_t CVideoCameraMan::RemovePane(int pane) {
    auto found = panes_.find(pane);
    if (found == panes_.end()) {
        return 0;
    }
    const uint32_t camera = found->second.camera;
    cameras_.erase(camera);
    panes_.erase(found);
    return camera;
}

void CVideoCameraMan::SetCamera(int pane, uint32_t camera) {
    if (panes_.count(pane) != 0 || cameras_.count(camera) != 0) {
        return;
    }
    panes_.emplace(pane, Pane{camera, {}});
    cameras_.emplace(camera, pane);
}

uint32_t CVideoCameraMan::GetFirstCamera() {
    cursor_ = cameras_.empty() ? 0 : cameras_.begin()->first;
    return cursor_;
}

// Searches for the first key above the cursor instead of holding an iterator, so a walk goes on
// even if the camera just returned has been removed. With keys 3, 5 and 9 and the cursor at 5 it
// returns 9, then 0, and stays at 0 until GetFirstCamera.
uint32_t CVideoCameraMan::GetNextCamera() {
    if (cursor_ == 0) {
        return 0;
    }
    auto next = cameras_.upper_bound(cursor_);
    cursor_ = next != cameras_.end() ? next->first : 0;
    return cursor_;
}

VideoTextInfo CVideoCameraMan::GetVideoText(uint32_t camera) const {
    const int pane = GetPane(camera);
    return pane < 0 ? VideoTextInfo{} : panes_.at(pane).text;
}

int CVideoCameraMan::SetVideoText(uint32_t camera, const VideoTextInfo& info) {
    const int pane = GetPane(camera);
    if (pane < 0) {
        return -1;
    }
    panes_.at(pane).text = info;
    return 0;
}

bool CVideoCameraStateMan::IsPaused(uint32_t camera) const {
    auto found = paused_.find(camera);
    return found != paused_.end() && found->second;
}

// Bits outside the mask are dropped silently: 0x0F is stored as 0x03.
bool CVideoPlayModeMan::SetMediaMode(uint32_t bits) {
    mediaMode_ = bits & kMediaModeMask;
    return true;
}

bool CVideoPlayModeMan::SetPlayMode(int mode) {
    if (!IsValidPlayMode(mode)) {
        return false;
    }
    playMode_ = mode;
    return true;
}

bool CVideoPlayModeMan::SetPlayType(int type) {
    if (type != 2 && type != 3) {
        return false;
    }
    playType_ = type;
    return true;
}

int CVideoPlayModeMan::GetPlayTypeCode() const {
    return playType_ == 2 ? 1 : playType_ == 3 ? 2 : 0;
}

// The codes have gaps, so a range test would not do: 4 and 6 pass, 5 does not.
bool CVideoPlayModeMan::IsValidPlaySpeed(int code) {
    switch (code) {
        case 1:
        case 2:
        case 4:
        case 6:
        case 8:
        case 12:
        case 16:
        case 34:
        case 36:
        case 38:
        case 40:
        case 44:
        case 48:
            return true;
        default:
            return false;
    }
}

bool CVideoPlayModeMan::SetPlaySpeed(int code) {
    if (!IsValidPlaySpeed(code)) {
        return false;
    }
    playSpeed_ = code;
    return true;
}

bool CVideoPlayModeMan::SetConnType(int type) {
    if (type != 1 && type != 2) {
        return false;
    }
    connType_ = type;
    return true;
}

bool CVideoPlayModeMan::SetConnCount(int count) {
    if (count < 1 || count > 10) {
        return false;
    }
    connCount_ = count;
    return true;
}

bool CVideoPlayModeMan::SwitchPlaySourceQuery(bool on) {
    playSourceQuery_ = on;
    return true;
}

bool CVideoPlayModeMan::SwitchChannelType(bool on) {
    channelType_ = on;
    return true;
}

void CVideoActiveMan::SetActive(int pane, uint32_t camera) {
    // The pane is stored even when the camera is the same, so a camera that moves to another pane
    // updates it without an event.
    activePane_ = pane;
    if (camera == activeCamera_) {
        return;
    }
    // Stored before the event fires, so a handler that asks for the active camera gets the new
    // one.
    activeCamera_ = camera;
    control_.Events().Fire_EventActiveChange(static_cast<LONG>(camera));
    if (playMode_.GetPlayMode() == 2) {
        calendar_.FireCalendar(camera);
    } else {
        // The page hears the new camera's presets and digital-output state.
        if (camera != 0) {
            control_.GetPreset(static_cast<LONG>(camera), nullptr);
            control_.GetControlDO(static_cast<LONG>(camera), nullptr);
        }
        if (CDlgVideo* grid = control_.Grid()) {
            grid->OnActiveCameraChange(camera);
        }
    }
    speaker_.OnActiveCamera(camera);
}

IVideoLayoutMan* CreateVideoLayoutMan() {
    return NewMan<CVideoLayoutMan>();
}

// The interface's destructor is protected, so the object is deleted through its concrete type. The
// same holds for the other Release functions here.
int ReleaseVideoLayoutMan(IVideoLayoutMan* man) {
    return DeleteMan<CVideoLayoutMan>(man);
}

IVideoCameraMan* CreateVideoCameraMan() {
    return NewMan<CVideoCameraMan>();
}

int ReleaseVideoCameraMan(IVideoCameraMan* man) {
    return DeleteMan<CVideoCameraMan>(man);
}

IVideoCameraStateMan* CreateVideoCameraStateMan() {
    return NewMan<CVideoCameraStateMan>();
}

int ReleaseVideoCameraStateMan(IVideoCameraStateMan* man) {
    return DeleteMan<CVideoCameraStateMan>(man);
}

IVideoPlayModeMan* CreateVideoPlayModeMan() {
    return NewMan<CVideoPlayModeMan>();
}

int ReleaseVideoPlayModeMan(IVideoPlayModeMan* man) {
    return DeleteMan<CVideoPlayModeMan>(man);
}

IVideoActiveMan* CreateVideoActiveMan(CPlovix& control, IRecordTimeMan& calendar, IAudioVolumeMan& speaker,
                                      IVideoPlayModeMan& playMode) {
    return NewMan<CVideoActiveMan>(control, calendar, speaker, playMode);
}

int ReleaseVideoActiveMan(IVideoActiveMan* man) {
    return DeleteMan<CVideoActiveMan>(man);
}

}  // namespace plovix
