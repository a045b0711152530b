/*
 * Answers questions about monitors, window rectangles and display modes straight from the Win32
 * API, asking again at each call and keeping no state.
 */
#include "app/dialogs/main/DisplaySource.h"

#include "platform/ui/monitor.h"
#include "platform/ui/wnd.h"

namespace {

// Called by EnumDisplayMonitors once per monitor, with the result vector passed through data. It
// returns TRUE even when a monitor gives no information, because FALSE would end the enumeration
// and lose the monitors after it.
BOOL CollectMonitor(HMONITOR monitor, HDC, RECT*, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        auto* list = reinterpret_cast<std::vector<MonitorDesc>*>(data);
        list->push_back(
            MonitorDesc{monitor, info.rcMonitor, info.rcWork, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    return TRUE;
}

}  // namespace

std::vector<MonitorDesc> CScreenDisplaySource::GetMonitors() {
    std::vector<MonitorDesc> monitors;
    // The enumeration finishes before this call returns, so passing the address of a local vector
    // is sound.
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

bool CScreenDisplaySource::GetWindowRectangle(HWND window, RECT& rect) {
    return GetWindowRect(window, &rect) != FALSE;
}

// Displays attached to the desktop that report their current settings, in device order.
std::vector<DisplayMode> CScreenDisplaySource::GetDisplayModes() {
    std::vector<DisplayMode> modes;
    DISPLAY_DEVICEW device{};
    device.cb = sizeof device;
    for (DWORD i = 0; EnumDisplayDevicesW(nullptr, i, &device, 0); ++i) {
        if ((device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) == 0)
            continue;
        // dmSize must be set before the call, and a fresh structure per device keeps values of the
        // previous one out.
        DEVMODEW mode{};
        mode.dmSize = sizeof mode;
        if (EnumDisplaySettingsW(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode))
            modes.push_back(
                DisplayMode{mode.dmPosition.x, mode.dmPosition.y, mode.dmPelsWidth, mode.dmPelsHeight});
    }
    return modes;
}
