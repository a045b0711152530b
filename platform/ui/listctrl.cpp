/*
 * Implements a self-drawn list of rows and columns with check boxes, selection, sorting and two
 * scroll bars. Rows are in items_, columns in columns_, and a row's texts may be fewer than the
 * columns, the missing ones reading as empty. ColumnLeft, RowHeight and HeaderHeight feed both
 * painting and hit testing, so both follow the scroll position, which is topRow_ in rows and
 * leftStep_ in 16-pixel steps. Clicks, keys and callers change an existing row's state mainly
 * through ChangeState, which lets the parent refuse and then tells it the outcome.
 */
#include "platform/ui/listctrl.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>

#include "platform/ui/gdi.h"
#include "platform/ui/gdiobjects.h"
#include "platform/ui/rowscroll.h"

namespace {
// State image 2 means checked and 1 unchecked; 0 means the row has no check box state at all.
constexpr UINT kChecked = INDEXTOSTATEIMAGEMASK(2);
constexpr UINT kUnchecked = INDEXTOSTATEIMAGEMASK(1);
// Columns wider than the list move by this many pixels a step.
constexpr int kColumnStep = 16;
}  // namespace

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(0, L"SysListView32", L"", style, rect, parent, id);
}

// Takes the contents out of the list that this object replaces. Columns and rows are moved, states
// included, while the image list pointer is shared. The scroll position and anchor are not carried
// over, and a previous window of another type is ignored.
void CListCtrl::TakeOver(CWnd* previous) {
    if (auto* l = dynamic_cast<CListCtrl*>(previous)) {
        columns_ = std::move(l->columns_);
        items_ = std::move(l->items_);
        extended_ = l->extended_;
        images_ = l->images_;
    }
}

int CListCtrl::InsertColumn(int column, LPCWSTR heading, int format, int width, int) {
    if (column < 0) {
        return -1;
    }
    // A position past the end appends the column.
    column = std::min(column, GetColumnCount());
    const QFontMetrics fm(GetWidget() ? GetWidget()->font() : zui::detail::DefaultGuiFont());
    const std::wstring text = heading ? heading : L"";
    // A negative width asks for one that fits the heading plus 12 pixels; a width of 0 is kept as
    // 0.
    const int w = width >= 0 ? width : fm.horizontalAdvance(QString::fromStdWString(text)) + 12;
    columns_.insert(columns_.begin() + column, Column{text, w, format});
    for (Item& item : items_) {
        // Texts must stay under their columns. Inserting column 1 turns {a, b} into {a, empty, b};
        // a row with no text at or beyond that position needs nothing, since missing texts read as
        // empty.
        if (static_cast<int>(item.texts.size()) > column) {
            item.texts.insert(item.texts.begin() + column, std::wstring());
        }
    }
    Invalidate();
    return column;
}

BOOL CListCtrl::DeleteColumn(int column) {
    if (column < 0 || column >= GetColumnCount()) {
        return FALSE;
    }
    columns_.erase(columns_.begin() + column);
    for (Item& item : items_) {
        // The counterpart of the insertion: texts after the deleted column move left with their
        // columns, and shorter rows have nothing to remove.
        if (static_cast<int>(item.texts.size()) > column) {
            item.texts.erase(item.texts.begin() + column);
        }
    }
    Invalidate();
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const {
    return column >= 0 && column < GetColumnCount() ? columns_[column].width : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= GetColumnCount()) {
        return FALSE;
    }
    columns_[column].width = std::max(0, width);
    // Narrower columns can leave the list scrolled past its new end, so the step is brought back
    // into range: 50 steps with 20 shown allow at most 30.
    leftStep_ = std::clamp(leftStep_, 0, std::max(0, ColumnSteps() - ShownColumnSteps()));
    Invalidate();
    return TRUE;
}

