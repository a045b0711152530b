// A dialog's keyboard: Tab goes on into the controls of a control parent and rests only where the
// focus shows, the window with the focus keeps Escape and Return when its dialog code asks for every
// key, and a page that is a control of its dialog leaves them to the dialog.
#include <QKeyEvent>
#include <set>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tests/uitest.h"

namespace {

// OK, Cancel and an edit beside a pane.
constexpr UINT kTabDialog = 131;
constexpr int kPane = 1101;

struct TabDialog : CDialog {
    TabDialog() : CDialog(kTabDialog) {}
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }
    int oks = 0;
    int cancels = 0;
};

// A child page with one edit (DS_CONTROL in its template).
constexpr UINT kPage = 132;
constexpr int kPageEdit = 1300;

struct Page : CDialog {
    Page() : CDialog(kPage) {}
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
        pane->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
        ASSERT_TRUE(first.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), pane, 1201));
        ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE, CRect(0, 30, 40, 50), pane, 1202));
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
    CEdit first;
    CEdit second;
    Keen keen;
};

TEST_F(DialogKeys, TabMovesOnFromEditToEditAlsoInsideAControlParent) {
    // The pane's edits, made after the template's, follow it; like many of our templates, none is
    // marked WS_TABSTOP.
    const struct {
        CWnd* from;
        int key;
        CWnd* to;
    } steps[] = {
        {dialog.GetDlgItem(1100), Qt::Key_Tab, &first},
        {&first, Qt::Key_Tab, &second},
        {&second, Qt::Key_Backtab, &first},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(Focus(step.from)) << step.from->GetDlgCtrlID();
        PressKey(step.key);
        EXPECT_EQ(CWnd::GetFocus(), step.to) << step.from->GetDlgCtrlID() << " key " << step.key;
    }
}

// Tab rests only on controls that show the focus: never on a dialog (a page of controls) nor on a
// combo box that is not marked as a tab stop.
TEST_F(DialogKeys, TabRestsOnlyOnControlsThatShowTheFocus) {
    Page page;
    ASSERT_TRUE(page.Create(kPage, &dialog));
    page.ShowWindow(SW_SHOW);
    CComboBox marked, unmarked;
    ASSERT_TRUE(marked.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, CRect(50, 60, 90, 80),
                              &dialog, 1204));
    ASSERT_TRUE(
        unmarked.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(50, 90, 90, 110), &dialog, 1205));
    ASSERT_TRUE(Focus(dialog.GetDlgItem(1100)));
    std::set<CWnd*> reached;
    for (int i = 0; i < 12; ++i) {
        PressKey(Qt::Key_Tab);
        reached.insert(CWnd::GetFocus());
    }
    EXPECT_EQ(reached.count(&marked), 1u);
    EXPECT_EQ(reached.count(page.GetDlgItem(kPageEdit)), 1u);
    EXPECT_EQ(reached.count(&first), 1u);
    EXPECT_EQ(reached.count(&page), 0u);
    EXPECT_EQ(reached.count(&dialog), 0u);
    EXPECT_EQ(reached.count(&unmarked), 0u);
    page.DestroyWindow();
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
        {DLGC_WANTARROWS | DLGC_WANTCHARS, Qt::Key_Escape, VK_ESCAPE, false, 0, 1},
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
    }
}

TEST_F(DialogKeys, APageThatIsAControlOfItsDialogLeavesEnterAndEscapeToTheDialog) {
    const struct {
        bool control;
        int key;
        int pageKeys;
        int dialogOks;
        int dialogCancels;
    } cases[] = {
        {true, Qt::Key_Escape, 0, 0, 1},
        {true, Qt::Key_Return, 0, 1, 0},
        {false, Qt::Key_Escape, 1, 0, 0},
        {false, Qt::Key_Return, 1, 0, 0},
    };
    for (const auto& c : cases) {
        Page page;
        ASSERT_TRUE(page.Create(kPage, &dialog));
        if (!c.control)
            page.ModifyStyle(0x0400, 0);  // DS_CONTROL taken away
        page.ShowWindow(SW_SHOW);
        dialog.oks = dialog.cancels = 0;
        ASSERT_TRUE(Focus(page.GetDlgItem(kPageEdit)));
        PressKey(c.key);
        EXPECT_EQ(page.oks + page.cancels, c.pageKeys) << c.control << " key " << c.key;
        EXPECT_EQ(dialog.oks, c.dialogOks) << c.control << " key " << c.key;
        EXPECT_EQ(dialog.cancels, c.dialogCancels) << c.control << " key " << c.key;
        page.DestroyWindow();
    }
}

}  // namespace
