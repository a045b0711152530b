// The main window over the program's composition root: start-up lock, the fixed size, hiding the
// right-bottom pane, the tabs, Esc through the full-screen modes, the lock, the requests and the exit.
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <unistd.h>

#include "app/core/PrivateMessages.h"
#include "app/core/TelvaneApp.h"
#include "app/dialogs/admin/DlgConnectSetting.h"
#include "app/dialogs/admin/DlgDebugPrint.h"
#include "app/dialogs/admin/DlgPTZPos.h"
#include "app/dialogs/admin/DlgPrivateSetting.h"
#include "app/dialogs/admin/LocalSettings.h"
#include "app/dialogs/main/DlgAutoClose.h"
#include "app/dialogs/main/DlgFullScreen.h"
#include "app/dialogs/main/DlgMessageBox.h"
#include "app/dialogs/main/DlgSingleton.h"
#include "app/dialogs/main/DlgVideo.h"
#include "app/dialogs/main/PanelContainers.h"
#include "app/dialogs/main/TelvaneDlg.h"
#include "app/dialogs/main/tests/MainWindowFixture.h"
#include "app/model/live/IPelcoPTZCtlMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IVideoRectMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/SkinPicture.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "app/text/LangText.h"
#include "platform/serial.h"
#include "network/tests/NetTestUtil.h"
#include "platform/ui/menu.h"

namespace {

using mainwindowtest::Pump;
using mainwindowtest::PumpUntil;

// The main window with its local users and their dialogs played by the test.
class TestTelvaneDlg : public CTelvaneDlg {
public:
    // Without users the window unlocks itself once the queue runs. A test that wants it to stay
    // locked sets this before creating the window.
    bool users = false;
    bool addCreatesUser = false;
    INT_PTR loginAnswer = IDCANCEL;
    int addRuns = 0;
    int loginRuns = 0;

protected:
    bool HasLocalUser() override { return users; }
    // The dialog counts as run whether or not a user came of it; addCreatesUser decides what
    // HasLocalUser answers afterwards.
    bool RunUserAddDialog() override {
        ++addRuns;
        users = addCreatesUser;
        return true;
    }
    // The operator's answer goes out through the pointer, while the return value says that the
    // dialog ran. With the default IDCANCEL a login attempt leaves the window locked.
    bool RunUserLoginDialog(INT_PTR* result) override {
        ++loginRuns;
        *result = loginAnswer;
        return true;
    }
};

// Answers every guarded message box with the given result and counts them.
struct MessageBoxAnswer {
    int shown = 0;
    explicit MessageBoxAnswer(int answer) {
        zui::SetModalHook([this, answer](CDialog* dialog) {
            // Other modal dialogs pass by uncounted and unanswered, so a test that opens one must
            // end it itself.
            if (dynamic_cast<CDlgMessageBox*>(dialog) == nullptr)
                return;
            ++shown;
            // The hook runs while the dialog is still opening. The zero timer puts the answer off
            // until the dialog's own loop is running and can be ended.
            QTimer::singleShot(0, [dialog, answer] { dialog->EndDialog(answer); });
        });
    }
    // The hook holds a pointer to this object, so it must be gone before the object is.
    ~MessageBoxAnswer() { zui::SetModalHook({}); }
};

class MainWindowTest : public mainwindowtest::MainWindowFixture {
protected:
    // Leaves the window locked, because the automatic unlock waits in the queue. A test that needs
    // it unlocked follows with PumpUntil.
    void Open(TestTelvaneDlg& dialog) {
        ASSERT_TRUE(dialog.Create(102, nullptr));
        windows_.main = dialog.m_hWnd;
    }
    // Goes through screen coordinates, so the child may lie at any depth below the parent and
    // rectangles of different panes can be compared.
    static CRect RectOf(CWnd* parent, CWnd* child) {
        CRect r;
        child->GetWindowRect(&r);
        parent->ScreenToClient(&r);
        return r;
    }
};

TEST_F(MainWindowTest, StartsLockedAndUnlocksItselfWithoutUsers) {
    TestTelvaneDlg dialog;
    Open(dialog);
    EXPECT_TRUE(dialog.IsLocked());
    EXPECT_FALSE(dialog.GetVideoHost()->IsWindowEnabled());
    // Command 2846 locks and 2847 unlocks; the button that would change the present state is the
    // one that shows.
    EXPECT_FALSE(dialog.GetDlgItem(2846)->IsWindowVisible());
    EXPECT_TRUE(dialog.GetDlgItem(2847)->IsWindowVisible());
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsLocked(); }));
    EXPECT_TRUE(dialog.GetVideoHost()->IsWindowEnabled());
    EXPECT_TRUE(dialog.GetDlgItem(2846)->IsWindowVisible());
    EXPECT_FALSE(dialog.GetDlgItem(2847)->IsWindowVisible());
    EXPECT_TRUE(dialog.GetStyle() & WS_SYSMENU);
    // The video area lives in its host between the panes, and is the application's video window.
    EXPECT_EQ(dialog.GetVideoArea()->GetParent(), dialog.GetVideoHost());
    EXPECT_EQ(GetTelvaneMan()->GetVideoWnd(), dialog.GetVideoArea()->m_hWnd);
    const CRect right = RectOf(&dialog, dialog.GetRightPane());
    const CRect bottom = RectOf(&dialog, dialog.GetBottomPane());
    // Each edge is taken from a neighbouring pane, so a gap or an overlap of one pixel fails.
    EXPECT_EQ(RectOf(&dialog, dialog.GetVideoHost()), CRect(bottom.left, right.top, right.left, bottom.top));
    // The single-instance window is hidden and carries the name another start looks for.
    EXPECT_FALSE(dialog.GetSingletonWindow()->IsWindowVisible());
    EXPECT_EQ(dialog.GetSingletonWindow()->GetWindowText(), L"Optivra-11-Singleton-Window-2011-05-19-Dorvel");
}

