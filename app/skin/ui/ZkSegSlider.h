/*
 * Declares a window that keeps the look and state of a row of segments. Colours reach a segment in
 * two steps: segmentKinds_ maps a segment index to a kind, and kindColours_ maps that kind to a
 * colour, so one entry serves however many segments share the kind. Many setters take a redraw
 * flag, which lets an owner change several settings and have the window painted once at the end.
 */
#pragma once
// A horizontal bar of equal segments with a border; each segment may carry a kind that colours it,
// one may be selected, and clicks report the segment under the mouse to the parent.
#include <map>

#include "app/skin/SkinPicture.h"
#include "platform/ui/wnd.h"

constexpr UINT UM_SEGSLIDER_LCLICK = WM_APP + 0x13D;
constexpr UINT UM_SEGSLIDER_RCLICK = WM_APP + 0x13E;
constexpr UINT UM_SEGSLIDER_DBLCLK = WM_APP + 0x13F;

class CZkSegSlider : public CWnd {
public:
    void SetSegmentCount(int count, BOOL redraw);
    int GetSegmentCount() const { return count_; }
    void SetLineWidth(int pixels, BOOL redraw) { SetValue(&lineWidth_, pixels, redraw); }
    void SetMargin(int pixels, BOOL redraw) { SetValue(&margin_, pixels, redraw); }
    void SetSegmentGap(int pixels, BOOL redraw) { SetValue(&gap_, pixels, redraw); }
    void SetBkColor(COLORREF colour, BOOL redraw) { SetValue(&bkColour_, colour, redraw); }
    void SetLineColor(COLORREF colour, BOOL redraw) { SetValue(&lineColour_, colour, redraw); }
    void SetSegmentColor(COLORREF colour, BOOL redraw) { SetValue(&segmentColour_, colour, redraw); }
    void SetSelectColor(COLORREF colour, BOOL redraw);
    void SetTopLine(BOOL on, BOOL redraw) { SetSwitch(0, on, redraw); }
    void SetBottomLine(BOOL on, BOOL redraw) { SetSwitch(1, on, redraw); }
    void SetLeftLine(BOOL on, BOOL redraw) { SetSwitch(2, on, redraw); }
    void SetRightLine(BOOL on, BOOL redraw) { SetSwitch(3, on, redraw); }
    BOOL SetKindColor(int kind, COLORREF colour);
    BOOL ChangeKindColor(int kind, COLORREF colour);
    BOOL GetKindColor(int kind, COLORREF* colour) const;
    BOOL HasKind(int kind) const { return kindColours_.count(kind) != 0; }
    // Only the colour entry goes. Segments listed in segmentKinds_ keep their kind number, and
    // nothing is repainted here.
    BOOL RemoveKind(int kind) { return kindColours_.erase(kind) != 0; }
    void RemoveAllKinds() { kindColours_.clear(); }
    BOOL SetSegmentKind(int index, int kind, BOOL redraw);
    BOOL GetSegmentKind(int index, int* kind) const;
    BOOL GetSegmentColor(int index, COLORREF* colour) const;
    BOOL HasSegmentKind(int index) const;
    BOOL RemoveSegmentKind(int index, BOOL redraw);
    void ClearSegmentKinds();
    int GetFirstKindSegment() const;
    int GetLastKindSegment() const;
    void SetCurSel(int index, BOOL redraw);
    int GetCurSel() const { return selected_; }
    BOOL GetSegmentRect(int index, RECT* rect) const;
    BOOL HitTest(int x, int y, int* index) const;
    BOOL HitTest(int x, int y, int* index, RECT* rect) const;
    void InvalidateSegment(int index, BOOL erase, BOOL redraw);
    BOOL LoadBackground(UINT bitmapId);
    BOOL LoadBackground(UINT resourceId, const std::wstring& type);
    BOOL LoadBackgroundFile(const std::wstring& path);
    BOOL CopyBackground(CBitmap* bitmap);
    BOOL SetBackground(HBITMAP bitmap);
    BOOL SetParentBackground(HBITMAP bitmap);

    void PreSubclassWindow() override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;

private:
    // Shared by the size and colour setters. An unchanged value causes no repaint even with redraw
    // set, and before the window exists the value is just stored for a later paint.
    template <typename T>
    void SetValue(T* field, T value, BOOL redraw) {
        if (*field != value) {
            *field = value;
            if (redraw && m_hWnd) {
                Invalidate(FALSE);
            }
        }
    }
    void SetSwitch(int index, BOOL on, BOOL redraw);
    // With count_ at 3 the indexes 0 to 2 pass; with the initial count of 0 none does, and neither
    // does the -1 that selected_ starts with.
    bool IsValid(int index) const { return index >= 0 && index < count_; }
    // The free width left to the segments' fills; none when not positive.
    int FreeWidth() const;
    BOOL AfterBackground(int loaded);
    void Click(UINT message, CPoint point);

    CSkinPicture background_;
    CSkinPicture parentBackground_;
    int count_ = 0;
    int lineWidth_ = 1;
    int margin_ = 0;
    int gap_ = 0;
    // COLORREF keeps its bytes in the order 0x00BBGGRR, so 0xFF7900 below is a strong blue, not an
    // orange.
    COLORREF lineColour_ = 0xFFFFFF;
    COLORREF bkColour_ = 0x000000;
    COLORREF selectColour_ = 0xFF7900;  // the playback bars' colour until an owner sets one
    COLORREF segmentColour_ = 0x7D7D7D;
    RECT client_{0, 0, 0, 0};
    std::map<int, COLORREF> kindColours_;
    std::map<int, int> segmentKinds_;
    int selected_ = -1;
    // Indexes 0 to 3 are the top, bottom, left and right lines, in the order the four line setters
    // pass to SetSwitch.
    bool switches_[5] = {true, true, true, true, true};
};
