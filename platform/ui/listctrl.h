#pragma once
// The list view in report mode: columns, items with sub-item texts, data, selection and check
// boxes (LVS_EX_CHECKBOXES); LVN_* notifications (LVN_ITEMCHANGED for the program's changes too,
// LVN_DELETEITEM for each item, LVN_DELETEALLITEMS first on a clear); hit tests down to the
// sub-item; sorting by a comparator of item data.
#include <string>
#include <vector>

#include "platform/ui/imagelist.h"
#include "platform/ui/wnd.h"

class ZUI_API CListCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int InsertColumn(int column, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int column);
    int GetColumnCount() const { return static_cast<int>(columns_.size()); }
    int GetColumnWidth(int column) const;
    BOOL SetColumnWidth(int column, int width);

    int InsertItem(int index, LPCWSTR text);
    int InsertItem(UINT mask, int index, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM data);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(items_.size()); }
    BOOL SetItemText(int index, int subItem, LPCWSTR text);
    std::wstring GetItemText(int index, int subItem) const;
    DWORD_PTR GetItemData(int index) const;
    BOOL SetItemData(int index, DWORD_PTR data);
    UINT GetItemState(int index, UINT mask) const;
    BOOL SetItemState(int index, UINT state, UINT mask);
    BOOL GetCheck(int index) const;
    BOOL SetCheck(int index, BOOL check = TRUE);
    int GetNextItem(int start, int flags) const;
    UINT GetSelectedCount() const;
    DWORD GetExtendedStyle() const { return extended_; }
    DWORD SetExtendedStyle(DWORD style);
    CImageList* SetImageList(CImageList* list, int kind);

    BOOL GetItemRect(int index, RECT* rect, UINT code) const;
    BOOL GetSubItemRect(int index, int subItem, int code, RECT* rect) const;
    int HitTest(POINT point, UINT* flags = nullptr) const;
    int SubItemHitTest(LVHITTESTINFO* info) const;
    BOOL EnsureVisible(int index, BOOL partialOk);
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void TakeOver(CWnd* previous) override;

private:
    struct Column {
        std::wstring text;
        int width;
        int format;
    };
    struct Item {
        std::vector<std::wstring> texts;
        LPARAM data = 0;
        UINT state = 0;
        int image = 0;
    };
    int HeaderHeight() const;
    int RowHeight() const;
    int ColumnLeft(int column) const;
    bool ChangeState(int index, UINT state, UINT mask);
    void NotifyItem(UINT code, int index, int subItem, UINT newState, UINT oldState, UINT changed,
                    POINT point);
    int RowsPerPage() const;
    // The vertical scroll bar beside the rows, empty while they all fit.
    CRect ScrollBar() const;
    // The bar along the bottom edge while the columns are wider than the list; it moves them in
    // steps of a few pixels.
    CRect ColumnScrollBar() const;
    int ColumnSteps() const;
    int ShownColumnSteps() const;
    void Paint();
    void OnMouse(UINT message, CPoint point);

    std::vector<Column> columns_;
    std::vector<Item> items_;
    DWORD extended_ = 0;
    int topRow_ = 0;
    // The first column step shown at the left edge.
    int leftStep_ = 0;
    int anchor_ = -1;
    CImageList* images_ = nullptr;
};
