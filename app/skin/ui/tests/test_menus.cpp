/*
 * Opens the program's context menus and compares what each opening showed, as command ids, check
 * and grey flags and captions, with literal lists. MenuCapture sits in the menu tracking hook, so
 * a Show...Menu call leaves its items in the capture and gets its choice from there. The fixtures
 * build on each other: one gives the resource folder, the next installs a locator full of fakes,
 * and the last adds language texts. A model test sets fields of the fakes, opens a menu and reads
 * the capture, which holds the latest menu until the next one opens. The locator must be installed
 * before a menu opens and removed before the fakes go away.
 */
#include <QString>
#include <vector>

#include "app/model/settings/tests/SettingsFixture.h"
#include "app/skin/ui/ContextMenu.h"
#include "app/skin/ui/tests/skinui_locator.h"
#include "app/skin/ui/tests/skinui_test.h"
#include "app/skin/NVRLanguage.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"
#include "platform/ui/dialog.h"
#include "platform/winmsg.h"

namespace {

// One captured item. The state is masked: a top-level item keeps its grey and check bits, a
// sub-menu item its check bit alone, so a comparison with 0 means plain and enabled.
struct Shown {
    UINT id;  // 0 for a separator
    UINT state;
    std::wstring text;
};

// Tracks menus through the hook: records the pop-up's items and chooses the given id.
class MenuCapture {
public:
    // The hook keeps this object's address, so the capture must stay where it was built for as
    // long as the hook is set. Its last two parameters arrive as the position the menu was opened
    // at.
    explicit MenuCapture(UINT choice) {
        zui::SetMenuTrackHook([this, choice](HMENU menu, UINT, int x, int y) {
            at = POINT{x, y};
            // One capture serves several openings in a test. Without the clearing, the items of
            // the earlier menus would stay in front of the new ones.
            items.clear();
            sub.clear();
            subTitle.clear();
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                const UINT id = GetMenuItemID(menu, i);
                const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
                std::wstring text;
                CMenu::FromHandle(menu)->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
                // The id of a separator is replaced by 0, so an expected id list can show where
                // separators stand.
                items.push_back({(state & MF_SEPARATOR) ? 0u : id, state & (MF_GRAYED | MF_CHECKED), text});
                // GetSubMenu gives null for an ordinary item, so this block runs for pop-up items.
                // The title is the caption of the parent item; with two sub-menus in one pop-up,
                // their items would run together and the later title would stay.
                if (HMENU popup = GetSubMenu(menu, i)) {
                    subTitle = text;
                    for (int j = 0; j < GetMenuItemCount(popup); ++j) {
                        std::wstring caption;
                        CMenu::FromHandle(popup)->GetMenuString(static_cast<UINT>(j), caption, MF_BYPOSITION);
                        sub.push_back({GetMenuItemID(popup, j),
                                       GetMenuState(popup, static_cast<UINT>(j), MF_BYPOSITION) & MF_CHECKED,
                                       caption});
                    }
                }
            }
            // The returned id stands for the user's choice, whether or not the open menu holds it.
            // A capture built with 0 chooses nothing and serves just to read the items.
            return choice;
        });
    }
    // The hook holds a pointer to this object and must not outlive it. This empties the hook and
    // does not bring back one that was set earlier.
    ~MenuCapture() { zui::SetMenuTrackHook({}); }
    std::vector<UINT> Ids() const {
        std::vector<UINT> ids;
        for (const Shown& s : items) {
            ids.push_back(s.id);
        }
        return ids;
    }
    std::vector<Shown> items;
    std::vector<Shown> sub;  // the items of a sub-menu, when the pop-up holds one
    std::wstring subTitle;
    POINT at{};
};

// Menus load from the resource folder, so it has to be set before the first LoadMenu. The alias
// below gives the suite its shorter name.
struct ContextMenuFixture : ::testing::Test {
    void SetUp() override { zui::SetResourceFolder(QString::fromUtf8(ZELK_ASSET_RESOURCES).toStdWString()); }
};

using ContextMenu = ContextMenuFixture;

// Pop-ups are fetched by position, so an insertion or a swap in the template would open the wrong
// menu without any error. The test pins the total and the contents of several positions; 1, 2 and
// 3 hold the same layout ids.
TEST_F(ContextMenu, ResourceHoldsTwentyEightPopupsInTemplateOrder) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(kContextMenuResource));
    ASSERT_EQ(menu.GetMenuItemCount(), 28u);
    // Reads the pop-up at a position straight from the loaded resource, before any Show function
    // has removed items. Separators become 0, as in MenuCapture.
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
    // The 32 numbered presets follow the three fixed items without a gap. Preset n has id 32860 +
    // n, so preset 1 is 32861 and preset 32 is 32892.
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

