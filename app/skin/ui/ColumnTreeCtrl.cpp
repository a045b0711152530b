/*
 * Builds a tree with columns out of a static control that holds a tree, a header and a small
 * second header over the tree's vertical scroll bar. A tree item keeps its column texts in one
 * string, parted by newlines, and the tree's custom-draw notifications let DrawColumns paint over
 * the row with the texts in their cells. The header is the source of the column widths: changes
 * there are copied into the width table, and RepositionControls then places the children.
 * Horizontal scrolling moves the child windows themselves by a shared offset. A further tree class
 * passes tool tip questions on to a sink.
 */
#include "app/skin/ui/ColumnTreeCtrl.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/TextConv.h"

void GetTreeItemText(std::wstring& text, HWND tree, HTREEITEM item) {
    // Read again into a buffer twice as large while the text fills the buffer.
    for (size_t size = 256; size <= (size_t{1} << 24); size *= 2) {
        // The zero fill makes a query that writes nothing come out as an empty text.
        std::vector<WCHAR> buffer(size, L'\0');
        TVITEMW query{};
        query.mask = TVIF_TEXT;
        query.hItem = item;
        query.pszText = buffer.data();
        query.cchTextMax = static_cast<int>(size);
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
        text.assign(buffer.data());
        // A text that fills the buffer may have been cut, and the two cases look alike. So 255
        // characters in a buffer of 256 are read again with 512, while 254 are accepted at once.
        // The doubling stops at 2^24 characters.
        if (text.size() != size - 1) {
            return;
        }
    }
}

BOOL CColumnTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CStatic::Create(L"", style, rect, parent, id)) {
        return FALSE;
    }
    CreateControls();
    return TRUE;
}

void CColumnTreeCtrl::PreSubclassWindow() {
    CreateControls();
}

void CColumnTreeCtrl::CreateControls() {
    // Both Create and PreSubclassWindow lead here, so a later call must leave the existing
    // children alone.
    if (tree_.GetSafeHwnd()) {
        return;
    }
    const CRect none(0, 0, 0, 0);
    // The children start empty and get their places from UpdateColumns below. The tree has no
    // horizontal bar of its own, because this control scrolls it by moving its window.
    tree_.Create(WS_CHILD | WS_VISIBLE | TVS_NOHSCROLL | TVS_NOTOOLTIPS, none, this, kTreeID);
    header_.Create(WS_CHILD | WS_VISIBLE | HDS_FULLDRAG | HDS_BUTTONS, none, this, kHeaderID);
    spareHeader_.Create(WS_CHILD, none, this, kSpareHeaderID);
    scroll_.Create(WS_CHILD | SBS_BOTTOMALIGN, none, this, kScrollID);
    const auto font = static_cast<WPARAM>(tree_.SendMessage(WM_GETFONT));
    header_.SendMessage(WM_SETFONT, font, TRUE);
    spareHeader_.SendMessage(WM_SETFONT, font, TRUE);
    // RepositionControls, reached through UpdateColumns, needs the header's height, so it is found
    // first.
    LayoutHeader();
    offset_ = 0;
    UpdateColumns();
}

void CColumnTreeCtrl::LayoutHeader() {
    CRect client;
    GetClientRect(&client);
    WINDOWPOS position{};
    HDLAYOUT layout{&client, &position};
    // The header answers with the place it wants inside the client area. Only the height is kept,
    // as the rest follows from the scroll offset.
    header_.Layout(&layout);
    headerHeight_ = position.cy;
}

int CColumnTreeCtrl::VerticalBarWidth() const {
    int minimum = 0;
    int maximum = 0;
    tree_.GetScrollRange(SB_VERT, &minimum, &maximum);
    // An empty scroll range means that the tree shows no vertical bar, which then takes no width.
    return maximum > minimum ? GetSystemMetrics(SM_CXVSCROLL) : 0;
}

int CColumnTreeCtrl::ColumnCount() const {
    // The limit keeps loops over the columns inside the fixed width and format tables.
    return std::min(header_.GetItemCount(), kMaxColumns);
}

