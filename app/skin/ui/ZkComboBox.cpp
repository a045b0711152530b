/*
 * Draws skinned combo boxes and a bordered edit over the standard controls. The base class paints
 * the border, copies the standard face from an off-screen bitmap and puts a picture cell over the
 * drop button; mouse handlers and a polling timer keep hover_ and pressed_, from which
 * UpdateButtonState chooses the cell. The text and picture variants give each item a growing id as
 * its item data and look up the real text, picture and caller's value in maps by that id. Their
 * items must therefore be added and deleted through the class methods, since a raw list message
 * would leave the maps out of step.
 */
#include "app/skin/ui/ZkComboBox.h"

#include <algorithm>
#include <cwchar>

#include "app/util/Zkwstring.h"
#include "platform/codepage.h"

namespace {

constexpr DWORD kEdges = WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME;

// A client or dialog edge counts as 2 pixels; a static edge, or none at all, as 1.
int WidthFromEdges(DWORD exStyle) {
    return (exStyle & (WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME)) ? 2 : 1;
}

std::wstring IdText(int id) {
    return std::to_wstring(id);
}

}  // namespace

// The load has already run when its result arrives here; a failed one keeps the previous columns
// and rows.
BOOL CZkComboBox::AfterPicture(int loaded, int columns, int rows) {
    if (!loaded) {
        return FALSE;
    }
    return SetPictureLayout(columns, rows);
}

BOOL CZkComboBox::SetPicture(UINT resourceId, const std::wstring& type, int columns, int rows) {
    return AfterPicture(picture_.LoadResourceData(resourceId, type), columns, rows);
}

BOOL CZkComboBox::SetPicture(const std::wstring& path, int columns, int rows) {
    return AfterPicture(picture_.LoadFile(path), columns, rows);
}

BOOL CZkComboBox::SetPicture(CBitmap* bitmap, int columns, int rows) {
    return AfterPicture(picture_.CopyFromBitmapObject(bitmap), columns, rows);
}

void CZkComboBox::SetPicture(HBITMAP shared, int columns, int rows) {
    AfterPicture(picture_.ShareBitmap(shared), columns, rows);
}

BOOL CZkComboBox::SetPictureLayout(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    return TRUE;
}

void CZkComboBox::MoveWindow(const RECT& rect, BOOL) {
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

// A combo box derives its closed height from the selection field and not from the window height.
// The window is therefore moved with a height of 1, and the wanted height goes to the field
// through index -1 of CB_SETITEMHEIGHT. A height of 0 leaves the field as it is and returns 0.
LRESULT CZkComboBox::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    CWnd::MoveWindow(x, y, width, 1, repaint);
    return height != 0 ? SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height & 0xFFFF) : 0;
}

// For a combo box, window height beyond the closed field is room for the dropped list. The
// rectangle is converted to parent coordinates, which a child window move expects, and the base
// MoveWindow is called because the one in this class would discard the height.
void CZkComboBox::ExtendHeight(int pixels) {
    CRect r;
    GetClientRect(&r);
    r.bottom += pixels;
    ClientToScreen(&r);
    if (CWnd* parent = GetParent()) {
        parent->ScreenToClient(&r);
    }
    CWnd::MoveWindow(r, TRUE);
}

// Keeps 2 pixels clear for the border. With a client width of 120 and buttonWidth_ 17 the button
// spans 100 to 118, one pixel more than buttonWidth_.
CRect CZkComboBox::GetButtonRect() const {
    CRect r;
    GetClientRect(&r);
    r.DeflateRect(2, 2);
    return CRect(r.right - buttonWidth_ - 1, r.top, r.right, r.bottom);
}

void CZkComboBox::SetActive(BOOL active) {
    // Reduced to TRUE or FALSE so that two different nonzero values compare as equal.
    active = active ? TRUE : FALSE;
    if (active == active_) {
        return;
    }
    active_ = active;
    // An inactive combo ignores the mouse messages that would end a press or hover, so the capture
    // and the timer are given up now.
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
    }
    KillTimer(kHoverTimer);
    timerRunning_ = false;
    const CRect button = GetButtonRect();
    InvalidateRect(&button, FALSE);
}

