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
class IRecordDateMan;
class IVideoCameraMan;
class IVideoPlayModeMan;
class IServerKernelMan;

class IVideoRectMan {
public:
    // Recomputes unless the free grid and its area are unchanged.
    virtual void SetGridArea(const RECT& area, int columns, int rows) = 0;
    // Recomputes unless the layout and its area are unchanged; a number that is no standard layout
    // is refused and changes nothing.
    virtual void SetLayoutArea(const RECT& area, int layout) = 0;
    // False for a pane outside the layout.
    virtual bool GetPaneRect(int pane, RECT& rect) const = 0;
    // The first pane holding the point; -1 for none.
    virtual int HitTest(int x, int y) const = 0;

protected:
    ~IVideoRectMan() = default;
};

class CVideoRectMan final : public IVideoRectMan {
public:
    CVideoRectMan() : panes_(64, RECT{}) {}

    void SetGridArea(const RECT& area, int columns, int rows) override;
    void SetLayoutArea(const RECT& area, int layout) override;
    bool GetPaneRect(int pane, RECT& rect) const override;
    int HitTest(int x, int y) const override;

private:
    RECT area_{};
    int layout_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    int count_ = 0;
    bool grid_ = false;
    std::vector<RECT> panes_;
};

IVideoRectMan* CreateVideoRectMan();
int ReleaseVideoRectMan(IVideoRectMan* man);

// The caption of a camera's state: which language text it shows (0: none) from the camera state,
// the media state, the play mode, whether its playback still plays and its recording-date state.
uint32_t CameraStateTextId(uint32_t state, uint32_t mediaState, int playMode, bool playbackPlaying,
                           int dateState);

class IVideoTextMan {
public:
    // Rebuilds every caption (no repaint).
    virtual void RefreshAllCaptions() = 0;
    virtual void AddCamera(uint32_t camera) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    virtual std::wstring GetCaption(uint32_t camera) const = 0;
    virtual void UpdateCamera(uint32_t camera) = 0;

protected:
    ~IVideoTextMan() = default;
};

class CVideoTextMan final : public IVideoTextMan {
public:
    CVideoTextMan(CPlovix& control, IVideoCameraMan& cameras, IServerKernelMan& kernel,
                  IVideoPlayModeMan& playMode, IRecordDateMan& dates)
        : control_(control), cameras_(cameras), kernel_(kernel), playMode_(playMode), dates_(dates) {}

    void RefreshAllCaptions() override;
    void AddCamera(uint32_t camera) override;
    void RemoveCamera(uint32_t camera) override;
    std::wstring GetCaption(uint32_t camera) const override;
    void UpdateCamera(uint32_t camera) override;

private:
    std::wstring BuildCaption(uint32_t camera);
    void RepaintPane(uint32_t camera);

    CPlovix& control_;
    IVideoCameraMan& cameras_;
    IServerKernelMan& kernel_;
    IVideoPlayModeMan& playMode_;
    IRecordDateMan& dates_;
    std::map<uint32_t, std::wstring> captions_;
};

IVideoTextMan* CreateVideoTextMan(CPlovix& control, IVideoCameraMan& cameras, IServerKernelMan& kernel,
                                  IVideoPlayModeMan& playMode, IRecordDateMan& dates);
int ReleaseVideoTextMan(IVideoTextMan* man);

}  // namespace plovix
