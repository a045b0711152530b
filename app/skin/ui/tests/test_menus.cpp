#include <QString>
#include <vector>

#include "app/model/settings/tests/SettingsFixture.h"
#include "app/skin/ui/ContextMenu.h"
#include "app/skin/ui/tests/skinui_locator.h"
#include "app/skin/ui/tests/skinui_test.h"
#include "app/text/StateText.h"
#include "platform/ui/dialog.h"
#include "platform/winmsg.h"

namespace {

struct Shown {
    UINT id;  // 0 for a separator
    UINT state;
    std::wstring text;
};

// Tracks menus through the hook: records the pop-up's items and chooses the given id.
class MenuCapture {
public:
    explicit MenuCapture(UINT choice) {
        zui::SetMenuTrackHook([this, choice](HMENU menu, UINT, int x, int y) {
            at = POINT{x, y};
            items.clear();
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                const UINT id = GetMenuItemID(menu, i);
                const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
                std::wstring text;
                CMenu::FromHandle(menu)->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
                items.push_back({(state & MF_SEPARATOR) ? 0u : id, state & (MF_GRAYED | MF_CHECKED), text});
            }
            return choice;
        });
    }
    ~MenuCapture() { zui::SetMenuTrackHook({}); }
    std::vector<UINT> Ids() const {
        std::vector<UINT> ids;
        for (const Shown& s : items) {
            ids.push_back(s.id);
        }
        return ids;
    }
    std::vector<Shown> items;
    POINT at{};
};

struct ContextMenuFixture : ::testing::Test {
    void SetUp() override { zui::SetResourceFolder(QString::fromUtf8(ZELK_ASSET_RESOURCES).toStdWString()); }
};

using ContextMenu = ContextMenuFixture;

TEST_F(ContextMenu, ResourceHoldsTwentyEightPopupsInTemplateOrder) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kContextMenuResource));
    ASSERT_EQ(menu.GetMenuItemCount(), 28u);
    auto ids = [&](int position) {
        std::vector<UINT> out;
        CMenu* popup = menu.GetSubMenu(position);
        for (UINT i = 0; i < popup->GetMenuItemCount(); ++i) {
            const bool separator = popup->GetMenuState(i, MF_BYPOSITION) & MF_SEPARATOR;
            out.push_back(separator ? 0u : popup->GetMenuItemID(static_cast<int>(i)));
        }
        return out;
    };
    const std::vector<UINT> layouts = {32774, 32775, 32776, 32777, 32778, 32779, 40101,
                                       40102, 40103, 32780, 32781, 32782, 32783};
    EXPECT_EQ(ids(1), layouts);
    EXPECT_EQ(ids(2), layouts);
    EXPECT_EQ(ids(3), layouts);
    EXPECT_EQ(ids(17), (std::vector<UINT>{32806, 32809, 32801, 32813, 40005, 40110, 32808, 32807, 40004, 0,
                                          40109, 0, 40107, 32849, 32820, 40104}));
    std::vector<UINT> preset = {32850, 32851, 32852};
    for (UINT id = 32861; id <= 32892; ++id) {
        preset.push_back(id);
    }
    EXPECT_EQ(ids(22), preset);
    EXPECT_EQ(ids(0).size(), 18u);
    EXPECT_EQ(ids(27), (std::vector<UINT>{40091, 40092, 40094}));
    std::wstring caption;
    menu.GetSubMenu(17)->GetMenuString(40107, caption, MF_BYCOMMAND);
    EXPECT_EQ(caption, L"Device test");
    menu.DestroyMenu();
}

