#pragma once
// Screen, monitor and display-mode rectangles in virtual-desktop coordinates. The displays come
// from an IDisplaySource that the user-interface layer installs; without one there are none and
// every rectangle is empty.
#include <vector>

#include "platform/wintypes.h"

struct HMONITOR__;
using HMONITOR = HMONITOR__*;

// Spelled as the user-interface layer spells them, so both headers may meet in one file.
#define MONITOR_DEFAULTTONULL 0x0
#define MONITOR_DEFAULTTOPRIMARY 0x1
#define MONITOR_DEFAULTTONEAREST 0x2

struct MonitorDesc {
    HMONITOR handle = nullptr;
    RECT monitor{};
    RECT work{};
    bool primary = false;
};

// The current mode of one display attached to the desktop: its position and size.
struct DisplayMode {
    LONG x = 0;
    LONG y = 0;
    DWORD width = 0;
    DWORD height = 0;
};

class IDisplaySource {
public:
    virtual std::vector<MonitorDesc> GetMonitors() = 0;
    // The window's rectangle; false for an unknown window.
    virtual bool GetWindowRectangle(HWND window, RECT& rect) = 0;
    // One entry per display attached to the desktop, in device order.
    virtual std::vector<DisplayMode> GetDisplayModes() = 0;

protected:
    ~IDisplaySource() = default;
};

// Installs the source (null removes it); the caller keeps it alive while installed.
void SetDisplaySource(IDisplaySource* source);

using DisplayModeList = std::vector<DisplayMode>;

RECT GetPrimaryScreenRect();
RECT MonitorRectOfHandle(HMONITOR monitor);
RECT MonitorWorkRectOfHandle(HMONITOR monitor);
RECT MonitorRectFromWindow(HWND window, DWORD flags);
RECT MonitorRectFromRect(const RECT& rect, DWORD flags);
RECT MonitorRectFromPoint(POINT point, DWORD flags);
RECT WorkRectFromWindow(HWND window, DWORD flags);
RECT WorkRectFromRect(const RECT& rect, DWORD flags);
RECT WorkRectFromPoint(POINT point, DWORD flags);
DisplayModeList* EnumDisplayModes();
void FreeDisplayModeList(DisplayModeList* list);
int GetDisplayModeCount(const DisplayModeList* list);
RECT GetDisplayModeRect(const DisplayModeList* list, int index);