// Follows a choice from the hook to the owner window, where it must arrive as a WM_COMMAND. The
// two menus opened afterwards check their items alone, although the capture still answers 32817.
TEST_F(ContextMenu, ChosenItemReachesTheOwnerAsACommand) {
    skinuitest::RecordingParent owner;
    MenuCapture capture(32817);
    ShowLocalPlaybackRootMenu(40, 50, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32817, 32802, 32803}));  // refresh is removed
    EXPECT_EQ(capture.at.x, 40);
    MSG msg;
    // The command comes through the message queue, so it has to be pumped out. The loop ends once
    // the owner has received something, the queue is empty or 20 messages have passed, so a lost
    // command fails the test instead of hanging it.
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

// SetMenuItemText has to change the caption and flags in place. The id must survive, because the
// choice is reported by id, and the count of three shows that no item was added.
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
struct ContextMenuModel : settings_test::SettingsTest {
    // The base fixture runs first because Open() gives the settings object over the store it
    // prepares. The locator is installed last, when its pointers are filled in, since the menu
    // code reads its models through it.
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
    // The locator goes first: it points at members of this fixture and at settings that belong to
    // the base, and nothing may reach them through it once the base has been torn down.
    void TearDown() override {
        InstallInitializeMan(nullptr);
        settings_test::SettingsTest::TearDown();
    }
    // Gives the state of the first item with this id. A missing item yields ~0u and not 0, so an
    // expectation of 0 or MF_GRAYED cannot pass for an item that was never shown.
    UINT StateOf(UINT id) const {
        for (const Shown& s : capture.items) {
            if (s.id == id) {
                return s.state;
            }
        }
        return ~0u;
    }
    // Collects the checked ids in menu order, so one comparison proves both which item is checked
    // and that no other is.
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
    // Declared last and so destroyed first: the hook is cleared while the owner and the fakes
    // still exist.
    MenuCapture capture{0};
};

// The menu order differs from the mode numbers: mode 1 checks the first item, mode 2 the second
// and mode 0 the third. All three states are compared each time, so a second check mark would
// show.
TEST_F(ContextMenuModel, MicModeIsChecked) {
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

// Of the 32 numbered items, those with a stored layout stay: 3 and 17 leave 32863 and 32877. The
// choice in force is both checked and greyed, 32851 when automatic is set and 32852 otherwise.
TEST_F(ContextMenuModel, PresetLayoutsListOnlyStoredOnes) {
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

// The playback versions of the group and root menus hold one id more than the live ones, 40098 and
// 40097. For local playback, the camera already in a window gets close alone, while another camera
// gets play and append.
TEST_F(ContextMenuModel, GroupRootAndLocalCameraMenus) {
    ShowRealtimeGroupMenu(0, 0, &owner, 5);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{40077, 40078, 40079, 40080, 40082, 40081}));
    ShowPlaybackGroupMenu(0, 0, &owner, 5);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{40077, 40078, 40079, 40080, 40098, 40082, 40081}));
    ShowPlaybackRootMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32825, 32826, 32827, 32828, 40097, 32829, 32830, 40075}));
    // Camera 7 is the one in a window, so the call for 7 takes the shown branch and the call for 8
    // the other.
    cameras.shown = 7;
    ShowLocalPlaybackCameraMenu(0, 0, &owner, 7);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32801}));
    ShowLocalPlaybackCameraMenu(0, 0, &owner, 8);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32800, 32816}));
}

}  // namespace

namespace {

// Runs one rule over three menus. Each offers the layouts in its own allowed set and checks the
// one equal to its own current count, for example 9 windows, which is item 32778.
TEST_F(ContextMenuModel, LayoutsOfferTheAllowedCountsAndCheckTheCurrent) {
    // Pointers to members name the set and the current count that belong to each function, so the
    // loop body below stays the same for the three menus.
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
        // All three sets are emptied before one is filled, so a menu that read the set of another
        // view would come out empty and fail.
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

// Two conditions meet here. In mode 1 the presets item 32850 is offered, and the firmware item
// 32832 as well if imageUpdate is set, which gives ten items, or nine without it.
TEST_F(ContextMenuModel, ToolsMenuOffersPresetsAndFirmwareInLiveViewOnly) {
    locator.playMode.mode = 1;
    module.imageUpdate = true;
    ShowMainToolsMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(),
              (std::vector<UINT>{32784, 32787, 32824, 32818, 32832, 32850, 40001, 32785, 32786, 32844}));
    module.imageUpdate = false;
    ShowMainToolsMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(),
              (std::vector<UINT>{32784, 32787, 32824, 32818, 32850, 40001, 32785, 32786, 32844}));
    // With imageUpdate set again, the mode alone decides: both items are gone and eight remain.
    locator.playMode.mode = 2;
    module.imageUpdate = true;
    ShowMainToolsMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32784, 32787, 32824, 32818, 40001, 32785, 32786, 32844}));
}

