#pragma once
// The skinned dialog bases. CDialogBase places, labels and skins child controls through the
// control-setting dispatcher with the dialog's template id as the layout key. CDialogChild is a pane
// inside another window; CDialogPopup a caption-less top-level window dragged by its title strip.
#include <array>
#include <string>
#include <type_traits>

#include "app/skin/NVRFont.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/skin/ui/ZkWTipCtrl.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"

// The number of places in a row of ids or controls (a plain or a standard array).
template <class Row>
constexpr size_t RowSize() {
    if constexpr (std::is_array_v<Row>)
        return std::extent_v<Row>;
    else
        return std::tuple_size_v<Row>;
}

// Binds each control of a row to the id at its place.
template <class Ids, class Controls>
void DDX_ControlRow(CDataExchange* dx, const Ids& ids, Controls& controls) {
    static_assert(RowSize<Ids>() == RowSize<Controls>(), "one id for each control");
    for (size_t i = 0; i < RowSize<Ids>(); ++i) {
        DDX_Control(dx, ids[i], controls[i]);
    }
}

class CDialogBase : public CDialog {
public:
    CDialogBase(UINT templateId, CWnd* parent);
    ~CDialogBase() override;

    uint32_t GetDialogID() const { return dialogID_; }
    HBITMAP GetBackgroundBitmap() const { return background_; }

    CRect GetControlRect(CWnd* child) const;
    CRect GetScreenRectOf(CWnd* wnd) const;
    CRect GetClientArea() const;
    CRect GetClientAreaOnScreen() const;
    CRect GetWindowRectInClient() const;
    CRect GetWindowScreenRect() const;
    bool SizeToBitmap(HBITMAP bitmap);
    void SetBackgroundBitmap(HBITMAP bitmap, bool resize);
    void InflateControl(CWnd* child, int left, int top, int right, int bottom);
    void OffsetControl(UINT id, int dx, int dy);
    void OffsetControl(CWnd* child, int dx, int dy);

    void LoadControlRect(CWnd* control);
    void SetControlRect(CWnd* control, const RECT& rect);
    void LoadControlText(CWnd* control, UINT format);
    void SetControlText(CWnd* control, const std::wstring& text, UINT format);
    void LoadControlFont(CWnd* control, zelk::FontRole role);
    void SetControlFont(CWnd* control, CFont* font);
    void LoadControlPicture(CWnd* control, int columns, int rows);
    void SetControlPicture(CWnd* control, HBITMAP bitmap, int columns, int rows);
    void LoadControlSecondPicture(CWnd* control);
    void SetControlSecondPicture(CWnd* control, HBITMAP bitmap);
    void SetControlBackground(CWnd* control);
    void SetControlBackground(CWnd* control, HBITMAP bitmap);
    void SetControlBorderColor(CWnd* control, COLORREF colour);

    void AddToolTip(CWnd* control, const std::wstring& text);
    void SetControlTips(CWnd* control, const std::wstring& text) { AddToolTip(control, text); }
    void LoadControlTips(CWnd* control);
    CZkWTipCtrl& ToolTip() { return tooltip_; }

    void SkinButton(CWnd* control, int columns, int rows, zelk::FontRole role);
    void SkinButton(CWnd* control, int columns, int rows);
    // A row of buttons with 4 x 1 state pictures: the first textButtons in the normal text font,
    // the others in the dialog-button font.
    template <class Button, size_t N>
    void SkinButtonRow(Button (&buttons)[N], size_t textButtons) {
        for (size_t i = 0; i < N; ++i) {
            SkinButton(&buttons[i], 4, 1,
                       i < textButtons ? zelk::role::Normal_Text : zelk::role::Normal_Button);
        }
    }
    void SkinCheckBox(CWnd* control, int columns, int rows);
    void SkinRadio(CWnd* control, int columns, int rows);
    void SkinEdit(CWnd* control, COLORREF border = 0);
    void SkinStatic(CWnd* control, UINT format = DT_NOPREFIX);
    void SkinComboBox(CWnd* control, int columns, int rows, COLORREF border = 0);
    void SkinSlider(CWnd* control);
    void SkinControl(CWnd* control);
    void SkinControl(UINT id) { SkinControl(GetDlgItem(static_cast<int>(id))); }
    void SkinAndHideControl(UINT id);

    // The program's balloon at the centre of the control; the focus moves to it first when asked.
    void ShowBalloonTip(CWnd* control, const std::wstring& text, BOOL focus);
    void HideBalloonTip();
    int MessageBox(const std::wstring& text, BOOL showCancel);
    int MessageBox(const std::wstring& text, const std::wstring& caption, BOOL showCancel);

protected:
    // Stretches the background bitmap over the client area; false when there is none.
    bool StretchBackground(CDC* dc) const;

private:
    void SkinBox(CWnd* control, int columns, int rows, zelk::FontRole role);

    uint32_t dialogID_;
    HBITMAP background_ = nullptr;
    CZkWTipCtrl tooltip_;
};

class CDialogChild : public CDialogBase {
public:
    using CDialogBase::CDialogBase;
    BOOL OnInitDialog() override;
    // A pane keeps Enter and Esc from closing it.
    void OnOK() override {}
    void OnCancel() override {}
    void LoadLayout();
    virtual void DrawBackground(CDC* dc);
    virtual void DrawContent(CDC*) {}
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
};

class CDialogPopup : public CDialogBase {
public:
    static constexpr uint32_t kTitleID = 1001;

    CDialogPopup(UINT templateId, CWnd* parent);
    BOOL OnInitDialog() override;
    void SetTitleRect(const RECT& rect);
    CRect GetTitleRect() const { return titleRect_; }
    CRect GetDragArea() const { return dragArea_; }
    void SetTitle(const std::wstring& text);
    std::wstring GetTitle() const { return title_; }
    void SetTitleFont(CFont* font) { titleFont_ = font; }
    virtual bool IsInDragArea(CPoint point);
    void LoadTitle();
    void LoadBackground();
    void SetRoundRegion();
    virtual void DrawBackground(CDC* dc);
    virtual void DrawTitle(CDC* dc);
    virtual void DrawContent(CDC*) {}
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    void UpdateDragArea();

    CRect titleRect_;
    CRect dragArea_;
    std::wstring title_;
    CFont* titleFont_ = nullptr;
};
