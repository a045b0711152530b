#pragma once
// The displays attached to the desktop (counted, and listed with their desktop rectangles, device
// names and primary flags) and the window-geometry helpers the windows place themselves with.
#include <string>
#include <vector>

#include "platform/ui/uitypes.h"

namespace zelk {

// Where the displays are read from: the system's by default; tests give their own.
class IDisplaySource {
public:
    virtual BOOL EnumDevice(DWORD index, DISPLAY_DEVICEW* device) const = 0;
    virtual BOOL CurrentSettings(const DISPLAY_DEVICEW& device, DEVMODEW* settings) const = 0;

protected:
    ~IDisplaySource() = default;
};
const IDisplaySource& SystemDisplays();

class IScreen {
public:
    virtual ~IScreen() = default;
    virtual int GetCount() const = 0;
    virtual RECT GetRect(int index) const = 0;
    virtual std::wstring GetDeviceName(int index) const = 0;
    virtual bool IsPrimary(int index) const = 0;
    virtual int GetPrimaryIndex() const = 0;
};

class CScreen : public IScreen {
public:
    int GetCount() const override { return static_cast<int>(rects_.size()); }
    RECT GetRect(int index) const override;
    std::wstring GetDeviceName(int index) const override;
    bool IsPrimary(int index) const override;
    int GetPrimaryIndex() const override;
    void Add(const RECT& rect, const std::wstring& name, bool primary);

private:
    bool Valid(int index) const { return index >= 0 && index < GetCount(); }
    std::vector<RECT> rects_;
    std::vector<std::wstring> names_;
    std::vector<uint8_t> primary_;
};

}  // namespace zelk

unsigned GetDisplayCount(const zelk::IDisplaySource& source = zelk::SystemDisplays());
// Owned by the caller.
zelk::IScreen* CreateScreen(const zelk::IDisplaySource& source = zelk::SystemDisplays());

RECT GetMonitorRectOfWindow(HWND hwnd, DWORD flags);
RECT GetMonitorWorkRectOfWindow(HWND hwnd, DWORD flags);
RECT GetClientRectOfWindow(HWND hwnd);
RECT GetClientRectOnScreen(HWND hwnd);
RECT ClientRectToScreen(HWND hwnd, RECT rect);
RECT ScreenRectToClient(HWND hwnd, RECT rect);
RECT GetClientRectRelative(HWND a, HWND b);
RECT MapRectBetweenWindows(HWND a, HWND b, RECT rect);
RECT GetWindowRectOnScreen(HWND hwnd);
RECT GetWindowRectRelative(HWND a, HWND b);