int CListCtrl::InsertItem(int index, LPCWSTR text) {
    return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(UINT mask, int index, LPCWSTR text, UINT state, UINT stateMask, int image,
                          LPARAM data) {
    if (index < 0) {
        return -1;
    }
    // As with columns, an index past the end appends, and the answer is the position actually
    // used.
    index = std::min(index, GetItemCount());
    Item item;
    item.texts.push_back((mask & LVIF_TEXT) && text ? text : L"");
    if (mask & LVIF_PARAM)
        item.data = data;
    if (mask & LVIF_IMAGE)
        item.image = image;
    // With check boxes on, a new row starts out unchecked. This comes before the caller's state is
    // applied below, so that a state image passed in can replace it.
    if (extended_ & LVS_EX_CHECKBOXES)
        item.state |= kUnchecked;
    items_.insert(items_.begin() + index, item);
    // The anchor belongs to a row and not to a position, so it moves along when a row is inserted
    // at or before it.
    if (anchor_ >= index) {
        ++anchor_;
    }
    // Has to follow the insertion, as ChangeState works on a row in items_ and notifies the parent
    // about it. If the parent refuses the state, the row stays inserted without it.
    if ((mask & LVIF_STATE) && (stateMask & state)) {
        ChangeState(index, state, stateMask);
    }
    Invalidate();
    return index;
}

BOOL CListCtrl::DeleteItem(int index) {
    if (index < 0 || index >= GetItemCount()) {
        return FALSE;
    }
    // Sent while the row still exists, so that its lParam reaches the parent, which may want to
    // free what it refers to.
    NotifyItem(LVN_DELETEITEM, index, 0, 0, 0, 0, POINT{0, 0});
    items_.erase(items_.begin() + index);
    // The anchor is lost with its own row and moves up when an earlier one goes: anchor 4 with row
    // 2 deleted becomes 3.
    if (anchor_ == index)
        anchor_ = -1;
    else if (anchor_ > index)
        --anchor_;
    Invalidate();
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    if (items_.empty()) {
        return TRUE;
    }
    // A parent answering TRUE to LVN_DELETEALLITEMS does not want one notification per item.
    NMLISTVIEW nm{};
    nm.iItem = -1;
    const bool perItem = !NotifyParent(&nm.hdr, LVN_DELETEALLITEMS);
    // Works from the last row backwards. Each row is announced before it is removed, so the index
    // sent is valid at that moment and the rows before it have not moved.
    while (!items_.empty()) {
        if (perItem) {
            NotifyItem(LVN_DELETEITEM, static_cast<int>(items_.size()) - 1, 0, 0, 0, 0, POINT{0, 0});
        }
        items_.pop_back();
    }
    anchor_ = -1;
    topRow_ = 0;
    Invalidate();
    return TRUE;
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCWSTR text) {
    // Without columns a row still has its one text, subitem 0, hence the minimum of 1.
    if (index < 0 || index >= GetItemCount() || subItem < 0 || subItem >= std::max(1, GetColumnCount())) {
        return FALSE;
    }
    auto& texts = items_[index].texts;
    // Rows grow when a text is set: setting subitem 3 on a row with one text makes four, with 1
    // and 2 empty.
    if (static_cast<int>(texts.size()) <= subItem) {
        texts.resize(static_cast<size_t>(subItem) + 1);
    }
    texts[subItem] = text ? text : L"";
    Invalidate();
    return TRUE;
}

std::wstring CListCtrl::GetItemText(int index, int subItem) const {
    if (index < 0 || index >= GetItemCount() || subItem < 0) {
        return std::wstring();
    }
    const auto& texts = items_[index].texts;
    return subItem < static_cast<int>(texts.size()) ? texts[subItem] : std::wstring();
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
    return index >= 0 && index < GetItemCount() ? static_cast<DWORD_PTR>(items_[index].data) : 0;
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
    if (index < 0 || index >= GetItemCount()) {
        return FALSE;
    }
    items_[index].data = static_cast<LPARAM>(data);
    return TRUE;
}

UINT CListCtrl::GetItemState(int index, UINT mask) const {
    return index >= 0 && index < GetItemCount() ? items_[index].state & mask : 0;
}

void CListCtrl::NotifyItem(UINT code, int index, int subItem, UINT newState, UINT oldState, UINT changed,
                           POINT point) {
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.iSubItem = subItem;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.ptAction = point;
    // Notifications that concern no row, such as a column click with index -1, carry 0.
    nm.lParam = index >= 0 && index < GetItemCount() ? items_[index].data : 0;
    NotifyParent(&nm.hdr, code);
}

// Changes the bits in mask to those in state and keeps the rest. The index must be valid, as it is
// not checked here. For example, 0x1002 (unchecked, selected) with state 0x2000 and mask 0xF000
// becomes 0x2002. The answer is false when the parent refuses.
bool CListCtrl::ChangeState(int index, UINT state, UINT mask) {
    Item& item = items_[index];
    const UINT old = item.state;
    const UINT next = (old & ~mask) | (state & mask);
    // Nothing to change counts as success and sends no notifications, so callers may deselect rows
    // without first looking whether they were selected.
    if (next == old) {
        return true;
    }
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.uNewState = next;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = item.data;
    // Asked before any row is touched, so a refusal also leaves the other rows as they were.
    if (NotifyParent(&nm.hdr, LVN_ITEMCHANGING)) {
        return false;  // the parent refused
    }
    // In a single-selection list the other rows are deselected first, each with its own
    // notifications. The nested call does not come back here, because the state it sets has no
    // LVIS_SELECTED.
    if ((next & LVIS_SELECTED) && (GetStyle() & LVS_SINGLESEL)) {
        for (int i = 0; i < GetItemCount(); ++i) {
            if (i != index && (items_[i].state & LVIS_SELECTED)) {
                ChangeState(i, 0, LVIS_SELECTED);
            }
        }
    }
    // One row at most has the focus. The others lose the bit directly, without a notification,
    // unlike a lost selection.
    if (next & LVIS_FOCUSED) {
        for (int i = 0; i < GetItemCount(); ++i) {
            if (i != index && (items_[i].state & LVIS_FOCUSED)) {
                items_[i].state &= ~LVIS_FOCUSED;
            }
        }
    }
    // Indexed afresh instead of through item: a handler of the parent that inserted rows may have
    // moved the storage that item refers to.
    items_[index].state = next;
    NotifyItem(LVN_ITEMCHANGED, index, 0, next, old, LVIF_STATE, POINT{0, 0});
    Invalidate();
    return true;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    // Index -1 addresses all rows. The answer is then TRUE even if the parent refused some of
    // them.
    if (index == -1) {
        // All items.
        for (int i = 0; i < GetItemCount(); ++i) {
            ChangeState(i, state, mask);
        }
        return TRUE;
    }
    if (index < 0 || index >= GetItemCount()) {
        return FALSE;
    }
    return ChangeState(index, state, mask) ? TRUE : FALSE;
}

BOOL CListCtrl::GetCheck(int index) const {
    // Compares the whole state image field, so a row without a state image counts as not checked.
    return GetItemState(index, LVIS_STATEIMAGEMASK) == kChecked ? TRUE : FALSE;
}

BOOL CListCtrl::SetCheck(int index, BOOL check) {
    // The mask covers just the state image, so selection and focus stay as they are.
    return SetItemState(index, check ? kChecked : kUnchecked, LVIS_STATEIMAGEMASK);
}

// The search begins after start: -1 looks at the whole list, and passing each answer back in walks
// through the matches until -1 comes.
int CListCtrl::GetNextItem(int start, int flags) const {
    for (int i = start + 1; i < GetItemCount(); ++i) {
        // LVNI_ALL is 0 and would match no bit, so it is tested by itself. The other flags can be
        // compared with the state directly because LVNI_FOCUSED and LVNI_SELECTED have the values
        // of their LVIS counterparts.
        if (flags == LVNI_ALL || (items_[i].state & flags)) {
            return i;
        }
    }
    return -1;
}

UINT CListCtrl::GetSelectedCount() const {
    return static_cast<UINT>(
        std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.state & LVIS_SELECTED; }));
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    const DWORD old = extended_;
    extended_ = style;
    // Rows from before the check boxes were switched on get the unchecked image, while those with
    // an image keep it. Switching the style off does not clear the bits, so the checks return when
    // it is switched on again.
    if ((style & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
        for (Item& item : items_) {
            if (!(item.state & LVIS_STATEIMAGEMASK))
                item.state |= kUnchecked;
        }
    }
    Invalidate();
    return old;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int) {
    // The list is not owned here: the old pointer goes back to the caller and nothing is
    // destroyed.
    CImageList* old = images_;
    images_ = list;
    Invalidate();
    return old;
}

