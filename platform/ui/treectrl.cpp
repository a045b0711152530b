/*
 * Keeps a tree of items in memory and draws it row by row, taking the place of the Windows tree
 * view. Nodes are owned by their parent's list or by roots_, and live_ holds the address of each
 * so that handles can be checked before use. VisibleRows flattens the open branches into a list
 * that painting, hit testing, keys and scrolling share, with topRow_ as its first row on screen.
 * Mouse, keys and TVM_* messages enter at DefWindowProc and lead to Select and ExpandNode, which
 * tell the parent window and may be refused by it.
 */
#include "platform/ui/treectrl.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cwctype>

#include "platform/ui/gdi.h"
#include "platform/ui/gdiobjects.h"
#include "platform/ui/rowscroll.h"

// Its address is the item's handle. It is allocated on its own, so the handle stays good when the
// list around it grows or shifts. The parent pointer owns nothing and is null for a root; the
// selection is not in the state bits but in the tree's selected_.
struct CTreeCtrl::Node {
    std::wstring text;
    int image = 0;
    int selectedImage = 0;
    LPARAM data = 0;
    UINT state = 0;  // TVIS_* plus the state image index in TVIS_STATEIMAGEMASK
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {
// In pixels: the width of one level, and the side of the check box.
constexpr int kIndent = 19;
constexpr int kBox = 13;

HTREEITEM H(const void* node) {
    return reinterpret_cast<HTREEITEM>(const_cast<void*>(node));
}
// Compares lowered characters one by one; when one text starts the other, the shorter comes first,
// so "Ab" comes before "abc".
int CompareNoCase(const std::wstring& a, const std::wstring& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const wchar_t x = std::towlower(a[i]), y = std::towlower(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
}  // namespace

CTreeCtrl::CTreeCtrl() = default;

CTreeCtrl::~CTreeCtrl() {
    // A tree still on screen says goodbye to each item while its parent can listen.
    if (m_hWnd) {
        DeleteAllItems();
    }
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(0, L"SysTreeView32", L"", style, rect, parent, id);
}

// The nodes change owner without moving in memory, so handles the program already holds stay good
// and live_ still fits them. The old tree's selection is cleared because it no longer owns that
// node.
void CTreeCtrl::TakeOver(CWnd* previous) {
    if (auto* t = dynamic_cast<CTreeCtrl*>(previous)) {
        roots_ = std::move(t->roots_);
        live_ = std::move(t->live_);
        selected_ = t->selected_;
        images_ = t->images_;
        stateImages_ = t->stateImages_;
        t->selected_ = nullptr;
    }
}

// Looks the address up without reading through it, so a handle left over from a deleted item gives
// null instead of touching freed memory. Null gives null too, as live_ holds no null.
CTreeCtrl::Node* CTreeCtrl::Valid(HTREEITEM item) const {
    auto* node = reinterpret_cast<Node*>(item);
    return live_.count(node) ? node : nullptr;
}

// Returns the parent's answer; for the notifications sent before a change, non-zero refuses it.
// Either node may be null, and its half is then all zero.
LRESULT CTreeCtrl::Notify(UINT code, UINT action, Node* oldItem, Node* newItem) {
    NMTREEVIEWW nm{};
    nm.action = action;
    FillItem(&nm.itemOld, oldItem);
    FillItem(&nm.itemNew, newItem);
    return NotifyParent(&nm.hdr, code);
}

void CTreeCtrl::FillItem(TVITEMW* out, Node* node) {
    *out = TVITEMW{};
    if (node) {
        // The mask leaves the text out, so a parent that wants it asks for it by the handle.
        out->mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        out->hItem = H(node);
        out->state = node->state;
        out->lParam = node->data;
        out->iImage = node->image;
        out->iSelectedImage = node->selectedImage;
        out->cChildren = node->children.empty() ? 0 : 1;
    }
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after) {
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0,
                      parent, after);
}

// Only the fields named in the mask are taken; the others keep the node's defaults. A parent
// handle that is not in the tree gives null and inserts nothing, while null and TVI_ROOT both mean
// the top level.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state,
                                UINT stateMask, LPARAM data, HTREEITEM parent, HTREEITEM after) {
    Node* parentNode = nullptr;
    if (parent && parent != TVI_ROOT) {
        parentNode = Valid(parent);
        if (!parentNode) {
            return nullptr;
        }
    }
    auto& siblings = parentNode ? parentNode->children : roots_;
    auto node = std::make_unique<Node>();
    node->parent = parentNode;
    if (mask & TVIF_TEXT)
        node->text = text ? text : L"";
    if (mask & TVIF_IMAGE)
        node->image = image;
    if (mask & TVIF_SELECTEDIMAGE)
        node->selectedImage = selectedImage;
    if (mask & TVIF_PARAM)
        node->data = data;
    // The selected bit is dropped because GetItemState adds it from selected_; stored here, it
    // would stay after the selection moved on.
    if (mask & TVIF_STATE)
        node->state = state & stateMask & ~TVIS_SELECTED;
    // State image 1 is the empty box and 2 the ticked one, so an item of a tree with check boxes
    // starts unticked unless the caller gave it a state image.
    if ((GetStyle() & TVS_CHECKBOXES) && !(node->state & TVIS_STATEIMAGEMASK)) {
        node->state |= INDEXTOSTATEIMAGEMASK(1);
    }
    size_t at = siblings.size();
    if (after == TVI_FIRST) {
        at = 0;
    } else if (after == TVI_SORT) {
        at = 0;
        // Stops at the first sibling that sorts later, so equal texts keep the order they came in:
        // "Orange" goes between "apple" and "pear", at 1. This needs the siblings to be in order
        // already.
        while (at < siblings.size() && CompareNoCase(siblings[at]->text, node->text) <= 0) {
            ++at;
        }
    } else if (after && after != TVI_LAST) {
        Node* prev = Valid(after);
        if (!prev || prev->parent != parentNode) {
            at = siblings.size();  // not a sibling: as the tree view does, append
        } else {
            auto it =
                std::find_if(siblings.begin(), siblings.end(), [&](auto& n) { return n.get() == prev; });
            at = static_cast<size_t>(it - siblings.begin()) + 1;
        }
    }
    // Taken before the move, which leaves the unique_ptr empty.
    Node* raw = node.get();
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
    live_.insert(raw);
    UpdateScroll();
    Invalidate();
    return H(raw);
}

void CTreeCtrl::DeleteNode(Node* node) {
    // Children go first, each with its own notification, then the item itself.
    while (!node->children.empty()) {
        // Taking the last child each time means the erase below has no siblings to shift.
        DeleteNode(node->children.back().get());
    }
    // Sent while the node is still whole and in live_, so the parent can read the item's text and
    // data through its handle, to free what the data points to, say.
    Notify(TVN_DELETEITEMW, 0, node, nullptr);
    if (selected_ == node) {
        // The selection ends here without TVN_SELCHANGINGW or TVN_SELCHANGEDW.
        selected_ = nullptr;
    }
    // Leaves live_ before the memory goes. The erase below destroys the unique_ptr and with it the
    // node, which must not be used after that.
    live_.erase(node);
    auto& siblings = node->parent ? node->parent->children : roots_;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](auto& n) { return n.get() == node; }));
}

