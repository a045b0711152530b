#pragma once
// The logic behind the video area: the grid of windows of the current layout with their frames,
// backgrounds and captions, the render sessions kept on their windows, the mouse (activation, full
// screen, context menu, PTZ drags, moving a camera to another window or panel) and the composite
// of all windows for the multi-window snapshot.
#include <cstdint>
#include <map>
#include <memory>

#include "app/model/live/ILayoutMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/live/IVideoTextMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "platform/ui/gdi.h"

// The four frame colours.
inline constexpr COLORREF kFrameIdle = RGB(27, 29, 31);
inline constexpr COLORREF kFrameActive = RGB(77, 189, 3);
inline constexpr COLORREF kFrameMotion = RGB(255, 0, 0);
inline constexpr COLORREF kFrameActiveMotion = RGB(255, 125, 3);
inline constexpr COLORREF kVideoOutside = RGB(120, 125, 134);
inline constexpr COLORREF kVideoInterior = RGB(17, 20, 27);

// The cursor of a camera dragged where it may be dropped: the program's resource 303.
HCURSOR CameraDragCursor();

class CVideoWindowHelper : public IPlayLayoutSink,
                           public IVideoIndexSink,
                           public IVideoTextSink,
                           public IActiveIndexSink,
                           public ISessionMediaSizeSink,
                           public ISessionMotionSink,
                           public ISessionMoveSink,
                           public ICameraMediaConnSink,
                           public ICameraMotionSink {
public:
    CVideoWindowHelper();
    virtual ~CVideoWindowHelper();
    CVideoWindowHelper(const CVideoWindowHelper&) = delete;
    CVideoWindowHelper& operator=(const CVideoWindowHelper&) = delete;

    // The video area's window and its background picture (or null).
    void Attach(HWND videoArea, HBITMAP background);
    void Detach();
    void Relayout();
    void OnSize();
    void EraseBackground(CDC* dc);
    // True when any window painted something of its own.
    bool PaintWindows(CDC* dc, bool forSnapshot);

    void OnButtonDown(CPoint point);
    bool OnLButtonDown(CPoint point);
    bool OnMouseMove(CPoint point);
    bool OnLButtonUp(CPoint point);
    void OnLButtonDblClk(CPoint point);
    void OnRButtonDown(CPoint point);
    void UpdateCursor(CPoint point);

    void InvalidateWindow(int index);
    void InvalidateWindowFrame(int index);
    // How many scaled background bitmaps the windows share (for tests and traces).
    size_t GetScaledBitmapCount() const { return m_scaledBitmaps.size(); }

    void OnPlayLayout() override;
    void OnVideoIndex(int index) override;
    void OnVideoText(uint32_t camera) override;
    void OnActiveIndex(int oldIndex) override;
    void OnSessionMediaSize(uint32_t camera) override;
    void OnSessionMotion(uint32_t camera) override;
    void OnSessionMove(uint32_t camera) override;
    void OnCameraMediaConn(uint32_t camera) override;
    void OnCameraMotion(uint32_t camera) override;

private:
    bool PaintWindow(CDC* dc, int index, bool forSnapshot);
    void PaintEmptyWindow(CDC* dc, int index, const RECT& rect);
    bool PaintSnapshot(CDC* dc, uint32_t camera, const RECT& rect);
    void PaintCaption(CDC* dc, const RECT& rect, const std::wstring& text, UINT format);
    HFONT CaptionFont(const RECT& rect) const;
    void ClearBackgrounds();
    void BuildBackgrounds();
    uint32_t TargetCamera(CPoint point);
    bool IsDragging() const;
    // The window under the screen point, or its parent, answering a drag message about the camera.
    LRESULT SendToPanel(UINT message, CPoint point);

    HFONT m_fonts[4] = {};
    HPEN m_pens[4] = {};
    std::unique_ptr<CDC> m_pictureDC;
    std::map<int, HBITMAP> m_windowBackgrounds;
    std::map<HBITMAP, RECT> m_scaledBitmaps;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    HBITMAP m_background = nullptr;
    RECT m_area{0, 0, 0, 0};
    HWND m_videoArea = nullptr;
};