int CListCtrl::HeaderHeight() const {
    return (GetStyle() & LVS_NOCOLUMNHEADER) ? 0 : RowHeight() + 4;
}

int CListCtrl::RowHeight() const {
    // At least 16 pixels, which leaves room for the 13-pixel check box whatever the font.
    return std::max(
        16, QFontMetrics(GetWidget() ? GetWidget()->font() : zui::detail::DefaultGuiFont()).height() + 4);
}

// Gives the left edge in client pixels with scrolling applied: at step 2 with widths 50 and 80,
// column 1 starts at 50 - 32 = 18. Passing the column count gives the right edge of the last
// column.
int CListCtrl::ColumnLeft(int column) const {
    int x = -leftStep_ * kColumnStep;
    for (int i = 0; i < column && i < GetColumnCount(); ++i) {
        x += columns_[i].width;
    }
    return x;
}

BOOL CListCtrl::GetSubItemRect(int index, int subItem, int code, RECT* rect) const {
    if (!rect || index < 0 || index >= GetItemCount() || subItem < 0 ||
        subItem >= std::max(1, GetColumnCount())) {
        return FALSE;
    }
    // With a header of 23, rows of 19 and top row 5, row 7 starts at 23 + 2 * 19 = 61. Rows
    // scrolled off the top get a rectangle further up instead of a failure.
    const int top = HeaderHeight() + (index - topRow_) * RowHeight();
    int left = ColumnLeft(subItem);
    int right = left + (GetColumnCount() ? columns_[subItem].width : 0);
    // The label of the first column begins after the 16 pixels kept for the check box; Paint and
    // the hit test rely on the same 16.
    if (subItem == 0 && code == LVIR_LABEL && (extended_ & LVS_EX_CHECKBOXES)) {
        left += 16;
    }
    *rect = RECT{left, top, right, top + RowHeight()};
    return TRUE;
}