void CZkComboBox::UpdateButtonState() {
    // Both flags give cell 2, one gives 1, and a disabled window gives 3 whatever the flags say.
    // If the picture has too few columns, cell 0 is used: state 3 with three columns shows the
    // normal button.
    buttonState_ = hover_ && pressed_ ? 2 : (hover_ || pressed_) ? 1 : 0;
    if (!IsWindowEnabled()) {
        buttonState_ = 3;
    }
    if (buttonState_ >= columns_) {
        buttonState_ = 0;
    }
}

void CZkComboBox::PreSubclassWindow() {
    const DWORD style = GetStyle();
    // The two low bits are one number and not separate flags: CBS_DROPDOWN is 2 and
    // CBS_DROPDOWNLIST is 3, so testing a single bit would take a list for an editable combo.
    dropDown_ = (style & 3) == CBS_DROPDOWN;
    dropDownList_ = (style & 3) == CBS_DROPDOWNLIST;
    ownerDrawFixed_ = (style & 0x30) == CBS_OWNERDRAWFIXED;
    ownerDrawVariable_ = (style & 0x30) == CBS_OWNERDRAWVARIABLE;
    // The width must be taken from the edge styles before the next line removes them. They are
    // removed because OnPaint draws the border itself.
    borderWidth_ = WidthFromEdges(GetExStyle());
    ModifyStyleEx(kEdges, 0);
    buttonWidth_ = GetSystemMetrics(SM_CXHTHUMB);
    // These colours are copied once at subclassing, so a later change of the system colours does
    // not reach them by itself.
    bkColour_ = GetSysColor(COLOR_WINDOW);
    textColour_ = GetSysColor(COLOR_WINDOWTEXT);
    selBkColour_ = GetSysColor(COLOR_HIGHLIGHT);
    selTextColour_ = GetSysColor(COLOR_HIGHLIGHTTEXT);
    disabledTextColour_ = GetSysColor(COLOR_GRAYTEXT);
    disabledBkColour_ = bkColour_;
    CComboBox::PreSubclassWindow();
}

void CZkComboBox::DrawItem(DRAWITEMSTRUCT* item) {
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect r = item->rcItem;
    const bool drawn = item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT);
    bool fill = false;
    COLORREF fillColour = 0;
    bool colour = false;
    COLORREF textColour = 0;
    // Disabled comes first, so a disabled item that is also selected gets the disabled colours. In
    // the disabled and selected cases the flags may switch off the fill or the text colour, and
    // then what the context already holds remains in use.
    if (item->itemState & ODS_DISABLED) {
        fill = fillDisabledBk_, fillColour = disabledBkColour_;
        colour = useDisabledText_, textColour = disabledTextColour_;
    } else if ((item->itemState & ODS_SELECTED) && drawn) {
        fill = fillSelBk_, fillColour = selBkColour_;
        colour = useSelText_, textColour = selTextColour_;
    } else if (drawn) {
        fill = true, fillColour = bkColour_;
        colour = true, textColour = textColour_;
    } else {
        return;  // a focus change alone draws nothing
    }
    if (fill) {
        dc->FillSolidRect(&r, fillColour);
    }
    const COLORREF old = colour ? dc->SetTextColor(textColour) : 0;
    DrawItemContent(item, dc);
    if (colour) {
        dc->SetTextColor(old);
    }
    // Drawn last, since the fill and the content would cover it.
    if (!(item->itemState & ODS_DISABLED) && (item->itemState & ODS_SELECTED) && drawFocus_) {
        dc->DrawFocusRect(&r);
    }
}

void CZkComboBox::DrawItemContent(DRAWITEMSTRUCT* item, CDC* dc) {
    // An item number of -1 stands for the field of a combo with nothing selected; it has been
    // filled but has no text to draw.
    if (static_cast<int>(item->itemID) < 0) {
        return;
    }
    std::wstring text;
    const int length = static_cast<int>(SendMessage(CB_GETLBTEXTLEN, item->itemID));
    if (length > 0) {
        // One more character makes room for the terminator. The reported length may exceed the
        // real one, so the string is cut at the terminator afterwards.
        text.resize(static_cast<size_t>(length) + 1);
        SendMessage(CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text.data()));
        text.resize(wcslen(text.c_str()));
    }
    CRect r = item->rcItem;
    dc->DrawText(text, &r, format_);
}

