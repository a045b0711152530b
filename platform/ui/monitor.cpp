/*
 * Answers the Win32 monitor and display queries from Qt's current screen list. The MonitorFrom
 * calls reduce their input to a rectangle, for which Best picks a screen; GetMonitorInfoW and the
 * Enum calls then read geometry from the screen found. No list is kept between calls, so a handle
 * or device index stands for a place in the list, not for a lasting screen. Callers should fetch
 * handles again after screens are added or removed.
 */
#include "platform/ui/monitor.h"

#include <QGuiApplication>
#include <QScreen>
#include <cwchar>
#include <string>

#include "platform/ui/wnd.h"

namespace {

QList<QScreen*> Screens() {
    return QGuiApplication::screens();
}

// Undoes HandleOf. A null handle becomes index -1 and gives null, as does a handle beyond the end
// of the list.
QScreen* ScreenOf(HMONITOR monitor) {
    const auto index = reinterpret_cast<intptr_t>(monitor) - 1;
    const auto screens = Screens();
    return index >= 0 && index < screens.size() ? screens[static_cast<int>(index)] : nullptr;
}

HMONITOR HandleOf(int index) {
    return reinterpret_cast<HMONITOR>(static_cast<intptr_t>(index) + 1);
}

// QRect::right() is the last pixel inside, while RECT's right is one past it, so the edges are
// built from width and height. A screen at x 1920 that is 1920 wide gives right 3840, not 3839.
RECT ToRect(const QRect& r) {
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

std::wstring DeviceName(int index) {
    return L"\\\\.\\DISPLAY" + std::to_wstring(index + 1);
}

// Falls back to 0 when the primary screen is not in the list, so the result is a valid index only
// if the list is not empty; callers check that themselves.
int PrimaryIndex() {
    const int i = static_cast<int>(Screens().indexOf(QGuiApplication::primaryScreen()));
    return i < 0 ? 0 : i;
}

// The monitor that shares most area with the rectangle; the flags decide for none.
HMONITOR Best(const QRect& area, DWORD flags) {
    const auto screens = Screens();
    int best = -1;
    long long bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        // An empty rectangle would meet no screen, so it is probed as the single pixel at its top
        // left corner.
        const QRect common =
            screens[i]->geometry().intersected(area.isEmpty() ? QRect(area.topLeft(), QSize(1, 1)) : area);
        const long long a = static_cast<long long>(common.width()) * common.height();
        // The strict comparison keeps a screen without overlap (area 0) from being chosen, and
        // lets the earlier screen win a tie.
        if (a > bestArea) {
            bestArea = a;
            best = i;
        }
    }
    if (best >= 0) {
        return HandleOf(best);
    }
    if (flags == MONITOR_DEFAULTTOPRIMARY) {
        return screens.isEmpty() ? nullptr : HandleOf(PrimaryIndex());
    }
    if (flags == MONITOR_DEFAULTTONEAREST && !screens.isEmpty()) {
        long long nearest = -1;
        const QPoint c = area.center();
        for (int i = 0; i < screens.size(); ++i) {
            const QRect g = screens[i]->geometry();
            // The distance on an axis is 0 while the centre lies within the screen's span. For a
            // screen covering 0..1919 by 0..1079 and the centre (2000, 1100), dx is 81 and dy is
            // 21, so 7002 is compared; the squares order screens as the distances would.
            const long long dx = std::max({0, g.left() - c.x(), c.x() - g.right()});
            const long long dy = std::max({0, g.top() - c.y(), c.y() - g.bottom()});
            if (nearest < 0 || dx * dx + dy * dy < nearest) {
                nearest = dx * dx + dy * dy;
                best = i;
            }
        }
        return HandleOf(best);
    }
    return nullptr;
}

}  // namespace

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT r{0, 0, 0, 0};
    if (!GetWindowRect(hwnd, &r)) {
        // Without a window rectangle, the empty QRect makes Best try the pixel at the origin first
        // and then the primary screen.
        return flags == MONITOR_DEFAULTTONULL ? nullptr : Best(QRect(), MONITOR_DEFAULTTOPRIMARY);
    }
    return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    return Best(QRect(point.x, point.y, 1, 1), flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect) {
        return nullptr;
    }
    return Best(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
    QScreen* screen = ScreenOf(monitor);
    // The caller must set cbSize beforehand: it is the only sign of whether the larger structure,
    // with room for the device name, was passed.
    if (!screen || !info || info->cbSize < sizeof(MONITORINFO)) {
        return FALSE;
    }
    info->rcMonitor = ToRect(screen->geometry());
    info->rcWork = ToRect(screen->availableGeometry());
    info->dwFlags = screen == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize >= sizeof(MONITORINFOEXW)) {
        const std::wstring name = DeviceName(static_cast<int>(reinterpret_cast<intptr_t>(monitor) - 1));
        auto* ex = static_cast<MONITORINFOEXW*>(info);
        wcsncpy(ex->szDevice, name.c_str(), CCHDEVICENAME - 1);
        // wcsncpy writes no terminator when the name fills the limit, so the last character is set
        // here.
        ex->szDevice[CCHDEVICENAME - 1] = 0;
    }
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
    if (!proc) {
        return FALSE;
    }
    const auto screens = Screens();
    for (int i = 0; i < screens.size(); ++i) {
        // The callback gets the whole screen, or only its part inside the clip rectangle; screens
        // outside the clip are skipped.
        RECT r = ToRect(screens[i]->geometry());
        if (clip) {
            RECT both;
            if (!IntersectRect(&both, &r, clip)) {
                continue;
            }
            r = both;
        }
        if (!proc(HandleOf(i), dc, &r, data)) {
            break;
        }
    }
    return TRUE;
}