BOOL CListCtrl::GetItemRect(int index, RECT* rect, UINT code) const {
    if (!GetSubItemRect(index, 0, static_cast<int>(code), rect)) {
        return FALSE;
    }
    // The first call covered column 0; the bounds of a row reach to the end of the last column.
    if (code == LVIR_BOUNDS) {
        rect->right = ColumnLeft(GetColumnCount());
    }
    return TRUE;
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const {
    if (!info) {
        return -1;
    }
    // The results are set to a miss first, so each early return below leaves valid contents in the
    // caller's structure.
    info->iItem = -1;
    info->iSubItem = -1;
    info->flags = LVHT_NOWHERE;
    const POINT p = info->pt;
    const int y = p.y - HeaderHeight();
    // Negative values must be gone before the division, which rounds toward zero and would turn a
    // point in the header into the top row.
    if (p.x < 0 || y < 0) {
        return -1;
    }
    // With rows of 19 and top row 5, y 40 gives 40 / 19 + 5 = 7.
    const int index = y / RowHeight() + topRow_;
    if (index >= GetItemCount()) {
        return -1;
    }
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int left = ColumnLeft(c);
        if (p.x >= left && p.x < left + columns_[c].width) {
            info->iItem = index;
            info->iSubItem = c;
            info->flags = (c == 0 && (extended_ & LVS_EX_CHECKBOXES) && p.x < left + 16)
                              ? LVHT_ONITEMSTATEICON
                              : LVHT_ONITEMLABEL;
            return index;
        }
    }
    return -1;  // right of the last column
}

int CListCtrl::HitTest(POINT point, UINT* flags) const {
    LVHITTESTINFO info{point, 0, -1, -1, 0};
    SubItemHitTest(&info);
    // A plain hit test reports the whole row's label for any column.
    if (info.iItem >= 0 && info.iSubItem > 0) {
        info.flags = LVHT_ONITEMLABEL;
    }
    if (flags) {
        *flags = info.flags;
    }
    return info.iItem;
}

