// The playback right panels over the real kernels and their tree logic: the remote panel's search
// mode, show type, sources, drops from the video area and download command; the local panel's
// record folders, drops and root and camera commands.
#include "app/core/PrivateMessages.h"
#include "app/dialogs/main/DlgRightPBLocal.h"
#include "app/dialogs/main/DlgRightPBTele.h"
#include <QTimer>

#include "app/dialogs/main/tests/TreePanelFixture.h"
#include "app/dialogs/media/DlgPathSetting.h"
#include "app/model/playback/IPlaybackLocalMan.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "base/TextConv.h"
#include "platform/thread.h"
#include "platform/winmsg.h"

namespace mediatest {
namespace {

// Show type, filter and source as the play-setting manager keeps them, raising their events.
struct PBSettings : ShowSettings {
    std::wstring pbFilter;
    int filterMode = 0;
    // The value is stored before the event is raised, because a sink gets no argument and reads
    // the new type back from here. The other setters follow the same order.
    void SetPBShowType(int type) override {
        pbShowType = type;
        Notify<IPBShowTypeSink>(zelk::COperator<IPBShowTypeSink, &IPBShowTypeSink::OnPBShowType>());
    }
    void SetPBShowFilter(const std::wstring& text, int mode) override {
        pbFilter = text;
        filterMode = mode;
        Notify<IPBShowFilterSink>(zelk::COperator<IPBShowFilterSink, &IPBShowFilterSink::OnPBShowFilter>());
    }
    // The mode is optional: a null pointer asks for the text alone.
    std::wstring GetPBShowFilter(int* mode) override {
        if (mode)
            *mode = filterMode;
        return pbFilter;
    }
    void SetPBPlaySource(int code) override {
        source = uint32_t(code);
        Notify<IPBPlaySourceSink>(zelk::COperator<IPBPlaySourceSink, &IPBPlaySourceSink::OnPBPlaySource>());
    }
};

// Every list handed over is kept, so a test can see both that one was given and which came last.
// The last one is the current list, and before the first there is an empty one.
struct Records : IPlaybackLocalMan {
    std::vector<std::vector<std::wstring>> given;
    int refreshes = 0;
    void SetRecordPaths(const std::vector<std::wstring>& paths) override { given.push_back(paths); }
    std::vector<std::wstring> GetRecordPaths() override {
        return given.empty() ? std::vector<std::wstring>{} : given.back();
    }
    bool RefreshRecords() override {
        ++refreshes;
        return true;
    }
};

// The key is ignored here; a control is known by its pointer alone, and unregistering it removes
// each entry it has.
struct Refresh : IListRefreshMan {
    std::vector<CWnd*> lists;
    void RegisterList(uintptr_t, CWnd* control) override { lists.push_back(control); }
    void UnregisterList(uintptr_t, CWnd* control) override { std::erase(lists, control); }
    void RequestRefresh(uintptr_t) override {}
};

// Replaces three managers with the recorders above and inherits the rest from MediaLocator, so the
// panel under test talks to these objects without knowing it.
struct PlaybackPanelLocator : MediaLocator {
    PBSettings pbSettings;
    Records records;
    Refresh refresh;
    IPLaySettingMan* GetPlaySettingMan() override { return &pbSettings; }
    IPlaybackLocalMan* GetPlaybackLocalMan() override { return &records; }
    IListRefreshMan* GetListRefreshMan() override { return &refresh; }
};

// Runs the same checks for both panels. The using lines are needed because the base class depends
// on the template arguments, and its members would not be found by their bare names.
template <class Panel, int Mode>
class PlaybackPanelTest : public TreePanelTest<PlaybackPanelLocator, Panel, Mode> {
protected:
    using TreePanelTest<PlaybackPanelLocator, Panel, Mode>::panel;
    using TreePanelTest<PlaybackPanelLocator, Panel, Mode>::Shown;
    // Drops from the video area: inside the tree it closes the camera's window, outside nothing.
    void ExpectDropsCloseOnlyOverTheTree(uint32_t camera) {
        CRect tree;
        panel->Tree().GetWindowRect(&tree);
        // The drag messages carry the sender's process id, and the panel accepts only those from
        // its own process.
        const auto self = static_cast<WPARAM>(GetCurrentProcessId());
        // Two pixels beyond the tree's corner is enough to count as outside. All refused cases
        // come before the accepted drop, because that one closes the window and leaves nothing to
        // check.
        SetCursorPos(tree.left - 2, tree.top - 2);
        EXPECT_EQ(panel->SendMessage(WM_APP_TREE_DRAG_QUERY, self, camera), 0);
        EXPECT_EQ(panel->SendMessage(WM_APP_TREE_DROP, self, camera), 0);
        EXPECT_TRUE(Shown(camera));
        const POINT inside = tree.CenterPoint();
        SetCursorPos(inside.x, inside.y);
        // The cursor is now over the tree, so the wrong process id is the only reason left to
        // refuse.
        EXPECT_EQ(panel->SendMessage(WM_APP_TREE_DROP, self + 1, camera), 0);
        // The query only answers whether a drop would be taken; the window stays open until the
        // drop message itself.
        EXPECT_EQ(panel->SendMessage(WM_APP_TREE_DRAG_QUERY, self, camera), 1);
        EXPECT_EQ(panel->SendMessage(WM_APP_TREE_DROP, self, camera), 1);
        EXPECT_FALSE(Shown(camera));
    }
    // The tree's refresh timer (3478) is gone while the panel is hidden; killing it tells.
    void ExpectTheRefreshRunsOnlyWhileShown() {
        panel->ShowWindow(SW_HIDE);
        EXPECT_FALSE(::KillTimer(panel->m_hWnd, 3478));
        panel->ShowWindow(SW_SHOW);
        // This check removes the timer it finds, so it has to come last: the panel stays without a
        // refresh afterwards.
        EXPECT_TRUE(::KillTimer(panel->m_hWnd, 3478));
    }
};

using RemotePanelTest = PlaybackPanelTest<CDlgRightPBTele, 2>;
using LocalPanelTest = PlaybackPanelTest<CDlgRightPBLocal, 4>;

TEST_F(RemotePanelTest, TheRefreshRunsOnlyWhileThePanelShows) {
    ExpectTheRefreshRunsOnlyWhileShown();
}

TEST_F(LocalPanelTest, TheRefreshRunsOnlyWhileThePanelShows) {
    ExpectTheRefreshRunsOnlyWhileShown();
}

TEST_F(RemotePanelTest, SearchModeEntersLeavesAndClearsTheFilter) {
    PBSettings& settings = panelLocator.pbSettings;
    EXPECT_FALSE(panel->IsSearchMode());
    Command(40092);  // group names
    EXPECT_TRUE(panel->IsSearchMode());
    EXPECT_FALSE(panel->GetDlgItem(2930)->IsWindowVisible());
    EXPECT_TRUE(panel->GetDlgItem(2666)->IsWindowVisible());
    // The command sets the filter mode at once, before any text has been typed.
    EXPECT_EQ(settings.filterMode, 1);
    CWnd* edit = panel->GetDlgItem(2589);
    edit->SetWindowText(L"gate");
    // The change notice is sent by hand, so the panel's handler runs at this point and copies the
    // edit's text into the filter, keeping the mode.
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(2589, EN_CHANGE), reinterpret_cast<LPARAM>(edit->m_hWnd));
    EXPECT_EQ(settings.pbFilter, L"gate");
    EXPECT_EQ(settings.filterMode, 1);
    // Leaving search mode is not cancelling it: the filter stays in force, and the tip of button
    // 2595 names it, as the label, a colon and \"gate\".
    Click(2666);
    EXPECT_FALSE(panel->IsSearchMode());
    EXPECT_EQ(settings.pbFilter, L"gate");
    std::wstring tip;
    Item<CZkButtonST>(2595)->GetToolTipText(tip);
    EXPECT_EQ(tip, GetLangText(IDS_SEARCHGRPNAME) + L":gate");
    // This command does cancel: it empties the filter and the edit, and the tip returns to its
    // plain text.
    Command(40094);
    EXPECT_EQ(settings.pbFilter, L"");
    EXPECT_EQ(edit->GetWindowText(), L"");
    Item<CZkButtonST>(2595)->GetToolTipText(tip);
    EXPECT_EQ(tip, GetLangText(IDS_SEARCHCAMERA));
}

TEST_F(RemotePanelTest, ShowTypeAndSourceButtonsFollowTheSettings) {
    // The table stores pointers to the language keys, so no key is copied and the text is looked
    // up only when compared.
    const std::pair<UINT, const std::wstring*> types[] = {
        {40087, &IDS_ACTIVECAMONLY}, {40088, &IDS_DCTIVECAMONLY}, {40086, &IDS_ALLCAMERALIST}};
    for (const auto& [command, caption] : types) {
        Command(command);
        std::wstring text;
        Item<CZkButtonST>(2930)->GetText(text);
        EXPECT_EQ(text, GetLangText(*caption)) << command;
    }
    // Each click must store its own code and leave only that button on picture row 1. Checking all
    // five buttons after each click also catches an earlier button that stayed lit.
    const std::pair<int, uint32_t> sources[] = {{2707, 2}, {2708, 4}, {2885, 8}, {2709, 5}, {2710, 6}};
    for (const auto& [button, code] : sources) {
        Click(button);
        EXPECT_EQ(panelLocator.pbSettings.source, code);
        for (const auto& [other, otherCode] : sources)
            EXPECT_EQ(Item<CZkButtonST>(other)->GetImageRow(), other == button ? 1u : 0u)
                << button << " " << other;
    }
}

TEST_F(RemotePanelTest, ACameraDroppedOverTheTreeClosesItsWindow) {
    LoginServer(10);
    AddCamera(31, 10, L"Gate");
    // The qualified name runs CVideoCameraMan's own version without virtual dispatch, which puts
    // camera 31 straight into window 0.
    panelLocator.videoCameras.CVideoCameraMan::AppendCamera(0, 31);
    ExpectDropsCloseOnlyOverTheTree(31);
}

TEST_F(RemotePanelTest, ACameraBeingDownloadedKeepsItsWindowOnClose) {
    panelLocator.pbSettings.pbShowType = 2;  // cameras without recordings of the source too
    LoginServer(10);
    AddCamera(31, 10, L"Gate");
    panelLocator.videoCameras.CVideoCameraMan::AppendCamera(0, 31);
    ASSERT_NE(panel->TreeLogic().FindCameraItem(31), nullptr);
    // Command 32801 works on the selected item, so the camera is selected first; the assertion
    // above keeps a null item from being selected.
    panel->Tree().SelectItem(panel->TreeLogic().FindCameraItem(31));
    // The same command is sent twice and only the download list changes in between, so that list
    // alone decides whether the window closes.
    panelLocator.downloads.downloading = {31};
    Command(32801);
    EXPECT_TRUE(Shown(31));
    panelLocator.downloads.downloading.clear();
    Command(32801);
    EXPECT_FALSE(Shown(31));
}

TEST_F(LocalPanelTest, TheFolderDialogStoresItsListOnOkAndLocalPlaybackFollows) {
    // The panel has already passed on a list by the time the test starts; later checks therefore
    // look at the last one.
    ASSERT_FALSE(panelLocator.records.given.empty());
    const std::wstring a = Utf8ToWide((root_ / "a").string());
    const std::wstring b = Utf8ToWide((root_ / "b").string());
    panelLocator.settings->SetPBLocalPaths({a, b});
    EXPECT_EQ(panelLocator.records.given.back(), (std::vector<std::wstring>{a, b}));

    // Cancel after deleting the first folder changes nothing; OK stores the shorter list.
    for (const INT_PTR result : {INT_PTR(IDCANCEL), INT_PTR(IDOK)}) {
        // The hook sees the dialog before its loop runs. The zero timer puts the work off until
        // events are processed, and the lambda copies what it needs because it outlives this call.
        zui::SetModalHook([result](CDialog* dialog) {
            QTimer::singleShot(0, [dialog, result] {
                auto& folders = dynamic_cast<CDlgPathSetting&>(*dialog);
                // The first root item is folder a, and command 2577 deletes the selected one,
                // leaving only b.
                folders.GetTree().SelectItem(folders.GetTree().GetRootItem());
                folders.SendMessage(WM_COMMAND, MAKEWPARAM(2577, BN_CLICKED), 0);
                dialog->EndDialog(static_cast<int>(result));
            });
        });
        // The dialog is reached in two ways, by the button on Cancel and by the menu command on
        // OK, so both are covered.
        if (result == IDCANCEL)
            Click(2595);
        else
            Command(32805);
        zui::SetModalHook({});
    }
    // One check covers both rounds: had Cancel stored {b}, the OK round would have deleted b as
    // well and left an empty list.
    EXPECT_EQ(panelLocator.settings->GetPBLocalPaths(), std::vector<std::wstring>{b});
    EXPECT_EQ(panelLocator.records.given.back(), std::vector<std::wstring>{b});
}

// Without chosen folders local playback searches the record folder the settings name; while it
// finds no camera there, the line under the root says where it looked.
TEST_F(LocalPanelTest, TheRecordFolderIsSearchedAndAnEmptySearchSaysWhere) {
    const std::wstring rec = Utf8ToWide((root_ / "rec").string());
    ASSERT_TRUE(panelLocator.settings->SetRecordPath(rec));
    EXPECT_EQ(panelLocator.records.given.back(), std::vector<std::wstring>{rec});
    CRightPBLocalHelper& logic = panel->TreeLogic();
    // Collects the texts directly under the root, in order, so the note and real entries are
    // compared in the same way.
    auto below = [&] {
        std::vector<std::wstring> texts;
        for (HTREEITEM i = panel->Tree().GetChildItem(logic.m_root); i;
             i = panel->Tree().GetNextSiblingItem(i))
            texts.push_back(panel->Tree().GetItemText(i));
        return texts;
    };
    const std::vector<std::wstring> note{GetLangText(L"IDS_MEDIASTATE_PBDOWNNODATA") + L": " + rec};
    EXPECT_EQ(below(), note);
    logic.AddCamera(31);
    ASSERT_NE(logic.FindCameraItem(31), nullptr);
    // Still one line, but no longer the note: the camera's entry takes its place instead of
    // standing beside it. Removing the camera brings the note back.
    EXPECT_EQ(below().size(), 1u);
    EXPECT_NE(below(), note);
    logic.RemoveCamera(31);
    EXPECT_EQ(below(), note);
}

TEST_F(LocalPanelTest, RootCommandsActOnlyOnTheSelectedRoot) {
    // The count is compared with its value before the commands, since setting up the panel may
    // have refreshed already.
    const int before = panelLocator.records.refreshes;
    panel->Tree().SelectItem(nullptr);
    Command(32804);
    EXPECT_EQ(panelLocator.records.refreshes, before);
    panel->Tree().SelectItem(panel->TreeLogic().m_root);
    Command(32804);
    EXPECT_EQ(panelLocator.records.refreshes, before + 1);
}

TEST_F(LocalPanelTest, TheStretchButtonAsksForTheOtherStateAndFollowsIt) {
    // The value before the click is kept, so the expected picture rows simply swap: hidden gives
    // row 0, not hidden gives row 1.
    const bool hidden = panelLocator.settings->GetHideControlPBLocal();
    EXPECT_EQ(Item<CZkButtonST>(2753)->GetImageRow(), hidden ? 0u : 1u);
    Click(2753);
    EXPECT_EQ(panelLocator.settings->GetHideControlPBLocal(), !hidden);
    EXPECT_EQ(Item<CZkButtonST>(2753)->GetImageRow(), hidden ? 1u : 0u);
}

}  // namespace
}  // namespace mediatest