// The live group item and root menus gain 32832 once imageUpdate is set; in the root menu it goes
// before the final 40075. The playback group item menu does not take it even then, and ends with
// its own 40096.
TEST_F(ContextMenuModel, GroupItemAndRootMenusFollowTheFirmwareSwitch) {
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

// An entry in the server list brings logout of all, 32839, and a camera in the downloads brings
// the download manager, 32818. Both blank menus must give the same lists.
TEST_F(ContextMenuModel, BlankTreeMenusOfferLogoutAllAndDownloadsWhenThereAreAny) {
    for (auto show : {ShowRealtimeBlankMenu, ShowPlaybackBlankMenu}) {
        // The second pass would otherwise start with the server and download left by the first,
        // and its short list would not match.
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

// Type 4 shows alarms only. While no alarm feature is on, its item 40100 is missing and the check
// falls back to 40083, yet the stored type stays 4: switching motion alarms on moves the check to
// 40100 without setting the type again. In playback, type n checks 40086 + n.
TEST_F(ContextMenuModel, RealtimeFilterShowsTheAlarmTypeOnlyWithAnAlarmFeature) {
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

// The mode is checked only while there is filter text. With none, no item is checked and the
// clearing item 40093 is absent; with "gate" and mode 1, the item is added and 40090 is checked.
TEST_F(ContextMenuModel, SearchMenusCheckTheModeOfASearchInForce) {
    ShowRealtimeSearchMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{40089, 40090}));
    EXPECT_TRUE(CheckedIds().empty());
    playSetting.rtFilter = L"gate";
    playSetting.rtFilterMode = 1;
    ShowRealtimeSearchMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{40089, 40090, 40093}));
    EXPECT_EQ(CheckedIds(), (std::vector<UINT>{40090}));
    // The playback menu reads its own text and mode, so the live mode 1 set above has no effect on
    // it and its first item is checked.
    playSetting.pbFilter = L"door";
    ShowPlaybackSearchMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{40091, 40092, 40094}));
    EXPECT_EQ(CheckedIds(), (std::vector<UINT>{40091}));
}

// Before the program has made a manager, its menus still open, with the plain items.
TEST_F(ContextMenu, MenusOpenWithoutModels) {
    skinuitest::RecordingParent owner;
    MenuCapture capture(0);
    // The null manager lives on this stack frame, so it has to be uninstalled at the end of the
    // test, before it is destroyed.
    CNullInitializeMan none;
    InstallInitializeMan(&none);
    ShowRealtimeBlankMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32796, 32787, 32824}));
    // No model gives allowed counts here, so every layout item is removed and the menu opens
    // empty.
    ShowRealtimeLayoutMenu(0, 0, &owner);
    EXPECT_TRUE(capture.Ids().empty());
    ShowMicModeMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32833, 32834, 32835}));
    ShowPresetLayoutMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32850, 32851, 32852}));
    ShowMainToolsMenu(0, 0, &owner);
    // Eight items are what the tools menu holds outside live view: neither the presets nor the
    // firmware item is offered without a model.
    EXPECT_EQ(capture.Ids().size(), 8u);
    ShowRealtimeFilterMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids().size(), 4u);
    ShowLocalPlaybackCameraMenu(0, 0, &owner, 1);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32800, 32816}));
    ShowRealtimeServerItemMenu(0, 0, &owner, 1);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32814, 32791, 32792, 32793, 32794, 32795, 32821, 32847}));
    ShowPlaybackCameraItemMenu(0, 0, &owner, 1);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32800, 32816, 32812, 32813}));
    ShowAutoLoginItemMenu(0, 0, &owner, 1);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32796, 32790, 32789}));
    ShowAutoLoginListMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32788}));
    // Without a live view, what stood between and after the two separators is removed but the
    // separators stay, hence the two zeros at the end.
    ShowVideoPaneMenu(0, 0, &owner, 1);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32806, 32809, 32801, 32813, 32808, 32807, 0, 0}));
    InstallInitializeMan(nullptr);
}

}  // namespace

