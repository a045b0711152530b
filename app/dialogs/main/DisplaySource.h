#pragma once
// The displays as the window layer sees them (Qt's screens), handed to the helpers that place
// windows and count displays.
#include "app/util/MonitorUtil.h"

class CScreenDisplaySource : public IDisplaySource {
public:
    std::vector<MonitorDesc> GetMonitors() override;
    bool GetWindowRectangle(HWND window, RECT& rect) override;
    std::vector<DisplayMode> GetDisplayModes() override;
};