BOOL CListCtrl::EnsureVisible(int index, BOOL) {
    if (index < 0 || index >= GetItemCount()) {
        return FALSE;
    }
    CRect client;
    GetClientRect(&client);
    // At least one row, so that a very low window still scrolls to the row asked for.
    const int perPage = std::max(1, (client.Height() - HeaderHeight()) / RowHeight());
    // Scrolls no further than necessary. A row above becomes the top one and a row below becomes
    // the last: with 10 rows per page and top row 0, row 12 gives top row 3, which shows 3 to 12.
    if (index < topRow_)
        topRow_ = index;
    if (index >= topRow_ + perPage)
        topRow_ = index - perPage + 1;
    Invalidate();
    return TRUE;
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    if (!compare) {
        return FALSE;
    }
    // The comparison sees the rows' data values, not their indexes or texts. The stable sort keeps
    // equal rows in order, so sorting by one key and then another leaves the first order within
    // equal rows.
    std::stable_sort(items_.begin(), items_.end(), [&](const Item& a, const Item& b) {
        return compare(a.data, b.data, static_cast<LPARAM>(data)) < 0;
    });
    Invalidate();
    return TRUE;
}

int CListCtrl::RowsPerPage() const {
    CRect client;
    GetClientRect(&client);
    // The column scroll bar takes its height from the rows when it is shown. The minimum of 1
    // keeps the page size positive for the scroll bar arithmetic.
    return std::max(1, (client.Height() - HeaderHeight() - ColumnScrollBar().Height()) / RowHeight());
}

CRect CListCtrl::ScrollBar() const {
    CRect rows;
    GetClientRect(&rows);
    // The bar runs from below the header to above the column scroll bar; the minimum keeps its top
    // inside a window lower than the header.
    rows.top = std::min(rows.bottom, HeaderHeight());
    rows.bottom -= ColumnScrollBar().Height();
    return zui::detail::RowScrollBarRect(rows, GetItemCount(), RowsPerPage());
}

int CListCtrl::ColumnSteps() const {
    // ColumnLeft has the scroll offset taken off, so it is added back to get the full width, which
    // is then rounded up: 130 pixels make 9 steps.
    return (ColumnLeft(GetColumnCount()) + leftStep_ * kColumnStep + kColumnStep - 1) / kColumnStep;
}

int CListCtrl::ShownColumnSteps() const {
    CRect client;
    GetClientRect(&client);
    // Rounded down, so a step counts as shown when it fits completely.
    return std::max(1, client.Width() / kColumnStep);
}

// RowsPerPage and ScrollBar both call this, so it must not depend on either of them, or the calls
// would never end.
CRect CListCtrl::ColumnScrollBar() const {
    CRect client;
    GetClientRect(&client);
    // Counted in pixels: columns as wide as the list fit, whatever the steps round to.
    if (ColumnLeft(GetColumnCount()) + leftStep_ * kColumnStep <= client.Width()) {
        // An empty rectangle has height 0 and contains no point, so the callers need no separate
        // test for a hidden bar.
        return CRect(0, 0, 0, 0);
    }
    return zui::detail::RowScrollBarRect(client, ColumnSteps(), ShownColumnSteps(), true);
}

