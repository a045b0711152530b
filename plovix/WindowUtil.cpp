/*
 * Puts windows on a monitor and supplies their centred text, fonts and logo. Both monitor
 * rectangles come from one lookup that falls back to the primary screen, and the switch to full
 * screen uses the whole-monitor one. The functions keep no state of their own; a font's face
 * depends on the language set when it is created.
 */
#include "plovix/WindowUtil.h"

#include "platform/dynlib.h"
#include "platform/ui/monitor.h"
#include "plovix/ControlPicture.h"
#include "plovix/LanguageMan.h"

namespace plovix {

namespace {

// The built-in logo.
constexpr uint16_t kLogoPicture = 208;

RECT NearestMonitor(HWND window, bool work) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (monitor && GetMonitorInfoW(monitor, &info)) {
        const RECT& area = work ? info.rcWork : info.rcMonitor;
        if (area.right > area.left && area.bottom > area.top) {
            return area;
        }
    }
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

}  // namespace

RECT FullMonitorRect(HWND window) {
    return NearestMonitor(window, false);
}

RECT WorkMonitorRect(HWND window) {
    return NearestMonitor(window, true);
}

void SwitchWindowFullScreen(CWnd& window, CWnd& parent, bool on) {
    if (on) {
        const RECT monitor = FullMonitorRect(window.GetSafeHwnd());
        // Without a parent the window's coordinates are the screen's, so the monitor rectangle
        // fits as it is, also on a second monitor.
        window.SetParent(nullptr);
        window.MoveWindow(monitor);
        window.ModifyStyle(WS_CHILD, WS_POPUP);
        window.SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    } else {
        RECT client{};
        parent.GetClientRect(&client);
        window.ModifyStyle(WS_POPUP, WS_CHILD);
        // The parent is set before the move, since the client rectangle is in the parent's
        // coordinates.
        window.SetParent(&parent);
        window.MoveWindow(client);
        parent.SetFocus();
    }
}

void DrawCentredText(CDC& dc, const std::wstring& text, const RECT& rect) {
    RECT measure = rect;
    dc.DrawText(text, &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
    RECT place = rect;
    // Text 40 high in a rectangle 100 high starts 30 lower.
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

const wchar_t* LanguageFontFace(unsigned language) {
    // The low ten bits are the primary language, so 1028 and 2052 both come to 4.
    switch (language & 0x3FF) {
        case 4:
            return L"Times New Roman";
        case 17:
        case 18:
            return L"Arial Unicode MS";
        default:
            return L"Calibri";
    }
}

BOOL CreateLanguageFont(CFont& font, int weight, int points) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    LOGFONTW description{};
    // Adding 36 rounds the division by 72: 11 points at 96 dpi give 15 instead of 14. The minus
    // asks for character height, not cell height.
    description.lfHeight = -((points * dpi + 36) / 72);
    description.lfWeight = weight;
    description.lfCharSet = DEFAULT_CHARSET;
    const std::wstring face = LanguageFontFace(GetLanguageMan()->GetLanguage());
    // At most 31 characters are copied, so the zero from the initialisation still ends the name.
    face.copy(description.lfFaceName, LF_FACESIZE - 1);
    return font.CreateFontIndirect(&description);
}

HBITMAP LoadLogoBitmap() {
    wchar_t library[4096] = {};
    const DWORD length =
        GetModuleFileNameW(zplat::ModuleOfAddress(reinterpret_cast<const void*>(&LoadLogoBitmap)), library,
                           static_cast<DWORD>(std::size(library)));
    // A length equal to the buffer's means the path was cut off; the built-in picture is used
    // then.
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