TEST_F(ContextMenu, ChosenItemReachesTheOwnerAsACommand) {
    skinuitest::RecordingParent owner;
    MenuCapture capture(32817);
    ShowLocalPlaybackRootMenu(40, 50, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32817, 32802, 32803}));  // refresh is removed
    EXPECT_EQ(capture.at.x, 40);
    MSG msg;
    for (int i = 0; i < 20 && owner.sent.empty() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        DispatchMessageW(&msg);
    }
    ASSERT_EQ(owner.sent.size(), 1u);
    EXPECT_EQ(owner.sent[0].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(LOWORD(owner.sent[0].wParam), 32817);

    ShowCameraSearchMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32796}));
    ShowLocalPlaybackBlankMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32805}));
    EXPECT_EQ(capture.items[0].state, 0u);
}

TEST_F(ContextMenu, ItemTextKeepsTheIdAndAddsTheFlags) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kContextMenuResource));
    CMenu* popup = menu.GetSubMenu(21);
    SetMenuItemText(popup, 32833, MF_CHECKED | MF_GRAYED, L"single");
    SetMenuItemText(popup, 99999, 0, L"absent");  // an id the pop-up does not hold: nothing
    EXPECT_EQ(popup->GetMenuItemID(0), 32833u);
    EXPECT_EQ(popup->GetMenuState(32833, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED),
              static_cast<UINT>(MF_CHECKED | MF_GRAYED));
    std::wstring text;
    popup->GetMenuString(32833, text, MF_BYCOMMAND);
    EXPECT_EQ(text, L"single");
    EXPECT_EQ(popup->GetMenuItemCount(), 3u);
    menu.DestroyMenu();
}

}  // namespace

namespace {

// The menus over fake models, with the real typed settings over a store of their own.
struct ModelMenus : settings_test::SettingsTest {
    void SetUp() override {
        settings_test::SettingsTest::SetUp();
        zui::SetResourceFolder(QString::fromUtf8(ZELK_ASSET_RESOURCES).toStdWString());
        locator.playSetting = &playSetting;
        locator.presetLayout = &presets;
        locator.videoCamera = &cameras;
        locator.moduleConfig = &module;
        locator.downloads = &downloads;
        locator.configSetting = &Open();
        InstallInitializeMan(&locator);
    }
    void TearDown() override {
        InstallInitializeMan(nullptr);
        settings_test::SettingsTest::TearDown();
    }
    UINT StateOf(UINT id) const {
        for (const Shown& s : capture.items) {
            if (s.id == id) {
                return s.state;
            }
        }
        return ~0u;
    }
    std::vector<UINT> CheckedIds() const {
        std::vector<UINT> ids;
        for (const Shown& s : capture.items) {
            if (s.state & MF_CHECKED) {
                ids.push_back(s.id);
            }
        }
        return ids;
    }
    skinuitest::FakePlaySetting playSetting;
    skinuitest::FakePresetLayout presets;
    skinuitest::FakeVideoCamera cameras;
    skinuitest::FakeModuleConfig module;
    skinuitest::FakeDownloads downloads;
    skinuitest::FakeLocator locator;
    skinuitest::RecordingParent owner;
    MenuCapture capture{0};
};

TEST_F(ModelMenus, MicModeIsChecked) {
    for (int mode : {0, 1, 2}) {
        playSetting.mic = mode;
        ShowMicModeMenu(0, 0, &owner);
        ASSERT_EQ(capture.Ids(), (std::vector<UINT>{32833, 32834, 32835}));
        const UINT checked[3] = {capture.items[0].state, capture.items[1].state, capture.items[2].state};
        EXPECT_EQ(checked[0], mode == 1 ? static_cast<UINT>(MF_CHECKED) : 0u);
        EXPECT_EQ(checked[1], mode == 2 ? static_cast<UINT>(MF_CHECKED) : 0u);
        EXPECT_EQ(checked[2], mode == 0 ? static_cast<UINT>(MF_CHECKED) : 0u);
    }
}

TEST_F(ModelMenus, PresetLayoutsListOnlyStoredOnes) {
    presets.stored = {3, 17};
    presets.automatic = true;
    ShowPresetLayoutMenu(0, 0, &owner);
    ASSERT_EQ(capture.Ids(), (std::vector<UINT>{32850, 32851, 32852, 32863, 32877}));
    EXPECT_EQ(capture.items[1].state, static_cast<UINT>(MF_CHECKED | MF_GRAYED));
    EXPECT_EQ(capture.items[2].state, 0u);
    EXPECT_EQ(capture.items[3].text, L"Preset 3");
    presets.automatic = false;
    ShowPresetLayoutMenu(0, 0, &owner);
    EXPECT_EQ(capture.items[1].state, 0u);
    EXPECT_EQ(capture.items[2].state, static_cast<UINT>(MF_CHECKED | MF_GRAYED));
}

TEST_F(ModelMenus, GroupRootAndLocalCameraMenus) {
    ShowRealtimeGroupMenu(0, 0, &owner, 5);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{40077, 40078, 40079, 40080, 40082, 40081}));
    ShowPlaybackGroupMenu(0, 0, &owner, 5);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{40077, 40078, 40079, 40080, 40098, 40082, 40081}));
    ShowPlaybackRootMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32825, 32826, 32827, 32828, 40097, 32829, 32830, 40075}));
    cameras.shown = 7;
    ShowLocalPlaybackCameraMenu(0, 0, &owner, 7);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32801}));
    ShowLocalPlaybackCameraMenu(0, 0, &owner, 8);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32800, 32816}));
}

}  // namespace

