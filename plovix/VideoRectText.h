#pragma once
// The grid's pane rectangles (a standard layout or a free grid over the grid's client area, with
// the hit test) and the two-line caption of each shown camera: its name and its state in the
// control's language.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace plovix {

class CPlovix;
class CRecordDateMan;
class CVideoCameraMan;
class CVideoPlayModeMan;
class IServerKernelMan;

class CVideoRectMan final {
public:
    CVideoRectMan() : panes_(64, RECT{}) {}

    // Recomputes unless the free grid and its area are unchanged.
    void SetGridArea(const RECT& area, int columns, int rows);
    // Recomputes unless the layout and its area are unchanged; a number that is no standard layout
    // is refused and changes nothing.
    void SetLayoutArea(const RECT& area, int layout);
    // False for a pane outside the layout.
    bool GetPaneRect(int pane, RECT& rect) const;
    // The first pane holding the point; -1 for none.
    int HitTest(int x, int y) const;

private:
    RECT area_{};
    int layout_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    int count_ = 0;
    bool grid_ = false;
    std::vector<RECT> panes_;
};

// The caption of a camera's state: which language text it shows (0: none) from the camera state,
// the media state, the play mode, whether its playback still plays and its recording-date state.
uint32_t CameraStateTextId(uint32_t state, uint32_t mediaState, int playMode, bool playbackPlaying,
                           int dateState);

class CVideoTextMan final {
public:
    CVideoTextMan(CPlovix& control, CVideoCameraMan& cameras, IServerKernelMan& kernel,
                  CVideoPlayModeMan& playMode, const CRecordDateMan& dates)
        : control_(control), cameras_(cameras), kernel_(kernel), playMode_(playMode), dates_(dates) {}

    // Rebuilds every caption (no repaint).
    void RefreshAllCaptions();
    void AddCamera(uint32_t camera);
    void RemoveCamera(uint32_t camera);
    std::wstring GetCaption(uint32_t camera) const;
    void UpdateCamera(uint32_t camera);

private:
    std::wstring BuildCaption(uint32_t camera);
    void RepaintPane(uint32_t camera);

    CPlovix& control_;
    CVideoCameraMan& cameras_;
    IServerKernelMan& kernel_;
    CVideoPlayModeMan& playMode_;
    const CRecordDateMan& dates_;
    std::map<uint32_t, std::wstring> captions_;
};

}  // namespace plovix