// Null means the whole tree, as TVI_ROOT does: a caller passing on the result of a failed search
// has to check it first, or it empties the tree.
BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
    if (item == TVI_ROOT || !item) {
        return DeleteAllItems();
    }
    Node* node = Valid(item);
    if (!node) {
        return FALSE;
    }
    DeleteNode(node);
    UpdateScroll();
    Invalidate();
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    while (!roots_.empty()) {
        DeleteNode(roots_.back().get());
    }
    topRow_ = 0;
    UpdateScroll();
    Invalidate();
    return TRUE;
}

// Counts the items in closed branches too, unlike the size of VisibleRows.
UINT CTreeCtrl::GetCount() const {
    return static_cast<UINT>(live_.size());
}

// An unknown handle and an item without text give the same empty string.
std::wstring CTreeCtrl::GetItemText(HTREEITEM item) const {
    Node* node = Valid(item);
    return node ? node->text : std::wstring();
}
BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text) {
    TVITEMW tv{TVIF_TEXT | TVIF_HANDLE, item, 0, 0, const_cast<LPWSTR>(text), 0, 0, 0, 0, 0};
    return SetItem(&tv);
}
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    Node* node = Valid(item);
    return node ? static_cast<DWORD_PTR>(node->data) : 0;
}
// The data is not drawn, so nothing is repainted.
BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    Node* node = Valid(item);
    if (!node) {
        return FALSE;
    }
    node->data = static_cast<LPARAM>(data);
    return TRUE;
}
BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    Node* node = Valid(item);
    if (!node) {
        return FALSE;
    }
    image = node->image;
    selectedImage = node->selectedImage;
    return TRUE;
}
BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
    Node* node = Valid(item);
    if (!node) {
        return FALSE;
    }
    if (node->image == image && node->selectedImage == selectedImage) {
        return TRUE;
    }
    node->image = image;
    node->selectedImage = selectedImage;
    // Only the item's row changes: a blinking alarm image repaints its row, not the whole tree and
    // the panel's background under it. A row hidden in a collapsed parent shows nothing.
    RECT row;
    if (GetItemRect(item, &row, FALSE)) {
        InvalidateRect(&row);
    }
    return TRUE;
}
// The selected bit is worked out from selected_ on each call, then cut to the mask with the rest.
UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
    Node* node = Valid(item);
    if (!node) {
        return 0;
    }
    return (node->state | (node == selected_ ? TVIS_SELECTED : 0)) & mask;
}
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
    Node* node = Valid(item);
    if (!node) {
        return FALSE;
    }
    if (mask & TVIS_EXPANDED) {
        // Goes through ExpandNode, not straight to the bit, so that closing a branch also moves a
        // selection out of it. The parent is not told.
        ExpandNode(node, (state & TVIS_EXPANDED) ? TVE_EXPAND : TVE_COLLAPSE, false);
    }
    // Bits outside the mask stay as they are. Ticking an open item with state 0x1020 uses the mask
    // 0xF000 and the state 0x2000: 0x0020 is kept and 0x2000 added, giving 0x2020. The selection
    // is changed through Select, so its bit is left out.
    const UINT kept = mask & ~(TVIS_EXPANDED | TVIS_SELECTED);
    node->state = (node->state & ~kept) | (state & kept);
    Invalidate();
    return TRUE;
}
// The state image index sits from bit 12 up: 0x2000 >> 12 is 2, ticked, and 0x1000 gives 1, empty.
// An unknown handle reads as unticked.
BOOL CTreeCtrl::GetCheck(HTREEITEM item) const {
    return ((GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2) ? TRUE : FALSE;
}
BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check) {
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK);
}

