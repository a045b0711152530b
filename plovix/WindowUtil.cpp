#include "plovix/WindowUtil.h"

#include "platform/dynlib.h"
#include "platform/ui/monitor.h"
#include "plovix/ControlPicture.h"

namespace plovix {

namespace {

// The built-in logo.
constexpr uint16_t kLogoPicture = 208;

}  // namespace

RECT FullMonitorRect(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (monitor && GetMonitorInfoW(monitor, &info) && info.rcMonitor.right > info.rcMonitor.left &&
        info.rcMonitor.bottom > info.rcMonitor.top) {
        return info.rcMonitor;
    }
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void SwitchWindowFullScreen(CWnd& window, CWnd& parent, bool on) {
    if (on) {
        const RECT monitor = FullMonitorRect(window.GetSafeHwnd());
        window.SetParent(nullptr);
        window.MoveWindow(monitor);
        window.ModifyStyle(WS_CHILD, WS_POPUP);
        window.SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    } else {
        RECT client{};
        parent.GetClientRect(&client);
        window.ModifyStyle(WS_POPUP, WS_CHILD);
        window.SetParent(&parent);
        window.MoveWindow(client);
        parent.SetFocus();
    }
}

void DrawCentredText(CDC& dc, const std::wstring& text, const RECT& rect) {
    RECT measure = rect;
    dc.DrawText(text, &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
    RECT place = rect;
    place.top += ((rect.bottom - rect.top) - (measure.bottom - measure.top)) / 2;
    dc.DrawText(text, &place, DT_CENTER | DT_WORDBREAK);
}

void StretchBitmap(CDC& dc, CBitmap& bitmap, const RECT& to) {
    if (!bitmap.GetSafeHandle()) {
        return;
    }
    const CSize size = bitmap.GetSize();
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&bitmap);
    dc.SetStretchBltMode(HALFTONE);
    dc.StretchBlt(to.left, to.top, to.right - to.left, to.bottom - to.top, &memory, 0, 0, size.cx, size.cy,
                  SRCCOPY);
    memory.SelectObject(old);
}

HBITMAP LoadLogoBitmap() {
    wchar_t library[4096] = {};
    const DWORD length =
        GetModuleFileNameW(zplat::ModuleOfAddress(reinterpret_cast<const void*>(&LoadLogoBitmap)), library,
                           static_cast<DWORD>(std::size(library)));
    if (length > 0 && length < std::size(library)) {
        std::wstring path(library, length);
        path.erase(path.find_last_of(L'/') + 1);
        if (HBITMAP beside = zui::LoadBitmapFile(path + L"Plovix.jpg")) {
            return beside;
        }
    }
    return LoadPictureResource(kLogoPicture);
}

}  // namespace plovix