BOOL EnumDisplayDevicesW(LPCWSTR device, DWORD index, DISPLAY_DEVICEW* info, DWORD) {
    const auto screens = Screens();
    // Only adapters are listed; no monitor below an adapter.
    if (device || !info || index >= static_cast<DWORD>(screens.size())) {
        return FALSE;
    }
    QScreen* screen = screens[static_cast<int>(index)];
    *info = DISPLAY_DEVICEW{};
    info->cb = sizeof(DISPLAY_DEVICEW);
    wcsncpy(info->DeviceName, DeviceName(static_cast<int>(index)).c_str(), 31);
    wcsncpy(info->DeviceString, screen->name().toStdWString().c_str(), 127);
    info->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP |
                       (screen == QGuiApplication::primaryScreen() ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
    return TRUE;
}

BOOL EnumDisplaySettingsW(LPCWSTR device, DWORD mode, DEVMODEW* settings) {
    if (!settings || mode != ENUM_CURRENT_SETTINGS) {
        return FALSE;
    }
    const auto screens = Screens();
    int index = PrimaryIndex();
    if (device) {
        // A named device must match exactly; -1 survives the loop for an unknown name and fails
        // the range check below. A null device keeps the primary screen.
        index = -1;
        for (int i = 0; i < screens.size(); ++i) {
            if (DeviceName(i) == device) {
                index = i;
            }
        }
    }
    if (index < 0 || index >= screens.size()) {
        return FALSE;
    }
    const QRect g = screens[index]->geometry();
    settings->dmPosition = POINT{g.left(), g.top()};
    settings->dmPelsWidth = static_cast<DWORD>(g.width());
    settings->dmPelsHeight = static_cast<DWORD>(g.height());
    settings->dmBitsPerPel = static_cast<DWORD>(screens[index]->depth());
    // The fraction is cut off: 59.94 Hz is reported as 59. Fields of the structure not assigned
    // here keep the caller's values.
    settings->dmDisplayFrequency = static_cast<DWORD>(screens[index]->refreshRate());
    return TRUE;
}