void CZkComboBox::OnPaint() {
    // This has to be decided before CPaintDC is created: that validates the window, and Default
    // would then find nothing left to paint.
    if (!IsSkinned()) {
        Default();
        return;
    }
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (borderEnabled_) {
        CRect frame = client;
        if (borderWidth_ == 2) {
            // A 2 pixel pen is centred on its line, so the frame moves in by one pixel to keep
            // both pixels inside the client area.
            frame.DeflateRect(1, 1);
        }
        CPen pen(PS_SOLID, borderWidth_, borderColour_);
        CPen* oldPen = dc.SelectObject(&pen);
        const COLORREF oldBk = dc.SetBkColor(bkColour_);
        dc.Rectangle(&frame);
        dc.SetBkColor(oldBk);
        dc.SelectObject(oldPen);
    }
    // The standard face, painted off screen; its outer 2 pixels stay the border's.
    CDC memory;
    CBitmap face;
    if (memory.CreateCompatibleDC(&dc) && face.CreateCompatibleBitmap(&dc, client.Width(), client.Height())) {
        CBitmap* oldFace = memory.SelectObject(&face);
        // The control paints into the context passed in wParam instead of the window, so the
        // standard look appears without flicker and can be copied in part.
        DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(memory.m_hDC), 0);
        CRect inner = client;
        inner.DeflateRect(2, 2);
        dc.BitBlt(inner.left, inner.top, inner.Width(), inner.Height(), &memory, inner.left, inner.top,
                  SRCCOPY);
        // The bitmap has to leave the context before both are destroyed at the end of the method.
        memory.SelectObject(oldFace);
    }
    if (picture_.GetHandle() && columns_ > 0) {
        CRect button = GetButtonRect();
        // The copied face contains the standard arrow, so it is painted over first; this must come
        // after the copy above.
        dc.FillSolidRect(&button, GetSysColor(COLOR_WINDOW));
        // Computed at paint time, so enabling or disabling the window needs no extra bookkeeping.
        UpdateButtonState();
        dc.SetStretchBltMode(HALFTONE);
        button.DeflateRect(borderWidth_, borderWidth_);
        picture_.StretchCell(&dc, button, columns_, buttonState_, 1, 0);
    }
}

void CZkComboBox::OnDestroy() {
    KillTimer(kHoverTimer);
    CComboBox::OnDestroy();
}

// A drop-down list opens from a click anywhere in it, an editable combo only from its button; the
// simple style has no button and gives false.
bool CZkComboBox::OnButton(CPoint point) const {
    return (dropDown_ && GetButtonRect().PtInRect(point)) || dropDownList_;
}

void CZkComboBox::StartTimer() {
    // The flag prevents repeated mouse moves from restarting the timer, which would put off its
    // tick for as long as the pointer keeps moving.
    if (!timerRunning_) {
        SetTimer(kHoverTimer, 150);
        timerRunning_ = true;
    }
}

void CZkComboBox::StopHover(BOOL erase) {
    KillTimer(kHoverTimer);
    timerRunning_ = false;
    // Only a lit or pressed button is repainted. Clearing pressed_ as well ends a press whose
    // release never reached this window.
    if (hover_ || pressed_) {
        hover_ = pressed_ = false;
        const CRect button = GetButtonRect();
        InvalidateRect(&button, erase);
    }
}

void CZkComboBox::OnMouseMove(UINT, CPoint point) {
    // Returning without Default keeps the message from the standard control, so an inactive combo
    // does not react to the mouse although its window stays enabled. The two button handlers do
    // the same.
    if (!active_) {
        return;
    }
    if (picture_.GetHandle()) {
        const CRect button = GetButtonRect();
        if (dropDown_) {
            if (button.PtInRect(point) && !hover_) {
                hover_ = true;
                InvalidateRect(&button, TRUE);
                // No further move arrives once the pointer goes to another window, including the
                // edit field inside an editable combo, so the timer has to notice the departure.
                StartTimer();
            } else if (!button.PtInRect(point) && hover_) {
                hover_ = false;
                InvalidateRect(&button, FALSE);
            }
        } else if (dropDownList_ && !hover_) {
            hover_ = true;
            InvalidateRect(&button, FALSE);
            StartTimer();
        }
    }
    Default();
}