int CColumnTreeCtrl::GetColumnWidth(int column) const {
    return column >= 0 && column < kMaxColumns ? widths_[column] : 0;
}

int CColumnTreeCtrl::InsertColumn(int index, const std::wstring& heading, int format, int width) {
    // The width and format tables hold 16 columns; anything beyond them is refused.
    if (index < 0 || index >= kMaxColumns || header_.GetItemCount() >= kMaxColumns) {
        return -1;
    }
    formats_[index] = format;
    // A copy is needed because the header item takes a pointer to writable characters.
    std::wstring text = heading;
    HDITEMW item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    item.cxy = width;
    item.pszText = text.data();
    item.fmt = format;
    const int result = header_.InsertItem(index, &item);
    // The small header gets its one blank item along with the first column. The item is 5 pixels
    // wider than its window, which puts its right-hand divider out of sight.
    if (header_.GetItemCount() > 0 && spareHeader_.GetItemCount() == 0) {
        HDITEMW spare{};
        spare.mask = HDI_WIDTH;
        spare.cxy = GetSystemMetrics(SM_CXVSCROLL) + 5;
        spareHeader_.InsertItem(0, &spare);
    }
    UpdateColumns();
    return result;
}

int CColumnTreeCtrl::DeleteColumn(int index) {
    if (index < 0 || index >= kMaxColumns) {
        return FALSE;
    }
    const BOOL result = header_.DeleteItem(index);
    // The small header's blank item goes with the last column, so the next first column adds it
    // afresh.
    if (header_.GetItemCount() == 0) {
        spareHeader_.DeleteItem(0);
    }
    UpdateColumns();
    return result;
}

// The tree stores one string per item, so changing a column means joining them all again. With
// three columns a, b, c, setting column 1 to x stores "a\nx\nc\n". The text must not contain a
// newline itself, as that would shift the columns after it. A column past the present ones changes
// nothing.
void CColumnTreeCtrl::SetItemText(HTREEITEM item, int column, const std::wstring& text) {
    if (column < 0 || column >= kMaxColumns) {
        return;
    }
    std::wstring joined;
    for (int i = 0; i < ColumnCount(); ++i) {
        joined += (i == column ? text : GetItemText(item, i)) + L'\n';
    }
    TVITEMW change{};
    change.mask = TVIF_TEXT;
    change.hItem = item;
    change.pszText = joined.data();
    tree_.SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
}

std::wstring CColumnTreeCtrl::GetItemText(HTREEITEM item, int column) const {
    if (column < 0 || column >= kMaxColumns) {
        return std::wstring();
    }
    std::wstring text;
    GetTreeItemText(text, tree_.GetSafeHwnd(), item);
    return GetDelimitedFieldW(text, static_cast<unsigned>(column), L'\n');
}

HTREEITEM CColumnTreeCtrl::HitTest(ColumnHitTestInfo* info) const {
    TVHITTESTINFO test{};
    // Turns the control's coordinates into the tree's, which is moved left by the offset and down
    // by the header. With offset 40 and a header 20 high, (10, 30) becomes (50, 10).
    test.pt = POINT{info->pt.x + offset_, info->pt.y - headerHeight_};
    HTREEITEM item = tree_.HitTest(&test);
    info->hItem = item;
    info->flags = test.flags;
    info->iSubItem = 0;
    // A hit on the label or to its right is assigned to a column by x alone. Hits on the button or
    // icon keep column 0 and the tree's own flags.
    if (test.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMRIGHT)) {
        int left = 0;
        for (int i = 0; i < ColumnCount(); ++i) {
            // A shared border belongs to the left column: with widths 100 and 50, x = 100 is
            // column 0 and 101 is column 1.
            if (left <= test.pt.x && test.pt.x <= left + widths_[i]) {
                info->iSubItem = i;
                info->flags = TVHT_ONITEMLABEL;
                return item;
            }
            left += widths_[i];
        }
        // Right of the last column there is no item, whatever the tree reported.
        info->hItem = nullptr;
        info->flags = TVHT_NOWHERE;
        return nullptr;
    }
    return item;
}