BOOL CTreeCtrl::GetItem(TVITEMW* item) const {
    Node* node = item ? Valid(item->hItem) : nullptr;
    if (!node) {
        return FALSE;
    }
    if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // The size counts the terminator: with 4, "Pump" comes back as "Pum".
        const size_t n = std::min<size_t>(node->text.size(), static_cast<size_t>(item->cchTextMax - 1));
        node->text.copy(item->pszText, n);
        item->pszText[n] = 0;
    }
    if (item->mask & TVIF_IMAGE)
        item->iImage = node->image;
    if (item->mask & TVIF_SELECTEDIMAGE)
        item->iSelectedImage = node->selectedImage;
    if (item->mask & TVIF_PARAM)
        item->lParam = node->data;
    if (item->mask & TVIF_STATE)
        item->state = GetItemState(item->hItem, item->stateMask);
    return TRUE;
}

BOOL CTreeCtrl::SetItem(const TVITEMW* item) {
    return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    return roots_.empty() ? nullptr : H(roots_.front().get());
}
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
    Node* node = Valid(item);
    return node && node->parent ? H(node->parent) : nullptr;
}
// Null and TVI_ROOT give the first root, so a walk over the whole tree can start from either.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    if (item == TVI_ROOT || !item) {
        return GetRootItem();
    }
    Node* node = Valid(item);
    return node && !node->children.empty() ? H(node->children.front().get()) : nullptr;
}
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    return GetNextItem(item, TVGN_NEXT);
}
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
    return GetNextItem(item, TVGN_PREVIOUS);
}
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
    // These four do not need a known item here: root and caret ignore the handle, and the other
    // two check it themselves.
    switch (code) {
        case TVGN_ROOT:
            return GetRootItem();
        case TVGN_CARET:
            return selected_ ? H(selected_) : nullptr;
        case TVGN_CHILD:
            return GetChildItem(item);
        case TVGN_PARENT:
            return GetParentItem(item);
        default:
            break;
    }
    Node* node = Valid(item);
    if (!node) {
        return nullptr;
    }
    const auto& siblings = node->parent ? node->parent->children : roots_;
    // A node does not know its own place, so one step to a sibling searches the list from its
    // start; walking a long list this way costs the square of its length.
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& n) { return n.get() == node; });
    if (code == TVGN_NEXT) {
        return it + 1 < siblings.end() ? H((it + 1)->get()) : nullptr;
    }
    if (code == TVGN_PREVIOUS) {
        return it > siblings.begin() ? H((it - 1)->get()) : nullptr;
    }
    return nullptr;
}
HTREEITEM CTreeCtrl::GetSelectedItem() const {
    return selected_ ? H(selected_) : nullptr;
}
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
    Node* node = Valid(item);
    return node && !node->children.empty();
}

// Null clears the selection. Choosing the selected item again succeeds without telling the parent.
// Nothing is changed until the parent has answered, so a refusal leaves the tree as it was.
bool CTreeCtrl::Select(Node* node, UINT action) {
    if (node == selected_) {
        return true;
    }
    if (Notify(TVN_SELCHANGINGW, action, selected_, node)) {
        return false;  // the parent refused
    }
    Node* old = selected_;
    selected_ = node;
    // Opens the branches above the item but not the item itself; ExpandNode relies on that when it
    // moves the selection to the item it has just closed.
    for (Node* p = node ? node->parent : nullptr; p; p = p->parent) {
        p->state |= TVIS_EXPANDED;  // a selected item is shown
    }
    Invalidate();
    // With nothing selected before, old is null, which live_ does not hold, and the notification
    // carries an empty old item.
    Notify(TVN_SELCHANGEDW, action, live_.count(old) ? old : nullptr, node);
    return true;
}

// The message's handler also scrolls the item into view, which Select alone does not.
BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
}