void CZkComboBox::OnTimer(UINT_PTR id) {
    if (id == kHoverTimer) {
        POINT p;
        ::GetCursorPos(&p);
        // The cursor position is in screen coordinates and the rectangles below are in client
        // coordinates.
        ScreenToClient(&p);
        CRect area;
        GetClientRect(&area);
        if (dropDown_ && !GetButtonRect().PtInRect(p)) {
            StopHover(FALSE);
        } else if (dropDownList_ && !area.PtInRect(p)) {
            StopHover(TRUE);
        }
    }
    // Passed on for timers the standard control runs itself.
    Default();
}

void CZkComboBox::OnLButtonDown(UINT, CPoint point) {
    if (!active_) {
        return;
    }
    if (picture_.GetHandle() && !pressed_ && OnButton(point)) {
        // Set before Default, in which the standard control opens its list, so the pressed look is
        // already requested by then.
        pressed_ = true;
        const CRect button = GetButtonRect();
        InvalidateRect(&button, FALSE);
    }
    Default();
}

void CZkComboBox::OnLButtonUp(UINT, CPoint point) {
    if (!active_) {
        return;
    }
    // A release outside the button of an editable combo does not clear pressed_ here; that is left
    // to the hover timer and StopHover.
    if (picture_.GetHandle() && pressed_ && OnButton(point)) {
        pressed_ = false;
        const CRect button = GetButtonRect();
        InvalidateRect(&button, FALSE);
    }
    Default();
}

// Reads the raw item data, which holds the id, and not GetItemData, which returns the caller's
// value. An invalid index gives CB_ERR, which is -1 and matches no id.
int CZkWComboBox::IdAt(int index) const {
    return static_cast<int>(
        const_cast<CZkWComboBox*>(this)->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}

// Stores the id as decimal text in the list and the real text in texts_. Ids are not reused, so a
// refused insertion merely skips a number and leaves no map entry.
int CZkWComboBox::Put(UINT message, int index, const std::wstring& text) {
    const int id = ++lastId_;
    const std::wstring idText = IdText(id);
    const int at = static_cast<int>(
        SendMessage(message, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(idText.c_str())));
    if (at != CB_ERR && at != CB_ERRSPACE) {
        // A sorted list chooses the position itself, so the id is attached at the returned index
        // and not at the requested one.
        SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(at), id);
        texts_[id] = text;
    }
    return at;
}

int CZkWComboBox::AddString(const std::wstring& text) {
    // A sorted owner-drawn list may ask for comparisons during the add, before texts_ knows the
    // new item; CompareItem takes its text from here. Insertion at a given index does not sort and
    // needs no such copy.
    pending_ = text;
    return Put(CB_ADDSTRING, 0, text);
}

int CZkWComboBox::AddString(const char* text) {
    return AddString(Zkwstring(text, CP_ACP));
}

int CZkWComboBox::InsertString(int index, const std::wstring& text) {
    return Put(CB_INSERTSTRING, index, text);
}

int CZkWComboBox::InsertString(int index, const char* text) {
    return InsertString(index, Zkwstring(text, CP_ACP));
}

int CZkWComboBox::DeleteString(int index) {
    // The id can be read only while the item is still in the list, so the map entry goes first.
    texts_.erase(IdAt(index));
    return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index)));
}

BOOL CZkWComboBox::GetItemText(int index, std::wstring& text) const {
    const int id = IdAt(index);
    const auto it = texts_.find(id);
    // On failure the caller's string keeps its old content.
    if (id == CB_ERR || it == texts_.end()) {
        return FALSE;
    }
    text = it->second;
    return TRUE;
}

