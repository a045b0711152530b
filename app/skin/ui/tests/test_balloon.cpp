#include "app/skin/ui/Balloon.h"
#include "app/skin/ui/tests/skinui_test.h"
#include "platform/clock.h"
#include "platform/ui/monitor.h"

namespace {

RECT Monitor() {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcMonitor;
}

CExBalloonTipW* Show(int x, int y) {
    return ShowBalloonMessage(x, y, std::wstring(L"Title"), std::wstring(L"a text"), nullptr, nullptr,
                              nullptr, 1500, 0, 0, FALSE);
}

TEST(Balloon, StandsAboveALowerAnchorWithTheTailAtTheBottom) {
    const RECT m = Monitor();
    const int x = (m.left + m.right) / 2;
    const int y = m.bottom - 20;
    CExBalloonTipW* balloon = Show(x, y);
    ASSERT_TRUE(::IsWindow(balloon->m_hWnd));
    EXPECT_TRUE(balloon->IsAbove());
    const CRect place = balloon->GetWindowPlace();
    EXPECT_EQ(place.bottom, y);
    EXPECT_EQ(balloon->GetTail()[0].y, place.Height());
    EXPECT_EQ(balloon->GetTail()[0].x, x - place.left);
    // The text takes the bottom of the title's room.
    EXPECT_EQ(balloon->GetTextRect().top, balloon->GetTitleRect().bottom);

    // An upper anchor near the left edge: below the point, at least 2 pixels inside.
    balloon = Show(m.left + 1, m.top + 10);
    EXPECT_FALSE(balloon->IsAbove());
    EXPECT_EQ(balloon->GetWindowPlace().top, m.top + 10);
    EXPECT_GE(balloon->GetWindowPlace().left, m.left + 2);
    EXPECT_EQ(balloon->GetTail()[0].y, 0);
    // A click closes it.
    balloon->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(balloon->m_hWnd, nullptr);
    HideBalloonMessage();  // nothing on screen: nothing happens
}

TEST(Balloon, TimerCloseItOnTheVirtualClock) {
    zplat::VirtualClock clock(1000);
    CExBalloonTipW* balloon = Show(200, 200);
    const HWND shown = balloon->m_hWnd;
    ASSERT_TRUE(::IsWindow(shown));
    clock.Advance(1499);
    MSG msg;
    for (int i = 0; i < 20 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        DispatchMessageW(&msg);
    }
    EXPECT_TRUE(::IsWindow(shown));
    clock.Advance(1);
    for (int i = 0; i < 20 && ::IsWindow(shown) && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        DispatchMessageW(&msg);
    }
    EXPECT_FALSE(::IsWindow(shown));
}

// The plain balloon shows a title alone, sized from it or as given, apart from the text balloon.
TEST(Balloon, PlainBalloonShowsItsTitleBesideTheTextBalloon) {
    const RECT m = Monitor();
    CExBalloonTipW* message = Show(m.left + 100, m.top + 100);
    CBalloonTipW* plain =
        ShowBalloon(m.left + 300, m.bottom - 20, "Title", nullptr, nullptr, 1500, 0, 0, FALSE);
    ASSERT_TRUE(::IsWindow(plain->m_hWnd));
    EXPECT_TRUE(::IsWindow(message->m_hWnd));
    EXPECT_TRUE(plain->IsAbove());
    // The same title measured for both: the text balloon is at least as wide and taller by its text.
    EXPECT_LE(plain->GetWindowPlace().Width(), message->GetWindowPlace().Width());
    EXPECT_LT(plain->GetWindowPlace().Height(), message->GetWindowPlace().Height());
    plain =
        ShowBalloon(m.left + 300, m.top + 50, std::wstring(L"Fixed"), nullptr, nullptr, 1500, 120, 40, FALSE);
    EXPECT_EQ(plain->GetWindowPlace().Width(), 140);
    EXPECT_EQ(plain->GetWindowPlace().Height(), 71);
    HideBalloon();
    EXPECT_EQ(plain->m_hWnd, nullptr);
    EXPECT_TRUE(::IsWindow(message->m_hWnd));
    HideBalloonMessage();
    HideBalloon();  // nothing on screen: nothing happens
}

}  // namespace