// Returns true when the item ends in the wanted state, also when it was there already, and false
// when the parent refused or the code names no action.
bool CTreeCtrl::ExpandNode(Node* node, UINT code, bool notify) {
    const bool expanded = node->state & TVIS_EXPANDED;
    bool want = expanded;
    // The low two bits hold the action; flags above them, such as TVE_COLLAPSERESET, are dropped.
    switch (code & 0x3) {
        case TVE_EXPAND:
            want = true;
            break;
        case TVE_COLLAPSE:
            want = false;
            break;
        case TVE_TOGGLE:
            want = !expanded;
            break;
        default:
            return false;
    }
    if (want == expanded) {
        return true;
    }
    const UINT action = want ? TVE_EXPAND : TVE_COLLAPSE;
    // Only the user's expansions are announced; the program's are not (as TVM_EXPAND).
    if (notify && Notify(TVN_ITEMEXPANDINGW, action, nullptr, node)) {
        return false;
    }
    // Set before the selection is moved, so that a parent told of the new selection already finds
    // the branch in its new state.
    node->state = want ? (node->state | TVIS_EXPANDED) : (node->state & ~TVIS_EXPANDED);
    if (!want && selected_) {
        for (Node* p = selected_->parent; p; p = p->parent) {
            if (p == node) {
                Select(node, TVC_UNKNOWN);  // a hidden selection moves to the collapsed item
                break;
            }
        }
    }
    // Closing a branch takes rows away, and topRow_ may now lie too far down.
    UpdateScroll();
    if (notify) {
        Notify(TVN_ITEMEXPANDEDW, action, nullptr, node);
    }
    Invalidate();
    return true;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
    return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
}

// Opens the branches above the item without telling the parent, then scrolls no further than
// needed: an item above the view becomes its first row, one below it the last. With 10 rows a page
// and topRow_ 0, row 14 sets topRow_ to 5, showing rows 5 to 14.
BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
    Node* node = Valid(item);
    if (!node) {
        return FALSE;
    }
    for (Node* p = node->parent; p; p = p->parent) {
        p->state |= TVIS_EXPANDED;
    }
    // Built after the branches are opened, or the item might not be in the list.
    const auto rows = VisibleRows();
    CRect client;
    GetClientRect(&client);
    const int perPage = std::max(1, client.Height() / RowHeight());
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        if (rows[i].node == node) {
            if (i < topRow_)
                topRow_ = i;
            if (i >= topRow_ + perPage)
                topRow_ = i - perPage + 1;
        }
    }
    Invalidate();
    return TRUE;
}

// An item comes right before its open children, so its index is its row number, counted from the
// top of the tree and not of the view. The list is made anew on each call and its pointers last
// only until an item is deleted.
std::vector<CTreeCtrl::Row> CTreeCtrl::VisibleRows() const {
    std::vector<Row> rows;
    std::vector<std::pair<const std::vector<std::unique_ptr<Node>>*, int>> stack;
    // A lambda cannot name itself, so it is handed to itself to go down a level.
    auto walk = [&](auto&& self, const std::vector<std::unique_ptr<Node>>& list, int depth) -> void {
        for (const auto& n : list) {
            rows.push_back({n.get(), depth});
            if ((n->state & TVIS_EXPANDED) && !n->children.empty()) {
                self(self, n->children, depth + 1);
            }
        }
    };
    walk(walk, roots_, 0);
    return rows;
}

// All rows share one height, which lets a position be turned into a row by division. It is the
// font's height plus 3, raised to fit the icons and to 16: a font of 15 gives 18, with icons 32
// high 33.
int CTreeCtrl::RowHeight() const {
    int h = QFontMetrics(GetWidget() ? GetWidget()->font() : zui::detail::DefaultGuiFont()).height() + 3;
    int cx = 0, cy = 0;
    if (images_ && images_->GetIconSize(&cx, &cy)) {
        h = std::max(h, cy + 1);
    }
    return std::max(h, 16);
}

// Where the label starts, after the indent, check box and icon. At depth 1 with TVS_LINESATROOT,
// check boxes and icons 16 wide: 2 * 19 + 2 = 40, plus 16 is 56, plus 19 is 75. HitTest and Paint
// add up the same widths, so a change here has to be made there as well.
int CTreeCtrl::LabelLeft(int depth) const {
    const bool rootButtons = GetStyle() & TVS_LINESATROOT;
    int x = (depth + (rootButtons ? 1 : 0)) * kIndent + 2;
    if (GetStyle() & TVS_CHECKBOXES)
        x += 16;
    int cx = 0, cy = 0;
    if (images_ && images_->GetIconSize(&cx, &cy))
        x += cx + 3;
    return x;
}

int CTreeCtrl::TextWidth(const Node* node) const {
    const QFontMetrics fm(GetWidget() ? GetWidget()->font() : zui::detail::DefaultGuiFont());
    // The extra pixels hold the gap of 2 that Paint leaves before the text.
    return fm.horizontalAdvance(QString::fromStdWString(node->text)) + 4;
}

