/*
 * Answers where monitors and their work areas lie, asking the installed source afresh on each
 * call, so nothing is cached. A window or point is first turned into a rectangle, ChooseForRect
 * picks a monitor handle for it, and a second query turns that handle into the full or work area.
 * A null handle passes down this chain and ends as an empty rectangle. Display modes take a
 * separate path, as a heap list that the caller frees.
 */
#include "app/util/MonitorUtil.h"

#include <algorithm>
#include <climits>
#include <new>

namespace {

IDisplaySource* g_source = nullptr;

std::vector<MonitorDesc> Monitors() {
    return g_source ? g_source->GetMonitors() : std::vector<MonitorDesc>();
}

// The result points into the caller's vector, so callers hold the list in a local while they use
// it. A null handle matches nothing, even an entry whose own handle is null.
const MonitorDesc* Find(const std::vector<MonitorDesc>& monitors, HMONITOR handle) {
    for (const MonitorDesc& m : monitors) {
        if (handle && m.handle == handle) {
            return &m;
        }
    }
    return nullptr;
}

long long Overlap(const RECT& a, const RECT& b) {
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance between two rectangles (0 when they touch or overlap).
long long Distance(const RECT& a, const RECT& b) {
    // Only a gap between the rectangles is positive: spans 0..10 and 13..20 give 3, while
    // overlapping spans give negative differences and so 0.
    const long long dx = std::max<long long>({0, b.left - a.right, a.left - b.right});
    const long long dy = std::max<long long>({0, b.top - a.bottom, a.top - b.bottom});
    return dx * dx + dy * dy;
}

// The monitor that a rectangle lies on most; else as the flags say.
HMONITOR ChooseForRect(const RECT& rect, DWORD flags) {
    const std::vector<MonitorDesc> monitors = Monitors();
    const MonitorDesc* best = nullptr;
    long long bestArea = 0;
    for (const MonitorDesc& m : monitors) {
        const long long area = Overlap(rect, m.monitor);
        // The strict comparison keeps the first listed monitor on a tie and leaves `best` null
        // when the rectangle is off every screen.
        if (area > bestArea) {
            best = &m;
            bestArea = area;
        }
    }
    if (best) {
        return best->handle;
    }
    // The flags matter only once no monitor overlaps. If none is marked primary, this case falls
    // through to null.
    if (flags == MONITOR_DEFAULTTOPRIMARY) {
        for (const MonitorDesc& m : monitors) {
            if (m.primary) {
                return m.handle;
            }
        }
    }
    if (flags == MONITOR_DEFAULTTONEAREST) {
        long long nearest = LLONG_MAX;
        for (const MonitorDesc& m : monitors) {
            const long long d = Distance(rect, m.monitor);
            if (d < nearest) {
                best = &m;
                nearest = d;
            }
        }
        return best ? best->handle : nullptr;
    }
    return nullptr;
}

HMONITOR ChooseForWindow(HWND window, DWORD flags) {
    RECT rect{};
    // An unknown window gives null whatever the flags say, unlike a rectangle that lies off
    // screen.
    if (!g_source || !g_source->GetWindowRectangle(window, rect)) {
        return nullptr;
    }
    return ChooseForRect(rect, flags);
}

// One pixel wide and high, since an empty rectangle would overlap nothing. Right edges are
// exclusive: x = 1920 lies on a monitor that begins there, not on one that ends there.
RECT PointRect(POINT point) {
    return RECT{point.x, point.y, point.x + 1, point.y + 1};
}

}  // namespace

void SetDisplaySource(IDisplaySource* source) {
    g_source = source;
}

RECT GetPrimaryScreenRect() {
    for (const MonitorDesc& m : Monitors()) {
        if (m.primary) {
            return RECT{0, 0, m.monitor.right - m.monitor.left, m.monitor.bottom - m.monitor.top};
        }
    }
    return RECT{};
}

RECT MonitorRectOfHandle(HMONITOR monitor) {
    const std::vector<MonitorDesc> monitors = Monitors();
    const MonitorDesc* m = Find(monitors, monitor);
    return m ? m->monitor : RECT{};
}

RECT MonitorWorkRectOfHandle(HMONITOR monitor) {
    const std::vector<MonitorDesc> monitors = Monitors();
    const MonitorDesc* m = Find(monitors, monitor);
    return m ? m->work : RECT{};
}

RECT MonitorRectFromWindow(HWND window, DWORD flags) {
    return MonitorRectOfHandle(ChooseForWindow(window, flags));
}
RECT MonitorRectFromRect(const RECT& rect, DWORD flags) {
    return MonitorRectOfHandle(ChooseForRect(rect, flags));
}
RECT MonitorRectFromPoint(POINT point, DWORD flags) {
    return MonitorRectOfHandle(ChooseForRect(PointRect(point), flags));
}
RECT WorkRectFromWindow(HWND window, DWORD flags) {
    return MonitorWorkRectOfHandle(ChooseForWindow(window, flags));
}
RECT WorkRectFromRect(const RECT& rect, DWORD flags) {
    return MonitorWorkRectOfHandle(ChooseForRect(rect, flags));
}
RECT WorkRectFromPoint(POINT point, DWORD flags) {
    return MonitorWorkRectOfHandle(ChooseForRect(PointRect(point), flags));
}

DisplayModeList* EnumDisplayModes() {
    auto* list = new (std::nothrow) DisplayModeList();
    // Without a source the caller gets an empty list, not null.
    if (list && g_source) {
        *list = g_source->GetDisplayModes();
    }
    return list;
}

void FreeDisplayModeList(DisplayModeList* list) {
    delete list;
}

int GetDisplayModeCount(const DisplayModeList* list) {
    return list ? static_cast<int>(list->size()) : 0;
}

RECT GetDisplayModeRect(const DisplayModeList* list, int index) {
    if (list == nullptr || index < 0 || index >= static_cast<int>(list->size())) {
        return RECT{};
    }
    const DisplayMode& mode = (*list)[static_cast<size_t>(index)];
    // A 1280 x 1024 mode at 1920, 0 gives 1920, 0, 3200, 1024.
    return RECT{mode.x, mode.y, mode.x + static_cast<LONG>(mode.width),
                mode.y + static_cast<LONG>(mode.height)};
}