// Finds a whole, case-sensitive match and not a prefix as the standard search does. The start
// position itself is included, and the search wraps around.
int CZkWComboBox::FindString(int start, const std::wstring& text) const {
    // The list holds ids, so matches are found by id: a search by text would take "1" for "10".
    const int count = GetCount();
    int result = -1;
    for (int position = 0; position < count; ++position) {
        const auto it = texts_.find(IdAt(position));
        if (it == texts_.end() || it->second != text) {
            continue;
        }
        // Picks the first match at or after start, or else the first one in the list. With matches
        // at 1, 4 and 6 and start 3, position 1 is taken, then replaced by 4, and 6 is refused;
        // with start 7 the result stays 1.
        if (result == -1 || (result >= start ? (position >= start && position <= result)
                                             : (position >= start || position <= result))) {
            result = position;
        }
    }
    return result;
}

int CZkWComboBox::FindString(int start, const char* text) const {
    return FindString(start, Zkwstring(text, CP_ACP));
}

int CZkWComboBox::SelectString(int start, const std::wstring& text) {
    const int found = FindString(start, text);
    // When nothing matches, the current selection is left alone and -1 is returned.
    if (found != -1) {
        SetCurSel(found);
    }
    return found;
}

int CZkWComboBox::SelectString(int start, const char* text) {
    return SelectString(start, Zkwstring(text, CP_ACP));
}

// Writes the real text into the edit field, where the standard control would show the id. An
// unknown index clears the field, since the string is still empty.
void CZkWComboBox::ShowText(int index) {
    std::wstring text;
    GetItemText(index, text);
    SetWindowText(text);
}

int CZkWComboBox::SetCurSel(int index) {
    const int r = CZkComboBox::SetCurSel(index);
    // A drop-down list has no edit field; its closed face is drawn by DrawItemContent, which looks
    // the text up itself.
    if (r != -1 && !IsDropDownList()) {
        ShowText(r);
    }
    return r;
}

int CZkWComboBox::SetItemData(int index, DWORD_PTR value) {
    const int id = IdAt(index);
    if (id == CB_ERR) {
        return -1;
    }
    // The item data slot in the control is occupied by the id, so the caller's value is kept in
    // this map instead.
    data_[id] = value;
    return 1;
}

DWORD_PTR CZkWComboBox::GetItemData(int index) const {
    const int id = IdAt(index);
    const auto it = data_.find(id);
    // An item whose value was never set also gives -1, so a stored -1 cannot be told from a
    // missing one.
    return id == CB_ERR || it == data_.end() ? static_cast<DWORD_PTR>(-1) : it->second;
}

void CZkWComboBox::MeasureItem(MEASUREITEMSTRUCT* item) {
    LOGFONTW log{};
    if (HFONT font = GetFont(); font && CFont::FromHandle(font)->GetLogFont(&log)) {
        CClientDC dc(this);
        // Scales the font height by the resolution over 72: a height of -12 at 96 dots per inch
        // gives 16. The item height is only ever raised, never lowered.
        const int h = std::abs(static_cast<int>(log.lfHeight)) * dc.GetDeviceCaps(LOGPIXELSX) / 72;
        if (h >= 0 && static_cast<UINT>(h) > item->itemHeight) {
            item->itemHeight = static_cast<UINT>(h);
        }
    }
}

