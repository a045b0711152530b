#pragma once
// Trees: the column tree (a header over a tree whose item texts hold every column's text, each
// followed by a line feed) and the tree whose item tooltips come from a sink.
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/headertab.h"
#include "platform/ui/treectrl.h"

// The item's whole text, however long.
void GetTreeItemText(std::wstring& text, HWND tree, HTREEITEM item);

struct ColumnHitTestInfo {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
    int iSubItem;
};

// The column tree's inner tree: paints off screen, and takes clicks only on an item's icon, button
// or first-column text, so that the other columns' area neither selects nor expands.
class CCustomTreeChildCtrl : public CTreeCtrl {
public:
    int GetFirstColumnWidth() const { return firstColumnWidth_; }
    void SetFirstColumnWidth(int width) { firstColumnWidth_ = width; }

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnTimer(UINT_PTR) override {}  // the tree's own timers never run
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;

private:
    // The item whose icon, button, state icon or first-column text holds the point (with
    // TVS_FULLROWSELECT its label to the right edge); null elsewhere.
    HTREEITEM ItemAt(CPoint point) const;
    void Click(CPoint point);

    int firstColumnWidth_ = 0;
};

class CColumnTreeCtrl : public CStatic {
public:
    static constexpr int kMaxColumns = 16;
    static constexpr UINT kHeaderID = 1;
    static constexpr UINT kTreeID = 2;
    static constexpr UINT kScrollID = 3;
    static constexpr UINT kSpareHeaderID = 4;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void CreateControls();
    // -1 for an index outside 0..15 (the column tables hold 16).
    int InsertColumn(int index, const std::wstring& heading, int format, int width);
    int DeleteColumn(int index);
    void SetItemText(HTREEITEM item, int column, const std::wstring& text);
    std::wstring GetItemText(HTREEITEM item, int column) const;
    void SetFirstColumnMinWidth(int pixels) { firstMinimum_ = pixels; }
    HTREEITEM HitTest(ColumnHitTestInfo* info) const;
    HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;
    void UpdateColumns();
    BOOL RepositionControls();
    // Ends a drag or a capture in any of the four children.
    void CancelModes();
    int GetHeaderHeight() const { return headerHeight_; }
    int GetColumnWidth(int column) const;

    CCustomTreeChildCtrl& GetTreeCtrl() { return tree_; }
    CHeaderCtrl& GetHeaderCtrl() { return header_; }

    void PreSubclassWindow() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnPaint() override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnEnable(BOOL enable) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The header's height for the client rectangle.
    void LayoutHeader();
    // The width of the inner tree's vertical scroll bar while it has one, else 0.
    int VerticalBarWidth() const;
    // New system settings: the children hear of them, the headers take the default font.
    void OnSettingChange();
    // The columns over an item the tree has drawn: background, grid, then each column's text.
    void DrawColumns(NMTVCUSTOMDRAW* draw);
    // Whether the header may take the width the record asks for; corrects the record when not.
    bool AllowWidthChange(NMHEADERW* change);
    int ColumnCount() const;

    CCustomTreeChildCtrl tree_;
    CScrollBar scroll_;
    CHeaderCtrl header_;
    CHeaderCtrl spareHeader_;
    int headerHeight_ = 0;
    int totalWidth_ = 0;
    int offset_ = 0;
    int textIndent_ = 9;  // the common controls count as version 6
    int firstMinimum_ = 100;
    bool updating_ = false;
    int widths_[kMaxColumns] = {};
    int formats_[kMaxColumns] = {};
};

class IToolTipTreeCtrlSink {
public:
    virtual INT_PTR OnTreeToolHitTest(CPoint point, TOOLINFOW* info) = 0;
    virtual BOOL OnTreeNeedToolTipText(int x, int y, UINT id, NMHDR* header, LRESULT* result) = 0;

protected:
    ~IToolTipTreeCtrlSink() = default;
};

class CToolTipTreeCtrl : public CTreeCtrl {
public:
    IToolTipTreeCtrlSink* SetSink(IToolTipTreeCtrlSink* sink);
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    IToolTipTreeCtrlSink* sink_ = nullptr;
};