HTREEITEM CColumnTreeCtrl::HitTest(POINT point, UINT* flags) const {
    ColumnHitTestInfo info{point, 0, nullptr, 0};
    HTREEITEM item = HitTest(&info);
    if (flags) {
        *flags = info.flags;
    }
    return item;
}

void CColumnTreeCtrl::UpdateColumns() {
    // While this flag is set, AllowWidthChange turns down header changes, so placing the children
    // cannot start another resize.
    updating_ = true;
    totalWidth_ = 0;
    for (int i = 0; i < ColumnCount(); ++i) {
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        if (header_.GetItem(i, &item)) {
            widths_[i] = item.cxy;
            totalWidth_ += item.cxy;
            if (i == 0) {
                // The tree limits clicks on a label to the first column, so it must know that
                // width too.
                tree_.SetFirstColumnWidth(item.cxy);
            }
        }
    }
    RepositionControls();
    updating_ = false;
}

BOOL CColumnTreeCtrl::RepositionControls() {
    // A size message can arrive before the children exist.
    if (!tree_.GetSafeHwnd()) {
        return FALSE;
    }
    updating_ = true;
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    const int h = client.Height();
    const int v = VerticalBarWidth();
    const int s = GetSystemMetrics(SM_CYHSCROLL);
    const int total = totalWidth_ + v;
    // Keeps the offset valid after a change of size. With a total of 500, a width of 300 allows
    // offsets up to 200. Widening to 450 pulls 200 back to 50, and at 600 the limit is negative,
    // so the outer max gives 0.
    offset_ = std::max(0, std::min(offset_, total - w));
    SCROLLINFO info{sizeof(SCROLLINFO),
                    SIF_RANGE | SIF_PAGE | SIF_POS,
                    0,
                    total,
                    static_cast<UINT>(std::max(w, 0)),
                    offset_,
                    0};
    SetScrollInfo(SB_HORZ, &info, TRUE);
    const int x = w < total ? offset_ : 0;
    // The tree starts x pixels left of the control and is x pixels wider, so its right edge and
    // its vertical bar stay in view. With width 300 and offset 80 it runs from -80 to 300. The
    // header ends v earlier, where the small header stands.
    const int visible = w + x;
    scroll_.ShowWindow(SW_HIDE);
    header_.MoveWindow(-x, 0, visible - v, headerHeight_, TRUE);
    spareHeader_.MoveWindow(w - GetSystemMetrics(SM_CXVSCROLL), 0, GetSystemMetrics(SM_CXVSCROLL),
                            headerHeight_, TRUE);
    tree_.MoveWindow(-x, headerHeight_, visible, h - headerHeight_, TRUE);
    scroll_.MoveWindow(0, h - s, w - v, s, TRUE);
    spareHeader_.ShowWindow(v > 0 ? SW_SHOW : SW_HIDE);
    // Repaints at once, so that the moved children and the corner do not lag behind a drag.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    updating_ = false;
    return TRUE;
}

void CColumnTreeCtrl::OnSize(UINT type, int cx, int cy) {
    CStatic::OnSize(type, cx, cy);
    RepositionControls();
}

void CColumnTreeCtrl::CancelModes() {
    for (CWnd* child : {static_cast<CWnd*>(&header_), static_cast<CWnd*>(&spareHeader_),
                        static_cast<CWnd*>(&tree_), static_cast<CWnd*>(&scroll_)}) {
        // Messages go only to children that have a window, as this may run before they are made.
        if (child->GetSafeHwnd()) {
            child->SendMessage(WM_CANCELMODE);
        }
    }
}