namespace {

// The program's own English texts, for menus whose items depend on them.
struct ContextMenuText : ContextMenuModel {
    // The models are set up first, then the language. The assertions stop a test early if the
    // texts cannot be loaded, since captions would otherwise be compared without them.
    void SetUp() override {
        ContextMenuModel::SetUp();
        // The language folder is found relative to the resource folder. The string is widened byte
        // by byte, which suits a path of ASCII characters.
        const std::string folder = std::string(ZELK_ASSET_RESOURCES) + "/../lang/Optivra-11";
        zelk::INVRLanguage* language = zelk::GetNVRLanguage();
        language->SetLanguagePath(std::wstring(folder.begin(), folder.end()), L"Language.xml");
        ASSERT_TRUE(language->SetFallbackLanguage(9));
        ASSERT_TRUE(language->SetLanguage(9));
    }
    // The language object is not part of the fixture and outlives it, so its path is emptied to
    // keep these texts out of later tests.
    void TearDown() override {
        zelk::GetNVRLanguage()->SetLanguagePath(L"", L"");
        ContextMenuModel::TearDown();
    }
    // A top-level server 5 logged in as op@Recorder:8000, and camera 7 on it.
    void LogIn() {
        // The camera names server 5 both as its own server and as its top one, so rules that look
        // at either find the same login and privileges.
        locator.servers.servers[5].login = ServerLoginInfo{L"Recorder", 8000, L"op", L"secret"};
        locator.cameras.cameras[7].server = 5;
        locator.cameras.cameras[7].top = 5;
    }
};

// Server 5 stands at the top and server 6 below it. The last item for server 5 is either append,
// 32847, or its counterpart 32848, depending on whether the login is already stored.
TEST_F(ContextMenuText, ServerItemsOfferLogoutAndOneAutoLoginItemOnlyForTopLevelServers) {
    LogIn();
    locator.servers.servers[6].parent = 5;
    ShowRealtimeServerItemMenu(0, 0, &owner, 5);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32814, 32791, 32792, 32793, 32794, 32795, 32821, 32847}));
    EXPECT_EQ(capture.items[7].text, GetLangText(IDS_AUTOLOGINSERVER_APPEND));
    // Same host, port and user as the login but an empty password: the entry still counts as
    // stored, so the password takes no part in the match.
    locator.serverSettings.entries[1] = ServerLoginInfo{L"Recorder", 8000, L"op", L""};
    module.imageUpdate = true;
    ShowRealtimeServerItemMenu(0, 0, &owner, 5);
    EXPECT_EQ(capture.Ids(),
              (std::vector<UINT>{32814, 32791, 32792, 32793, 32794, 32795, 32821, 32848, 32832}));
    ShowPlaybackServerItemMenu(0, 0, &owner, 5);
    EXPECT_EQ(capture.Ids(),
              (std::vector<UINT>{32814, 32791, 32792, 32793, 40099, 32794, 32795, 32821, 32848}));
    // A child server cannot be logged out or stored by itself, so 32795 and both auto-login items
    // are missing, although its parent is logged in and stored.
    ShowPlaybackServerItemMenu(0, 0, &owner, 6);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32814, 32791, 32792, 32793, 40099, 32794, 32821}));
}

