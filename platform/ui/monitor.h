#pragma once
// Displays and monitors from Qt's screens: a monitor handle is the screen's position in Qt's list
// plus one; device names are "\\.\DISPLAY1" and up in the same order.
#include "platform/ui/uiexport.h"
#include "platform/ui/uitypes.h"

ZUI_API HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
ZUI_API HMONITOR MonitorFromPoint(POINT point, DWORD flags);
ZUI_API HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
// Fills a MONITORINFO, and the device name too when cbSize is that of MONITORINFOEXW.
ZUI_API BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);
ZUI_API BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data);
ZUI_API BOOL EnumDisplayDevicesW(LPCWSTR device, DWORD index, DISPLAY_DEVICEW* info, DWORD flags);
ZUI_API BOOL EnumDisplaySettingsW(LPCWSTR device, DWORD mode, DEVMODEW* settings);