// An item scrolled out of view still succeeds, with a rectangle above or below the client area.
// Only an unknown item, a null rectangle or a closed branch fails.
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const {
    Node* node = Valid(item);
    if (!node || !rect) {
        return FALSE;
    }
    const auto rows = VisibleRows();
    CRect client;
    GetClientRect(&client);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        if (rows[i].node == node) {
            const int top = (i - topRow_) * RowHeight();
            if (textOnly) {
                const int left = LabelLeft(rows[i].depth);
                *rect = RECT{left, top, left + TextWidth(node), top + RowHeight()};
            } else {
                *rect = RECT{0, top, client.right, top + RowHeight()};
            }
            return TRUE;
        }
    }
    return FALSE;  // hidden in a collapsed parent
}

HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const {
    TVHITTESTINFO info{point, 0, nullptr};
    HTREEITEM item = HitTest(&info);
    if (flags) {
        *flags = info.flags;
    }
    return item;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* info) const {
    if (!info) {
        return nullptr;
    }
    CRect client;
    GetClientRect(&client);
    info->hItem = nullptr;
    const POINT p = info->pt;
    // Outside the client area two flags may be set together, such as above and to the left.
    if (p.y < 0 || p.y >= client.bottom || p.x < 0 || p.x >= client.right) {
        info->flags = (p.y < 0 ? TVHT_ABOVE : 0) | (p.y >= client.bottom ? TVHT_BELOW : 0) |
                      (p.x < 0 ? TVHT_TOLEFT : 0) | (p.x >= client.right ? TVHT_TORIGHT : 0);
        return nullptr;
    }
    const auto rows = VisibleRows();
    // With rows of 18 and topRow_ 5, a y of 40 is the third row on screen: 40 / 18 = 2, and 2 + 5
    // = 7.
    const int index = p.y / RowHeight() + topRow_;
    if (index >= static_cast<int>(rows.size())) {
        info->flags = TVHT_NOWHERE;
        return nullptr;
    }
    const Row& row = rows[index];
    info->hItem = H(row.node);
    // Left to right: indent, button, state image, icon, label, right of the label.
    const bool rootButtons = GetStyle() & TVS_LINESATROOT;
    // The button's column lies one level left of where the item's content starts: with
    // TVS_LINESATROOT it begins at 0 for a root and at 19 for its child. Without that style a root
    // gets -19, off the client area.
    const int buttonLeft = (row.depth + (rootButtons ? 1 : 0) - 1) * kIndent;
    int x = buttonLeft + kIndent + 2;
    if (p.x < buttonLeft) {
        info->flags = TVHT_ONITEMINDENT;
    } else if (p.x < x) {
        // The whole column counts as the button, not just the small box drawn in it; an item
        // without children has no button, and its column is indent.
        info->flags = (GetStyle() & TVS_HASBUTTONS) && !row.node->children.empty() ? TVHT_ONITEMBUTTON
                                                                                   : TVHT_ONITEMINDENT;
    } else if ((GetStyle() & TVS_CHECKBOXES) && p.x < x + 16) {
        info->flags = TVHT_ONITEMSTATEICON;
    } else {
        // Past the check box, what is left before the label is the icon; without an image list the
        // label starts right there and nothing is reported as icon.
        const int label = LabelLeft(row.depth);
        if (p.x < label) {
            info->flags = TVHT_ONITEMICON;
        } else if (p.x < label + TextWidth(row.node)) {
            info->flags = TVHT_ONITEMLABEL;
        } else {
            info->flags = TVHT_ONITEMRIGHT;
        }
    }
    return info->hItem;
}

// Keeps just the pointer and hands back the old one; the tree deletes neither, so a list has to
// live as long as it is set here.
CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind) {
    CImageList*& slot = kind == TVSIL_STATE ? stateImages_ : images_;
    CImageList* old = slot;
    slot = list;
    Invalidate();
    return old;
}
CImageList* CTreeCtrl::GetImageList(int kind) const {
    return kind == TVSIL_STATE ? stateImages_ : images_;
}
COLORREF CTreeCtrl::SetBkColor(COLORREF colour) {
    // The swap leaves the old colour in the parameter, which is then returned. CLR_NONE stands for
    // the system's colour.
    std::swap(bk_, colour);
    Invalidate();
    return colour;
}
COLORREF CTreeCtrl::SetTextColor(COLORREF colour) {
    std::swap(text_, colour);
    Invalidate();
    return colour;
}

int CTreeCtrl::RowsPerPage() const {
    CRect client;
    GetClientRect(&client);
    // Counts whole rows, so a height of 100 with rows of 18 gives 5. At least 1, so that scrolling
    // still has a page in a client area lower than a row.
    return std::max(1, client.Height() / RowHeight());
}

CRect CTreeCtrl::ScrollBar() const {
    CRect client;
    GetClientRect(&client);
    return zui::detail::RowScrollBarRect(client, static_cast<int>(VisibleRows().size()), RowsPerPage());
}