TEST_F(MainWindowTest, TheSystemMenuLosesSizeAndGainsMoveToDisplayAndAbout) {
    TestTelvaneDlg dialog;
    Open(dialog);
    CMenu* menu = CMenu::FromHandle(GetSystemMenu(dialog.m_hWnd, FALSE));
    ASSERT_NE(menu, nullptr);
    // GetMenuState answers -1 for an item that is not in the menu.
    EXPECT_EQ(menu->GetMenuState(SC_SIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
    const UINT count = menu->GetMenuItemCount();
    // The added items are found by counting from the end, which needs at least three items. With 9
    // items the separator is at position 6, item 17 at 7 and item 16 at 8.
    ASSERT_GE(count, 3u);
    EXPECT_EQ(menu->GetMenuItemID(static_cast<int>(count) - 2), 17u);
    EXPECT_EQ(menu->GetMenuItemID(static_cast<int>(count) - 1), 16u);
    EXPECT_EQ(menu->GetMenuItemID(static_cast<int>(count) - 3), 0u);  // the separator
}

TEST_F(MainWindowTest, AResizeSnapsBackToTheDesignSize) {
    TestTelvaneDlg dialog;
    Open(dialog);
    const CRect design = dialog.GetDesignRect();
    ASSERT_FALSE(design.IsRectEmpty());
    // One side is asked too large and the other too small, so both directions are tried. The size
    // is read straight afterwards without pumping, so the snap back has to happen within this
    // call.
    dialog.SetWindowPos(static_cast<HWND>(nullptr), 0, 0, design.Width() + 40, design.Height() - 30,
                        SWP_NOMOVE | SWP_NOZORDER);
    CRect client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client.Width(), design.Width());
    EXPECT_EQ(client.Height(), design.Height());
    EXPECT_TRUE(dialog.GetDlgItem(2508)->IsWindowVisible());
    EXPECT_FALSE(dialog.GetDlgItem(2509)->IsWindowVisible());
}

// The design size fits a 1366 x 768 desktop and gives a client area of at least 1280 x 760, with the
// panes inside it side by side and the video area between them.
TEST_F(MainWindowTest, TheDesignSizeFitsADesktop) {
    TestTelvaneDlg dialog;
    Open(dialog);
    const CRect design = dialog.GetDesignRect();
    EXPECT_GE(design.Width(), 1280);
    EXPECT_GE(design.Height(), 760);
    EXPECT_LE(design.Width(), 1366);
    EXPECT_LE(design.Height(), 768);
    CRect client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client, design);
    const CRect panes[] = {RectOf(&dialog, dialog.GetRightPane()), RectOf(&dialog, dialog.GetBottomPane()),
                           RectOf(&dialog, dialog.GetRightBottomPane()),
                           RectOf(&dialog, dialog.GetVideoHost())};
    for (size_t i = 0; i < std::size(panes); ++i) {
        CRect inside;
        // The intersection equals the pane only when the pane lies wholly inside the client area.
        // An empty pane fails as well, because IntersectRect then returns false.
        EXPECT_TRUE(inside.IntersectRect(panes[i], client) && inside == panes[i]) << i;
        // Right and bottom edges do not belong to a rectangle, so panes that merely touch do not
        // count as crossing.
        for (size_t j = i + 1; j < std::size(panes); ++j)
            EXPECT_FALSE(inside.IntersectRect(panes[i], panes[j])) << i << " and " << j;
    }
    // Entry 3 is the video host.
    EXPECT_GE(panes[3].Width(), 960);
    EXPECT_GE(panes[3].Height(), 540);
}

TEST_F(MainWindowTest, HideControlsMovesTheRightPaneByTheRightBottomPanesHeight) {
    TestTelvaneDlg dialog;
    Open(dialog);
    IConfigSettingMan* config = GetConfigSettingMan();
    config->SetHideControlPBTele(false);
    GetPlayModeMan()->SetPlayMode(1);
    // Taken while the pane is still shown, as the measure for all later heights. With a right pane
    // of 500 and a right-bottom pane of 200, hiding must give 700.
    const CRect right = RectOf(&dialog, dialog.GetRightPane());
    const int paneHeight = RectOf(&dialog, dialog.GetRightBottomPane()).Height();
    ASSERT_GT(paneHeight, 0);
    config->SetHideControl(true);
    EXPECT_FALSE(dialog.GetRightBottomPane()->IsWindowVisible());
    EXPECT_EQ(RectOf(&dialog, dialog.GetRightPane()).Height(), right.Height() + paneHeight);
    // Setting the same value again and calling the handler directly must not add the height a
    // second time: in the example it stays 700 and does not become 900.
    config->SetHideControl(true);
    dialog.OnHideControl();
    EXPECT_EQ(RectOf(&dialog, dialog.GetRightPane()).Height(), right.Height() + paneHeight);
    // Remote playback has its own setting, off here: the pane comes back.
    GetPlayModeMan()->SetPlayMode(2);
    EXPECT_TRUE(dialog.GetRightBottomPane()->IsWindowVisible());
    // The whole rectangle is compared, so hiding and showing again leaves no shift behind.
    EXPECT_EQ(RectOf(&dialog, dialog.GetRightPane()), right);
    GetPlayModeMan()->SetPlayMode(1);
    EXPECT_EQ(RectOf(&dialog, dialog.GetRightPane()).Height(), right.Height() + paneHeight);
}

