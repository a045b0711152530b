/*
 * Lists the active displays and answers geometry questions about windows. GetDisplayCount and
 * CreateScreen share one walk over a display source, so both apply the same test for an attached,
 * readable device; CreateScreen keeps the result as a snapshot that does not follow later display
 * changes. The window helpers do not use that list: they check their window handles first and give
 * an all-zero rectangle when one is not a window.
 */
#include "app/skin/ui/Screen.h"

#include <cwchar>
#include <new>

#include "platform/ui/monitor.h"
#include "platform/ui/wnd.h"
#include "platform/winmsg.h"

namespace zelk {
namespace {

class SystemDisplaySource final : public IDisplaySource {
public:
    BOOL EnumDevice(DWORD index, DISPLAY_DEVICEW* device) const override {
        // The null name asks for display adapters by index; a device name here would list the
        // monitors on that adapter instead.
        return EnumDisplayDevicesW(nullptr, index, device, 0);
    }
    BOOL CurrentSettings(const DISPLAY_DEVICEW& device, DEVMODEW* settings) const override {
        return EnumDisplaySettingsW(device.DeviceName, ENUM_CURRENT_SETTINGS, settings);
    }
};

// Calls the visitor with each device attached to the desktop whose current settings can be read.
template <typename Visit>
void ForEachActiveDisplay(const IDisplaySource& source, Visit visit) {
    for (DWORD index = 0;; ++index) {
        DISPLAY_DEVICEW device{};
        device.cb = sizeof(device);
        if (!source.EnumDevice(index, &device)) {
            return;
        }
        DEVMODEW settings{};
        settings.dmSize = sizeof(settings);
        // A detached or unreadable device is passed over without ending the walk. Only a failed
        // EnumDevice ends it, so a source must fail at some index.
        if ((device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) &&
            source.CurrentSettings(device, &settings)) {
            visit(device, settings);
        }
    }
}

}  // namespace

const IDisplaySource& SystemDisplays() {
    static SystemDisplaySource source;
    return source;
}

RECT CScreen::GetRect(int index) const {
    return Valid(index) ? rects_[static_cast<size_t>(index)] : RECT{0, 0, 0, 0};
}

std::wstring CScreen::GetDeviceName(int index) const {
    return Valid(index) ? names_[static_cast<size_t>(index)] : std::wstring();
}

bool CScreen::IsPrimary(int index) const {
    return Valid(index) && primary_[static_cast<size_t>(index)];
}

int CScreen::GetPrimaryIndex() const {
    for (int i = 0; i < GetCount(); ++i) {
        if (primary_[static_cast<size_t>(i)]) {
            return i;
        }
    }
    // With no display marked primary, or none at all, the answer is still 0; on an empty list
    // GetRect(0) then gives the zero rectangle.
    return 0;
}

// The three lists grow together, so one index, checked against rects_ alone, serves them all.
void CScreen::Add(const RECT& rect, const std::wstring& name, bool primary) {
    rects_.push_back(rect);
    names_.push_back(name);
    primary_.push_back(primary ? 1 : 0);
}

}  // namespace zelk

unsigned GetDisplayCount(const zelk::IDisplaySource& source) {
    // Sizes are not looked at here, while CreateScreen leaves out empty rectangles, so this number
    // can exceed its GetCount.
    unsigned count = 0;
    zelk::ForEachActiveDisplay(source, [&](const DISPLAY_DEVICEW&, const DEVMODEW&) { ++count; });
    return count;
}

zelk::IScreen* CreateScreen(const zelk::IDisplaySource& source) {
    auto* screen = new (std::nothrow) zelk::CScreen;
    if (!screen) {
        return nullptr;
    }
    zelk::ForEachActiveDisplay(source, [&](const DISPLAY_DEVICEW& device, const DEVMODEW& settings) {
        // A 1280 x 1024 display placed at (1920, 0) becomes {1920, 0, 3200, 1024}; positions may
        // be negative, left of or above the primary display.
        const RECT r{settings.dmPosition.x, settings.dmPosition.y,
                     settings.dmPosition.x + static_cast<LONG>(settings.dmPelsWidth),
                     settings.dmPosition.y + static_cast<LONG>(settings.dmPelsHeight)};
        if (r.right > r.left && r.bottom > r.top) {
            // The scan stops at the size of DeviceName, so a name filling the whole array without
            // a terminator is not read past its end.
            const size_t length = wcsnlen(device.DeviceName, 32);
            screen->Add(r, std::wstring(device.DeviceName, length),
                        (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0);
        }
    });
    return screen;
}

namespace {

RECT MonitorRect(HWND hwnd, DWORD flags, bool work) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!IsWindow(hwnd)) {
        return RECT{};
    }
    // The flags decide what a window off every monitor gets: with MONITOR_DEFAULTTONULL there is
    // no monitor and the result is the zero rectangle.
    HMONITOR monitor = MonitorFromWindow(hwnd, flags);
    if (!monitor || !GetMonitorInfoW(monitor, &info)) {
        return RECT{};
    }
    return work ? info.rcWork : info.rcMonitor;
}

// A null handle on either side stands for the screen, which is how the callers convert to and from
// screen coordinates.
RECT MapRect(HWND from, HWND to, RECT rect) {
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    MapWindowPoints(from, to, corners, 2);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

}  // namespace

RECT GetMonitorRectOfWindow(HWND hwnd, DWORD flags) {
    return MonitorRect(hwnd, flags, false);
}

RECT GetMonitorWorkRectOfWindow(HWND hwnd, DWORD flags) {
    return MonitorRect(hwnd, flags, true);
}

RECT GetClientRectOfWindow(HWND hwnd) {
    RECT r{};
    if (IsWindow(hwnd)) {
        GetClientRect(hwnd, &r);
    }
    return r;
}

RECT GetClientRectOnScreen(HWND hwnd) {
    return IsWindow(hwnd) ? MapRect(hwnd, nullptr, GetClientRectOfWindow(hwnd)) : RECT{};
}

RECT ClientRectToScreen(HWND hwnd, RECT rect) {
    return IsWindow(hwnd) ? MapRect(hwnd, nullptr, rect) : RECT{};
}

RECT ScreenRectToClient(HWND hwnd, RECT rect) {
    return IsWindow(hwnd) ? MapRect(nullptr, hwnd, rect) : RECT{};
}

RECT GetClientRectRelative(HWND a, HWND b) {
    return IsWindow(a) && IsWindow(b) ? MapRect(a, b, GetClientRectOfWindow(a)) : RECT{};
}

RECT MapRectBetweenWindows(HWND a, HWND b, RECT rect) {
    return IsWindow(a) && IsWindow(b) ? MapRect(a, b, rect) : RECT{};
}

RECT GetWindowRectOnScreen(HWND hwnd) {
    RECT r{};
    if (IsWindow(hwnd)) {
        GetWindowRect(hwnd, &r);
    }
    return r;
}

// The window rectangle is already in screen coordinates, hence the null source;
// GetClientRectRelative has to map from the window itself.
RECT GetWindowRectRelative(HWND a, HWND b) {
    return IsWindow(a) && IsWindow(b) ? MapRect(nullptr, b, GetWindowRectOnScreen(a)) : RECT{};
}
