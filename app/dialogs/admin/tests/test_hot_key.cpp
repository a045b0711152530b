// The hot-key dialog: the rows it lists, combinations assigned and removed from the keyboard, the
// refusal message, the warning for a combination of another action and the save on closing.
#include <QKeyEvent>
#include <QWidget>

#include "app/dialogs/admin/DlgHotKey.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"

namespace {

using admintest::AdminFixture;

// The action most of these tests assign to. It is an action id, found through the item data, and
// not a row number.
constexpr int kAviAction = 8;

class HotKey : public AdminFixture {
protected:
    void TearDown() override {
        // Key states are kept outside the fixture, so a key still marked as down would count as
        // held in the next test.
        zui::ClearKeyStates();
        AdminFixture::TearDown();
    }
    // Presses the keys in order on the list, as the keyboard does, then lets them go.
    static void Press(CDlgHotKey& dialog, std::initializer_list<Qt::Key> keys) {
        QWidget* list = dialog.GetList().GetWidget();
        for (Qt::Key key : keys) {
            // Each event carries no modifier flag and no release is sent in between, so the
            // earlier keys stay held while the later ones arrive. Modifiers must therefore come
            // first in the list.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(list, &press);
        }
        zui::ClearKeyStates();
    }
    static int RowOf(CDlgHotKey& dialog, int id) {
        CListCtrl& list = dialog.GetList();
        // Rows are matched by item data because positions shift: with firmware left out, action 7
        // moves from row 6 to row 5.
        for (int row = 0; row < list.GetItemCount(); ++row)
            if (static_cast<int>(list.GetItemData(row)) == id)
                return row;
        return -1;
    }
    static int Select(CDlgHotKey& dialog, int id) {
        const int row = RowOf(dialog, id);
        // The action has to be in the list, since a -1 from RowOf would be passed on as the row.
        dialog.GetList().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        return row;
    }
};

// Both passes give only action 3 a key, so its row alone has text in the second column. Firmware
// is id 6, the one missing from the shorter list.
TEST_F(HotKey, ListsTheNineActionsAndLeavesFirmwareOutWhenItsModuleIsOff) {
    for (const bool imageUpdate : {true, false}) {
        SCOPED_TRACE(imageUpdate);
        L().modules.imageUpdate = imageUpdate;
        L().hotKeys.SetHotKey({3, 2, 'Q'});
        CDlgHotKey dialog(nullptr);
        RunModal(dialog, [&] {
            CListCtrl& list = dialog.GetList();
            std::vector<int> ids;
            for (int row = 0; row < list.GetItemCount(); ++row) {
                const int id = static_cast<int>(list.GetItemData(row));
                ids.push_back(id);
                EXPECT_EQ(list.GetItemText(row, 0), GetDialogTitleText(id));
                EXPECT_EQ(list.GetItemText(row, 1), id == 3 ? GetHotKeyText(3) : L"");
            }
            EXPECT_EQ(ids, imageUpdate ? std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9})
                                       : std::vector<int>({1, 2, 3, 4, 5, 7, 8, 9}));
            // Without this check, the comparison above would also hold if both texts were empty.
            EXPECT_FALSE(list.GetItemText(RowOf(dialog, 3), 1).empty());
            EXPECT_EQ(list.GetColumnCount(), 2);
            dialog.EndDialog(IDOK);
        });
    }
}

TEST_F(HotKey, ACombinationWithAModifierIsAssignedAndOtherKeysPassToTheList) {
    CDlgHotKey dialog(nullptr);
    RunModal(dialog, [&] {
        // Without a selected row nothing is taken.
        Press(dialog, {Qt::Key_Control, Qt::Key_Shift, Qt::Key_7});
        EXPECT_FALSE(L().hotKeys.HasHotKey(kAviAction));
        const int row = Select(dialog, kAviAction);
        Press(dialog, {Qt::Key_Control, Qt::Key_Shift, Qt::Key_7});
        const HotKeyInfo info = L().hotKeys.GetHotKey(kAviAction);
        // The modifiers add up as in the Windows MOD_ flags: Ctrl is 2 and Shift 4, so together 6.
        EXPECT_EQ(info.modifiers, 6);
        EXPECT_EQ(info.virtualKey, '7');
        EXPECT_EQ(dialog.GetList().GetItemText(row, 1), GetHotKeyText(kAviAction));
        EXPECT_FALSE(dialog.GetList().GetItemText(row, 1).empty());
        // A plain letter, a function key with Ctrl and a lone modifier change nothing.
        Press(dialog, {Qt::Key_B});
        Press(dialog, {Qt::Key_Control, Qt::Key_F1});
        Press(dialog, {Qt::Key_Alt});
        EXPECT_EQ(L().hotKeys.GetHotKey(kAviAction).virtualKey, '7');
        // False tells the caller that the key was not used, which lets the list handle it. Such
        // keys are ignored silently, so no message box may appear.
        EXPECT_FALSE(dialog.OnKeyDown('B'));
        EXPECT_TRUE(windows_.boxes.empty());
        dialog.EndDialog(IDOK);
    });
}

