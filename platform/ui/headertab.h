#pragma once
// Header and tab controls, self-drawn, with their HDM_*/TCM_* messages and notifications:
// HDN_ITEMCHANGINGW (refusable) and HDN_ITEMCHANGEDW while a divider is dragged, HDN_ITEMCLICKW;
// TCN_SELCHANGING (refusable) and TCN_SELCHANGE when the user picks a tab (not for TCM_SETCURSEL).
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

class ZUI_API CHeaderCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetItemCount() const;
    int InsertItem(int index, HDITEMW* item);
    BOOL DeleteItem(int index);
    BOOL GetItem(int index, HDITEMW* item) const;
    BOOL SetItem(int index, HDITEMW* item);
    BOOL GetItemRect(int index, RECT* rect) const;
    BOOL Layout(HDLAYOUT* layout);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Item {
        std::wstring text;
        int width;
        int format;
        LPARAM data;
    };
    int Height() const;
    bool Resize(int index, int width);
    void Paint();
    std::vector<Item> items_;
    int dragging_ = -1;
    int dragStart_ = 0;
    int dragWidth_ = 0;
};

class ZUI_API CTabCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int InsertItem(int index, LPCWSTR text);
    int GetItemCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    BOOL GetItemRect(int index, RECT* rect) const;
    void AdjustRect(BOOL larger, RECT* rect);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int TabHeight() const;
    void Paint();
    std::vector<std::wstring> items_;
    std::vector<LPARAM> data_;
    int cursel_ = -1;
};