void CListCtrl::Paint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(IsWindowEnabled() ? COLOR_WINDOW : COLOR_BTNFACE));
    dc.SetBkMode(TRANSPARENT);
    const int hh = HeaderHeight();
    CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
    if (hh) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            CRect r(ColumnLeft(c), 0, ColumnLeft(c) + columns_[c].width, hh);
            dc.FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
            dc.FrameRect(&r, &shadow);
            r.DeflateRect(4, 0);
            dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
            dc.DrawText(columns_[c].text, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
    }
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = dc.m_hDC;
    cd.nmcd.rc = client;
    // Custom drawing starts with one question for the whole list; unless the parent answers with
    // CDRF_NOTIFYITEMDRAW, it is not asked about single rows.
    const LRESULT pre = NotifyParent(&cd.nmcd.hdr, NM_CUSTOMDRAW);
    const int h = RowHeight();
    // Goes on while a row's top edge is inside the window, so a row cut off at the bottom is still
    // painted.
    for (int i = topRow_; i < GetItemCount() && hh + (i - topRow_) * h < client.bottom; ++i) {
        const Item& item = items_[i];
        const bool sel = item.state & LVIS_SELECTED;
        CRect row(0, hh + (i - topRow_) * h, std::max(client.right, ColumnLeft(GetColumnCount())), 0);
        row.bottom = row.top + h;
        NMLVCUSTOMDRAW icd{};
        icd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        icd.nmcd.hdc = dc.m_hDC;
        icd.nmcd.rc = row;
        icd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
        icd.nmcd.uItemState = sel ? CDIS_SELECTED : 0;
        icd.nmcd.lItemlParam = item.data;
        // The colours are filled in before the parent is asked, and the drawing below reads them
        // back from icd, so the parent can change them in place.
        icd.clrText = sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
        icd.clrTextBk = sel ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_WINDOW);
        LRESULT r = CDRF_DODEFAULT;
        if (pre & CDRF_NOTIFYITEMDRAW) {
            r = NotifyParent(&icd.nmcd.hdr, NM_CUSTOMDRAW);
        }
        // The parent has drawn this row itself; text, check box and grid line are all left out.
        if (r & CDRF_SKIPDEFAULT) {
            continue;
        }
        // The window colour is already there from the fill at the start, so a row needs its own
        // background just when it is selected or the parent chose another colour.
        if (sel || icd.clrTextBk != GetSysColor(COLOR_WINDOW)) {
            CRect fill = row;
            if (!(extended_ & LVS_EX_FULLROWSELECT) && GetColumnCount())
                fill.right = columns_[0].width;
            dc.FillSolidRect(&fill, icd.clrTextBk);
        }
        dc.SetTextColor(icd.clrText);
        for (int c = 0; c < std::max(1, GetColumnCount()); ++c) {
            CRect cell;
            GetSubItemRect(i, c, LVIR_LABEL, &cell);
            if (c == 0 && (extended_ & LVS_EX_CHECKBOXES)) {
                // The label already starts 16 pixels in, so the box goes to its left: a label at
                // 16 puts it at 2 to 15. In a row of 19 the 13-pixel box is centred by starting 3
                // pixels down.
                CRect box(cell.left - 14, cell.top + (h - 13) / 2, cell.left - 1,
                          cell.top + (h - 13) / 2 + 13);
                CBrush frame(GetSysColor(COLOR_3DDKSHADOW));
                dc.FillSolidRect(&box, GetSysColor(COLOR_WINDOW));
                dc.FrameRect(&box, &frame);
                if ((item.state & LVIS_STATEIMAGEMASK) == kChecked) {
                    // The check mark is a filled square: 3 pixels off each side of 13 leave 7.
                    box.DeflateRect(3, 3);
                    dc.FillSolidRect(&box, 0);
                }
            }
            cell.DeflateRect(4, 0);
            // A list without columns still draws one text per row and has no format to look up.
            const int format = GetColumnCount() ? columns_[c].format : LVCFMT_LEFT;
            const UINT align = (format & LVCFMT_RIGHT)    ? DT_RIGHT
                               : (format & LVCFMT_CENTER) ? DT_CENTER
                                                          : DT_LEFT;
            dc.DrawText(GetItemText(i, c), &cell,
                        DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
        }
        if (extended_ & LVS_EX_GRIDLINES) {
            dc.FillSolidRect(row.left, row.bottom - 1, row.Width(), 1, GetSysColor(COLOR_3DLIGHT));
        }
    }
    // The scroll bars and the border come last, on top of rows that may reach under them.
    zui::detail::PaintRowScrollBar(dc, ScrollBar(), topRow_, GetItemCount(), RowsPerPage());
    zui::detail::PaintRowScrollBar(dc, ColumnScrollBar(), leftStep_, ColumnSteps(), ShownColumnSteps());
    zui::detail::PaintBorder(dc, *this, client);
}