// Compares a stored item with pending_, so the answer is meaningful only while AddString is
// running. An id without a text sorts first.
int CZkWComboBox::CompareItem(COMPAREITEMSTRUCT* item) {
    const auto it = texts_.find(static_cast<int>(item->itemData1));
    if (it == texts_.end()) {
        return -1;
    }
    // UTF-16 code units, unsigned: the order does not depend on the locale.
    const std::wstring& a = it->second;
    const size_t n = std::min(a.size(), pending_.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<uint16_t>(a[i]);
        const auto y = static_cast<uint16_t>(pending_[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // With an equal beginning the shorter text comes first: "ab" before "abc".
    return a.size() == pending_.size() ? 0 : (a.size() < pending_.size() ? -1 : 1);
}

void CZkWComboBox::DrawItemContent(DRAWITEMSTRUCT* item, CDC* dc) {
    // The lookup goes by item data, not by position; an id without a text, as in an empty field,
    // draws nothing.
    const auto it = texts_.find(static_cast<int>(item->itemData));
    if (it != texts_.end()) {
        CRect r = item->rcItem;
        dc->DrawText(it->second, &r, GetTextFormat());
    }
}

BOOL CZkWComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
        const int selected = GetCurSel();
        // After a choice from the list the edit field must show the item's text and not its id.
        // The FALSE below lets the parent handle the selection change as well.
        if (!IsDropDownList() && selected != -1) {
            ShowText(selected);
        }
        return FALSE;
    }
    return CZkComboBox::OnChildNotify(message, wParam, lParam, result);
}

void CZkEditBase::PreSubclassWindow() {
    // The width has to be read before the styles change. Afterwards exactly one edge style
    // remains: an edit with a dialog edge, for example, ends up with the client edge alone.
    borderWidth_ = WidthFromEdges(GetExStyle());
    ModifyStyleEx(kEdges, borderWidth_ == 2 ? WS_EX_CLIENTEDGE : WS_EX_STATICEDGE);
    CEdit::PreSubclassWindow();
}

void CZkEditBase::OnPaint() {
    // The standard painting comes first, because it would otherwise cover the border. It also
    // validates the window, which is why a client context is used below and not a paint context.
    Default();
    CClientDC dc(this);
    CRect r;
    GetClientRect(&r);
    // Our edit windows have no non-client edge: the client takes the whole window, so the border
    // runs along its outer pixels where the edge would lie.
    r.left += borderWidth_ / 2;
    r.top += borderWidth_ / 2;
    r.right -= 1;
    r.bottom -= 1;
    CPen pen(PS_SOLID, borderWidth_, borderColour_);
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(r.left, r.top);
    dc.LineTo(r.right, r.top);
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.left, r.bottom);
    dc.LineTo(r.left, r.top);
    // Fills the top left corner, where the outline starts and ends, so that the pen's line ends
    // leave no gap there.
    dc.FillSolidRect(r.left - borderWidth_ / 2, r.top - borderWidth_ / 2, borderWidth_, borderWidth_,
                     borderColour_);
    dc.SelectObject(old);
}

CZkPicComboBox::~CZkPicComboBox() = default;

void CZkPicComboBox::PreSubclassWindow() {
    CZkComboBox::PreSubclassWindow();
    // The list holds ids, not texts: sorting them would mean nothing.
    ModifyStyle(CBS_SORT, 0);
}

int CZkPicComboBox::IdAt(int index) const {
    return static_cast<int>(
        const_cast<CZkPicComboBox*>(this)->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}

// The map owns the returned object, so the pointer is valid until that item is deleted; null means
// a bad index or an unknown id.
const CZkPicComboBox::PictureItem* CZkPicComboBox::ItemAt(int index) const {
    const int id = IdAt(index);
    const auto it = pictures_.find(id);
    return id == CB_ERR || it == pictures_.end() ? nullptr : it->second.get();
}

// Takes ownership of the picture. If loading failed or the size cannot be read, the item is
// destroyed and -1 returned, with the list unchanged.
int CZkPicComboBox::Put(int index, std::unique_ptr<PictureItem> item, int loaded) {
    if (!loaded || !item->picture.GetSize(&item->size)) {
        return -1;
    }
    const int id = ++lastId_;
    // Stored before the list message, since the control may ask for the item's height during the
    // insertion and MeasureItem then needs the size; a refused insertion takes it out again below.
    pictures_[id] = std::move(item);
    // The id travels in lParam itself, where a list with CBS_HASSTRINGS would expect a string
    // pointer, so this combo must not have that style. A negative index appends.
    const int at = static_cast<int>(index < 0 ? SendMessage(CB_ADDSTRING, 0, id)
                                              : SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), id));
    if (at == CB_ERR || at == CB_ERRSPACE) {
        pictures_.erase(id);
        return at;
    }
    SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(at), id);
    return at;
}

int CZkPicComboBox::AddPicture(UINT resourceId, const std::wstring& type) {
    return InsertPicture(-1, resourceId, type);
}

