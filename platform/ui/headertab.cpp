/*
 * Implements two self-drawn controls whose state changes inside DefWindowProc. The public wrappers
 * just turn a call into a message to the control's own window, so a caller using the methods and
 * one sending raw messages get the same checks. In the header, the width of an existing item
 * changes through Resize, which lets the parent refuse; a divider drag runs from button down,
 * which records the start, over mouse moves to button up. In the tab control, painting and
 * clicking both ask for GetItemRect, so what is drawn is what can be hit.
 */
#include "platform/ui/headertab.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>

#include "platform/ui/gdi.h"
#include "platform/ui/gdiobjects.h"

namespace {
// Before the window has a widget the default font stands in, so heights and widths can be asked
// for early.
QFontMetrics Metrics(const CWnd* wnd) {
    return QFontMetrics(wnd->GetWidget() ? wnd->GetWidget()->font() : zui::detail::DefaultGuiFont());
}
}  // namespace

// --- Header ------------------------------------------------------------------------------------

BOOL CHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(0, L"SysHeader32", L"", style, rect, parent, id);
}
int CHeaderCtrl::GetItemCount() const {
    // The cast is needed because a const method sends through a non-const call; the message
    // handled here merely reads the item count.
    return static_cast<int>(const_cast<CHeaderCtrl*>(this)->SendMessage(HDM_GETITEMCOUNT));
}
int CHeaderCtrl::InsertItem(int index, HDITEMW* item) {
    return static_cast<int>(
        SendMessage(HDM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}
BOOL CHeaderCtrl::DeleteItem(int index) {
    return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(index)));
}
BOOL CHeaderCtrl::GetItem(int index, HDITEMW* item) const {
    return static_cast<BOOL>(const_cast<CHeaderCtrl*>(this)->SendMessage(
        HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}
BOOL CHeaderCtrl::SetItem(int index, HDITEMW* item) {
    return static_cast<BOOL>(
        SendMessage(HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}
BOOL CHeaderCtrl::GetItemRect(int index, RECT* rect) const {
    return static_cast<BOOL>(const_cast<CHeaderCtrl*>(this)->SendMessage(
        HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}
BOOL CHeaderCtrl::Layout(HDLAYOUT* layout) {
    return static_cast<BOOL>(SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(layout)));
}

int CHeaderCtrl::Height() const {
    // The 8 extra pixels are room around the text: a font 16 pixels high gives a header of 24.
    return Metrics(this).height() + 8;
}

// Asks the parent first, stores the width next and reports it last, so a refusal leaves the item
// untouched. The callers check the index beforehand; it is not checked here.
bool CHeaderCtrl::Resize(int index, int width) {
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    // Dragging a divider left past the item's own start gives a negative width, which becomes 0.
    item.cxy = std::max(0, width);
    NMHEADERW nm{};
    nm.iItem = index;
    nm.pitem = &item;
    if (NotifyParent(&nm.hdr, HDN_ITEMCHANGINGW)) {
        return false;  // the parent refused
    }
    // Reads the width back from item, to which the parent had a pointer, so a parent that altered
    // cxy during HDN_ITEMCHANGINGW sets the final width.
    items_[index].width = item.cxy;
    Invalidate();
    // Cleared before reuse so that nothing of the first notification is carried into the second.
    nm = NMHEADERW{};
    nm.iItem = index;
    nm.pitem = &item;
    NotifyParent(&nm.hdr, HDN_ITEMCHANGEDW);
    return true;
}

void CHeaderCtrl::Paint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The whole client area is filled here because WM_ERASEBKGND answers TRUE without painting
    // anything.
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        CRect r;
        GetItemRect(i, &r);
        dc.DrawEdge(&r, EDGE_RAISED, BF_RECT);
        r.DeflateRect(6, 0);
        // HDF_LEFT has no bit of its own, so left alignment is what remains once right and centre
        // are ruled out.
        const int fmt = items_[i].format;
        dc.DrawText(items_[i].text, &r,
                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX |
                        ((fmt & HDF_RIGHT)    ? DT_RIGHT
                         : (fmt & HDF_CENTER) ? DT_CENTER
                                              : DT_LEFT));
    }
}

LRESULT CHeaderCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const int count = static_cast<int>(items_.size());
    // Going through intptr_t restores the sign: an index of -1 widened to WPARAM comes back as -1
    // and fails the range checks below instead of looking huge.
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (message) {
        case HDM_GETITEMCOUNT:
            return count;
        case HDM_INSERTITEMW: {
            auto* in = reinterpret_cast<HDITEMW*>(lParam);
            if (!in || index < 0) {
                return -1;
            }
            // Fields whose mask bit is missing keep these defaults: no text, width 0, left
            // aligned, data 0.
            Item item{L"", 0, HDF_LEFT, 0};
            if ((in->mask & HDI_TEXT) && in->pszText)
                item.text = in->pszText;
            if (in->mask & HDI_WIDTH)
                item.width = in->cxy;
            if (in->mask & HDI_FORMAT)
                item.format = in->fmt;
            if (in->mask & HDI_LPARAM)
                item.data = in->lParam;
            // An index past the end appends: 9 with three items present becomes 3, and the answer
            // is the real position.
            const int at = std::min(index, count);
            items_.insert(items_.begin() + at, item);
            Invalidate();
            return at;
        }
        case HDM_DELETEITEM:
            if (index < 0 || index >= count) {
                return FALSE;
            }
            items_.erase(items_.begin() + index);
            Invalidate();
            return TRUE;
        case HDM_GETITEMW: {
            auto* out = reinterpret_cast<HDITEMW*>(lParam);
            if (!out || index < 0 || index >= count) {
                return FALSE;
            }
            const Item& item = items_[index];
            if (out->mask & HDI_WIDTH)
                out->cxy = item.width;
            if (out->mask & HDI_FORMAT)
                out->fmt = item.format;
            if (out->mask & HDI_LPARAM)
                out->lParam = item.data;
            // cchTextMax counts the terminator too. A buffer of 4 receives three characters of a
            // longer text and then the zero; a buffer of 0 is left alone.
            if ((out->mask & HDI_TEXT) && out->pszText && out->cchTextMax > 0) {
                const size_t n = std::min<size_t>(item.text.size(), static_cast<size_t>(out->cchTextMax - 1));
                item.text.copy(out->pszText, n);
                out->pszText[n] = 0;
            }
            return TRUE;
        }
        case HDM_SETITEMW: {
            auto* in = reinterpret_cast<HDITEMW*>(lParam);
            if (!in || index < 0 || index >= count) {
                return FALSE;
            }
            Item& item = items_[index];
            if ((in->mask & HDI_TEXT) && in->pszText)
                item.text = in->pszText;
            if (in->mask & HDI_FORMAT)
                item.format = in->fmt;
            if (in->mask & HDI_LPARAM)
                item.data = in->lParam;
            // Width comes last because it alone can be refused. An unchanged width skips Resize
            // and so sends no notifications; a refused one answers FALSE, while the text, format
            // and data stored above stay.
            if ((in->mask & HDI_WIDTH) && in->cxy != item.width) {
                return Resize(index, in->cxy) ? TRUE : FALSE;
            }
            Invalidate();
            return TRUE;
        }
        case HDM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect || index < 0 || index >= count) {
                return FALSE;
            }
            // An item starts where the widths before it end: with widths 50 and 80, item 1 spans
            // 50 to 130.
            int left = 0;
            for (int i = 0; i < index; ++i)
                left += items_[i].width;
            CRect client;
            GetClientRect(&client);
            *rect = RECT{left, 0, left + items_[index].width, client.bottom};
            return TRUE;
        }
        case HDM_LAYOUT: {
            // The header takes the top of the rectangle; the rest is left to the caller.
            auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
            if (!layout || !layout->prc || !layout->pwpos) {
                return FALSE;
            }
            // The position has to be filled in before prc is cut, as it reads the old top. With a
            // height of 24, a rectangle from 0 to 200 gives a header at 0 to 24 and leaves 24 to
            // 200.
            const int h = Height();
            *layout->pwpos = WINDOWPOS{
                m_hWnd, nullptr, layout->prc->left, layout->prc->top, layout->prc->right - layout->prc->left,
                h,      0};
            layout->prc->top += h;
            return TRUE;
        }
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND:
            // Claims the background as erased; Paint fills it, and erasing it separately would add
            // flicker.
            return TRUE;
        case WM_LBUTTONDOWN: {
            const int x = GET_X_LPARAM(lParam);
            int right = 0;
            for (int i = 0; i < count; ++i) {
                right += items_[i].width;
                // A divider can be grabbed up to 4 pixels either side of an item's right edge:
                // with widths 50 and 80, presses at 46 to 54 take item 0 and 126 to 134 take item
                // 1. The leftmost match wins, so a zero-width item's divider is hidden by the one
                // before it.
                if (std::abs(x - right) <= 4) {
                    dragging_ = i;
                    // The start point and starting width are kept so that each move computes the
                    // width afresh instead of adding up steps. The capture taken below keeps the
                    // moves coming when the mouse leaves the header.
                    dragStart_ = x;
                    dragWidth_ = items_[i].width;
                    ::SetCapture(m_hWnd);
                    return 0;
                }
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            // With HDS_FULLDRAG the item follows the mouse; without it the width is applied once,
            // on release. The test against count covers items deleted during a drag.
            if (dragging_ >= 0 && dragging_ < count && (GetStyle() & HDS_FULLDRAG)) {
                // A width of 80 grabbed at 130 and moved to 150 becomes 80 + 150 - 130 = 100.
                Resize(dragging_, dragWidth_ + GET_X_LPARAM(lParam) - dragStart_);
            }
            return 0;
        case WM_LBUTTONUP: {
            const int x = GET_X_LPARAM(lParam);
            // A release that ends a drag returns here, so it is not also reported as a click on an
            // item.
            if (dragging_ >= 0) {
                if (dragging_ < count && !(GetStyle() & HDS_FULLDRAG)) {
                    Resize(dragging_, dragWidth_ + x - dragStart_);
                }
                dragging_ = -1;
                ::ReleaseCapture();
                return 0;
            }
            int left = 0;
            for (int i = 0; i < count; ++i) {
                // A click is decided by where the button is released, and needs the HDS_BUTTONS
                // style. Item ranges exclude their right edge, so at most one item matches.
                if (x >= left && x < left + items_[i].width && (GetStyle() & HDS_BUTTONS)) {
                    NMHEADERW nm{};
                    nm.iItem = i;
                    NotifyParent(&nm.hdr, HDN_ITEMCLICKW);
                    break;
                }
                left += items_[i].width;
            }
            return 0;
        }
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// --- Tab control -------------------------------------------------------------------------------

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(0, L"SysTabControl32", L"", style, rect, parent, id);
}
int CTabCtrl::InsertItem(int index, LPCWSTR text) {
    // The structure wants a writable text pointer, but the insert case copies the text and never
    // writes through it, which is what makes the const_cast acceptable.
    TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(text), 0, -1, 0};
    return static_cast<int>(
        SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}
int CTabCtrl::GetItemCount() const {
    return static_cast<int>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETITEMCOUNT));
}
int CTabCtrl::GetCurSel() const {
    return static_cast<int>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETCURSEL));
}
int CTabCtrl::SetCurSel(int index) {
    return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index)));
}
BOOL CTabCtrl::DeleteItem(int index) {
    return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index)));
}
BOOL CTabCtrl::DeleteAllItems() {
    return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS));
}
BOOL CTabCtrl::GetItemRect(int index, RECT* rect) const {
    return static_cast<BOOL>(const_cast<CTabCtrl*>(this)->SendMessage(
        TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}
void CTabCtrl::AdjustRect(BOOL larger, RECT* rect) {
    // The direction travels in wParam: nonzero asks for the window that surrounds a page, zero for
    // the page inside a window.
    SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect));
}

