#pragma once
// Owner-drawn buttons, check boxes and radio buttons painted from a skin picture cut into a grid:
// a column per visual state (normal, hovered or pressed, both, disabled), a row per toggle or check
// state. They track the mouse and can report it to their parent as private messages.
#include <memory>
#include <set>
#include <string>

#include "app/skin/SkinPicture.h"
#include "app/skin/ui/ZkWTipCtrl.h"
#include "platform/ui/controls.h"

constexpr UINT UM_BUTTON_MOUSEMOVE = WM_APP + 0x101;
constexpr UINT UM_BUTTON_MOUSELEAVE = WM_APP + 0x102;
constexpr UINT UM_BUTTON_LBUTTONDOWN = WM_APP + 0x103;
constexpr UINT UM_BUTTON_LBUTTONUP = WM_APP + 0x104;
constexpr UINT UM_BUTTON_LBUTTONDBLCLK = WM_APP + 0x105;
constexpr UINT UM_BUTTON_RBUTTONDOWN = WM_APP + 0x106;
constexpr UINT UM_BUTTON_RBUTTONUP = WM_APP + 0x107;
constexpr UINT UM_BUTTON_RBUTTONDBLCLK = WM_APP + 0x108;
constexpr UINT UM_BUTTON_MOUSEOUT = WM_APP + 0x10B;
constexpr UINT UM_BUTTON_DRAGOVER = WM_APP + 0x10C;
constexpr UINT UM_BUTTON_MOUSEENTER = WM_APP + 0x110;

class CZkButtonBasic : public CButton {
public:
    CZkButtonBasic();
    ~CZkButtonBasic() override;