TEST_F(MainWindowTest, TabsAreRememberedPerPlayMode) {
    TestTelvaneDlg dialog;
    Open(dialog);
    CDlgRightBottom* pane = dialog.GetRightBottomPane();
    GetPlayModeMan()->SetPlayMode(1);
    EXPECT_EQ(pane->GetCurrentTab(), 1);
    pane->SendMessage(WM_COMMAND, MAKEWPARAM(2644, BN_CLICKED), 0);
    // This click is the choice that play mode 1 has to remember through the mode changes below.
    EXPECT_EQ(pane->GetCurrentTab(), 2);
    GetPlayModeMan()->SetPlayMode(2);
    EXPECT_EQ(pane->GetCurrentTab(), 2);
    EXPECT_FALSE(pane->GetDlgItem(2643)->IsWindowEnabled());
    GetPlayModeMan()->SetPlayMode(4);
    // Mode 4 leaves only the third button enabled and so moves the pane to tab 3, which must not
    // overwrite what mode 1 remembers.
    EXPECT_EQ(pane->GetCurrentTab(), 3);
    EXPECT_FALSE(pane->GetDlgItem(2643)->IsWindowEnabled());
    EXPECT_FALSE(pane->GetDlgItem(2644)->IsWindowEnabled());
    EXPECT_TRUE(pane->GetDlgItem(2645)->IsWindowEnabled());
    GetPlayModeMan()->SetPlayMode(1);
    EXPECT_EQ(pane->GetCurrentTab(), 2);
    // A tab number outside the three is ignored and the current tab stays.
    pane->SelectTab(7);
    EXPECT_EQ(pane->GetCurrentTab(), 2);
}

TEST_F(MainWindowTest, TabButtonsShareThePaneWidthFirstOnesWider) {
    TestTelvaneDlg dialog;
    Open(dialog);
    CDlgRightBottom* pane = dialog.GetRightBottomPane();
    const CRect before = RectOf(&dialog, pane);
    // A width that three does not divide: 301 is three times 100 with 1 left over, and the first
    // button gets the extra pixel.
    pane->MoveWindow(before.left, before.top, 301, before.Height(), TRUE);
    const int widths[] = {RectOf(pane, pane->GetDlgItem(2643)).Width(),
                          RectOf(pane, pane->GetDlgItem(2644)).Width(),
                          RectOf(pane, pane->GetDlgItem(2645)).Width()};
    EXPECT_EQ(widths[0], 101);
    EXPECT_EQ(widths[1], 100);
    EXPECT_EQ(widths[2], 100);
    // The last button ends exactly at the pane's edge, so rounding leaves no bare strip.
    EXPECT_EQ(RectOf(pane, pane->GetDlgItem(2645)).right, 301);
}

TEST_F(MainWindowTest, EscLeavesTheAreasFullScreenFirstThenAsksToQuit) {
    TestTelvaneDlg dialog;
    Open(dialog);
    // Esc does nothing while the window is locked, so the unlock has to come first.
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsLocked(); }));
    ITelvaneMan* telvane = GetTelvaneMan();
    telvane->SetFullScreen(true, false);
    EXPECT_TRUE(dialog.GetFullScreenHost()->IsWindowVisible());
    // Full screen moves the video host to another parent window and the first Esc moves it back,
    // which the parent checks on both sides of the key show.
    EXPECT_EQ(dialog.GetVideoHost()->GetParent(), dialog.GetFullScreenHost());
    EXPECT_TRUE(GetConfigSettingMan()->GetFullScreen());
    // In place before the first Esc, so a question asked too early would be counted and answered
    // instead of leaving the test waiting.
    MessageBoxAnswer cancel(IDCANCEL);
    dialog.GetVideoArea()->SendMessage(WM_KEYDOWN, 27, 0);
    EXPECT_FALSE(telvane->IsFullScreen());
    EXPECT_EQ(dialog.GetVideoHost()->GetParent(), &dialog);
    EXPECT_FALSE(GetConfigSettingMan()->GetFullScreen());
    EXPECT_EQ(cancel.shown, 0);
    dialog.GetVideoArea()->SendMessage(WM_KEYDOWN, 27, 0);
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_NE(dialog.m_hWnd, nullptr);
    // Esc in a container and in a host pane reaches the main window in the same way.
    dialog.GetRightPane()->OnCancel();
    dialog.GetVideoHost()->OnCancel();
    // One question from the second Esc in the video area and one from each of the two panes.
    EXPECT_EQ(cancel.shown, 3);
}

// The window raised last among those it watches.
struct LastRaised : QObject {
    QObject* last = nullptr;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends this event to a widget that is raised. Returning false lets the event go on, so
        // watching changes nothing.
        if (event->type() == QEvent::ZOrderChange)
            last = watched;
        return false;
    }
};