void CColumnTreeCtrl::OnPaint() {
    CPaintDC dc(this);
    // Only the corner below the tree's vertical scroll bar is the control's own.
    if (VerticalBarWidth() > 0) {
        CRect client;
        GetClientRect(&client);
        CRect corner(client.right - GetSystemMetrics(SM_CXVSCROLL),
                     client.bottom - GetSystemMetrics(SM_CYHSCROLL), client.right, client.bottom);
        CBrush face(GetSysColor(COLOR_BTNFACE));
        dc.FillRect(&corner, &face);
    }
}

void CColumnTreeCtrl::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    const int total = totalWidth_ + VerticalBarWidth();
    int offset = offset_;
    switch (code) {
        case SB_LINELEFT:
            offset -= 15;
            break;
        case SB_LINERIGHT:
            offset += 15;
            break;
        case SB_PAGELEFT:
            offset -= w;
            break;
        case SB_PAGERIGHT:
            offset += w;
            break;
        // The offset follows the thumb during the drag, so the final position message has nothing
        // to add and falls to the default.
        case SB_THUMBTRACK:
            offset = static_cast<int>(pos);
            break;
        case SB_LEFT:
            offset = 0;
            break;
        case SB_RIGHT:
            offset = total - w;
            break;
        default:
            return;
    }
    offset = std::max(0, std::min(offset, total - w));
    // At either end further clicks leave the offset as it is and cause no repaint.
    if (offset != offset_) {
        offset_ = offset;
        SetScrollPos(SB_HORZ, offset_);
        CStatic::OnHScroll(code, pos, bar);
        RepositionControls();
    }
}

void CColumnTreeCtrl::OnEnable(BOOL enable) {
    // A disabled parent does not make its children look disabled, so the state is passed on to
    // each.
    for (CWnd* child : {static_cast<CWnd*>(&header_), static_cast<CWnd*>(&spareHeader_),
                        static_cast<CWnd*>(&tree_), static_cast<CWnd*>(&scroll_)}) {
        if (child->GetSafeHwnd()) {
            child->EnableWindow(enable);
        }
    }
}

void CColumnTreeCtrl::OnSettingChange() {
    for (CWnd* child : {static_cast<CWnd*>(&tree_), static_cast<CWnd*>(&scroll_),
                        static_cast<CWnd*>(&header_), static_cast<CWnd*>(&spareHeader_)}) {
        if (child->GetSafeHwnd()) {
            child->SendMessage(WM_SETTINGCHANGE);
        }
    }
    // The children handle the change first, and the header fonts are set after that. The height is
    // then measured with the new font, and placing the children comes last because it uses that
    // height.
    const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    header_.SendMessage(WM_SETFONT, font, TRUE);
    spareHeader_.SendMessage(WM_SETFONT, font, TRUE);
    LayoutHeader();
    RepositionControls();
}

LRESULT CColumnTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Taken here and not passed to the base class. Before the children exist the base handles it.
    if (message == WM_SETTINGCHANGE && tree_.GetSafeHwnd()) {
        OnSettingChange();
        return 0;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

void CCustomTreeChildCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The tree paints into a memory bitmap first, so that the columns drawn over it never flicker.
    CDC memory;
    CBitmap picture;
    if (!memory.CreateCompatibleDC(&dc) ||
        !picture.CreateCompatibleBitmap(&dc, client.Width(), client.Height())) {
        return;
    }
    CBitmap* old = memory.SelectObject(&picture);
    // The tree paints into the DC given in wParam. Its custom-draw notifications are sent during
    // this call, so the columns also land in the bitmap and reach the screen in one copy.
    DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(memory.m_hDC), 0);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

void CCustomTreeChildCtrl::OnKeyDown(UINT, UINT, UINT) {
    // The drawn columns follow a selection made with the keyboard.
    Invalidate(TRUE);
    // Invalidate only marks the window, so the repaint comes after the default handling has moved
    // the selection.
    Default();
}