int CZkPicComboBox::AddPicture(const std::wstring& path) {
    return InsertPicture(-1, path);
}

int CZkPicComboBox::AddPicture(CBitmap* bitmap) {
    return InsertPicture(-1, bitmap);
}

int CZkPicComboBox::AddPicture(HBITMAP shared) {
    return InsertPicture(-1, shared);
}

int CZkPicComboBox::InsertPicture(int index, UINT resourceId, const std::wstring& type) {
    auto item = std::make_unique<PictureItem>();
    // Loaded in a statement of its own: inside the call below, the order of the arguments is not
    // fixed and the item might already have been moved away. The other overloads do the same.
    const int loaded = item->picture.LoadResourceData(resourceId, type);
    return Put(index, std::move(item), loaded);
}

int CZkPicComboBox::InsertPicture(int index, const std::wstring& path) {
    auto item = std::make_unique<PictureItem>();
    const int loaded = item->picture.LoadFile(path);
    return Put(index, std::move(item), loaded);
}

int CZkPicComboBox::InsertPicture(int index, CBitmap* bitmap) {
    auto item = std::make_unique<PictureItem>();
    const int loaded = item->picture.CopyFromBitmapObject(bitmap);
    return Put(index, std::move(item), loaded);
}

int CZkPicComboBox::InsertPicture(int index, HBITMAP shared) {
    auto item = std::make_unique<PictureItem>();
    const int loaded = item->picture.ShareBitmap(shared);
    return Put(index, std::move(item), loaded);
}

int CZkPicComboBox::DeleteString(int index) {
    // Must come before the list item is deleted, because afterwards the index would name the next
    // item. This destroys the picture object.
    pictures_.erase(IdAt(index));
    return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index)));
}

BOOL CZkPicComboBox::GetPicture(int index, CBitmap* bitmap) const {
    const PictureItem* item = ItemAt(index);
    return item ? item->picture.CopyToBitmapObject(bitmap) : 0;
}

HBITMAP CZkPicComboBox::GetPictureHandle(int index) const {
    const PictureItem* item = ItemAt(index);
    return item ? item->picture.GetHandle() : nullptr;
}

BOOL CZkPicComboBox::GetPictureSize(int index, SIZE* size) const {
    const PictureItem* item = ItemAt(index);
    if (!item) {
        return FALSE;
    }
    *size = item->size;
    return TRUE;
}

int CZkPicComboBox::SetItemData(int index, DWORD_PTR value) {
    const int id = IdAt(index);
    if (id == CB_ERR) {
        return -1;
    }
    data_[id] = value;
    return 1;
}

DWORD_PTR CZkPicComboBox::GetItemData(int index) const {
    const int id = IdAt(index);
    const auto it = data_.find(id);
    return id == CB_ERR || it == data_.end() ? static_cast<DWORD_PTR>(-1) : it->second;
}

void CZkPicComboBox::MeasureItem(MEASUREITEMSTRUCT* item) {
    const auto it = pictures_.find(static_cast<int>(item->itemData));
    if (it != pictures_.end()) {
        // The 4 extra pixels are the 2 pixel margins above and below that DrawItemContent leaves:
        // a picture 32 high in a default row of 16 gives 36.
        const int height =
            std::max({static_cast<int>(item->itemHeight), static_cast<int>(it->second->size.cy), 0});
        item->itemHeight = static_cast<UINT>(height + 4);
    }
}

void CZkPicComboBox::DrawItemContent(DRAWITEMSTRUCT* item, CDC* dc) {
    const auto it = pictures_.find(static_cast<int>(item->itemData));
    if (it == pictures_.end()) {
        return;
    }
    CRect r = item->rcItem;
    r.DeflateRect(2, 2);
    // A row taller than the picture centres it: a gap of 5 moves top and bottom in by 2. A picture
    // too tall for the row gives a negative gap and is drawn from the top.
    const int gap = r.Height() - it->second->size.cy;
    if (gap > 0) {
        r.top += gap / 2;
        r.bottom -= gap / 2;
    }
    it->second->picture.DrawRect(dc, r, CPoint(0, 0));
}
