#include <QCoreApplication>
#include <QKeyEvent>

#include "app/skin/ui/TimeEdit.h"
#include "app/skin/ui/tests/skinui_test.h"

using skinuitest::Point;
using skinuitest::RecordingParent;
using skinuitest::Sent;

namespace {

SYSTEMTIME Time(int y, int mo, int d, int h, int mi, int s) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(mo);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
    return t;
}

struct TimeEditFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 250, 34), &parent, 9));
        time.SetTime(Time(2011, 5, 19, 8, 30, 45));
        time.Attach(edit.m_hWnd, TRUE);
    }
    size_t Changes() const { return parent.Private().size(); }
    void Key(UINT vk) { edit.SendMessage(WM_KEYDOWN, vk, 0); }
    RecordingParent parent;
    CEdit edit;
    CTimeEdit time;
};

using TimeEdit = TimeEditFixture;

TEST_F(TimeEdit, TypingIntoTheYearShiftsDigitsAndReportsEach) {
    edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(0, 5));  // left of the fields: the year
    ASSERT_EQ(time.GetSelectedField(), 0);
    const WORD expected[] = {2, 20, 201, 2015, 7};
    const WCHAR typed[] = {L'2', L'0', L'1', L'5', L'7'};
    for (int i = 0; i < 5; ++i) {
        edit.SendMessage(WM_CHAR, typed[i], 0);
        SYSTEMTIME t{};
        EXPECT_EQ(time.GetTime(&t)->wYear, expected[i]);
    }
    EXPECT_EQ(Changes(), 5u);
    EXPECT_EQ(parent.Private().front(), (Sent{UM_TIMEEDIT_CHANGED, 0, 0}));
    // Leaving the field raises the year to the minimum.
    edit.SendMessage(WM_KILLFOCUS);
    SYSTEMTIME t{};
    EXPECT_EQ(time.GetTime(&t)->wYear, 1972);
    EXPECT_EQ(edit.GetWindowText(), L"");  // the edit's own text never changes
}

TEST_F(TimeEdit, OnlyAsciiDigitsAreTyped) {
    edit.SendMessage(WM_SETFOCUS);  // selects the month
    ASSERT_EQ(time.GetSelectedField(), 2);
    edit.SendMessage(WM_CHAR, 0x0131, 0);  // its low byte is "1"
    edit.SendMessage(WM_CHAR, L'x', 0);
    EXPECT_EQ(Changes(), 0u);
    edit.SendMessage(WM_CHAR, L'1', 0);
    edit.SendMessage(WM_CHAR, L'3', 0);  // 13 is above 12: starts over
    SYSTEMTIME t{};
    EXPECT_EQ(time.GetTime(&t)->wMonth, 3);
    EXPECT_EQ(Changes(), 2u);
}

TEST_F(TimeEdit, StepsStopAtTheLimitsWithoutMessages) {
    time.SetTime(Time(2011, 5, 19, 0, 30, 45));
    time.SetMode(3);
    edit.SendMessage(WM_SETFOCUS);  // hh:mm selects the minute
    ASSERT_EQ(time.GetSelectedField(), 8);
    Key(VK_END);
    Key(VK_END);
    SYSTEMTIME t{};
    EXPECT_EQ(time.GetTime(&t)->wMinute, 59);
    EXPECT_EQ(Changes(), 1u);
    Key(VK_RIGHT);  // wraps to the hour
    ASSERT_EQ(time.GetSelectedField(), 6);
    Key(VK_UP);  // the hour is 0 already
    EXPECT_EQ(Changes(), 1u);
    Key(VK_DOWN);
    EXPECT_EQ(time.GetTime(&t)->wHour, 1);
    edit.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(time.GetTime(&t)->wHour, 0);
    edit.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(time.GetTime(&t)->wHour, 1);
    EXPECT_EQ(Changes(), 4u);
    Key(VK_LEFT);  // wraps back to the minute
    EXPECT_EQ(time.GetSelectedField(), 8);
}

TEST_F(TimeEdit, SkippedFieldsArePassedOver) {
    time.SetFieldSkip(10, 1);
    EXPECT_EQ(time.SetFieldSkip(11, 1), 11);
    edit.SendMessage(WM_SETFOCUS);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    EXPECT_EQ(time.GetSelectedField(), 8);
    Key(VK_RIGHT);  // over the seconds to the year
    EXPECT_EQ(time.GetSelectedField(), 0);
    edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(239, 5));  // the seconds: nothing
    EXPECT_EQ(time.GetSelectedField(), 0);
}

TEST_F(TimeEdit, DaysFollowTheMonthAndAStaleDayIsClamped) {
    time.SetTime(Time(2011, 3, 31, 8, 30, 45));
    edit.SendMessage(WM_SETFOCUS);  // the month
    Key(VK_DOWN);                   // April has 30 days
    SYSTEMTIME t{};
    EXPECT_EQ(time.GetTime(&t)->wDay, 30);
    struct Case {
        int year;
        int days;
    };
    for (const Case c : {Case{2000, 29}, Case{2024, 29}, Case{2023, 28}, Case{2100, 28}}) {
        time.SetTime(Time(c.year, 1, 31, 0, 0, 0));
        // February 31 is not kept: the day is clamped once the year and month are taken.
        time.SetTime(Time(c.year, 2, 31, 0, 0, 0));
        EXPECT_EQ(time.GetTime(&t)->wDay, c.days) << c.year;
    }
    // Parts out of range keep the stored ones (2100 above was refused too).
    time.SetTime(Time(2047, 6, 15, 24, 60, 60));
    time.GetTime(&t);
    EXPECT_EQ(t.wYear, 2023);
    EXPECT_EQ(t.wMonth, 6);
    EXPECT_EQ(t.wDay, 15);
    EXPECT_EQ(t.wHour, 0);
    time.SetTime(Time(2011, 5, 19, 8, 30, 45));
    EXPECT_EQ(time.GetTimeNumber(), 201105190830ull);
    t.wDayOfWeek = 6;
    t.wMilliseconds = 9;
    time.GetTime(&t);
    EXPECT_EQ(t.wDayOfWeek, 6);
    EXPECT_EQ(t.wMilliseconds, 0);
}

TEST_F(TimeEdit, DetachGivesEachEditItsOwnProcedureBack) {
    CEdit other;
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(10, 50, 250, 74), &parent, 10));
    CTimeEdit second;
    second.Attach(other.m_hWnd, FALSE);
    EXPECT_EQ(time.Detach(), edit.m_hWnd);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(edit.GetWidget(), &press);
    EXPECT_EQ(edit.GetWindowText(), L"a");
    // The other edit is still a time edit.
    QCoreApplication::sendEvent(other.GetWidget(), &press);
    EXPECT_EQ(other.GetWindowText(), L"");
    skinuitest::Grab(&other);  // paints through the replaced procedure
    EXPECT_EQ(second.Detach(), other.m_hWnd);
    QCoreApplication::sendEvent(other.GetWidget(), &press);
    EXPECT_EQ(other.GetWindowText(), L"a");
    EXPECT_EQ(time.Detach(), nullptr);
}

}  // namespace