void CTreeCtrl::UpdateScroll() {
    const int rows = static_cast<int>(VisibleRows().size());
    const int perPage = RowsPerPage();
    // The last page is the furthest it goes: with 12 rows and 5 a page, topRow_ stays within 0 to
    // 7; with fewer rows than a page it is 0.
    topRow_ = std::clamp(topRow_, 0, std::max(0, rows - perPage));
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    // When all rows fit, the zeros left in the structure give a bar without a range. Otherwise the
    // maximum is the last row's index, 11 for 12 rows.
    if (rows > perPage) {
        info.nMax = rows - 1;
        info.nPage = static_cast<UINT>(perPage);
        info.nPos = topRow_;
    }
    SetScrollInfo(SB_VERT, &info, FALSE);
}

void CTreeCtrl::Paint(CDC& dc) {
    // Select, EnsureVisible and the wheel change the rows or topRow_ without calling this, so the
    // position is put in range before it is used below.
    UpdateScroll();
    // A DC of another window or a memory DC starts with no font of the tree's own.
    if (QPainter* painter = dc.GetPainter()) {
        painter->setFont(GetWidget()->font());
    }
    CRect client;
    GetClientRect(&client);
    // Rows outside the painted region (a changed row's, say) are neither measured nor drawn.
    QRect painted(client.left, client.top, client.Width(), client.Height());
    if (const QPainter* painter = dc.GetPainter(); painter && painter->hasClipping()) {
        painted = painter->clipBoundingRect().toAlignedRect();
    }
    const COLORREF window =
        IsWindowEnabled() ? (bk_ == CLR_NONE ? GetSysColor(COLOR_WINDOW) : bk_) : GetSysColor(COLOR_BTNFACE);
    dc.FillSolidRect(&client, window);
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = dc.m_hDC;
    cd.nmcd.rc = client;
    const LRESULT pre = NotifyParent(&cd.nmcd.hdr, NM_CUSTOMDRAW);
    // The parent has drawn the tree itself: no rows, scroll bar or border follow.
    if (pre & CDRF_SKIPDEFAULT) {
        return;
    }
    const auto rows = VisibleRows();
    const int h = RowHeight();
    dc.SetBkMode(TRANSPARENT);
    // Goes on to the first row that starts below the client area, so a last row that is only
    // partly in view is drawn too.
    for (int i = topRow_; i < static_cast<int>(rows.size()) && (i - topRow_) * h < client.bottom; ++i) {
        const Row& row = rows[i];
        const int top = (i - topRow_) * h;
        if (top + h <= painted.top() || top > painted.bottom()) {
            continue;
        }
        const bool sel = row.node == selected_;
        const bool focus = sel && GetWidget() && GetWidget()->hasFocus();
        CRect label(LabelLeft(row.depth), top, LabelLeft(row.depth) + TextWidth(row.node), top + h);
        NMTVCUSTOMDRAW item{};
        item.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        item.nmcd.hdc = dc.m_hDC;
        item.nmcd.rc = CRect(0, top, client.right, top + h);
        item.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(row.node);
        item.nmcd.uItemState = (sel ? CDIS_SELECTED : 0) | (focus ? CDIS_FOCUS : 0);
        item.nmcd.lItemlParam = row.node->data;
        // The colours are filled in before the parent is asked, since it may change them in the
        // structure; the drawing below reads them from there.
        item.clrText = sel ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                           : (text_ == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : text_);
        item.clrTextBk = sel ? GetSysColor(COLOR_HIGHLIGHT) : window;
        item.iLevel = row.depth;
        LRESULT itemResult = CDRF_DODEFAULT;
        if (pre & CDRF_NOTIFYITEMDRAW) {
            itemResult = NotifyParent(&item.nmcd.hdr, NM_CUSTOMDRAW);
        }
        if (!(itemResult & CDRF_SKIPDEFAULT)) {
            const int buttonLeft = (row.depth + ((GetStyle() & TVS_LINESATROOT) ? 1 : 0) - 1) * kIndent;
            // A root without TVS_LINESATROOT has a negative column and gets no button.
            if ((GetStyle() & TVS_HASBUTTONS) && !row.node->children.empty() && buttonLeft >= 0) {
                // A box of 9 in the middle of the column of 19, so 5 pixels in. The bar across
                // makes a minus; a closed item gets the upright bar too, making a plus.
                CRect box(buttonLeft + (kIndent - 9) / 2, top + (h - 9) / 2, 0, 0);
                box.right = box.left + 9;
                box.bottom = box.top + 9;
                CBrush frame(GetSysColor(COLOR_BTNSHADOW));
                dc.FrameRect(&box, &frame);
                dc.FillSolidRect(box.left + 2, box.top + 4, 5, 1, 0);
                if (!(row.node->state & TVIS_EXPANDED)) {
                    dc.FillSolidRect(box.left + 4, box.top + 2, 1, 5, 0);
                }
            }
            int x = buttonLeft + kIndent + 2;
            if (GetStyle() & TVS_CHECKBOXES) {
                CRect box(x + 1, top + (h - kBox) / 2, x + 1 + kBox, top + (h - kBox) / 2 + kBox);
                CBrush frame(GetSysColor(COLOR_3DDKSHADOW));
                dc.FillSolidRect(&box, GetSysColor(COLOR_WINDOW));
                dc.FrameRect(&box, &frame);
                if ((row.node->state >> 12) == 2) {
                    CRect mark = box;
                    // Takes 3 off each side of the 13 pixel box, leaving a mark of 7 by 7.
                    mark.DeflateRect(3, 3);
                    dc.FillSolidRect(&mark, 0);
                }
                x += 16;
            }
            int cx = 0, cy = 0;
            if (images_ && images_->GetIconSize(&cx, &cy)) {
                // The overlay bits of the state have the same place in the draw flags, so they are
                // passed on unshifted.
                images_->Draw(&dc, sel ? row.node->selectedImage : row.node->image,
                              CPoint(x, top + (h - cy) / 2),
                              ILD_TRANSPARENT | (row.node->state & TVIS_OVERLAYMASK));
            }
            // The window colour is already there from the fill at the start, so a plain row needs
            // no second one.
            if (item.clrTextBk != window || sel) {
                CRect fill = label;
                if (GetStyle() & TVS_FULLROWSELECT)
                    fill.right = client.right;
                dc.FillSolidRect(&fill, item.clrTextBk);
            }
            dc.SetTextColor(item.clrText);
            CRect text = label;
            text.left += 2;
            if (row.node->state & TVIS_BOLD) {
                QFont bold = dc.GetPainter() ? dc.GetPainter()->font() : QFont();
                bold.setBold(true);
                if (dc.GetPainter())
                    dc.GetPainter()->setFont(bold);
            }
            dc.DrawText(row.node->text, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            // Puts the tree's font back, or the rows after a bold one would be bold as well.
            if (dc.GetPainter())
                dc.GetPainter()->setFont(GetWidget()->font());
            if (focus) {
                dc.DrawFocusRect(&label);
            }
        }
        // Looked at even when the parent skipped the default drawing, as the two answers can be
        // combined.
        if (itemResult & CDRF_NOTIFYPOSTPAINT) {
            item.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
            NotifyParent(&item.nmcd.hdr, NM_CUSTOMDRAW);
        }
    }
    zui::detail::PaintRowScrollBar(dc, ScrollBar(), topRow_, static_cast<int>(rows.size()), RowsPerPage());
    zui::detail::PaintBorder(dc, *this, client);
}

void CTreeCtrl::OnMouse(UINT message, CPoint point) {
    // The scroll bar is drawn inside the client area, so its clicks arrive here and have to be
    // caught before a row under it is hit.
    if (const CRect bar = ScrollBar(); bar.PtInRect(point)) {
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
            topRow_ = zui::detail::RowScrollBarClick(bar, topRow_, static_cast<int>(VisibleRows().size()),
                                                     RowsPerPage(), point.y);
            UpdateScroll();
            Invalidate();
        }
        return;
    }
    UINT flags = 0;
    Node* node = Valid(HitTest(point, &flags));
    NMHDR hdr{};
    switch (message) {
        case WM_LBUTTONDOWN:
            SetFocus();
            if (node && flags == TVHT_ONITEMBUTTON) {
                ExpandNode(node, TVE_TOGGLE, true);
            } else if (node && flags == TVHT_ONITEMSTATEICON) {
                // A click on the box ticks or clears it and leaves the selection alone.
                SetCheck(H(node), !GetCheck(H(node)));
            } else if (node && (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT))) {
                // The space right of the label selects only when whole rows are selectable.
                if (flags != TVHT_ONITEMRIGHT || (GetStyle() & TVS_FULLROWSELECT)) {
                    Select(node, TVC_BYMOUSE);
                }
            }
            // Told on the press, with the button still down: a parent that starts dragging the
            // item then gets the moves and the release wherever they end.
            NotifyParent(&hdr, NM_CLICK);
            break;
        case WM_LBUTTONDBLCLK:
            // A parent that answers non-zero has dealt with the double click, and the item is then
            // not opened or closed.
            if (!NotifyParent(&hdr, NM_DBLCLK) && node && (flags & TVHT_ONITEM)) {
                ExpandNode(node, TVE_TOGGLE, true);
            }
            break;
        case WM_RBUTTONUP:
            NotifyParent(&hdr, NM_RCLICK);
            break;
        default:
            break;
    }
}