// The quit question belongs to the main window, which takes nothing while it is open; a second
// close request brings the question forward, above the main window, instead of asking again; after
// Cancel the main window is enabled and active again.
TEST_F(MainWindowTest, ASecondCloseBringsTheQuitQuestionForward) {
    TestTelvaneDlg dialog;
    Open(dialog);
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsLocked(); }));
    LastRaised raised;
    // The watcher is declared after the dialog and so goes first; a QObject that is destroyed
    // drops out as an event filter by itself.
    dialog.GetWidget()->installEventFilter(&raised);
    int shown = 0;
    zui::SetModalHook([&](CDialog* modal) {
        auto* box = dynamic_cast<CDlgMessageBox*>(modal);
        if (box == nullptr)
            return;
        ++shown;
        box->GetWidget()->installEventFilter(&raised);
        // Runs inside the question's own loop, while the outer SendMessage is still waiting, so
        // the locals captured by reference are alive.
        QTimer::singleShot(0, [&dialog, &raised, box] {
            EXPECT_EQ(box->GetWindow(GW_OWNER), &dialog);
            EXPECT_FALSE(dialog.IsWindowEnabled());
            // Sent while the first question is open. A second question would come through the hook
            // again and raise the count to 2.
            dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            EXPECT_EQ(raised.last, box->GetWidget());
            // The window system reports activation later than the call that asks for it, so this
            // check waits, while the raise can be checked at once.
            EXPECT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == box->m_hWnd; }));
            // Ends the question and with it the outer close request, which returns only now.
            box->EndDialog(IDCANCEL);
        });
    });
    dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    zui::SetModalHook({});
    EXPECT_EQ(shown, 1);
    EXPECT_NE(dialog.m_hWnd, nullptr);
    EXPECT_TRUE(dialog.IsWindowEnabled());
    EXPECT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == dialog.m_hWnd; }));
}

// A dialog command while its dialog is open opens no second one and brings the open one forward.
TEST_F(MainWindowTest, ASecondDialogCommandBringsTheOpenDialogForward) {
    TestTelvaneDlg dialog;
    Open(dialog);
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsLocked(); }));
    constexpr int kLocalSettings = 32784;
    LastRaised raised;
    int opened = 0;
    zui::SetModalHook([&](CDialog* modal) {
        if (dynamic_cast<CDlgLocalSetting*>(modal) == nullptr)
            return;
        ++opened;
        modal->GetWidget()->installEventFilter(&raised);
        QTimer::singleShot(0, [&dialog, &raised, modal] {
            // Forgets the raise that came with opening the dialog, so the check below sees what
            // the second command did.
            raised.last = nullptr;
            dialog.SendMessage(WM_COMMAND, kLocalSettings, 0);
            EXPECT_EQ(raised.last, modal->GetWidget());
            modal->EndDialog(IDCANCEL);
        });
    });
    dialog.SendMessage(WM_COMMAND, kLocalSettings, 0);
    zui::SetModalHook({});
    EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowTest, WhileLockedEscAndHotKeysDoNothingAndAClickAsksToUnlock) {
    TestTelvaneDlg dialog;
    // Set before the window is created, so the start-up finds a user and asks for a login instead
    // of unlocking.
    dialog.users = true;
    Open(dialog);
    // Serves the start-up prompt, which the default answer cancels.
    Pump();
    EXPECT_TRUE(dialog.IsLocked());
    EXPECT_EQ(dialog.loginRuns, 1);  // the unlock prompt at start-up
    // Answers OK, so a question asked while locked would show in the count.
    MessageBoxAnswer ok(IDOK);
    dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(ok.shown, 0);
    dialog.OnHotKey(1);
    EXPECT_FALSE(dialog.IsInDragArea(CPoint(5, 5)));
    // A click on the window's own surface brings the login again; it is cancelled too, so the lock
    // stays.
    dialog.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(300, 10));
    EXPECT_EQ(dialog.loginRuns, 2);
    EXPECT_TRUE(dialog.IsLocked());
    dialog.loginAnswer = IDOK;
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2847, BN_CLICKED), 0);
    EXPECT_FALSE(dialog.IsLocked());
    // The same point was refused while locked, so the difference comes from the lock and not from
    // the place.
    EXPECT_TRUE(dialog.IsInDragArea(CPoint(5, 5)));
}

TEST_F(MainWindowTest, LockWithoutUsersRunsTheAddDialogAndLocksWhateverItReturns) {
    TestTelvaneDlg dialog;
    Open(dialog);
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsLocked(); }));
    // addCreatesUser is still false: the dialog runs, leaves no user, and the window locks all the
    // same.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2846, BN_CLICKED), 0);
    EXPECT_EQ(dialog.addRuns, 1);
    EXPECT_TRUE(dialog.IsLocked());
    EXPECT_FALSE(dialog.GetStyle() & WS_SYSMENU);
    // Still no user: unlocking needs no login.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2847, BN_CLICKED), 0);
    EXPECT_FALSE(dialog.IsLocked());
    EXPECT_EQ(dialog.loginRuns, 0);
    // From here the add dialog leaves a user behind, so the next unlock needs a login, which the
    // default answer cancels.
    dialog.addCreatesUser = true;
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2846, BN_CLICKED), 0);
    EXPECT_TRUE(dialog.IsLocked());
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2847, BN_CLICKED), 0);
    EXPECT_EQ(dialog.loginRuns, 1);
    EXPECT_TRUE(dialog.IsLocked());
    // A second lock with a user runs no add dialog.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2846, BN_CLICKED), 0);
    EXPECT_EQ(dialog.addRuns, 2);
}