// Changes one condition at a time on the same camera and keeps the earlier ones, so each list
// builds on the state left above it. The debug text, for instance, stays set and brings 40111 back
// in each later live menu, but never in a playback one.
TEST_F(ContextMenuText, CameraItemsFollowWindowDownloadSourceAndLocalServer) {
    LogIn();
    ShowRealtimeCameraItemMenu(0, 0, &owner, 7);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32800, 32816, 32813}));
    locator.cameras.cameras[7].debugInfo = L"fps 25";
    ShowRealtimeCameraItemMenu(0, 0, &owner, 7);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32800, 32816, 32813, 40111}));
    // Shown and downloading: close and the download manager, neither play, append nor download.
    cameras.shown = 7;
    downloads.cameras = {7};
    ShowRealtimeCameraItemMenu(0, 0, &owner, 7);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32801, 32813, 40111, 32818}));
    ShowPlaybackCameraItemMenu(0, 0, &owner, 7);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32801, 32813, 32818}));
    // Shown in playback with another source than the setting: play and append again.
    downloads.cameras.clear();
    // The source being played equals the one in the settings, so playing again would change
    // nothing and close is offered without play or append.
    locator.pbMedia.sources[7] = playSetting.pbSource;
    ShowPlaybackCameraItemMenu(0, 0, &owner, 7);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32801, 32813}));
    locator.pbMedia.sources[7] = 4;
    ShowPlaybackCameraItemMenu(0, 0, &owner, 7);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32800, 32816, 32801, 32813}));
    // With no window showing the camera, close disappears and the playback menu offers download,
    // 32812, again.
    cameras.shown = 0;
    ShowPlaybackCameraItemMenu(0, 0, &owner, 7);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32800, 32816, 32812, 32813}));
    // A camera of the local server logs out; it moves to a group once one exists.
    locator.localServer.local = 5;
    ShowRealtimeCameraItemMenu(0, 0, &owner, 7);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32800, 32816, 40073, 32813, 40111}));
    // A first group other than none brings the move item 40076, which was absent from the live
    // menu just above.
    locator.lists.firstGroup = 2;
    ShowPlaybackCameraItemMenu(0, 0, &owner, 7);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32800, 32816, 32812, 40073, 32813, 40076}));
}

// The list menu grows from one item to six once entries are stored. The item menu starts with
// login, 32796, or logout, 32795, depending on whether a logged-in server matches the entry.
TEST_F(ContextMenuText, AutoLoginMenusFollowStoredEntriesAndLogins) {
    ShowAutoLoginListMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32788}));
    // Differs from the later login in letter case and password and must still match it. Entry 2
    // differs in the port, 8001 against 8000, and must not.
    locator.serverSettings.entries[1] = ServerLoginInfo{L"recorder", 8000, L"OP", L"other"};
    locator.serverSettings.entries[2] = ServerLoginInfo{L"recorder", 8001, L"op", L""};
    ShowAutoLoginListMenu(0, 0, &owner);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32788, 32810, 32811, 32838, 32839, 32840}));
    ShowAutoLoginItemMenu(0, 0, &owner, 1);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32796, 32790, 32789}));
    // Host and user match without regard to case, the port exactly; the local server never counts.
    LogIn();
    ShowAutoLoginItemMenu(0, 0, &owner, 1);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32795, 32790, 32789}));
    EXPECT_EQ(capture.items[0].text, GetLangText(IDS_LOGOUT));
    ShowAutoLoginItemMenu(0, 0, &owner, 2);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32796, 32790, 32789}));
    // The matching server is now the local one, so entry 1 goes back to offering login even though
    // the session is still there.
    locator.localServer.local = 5;
    ShowAutoLoginItemMenu(0, 0, &owner, 1);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32796, 32790, 32789}));
}

// Goes from a camera without a session, through a shown one, to one with refused rights. Grey
// marks an item that does not apply now, while an item that makes no sense for the device is
// removed.
TEST_F(ContextMenuText, VideoPaneInLiveViewGreysWhatNeedsAShownWindowOrARight) {
    LogIn();
    locator.playMode.mode = 1;
    ShowVideoPaneMenu(0, 0, &owner, 7);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32806, 32809, 32801, 32813, 40005, 32808, 32807, 40004, 0,
                                                40109, 0, 40107}));
    for (UINT id : {32806u, 32809u, 40005u, 32808u, 32807u, 40004u}) {
        EXPECT_EQ(StateOf(id), static_cast<UINT>(MF_GRAYED)) << id;
    }
    EXPECT_EQ(StateOf(32801), 0u);
    // The last of the twelve items, at index 11. The two separators count as items too.
    EXPECT_EQ(capture.items[12 - 1].text, L"Device test");
    locator.sessions.shown = {7};
    locator.sessions.mirrored = {7};
    // The camera in full screen turns the caption of the second item into the exit text, and its
    // recording does the same for the eighth. The ids stay the same, so the command handler has to
    // tell the two meanings apart by state.
    locator.telvane.full = 7;
    locator.lists.recording = {7};
    ShowVideoPaneMenu(0, 0, &owner, 7);
    EXPECT_EQ(StateOf(32806), 0u);
    EXPECT_EQ(StateOf(32808), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(StateOf(32807), 0u);
    EXPECT_EQ(capture.items[1].text, GetLangText(IDS_EXIT_FULLSCREEN));
    EXPECT_EQ(capture.items[7].text, GetLangText(IDS_KEEPRECORD));
    // Snapshots and recording refused by the top server's privilege record grey only their items.
    locator.servers.servers[5].privilege = ServerPrivilegeInfo{1, 4 | 8, 0};
    ShowVideoPaneMenu(0, 0, &owner, 7);
    EXPECT_EQ(StateOf(32806), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(StateOf(40004), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(StateOf(32809), 0u);
    // No device test for these device kinds, whatever the masked-out bits hold.
    locator.cameras.cameras[7].type = 0x8000001Cu | 0x0FF00000u;
    ShowVideoPaneMenu(0, 0, &owner, 7);
    EXPECT_EQ(capture.Ids().back(), 0u);
}

// Mode 2 loses the live items but keeps the check of the snapshot right. Mode 4 also loses 32813
// and ignores the same privilege record, which is still in place.
TEST_F(ContextMenuText, VideoPaneOutsideLiveViewKeepsTheCommonItems) {
    LogIn();
    locator.playMode.mode = 2;
    locator.sessions.shown = {7};
    locator.servers.servers[5].privilege = ServerPrivilegeInfo{1, 4, 0};
    ShowVideoPaneMenu(0, 0, &owner, 7);
    // Everything between and after the two separators is gone.
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32806, 32809, 32801, 32813, 32808, 32807, 0, 0}));
    EXPECT_EQ(StateOf(32806), static_cast<UINT>(MF_GRAYED));
    // Local recordings: no information item, and no server refuses the snapshot.
    locator.playMode.mode = 4;
    ShowVideoPaneMenu(0, 0, &owner, 7);
    EXPECT_EQ(capture.Ids(), (std::vector<UINT>{32806, 32809, 32801, 32808, 32807, 0, 0}));
    EXPECT_EQ(StateOf(32806), 0u);
    EXPECT_TRUE(locator.lists.queried.empty());
}

