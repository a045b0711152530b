#pragma once
// The common controls with the message semantics of their Windows counterparts: each C++ class
// answers its control messages (BM_*, CB_*, EM_*, TBM_*, PBM_*) in DefWindowProc, so a subclassing
// object sees them in WindowProc first, and sends its notifications to its parent.
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

class QComboBox;

class ZUI_API CButton : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetState() const;
    void SetState(BOOL highlight);
    UINT GetButtonStyle() const { return GetStyle() & 0xFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    // Owner-drawn buttons draw here (WM_DRAWITEM reflected from the parent).
    virtual void DrawItem(DRAWITEMSTRUCT* item);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void TakeOver(CWnd* previous) override;

private:
    void Click();
    void Paint();
    int check_ = BST_UNCHECKED;
    bool pushed_ = false;
    bool focused_ = false;
};

class ZUI_API CStatic : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const { return bitmap_; }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void DrawItem(DRAWITEMSTRUCT* item);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    void TakeOver(CWnd* previous) override;

private:
    HBITMAP bitmap_ = nullptr;
};

class ZUI_API CEdit : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetLimitText(UINT max);
    UINT GetLimitText() const;
    void LimitText(int max = 0) { SetLimitText(static_cast<UINT>(max)); }
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    void SetPasswordChar(WCHAR ch);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void TakeOver(CWnd* previous) override;

private:
    // The widget's signals reach the object that answers the window now.
    void ConnectSignals(QWidget* widget);
    void ApplyStyle();
    LRESULT MultiLineProc(UINT message, WPARAM wParam, LPARAM lParam);
    bool setting_ = false;
    int limit_ = 30000;  // multi-line edits; single-line ones keep it in their validator
};

class ZUI_API CComboBox : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int select);
    int AddString(LPCWSTR text);
    int InsertString(int index, LPCWSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int FindString(int startAfter, LPCWSTR text) const;
    int FindStringExact(int startAfter, LPCWSTR text) const;
    int SelectString(int startAfter, LPCWSTR text);
    int GetLBText(int index, std::wstring& text) const;
    int GetLBTextLen(int index) const;
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* data) {
        return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
    }
    int SetItemHeight(int index, UINT height);
    int GetItemHeight(int index) const;
    void ShowDropDown(BOOL show = TRUE);
    BOOL GetDroppedState() const;
    // Owner-drawn combo boxes draw, measure and compare here (reflected from the parent).
    virtual void DrawItem(DRAWITEMSTRUCT* item);
    virtual void MeasureItem(MEASUREITEMSTRUCT* item);
    virtual int CompareItem(COMPAREITEMSTRUCT* item);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void TakeOver(CWnd* previous) override;

private:
    struct Item {
        std::wstring text;
        DWORD_PTR data = 0;
        int height = 0;
    };
    bool HasStrings() const;
    bool OwnerDraw() const;
    void ConnectSignals(QComboBox* combo);
    int Insert(int index, LPARAM value, bool sorted);
    int Find(int startAfter, LPCWSTR text, bool exact) const;
    void Sync();
    void SelectFromUser(int index);
    // The closed face into the DC: the owner-drawn one, or the widget's standard look.
    void PaintFace(CDC* dc);
    void PaintClosed(CDC& dc);
    // A drop-down combo box shows at least its selection field's height, however low its window.
    void KeepFaceHeight();
    std::vector<Item> items_;
    int cursel_ = -1;
    int editHeight_ = 0;
    int itemHeight_ = 0;
    bool syncing_ = false;
    friend class ComboDelegate;
};

class ZUI_API CSliderCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetPos() const;
    void SetPos(int pos);
    void SetRange(int min, int max, BOOL redraw = FALSE);
    void GetRange(int& min, int& max) const;
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetRangeMin(int min, BOOL redraw = FALSE);
    void SetRangeMax(int max, BOOL redraw = FALSE);
    int SetPageSize(int size);
    int SetLineSize(int size);
    // The thumb's rectangle in client coordinates, where the track bar draws it.
    void GetThumbRect(RECT* rect) const;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    void Notify(UINT code);
    bool setting_ = false;
};

class ZUI_API CProgressCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange32(int lower, int upper);
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    int SetPos(int pos);
    int GetPos() const;
    int SetStep(int step);
    int StepIt();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    int step_ = 10;
};

// A scroll-bar control (SBS_HORZ or SBS_VERT) reporting to its parent with WM_HSCROLL/WM_VSCROLL.
// It is also the type of those handlers' bar argument; sliders arrive through it too, as in MFC.
class ZUI_API CScrollBar : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetScrollPos() const;
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    void SetScrollRange(int min, int max, BOOL redraw = TRUE);
    BOOL SetScrollInfo(SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    void Notify(UINT code, int pos);
    void Apply();
    SCROLLINFO info_{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
    bool setting_ = false;
};

namespace zui::detail {
// The C++ object a dialog template makes for a control class name ("Button", "Edit" ...).
CWnd* MakeControl(const std::wstring& className);
}  // namespace zui::detail