TEST_F(MainWindowTest, FocusQueryAnswersOneInsideTheVideoHostOnly) {
    TestTelvaneDlg dialog;
    Open(dialog);
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsLocked(); }));
    dialog.GetVideoArea()->SetFocus();
    EXPECT_EQ(dialog.SendMessage(WM_APP_FOCUS_QUERY), 1);
    dialog.GetRightPane()->SetFocus();
    EXPECT_EQ(dialog.SendMessage(WM_APP_FOCUS_QUERY), 0);
}

// The window of that id anywhere below the given one; null when there is none.
CWnd* FindBelow(CWnd* top, int id) {
    // Looks at a child before the windows below it and returns the first match in that order. The
    // starting window itself is not tested.
    for (CWnd* child : top->GetChildren()) {
        if (child->GetDlgCtrlID() == id)
            return child;
        if (CWnd* found = FindBelow(child, id))
            return found;
    }
    return nullptr;
}

// The focus rests on the main window itself until the operator clicks into a box, so no caret blinks
// while the program idles; Tab then rests only where the focus shows: the PTZ pane's two speed boxes
// take turns, never a pane nor the preset list, which shows no focus.
TEST_F(MainWindowTest, TabGoesBetweenThePTZSpeedBoxesOnly) {
    TestTelvaneDlg dialog;
    Open(dialog);
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsLocked(); }));
    dialog.ShowWindow(SW_SHOW);
    // Keyboard focus follows the active window, so the focus checks have to wait for the
    // activation.
    ASSERT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == dialog.m_hWnd; }));
    CWnd* pan = FindBelow(&dialog, 2607);
    CWnd* tilt = FindBelow(&dialog, 2613);
    ASSERT_TRUE(pan != nullptr && tilt != nullptr);
    EXPECT_EQ(CWnd::GetFocus(), &dialog);
    pan->SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), pan);
    // The steps form one chain, each starting where the last one ended. Two steps forward and two
    // back return to the pan box both times, so the round trip is shown in both directions.
    const struct {
        int key;
        CWnd* to;
    } steps[] = {{Qt::Key_Tab, tilt}, {Qt::Key_Tab, pan}, {Qt::Key_Backtab, tilt}, {Qt::Key_Backtab, pan}};
    for (const auto& step : steps) {
        // Asked anew at each step, because the key must go to the widget that has the focus now.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // Qt reports Shift+Tab as Backtab with Shift still held, and the test sends it the same
        // way.
        const Qt::KeyboardModifiers modifiers =
            step.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, step.key, modifiers);
        QKeyEvent release(QEvent::KeyRelease, step.key, modifiers);
        // sendEvent delivers at once, so the new focus can be read straight after the release.
        QCoreApplication::sendEvent(focus, &press);
        QCoreApplication::sendEvent(focus, &release);
        EXPECT_EQ(CWnd::GetFocus(), step.to) << step.key;
    }
}

TEST_F(MainWindowTest, ActivationThroughTheSingleInstanceWindowAnswersZero) {
    TestTelvaneDlg dialog;
    Open(dialog);
    EXPECT_EQ(dialog.GetSingletonWindow()->SendMessage(WM_APP_ACTIVATE), 0);
    // Enter and Esc do not close it.
    dialog.GetSingletonWindow()->SendMessage(WM_COMMAND, IDOK, 0);
    dialog.GetSingletonWindow()->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_NE(dialog.GetSingletonWindow()->m_hWnd, nullptr);
    // With no main window known, the request still gets its answer of zero.
    windows_.main = nullptr;
    EXPECT_EQ(dialog.GetSingletonWindow()->SendMessage(WM_APP_ACTIVATE), 0);
}

TEST_F(MainWindowTest, MoveToAnEmptyOrMissingRectangleDoesNothing) {
    TestTelvaneDlg dialog;
    Open(dialog);
    CRect before;
    dialog.GetWindowRect(&before);
    // Left and right are both 100, so the rectangle is empty although it is 200 high.
    const RECT empty{100, 100, 100, 300};
    EXPECT_EQ(dialog.SendMessage(WM_APP_MOVE_TO_RECT, 0, 0), 0);
    EXPECT_EQ(dialog.SendMessage(WM_APP_MOVE_TO_RECT, reinterpret_cast<WPARAM>(&empty), 0), 0);
    CRect after;
    dialog.GetWindowRect(&after);
    EXPECT_EQ(after, before);
    const RECT display{2000, 0, 4000, 1200};
    dialog.SendMessage(WM_APP_MOVE_TO_RECT, reinterpret_cast<WPARAM>(&display), 0);
    dialog.GetWindowRect(&after);
    // The window keeps its size and is centred in the target. A window of 1280 by 760 gets left
    // 2000 + 720 / 2 = 2360 and top 440 / 2 = 220.
    EXPECT_EQ(after.left, 2000 + (2000 - before.Width()) / 2);
    EXPECT_EQ(after.top, (1200 - before.Height()) / 2);
}