// The action starts with a key of its own, so a refusal that cleared or replaced it would show
// both in the row and in the stored key. The message box is recorded by the fixture instead of
// waiting for an answer.
TEST_F(HotKey, AReservedCombinationIsRefusedWithTheMessageAndTheRowKeepsItsText) {
    L().hotKeys.SetHotKey({kAviAction, 1, 'K'});
    CDlgHotKey dialog(nullptr);
    RunModal(dialog, [&] {
        const int row = Select(dialog, kAviAction);
        const std::wstring before = dialog.GetList().GetItemText(row, 1);
        Press(dialog, {Qt::Key_Control, Qt::Key_C});
        ASSERT_EQ(windows_.boxes.size(), 1u);
        EXPECT_EQ(windows_.boxes[0].text, GetLangText(L"IDS_HOTKEYREGISTER_ERROR"));
        EXPECT_EQ(windows_.boxes[0].caption, GetLangText(L"IDS_TITLE_HOTKEY"));
        EXPECT_EQ(dialog.GetList().GetItemText(row, 1), before);
        EXPECT_EQ(L().hotKeys.GetHotKey(kAviAction).virtualKey, 'K');
        dialog.EndDialog(IDOK);
    });
}

TEST_F(HotKey, DeleteRemovesTheSelectedActionsKeyAndPassesOnWhenItHasNone) {
    L().hotKeys.SetHotKey({2, 2, 'L'});
    CDlgHotKey dialog(nullptr);
    RunModal(dialog, [&] {
        // Action 4 has no key, so Delete must not fall through to another action's: 2 keeps its
        // key until its own row is selected.
        Select(dialog, 4);
        Press(dialog, {Qt::Key_Delete});
        EXPECT_TRUE(L().hotKeys.HasHotKey(2));
        const int row = Select(dialog, 2);
        Press(dialog, {Qt::Key_Delete});
        EXPECT_FALSE(L().hotKeys.HasHotKey(2));
        EXPECT_EQ(dialog.GetList().GetItemText(row, 1), L"");
        dialog.EndDialog(IDOK);
    });
}

TEST_F(HotKey, ThePressedKeyOfAnotherActionWarnsButTheSelectedActionsOwnDoesNot) {
    CDlgHotKey dialog(nullptr);
    RunModal(dialog, [&] {
        Select(dialog, kAviAction);
        dialog.GetWidget()->activateWindow();
        // Activation arrives through the message queue, so it is pumped before the active window
        // is checked and the hot keys are fired.
        admintest::Pump();
        EXPECT_EQ(::GetActiveWindow(), dialog.m_hWnd);
        // The test fires the hot key by its action id. The dialog compares that id with the
        // selected row's, so 8 is silent while 2 warns that the combination is taken.
        L().hotKeys.OnHotKey(kAviAction);
        EXPECT_TRUE(windows_.boxes.empty());
        L().hotKeys.OnHotKey(2);
        ASSERT_EQ(windows_.boxes.size(), 1u);
        EXPECT_EQ(windows_.boxes[0].text, GetLangText(L"IDS_REGISTER_ALREADY"));
        EXPECT_EQ(windows_.boxes[0].caption, GetLangText(L"IDS_TITLE_HOTKEY"));
        dialog.EndDialog(IDOK);
    });
    // Closed: the dialog hears no more.
    L().hotKeys.OnHotKey(2);
    EXPECT_EQ(windows_.boxes.size(), 1u);
}

TEST_F(HotKey, ClosingByAnyWaySavesTheListAndUnregistersTheList) {
    for (const int closeBy : {IDOK, 2510}) {
        SCOPED_TRACE(closeBy);
        // The stored list is emptied before each pass, so the entry found after closing was saved
        // in that pass and is not left from the one before.
        L().registerMan.SetHotKeyList({});
        CDlgHotKey dialog(nullptr);
        RunModal(dialog, [&] {
            Select(dialog, 1);
            Press(dialog, {Qt::Key_Alt, Qt::Key_3});
            if (closeBy == IDOK)
                dialog.EndDialog(IDOK);
            else
                dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2510, BN_CLICKED), 0);
        });
        const std::vector<HotKeyInfo> saved = L().registerMan.GetHotKeyList();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].id, 1);
        // Alt alone is modifier 1.
        EXPECT_EQ(saved[0].modifiers, 1);
        EXPECT_EQ(saved[0].virtualKey, '3');
        // Registrations are counted under the dialog's address, so this is read while the object
        // still exists; the next pass may reuse the address.
        EXPECT_EQ(L().refresh.registered[reinterpret_cast<uintptr_t>(&dialog)], 0);
    }
}

}  // namespace
