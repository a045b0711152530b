#pragma once
// Statics painted over the skin: a label drawn over the part of its dialog's background that lies
// behind it, and a volume bar (empty and full cells of one picture) that the mouse can set.
#include <string>

#include "app/skin/SkinPicture.h"
#include "app/skin/ui/ZkWTipCtrl.h"
#include "platform/ui/controls.h"

// Sent by the volume bar and the slider while the user changes the value: wParam the control id,
// lParam the new value.
constexpr UINT UM_SLIDER_POSCHANGING = WM_APP + 0x11E;

class CZkStaticBasic : public CStatic {
public:
    ~CZkStaticBasic() override;
    BOOL SetPicture(UINT resourceId, const std::wstring& type, int columns, int rows, BOOL resize);
    BOOL SetPicture(const std::wstring& path, int columns, int rows, BOOL resize);
    BOOL SetPicture(CBitmap* bitmap, int columns, int rows, BOOL resize);
    BOOL SetPicture(HBITMAP shared, int columns, int rows, BOOL resize);
    void SizeToPicture();
    // The bitmap covers the owner's client area; a null owner means the parent.
    void SetBackground(HBITMAP bitmap, CWnd* owner = nullptr);
    void SetBkColor(COLORREF colour) { bkColour_ = colour; }
    void PreSubclassWindow() override;

protected:
    BOOL StorePicture(int loaded, int columns, int rows, BOOL resize);
    // Where the control's top-left lies in the background owner's client area.
    CPoint BackgroundOrigin() const;

    CSkinPicture picture_;
    CSkinPicture background_;
    COLORREF bkColour_ = 0xFFFFFF;
    CWnd* backgroundOwner_ = nullptr;
    int columns_ = 1;
    int rows_ = 1;
    bool pictureLoaded_ = false;
    bool hasPicture_ = false;
};

class CZkStaticText : public CZkStaticBasic {
public:
    void SetText(const std::wstring& text, UINT format);
    const std::wstring& GetText() const { return text_; }
    UINT GetFormat() const { return format_; }
    void SetTextColor(COLORREF colour);
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;

private:
    std::wstring text_;
    UINT format_ = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    COLORREF textColour_ = 0;
};

class CZkStaticVolume : public CZkStaticBasic {
public:
    CZkStaticVolume();
    ~CZkStaticVolume() override;
    void SetValue(int value);
    int GetValue() const { return value_; }
    void SetMaxValue(int maximum);
    int GetMaxValue() const { return maximum_; }
    void SetVertical(BOOL vertical) { vertical_ = vertical != 0; }
    void SetAdjustable(BOOL adjustable) { adjustable_ = adjustable != 0; }
    void EnableToolTip(BOOL enable);
    void EnsureToolTip();
    void UpdateToolTip();
    CZkWTipCtrl& ToolTip() { return tooltip_; }
    void PreSubclassWindow() override;

    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnPaint() override;

private:
    int ValueFromPoint(CPoint point) const;
    void TrackTo(CPoint point);

    CZkWTipCtrl tooltip_;
    int maximum_ = 100;
    int value_ = -1;
    int previous_ = 0;
    bool vertical_ = true;
    bool adjustable_ = true;
};