TEST_F(MainWindowTest, TheVideoAreaSavesItsPictureAsBmp) {
    TestTelvaneDlg dialog;
    Open(dialog);
    const std::wstring path = Utf8ToWide((root_ / "area.bmp").string());
    EXPECT_EQ(dialog.GetVideoArea()->SendMessage(WM_APP_SAVE_AREA_PICTURE, 0, reinterpret_cast<LPARAM>(L"")),
              0);
    EXPECT_EQ(dialog.GetVideoArea()->SendMessage(WM_APP_SAVE_AREA_PICTURE, 0, 0), 0);
    // The path travels as a bare pointer, which works because SendMessage returns only after the
    // message is handled.
    ASSERT_EQ(dialog.GetVideoArea()->SendMessage(WM_APP_SAVE_AREA_PICTURE, 0,
                                                 reinterpret_cast<LPARAM>(path.c_str())),
              1);
    CSkinPicture picture;
    ASSERT_EQ(picture.LoadFile(path), 1);
    CRect area;
    dialog.GetVideoArea()->GetClientRect(&area);
    SIZE size{};
    picture.GetSize(&size);
    // The saved picture has the size of the client area, without scaling or a frame.
    EXPECT_EQ(size.cx, area.Width());
    EXPECT_EQ(size.cy, area.Height());
    COLORREF corner = 0;
    picture.GetPixel(0, 0, &corner);
    // The area's corner lies outside every video window of the live layout.
    EXPECT_EQ(GetVideoRectMan()->HitTest(0, 0), -1);
    EXPECT_EQ(corner, kVideoOutside);
}

TEST_F(MainWindowTest, DragQueriesRefuseOtherProcessesNoCameraAndACameraShownAlone) {
    TestTelvaneDlg dialog;
    Open(dialog);
    GetPlayModeMan()->SetPlayMode(1);
    CDlgVideo* area = dialog.GetVideoArea();
    CRect client;
    area->GetClientRect(&client);
    // With four windows, a quarter of the width and height is the middle of the first one: for an
    // area of 960 by 540 that is (240, 135).
    GetVideoRectMan()->SetArea(0, 0, client.Width(), client.Height(), 4);
    POINT centre{client.Width() / 4, client.Height() / 4};
    area->ClientToScreen(&centre);
    SetCursorPos(centre.x, centre.y);
    const WPARAM self = static_cast<WPARAM>(getpid());
    EXPECT_EQ(area->SendMessage(WM_APP_LIVE_DRAG_QUERY, self, 7), 1);
    // The sender's process number comes first in the message. One that differs from our own is
    // refused, even with the same camera and cursor.
    EXPECT_EQ(area->SendMessage(WM_APP_LIVE_DRAG_QUERY, self + 1, 7), 0);
    EXPECT_EQ(area->SendMessage(WM_APP_LIVE_DRAG_QUERY, self, 0), 0);
    EXPECT_EQ(area->SendMessage(WM_APP_LOCAL_DRAG_QUERY, self, 7), 0);  // not local playback
    GetTelvaneMan()->SetSessionFull(7, false);
    EXPECT_EQ(area->SendMessage(WM_APP_LIVE_DRAG_QUERY, self, 7), 0);
    // Ends the single view, so that the last refusal can come only from the cursor's place.
    GetTelvaneMan()->SetSessionFull(0, false);
    // Fifty pixels to the right of the area, where no window can take the drop.
    POINT outside{client.Width() + 50, 5};
    area->ClientToScreen(&outside);
    SetCursorPos(outside.x, outside.y);
    EXPECT_EQ(area->SendMessage(WM_APP_LIVE_DRAG_QUERY, self, 7), 0);
}

TEST_F(MainWindowTest, ALiveDropOnItsOwnWindowDoesNothingAndOnAnotherSwapsTheWindows) {
    TestTelvaneDlg dialog;
    Open(dialog);
    GetPlayModeMan()->SetPlayMode(1);
    GetLayoutMan()->SetLayout(4, true);
    CDlgVideo* area = dialog.GetVideoArea();
    IVideoCameraMan* cameras = GetVideoCameraMan();
    cameras->AppendCamera(0, 7);
    cameras->AppendCamera(1, 9);
    // Read after SetLayout, which decides where window 1 lies.
    const RECT second = GetVideoRectMan()->GetRect(1);
    POINT inSecond{(second.left + second.right) / 2, (second.top + second.bottom) / 2};
    area->ClientToScreen(&inSecond);
    SetCursorPos(inSecond.x, inSecond.y);
    const WPARAM self = static_cast<WPARAM>(getpid());
    // Camera 9 already sits in window 1 under the cursor, so both the query and the drop answer 0.
    // Camera 7 comes from window 0 and is accepted.
    EXPECT_EQ(area->SendMessage(WM_APP_LIVE_DRAG_QUERY, self, 9), 0);
    EXPECT_EQ(area->SendMessage(WM_APP_LIVE_DROP, self, 9), 0);
    EXPECT_EQ(area->SendMessage(WM_APP_LIVE_DROP, self + 1, 7), 0);
    EXPECT_EQ(area->SendMessage(WM_APP_LIVE_DRAG_QUERY, self, 7), 1);
    EXPECT_EQ(area->SendMessage(WM_APP_LIVE_DROP, self, 7), 1);
    // Dropping 7 on window 1 turns the order 7, 9 into 9, 7; no camera is closed.
    EXPECT_EQ(cameras->GetCamera(0), 9u);
    EXPECT_EQ(cameras->GetCamera(1), 7u);
}

TEST_F(MainWindowTest, TheCloseCommandClosesTheActiveCameraAndFullScreenNeedsOne) {
    TestTelvaneDlg dialog;
    Open(dialog);
    GetPlayModeMan()->SetPlayMode(1);
    GetLayoutMan()->SetLayout(4, true);
    IVideoCameraMan* cameras = GetVideoCameraMan();
    cameras->AppendCamera(0, 7);
    cameras->AppendCamera(2, 9);
    // Window 2 is made the active one, so the close command has to take camera 9 and leave camera
    // 7 in window 0.
    GetActiveCameraMan()->SetActive(2, 9, false);
    dialog.GetVideoArea()->SendMessage(WM_COMMAND, 32801, 0);
    EXPECT_EQ(cameras->GetCamera(2), 0u);
    EXPECT_EQ(cameras->GetCamera(0), 7u);
    // Makes a window without a camera active, so the full-screen command finds nothing to show and
    // no session becomes full.
    GetActiveCameraMan()->SetActive(1, 0, false);
    dialog.GetVideoArea()->SendMessage(WM_COMMAND, 32809, 0);
    EXPECT_EQ(GetTelvaneMan()->IsSessionFull(), 0u);
}

