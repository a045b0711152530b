/*
 * Turns an existing window into a date and time editor by replacing its window procedure. The text
 * is a row of eleven columns, values at even indexes and separators at odd ones, of which the mode
 * shows the range from first_ up to but not including end_. Keys, wheel and clicks reach Handle,
 * which moves the selection or edits the selected value through Change and Type; both end in
 * Changed, which repaints and tells the parent. Attach resets colours, border and background, so
 * those are set after it. SetTime changes the value without telling the parent.
 */
#include "app/skin/ui/TimeEdit.h"

#include <cstdio>
#include <cwchar>

#include "platform/clock.h"

namespace {

// These are column indexes, not a count of values; the odd numbers between them belong to the
// separators.
constexpr int kYear = 0, kMonth = 2, kDay = 4, kHour = 6, kMinute = 8, kSecond = 10;
constexpr const wchar_t* kSeparators[CTimeEdit::kFields] = {nullptr, L"-", nullptr, L"-", nullptr, L" ",
                                                            nullptr, L":", nullptr, L":", nullptr};

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysIn(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month 0 occurs while a month such as "02" is being typed; allowing 31 days then keeps the
    // day from being cut too early.
    if (month < 1 || month > 12) {
        return 31;
    }
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// A separator column ignores the value. The year is padded to four digits and the others to two,
// matching the samples Measure uses.
std::wstring FieldText(int field, int value) {
    if (kSeparators[field]) {
        return kSeparators[field];
    }
    wchar_t text[16];
    std::swprintf(text, 16, field == kYear ? L"%04d" : L"%02d", value);
    return text;
}

}  // namespace

CTimeEdit::CTimeEdit() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    SetTime(now);
}

CTimeEdit::~CTimeEdit() {
    if (hwnd_) {
        Detach();
    }
}

void CTimeEdit::Attach(HWND hwnd, BOOL wideBorder) {
    if (!hwnd) {
        return;
    }
    // An earlier window gets its own procedure back first; otherwise it would keep calling into an
    // object that now serves another window.
    Detach();
    hwnd_ = hwnd;
    borderWidth_ = wideBorder ? 2 : 1;
    // The object pointer goes in before the procedure is replaced, so WindowProc can find its
    // object from the first message on.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CTimeEdit::WindowProc)));
    selected_ = -1;
    typed_ = 0;
    highlight_ = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    selTextColour_ = 0xFFFFFF;
    textColour_ = 0;
    bkColour_ = GetSysColor(COLOR_WINDOW);
    borderEnabled_ = false;
    // The widths come from the font the window has at this moment, and Handle does not measure
    // again on a font change, so the font should be set before Attach.
    Measure();
}

// Gives the window its old procedure and frees the brush and the background copy, but leaves the
// window itself alive and returns it. Calling it with nothing attached is harmless and returns
// null.
HWND CTimeEdit::Detach() {
    const HWND hwnd = hwnd_;
    if (hwnd && previous_) {
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    }
    previous_ = nullptr;
    if (highlight_) {
        DeleteObject(highlight_);
        highlight_ = nullptr;
    }
    if (background_) {
        DeleteObject(background_);
        background_ = nullptr;
    }
    hwnd_ = nullptr;
    return hwnd;
}

void CTimeEdit::Measure() {
    HDC dc = GetDC(hwnd_);
    if (!dc) {
        return;
    }
    const auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    for (int i = 0; i < kFields; ++i) {
        // Nines stand in for the widest expected value, so the columns stay in place as the digits
        // change.
        const std::wstring sample = kSeparators[i] ? kSeparators[i] : (i == kYear ? L"9999" : L"99");
        RECT r{0, 0, 0, 0};
        DrawTextW(dc, sample.c_str(), static_cast<int>(sample.size()), &r, DT_CALCRECT | DT_NOPREFIX);
        widths_[i] = r.right - r.left;
    }
    if (old) {
        SelectObject(dc, old);
    }
    ReleaseDC(hwnd_, dc);
}