namespace {

TEST_F(ModelMenus, LayoutsOfferTheAllowedCountsAndCheckTheCurrent) {
    struct Case {
        void (*show)(int, int, CWnd*);
        std::set<int> skinuitest::FakeModuleConfig::*allowed;
        int skinuitest::FakePlaySetting::*current;
    };
    const Case cases[] = {
        {ShowRealtimeLayoutMenu, &skinuitest::FakeModuleConfig::rt, &skinuitest::FakePlaySetting::rtLayout},
        {ShowPlaybackLayoutMenu, &skinuitest::FakeModuleConfig::pb, &skinuitest::FakePlaySetting::pbLayout},
        {ShowLocalPlaybackLayoutMenu, &skinuitest::FakeModuleConfig::pbLocal,
         &skinuitest::FakePlaySetting::pbLocalLayout},
    };
    for (const Case& c : cases) {
        module.rt = module.pb = module.pbLocal = {};
        module.*c.allowed = {1, 4, 9, 16};
        playSetting.*c.current = 9;
        c.show(0, 0, &owner);
        ASSERT_EQ(capture.Ids(), (std::vector<UINT>{32774, 32775, 32778, 32779}));
        EXPECT_EQ(CheckedIds(), (std::vector<UINT>{32778}));
        EXPECT_EQ(capture.items[3].text, GetLayoutText(16));
        // The last two counts follow the same rule; a current count not offered checks nothing.
        module.*c.allowed = {49, 64};
        playSetting.*c.current = 64;
        c.show(0, 0, &owner);
        EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32782, 32783}));
        EXPECT_EQ(CheckedIds(), (std::vector<UINT>{32783}));
        playSetting.*c.current = 4;
        c.show(0, 0, &owner);
        EXPECT_TRUE(CheckedIds().empty());
    }
}

TEST_F(ModelMenus, ToolsMenuOffersPresetsAndFirmwareInLiveViewOnly) {
    locator.playMode.mode = 1;
    module.imageUpdate = true;
    ShowMainToolsMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(),
              (std::vector<UINT>{32784, 32787, 32824, 32818, 32832, 32850, 40001, 32785, 32786, 32844}));
    module.imageUpdate = false;
    ShowMainToolsMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(),
              (std::vector<UINT>{32784, 32787, 32824, 32818, 32850, 40001, 32785, 32786, 32844}));
    locator.playMode.mode = 2;
    module.imageUpdate = true;
    ShowMainToolsMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32784, 32787, 32824, 32818, 40001, 32785, 32786, 32844}));
}