// The channel sub-menu has an item for all channels and one for each channel, with id 40007 +
// channel. Channel 3 is therefore 40010 and channel 64 is 40071, which makes 65 items for 64
// channels.
TEST_F(ContextMenuText, VideoPaneChannelsFromWhatTheCameraReported) {
    LogIn();
    locator.playMode.mode = 1;
    auto& camera = locator.cameras.cameras[7];
    camera.channels = 64;
    camera.channel = 3;
    // A separate owner and a second capture take over the hook for this test, because the
    // fixture's own capture chooses nothing. Its items stay empty here.
    skinuitest::RecordingParent chooser;
    MenuCapture choose(40010);
    ShowVideoPaneMenu(0, 0, &chooser, 7);
    ASSERT_EQ(choose.sub.size(), 65u);
    EXPECT_EQ(choose.subTitle, GetLangText(IDS_CHANNELTYPE_SELECT));
    EXPECT_EQ(choose.sub.front().id, 40007u);
    EXPECT_EQ(choose.sub.front().text, FormatLangTextNum1(IDS_CHANNELTYPE_ALL, 64));
    EXPECT_EQ(choose.sub.back().id, 40071u);
    EXPECT_EQ(choose.sub.back().text, FormatLangTextNum1(IDS_CHANNELTYPE_ONE, 64));
    std::vector<UINT> checked;
    for (const Shown& item : choose.sub) {
        if (item.state & MF_CHECKED) {
            checked.push_back(item.id);
        }
    }
    EXPECT_EQ(checked, (std::vector<UINT>{40010}));
    // One opening asks for the channels of camera 7 exactly once.
    EXPECT_EQ(locator.lists.queried, (std::vector<uint32_t>{7}));
    MSG msg;
    for (int i = 0; i < 20 && chooser.sent.empty() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        DispatchMessageW(&msg);
    }
    ASSERT_EQ(chooser.sent.size(), 1u);
    EXPECT_EQ(LOWORD(chooser.sent[0].wParam), 40010);

    // The rows sit on the limits: 100 channels are cut to 64 and current 64 is then still valid; 2
    // of 2 is the highest valid channel and gives 3 items; 9 of 8 is just past the end and gives
    // no sub-menu.
    struct Case {
        uint32_t channels, current;
        size_t items;
    };
    // More than 64 channels count as 64; one channel, or a current channel past the count, none.
    for (const Case& c : {Case{100, 64, 65}, Case{1, 0, 0}, Case{0, 0, 0}, Case{8, 9, 0}, Case{2, 2, 3}}) {
        camera.channels = c.channels;
        camera.channel = c.current;
        ShowVideoPaneMenu(0, 0, &chooser, 7);
        EXPECT_EQ(choose.sub.size(), c.items) << c.channels << " " << c.current;
    }
}

}  // namespace