// Chooses the columns shown: 0 gives hour to second, 1 the date, 3 hour and minute, and other
// numbers everything. Hidden values are kept and still returned by GetTime.
void CTimeEdit::SetMode(int mode) {
    if (mode == mode_) {
        return;
    }
    mode_ = mode;
    switch (mode) {
        case 0:
            first_ = 6, end_ = 11;
            break;
        case 1:
            first_ = 0, end_ = 5;
            break;
        case 3:
            first_ = 6, end_ = 9;
            break;
        default:
            first_ = 0, end_ = 11;
            break;
    }
    // Both ends of a range are value columns, so the moved selection cannot land on a separator:
    // the seconds, 10, become the day, 4, on a change to mode 1.
    if (selected_ != -1) {
        if (selected_ < first_) {
            selected_ = first_;
        } else if (selected_ >= end_) {
            selected_ = end_ - 1;
        }
    }
    if (hwnd_ && IsWindow(hwnd_)) {
        Invalidate(TRUE);
    }
}

// A skipped column is passed over by the arrow keys and ignores clicks, but is still drawn. The
// index comes back unchanged even when it is out of range and nothing was stored.
int CTimeEdit::SetFieldSkip(int field, uint8_t skip) {
    if (field >= 0 && field < kFields) {
        skip_[field] = skip;
    }
    return field;
}

// wDayOfWeek is not written, so it keeps whatever the caller had there.
SYSTEMTIME* CTimeEdit::GetTime(SYSTEMTIME* time) const {
    if (time) {
        time->wYear = year_;
        time->wMonth = month_;
        time->wDay = day_;
        time->wHour = hour_;
        time->wMinute = minute_;
        time->wSecond = second_;
        time->wMilliseconds = 0;
    }
    return time;
}

// Packs the time into decimal digits without the seconds: 2024-03-05 14:07 gives 202403051407, so
// later minutes compare greater. The 64-bit factors are needed because the year's part alone
// exceeds 32 bits.
uint64_t CTimeEdit::GetTimeNumber() const {
    return year_ * 100000000ull + month_ * 1000000ull + day_ * 10000ull + hour_ * 100ull + minute_;
}

// Each part is judged alone, and one out of range leaves the old value in place. Year and month
// must be stored before the day, whose limit depends on them: with 2023-02-30 the 30 is refused
// because that month ends at 28.
void CTimeEdit::SetTime(SYSTEMTIME time) {
    if (time.wSecond < 60) {
        second_ = static_cast<uint8_t>(time.wSecond);
    }
    if (time.wMinute < 60) {
        minute_ = static_cast<uint8_t>(time.wMinute);
    }
    if (time.wHour <= 23) {
        hour_ = static_cast<uint8_t>(time.wHour);
    }
    if (time.wYear >= 1972 && time.wYear <= 2046) {
        year_ = time.wYear;
    }
    if (time.wMonth >= 1 && time.wMonth <= 12) {
        month_ = static_cast<uint8_t>(time.wMonth);
    }
    if (time.wDay >= 1 && time.wDay <= DaysOfMonth()) {
        day_ = static_cast<uint8_t>(time.wDay);
    }
    // A day kept from before may not exist in the month now set ("February 31").
    ClampDay();
    if (hwnd_ && IsWindow(hwnd_)) {
        Invalidate(TRUE);
    }
}

// The returned brush stays owned by the control, which deletes it on the next call or in Detach;
// the caller must neither delete it nor keep it longer.
HBRUSH CTimeEdit::SetSelColors(COLORREF text, COLORREF background) {
    if (highlight_) {
        DeleteObject(highlight_);
    }
    highlight_ = CreateSolidBrush(background);
    selTextColour_ = text;
    return highlight_;
}

void CTimeEdit::SetBorder(COLORREF colour, BOOL enabled) {
    const bool on = enabled != 0;
    if (colour != borderColour_ || on != borderEnabled_) {
        borderColour_ = colour;
        borderEnabled_ = on;
        Invalidate(FALSE);
    }
}