TEST_F(ModelMenus, GroupItemAndRootMenusFollowTheFirmwareSwitch) {
    ShowRealtimeGroupItemMenu(0, 0, &owner, 3);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32815, 32797, 32798, 32799}));
    ShowRealtimeRootMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32825, 32826, 32827, 32828, 32829, 32830, 40075}));
    module.imageUpdate = true;
    ShowRealtimeGroupItemMenu(0, 0, &owner, 3);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32815, 32797, 32798, 32799, 32832}));
    ShowRealtimeRootMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32825, 32826, 32827, 32828, 32829, 32830, 32832, 40075}));
    ShowPlaybackGroupItemMenu(0, 0, &owner, 3);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32815, 32797, 32798, 32799, 40096}));
}

TEST_F(ModelMenus, BlankTreeMenusOfferLogoutAllAndDownloadsWhenThereAreAny) {
    for (auto show : {ShowRealtimeBlankMenu, ShowPlaybackBlankMenu}) {
        locator.servers.servers.clear();
        downloads.cameras.clear();
        show(0, 0, &owner);
        EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32796, 32787, 32824}));
        locator.servers.servers[5] = {};
        downloads.cameras = {9};
        show(0, 0, &owner);
        EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32796, 32787, 32824, 32839, 32818}));
    }
}

TEST_F(ModelMenus, RealtimeFilterShowsTheAlarmTypeOnlyWithAnAlarmFeature) {
    playSetting.rtShowType = 4;
    ShowRealtimeFilterMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{40083, 40084, 40085, 40095}));
    EXPECT_EQ(CheckedIds(), (std::vector<UINT>{40083}));  // alarm-only reads as all without alarms
    locator.configSetting->SetAlarmMotion(1);
    ShowRealtimeFilterMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{40083, 40084, 40100, 40085, 40095}));
    EXPECT_EQ(CheckedIds(), (std::vector<UINT>{40100}));
    playSetting.rtShowType = 3;
    ShowRealtimeFilterMenu(0, 0, &owner);
    EXPECT_EQ(CheckedIds(), (std::vector<UINT>{40095}));
    for (int type : {0, 1, 2}) {
        playSetting.pbShowType = type;
        ShowPlaybackFilterMenu(0, 0, &owner);
        ASSERT_EQ(capture.Ids(), (std::vector<UINT>{40086, 40087, 40088}));
        EXPECT_EQ(CheckedIds(), (std::vector<UINT>{40086u + static_cast<UINT>(type)}));
    }
}

TEST_F(ModelMenus, SearchMenusCheckTheModeOfASearchInForce) {
    ShowRealtimeSearchMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{40089, 40090}));
    EXPECT_TRUE(CheckedIds().empty());
    playSetting.rtFilter = L"gate";
    playSetting.rtFilterMode = 1;
    ShowRealtimeSearchMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{40089, 40090, 40093}));
    EXPECT_EQ(CheckedIds(), (std::vector<UINT>{40090}));
    playSetting.pbFilter = L"door";
    ShowPlaybackSearchMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{40091, 40092, 40094}));
    EXPECT_EQ(CheckedIds(), (std::vector<UINT>{40091}));
}

// Before the program has made a manager, its menus still open, with the plain items.
TEST_F(ContextMenu, MenusOpenWithoutModels) {
    skinuitest::RecordingParent owner;
    MenuCapture capture(0);
    CNullInitializeMan none;
    InstallInitializeMan(&none);
    ShowRealtimeBlankMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32796, 32787, 32824}));
    ShowRealtimeLayoutMenu(0, 0, &owner);
    EXPECT_TRUE(capture.Ids().empty());
    ShowMicModeMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32833, 32834, 32835}));
    ShowPresetLayoutMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32850, 32851, 32852}));
    ShowMainToolsMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids().size(), 8u);
    ShowRealtimeFilterMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids().size(), 4u);
    ShowLocalPlaybackCameraMenu(0, 0, &owner, 1);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32800, 32816}));
    InstallInitializeMan(nullptr);
}

}  // namespace