// The planned power-off runs the configured command, here played by true or false.
void SetPowerOffCommand(const wchar_t* program) {
    // A REG_MULTI_SZ value is a list of strings, each ended by a zero character, with one more
    // zero to end the list. For "true" that makes 4 + 2 = 6 characters.
    const std::wstring data = std::wstring(program) + L'\0' + L'\0';
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-11", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExW(key, L"PowerOffCommand", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                       DWORD(data.size() * sizeof(wchar_t))),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

// A refused power-off is told and keeps the session; an accepted one closes the cameras.
TEST_F(MainWindowTest, APlannedPowerOffThatFailsKeepsTheSessionAndSaysSo) {
    TestTelvaneDlg dialog;
    Open(dialog);
    GetPlayModeMan()->SetPlayMode(1);
    GetLayoutMan()->SetLayout(4, true);
    IVideoCameraMan* cameras = GetVideoCameraMan();
    cameras->AppendCamera(1, 7);
    SetPowerOffCommand(L"false");
    // The program false ends with a failure code, so the message answers 0 and the camera stays in
    // its window.
    EXPECT_EQ(dialog.SendMessage(WM_APP_PLAN_SHUTDOWN, 0, 0), 0);
    EXPECT_EQ(cameras->GetCamera(1), 7u);
    EXPECT_EQ(windows_.boxes, std::vector<std::wstring>{GetLangText(L"IDS_SHUTDOWN_FAILED")});
    SetPowerOffCommand(L"true");
    EXPECT_EQ(dialog.SendMessage(WM_APP_PLAN_SHUTDOWN, 0, 0), 1);
    EXPECT_EQ(cameras->GetCamera(1), 0u);
    // Still the one box from the failure: a power-off that is accepted says nothing.
    EXPECT_EQ(windows_.boxes.size(), 1u);
}

// Counts the exit's wait and lets it end on the virtual clock; the platform input listens from the
// start to the exit.
TEST_F(MainWindowTest, QuitRequestEndsTheWindowEvenWhileLocked) {
    // Made before the dialog, so the exit's wait is timed on this clock. Its time stands still
    // until the test advances it.
    zplat::VirtualClock clock(1000);
    GetConfigSettingMan()->SetAlarmPlat(1, nettest::FreePort());
    // A changed setting applies at once; stopped, the input listens again only once started.
    ICameraKernelMan* platInput = GetCameraKernelMan();
    // Stops the input first, so that the listening state seen in the hook must come from the main
    // window's start.
    platInput->StopPlatEvent();
    EXPECT_EQ(platInput->GetPlatEventState(), 0);
    TestTelvaneDlg dialog;
    dialog.users = true;
    int waits = 0;
    zui::SetModalHook([&](CDialog* modal) {
        // DoModal brings the main window itself through the hook, and later the dialog of the
        // exit's wait. The two are told apart to start the quit and to end the wait.
        if (modal == &dialog) {
            EXPECT_EQ(platInput->GetPlatEventState(), 3);
            QTimer::singleShot(0, [&dialog] { dialog.PostMessage(WM_APP_QUIT); });
        } else if (dynamic_cast<CDlgAutoClose*>(modal) != nullptr) {
            ++waits;
            // Moves the virtual time on by a second once the wait has begun; without it the wait
            // would not end and DoModal would not return.
            QTimer::singleShot(0, [&clock] { clock.Advance(1000); });
        }
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    zui::SetModalHook({});
    EXPECT_EQ(waits, 1);
    // The main window has stopped the input by the time DoModal returns.
    EXPECT_EQ(platInput->GetPlatEventState(), 0);
}

TEST_F(MainWindowTest, SettingsCommandsRunTheirDialogs) {
    TestTelvaneDlg dialog;
    Open(dialog);
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsLocked(); }));
    using Is = bool (*)(CDialog*);
    const struct {
        int command;
        Is is;
    } rows[] = {
        {32784, [](CDialog* d) { return dynamic_cast<CDlgLocalSetting*>(d) != nullptr; }},
        {32823, [](CDialog* d) { return dynamic_cast<CDlgPrivateSetting*>(d) != nullptr; }},
        {32831, [](CDialog* d) { return dynamic_cast<CDlgDebugPrint*>(d) != nullptr; }},
        {32836, [](CDialog* d) { return dynamic_cast<CDlgConnectSetting*>(d) != nullptr; }},
        {40074, [](CDialog* d) { return dynamic_cast<CDlgPTZPos*>(d) != nullptr; }},
    };
    for (const auto& row : rows) {
        int opened = 0;
        zui::SetModalHook([&](CDialog* modal) {
            // A command that opened another dialog would not be counted, since the row accepts its
            // own dialog type alone.
            if (!row.is(modal))
                return;
            ++opened;
            QTimer::singleShot(0, [modal] { modal->EndDialog(IDCANCEL); });
        });
        // Returns after the dialog has closed, so the hook can be taken off and the count read
        // straight away.
        dialog.SendMessage(WM_COMMAND, row.command, 0);
        zui::SetModalHook({});
        EXPECT_EQ(opened, 1) << row.command;
    }
}