// Copies the piece of the parent's picture that lies behind the control, taking the picture as
// drawn unscaled from the parent's client origin. The copy belongs to the control and the caller
// keeps the original. It reflects the position at the time of the call, so it must be made again
// after a move or resize.
BOOL CTimeEdit::SetBackground(HBITMAP parentPicture) {
    if (!parentPicture || !hwnd_) {
        return FALSE;
    }
    RECT r;
    GetWindowRect(hwnd_, &r);
    POINT topLeft{r.left, r.top};
    ScreenToClient(GetParent(hwnd_), &topLeft);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    HDC windowDc = GetDC(hwnd_);
    HBITMAP picture = CreateCompatibleBitmap(windowDc, width, height);
    HDC source = CreateCompatibleDC(windowDc);
    HDC target = CreateCompatibleDC(windowDc);
    HGDIOBJ oldSource = SelectObject(source, parentPicture);
    HGDIOBJ oldTarget = SelectObject(target, picture);
    BitBlt(target, 0, 0, width, height, source, topLeft.x, topLeft.y, SRCCOPY);
    // Both bitmaps must leave their contexts here: a bitmap can be selected into only one context
    // at a time, and Paint selects the copy again.
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
    DeleteDC(source);
    DeleteDC(target);
    ReleaseDC(hwnd_, windowDc);
    if (background_) {
        DeleteObject(background_);
    }
    background_ = picture;
    return TRUE;
}

LRESULT CALLBACK CTimeEdit::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CTimeEdit*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Without a matching object, the message gets default handling, as happens once Detach has
    // cleared the pointer.
    if (!self || self->hwnd_ != hwnd) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->Handle(message, wParam, lParam);
}

LRESULT CTimeEdit::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Both are copied because an edit sends the parent a message, and the parent may answer by
    // calling Detach; the closing CallWindowProcW still needs the old procedure and the window.
    const WNDPROC previous = previous_;
    const HWND hwnd = hwnd_;
    switch (message) {
        case WM_SETFOCUS:
            // A selection already made, for instance by a click, is kept when the focus arrives.
            if (selected_ == -1) {
                NextField(0);
            }
            return 0;
        case WM_KILLFOCUS:
            SelectField(-1);
            Invalidate(FALSE);
            return 0;
        case WM_PAINT:
            Paint();
            return 1;
        case WM_ERASEBKGND:
            return 1;  // the paint covers the whole face
        case WM_CHAR:
            Type(static_cast<WCHAR>(wParam));
            return 0;
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_END:
                    Change(Maximum(selected_), false);
                    break;
                case VK_HOME:
                    Change(Minimum(selected_), false);
                    break;
                case VK_LEFT:
                    if (SelectionShown()) {
                        PrevField(selected_);
                    }
                    break;
                case VK_RIGHT:
                    if (SelectionShown()) {
                        NextField(selected_);
                    }
                    break;
                case VK_UP:
                    // Up steps toward the minimum and Down toward the maximum, so Up turns hour 14
                    // into 13. The wheel follows the same directions, forward acting as Up.
                    Change(Minimum(selected_), true);
                    break;
                case VK_DOWN:
                    Change(Maximum(selected_), true);
                    break;
                default:
                    break;
            }
            break;
        case WM_LBUTTONDOWN: {
            const int field = FieldFromPoint(GET_X_LPARAM(lParam));
            // Even columns are values; a click on a separator leaves the selection as it was.
            if (field % 2 == 0) {
                if (!skip_[field]) {
                    SelectField(field);
                    Invalidate(TRUE);
                }
            } else {
                Invalidate(TRUE);
            }
            break;
        }
        case WM_MOUSEWHEEL:
            if (GET_WHEEL_DELTA_WPARAM(wParam) / 120 > 0) {
                Change(Minimum(selected_), true);
            } else {
                Change(Maximum(selected_), true);
            }
            break;
        default:
            break;
    }
    return CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

int CTimeEdit::ShownWidth() const {
    int total = 0;
    for (int i = first_; i < end_; ++i) {
        total += widths_[i];
    }
    return total;
}

