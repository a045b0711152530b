#pragma once
// The tree view: items with text, images from an image list, data, check boxes and bold/expanded
// states; TVN_* notifications as the tree view sends them (TVN_DELETEITEM for every item deleted,
// a full clear included; TVN_SELCHANGING/TVN_SELCHANGED also for selections by the program, with
// action TVC_UNKNOWN); hit tests with the TVHT_* parts of a row; NM_CUSTOMDRAW colours.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/ui/imagelist.h"
#include "platform/ui/wnd.h"

class ZUI_API CTreeCtrl : public CWnd {
public:
    CTreeCtrl();
    ~CTreeCtrl() override;
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                         LPARAM data, HTREEITEM parent, HTREEITEM after);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    UINT GetCount() const;

    std::wstring GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCWSTR text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL GetCheck(HTREEITEM item) const;
    BOOL SetCheck(HTREEITEM item, BOOL check = TRUE);
    BOOL GetItem(TVITEMW* item) const;
    BOOL SetItem(const TVITEMW* item);

    HTREEITEM GetRootItem() const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    HTREEITEM GetSelectedItem() const;
    BOOL ItemHasChildren(HTREEITEM item) const;

    BOOL SelectItem(HTREEITEM item);
    BOOL Expand(HTREEITEM item, UINT code);
    BOOL EnsureVisible(HTREEITEM item);
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;
    HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;
    HTREEITEM HitTest(TVHITTESTINFO* info) const;
    CImageList* SetImageList(CImageList* list, int kind);
    CImageList* GetImageList(int kind) const;
    COLORREF SetBkColor(COLORREF colour);
    COLORREF SetTextColor(COLORREF colour);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void TakeOver(CWnd* previous) override;

private:
    struct Node;
    struct Row {
        Node* node;
        int depth;
    };
    Node* Valid(HTREEITEM item) const;
    std::vector<Row> VisibleRows() const;
    int RowHeight() const;
    int LabelLeft(int depth) const;
    int TextWidth(const Node* node) const;
    void DeleteNode(Node* node);
    bool Select(Node* node, UINT action);
    bool ExpandNode(Node* node, UINT code, bool notify);
    int RowsPerPage() const;
    // The vertical scroll bar beside the rows, empty while they all fit.
    CRect ScrollBar() const;
    void Paint(CDC& dc);
    // Keeps the vertical scroll bar's range, page and position in step with the rows.
    void UpdateScroll();
    void OnMouse(UINT message, CPoint point);
    void Key(UINT vk);
    LRESULT Notify(UINT code, UINT action, Node* oldItem, Node* newItem);
    static void FillItem(TVITEMW* out, Node* node);

    std::vector<std::unique_ptr<Node>> roots_;
    std::unordered_set<const Node*> live_;
    Node* selected_ = nullptr;
    CImageList* images_ = nullptr;
    CImageList* stateImages_ = nullptr;
    int topRow_ = 0;
    COLORREF bk_ = CLR_NONE;
    COLORREF text_ = CLR_NONE;
};