// The serial keyboard the main window opens at start-up, played by the test.
struct RecordingKeyboard : IPelcoPTZCtlMan {
    // Keeps every opening in order, so a port opened twice would show as two entries and fail the
    // comparison.
    std::vector<int> opened;
    bool Open(int port) override {
        opened.push_back(port);
        return true;
    }
    bool Close() override { return true; }
    // Reports the port opened last, or -1 before any opening. Close leaves the record alone.
    int IsOpen() override { return opened.empty() ? -1 : opened.back(); }
};

struct KeyboardCase {
    bool on;
    int port;
    std::vector<int> opened;
};

class StartupKeyboardTest : public mainwindowtest::MainWindowFixture,
                            public ::testing::WithParamInterface<KeyboardCase> {
protected:
    void SetUp() override {
        // Entered before the base SetUp creates the managers. The release function is empty
        // because the keyboard is a member of the fixture and is not handed over.
        standIns_.managers[kPelcoPTZCtlManSlot] = [this] {
            return ManagedObject{static_cast<IPelcoPTZCtlMan*>(&keyboard_), {}};
        };
        MainWindowFixture::SetUp();
    }
    RecordingKeyboard keyboard_;
};

// The stored setting opens COM1 to COM15 once at start-up; off, or any other number, opens nothing.
TEST_P(StartupKeyboardTest, OpensTheStoredPortWhenAsked) {
    // Stored before the window is created, since the port is opened during Create; the check
    // follows without pumping.
    GetConfigSettingMan()->SetAutoRunPelco(GetParam().on, GetParam().port);
    TestTelvaneDlg dialog;
    ASSERT_TRUE(dialog.Create(102, nullptr));
    windows_.main = dialog.m_hWnd;
    EXPECT_EQ(keyboard_.opened, GetParam().opened);
}

// Ports 1 and 15 are the ends of the accepted range, and 0 and 16 lie just outside it. The pair
// with the setting off uses a good port, so the switch alone explains the empty list.
INSTANTIATE_TEST_SUITE_P(Ports, StartupKeyboardTest,
                         ::testing::Values(KeyboardCase{true, 3, {3}}, KeyboardCase{true, 1, {1}},
                                           KeyboardCase{true, 15, {15}}, KeyboardCase{false, 3, {}},
                                           KeyboardCase{true, 0, {}}, KeyboardCase{true, 16, {}},
                                           KeyboardCase{true, -1, {}}));

class StartupDeviceTest : public mainwindowtest::MainWindowFixture {};

// A device named in the settings stands for the stored port from start-up on, whether the keyboard
// opens then or later from the system page; the other ports keep their usual devices.
TEST_F(StartupDeviceTest, ANamedDeviceStandsForTheStoredPort) {
    // Opening at start-up is off but the port number is still stored, and the device name must
    // attach to that number.
    GetConfigSettingMan()->SetAutoRunPelco(false, 3);
    GetConfigSettingMan()->SetComDevice(L"/dev/ttyUSB7");
    TestTelvaneDlg dialog;
    ASSERT_TRUE(dialog.Create(102, nullptr));
    windows_.main = dialog.m_hWnd;
    EXPECT_EQ(zplat::CommDevicePath(3), "/dev/ttyUSB7");
    // Usual devices count from 0 and ports from 1, so port 4 is ttyS3.
    EXPECT_EQ(zplat::CommDevicePath(4), "/dev/ttyS3");
    zplat::SetCommDevice(3, "");
}

// The self-closing dialog lasts at least 100 ms, measured on the virtual clock.
class AutoCloseTest : public ::testing::TestWithParam<std::pair<uint32_t, uint32_t>> {};

class TimedAutoClose : public CDlgAutoClose {
public:
    using CDlgAutoClose::CDlgAutoClose;
    void OnTimer(UINT_PTR id) override {
        // Noted before the base handler runs, because that handler may end the dialog. The list
        // then holds the exact tick of each timer message.
        ends.push_back(GetTickCount());
        CDlgAutoClose::OnTimer(id);
    }
    std::vector<DWORD> ends;
};

TEST_P(AutoCloseTest, EndsAfterItsDurationRaisedTo100Ms) {
    zplat::VirtualClock clock(5000);
    const auto [asked, lasts] = GetParam();
    TimedAutoClose dialog(asked, nullptr);
    EXPECT_EQ(dialog.GetDuration(), lasts);
    zui::SetModalHook([&](CDialog*) {
        QTimer::singleShot(0, [&clock, lasts] {
            // Stops one millisecond short and gives the loop a turn before the last step, so a
            // timer that is due too early would be caught. Asked for 50, the dialog lasts 100: the
            // clock goes from 5000 to 5099, then to 5100.
            clock.Advance(lasts - 1);
            QTimer::singleShot(0, [&clock] { clock.Advance(1); });
        });
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    zui::SetModalHook({});
    // One entry at exactly the expected tick proves that the timer fired once, neither early nor
    // again.
    EXPECT_EQ(dialog.ends, std::vector<DWORD>{5000 + lasts});
}

// Zero and 50 lie below the minimum and are raised to it; 1000 lies above and stays as asked.
INSTANTIATE_TEST_SUITE_P(Durations, AutoCloseTest,
                         ::testing::Values(std::make_pair(0u, 100u), std::make_pair(50u, 100u),
                                           std::make_pair(1000u, 1000u)));

}  // namespace