int CTabCtrl::TabHeight() const {
    // Painting, the tab rectangles and TCM_ADJUSTRECT share this height, so the page frame begins
    // exactly where the tabs end.
    return Metrics(this).height() + 8;
}

void CTabCtrl::Paint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    CRect page(client.left, TabHeight(), client.right, client.bottom);
    CBrush frame(GetSysColor(COLOR_BTNSHADOW));
    dc.FrameRect(&page, &frame);
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        CRect r;
        GetItemRect(i, &r);
        // The highlight is filled before the frame and the text, which it would otherwise cover.
        if (i == cursel_) {
            dc.FillSolidRect(&r, GetSysColor(COLOR_WINDOW));
        }
        dc.FrameRect(&r, &frame);
        dc.DrawText(items_[i], &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
}

LRESULT CTabCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const int count = static_cast<int>(items_.size());
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (message) {
        case TCM_INSERTITEMW: {
            auto* item = reinterpret_cast<TCITEMW*>(lParam);
            if (!item || index < 0) {
                return -1;
            }
            const int at = std::min(index, count);
            // items_ and data_ run in parallel: an insertion or removal in one must be matched at
            // the same position in the other.
            items_.insert(items_.begin() + at,
                          (item->mask & TCIF_TEXT) && item->pszText ? item->pszText : L"");
            data_.insert(data_.begin() + at, (item->mask & TCIF_PARAM) ? item->lParam : 0);
            // With nothing selected, tab 0 becomes current wherever the new tab went. Otherwise a
            // tab inserted at or before the current one pushes it along: current 1 with an
            // insertion at 0 becomes 2. The parent is not notified in either case.
            if (cursel_ < 0) {
                cursel_ = 0;  // the first tab is selected
            } else if (cursel_ >= at && count > 0) {
                ++cursel_;
            }
            Invalidate();
            return at;
        }
        case TCM_GETITEMCOUNT:
            return count;
        case TCM_GETCURSEL:
            return cursel_;
        case TCM_SETCURSEL: {
            if (index < 0 || index >= count) {
                // -1 is also the answer when the call succeeds but no tab was selected before, so
                // it does not by itself mean failure.
                return -1;
            }
            const int old = cursel_;
            cursel_ = index;
            Invalidate();
            return old;
        }
        case TCM_DELETEITEM:
            if (index < 0 || index >= count) {
                return FALSE;
            }
            items_.erase(items_.begin() + index);
            data_.erase(data_.begin() + index);
            // Keeps the selection on the same tab: current 2 with tab 0 deleted becomes 1.
            // Deleting the current tab leaves none selected, and choosing another is up to the
            // caller.
            if (cursel_ == index)
                cursel_ = -1;
            else if (cursel_ > index)
                --cursel_;
            Invalidate();
            return TRUE;
        case TCM_DELETEALLITEMS:
            items_.clear();
            data_.clear();
            cursel_ = -1;
            Invalidate();
            return TRUE;
        case TCM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect || index < 0 || index >= count) {
                return FALSE;
            }
            const QFontMetrics fm = Metrics(this);
            // Tabs begin 2 pixels in, and each is as wide as its text plus 12. Texts 30 and 40
            // pixels wide give tabs at 2 to 44 and 44 to 96.
            int left = 2;
            for (int i = 0; i < index; ++i) {
                left += fm.horizontalAdvance(QString::fromStdWString(items_[i])) + 12;
            }
            *rect = RECT{left, 0, left + fm.horizontalAdvance(QString::fromStdWString(items_[index])) + 12,
                         TabHeight()};
            return TRUE;
        }
        case TCM_ADJUSTRECT: {
            // Between the window's rectangle and its page's.
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect) {
                return 0;
            }
            CRect r(*rect);
            // The two directions undo each other. With a tab height of 24, a window of (0, 0, 200,
            // 100) holds a page of (2, 26, 198, 98), and that page leads back to the same window.
            if (wParam) {
                r.InflateRect(2, TabHeight() + 2, 2, 2);
            } else {
                r.DeflateRect(2, TabHeight() + 2, 2, 2);
            }
            *rect = r;
            return 0;
        }
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND:
            return TRUE;
        case WM_LBUTTONDOWN:
            for (int i = 0; i < count; ++i) {
                CRect r;
                GetItemRect(i, &r);
                // A press on the tab that is already current does nothing, so the parent is not
                // asked about a change that is none.
                if (r.PtInRect(CPoint(lParam)) && i != cursel_) {
                    NMHDR hdr{};
                    // During TCN_SELCHANGING GetCurSel still gives the old tab, and a nonzero
                    // answer keeps it. By TCN_SELCHANGE the new index is stored, so the parent can
                    // read it and switch pages.
                    if (!NotifyParent(&hdr, TCN_SELCHANGING)) {
                        cursel_ = i;
                        Invalidate();
                        NotifyParent(&hdr, TCN_SELCHANGE);
                    }
                    break;
                }
            }
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