void CTreeCtrl::Key(UINT vk) {
    const auto rows = VisibleRows();
    // Stays -1 without a selection: Down then goes to row 0, while Up does nothing.
    int at = -1;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        if (rows[i].node == selected_)
            at = i;
    }
    switch (vk) {
        case VK_UP:
            if (at > 0)
                Select(rows[at - 1].node, TVC_BYKEYBOARD);
            break;
        case VK_DOWN:
            if (at + 1 < static_cast<int>(rows.size()))
                Select(rows[at + 1].node, TVC_BYKEYBOARD);
            break;
        case VK_HOME:
            if (!rows.empty())
                Select(rows.front().node, TVC_BYKEYBOARD);
            break;
        case VK_END:
            if (!rows.empty())
                Select(rows.back().node, TVC_BYKEYBOARD);
            break;
        case VK_LEFT:
            // Left closes an open item first; on a closed one it goes up to the parent, so
            // pressing it again and again climbs to the root.
            if (selected_ && (selected_->state & TVIS_EXPANDED)) {
                ExpandNode(selected_, TVE_COLLAPSE, true);
            } else if (selected_ && selected_->parent) {
                Select(selected_->parent, TVC_BYKEYBOARD);
            }
            break;
        case VK_RIGHT:
            if (selected_ && !selected_->children.empty())
                ExpandNode(selected_, TVE_EXPAND, true);
            break;
        default:
            break;
    }
    // Read again here, because a parent told of the change may have deleted the item, which clears
    // selected_.
    if (selected_)
        EnsureVisible(H(selected_));
}