// Decides which item a mouse point belongs to. The tree's own test goes by the joined text, which
// is longer than what is drawn, so a label hit is measured again here.
HTREEITEM CCustomTreeChildCtrl::ItemAt(CPoint point) const {
    UINT flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    if (!item) {
        return nullptr;
    }
    if (flags & (TVHT_ONITEMICON | TVHT_ONITEMBUTTON | TVHT_ONITEMSTATEICON)) {
        return item;
    }
    CRect label;
    if (!GetItemRect(item, &label, TRUE)) {
        return nullptr;
    }
    // With full-row selection everything from the label's left edge to the window's right edge
    // counts.
    if (GetStyle() & TVS_FULLROWSELECT) {
        CRect client;
        GetClientRect(&client);
        label.right = client.right;
        return label.PtInRect(point) ? item : nullptr;
    }
    if (!(flags & TVHT_ONITEMLABEL)) {
        return nullptr;
    }
    // The label shows the joined texts: only the first column's own text counts.
    std::wstring text;
    GetTreeItemText(text, GetSafeHwnd(), item);
    const std::wstring first = GetDelimitedFieldW(text, 0, L'\n');
    CClientDC dc(const_cast<CCustomTreeChildCtrl*>(this));
    // The DC starts with its default font, so the tree's own is selected to get the drawn width.
    CFont* font = CFont::FromHandle(
        reinterpret_cast<HFONT>(const_cast<CCustomTreeChildCtrl*>(this)->SendMessage(WM_GETFONT)));
    CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
    const int textWidth = dc.GetTextExtent(first).cx;
    if (oldFont) {
        dc.SelectObject(oldFont);
    }
    // The label ends at the nearest of three limits. With a left edge of 40, a text 50 wide and a
    // first column of 80, the limits besides the tree's own are 96 and 80, so x = 85 is a miss.
    label.right = std::min(
        {static_cast<int>(label.right), firstColumnWidth_, static_cast<int>(label.left) + textWidth + 6});
    return label.PtInRect(point) ? item : nullptr;
}

void CCustomTreeChildCtrl::Click(CPoint point) {
    if (HTREEITEM item = ItemAt(point)) {
        // Selection comes before the default handling, which then deals with the button and the
        // rest of the click. On a miss the default is left out, since the tree could select by its
        // joined text, and the click only sets the focus.
        SelectItem(item);
        Default();
    } else {
        SetFocus();
    }
}

void CCustomTreeChildCtrl::OnLButtonDown(UINT, CPoint point) {
    Click(point);
}

void CCustomTreeChildCtrl::OnLButtonDblClk(UINT, CPoint point) {
    Click(point);
}

void CCustomTreeChildCtrl::OnMouseMove(UINT, CPoint point) {
    // The tree sees a move only over a spot that ItemAt accepts, so hot tracking does not react to
    // the hidden rest of the joined text.
    if (ItemAt(point)) {
        Default();
    }
}

