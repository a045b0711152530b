// Menus from resources with their by-command and by-position rules, tracking through the test
// hook, and the monitors Qt reports.
#include <QGuiApplication>
#include <QScreen>
#include <vector>

#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/monitor.h"
#include "platform/ui/tests/uitest.h"
#include "platform/ui/uiloop.h"

namespace {

// Checks the menu, system menu, window command and monitor calls against the results Windows
// callers expect, mainly return values that report an earlier state or a missing item. Menus come
// from a test resource, and a hook stands in for the user's choice when one is tracked. The
// monitor test compares the answers with Qt's own screen data. The later tests use a window that
// records its size types, so a system command can be judged both by the window's state and by what
// the window was told.
TEST(MenuTest, LoadedMenuAnswersByCommandAndPosition) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(301));
    EXPECT_EQ(menu.GetMenuItemCount(), 2u);
    EXPECT_EQ(menu.GetMenuItemID(0), static_cast<UINT>(-1));  // a pop-up
    CMenu* view = menu.GetSubMenu(0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetMenuItemCount(), 4u);
    // Position 4 is past the four items and answers -1, just as position 3 does although it
    // exists, so -1 alone does not tell the two cases apart.
    const struct {
        int position;
        UINT id;
    } ids[] = {{0, 100}, {1, 101}, {2, 0}, {3, static_cast<UINT>(-1)}, {4, static_cast<UINT>(-1)}};
    for (const auto& i : ids) {
        EXPECT_EQ(view->GetMenuItemID(i.position), i.id) << i.position;
    }
    // By command the search reaches into sub-menus.
    EXPECT_EQ(menu.GetMenuState(110, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    // EnableMenuItem returns the state before the call, hence grayed; the next line reads the new
    // one. MF_BYCOMMAND is 0, so leaving it out still means a search by command.
    EXPECT_EQ(menu.EnableMenuItem(110, MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(menu.GetMenuState(110, MF_BYCOMMAND), 0u);
    // CheckMenuItem also returns the earlier state: 101 was checked, 100 was not, and -1 means
    // there is no such item.
    EXPECT_EQ(menu.CheckMenuItem(101, MF_UNCHECKED), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(menu.CheckMenuItem(100, MF_CHECKED), 0u);
    EXPECT_EQ(menu.CheckMenuItem(999, MF_CHECKED), static_cast<UINT>(-1));
    // Replaces both text and id in place: command 100 becomes 102 at the same position, and the
    // change shows through the view pointer fetched earlier.
    EXPECT_TRUE(menu.ModifyMenu(100, MF_BYCOMMAND | MF_STRING, 102, L"Renamed"));
    std::wstring text;
    view->GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, L"Renamed");
    EXPECT_EQ(view->GetMenuItemID(0), 102u);
    EXPECT_TRUE(menu.DeleteMenu(200, MF_BYCOMMAND));
    // Deleting its one item leaves the second pop-up in place but empty; a second delete then
    // finds no 200.
    EXPECT_EQ(menu.GetSubMenu(1)->GetMenuItemCount(), 0u);
    EXPECT_FALSE(menu.DeleteMenu(200, MF_BYCOMMAND));
    CMenu missing;
    EXPECT_FALSE(missing.LoadMenu(302));
}

TEST(MenuTest, TrackedMenuPostsTheChosenCommandToItsOwner) {
    struct Owner : CWnd {
        BOOL OnCommand(WPARAM wParam, LPARAM) override {
            commands.push_back(LOWORD(wParam));
            // Ends the message loop started below at the first command; without it RunMessageLoop
            // would not return.
            PostQuitMessage(0);
            return TRUE;
        }
        std::vector<UINT> commands;
    } owner;
    ASSERT_TRUE(owner.CreateEx(0, L"Owner", L"", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(301));
    std::vector<UINT> shownCounts;
    // The hook answers 101 as the chosen command and notes the item count of the menu it is given.
    // It captures a local by reference, so it has to be removed before the test returns.
    zui::SetMenuTrackHook([&](HMENU m, UINT, int, int) {
        shownCounts.push_back(static_cast<UINT>(GetMenuItemCount(m)));
        return 101u;
    });
    // With TPM_RETURNCMD the chosen id is the return value and no command is sent. Without the
    // flag the call just reports success and the id goes to the owner as a message, so a single
    // 101 is expected at the end.
    EXPECT_EQ(menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner), 101);
    EXPECT_TRUE(menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN, 10, 10, &owner));
    EXPECT_TRUE(owner.commands.empty());  // posted: it comes after the menu
    EXPECT_EQ(zui::RunMessageLoop(), 0);
    EXPECT_EQ(owner.commands, std::vector<UINT>{101});
    EXPECT_EQ(shownCounts, (std::vector<UINT>{4, 4}));
    zui::SetMenuTrackHook({});
}

TEST(MonitorTest, MonitorsFollowQtScreens) {
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const QRect g = primary->geometry();
    HMONITOR monitor = MonitorFromPoint(POINT{g.left() + 1, g.top() + 1}, MONITOR_DEFAULTTONULL);
    ASSERT_NE(monitor, nullptr);
    MONITORINFOEXW info{};
    // The structure's size must be set before the call, as it tells the function which version it
    // is filling.
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
    // The right and bottom of a Windows rectangle are exclusive, so they are built from left plus
    // width; QRect::right() would be one less.
    EXPECT_EQ(CRect(info.rcMonitor), CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height()));
    EXPECT_TRUE(info.dwFlags & MONITORINFOF_PRIMARY);
    EXPECT_EQ(std::wstring(info.szDevice), L"\\\\.\\DISPLAY1");
    // For a point on no screen the flag decides: null here, the nearest monitor on the next line.
    EXPECT_EQ(MonitorFromPoint(POINT{-100000, -100000}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromPoint(POINT{-100000, -100000}, MONITOR_DEFAULTTONEAREST), monitor);

    DISPLAY_DEVICEW device{};
    device.cb = sizeof(device);
    ASSERT_TRUE(EnumDisplayDevicesW(nullptr, 0, &device, 0));
    EXPECT_TRUE(device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE);
    // Device indexes start at 0, so the number of screens is the first index past the end.
    EXPECT_FALSE(
        EnumDisplayDevicesW(nullptr, static_cast<DWORD>(QGuiApplication::screens().size()), &device, 0));
    DEVMODEW mode{};
    ASSERT_TRUE(EnumDisplaySettingsW(L"\\\\.\\DISPLAY1", ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(static_cast<int>(mode.dmPelsWidth), g.width());
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), static_cast<int>(QGuiApplication::screens().size()));
}

}  // namespace

namespace {

// Records the WM_SIZE types a top-level window receives.
class SizeRecorder : public CWnd {
public:
    // The members are ready before the constructor's body runs, so size messages sent during
    // CreateEx can already be recorded.
    SizeRecorder() {
        CreateEx(0, L"ZkSizeRecorder", L"", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, 0);
    }
    // Also runs after tests that have already destroyed the window.
    ~SizeRecorder() override { DestroyWindow(); }
    void OnSize(UINT type, int cx, int cy) override {
        types.push_back(type);
        CWnd::OnSize(type, cx, cy);
    }
    std::vector<UINT> types;
};

TEST(SystemMenuTest, MadeOnceWithTheStandardItemsAndGoneWithTheWindow) {
    SizeRecorder window;
    HMENU menu = GetSystemMenu(window.m_hWnd, FALSE);
    ASSERT_NE(menu, nullptr);
    // Repeated calls give the same menu, which is why an item deleted through one handle stays
    // deleted.
    EXPECT_EQ(GetSystemMenu(window.m_hWnd, FALSE), menu);
    CMenu* wrapper = CMenu::FromHandle(menu);
    EXPECT_EQ(wrapper->GetMenuState(SC_SIZE, MF_BYCOMMAND), 0u);
    EXPECT_TRUE(wrapper->DeleteMenu(SC_SIZE, MF_BYCOMMAND));
    EXPECT_EQ(wrapper->GetMenuState(SC_SIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(wrapper->GetMenuState(SC_CLOSE, MF_BYCOMMAND), 0u);
    // Reverting drops the changes: the next menu has SC_SIZE again.
    EXPECT_EQ(GetSystemMenu(window.m_hWnd, TRUE), nullptr);
    EXPECT_EQ(CMenu::FromHandle(GetSystemMenu(window.m_hWnd, FALSE))->GetMenuState(SC_SIZE, MF_BYCOMMAND),
              0u);
    // Keeps the handle's value, as the window object no longer holds it after DestroyWindow.
    const HWND gone = window.m_hWnd;
    window.DestroyWindow();
    EXPECT_EQ(GetSystemMenu(gone, FALSE), nullptr);
}

TEST(SystemMenuTest, SystemCommandsMinimiseMaximiseRestoreAndReportTheSizeType) {
    SizeRecorder window;
    // Drops the sizes recorded while the window was created.
    window.types.clear();
    // System commands are compared without their low four bits, so SC_MAXIMIZE | 2 still
    // maximises.
    window.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE | 2, 0);  // the low bits are the system's own
    EXPECT_TRUE(window.IsZoomed());
    ASSERT_FALSE(window.types.empty());
    // Looks at the last type alone, so more than one size message per change is allowed.
    EXPECT_EQ(window.types.back(), static_cast<UINT>(SIZE_MAXIMIZED));
    window.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(window.IsZoomed());
    EXPECT_EQ(window.types.back(), static_cast<UINT>(SIZE_RESTORED));
    window.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(window.IsIconic());
    EXPECT_EQ(window.types.back(), static_cast<UINT>(SIZE_MINIMIZED));
    window.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(window.m_hWnd, nullptr);
}

TEST(SystemMenuTest, EnabledPopupIsAnEnabledVisibleOwnedPopupElseTheWindow) {
    SizeRecorder owner;
    EXPECT_EQ(owner.GetWindow(GW_ENABLEDPOPUP), &owner);
    CWnd popup;
    popup.CreateEx(0, L"ZkOwnedPopup", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, owner.m_hWnd, 0);
    // Created after the pop-up and also visible and enabled, but a WS_CHILD window does not count
    // as a pop-up.
    CWnd child;
    child.CreateEx(0, L"ZkChild", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, owner.m_hWnd, 1);
    EXPECT_EQ(owner.GetWindow(GW_ENABLEDPOPUP), &popup);
    // Each of the two steps breaks one condition: first the pop-up is visible but disabled, then
    // enabled but hidden. Both times the window itself is the answer.
    popup.EnableWindow(FALSE);
    EXPECT_EQ(owner.GetWindow(GW_ENABLEDPOPUP), &owner);
    popup.EnableWindow(TRUE);
    popup.ShowWindow(SW_HIDE);
    EXPECT_EQ(owner.GetWindow(GW_ENABLEDPOPUP), &owner);
    child.DestroyWindow();
    popup.DestroyWindow();
}

}  // namespace
