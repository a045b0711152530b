// A dialog's keyboard: Tab walks the tab stops, into the controls of a control parent, and the window
// with the focus keeps Tab, Escape or Return when its dialog code asks for them.
#include <QKeyEvent>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tests/uitest.h"

namespace {

// OK and Cancel around a pane with WS_EX_CONTROLPARENT.
constexpr UINT kTabDialog = 131;
constexpr int kPane = 1101;

struct TabDialog : CDialog {
    TabDialog() : CDialog(kTabDialog) {}
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }
    int oks = 0;
    int cancels = 0;
};

// A plain window that answers WM_GETDLGCODE with `code` and notes the keys it is given.
struct Keen : CWnd {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_GETDLGCODE) {
            return code;
        }
        if (message == WM_KEYDOWN) {
            keys.push_back(static_cast<UINT>(wParam));
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    LRESULT code = 0;
    std::vector<UINT> keys;
};

// One press and release on the window with the focus, as Qt delivers them; a back tab holds Shift.
void PressKey(int key) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    const bool shift = key == Qt::Key_Backtab;
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    if (shift) {
        QCoreApplication::sendEvent(target, &shiftDown);
    }
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    if (shift) {
        QCoreApplication::sendEvent(target, &shiftUp);
    }
}

class DialogKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog.Create(kTabDialog));
        pane = dialog.GetDlgItem(kPane);
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(first.Create(L"A", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 40, 20), pane, 1201));
        ASSERT_TRUE(
            second.Create(L"B", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 30, 40, 50), pane, 1202));
        ASSERT_TRUE(keen.CreateEx(0, L"Keen", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 120, 40, 20,
                                  dialog.m_hWnd, 1203));
        dialog.ShowWindow(SW_SHOW);
        ASSERT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == dialog.m_hWnd; }));
    }
    bool Focus(CWnd* wnd) {
        wnd->SetFocus();
        return CWnd::GetFocus() == wnd;
    }

    TabDialog dialog;
    CWnd* pane = nullptr;
    CButton first;
    CButton second;
    Keen keen;
};

TEST_F(DialogKeys, TabWalksTheTabStopsAndTheControlsOfAControlParent) {
    CWnd* ok = dialog.GetDlgItem(IDOK);
    CWnd* cancel = dialog.GetDlgItem(IDCANCEL);
    // The order: OK, the pane's A and B, Cancel, then the window made last.
    const struct {
        CWnd* from;
        int key;
        CWnd* to;
    } steps[] = {
        {ok, Qt::Key_Tab, &first},          {&first, Qt::Key_Tab, &second}, {&second, Qt::Key_Tab, cancel},
        {cancel, Qt::Key_Tab, &keen},       {&keen, Qt::Key_Tab, ok},       {ok, Qt::Key_Backtab, &keen},
        {cancel, Qt::Key_Backtab, &second}, {&first, Qt::Key_Backtab, ok},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(Focus(step.from)) << step.from->GetDlgCtrlID();
        PressKey(step.key);
        EXPECT_EQ(CWnd::GetFocus(), step.to) << step.from->GetDlgCtrlID() << " key " << step.key;
    }
    EXPECT_EQ(::GetNextDlgTabItem(dialog.m_hWnd, nullptr, FALSE), ok->m_hWnd);
    EXPECT_EQ(::GetNextDlgTabItem(dialog.m_hWnd, nullptr, TRUE), keen.m_hWnd);
    EXPECT_EQ(::GetNextDlgTabItem(keen.m_hWnd, nullptr, FALSE), nullptr);  // no tab stop inside

    // A pane that is no control parent, or is hidden, keeps its controls out of the walk.
    pane->ModifyStyleEx(WS_EX_CONTROLPARENT, 0);
    EXPECT_EQ(::GetNextDlgTabItem(dialog.m_hWnd, ok->m_hWnd, FALSE), cancel->m_hWnd);
    pane->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    EXPECT_EQ(::GetNextDlgTabItem(dialog.m_hWnd, ok->m_hWnd, FALSE), first.m_hWnd);
    pane->ShowWindow(SW_HIDE);
    ASSERT_TRUE(Focus(ok));
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(CWnd::GetFocus(), cancel);
}

TEST_F(DialogKeys, TheWindowWithTheFocusKeepsTheKeysItsDialogCodeAsksFor) {
    const struct {
        LRESULT code;
        int key;
        UINT vk;
        bool windowGetsIt;
        int oks;
        int cancels;
    } cases[] = {
        {0, Qt::Key_Escape, VK_ESCAPE, false, 0, 1},
        {DLGC_WANTALLKEYS, Qt::Key_Escape, VK_ESCAPE, true, 0, 0},
        {0, Qt::Key_Return, VK_RETURN, false, 1, 0},
        {DLGC_WANTALLKEYS, Qt::Key_Return, VK_RETURN, true, 0, 0},
        {DLGC_WANTTAB, Qt::Key_Tab, VK_TAB, true, 0, 0},
        {DLGC_WANTARROWS | DLGC_WANTCHARS, Qt::Key_Tab, VK_TAB, false, 0, 0},
        {DLGC_WANTARROWS, Qt::Key_Left, VK_LEFT, true, 0, 0},
    };
    for (const auto& c : cases) {
        keen.code = c.code;
        keen.keys.clear();
        dialog.oks = dialog.cancels = 0;
        ASSERT_TRUE(Focus(&keen));
        PressKey(c.key);
        EXPECT_EQ(keen.keys == std::vector<UINT>{c.vk}, c.windowGetsIt) << c.code << " key " << c.vk;
        EXPECT_EQ(dialog.oks, c.oks) << c.code << " key " << c.vk;
        EXPECT_EQ(dialog.cancels, c.cancels) << c.code << " key " << c.vk;
        // Tab that the window does not keep moves the focus on.
        EXPECT_EQ(CWnd::GetFocus() == &keen, c.vk != VK_TAB || c.windowGetsIt) << c.code;
    }
}

}  // namespace