// Runs after the tree has painted a row. It wipes the joined text, draws the grid lines and then
// sets each column's text in its own cell.
void CColumnTreeCtrl::DrawColumns(NMTVCUSTOMDRAW* draw) {
    CRect row = draw->nmcd.rc;
    const auto item = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
    CRect label;
    if (row.IsRectEmpty() || !tree_.GetItemRect(item, &label, TRUE)) {
        return;
    }
    CDC* dc = CDC::FromHandle(draw->nmcd.hdc);
    const COLORREF back = GetSysColor(IsWindowEnabled() ? COLOR_WINDOW : COLOR_BTNFACE);
    // Covers the joined text the tree has just drawn, so it must come before the other drawing.
    dc->FillSolidRect(&label, back);
    const int count = ColumnCount();
    int x = 0;
    for (int i = 0; i < count; ++i) {
        x += widths_[i];
        CRect edge = row;
        edge.right = x - 1;
        dc->DrawEdge(&edge, BDR_SUNKENINNER, BF_RIGHT);
    }
    CRect bottom = row;
    bottom.right = x - 1;
    dc->DrawEdge(&bottom, BDR_SUNKENINNER, BF_BOTTOM);

    const std::wstring first = GetItemText(item, 0);
    CRect measured(0, 0, 0, 0);
    dc->DrawText(first, &measured, DT_CALCRECT | DT_NOPREFIX);
    // The highlight ends 4 pixels past the text but stays 4 short of the column's edge. With a
    // left edge of 40, a text 50 wide and a column of 80 that is the lesser of 94 and 76, so 76.
    label.right = std::min(static_cast<int>(label.left + measured.Width() + 4), widths_[0] - 4);
    const bool fullRow = tree_.GetStyle() & TVS_FULLROWSELECT;
    // A background other than the plain one marks a selected or otherwise highlighted row. A first
    // column too narrow for the label's start gets no highlight.
    if (label.right >= label.left && draw->clrTextBk != back) {
        CRect highlight = label;
        if (fullRow) {
            highlight.right = row.right;
        }
        dc->FillSolidRect(&highlight, draw->clrTextBk);
        if (draw->nmcd.uItemState & CDIS_FOCUS) {
            dc->DrawFocusRect(&highlight);
        }
    }
    // A hot item of a tracking tree shows its texts in an underlined copy of the tree's font.
    CFont underlined;
    CFont* oldFont = nullptr;
    if ((tree_.GetStyle() & TVS_TRACKSELECT) && draw->nmcd.uItemState != 0) {
        if (CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(tree_.SendMessage(WM_GETFONT)))) {
            LOGFONTW logFont{};
            font->GetLogFont(&logFont);
            logFont.lfUnderline = TRUE;
            if (underlined.CreateFontIndirect(&logFont)) {
                oldFont = dc->SelectObject(&underlined);
            }
        }
    }
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(draw->clrText);
    CRect text = label;
    text.InflateRect(-2, -1);
    constexpr UINT kFormat = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    dc->DrawText(first, &text, kFormat);
    if (!fullRow) {
        // Only the first column shows the selection's colour and underline.
        if (oldFont) {
            dc->SelectObject(oldFont);
            oldFont = nullptr;
        }
        if (IsWindowEnabled()) {
            dc->SetTextColor(GetSysColor(COLOR_MENUTEXT));
        }
    }
    int left = widths_[0];
    for (int i = 1; i < count; ++i) {
        const std::wstring column = GetItemText(item, i);
        // The cell starts one pixel and the indent after the column's left edge and stops 3 before
        // its right one. With left 80, width 60 and an indent of 4 it runs from 85 to 137.
        CRect cell(left + 1 + textIndent_, label.top + 1, left + widths_[i] - 1 - 2, label.bottom - 1);
        // Moved on before the test below, so that a skipped column still takes up its width.
        left += widths_[i];
        if (column.empty() || cell.left < 0 || cell.right < 0 || cell.left >= cell.right) {
            continue;
        }
        UINT format = kFormat;
        if (formats_[i] & HDF_RIGHT) {
            format |= DT_RIGHT;
        } else if (formats_[i] & HDF_CENTER) {
            format |= DT_CENTER;
        }
        dc->DrawText(column, &cell, format);
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    // The underlined font is a local object and must be out of the DC before it is destroyed.
    if (oldFont) {
        dc->SelectObject(oldFont);
    }
}

// Judges a width the user is dragging; true lets it through. Width changes are refused while the
// control itself is updating, and changes that do not touch the width pass otherwise.
bool CColumnTreeCtrl::AllowWidthChange(NMHEADERW* change) {
    if (updating_ || !change->pitem || !(change->pitem->mask & HDI_WIDTH)) {
        return !updating_;
    }
    const int count = header_.GetItemCount();
    const int last = count > 0 ? count - 1 : 0;
    int sum = 0;
    // Adds up the columns before the last, with the proposed width in place of the old one for the
    // column being changed.
    for (int i = 0; i < last; ++i) {
        if (i == change->iItem) {
            sum += change->pitem->cxy;
        } else {
            CRect r;
            header_.GetItemRect(i, &r);
            sum += r.Width();
        }
    }
    CRect headerClient;
    header_.GetClientRect(&headerClient);
    if (sum >= headerClient.Width() && change->iItem != last) {
        // Cuts the width so that the last column keeps at least a pixel in the header. With a
        // header 300 wide and a first column of 100, dragging the second of three to 220 gives a
        // sum of 320, so it becomes 220 - 21 = 199 and the sum 299. The trimmed width is left in
        // the notification and this change is refused.
        change->pitem->cxy -= sum - headerClient.Width() + 1;
        return false;
    }
    if (change->iItem == 0 && change->pitem->cxy < firstMinimum_) {
        change->pitem->cxy = firstMinimum_ + 1;
        return false;
    }
    return true;
}

