// The live-view right panel over the real kernels and the tree logic: the show-type and search
// mirrors, search mode, the tree's clicks and menus, dragging cameras both ways, the layout, the
// three-band background, the timers and the local-group commands.
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "app/config/RegisterMan.h"
#include "app/core/PrivateMessages.h"
#include "app/core/SkinStartup.h"
#include "app/dialogs/main/DlgMessageBox.h"
#include "app/dialogs/main/DlgRightRealtime.h"
#include "app/dialogs/main/tests/MainWindowFixture.h"
#include "app/dialogs/main/tests/TreePanelFixture.h"
#include "app/dialogs/media/DlgName.h"
#include "app/dialogs/media/DlgSelGroup.h"
#include "app/dialogs/media/VideoWindowHelper.h"
#include "app/dialogs/media/tests/MediaFixture.h"
#include "app/model/servers/ConfigerGroupMan.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/skin/SkinPicture.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "base/PathUtil.h"
#include "platform/thread.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"

namespace mediatest {
namespace {

// Show type and filter as the play-setting manager keeps them, raising their events.
struct PanelSettings : ShowSettings {
    int filterMode = 0;
    // Stores first and raises second, since the event carries no value and the panel reads it back
    // from this object.
    void SetRTShowType(int type) override {
        rtShowType = type;
        OnRTShowType();
    }
    void SetRTShowFilter(const std::wstring& text, int mode) override {
        rtFilter = text;
        filterMode = mode;
        OnRTShowFilter();
    }
    std::wstring GetRTShowFilter(int* mode) override {
        if (mode)
            *mode = filterMode;
        return rtFilter;
    }
    // Separate from the setter, so the event can also be raised without changing the stored type.
    void OnRTShowType() override {
        Notify<IRTShowTypeSink>(zelk::COperator<IRTShowTypeSink, &IRTShowTypeSink::OnRTShowType>());
    }
    void OnRTShowFilter() override {
        Notify<IRTShowFilterSink>(zelk::COperator<IRTShowFilterSink, &IRTShowFilterSink::OnRTShowFilter>());
    }
};

struct RealtimeRefresh : IListRefreshMan {
    std::vector<std::pair<uintptr_t, CWnd*>> lists;
    void RegisterList(uintptr_t key, CWnd* control) override { lists.emplace_back(key, control); }
    // Only an entry with the same key and the same control goes, so unregistering under another
    // key leaves the entry in the list.
    void UnregisterList(uintptr_t key, CWnd* control) override {
        std::erase(lists, std::pair<uintptr_t, CWnd*>(key, control));
    }
    void RequestRefresh(uintptr_t) override {}
};

// Starts and stops go into one list so that their order can be checked; timeout checks are only
// counted.
struct Search : ICameraSearchMan {
    int timeoutChecks = 0;
    bool enabled = true;
    std::vector<std::string> calls;
    void SetSearchEnabled(bool on) override { enabled = on; }
    bool GetSearchEnabled() override { return enabled; }
    bool StartSearch() override {
        calls.push_back("start");
        return true;
    }
    void StopSearch() override { calls.push_back("stop"); }
    void CheckSearchTimeout() override { ++timeoutChecks; }
    bool IsSearching(int*) override { return false; }
    int GetSearchPercent() override { return 0; }
    LocalServerInfo GetSearchResult(int) override { return {}; }
    bool HasDevicePassword(int) override { return false; }
    bool CheckDevicePassword(int, const std::string&) override { return false; }
    void OnCameraSearch(int) override {}
    void OnCameraSearchPercent(int) override {}
    void OnCameraSearchFinish() override {}
};

struct PanelLocator : MediaLocator {
    PanelSettings panelSettings;
    RealtimeRefresh refresh;
    Search search;
    // Not owned, and null except in the local-group tests, which point it at their own store and
    // clear it before that store is destroyed.
    IRegisterMan* store = nullptr;
    IPLaySettingMan* GetPlaySettingMan() override { return &panelSettings; }
    IListRefreshMan* GetListRefreshMan() override { return &refresh; }
    ICameraSearchMan* GetCameraSearchMan() override { return &search; }
    IRegisterMan* GetRegisterMan() override { return store; }
};

// A window elsewhere on the screen that answers the drag messages.
class DropTarget : public CWnd {
public:
    // Covers the screen from (700, 500) to (800, 600), so the tests' drop point (750, 550) is its
    // centre.
    DropTarget() { CreateEx(0, L"ZkDropTarget", L"", WS_POPUP | WS_VISIBLE, 700, 500, 100, 100, nullptr, 0); }
    // The window is destroyed here, while this class's own WindowProc is still in place.
    ~DropTarget() override { DestroyWindow(); }
    // A drag message is noted even when the answer is 0, so a refused query still shows in the
    // list. Other messages go to the base class.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_APP_LIVE_DRAG_QUERY || message == WM_APP_LIVE_DROP) {
            received.push_back({message, wParam, lParam});
            return answer;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<skinuitest::Sent> received;
    LRESULT answer = 1;
};

class RightRealtimeTest : public TreePanelTest<PanelLocator, CDlgRightRealtime, 0> {
protected:
    std::wstring Caption(int id) {
        std::wstring text;
        Item<CZkButtonST>(id)->GetText(text);
        return text;
    }
    std::wstring Tip(int id) {
        std::wstring text;
        Item<CZkButtonST>(id)->GetToolTipText(text);
        return text;
    }
    // Puts the cursor on the item's label (or at a point of the tree) and sends the tree's notice.
    LRESULT Gesture(UINT code, HTREEITEM item, POINT blank = {60, 215}) {
        POINT p = blank;
        if (item != nullptr) {
            RECT r{};
            panel->Tree().GetItemRect(item, &r, TRUE);
            p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        }
        panel->Tree().ClientToScreen(&p);
        SetCursorPos(p.x, p.y);
        NMHDR header{panel->Tree().m_hWnd, CDlgRightRealtime::kTreeId, code};
        return panel->SendMessage(WM_NOTIFY, CDlgRightRealtime::kTreeId, reinterpret_cast<LPARAM>(&header));
    }
    // Two servers' cameras: 10 has Gate (30) in group Yard (20) and Door (31); 11 has Hall (32).
    void LoginTwoServers() {
        LoginServer(10);
        AddGroup(20, 10, L"Yard");
        AddCamera(30, 10, L"Gate", 20);
        AddCamera(31, 10, L"Door");
        LoginServer(11);
        AddCamera(32, 11, L"Hall");
    }
};

TEST_F(RightRealtimeTest, ShowTypeCaptionFollowsTheTypeAndFallsBackWithoutAlarms) {
    struct Case {
        int type;
        int motion;
        int plat;
        const std::wstring& caption;
        UINT online;
    };
    // Type 4 asks for cameras with alarms, which makes sense only while at least one alarm kind is
    // on: motion or plat alone is enough, and with neither the caption falls back to all cameras.
    // So does the unknown type 9. The online box is checked for type 1 only.
    const Case cases[] = {{0, 0, 0, IDS_ALLCAMERALIST, 0}, {1, 0, 0, IDS_ONLINECAMONLY, 1},
                          {2, 0, 0, IDS_OFLINECAMONLY, 0}, {3, 0, 0, IDS_DCTIVECAMONLY, 0},
                          {4, 0, 0, IDS_ALLCAMERALIST, 0}, {4, 1, 0, IDS_ALARMCAMONLY, 0},
                          {4, 0, 1, IDS_ALARMCAMONLY, 0},  {9, 1, 1, IDS_ALLCAMERALIST, 0}};
    for (const Case& c : cases) {
        // Both alarm settings are written in every round, so nothing is carried over from the case
        // before.
        panelLocator.settings->SetAlarmMotion(c.motion);
        panelLocator.settings->SetAlarmPlat(c.plat, 1);
        panelLocator.panelSettings.SetRTShowType(c.type);
        EXPECT_EQ(Caption(2928), GetLangText(c.caption)) << c.type << c.motion << c.plat;
        EXPECT_EQ(Item<CExCheckBox>(2594)->m_nCheck, c.online) << c.type;
    }
    // Alarm type with both alarm kinds off, then one is switched on: the caption follows by itself.
    panelLocator.settings->SetAlarmMotion(0);
    panelLocator.settings->SetAlarmPlat(0, 1);
    panelLocator.panelSettings.SetRTShowType(4);
    EXPECT_EQ(Caption(2928), GetLangText(IDS_ALLCAMERALIST));
    // No show type is set again here: the panel must hear of the alarm change itself and refresh
    // the caption.
    panelLocator.settings->SetAlarmPlat(1, 1);
    EXPECT_EQ(Caption(2928), GetLangText(IDS_ALARMCAMONLY));
}

TEST_F(RightRealtimeTest, SearchTipsNameTheFilterAndTheSearchButtonLooksActiveWhileOneIsSet) {
    // Every pixel of the button's picture: a symbol need not reach any one point.
    auto pixel = [this](int id) {
        CBitmap bitmap;
        Item<CZkButtonST>(id)->CopyPicture(&bitmap);
        CSkinPicture picture;
        picture.CopyFromBitmapObject(&bitmap);
        SIZE size{};
        picture.GetSize(&size);
        std::vector<COLORREF> colours;
        for (int y = 0; y < size.cy; ++y) {
            for (int x = 0; x < size.cx; ++x) {
                COLORREF colour = 0;
                picture.GetPixel(x, y, &colour);
                colours.push_back(colour);
            }
        }
        return colours;
    };
    EXPECT_EQ(Tip(2595), GetLangText(IDS_SEARCHCAMERA));
    EXPECT_EQ(Tip(2666), GetLangText(IDS_SEARCHCAMNAME));
    // Button 2666 serves as the pattern for the active look: without a filter the search button
    // differs from it, with one the two match.
    EXPECT_NE(pixel(2595), pixel(2666));
    struct Case {
        std::wstring filter;
        int mode;
        std::wstring tip;
    };
    // Mode 0 names cameras and mode 1 names groups. An unknown mode such as 5 has no label, so the
    // tip starts with the colon.
    const Case cases[] = {{L"door", 0, GetLangText(IDS_SEARCHCAMNAME) + L":door"},
                          {L"yard", 1, GetLangText(IDS_SEARCHGRPNAME) + L":yard"},
                          {L"x", 5, L":x"}};
    for (const Case& c : cases) {
        panelLocator.panelSettings.SetRTShowFilter(c.filter, c.mode);
        EXPECT_EQ(Tip(2595), c.tip);
        EXPECT_EQ(Tip(2666), c.tip);
        EXPECT_EQ(pixel(2595), pixel(2666));
    }
    // An empty text means no filter, and both the tip and the picture must go back.
    panelLocator.panelSettings.SetRTShowFilter(L"", 0);
    EXPECT_EQ(Tip(2595), GetLangText(IDS_SEARCHCAMERA));
    EXPECT_NE(pixel(2595), pixel(2666));
}

TEST_F(RightRealtimeTest, SearchModeShowsTheEditAndLeavingItKeepsTheFilterUntilCancelled) {
    EXPECT_FALSE(panel->IsSearchMode());
    EXPECT_FALSE(panel->GetDlgItem(2666)->IsWindowVisible());
    Command(40090);  // group names
    // In search mode the show-type and search buttons make way for button 2666, which is hidden
    // otherwise.
    EXPECT_TRUE(panel->IsSearchMode());
    EXPECT_FALSE(panel->GetDlgItem(2928)->IsWindowVisible());
    EXPECT_FALSE(panel->GetDlgItem(2595)->IsWindowVisible());
    EXPECT_TRUE(panel->GetDlgItem(2666)->IsWindowVisible());
    EXPECT_EQ(panelLocator.panelSettings.filterMode, 1);
    CWnd* edit = panel->GetDlgItem(2589);
    edit->SetWindowText(L"yard");
    // The notice that follows typing is sent by hand, so the panel's handler runs now and stores
    // the edit's text.
    panel->SendMessage(WM_COMMAND, MAKEWPARAM(2589, EN_CHANGE), reinterpret_cast<LPARAM>(edit->m_hWnd));
    EXPECT_EQ(panelLocator.panelSettings.rtFilter, L"yard");
    EXPECT_EQ(panelLocator.panelSettings.filterMode, 1);  // the edit keeps the mode
    Click(2666);
    EXPECT_FALSE(panel->IsSearchMode());
    EXPECT_TRUE(panel->GetDlgItem(2928)->IsWindowVisible());
    EXPECT_EQ(panelLocator.panelSettings.rtFilter, L"yard");
    // Cancelling resets the mode to 0 as well as the text, while the click on 2666 left the filter
    // alone.
    Command(40093);
    EXPECT_EQ(panelLocator.panelSettings.rtFilter, L"");
    EXPECT_EQ(panelLocator.panelSettings.filterMode, 0);
    EXPECT_EQ(edit->GetWindowText(), L"");
}

TEST_F(RightRealtimeTest, OnlineOnlyBoxAndShowTypeMenuSetTheShowType) {
    auto* box = Item<CExCheckBox>(2594);
    // The box is set by hand before each click, and the stored type follows that state: checked
    // gives 1, unchecked gives 0.
    box->SetCheck(1);
    Click(2594);
    EXPECT_EQ(panelLocator.panelSettings.rtShowType, 1);
    box->SetCheck(0);
    Click(2594);
    EXPECT_EQ(panelLocator.panelSettings.rtShowType, 0);
    // The order makes each command change the type: it starts at 0 and goes 1, 2, 3, 4 and back to
    // 0, so none can pass on the value left by the one before.
    const std::pair<UINT, int> commands[] = {{40084, 1}, {40085, 2}, {40095, 3}, {40100, 4}, {40083, 0}};
    for (const auto& [id, type] : commands) {
        Command(id);
        EXPECT_EQ(panelLocator.panelSettings.rtShowType, type) << id;
    }
}

TEST_F(RightRealtimeTest, ABlankClickSelectsNothingAndABlankRightClickShowsTheBlankMenu) {
    LoginTwoServers();
    const uint32_t selected = panel->TreeLogic().GetSelectedServer();
    EXPECT_EQ(Gesture(NM_CLICK, nullptr), 0);
    // A blank click must not begin a drag, and a drag would show as a captured mouse.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(panel->TreeLogic().GetSelectedServer(), selected);
    std::vector<UINT> firstItems;
    // The hook takes the place of showing the menu. It notes the first command, which tells the
    // menus apart, and returns 0, meaning nothing was chosen.
    zui::SetMenuTrackHook([&firstItems](HMENU menu, UINT, int, int) {
        firstItems.push_back(GetMenuItemID(menu, 0));
        return 0u;
    });
    EXPECT_EQ(Gesture(NM_RCLICK, nullptr), 1);
    EXPECT_EQ(Gesture(NM_RCLICK, panel->TreeLogic().FindCameraItem(31)), 1);
    EXPECT_EQ(Gesture(NM_RCLICK, panel->TreeLogic().m_localRoot), 1);
    zui::SetMenuTrackHook({});
    // One first command for each click in order: empty tree, camera, local root.
    EXPECT_EQ(firstItems, (std::vector<UINT>{32796, 32800, 32825}));
    EXPECT_EQ(panel->TreeLogic().GetSelectedCamera(), 0u);  // the root is selected last
}

TEST_F(RightRealtimeTest, AServerMenuCommandActsOnTheServerRightClicked) {
    LoginTwoServers();
    // Answers the menu with a choice straight away, so the test goes through the same path as a
    // user picking Play.
    zui::SetMenuTrackHook([](HMENU, UINT, int, int) { return 32814u; });  // Play
    Gesture(NM_RCLICK, panel->TreeLogic().FindServerItem(10));
    zui::SetMenuTrackHook({});
    // The chosen command comes as a posted message.
    EXPECT_TRUE(mainwindowtest::PumpUntil([this] { return Shown(30); }));
    // Server 10 has one camera inside a group and one outside, and both open. No further wait is
    // needed, as the single command opens them together.
    EXPECT_TRUE(Shown(31));
    EXPECT_FALSE(Shown(32));
    // The right click left server 10 selected, so Close applies to the same server without
    // choosing it again.
    Command(32793);  // Close, on the selected server
    EXPECT_FALSE(Shown(30));
    EXPECT_FALSE(Shown(31));
}

TEST_F(RightRealtimeTest, DoubleClicksPlayByKindButNeitherADownloadedCameraNorALocalGroup) {
    panelLocator.localGroups.groups = {{1, L"Hall"}};
    panel->TreeLogic().OnLocalGroupAppend(1);
    LoginTwoServers();
    // The double click on a local group is answered as handled (1) but opens nothing, while one on
    // empty tree is not handled (0).
    EXPECT_EQ(Gesture(NM_DBLCLK, panel->TreeLogic().FindLocalGroupItem(1)), 1);
    EXPECT_EQ(Gesture(NM_DBLCLK, nullptr), 0);
    EXPECT_FALSE(Shown(30) || Shown(31) || Shown(32));
    // A downloaded camera shown in window 2 is not played again, but its window becomes active.
    panelLocator.videoCameras.CVideoCameraMan::AppendCamera(2, 31);
    panelLocator.downloads.downloading = {31};
    Gesture(NM_DBLCLK, panel->TreeLogic().FindCameraItem(31));
    EXPECT_EQ(panelLocator.active.index, 2);
    EXPECT_EQ(panelLocator.videoCameras.GetIndex(31), 2);
    Gesture(NM_DBLCLK, panel->TreeLogic().FindCameraItem(32));
    EXPECT_TRUE(Shown(32));
    EXPECT_EQ(panelLocator.active.camera, 32u);
    // The group's double click opens its member, camera 30, which none of the earlier steps had
    // shown.
    Gesture(NM_DBLCLK, panel->TreeLogic().FindGroupItem(20));
    EXPECT_TRUE(Shown(30));
}

TEST_F(RightRealtimeTest, CamerasDroppedFromVideoWindowsCloseOnlyInLiveViewFromThisProcessOverTheTree) {
    LoginTwoServers();
    panelLocator.videoCameras.CVideoCameraMan::AppendCamera(0, 31);
    CRect tree;
    panel->Tree().GetWindowRect(&tree);
    const POINT inside = tree.CenterPoint();
    const POINT outside{tree.left - 2, tree.top - 2};
    const auto self = static_cast<WPARAM>(GetCurrentProcessId());
    struct Case {
        int mode;
        WPARAM pid;
        LPARAM camera;
        POINT cursor;
        LRESULT answer;
    };
    // Each refused case differs from the last, accepted one in a single thing: play mode 2 or 4, a
    // foreign process id, camera 0, or a cursor outside the tree. So each condition is shown to
    // matter by itself.
    const Case cases[] = {{2, self, 31, inside, 0},  {1, self + 1, 31, inside, 0}, {1, self, 0, inside, 0},
                          {1, self, 31, outside, 0}, {4, self, 31, inside, 0},     {1, self, 31, inside, 1}};
    for (const Case& c : cases) {
        panelLocator.playMode.mode = c.mode;
        SetCursorPos(c.cursor.x, c.cursor.y);
        EXPECT_EQ(panel->SendMessage(WM_APP_TREE_DRAG_QUERY, c.pid, c.camera), c.answer) << c.mode;
        EXPECT_EQ(Shown(31), true);
        // Only refused cases are dropped inside the loop. The accepted drop closes the window and
        // waits until after it, with mode 1 and the cursor still set by the last case.
        if (c.answer == 0) {
            EXPECT_EQ(panel->SendMessage(WM_APP_TREE_DROP, c.pid, c.camera), 0);
        }
    }
    EXPECT_EQ(panel->SendMessage(WM_APP_TREE_DROP, self, 31), 1);
    EXPECT_FALSE(Shown(31));
}

TEST_F(RightRealtimeTest, ACameraDraggedOutOfTheTreeAsksTheWindowUnderTheCursorAndDropsThere) {
    LoginTwoServers();
    DropTarget target;
    const auto self = static_cast<WPARAM>(GetCurrentProcessId());
    // A click on a camera selects it and captures the mouse for the panel, which is how later
    // moves over other windows reach it.
    EXPECT_EQ(Gesture(NM_CLICK, panel->TreeLogic().FindCameraItem(31)), 1);
    EXPECT_EQ(panel->TreeLogic().GetSelectedCamera(), 31u);
    ASSERT_EQ(GetCapture(), panel->m_hWnd);
    SetCursorPos(750, 550);
    // The message parameters are zero: the position comes from the cursor, which now lies over the
    // target window.
    panel->SendMessage(WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(GetCursor(), CameraDragCursor());
    // The target refuses this time, and the pointer changes to the \"no\" cursor; the query is
    // asked anew on each move.
    target.answer = 0;
    panel->SendMessage(WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_NO));
    target.answer = 1;
    panel->SendMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    // Two moves give two queries, and the release sends the drop without a third one.
    const std::vector<skinuitest::Sent> expected{
        {WM_APP_LIVE_DRAG_QUERY, self, 31}, {WM_APP_LIVE_DRAG_QUERY, self, 31}, {WM_APP_LIVE_DROP, self, 31}};
    EXPECT_EQ(target.received, expected);
    // A downloaded camera is selected but not dragged.
    panelLocator.downloads.downloading = {32};
    EXPECT_EQ(Gesture(NM_CLICK, panel->TreeLogic().FindCameraItem(32)), 1);
    EXPECT_EQ(panel->TreeLogic().GetSelectedCamera(), 32u);
    EXPECT_EQ(GetCapture(), nullptr);
}

// The mouse as the screen sends it: a press, its moves and its release all reach the window the
// press was on, which the panel's capture then redirects.
TEST_F(RightRealtimeTest, ACameraIsDraggedWithTheButtonHeldOrClickedThenClickedAndADoubleClickOpensIt) {
    LoginTwoServers();
    DropTarget target;
    const auto self = static_cast<WPARAM>(GetCurrentProcessId());
    // Computed from the item's present rectangle each time, in screen coordinates, since the
    // events need a global position.
    auto itemPoint = [this](uint32_t camera) {
        RECT r{};
        panel->Tree().GetItemRect(panel->TreeLogic().FindCameraItem(camera), &r, TRUE);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        panel->Tree().ClientToScreen(&p);
        return p;
    };
    const POINT drop{750, 550};
    enum Where { kCamera31, kCamera32, kTarget };
    struct Step {
        QEvent::Type type;
        Where at;
        // Press, moves and release name the same window even when the cursor has moved on to
        // another, so this may differ from the window under the point.
        QWidget* face;  // the window the press was on
    };
    QWidget* tree = panel->Tree().GetWidget();
    QWidget* other = target.GetWidget();
    using E = QEvent;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool dropped;  // camera 31 dropped on the target
        bool opened;   // camera 32 opened
    };
    // The first two cases end in a drop on the target, once with the button held and once with two
    // separate clicks. The third stays on one item: its second press must neither drop the camera
    // nor keep the mouse, and must open it.
    const Case cases[] = {
        {"drag",
         {{E::MouseButtonPress, kCamera31, tree},
          {E::MouseMove, kTarget, tree},
          {E::MouseButtonRelease, kTarget, tree}},
         true,
         false},
        {"click, then click on the window",
         {{E::MouseButtonPress, kCamera31, tree},
          {E::MouseButtonRelease, kCamera31, tree},
          {E::MouseButtonPress, kTarget, other},
          {E::MouseButtonRelease, kTarget, other}},
         true,
         false},
        {"double click",
         {{E::MouseButtonPress, kCamera32, tree},
          {E::MouseButtonRelease, kCamera32, tree},
          {E::MouseButtonPress, kCamera32, tree},
          {E::MouseButtonDblClick, kCamera32, tree},
          {E::MouseButtonRelease, kCamera32, tree}},
         false,
         true},
    };
    for (const Case& c : cases) {
        // The target collects messages across cases, so it is emptied before each one.
        target.received.clear();
        for (const Step& step : c.steps) {
            const POINT at = step.at == kTarget ? drop : itemPoint(step.at == kCamera31 ? 31 : 32);
            SetCursorPos(at.x, at.y);
            const QPointF global(at.x, at.y);
            const bool release = step.type == E::MouseButtonRelease;
            // Qt separates the button that changed from the buttons held. A move changes none but
            // has the left one held; a release changes the left one and has none held. The local
            // point is worked out for the window that was pressed, even if it lies outside it.
            QMouseEvent event(step.type, step.face->mapFromGlobal(global), global,
                              step.type == E::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              release ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(step.face, &event);
        }
        const skinuitest::Sent dropOf31{WM_APP_LIVE_DROP, self, 31};
        // Queries during the move may come in any number, so only the drop is counted, and it must
        // come at most once.
        EXPECT_EQ(std::ranges::count(target.received, dropOf31), c.dropped ? 1 : 0) << c.name;
        // An opened camera stays open, so the double-click case has to be last; before it, camera
        // 32 must still be closed.
        EXPECT_EQ(Shown(32), c.opened) << c.name;
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
    }
}

TEST_F(RightRealtimeTest, ATallerPanelLengthensOnlyTheTree) {
    CRect before;
    panel->GetClientRect(&before);
    // Both rectangles are taken before the resize, as they are what the new positions are measured
    // against.
    const CRect tree = panel->GetControlRect(&panel->Tree());
    const CRect title = panel->GetControlRect(panel->GetDlgItem(2551));
    panel->MoveWindow(0, 0, before.Width(), before.Height() + 40, TRUE);
    const CRect grown = panel->GetControlRect(&panel->Tree());
    EXPECT_EQ(grown.top, tree.top);
    // All 40 extra pixels go into the tree: its top stays and its foot moves down by the full
    // amount, while control 2551 keeps its place.
    EXPECT_EQ(grown.bottom, tree.bottom + 40);
    EXPECT_EQ(panel->GetControlRect(panel->GetDlgItem(2551)), title);
}

TEST_F(RightRealtimeTest, TheBackgroundKeepsTheTopAndFootRowsAndStretchesTheBandBesideTheTree) {
    // Row y of the picture has red y % 256 and green y / 256.
    QImage image(148, 286, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(y % 256, y / 256, 0));
    HBITMAP bitmap = zui::CreateBitmapFromImage(image);
    panel->SetBackgroundBitmap(bitmap, false);
    // The panel is 100 rows taller than the picture (386 - 286), and the band beside the tree has
    // to make up that difference.
    panel->MoveWindow(0, 0, 148, 386, TRUE);
    const CRect tree = panel->GetControlRect(&panel->Tree());
    const std::wstring file = Utf8ToWide((root_ / "panel.png").string());
    ASSERT_TRUE(zui::SaveWindowPng(panel->m_hWnd, file));
    CSkinPicture shot;
    ASSERT_EQ(shot.LoadFile(file), 1);
    // Reads a painted row back to its picture row, red plus 256 times green.
    auto row = [&shot](int y) {
        COLORREF c = 0;
        shot.GetPixel(1, y, &c);
        return GetRValue(c) + 256 * GetGValue(c);
    };
    EXPECT_EQ(row(0), 0);
    EXPECT_EQ(row(tree.top - 1), tree.top - 1);
    // The foot rows are not stretched but moved down by 100, so panel row 385 shows picture row
    // 285 and the row at the tree's bottom shows the one 100 above it.
    EXPECT_EQ(row(385), 285);
    EXPECT_EQ(row(tree.bottom), tree.bottom - 100);
    // Inside the stretched band neighbouring rows may be blended, so its edges are allowed to be
    // one row off.
    EXPECT_NEAR(row(tree.top), tree.top, 1);
    EXPECT_NEAR(row(tree.bottom - 1), tree.bottom - 101, 1);
    // Without a picture the background is plain white. The panel has also let go of the bitmap by
    // now, so it can be deleted below.
    panel->SetBackgroundBitmap(nullptr, false);
    ASSERT_TRUE(zui::SaveWindowPng(panel->m_hWnd, file));
    ASSERT_EQ(shot.LoadFile(file), 1);
    COLORREF c = 0;
    shot.GetPixel(1, 1, &c);
    EXPECT_EQ(c, RGB(255, 255, 255));
    DeleteObject(bitmap);
}

TEST_F(RightRealtimeTest, RepaintsDrawTheSameBandBesideTheTreeWithoutStretchingItAgain) {
    QImage image(148, 286, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y % 256, (x * y) % 256));
    // Every pixel depends on both its column and its row, so a band shifted or scaled in either
    // direction would differ.
    HBITMAP bitmap = zui::CreateBitmapFromImage(image);
    panel->SetBackgroundBitmap(bitmap, false);
    QImage* source = zui::BitmapImage(bitmap);
    ASSERT_NE(source, nullptr);
    // One band: the panel's repaint, or the picture's rows stretched straight over it.
    auto band = [&](int height, bool straight) {
        panel->MoveWindow(0, 0, 148, height, TRUE);
        const CRect tree = panel->GetControlRect(&panel->Tree());
        CDC memory;
        CBitmap target;
        EXPECT_TRUE(memory.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(target.CreateBitmap(148, height));
        CBitmap* previous = memory.SelectObject(&target);
        if (straight) {
            CSkinPicture picture;
            picture.ShareBitmap(bitmap);
            memory.SetStretchBltMode(HALFTONE);
            picture.StretchRect(&memory, CRect(0, tree.top, 148, tree.bottom),
                                CRect(0, tree.top, 148, tree.bottom + 286 - height));
        } else {
            panel->DrawBackground(&memory);
        }
        // The bitmap is taken out of the device context before it is read, and the copy below is a
        // deep one, so it survives the local bitmap.
        memory.SelectObject(previous);
        return zui::BitmapImage(target)->copy(0, tree.top, 148, tree.Height());
    };
    const QImage stretched = band(386, true);
    // This first repaint is the one that stretches; the checks after the picture is changed rely
    // on its band being kept.
    EXPECT_EQ(band(386, false), stretched);
    // The picture turns white behind its back: a repaint that stretched again would show it.
    auto* bits = const_cast<uchar*>(source->constBits());
    std::fill(bits, bits + source->sizeInBytes(), uchar{0xFF});
    EXPECT_EQ(band(386, false), stretched);
    // Another size stretches anew.
    EXPECT_EQ(band(426, false), band(426, true));
    panel->SetBackgroundBitmap(nullptr, false);
    DeleteObject(bitmap);
}

TEST_F(RightRealtimeTest, TimersCheckTheSearchAndTheTreeStaysRegisteredForRefreshesUntilDestroyed) {
    ASSERT_EQ(panelLocator.refresh.lists.size(), 1u);
    EXPECT_EQ(panelLocator.refresh.lists[0].second, &panel->Tree());
    // Both timers are fired, but only one of the two may lead to a timeout check, hence the count
    // of one.
    panel->SendMessage(WM_TIMER, 1, 0);
    panel->SendMessage(WM_TIMER, 3478, 0);
    EXPECT_EQ(panelLocator.search.timeoutChecks, 1);
    Command(32829);  // restart the LAN search
    panelLocator.search.enabled = false;
    Command(32829);
    // A restart is a stop followed by a start. The second command came with the search disabled
    // and adds nothing to the list.
    EXPECT_EQ(panelLocator.search.calls, (std::vector<std::string>{"stop", "start"}));
    // Destroying the window must take the tree off the refresh list, or the list would keep a
    // pointer to a control that is gone.
    panel->DestroyWindow();
    EXPECT_TRUE(panelLocator.refresh.lists.empty());
}

// Adds a real group store in the run's own folder, and scripted answers for the dialogs, to the
// panel fixture.
class RightRealtimeGroupsTest : public RightRealtimeTest {
protected:
    void SetUp() override {
        RightRealtimeTest::SetUp();
        std::filesystem::create_directories(root_ / "groups");
        // The factory is set only while the store is being constructed, which is when the group
        // manager is made, and cleared at once so that nothing later picks it up.
        SetConfigerGroupManFactory(&CConfigerGroupMan::Create);
        store = std::make_unique<CRegisterMan>(Utf8ToWide((root_ / "groups").string()));
        SetConfigerGroupManFactory(nullptr);
        panelLocator.store = store.get();
        groups = GetConfigerGroupMan();
        ASSERT_NE(groups, nullptr);
    }
    // Runs the next guarded dialog: `look` sees it, then it ends with the result.
    void Answer(INT_PTR result, std::function<void(CDialog*)> look = {}) {
        zui::SetModalHook([result, look](CDialog* dialog) {
            QTimer::singleShot(0, [dialog, result, look] {
                if (look)
                    look(dialog);
                dialog->EndDialog(static_cast<int>(result));
            });
        });
    }
    void TearDown() override {
        // The hook goes first, so that no dialog is answered by a script from a finished test.
        zui::SetModalHook({});
        // The store writes into the run's folder as it closes: gone before the folder is removed.
        panelLocator.store = nullptr;
        store.reset();
        RightRealtimeTest::TearDown();
    }
    std::unique_ptr<CRegisterMan> store;
    IConfigerGroupMan* groups = nullptr;
};

TEST_F(RightRealtimeGroupsTest, LocalGroupsAreAddedRenamedAndRemovedThroughTheirDialogs) {
    std::wstring title;
    // The title is read while the dialog still exists; the name is left untouched, and so the
    // group gets the one proposed, \"Group\".
    Answer(IDOK, [&title](CDialog* dialog) { title = dynamic_cast<CDlgName&>(*dialog).m_title; });
    Command(40075);
    EXPECT_EQ(title, GetLangText(IDS_NEWGROUP));
    ASSERT_EQ(groups->GetFirstGroupID(), 1);
    EXPECT_EQ(groups->GetGroupName(1), L"Group");
    Answer(IDCANCEL);
    Command(40075);
    // A next id of 0 means the list ends at group 1, so the cancelled dialog added nothing.
    EXPECT_EQ(groups->GetNextGroupID(1), 0);

    // The tree reads its groups from another manager than the store, so group 1 is entered there
    // by hand, with the same id, before it can be selected.
    panelLocator.localGroups.groups = {{1, L"Group"}};
    panel->TreeLogic().OnLocalGroupAppend(1);
    panel->Tree().SelectItem(panel->TreeLogic().FindLocalGroupItem(1));
    std::wstring shownName;
    Answer(IDOK, [&shownName](CDialog* dialog) {
        auto& name = dynamic_cast<CDlgName&>(*dialog);
        shownName = name.m_name;
        // The new name is set after the shown one is noted, and OK then stores it.
        name.m_name = L"Lobby";
    });
    Command(40082);
    EXPECT_EQ(shownName, L"Group");
    EXPECT_EQ(groups->GetGroupName(1), L"Lobby");

    // Removal asks first. Cancel keeps the group and only OK removes it, so the order lets one
    // group serve both checks.
    Answer(IDCANCEL, [](CDialog* dialog) { EXPECT_NE(dynamic_cast<CDlgMessageBox*>(dialog), nullptr); });
    Command(40081);
    EXPECT_TRUE(groups->HasGroup(1));
    Answer(IDOK);
    Command(40081);
    EXPECT_FALSE(groups->HasGroup(1));
}

// Move Camera runs the group choice for a camera of the local server only, and moves it into the
// chosen group on OK.
TEST_F(RightRealtimeGroupsTest, MoveCameraPutsALocalCameraIntoTheChosenGroup) {
    panelLocator.localServer.local = 50;
    LoginServer(50);
    AddCamera(60, 50, L"Porch");
    LoginServer(10);
    AddCamera(31, 10, L"Door");
    // The group is added to the store directly; its id is what the dialog's choice is set to.
    const int lobby = groups->AppendGroup(L"Lobby");
    ASSERT_NE(lobby, 0);
    // The store files cameras under the kernel's camera id and not under the handle, so 60 and 31
    // are translated first.
    const int porch = static_cast<int>(cameraKernel->GetCameraID(60));
    const int door = static_cast<int>(cameraKernel->GetCameraID(31));
    int runs = 0;
    const auto choose = [&](INT_PTR result) {
        Answer(result, [&runs, lobby](CDialog* dialog) {
            ++runs;
            // The group is chosen even when the dialog will be cancelled, which shows that the
            // result and not the chosen value decides.
            dynamic_cast<CDlgSelGroup&>(*dialog).m_group = static_cast<uint32_t>(lobby);
        });
    };
    const auto move = [&](uint32_t camera) {
        panel->Tree().SelectItem(panel->TreeLogic().FindCameraItem(camera));
        Command(40076);
    };
    choose(IDCANCEL);
    move(60);
    EXPECT_EQ(runs, 1);
    // Group 0 means the camera is in no group.
    EXPECT_EQ(groups->GetCameraGroup(porch), 0);
    choose(IDOK);
    move(60);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(groups->GetCameraGroup(porch), lobby);
    // A remote server's camera is not offered the choice.
    move(31);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(groups->GetCameraGroup(door), 0);
}

}  // namespace
}  // namespace mediatest
