/*
 * Declares a slider whose position changes, whether from the owner, the mouse or the keys, all go
 * through SetPos, which keeps clamping and tooltip in one place. Moves by the user reach the
 * parent as messages carrying the control id and the position; moves by the owner's code send
 * none. The thumb's size comes from its picture's frame grid or, without a picture, from defaults.
 */
#pragma once
// The skinned slider: a track picture (or the piece of the dialog's background under it) with one
// thumb, dragged with the mouse or moved with the keyboard, reporting to its parent as it goes.
#include <string>

#include "app/skin/SkinPicture.h"
#include "app/skin/ui/ZkStatic.h"
#include "app/skin/ui/ZkWTipCtrl.h"
#include "platform/ui/controls.h"

// Sent when a drag ends, through release of the button, loss of focus or SetInteractive.
constexpr UINT UM_SLIDER_POSCHANGED = WM_APP + 0x11F;
constexpr UINT UM_SLIDER_BEGINTRACK = WM_APP + 0x120;
constexpr UINT UM_SLIDER_KEYUP = WM_APP + 0x121;

class CZkSliderCtrl : public CStatic {
public:
    CZkSliderCtrl();
    ~CZkSliderCtrl() override;

    void SetPos(int pos);
    int GetPos() const { return pos_; }
    void SetRange(int minimum, int maximum, BOOL erase);
    void SetRangeMin(int minimum, BOOL erase);
    void SetRangeMax(int maximum, BOOL erase);
    void GetRange(int& minimum, int& maximum) const;
    int GetRangeMin() const { return min_; }
    int GetRangeMax() const { return max_; }
    int SetPageSize(int page);
    int GetNextPos() const;
    int GetPrevPos() const;
    // Goes up by one value whatever forward_ says, and stays at max_ once there because SetPos
    // clamps.
    void StepForward() { SetPos(pos_ + 1); }
    void SetVertical(BOOL vertical);
    void SetHorizontal(BOOL horizontal) { SetVertical(!horizontal); }
    void SetForward(BOOL forward);
    void SetInteractive(BOOL interactive);
    BOOL IsInteractive() const { return interactive_; }
    BOOL EnableSlider(BOOL enable);
    void EnableToolTip(BOOL enable);
    void SetToolTipText(const std::wstring& text);
    void SetToolTipText(const char* text);
    BOOL LoadBackground(UINT bitmapId);
    BOOL LoadBackground(UINT resourceId, const std::wstring& type);
    BOOL LoadBackgroundFile(const std::wstring& path);
    BOOL CopyBackground(CBitmap* bitmap);
    void SetBackground(HBITMAP bitmap);
    BOOL SizeToBackground();
    BOOL SetParentBackground(HBITMAP bitmap, CWnd* reference);
    BOOL GetBackgroundCopy(CBitmap& bitmap) const;
    BOOL GetThumbCopy(CBitmap& bitmap) const;
    BOOL LoadThumb(UINT bitmapId, int columns, int rows);
    BOOL LoadThumb(UINT resourceId, const std::wstring& type, int columns, int rows);
    BOOL LoadThumbFile(const std::wstring& path, int columns, int rows);
    BOOL CopyThumb(CBitmap* bitmap, int columns, int rows);
    void SetThumb(HBITMAP bitmap, int columns, int rows);
    BOOL SetThumbFrames(int columns, int rows);
    // In client coordinates, worked out on each call from the window's current size.
    RECT GetThumbRect() const { return ThumbRect(pos_); }
    SIZE GetThumbSize() const { return SIZE{thumbWidth_, thumbHeight_}; }
    CZkWTipCtrl& ToolTip() { return tooltip_; }

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) override;
    void OnKillFocus(CWnd* newWnd) override;

private:
    RECT ThumbRect(int pos) const;
    int PosFromPoint(CPoint point) const;
    void Notify(UINT message);
    void Step(bool verticalAxis, int delta);
    void EnsureToolTip();
    void UpdateToolTip();
    void ClampPage();
    void ApplyRange(int minimum, int maximum, BOOL erase);
    BOOL AfterBackground(int loaded);
    BOOL AfterThumb(int loaded, int columns, int rows);

    std::wstring tipText_;
    CZkWTipCtrl tooltip_;
    CSkinPicture background_;
    CSkinPicture thumb_;
    CSkinPicture parentBackground_;
    // Not owned; null makes OnPaint use the parent window instead.
    CWnd* reference_ = nullptr;
    // Both counts stay at 1 or more, since SetThumbFrames refuses less, and OnPaint relies on that
    // when it divides by the columns.
    int thumbColumns_ = 1;
    int thumbRows_ = 1;
    // Held to max_ - min_ at most by ClampPage, which runs after a change of range or page.
    int page_ = 10;
    bool vertical_ = false;
    // When off, min_ lies at the right or bottom end.
    bool forward_ = true;
    int max_ = 100;
    int min_ = 0;
    int pos_ = 0;
    int thumbWidth_ = 10;
    int thumbHeight_ = 20;
    BOOL interactive_ = TRUE;
    // True from a press that moved the thumb until the drag's end is about to be reported.
    bool dragNotice_ = false;
};