BOOL CColumnTreeCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->idFrom == kHeaderID && header->code == HDN_ITEMCHANGINGW) {
        *result = AllowWidthChange(reinterpret_cast<NMHEADERW*>(lParam)) ? FALSE : TRUE;
        return TRUE;
    }
    if (header->idFrom == kHeaderID && header->code == HDN_ITEMCHANGEDW) {
        // The new widths must be in the table before the tree repaints, since DrawColumns reads
        // them from there.
        UpdateColumns();
        tree_.Invalidate(TRUE);
        *result = 0;
        return TRUE;
    }
    if (header->idFrom == kTreeID && header->code == NM_CUSTOMDRAW) {
        auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(lParam);
        // Custom draw is asked for step by step: the answer to the first stage requests a call per
        // item, and the item's answer requests one after it is painted. Without either answer
        // DrawColumns would not run.
        switch (draw->nmcd.dwDrawStage) {
            case CDDS_PREPAINT:
                *result = CDRF_NOTIFYITEMDRAW;
                break;
            case CDDS_ITEMPREPAINT:
                *result = CDRF_NOTIFYPOSTPAINT;
                break;
            case CDDS_ITEMPOSTPAINT:
                DrawColumns(draw);
                *result = CDRF_DODEFAULT;
                break;
            default:
                *result = CDRF_DODEFAULT;
                break;
        }
        return TRUE;
    }
    // Opening or closing a branch can make the vertical bar come or go, which changes the total
    // width. The notification then still goes on to the parent.
    if (header->idFrom == kTreeID && header->code == TVN_ITEMEXPANDEDW) {
        RepositionControls();
    }
    // The parent sees the children's other notifications as the column tree's own.
    header->hwndFrom = m_hWnd;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    CWnd* parent = GetParent();
    *result = parent ? parent->SendMessage(WM_NOTIFY, wParam, lParam) : 0;
    return TRUE;
}

IToolTipTreeCtrlSink* CToolTipTreeCtrl::SetSink(IToolTipTreeCtrlSink* sink) {
    // Returns the former sink, so a caller can put it back later. A null sink turns the tool tips
    // of this class off.
    return std::exchange(sink_, sink);
}

INT_PTR CToolTipTreeCtrl::OnToolHitTest(CPoint point, TOOLINFOW* info) const {
    // -1 is the answer for no tool at this point.
    return sink_ ? sink_->OnTreeToolHitTest(point, info) : -1;
}

BOOL CToolTipTreeCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // An id above 0xFFFF is a window handle rather than a tool number. Such requests belong to the
    // tree's own tips and go to the base class.
    if (header->code != TTN_NEEDTEXTW || header->idFrom > 0xFFFF) {
        return CTreeCtrl::OnNotify(wParam, lParam, result);
    }
    if (!sink_) {
        return FALSE;
    }
    POINT p{};
    if (const MSG* msg = GetCurrentMessage()) {
        // The message's own position is preferred, as the cursor may have moved on since. Both
        // sources are in screen coordinates, and the sink gets client ones.
        p = msg->pt;
    } else {
        ::GetCursorPos(&p);
    }
    ScreenToClient(&p);
    return sink_->OnTreeNeedToolTipText(p.x, p.y, static_cast<UINT>(header->idFrom), header, result);
}
