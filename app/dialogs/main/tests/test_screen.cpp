// The display choice over fake displays: too few displays, the map and how it looks, the title and
// the countdown on the virtual clock, a click on another display and the close button.
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <cwchar>
#include <vector>

#include "app/dialogs/main/DlgScreen.h"
#include "app/dialogs/main/tests/MainWindowFixture.h"
#include "app/skin/NVRControl.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "platform/clock.h"

namespace {

struct FakeDisplays : zelk::IDisplaySource {
    std::vector<RECT> rects;
    int primary = 0;
    BOOL EnumDevice(DWORD index, DISPLAY_DEVICEW* device) const override {
        if (index >= rects.size())
            return FALSE;
        std::swprintf(device->DeviceName, 32, L"\\\\.\\DISPLAY%u", index + 1);
        device->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP |
                             (static_cast<int>(index) == primary ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
        return TRUE;
    }
    BOOL CurrentSettings(const DISPLAY_DEVICEW& device, DEVMODEW* settings) const override {
        const size_t index = static_cast<size_t>(std::wcstol(device.DeviceName + 11, nullptr, 10) - 1);
        const RECT& r = rects[index];
        settings->dmPosition.x = r.left;
        settings->dmPosition.y = r.top;
        settings->dmPelsWidth = static_cast<DWORD>(r.right - r.left);
        settings->dmPelsHeight = static_cast<DWORD>(r.bottom - r.top);
        return TRUE;
    }
};

class ScreenTest : public mainwindowtest::MainWindowFixture {
protected:
    FakeDisplays two_;
    void SetUp() override {
        MainWindowFixture::SetUp();
        two_.rects = {RECT{0, 0, 1920, 1080}, RECT{1920, 0, 3840, 1080}};
    }
    // Runs the dialog and plays `act` once it is up (and its modal loop runs).
    static INT_PTR Run(CDlgScreen& dialog, const std::function<void()>& act) {
        zui::SetModalHook([&dialog, act](CDialog* modal) {
            if (modal == &dialog)
                QTimer::singleShot(0, act);
        });
        const INT_PTR result = dialog.DoModal();
        zui::SetModalHook({});
        return result;
    }
};

TEST_F(ScreenTest, OneDisplayEndsTheStartupChoiceAtOnceWithNothingChosen) {
    FakeDisplays one;
    one.rects = {RECT{0, 0, 1920, 1080}};
    CDlgScreen startup(TRUE, 0, nullptr, one);
    EXPECT_EQ(startup.DoModal(), IDCANCEL);
    EXPECT_EQ(startup.GetResult(), 3);
    FakeDisplays none;
    CDlgScreen move(FALSE, 1, nullptr, none);
    EXPECT_EQ(move.DoModal(), IDCANCEL);
    EXPECT_EQ(move.GetResult(), 3);
}

// The map keeps the desktop's aspect (3840 x 1080) across the map area's width.
TEST_F(ScreenTest, TwoDisplaysSideBySideMakeAMapOfTheDesktopsAspectCentredVertically) {
    CDlgScreen dialog(FALSE, 1, nullptr, two_);
    Run(dialog, [&dialog] {
        const RECT left = dialog.GetMapRect(0);
        const RECT right = dialog.GetMapRect(1);
        CRect area;
        dialog.GetDlgItem(2817)->GetWindowRect(&area);
        dialog.ScreenToClient(&area);
        const int width = right.right + 1 - (left.left - 1);
        const int height = left.bottom + 1 - (left.top - 1);
        EXPECT_EQ(width, area.Width());
        EXPECT_NEAR(height, area.Width() * 1080 / 3840, 1);
        EXPECT_NEAR((left.top - 1) - area.top, area.bottom - (left.bottom + 1), 1);
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.GetResult(), 3);
    EXPECT_EQ(dialog.GetChosenNumber(), 1);
}

// The map as the user sees it: the dark map area with both displays on it, drawn by the dialog and
// not hidden behind the static that marks the area; a click where the other display shows goes to
// whatever window lies under the mouse there, and selects that display.
TEST_F(ScreenTest, TheMapShowsOnTheDialogAndAClickOnItSelectsThatDisplay) {
    CDlgScreen dialog(FALSE, 1, nullptr, two_);
    Run(dialog, [&dialog] {
        CRect area;
        dialog.GetDlgItem(2817)->GetWindowRect(&area);
        dialog.ScreenToClient(&area);
        QWidget* face = dialog.GetWidget();
        const QImage image = face->grab().toImage();
        const auto at = [&image](int x, int y) { return image.pixelColor(x, y).rgb() & 0xFFFFFFu; };
        EXPECT_EQ(at(area.left + 2, area.top + 2), 0x555962u) << "the map's fill";
        for (int i : {0, 1}) {
            const RECT r = dialog.GetMapRect(i);
            EXPECT_EQ(at(r.left + 4, r.top + 4), 0x000060u) << "display " << i + 1;
        }
        EXPECT_EQ(dialog.GetChosenNumber(), 1);
        const RECT other = dialog.GetMapRect(1);
        POINT point{(other.left + other.right) / 2, (other.top + other.bottom) / 2};
        dialog.ClientToScreen(&point);
        const QPointF global(point.x, point.y);
        QWidget* under = face->childAt(face->mapFromGlobal(global).toPoint());
        QWidget* target = under != nullptr ? under : face;
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, target->mapFromGlobal(global), global, Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        }
        EXPECT_EQ(dialog.GetChosenNumber(), 2);
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(ScreenTest, CountdownEndsAfterThirtySecondsWithThePrimaryDisplay) {
    zplat::VirtualClock clock(0xFFFFF000u);  // the tick counter wraps during the countdown
    two_.primary = 1;
    CDlgScreen dialog(TRUE, 0, nullptr, two_);
    std::vector<std::wstring> titles;
    QObject steps;  // the steps end with the test
    std::function<void()> step = [&] {
        titles.push_back(dialog.GetTitle());
        clock.Advance(500);
        if (titles.size() < 100)
            QTimer::singleShot(0, &steps, step);
    };
    EXPECT_EQ(Run(dialog, step), IDOK);
    EXPECT_EQ(dialog.GetResult(), 1);
    EXPECT_EQ(dialog.GetChosenNumber(), 2);
    EXPECT_TRUE(dialog.IsChosenPrimary());
    EXPECT_EQ(dialog.GetChosenRect().left, 1920);
    ASSERT_GE(titles.size(), 60u);
    // The countdown shows in the title strip, left of the close button.
    const CRect strip = dialog.GetTitleRect();
    EXPECT_FALSE(strip.IsRectEmpty());
    EXPECT_LT(strip.right, zelk::GetNVRControl()->GetRect(170, 2510).left);
    // The title names the dialog; the countdown reads as words apart.
    const std::wstring caption = GetLangText(IDS_TITLE_SCREEN);
    EXPECT_FALSE(caption.empty());
    EXPECT_EQ(titles[0], caption);
    EXPECT_EQ(titles[2], caption + L" 29 " + GetLangText(IDS_SECOND));
    EXPECT_EQ(titles[60], caption + L" 0 " + GetLangText(IDS_SECOND));
}

TEST_F(ScreenTest, AClickOnTheOtherDisplayStopsTheCountdownAndOkTakesIt) {
    zplat::VirtualClock clock(1000);
    CDlgScreen dialog(TRUE, 0, nullptr, two_);
    EXPECT_EQ(Run(dialog,
                  [&] {
                      const RECT other = dialog.GetMapRect(1);
                      dialog.SendMessage(
                          WM_LBUTTONDOWN, MK_LBUTTON,
                          MAKELPARAM((other.left + other.right) / 2, (other.top + other.bottom) / 2));
                      clock.Advance(40000);
                      QTimer::singleShot(0, [&dialog] {
                          EXPECT_EQ(dialog.GetResult(), 3);  // the countdown stopped for good
                          dialog.SendMessage(WM_COMMAND, IDOK, 0);
                      });
                  }),
              IDOK);
    EXPECT_EQ(dialog.GetResult(), 1);
    EXPECT_EQ(dialog.GetChosenNumber(), 2);
    EXPECT_FALSE(dialog.IsChosenPrimary());
}

TEST_F(ScreenTest, TheCloseButtonTakesThePrimaryDisplayEvenAfterAClick) {
    CDlgScreen dialog(FALSE, 1, nullptr, two_);
    EXPECT_EQ(Run(dialog,
                  [&dialog] {
                      const RECT other = dialog.GetMapRect(1);
                      dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                                         MAKELPARAM(other.left + 2, other.top + 2));
                      EXPECT_EQ(dialog.GetChosenNumber(), 2);
                      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2510, BN_CLICKED), 0);
                  }),
              IDCANCEL);
    EXPECT_EQ(dialog.GetResult(), 2);
    EXPECT_EQ(dialog.GetChosenNumber(), 1);
    EXPECT_TRUE(dialog.IsChosenPrimary());
}

}  // namespace
