/*
 * Computes the pane rectangles of the video grid and builds the text written over each camera.
 * CVideoRectMan holds one arrangement at a time, a free grid or a standard layout; whichever
 * setter last took effect fills the rectangles that GetPaneRect and HitTest read. CVideoTextMan
 * stores captions by camera, so reading one only looks up the stored text. BuildCaption gathers
 * the camera state, media state, play mode and date state, and CameraStateTextId reduces them to
 * one text id. A stored caption goes stale when any of these change, until UpdateCamera or
 * RefreshAllCaptions rebuilds it.
 */
#include "plovix/VideoRectText.h"

#include "app/util/PaneGrid.h"
#include "plovix/DlgVideo.h"
#include "plovix/LanguageMan.h"
#include "plovix/ManFactory.h"
#include "plovix/Plovix.h"
#include "plovix/RecordTimeMan.h"
#include "plovix/ServerKernelMan.h"
#include "plovix/VideoModel.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/media/MediaManage.h"

namespace plovix {

namespace {

// All four edges count, so an area that moved without changing size is still treated as changed.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

void CVideoRectMan::SetGridArea(const RECT& area, int columns, int rows) {
    // The grid_ test matters after a standard layout: the columns and rows of an earlier grid are
    // still stored, but panes_ no longer belongs to them.
    if (grid_ && columns == columns_ && rows == rows_ && SameRect(area, area_)) {
        return;
    }
    // At most 8 by 8, which is 64 panes. A refused size leaves the previous arrangement in force.
    if (columns < 1 || rows < 1 || columns > 8 || rows > 8) {
        return;
    }
    area_ = area;
    columns_ = columns;
    rows_ = rows;
    grid_ = true;
    count_ = columns * rows;
    // Only the width and height are passed on, so the rectangles carry no offset from the area's
    // own left and top.
    panes_ = GridCells(area.right - area.left, area.bottom - area.top, columns, rows);
}

void CVideoRectMan::SetLayoutArea(const RECT& area, int layout) {
    if (!grid_ && layout == layout_ && SameRect(area, area_)) {
        return;
    }
    // The table is looked up before any member changes, so an unknown number keeps the old panes
    // usable.
    const PaneLayout* table = FindPaneLayout(layout);
    if (!table) {
        return;
    }
    area_ = area;
    layout_ = layout;
    grid_ = false;
    // The layout number doubles as its pane count.
    count_ = layout;
    panes_ = LayoutPanes(*table, area.right - area.left, area.bottom - area.top);
}

bool CVideoRectMan::GetPaneRect(int pane, RECT& rect) const {
    // Checked against both the count and the vector, so a table that yields fewer rectangles than
    // its number cannot cause a read past the end.
    if (pane < 0 || pane >= count_ || pane >= static_cast<int>(panes_.size())) {
        rect = RECT{};
        return false;
    }
    rect = panes_[static_cast<size_t>(pane)];
    return true;
}

int CVideoRectMan::HitTest(int x, int y) const {
    for (int i = 0; i < count_ && i < static_cast<int>(panes_.size()); ++i) {
        const RECT& r = panes_[static_cast<size_t>(i)];
        // Right and bottom edges are exclusive: with panes spanning 0 to 100 and 100 to 200, x =
        // 100 hits only the second.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
            return i;
        }
    }
    return -1;
}

uint32_t CameraStateTextId(uint32_t state, uint32_t mediaState, int playMode, bool playbackPlaying,
                           int dateState) {
    const bool playback = playMode == 2;
    // During playback (mode 2) camera state 3 passes as 1, so the media state picks the text. With
    // media state 1 and date state 1 the result is IDS_CAMERA_RECDATAEMPTY, where any other mode
    // gives IDS_CAMERA_OFFLINE.
    if (playback && state == 3) {
        state = 1;
    }
    switch (state) {
        case 1:
            // Only state 1 goes on to the media state; every other camera state has already
            // decided the text.
            break;
        case 2:
            return IDS_CAMERA_DISCONN;
        case 3:
            return IDS_CAMERA_OFFLINE;
        case 4:
            return IDS_CAMERA_CONNFAIL;
        case 5:
            return IDS_CAMERA_EXPIRED;
        case 6:
            return IDS_CAMERA_FORBIDDEN;
        case 7:
            return IDS_CAMERA_OUTVIEWTIME;
        case 8:
            return IDS_CAMERA_EXCEPT;
        case 9:
            return IDS_CAMERA_FORWARDLIMIT;
        default:
            return playback && !playbackPlaying ? IDS_CAMERA_PLAYFINISH : IDS_CAMERA_CONNING;
    }
    switch (mediaState) {
        case 1:
        case 4:
        case 5:
        case 6:
            // In remote playback the recording dates decide: none, some, or not answered yet.
            if (!playback || dateState == 2) {
                return IDS_CAMERA_MEDIAWAITING;
            }
            return dateState == 1 ? IDS_CAMERA_RECDATAEMPTY : IDS_CAMERA_MEDIAREQING;
        case 2:
            return IDS_CAMERA_PLAYFAIL;
        case 3:
            return IDS_CAMERA_PLAYNOPRI;
        case 7:
            return IDS_CAMERA_MEDIACONNING;
        case 8:
            return IDS_CAMERA_MEDIACONNFAIL;
        case 9:
            return IDS_CAMERA_PLAYREACH;
        case 10:
            return IDS_CAMERA_PBFORBIDDEN;
        default:
            return playback && !playbackPlaying ? IDS_CAMERA_PLAYFINISH : IDS_CAMERA_MEDIAREQING;
    }
}

std::wstring CVideoTextMan::BuildCaption(uint32_t camera) {
    ServerMan::ICameraManageEx* cameras = kernel_.GetCameraManage();
    const wchar_t* name = cameras->GetCameraName(camera);
    const int mode = playMode_.GetPlayMode();
    // The playback query runs only in mode 2; in other modes the flag is false and
    // CameraStateTextId ignores it.
    const bool playing = mode == 2 && kernel_.GetMediaManage()->GetPlayback()->IsPlaybackPlaying(camera);
    const uint32_t id = CameraStateTextId(cameras->GetCameraState(camera), cameras->GetMediaState(camera),
                                          mode, playing, dates_.GetDateState(camera));
    // A null name becomes an empty first line, and the line break stays, so the state text keeps
    // its place on the second line.
    return std::wstring(name ? name : L"") + L"\n" + GetLanguageMan()->GetText(id);
}

void CVideoTextMan::RepaintPane(uint32_t camera) {
    // Without a grid window the repaint is skipped, but the caption has already been stored or
    // erased by then.
    if (CDlgVideo* grid = control_.Grid()) {
        grid->InvalidatePane(cameras_.GetPane(camera));
    }
}

void CVideoTextMan::RefreshAllCaptions() {
    for (auto& [camera, caption] : captions_) {
        caption = BuildCaption(camera);
    }
}

void CVideoTextMan::AddCamera(uint32_t camera) {
    captions_[camera] = BuildCaption(camera);
    RepaintPane(camera);
}

void CVideoTextMan::RemoveCamera(uint32_t camera) {
    captions_.erase(camera);
    // The pane is looked up after the caption is gone, so cameras_ must still know the camera's
    // pane here for the old text to be painted away.
    RepaintPane(camera);
}

std::wstring CVideoTextMan::GetCaption(uint32_t camera) const {
    auto found = captions_.find(camera);
    return found != captions_.end() ? found->second : std::wstring();
}

void CVideoTextMan::UpdateCamera(uint32_t camera) {
    // Also creates the entry when the camera has none, so a call after RemoveCamera brings its
    // caption back.
    captions_[camera] = BuildCaption(camera);
    RepaintPane(camera);
}

IVideoRectMan* CreateVideoRectMan() {
    return NewMan<CVideoRectMan>();
}

int ReleaseVideoRectMan(IVideoRectMan* man) {
    return DeleteMan<CVideoRectMan>(man);
}

IVideoTextMan* CreateVideoTextMan(CPlovix& control, IVideoCameraMan& cameras, IServerKernelMan& kernel,
                                  IVideoPlayModeMan& playMode, IRecordDateMan& dates) {
    return NewMan<CVideoTextMan>(control, cameras, kernel, playMode, dates);
}

int ReleaseVideoTextMan(IVideoTextMan* man) {
    return DeleteMan<CVideoTextMan>(man);
}

}  // namespace plovix
