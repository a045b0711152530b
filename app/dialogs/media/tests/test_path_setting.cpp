// The folder list editor: a case-blind set shown in insertion order while open and handed back in
// its own order, the picker starting at the first folder, and the AVI conversion storing the list
// only after OK.
#include <QImage>
#include <QTimer>
#include <filesystem>

#include "app/dialogs/media/DlgAVIConvert.h"
#include "app/dialogs/media/DlgPathSetting.h"
#include "app/dialogs/media/tests/PopupFakes.h"
#include "base/TextConv.h"
#include "platform/ui/uiloop.h"

namespace mediatest {
namespace {

// Replaces the folder picker and the modal loop with hooks, so a test drives the real dialogs by
// button commands and no window waits for a user. Each picker call adds its starting folder to
// `starts`.
class PathSetting : public PopupTest {
protected:
    void TearDown() override {
        // The picker hook captures this fixture and a string local to the test, so it must be gone
        // before either dies.
        zui::SetPickerHook({});
        zui::SetModalHook({});
        PopupTest::TearDown();
    }
    // Answers the folder picker with `picked`, remembering where it started.
    void PickWith(const std::wstring* picked) {
        // The hook keeps the pointer, not the text: a test changes its string between clicks to
        // change the next answer, and the string must outlive those clicks.
        zui::SetPickerHook(
            [this, picked](const std::string& kind, const std::wstring& from, std::wstring* chosen) {
                EXPECT_EQ(kind, "folder");
                starts.push_back(from);
                *chosen = *picked;
                // An empty string plays the user cancelling.
                return !picked->empty();
            });
    }
    static std::vector<std::wstring> Items(CTreeCtrl& tree) {
        std::vector<std::wstring> texts;
        for (HTREEITEM i = tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i)) {
            texts.push_back(tree.GetItemText(i));
        }
        return texts;
    }
    static void Click(CWnd& dialog, int id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    std::vector<std::wstring> starts;
};

TEST_F(PathSetting, AddsNewFoldersAtTheEndAndHandsThemBackInOrder) {
    CDlgPathSetting dialog({L"/m", L"/Data", L"/data"}, nullptr);
    ASSERT_TRUE(dialog.Create(CDlgPathSetting::kTemplate, nullptr));
    CTreeCtrl& tree = dialog.GetTree();
    // "/Data" and "/data" count as one folder and the first spelling stays, so three inputs give
    // two rows.
    EXPECT_EQ(Items(tree), (std::vector<std::wstring>{L"/Data", L"/m"}));
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), L"/Data");
    // The refresh list is filed under the dialog's address. Kept as a number, it can still be
    // looked up after the window is destroyed.
    const uintptr_t key = reinterpret_cast<uintptr_t>(&dialog);
    EXPECT_EQ(locator.refresh.lists[key], std::set<CWnd*>{&tree});

    std::wstring picked = L"/DATA";
    PickWith(&picked);
    Click(dialog, 2576);  // listed already in other letters
    picked = L"/a";
    Click(dialog, 2576);
    picked.clear();
    Click(dialog, 2576);  // cancelled
    // The duplicate and the cancelled pick opened the picker too. The third start is still
    // "/Data", although "/a" by then sorts before it.
    EXPECT_EQ(starts, (std::vector<std::wstring>{L"/Data", L"/Data", L"/Data"}));
    EXPECT_EQ(Items(tree), (std::vector<std::wstring>{L"/Data", L"/m", L"/a"}));
    EXPECT_EQ(dialog.GetPaths(), (std::vector<std::wstring>{L"/a", L"/Data", L"/m"}));

    // Without a selection delete does nothing; with one it forgets that folder alone.
    tree.SelectItem(nullptr);
    Click(dialog, 2577);
    EXPECT_EQ(dialog.GetPaths().size(), 3u);
    tree.SelectItem(tree.GetRootItem());
    Click(dialog, 2577);
    EXPECT_EQ(dialog.GetPaths(), (std::vector<std::wstring>{L"/a", L"/m"}));
    EXPECT_EQ(Items(tree), (std::vector<std::wstring>{L"/m", L"/a"}));

    dialog.MoveWindow(5, 5, 307, 175);
    EXPECT_GE(locator.refresh.requests[key], 1);
    const std::wstring file = Utf8ToWide(
        (std::filesystem::temp_directory_path() / ("path_setting_" + std::to_string(::getpid()) + ".png"))
            .string());
    ASSERT_TRUE(zui::SaveWindowPng(dialog.m_hWnd, file));
    const QImage image(QString::fromStdWString(file));
    std::filesystem::remove(WideToUtf8(file));
    // Integer division gives 307 and 175, the size set by MoveWindow above.
    EXPECT_EQ(image.width(), 205 * 3 / 2);
    EXPECT_EQ(image.height(), 108 * 13 / 8);
    dialog.DestroyWindow();
    EXPECT_EQ(locator.refresh.lists.count(key), 0u);
}

TEST_F(PathSetting, TheConversionStoresItsSourceFoldersOnlyAfterOK) {
    locator.settings->SetAVISourPaths({L"/src"});
    CDlgAVIConvert convertDialog(nullptr);
    ASSERT_TRUE(convertDialog.Create(CDlgAVIConvert::kTemplate, nullptr));
    // Counted after the dialog is created, so a search started by opening it is left out.
    const size_t searchesBefore = searches.size();
    std::wstring picked = L"/more";
    PickWith(&picked);
    std::vector<std::wstring> shown;
    int answer = IDOK;
    zui::SetModalHook([&](CDialog* opened) {
        auto* paths = dynamic_cast<CDlgPathSetting*>(opened);
        ASSERT_NE(paths, nullptr);
        // The zero timer fires inside the modal loop. `paths` is copied because the hook's
        // parameter is gone by then; the test's own locals still exist, as the click on 2552 is
        // waiting.
        QTimer::singleShot(0, [&, paths] {
            shown = Items(paths->GetTree());
            Click(*paths, 2576);
            Click(*paths, answer);
        });
    });
    Click(convertDialog, 2552);
    EXPECT_EQ(shown, std::vector<std::wstring>{L"/src"});
    EXPECT_EQ(locator.settings->GetAVISourPaths(), (std::vector<std::wstring>{L"/more", L"/src"}));
    // The stored list's event started the search over with the new folders.
    EXPECT_EQ(searches.size(), searchesBefore + 1);
    EXPECT_EQ(search().paths, (std::vector<std::wstring>{L"/more", L"/src"}));

    // The same hook serves again, since it reads `answer` and `picked` only when it runs.
    answer = IDCANCEL;
    picked = L"/other";
    Click(convertDialog, 2552);
    EXPECT_EQ(locator.settings->GetAVISourPaths(), (std::vector<std::wstring>{L"/more", L"/src"}));
    convertDialog.DestroyWindow();
}

}  // namespace
}  // namespace mediatest