void CListCtrl::OnMouse(UINT message, CPoint point) {
    // The scroll bars are tested first, then the header, then the rows. Each of the first two
    // returns after a hit, so scrolling or clicking a heading never changes the selection.
    if (const CRect bar = ColumnScrollBar(); bar.PtInRect(point)) {
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
            leftStep_ =
                zui::detail::RowScrollBarClick(bar, leftStep_, ColumnSteps(), ShownColumnSteps(), point.x);
            Invalidate();
        }
        return;
    }
    if (const CRect bar = ScrollBar(); bar.PtInRect(point)) {
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
            topRow_ = zui::detail::RowScrollBarClick(bar, topRow_, GetItemCount(), RowsPerPage(), point.y);
            Invalidate();
        }
        return;
    }
    if (point.y < HeaderHeight()) {
        // A heading click is reported on release and carries the column in the subitem with item
        // -1. The list does not sort itself; the parent does so through SortItems.
        if (message == WM_LBUTTONUP && !(GetStyle() & LVS_NOSORTHEADER)) {
            for (int c = 0; c < GetColumnCount(); ++c) {
                if (point.x >= ColumnLeft(c) && point.x < ColumnLeft(c) + columns_[c].width) {
                    NotifyItem(LVN_COLUMNCLICK, -1, c, 0, 0, 0, point);
                }
            }
        }
        return;
    }
    LVHITTESTINFO info{point, 0, -1, -1, 0};
    SubItemHitTest(&info);
    NMITEMACTIVATE act{};
    act.iItem = info.iItem;
    act.iSubItem = info.iSubItem;
    act.ptAction = point;
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            SetFocus();
            if (info.iItem < 0) {
                // A left press on empty space clears the selection, while a right press there
                // leaves it alone.
                if (message == WM_LBUTTONDOWN)
                    SetItemState(-1, 0, LVIS_SELECTED);
                break;
            }
            // A press on the check box toggles it and stops, so neither the selection nor the
            // anchor changes.
            if (info.flags == LVHT_ONITEMSTATEICON && message == WM_LBUTTONDOWN) {
                SetCheck(info.iItem, !GetCheck(info.iItem));
                break;
            }
            // Without Ctrl the other rows are deselected first; with Ctrl the pressed row joins
            // them. The right button takes the same path, so a right press on one of several
            // selected rows leaves just that one.
            if (!(GetKeyState(VK_CONTROL) & 0x8000)) {
                for (int i = 0; i < GetItemCount(); ++i) {
                    if (i != info.iItem)
                        ChangeState(i, 0, LVIS_SELECTED);
                }
            }
            ChangeState(info.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            anchor_ = info.iItem;
            break;
        case WM_LBUTTONUP:
            // Sent for empty space as well, with item -1, so the parent has to check the index.
            NotifyParent(&act.hdr, NM_CLICK);
            break;
        case WM_LBUTTONDBLCLK:
            NotifyParent(&act.hdr, NM_DBLCLK);
            break;
        case WM_RBUTTONUP:
            NotifyParent(&act.hdr, NM_RCLICK);
            break;
        default:
            break;
    }
}

LRESULT CListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND:
            return TRUE;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            OnMouse(message, CPoint(lParam));
            return 0;
        case WM_MOUSEWHEEL:
            // One wheel notch moves three rows: top row 5 with a delta of 120 becomes 2. The upper
            // limit lets the last row scroll up to the top.
            topRow_ = std::clamp(topRow_ - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3, 0,
                                 std::max(0, GetItemCount() - 1));
            Invalidate();
            return 0;
        case WM_KEYDOWN: {
            NMHDR hdr{};
            (void)hdr;
            // Despite its name this is the first selected row, or -1 when none is selected; the
            // arrow keys start from there.
            const int focus = GetNextItem(-1, LVNI_SELECTED);
            int next = focus;
            if (wParam == VK_DOWN)
                next = std::min(focus + 1, GetItemCount() - 1);
            if (wParam == VK_UP)
                next = std::max(focus - 1, 0);
            // Nothing happens for other keys or at either end of the list. With no selection, Down
            // goes from -1 to row 0; in an empty list it stays at -1.
            if (next != focus && next >= 0) {
                // The old selection is cleared before the new row is selected, since in a list
                // with multiple selection both would otherwise remain selected.
                SetItemState(-1, 0, LVIS_SELECTED);
                SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                EnsureVisible(next, FALSE);
            }
            return 0;
        }
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
