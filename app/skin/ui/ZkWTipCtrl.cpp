/*
 * Adds, changes, reads and removes tooltip tools by sending wide TTM messages to the tooltip
 * window. Each call builds a fresh TOOLINFOW from a window and a number in FillInToolInfo, and no
 * list of tools is kept here. A tool is therefore found again only with the pair it was added
 * under.
 */
#include "app/skin/ui/ZkWTipCtrl.h"

#include <vector>

void CZkWTipCtrl::FillInToolInfo(TOOLINFOW& info, CWnd* wnd, UINT_PTR number) {
    info = TOOLINFOW{};
    info.cbSize = sizeof(TOOLINFOW);
    HWND hwnd = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (number == 0) {
        CWnd* parent = wnd ? wnd->GetParent() : nullptr;
        info.hwnd = parent ? parent->GetSafeHwnd() : nullptr;
        info.uId = reinterpret_cast<UINT_PTR>(hwnd);
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    } else if (number == kSelfTool) {
        info.hwnd = hwnd;
        info.uId = reinterpret_cast<UINT_PTR>(hwnd);
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    } else {
        // No flags are set for a numbered tool; the rectangle overload of AddTool sets them
        // itself.
        info.hwnd = hwnd;
        info.uId = number;
    }
}

BOOL CZkWTipCtrl::AddToolInfo(TOOLINFOW& info, const std::wstring& text) {
    // lpszText takes a writable pointer, so the text is copied; the pointer is dead once this
    // returns.
    std::wstring copy = text;
    info.lpszText = copy.data();
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CZkWTipCtrl::AddTool(CWnd* control, const std::wstring& text) {
    TOOLINFOW info;
    FillInToolInfo(info, control, 0);
    return AddToolInfo(info, text);
}

BOOL CZkWTipCtrl::AddWindowTool(CWnd* wnd, const std::wstring& text) {
    TOOLINFOW info;
    FillInToolInfo(info, wnd, kSelfTool);
    return AddToolInfo(info, text);
}

BOOL CZkWTipCtrl::AddTool(CWnd* wnd, const std::wstring& text, const RECT& rect, UINT_PTR number) {
    TOOLINFOW info;
    FillInToolInfo(info, wnd, number);
    // Assigned rather than or-ed, because a tool marked TTF_IDISHWND has its rectangle ignored.
    info.uFlags = TTF_SUBCLASS;
    info.rect = rect;
    return AddToolInfo(info, text);
}

void CZkWTipCtrl::UpdateTipText(const std::wstring& text, CWnd* wnd, UINT_PTR number) {
    TOOLINFOW info;
    FillInToolInfo(info, wnd, number);
    std::wstring copy = text;
    info.lpszText = copy.data();
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CZkWTipCtrl::DelTool(CWnd* wnd, UINT_PTR number) {
    TOOLINFOW info;
    FillInToolInfo(info, wnd, number);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

BOOL CZkWTipCtrl::GetText(std::wstring& text, CWnd* wnd, UINT_PTR number) {
    // The read is sized; a text that fills the buffer may be longer, so it is read again larger.
    for (size_t size = 300; size <= (size_t{1} << 24); size *= 2) {
        std::vector<WCHAR> buffer(size, L'\0');
        TOOLINFOW info;
        FillInToolInfo(info, wnd, number);
        info.lpszText = buffer.data();
        if (!SendMessage(TTM_GETTEXTW, size, reinterpret_cast<LPARAM>(&info))) {
            return FALSE;
        }
        const std::wstring read(buffer.data());
        // With size 300, up to 298 characters are accepted; 299 may be a cut text, so 600 is
        // tried.
        if (read.size() + 1 < size) {
            text = read;
            return TRUE;
        }
    }
    // Reached after the 9830400 character buffer was filled too; text keeps its old value.
    return FALSE;
}