// Draws the background, then the border, then the shown columns from left to right; this order
// keeps the text on top.
void CTimeEdit::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT client;
    GetClientRect(hwnd_, &client);
    if (background_) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, background_);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    } else {
        HBRUSH brush = CreateSolidBrush(bkColour_);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
    if (borderEnabled_) {
        HPEN pen = CreatePen(PS_SOLID, borderWidth_, borderColour_);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        const COLORREF oldBk = ::SetBkColor(dc, bkColour_);
        RECT frame = client;
        // A pen two pixels wide also covers the pixel left of and above its line, so without the
        // shift half of those edges would fall outside the client area.
        if (borderWidth_ == 2) {
            frame.left += 1;
            frame.top += 1;
        }
        CDC::FromHandle(dc)->Rectangle(&frame);
        ::SetBkColor(dc, oldBk);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    RECT text = client;
    text.top += borderWidth_;
    text.bottom -= borderWidth_;
    SetBkMode(dc, TRANSPARENT);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    // Centres the row: 120 pixels of text in a client area 200 wide start at 40. FieldFromPoint
    // repeats this sum and must change with it, or clicks would hit the wrong column.
    int x = (client.right - client.left - ShownWidth()) / 2;
    for (int i = first_; i < end_; ++i) {
        RECT column{x, text.top, x + widths_[i], text.bottom};
        if (i == selected_) {
            FillRect(dc, &column, highlight_);
            ::SetTextColor(dc, selTextColour_);
        } else {
            ::SetTextColor(dc, textColour_);
        }
        const std::wstring s = FieldText(i, Value(i));
        DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &column,
                  DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
        x += widths_[i];
    }
    if (oldFont) {
        SelectObject(dc, oldFont);
    }
    EndPaint(hwnd_, &ps);
}

int CTimeEdit::FieldFromPoint(int x) const {
    RECT client;
    GetClientRect(hwnd_, &client);
    int right = (client.right - client.left - ShownWidth()) / 2;
    if (x < right) {
        return first_;
    }
    for (int i = first_; i < end_; ++i) {
        // From the last separator on, everything counts as the last value. In mode 3 only the hour
        // column, 6, is measured; a point past it gives 8, the minute.
        if (i >= end_ - 2) {
            return end_ - 1;
        }
        right += widths_[i];
        if (right > x) {
            return i;
        }
    }
    return end_ - 1;
}

int CTimeEdit::Value(int field) const {
    switch (field) {
        case kYear:
            return year_;
        case kMonth:
            return month_;
        case kDay:
            return day_;
        case kHour:
            return hour_;
        case kMinute:
            return minute_;
        case kSecond:
            return second_;
        default:
            return 0;
    }
}

// Stores without a range check, so callers keep to the limits. A new year or month can shorten the
// month: March 31 changed to month 2 in 2024 becomes the 29th, and going back to March does not
// restore the 31.
void CTimeEdit::SetValue(int field, int value) {
    switch (field) {
        case kYear:
            year_ = static_cast<uint16_t>(value);
            break;
        case kMonth:
            month_ = static_cast<uint8_t>(value);
            break;
        case kDay:
            day_ = static_cast<uint8_t>(value);
            break;
        case kHour:
            hour_ = static_cast<uint8_t>(value);
            break;
        case kMinute:
            minute_ = static_cast<uint8_t>(value);
            break;
        case kSecond:
            second_ = static_cast<uint8_t>(value);
            break;
        default:
            break;
    }
    if (field == kYear || field == kMonth) {
        ClampDay();
    }
}

int CTimeEdit::Maximum(int field) const {
    switch (field) {
        case kYear:
            return 2046;
        case kMonth:
            return 12;
        case kDay:
            return DaysOfMonth();
        case kHour:
            return 23;
        default:
            return 59;
    }
}

int CTimeEdit::Minimum(int field) const {
    switch (field) {
        case kYear:
            return 1972;
        case kMonth:
        case kDay:
            return 1;
        default:
            return 0;
    }
}

int CTimeEdit::DaysOfMonth() const {
    return DaysIn(year_, month_);
}

void CTimeEdit::ClampDay() {
    if (day_ > DaysOfMonth()) {
        day_ = static_cast<uint8_t>(DaysOfMonth());
    }
}

// Typing can leave a year such as 20, or a month or day of 0, so the column being left is raised
// to its minimum first. Clearing typed_ makes the next digit start a new number. Repainting is
// left to the caller.
void CTimeEdit::SelectField(int field) {
    if (field == selected_) {
        return;
    }
    if (selected_ == kYear && year_ < 1972) {
        year_ = 1972;
    } else if (selected_ == kMonth && month_ == 0) {
        month_ = 1;
    } else if (selected_ == kDay && day_ == 0) {
        day_ = 1;
    }
    ClampDay();
    selected_ = field;
    typed_ = 0;
}

void CTimeEdit::NextField(int start) {
    // A start of -1, meaning no selection, is refused too, since -1 % 2 is -1 in C++ and not 1.
    if (start % 2 != 0) {
        return;
    }
    const int s = start > first_ ? start : first_;
    int i = s;
    // Moves two columns at a time to stay on values, wrapping at the end: with all columns shown,
    // 10 leads to 0. Coming back to the starting column ends the search even if that one is
    // skipped.
    for (int n = 0; n < kFields; ++n) {
        i += 2;
        if (i >= end_) {
            i = first_;
        }
        if (i == s || !skip_[i]) {
            break;
        }
    }
    selected_ = i;
    Invalidate(TRUE);
}

void CTimeEdit::PrevField(int start) {
    if (start % 2 != 0) {
        return;
    }
    const int s = start > first_ ? start : first_;
    int i = s;
    for (int n = 0; n < kFields; ++n) {
        i -= 2;
        if (i < first_) {
            // end_ is odd in each mode, so the wrap lands on the last value; from 0 with all
            // columns shown it goes to 10.
            i = end_ - 1;
        }
        if (i == s || !skip_[i]) {
            break;
        }
    }
    selected_ = i;
    Invalidate(TRUE);
}

// Moves the selected value one step toward the limit or, without step, straight to it. The limit
// must be what Minimum or Maximum gives for the selected column, as its side is told by comparing
// it with the maximum.
void CTimeEdit::Change(int limit, bool step) {
    if (!SelectionShown()) {
        return;
    }
    const int value = Value(selected_);
    // Also stops a move that would go the wrong way: with a half-typed year of 20, Home asks for
    // 1972, which lies above it, and nothing changes.
    if (value == limit || (limit > value) != (limit >= Maximum(selected_))) {
        return;
    }
    const int toward = limit > value ? 1 : -1;
    SetValue(selected_, step ? value + toward : limit);
    Changed();
}

// Builds the number digit by digit; typed_ counts the keys since it began. Hour keys 1 and 4 give
// 14, but 2 and 7 would make 27, above 23, so the 7 starts a new number. Values below the minimum
// are accepted here, since a year has to pass through 2, 20 and 202.
void CTimeEdit::Type(WCHAR ch) {
    // Only the ten ASCII digits: other characters whose low byte looks like one are not digits.
    if (!SelectionShown() || selected_ % 2 != 0 || ch < L'0' || ch > L'9') {
        return;
    }
    const int d = ch - L'0';
    const int digits = selected_ == kYear ? 4 : 2;
    const int value = Value(selected_);
    ++typed_;
    if (typed_ == 1) {
        SetValue(selected_, d);
    } else if (typed_ <= digits && value * 10 + d <= Maximum(selected_)) {
        SetValue(selected_, value * 10 + d);
    } else {
        typed_ = 1;
        SetValue(selected_, d);
    }
    Changed();
}

// Runs after each accepted digit, so the parent may read a half-typed value. The message is sent
// last because the parent may detach the control while handling it, and no member is touched
// afterwards.
void CTimeEdit::Changed() {
    Invalidate(TRUE);
    if (HWND parent = GetParent(hwnd_)) {
        SendMessageW(parent, UM_TIMEEDIT_CHANGED, 0, 0);
    }
}

void CTimeEdit::Invalidate(BOOL erase) const {
    // The null check lets setters such as SetBorder run while no window is attached.
    if (hwnd_) {
        InvalidateRect(hwnd_, nullptr, erase);
    }
}