LRESULT CTreeCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            // With a DC in wParam the tree paints into it (off screen, say), else into itself.
            if (wParam) {
                if (CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam))) {
                    Paint(*dc);
                }
            } else {
                CPaintDC dc(this);
                Paint(dc);
            }
            return 0;
        case WM_ERASEBKGND:
            // Paint fills the whole background itself, so nothing is to be erased before it.
            return TRUE;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONUP:
            OnMouse(message, CPoint(lParam));
            return 0;
        case WM_MOUSEWHEEL: {
            const int rows = static_cast<int>(VisibleRows().size());
            // One notch is 120 and moves 3 rows; turning away from the user is positive and goes
            // up, so -240 moves 6 rows down. Paint then cuts the position to the last full page.
            topRow_ = std::clamp(topRow_ - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3, 0,
                                 std::max(0, rows - 1));
            Invalidate();
            return 0;
        }
        case WM_KEYDOWN:
            Key(static_cast<UINT>(wParam));
            return 0;
        case WM_GETDLGCODE:
            // Asks a dialog to leave the arrow keys and characters to the tree, rather than use
            // them to move between controls.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case TVM_SELECTITEM: {
            if (wParam != TVGN_CARET) {
                return FALSE;
            }
            // Null is a request to clear the selection, while a handle that is not in the tree is
            // refused, so the two are told apart.
            Node* node = lParam ? Valid(reinterpret_cast<HTREEITEM>(lParam)) : nullptr;
            if (lParam && !node) {
                return FALSE;
            }
            if (!Select(node, TVC_UNKNOWN)) {
                return FALSE;
            }
            if (node) {
                EnsureVisible(H(node));  // the caret item is scrolled into view
            }
            return TRUE;
        }
        case TVM_EXPAND: {
            Node* node = Valid(reinterpret_cast<HTREEITEM>(lParam));
            return node && ExpandNode(node, static_cast<UINT>(wParam), false) ? TRUE : FALSE;
        }
        case TVM_DELETEITEM:
            return DeleteItem(reinterpret_cast<HTREEITEM>(lParam));
        case TVM_GETCOUNT:
            return GetCount();
        case TVM_GETNEXTITEM:
            return reinterpret_cast<LRESULT>(
                GetNextItem(reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam)));
        case TVM_GETITEMRECT: {
            // The rectangle's first field carries the item in.
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect) {
                return FALSE;
            }
            // Has to be read before GetItemRect, which writes its result over the same memory.
            HTREEITEM item = *reinterpret_cast<HTREEITEM*>(rect);
            return GetItemRect(item, rect, static_cast<BOOL>(wParam));
        }
        case TVM_HITTEST:
            return reinterpret_cast<LRESULT>(HitTest(reinterpret_cast<TVHITTESTINFO*>(lParam)));
        case TVM_GETITEMW:
            return GetItem(reinterpret_cast<TVITEMW*>(lParam));
        case TVM_SETITEMW: {
            auto* item = reinterpret_cast<const TVITEMW*>(lParam);
            Node* node = item ? Valid(item->hItem) : nullptr;
            if (!node) {
                return FALSE;
            }
            if (item->mask & TVIF_TEXT)
                node->text = item->pszText ? item->pszText : L"";
            if (item->mask & TVIF_IMAGE)
                node->image = item->iImage;
            if (item->mask & TVIF_SELECTEDIMAGE)
                node->selectedImage = item->iSelectedImage;
            if (item->mask & TVIF_PARAM)
                node->data = item->lParam;
            // Uses SetItemState, so that opening and closing follow the same path as elsewhere and
            // only the bits in stateMask change.
            if (item->mask & TVIF_STATE)
                SetItemState(item->hItem, item->state, item->stateMask);
            Invalidate();
            return TRUE;
        }
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