    BOOL SetPicture(UINT bitmapId, UINT columns, UINT rows, BOOL resize);
    BOOL SetPicture(UINT resourceId, const std::wstring& type, UINT columns, UINT rows, BOOL resize);
    BOOL SetPicture(const std::wstring& path, UINT columns, UINT rows, BOOL resize);
    BOOL SetPicture(CBitmap* bitmap, UINT columns, UINT rows, BOOL resize);
    BOOL SetPicture(HBITMAP shared, UINT columns, UINT rows, BOOL resize);
    void SizeToPicture();
    void SetBackground(HBITMAP bitmap);
    BOOL CopyPicture(CBitmap* bitmap) const;
    void SetText(const std::wstring& text);
    void GetText(std::wstring& text) const { text = text_; }
    void SetTextColor(COLORREF colour, int state);
    COLORREF GetTextColor(int state) const;
    BOOL AddNotify(UINT message);
    int RemoveNotify(UINT message);
    bool IsNotifying(UINT message) const { return notifications_.count(message) != 0; }
    LRESULT NotifyParent(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT SendNotify(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL EnsureToolTip();
    BOOL ActivateToolTip(BOOL activate);
    BOOL SetToolTipText(const std::wstring& text, BOOL activate);
    BOOL GetToolTipText(std::wstring& text);
    BOOL SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return bkColour_; }

    void PreSubclassWindow() override;
    void DrawItem(DRAWITEMSTRUCT* item) override;
    virtual void UpdateDrawState(const DRAWITEMSTRUCT* item);
    virtual bool HandleNotify(UINT message);

    int VisualState() const { return visualState_; }
    bool IsHovered() const { return hovered_; }
    bool IsPressed() const { return pressed_; }

    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnMouseLeave() override;

protected:
    // The cell column of the visual state; a picture with fewer columns falls back to column 0.
    int PictureColumn() const;
    bool HasPictureSize(SIZE* size) const;
    // Caption colour of the current visual state (grey when disabled and none was set).
    COLORREF CaptionColour(CDC* dc) const;
    // Draws the caption centred in the rectangle, word-wrapped when it is high enough for two lines.
    void DrawCaptionIn(CDC* dc, CRect text, UINT baseFormat, bool keepMeasuredWidth);
    // The parent's skin behind the item, then the box cell and the caption beside it.
    void DrawBoxItem(DRAWITEMSTRUCT* item, int row, int boxWidth, int boxHeight, bool radio);
    void BoxSize(int* width, int* height) const;
    BOOL StorePicture(int loaded, UINT columns, UINT rows, BOOL resize);
    void NotifyMouse(UINT message, CPoint point);

    std::unique_ptr<CZkWTipCtrl> tooltip_;
    CSkinPicture picture_;
    COLORREF bkColour_ = 0;
    CSkinPicture background_;
    std::set<UINT> notifications_;
    std::wstring text_;
    COLORREF textColours_[4] = {0, 0, 0, 0};
    bool colourSet_[4] = {false, false, false, false};
    UINT columns_ = 1;
    UINT rows_ = 1;
    int visualState_ = 0;
    bool focused_ = false;
    UINT buttonType_ = 0;
    COLORREF focusColour_ = 0;
    bool showFocus_ = false;
    bool auto_ = false;
    bool threeState_ = false;
    bool textLeft_ = false;
    bool autoRadio_ = false;
    bool flat_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
};

class CZkButtonST : public CZkButtonBasic {
public:
    BOOL SetState(UINT row);
    UINT GetImageRow() const { return imageRow_; }
    void FillBackground(DRAWITEMSTRUCT* item);
    void DrawItem(DRAWITEMSTRUCT* item) override;

private:
    UINT imageRow_ = 0;
};

// A picture push button that reports left-button down and up to its parent (held PTZ buttons).
class CZkButtonBar : public CZkButtonST {
public:
    CZkButtonBar();
};

class CZkCheckBox : public CZkButtonBasic {
public:
    UINT m_nCheck = 0;  // 0 unchecked, 1 checked, 2 indeterminate; owners read it directly
    void SetCheck(UINT state);
    template <typename Source>
    BOOL SetPicture(Source source, UINT columns, UINT rows) {
        return CZkButtonBasic::SetPicture(source, columns, rows, TRUE);
    }
    void DrawItem(DRAWITEMSTRUCT* item) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    int PictureRow() const { return m_nCheck < rows_ ? static_cast<int>(m_nCheck) : 0; }
};

class CExCheckBox : public CZkCheckBox {
public:
    template <typename Source>
    BOOL SetPicture(Source source, UINT columns, UINT rows) {
        if (!CZkButtonBasic::SetPicture(source, columns, rows, FALSE)) {
            return FALSE;
        }
        UpdateBoxSize();
        return TRUE;
    }
    void DrawItem(DRAWITEMSTRUCT* item) override;

private:
    void UpdateBoxSize() { BoxSize(&boxWidth_, &boxHeight_); }
    int boxWidth_ = 13;
    int boxHeight_ = 0;
};

class CZkRadio : public CZkButtonBasic {
public:
    UINT m_nCheck = 0;  // 0 unchecked, 1 checked; owners read it directly
    void SetCheck(UINT state);
    template <typename Source>
    BOOL SetPicture(Source source, UINT columns, UINT rows) {
        return CZkButtonBasic::SetPicture(source, columns, rows, TRUE);
    }
    void DrawItem(DRAWITEMSTRUCT* item) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    int PictureRow() const { return m_nCheck < rows_ ? static_cast<int>(m_nCheck) : 0; }
};

class CExRadio : public CZkRadio {
public:
    template <typename Source>
    BOOL SetPicture(Source source, UINT columns, UINT rows) {
        if (!CZkButtonBasic::SetPicture(source, columns, rows, FALSE)) {
            return FALSE;
        }
        UpdateBoxSize();
        return TRUE;
    }
    void DrawItem(DRAWITEMSTRUCT* item) override;

private:
    void UpdateBoxSize() { BoxSize(&boxWidth_, &boxHeight_); }
    int boxWidth_ = 13;
    int boxHeight_ = 0;
};
