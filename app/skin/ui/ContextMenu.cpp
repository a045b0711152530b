/*
 * Builds and shows the program's pop-up menus: trees, layouts, filters, searches, the video pane
 * and the tools. Each Show function hands TrackPopup a position in one menu resource and a
 * callback. TrackPopup loads a fresh menu, the callback captions, checks, greys or deletes items
 * from the managers' present state, and only then is the menu displayed. No menu state survives
 * between openings, so a deleted item is back the next time. The chosen command goes to the owner
 * window, which must handle the ids used here. Shared Label helpers serve menus that live view and
 * playback have in common.
 */
#include "app/skin/ui/ContextMenu.h"

#include <algorithm>
#include <functional>

#include "app/core/AppFunctions.h"
#include "app/core/CameraRights.h"
#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/playback/IPBMediaKernelMan.h"
#include "app/model/servers/ICameraKernelListMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/servers/IServerSettingMan.h"
#include "app/model/settings/IAutoRecordMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IModuleConfigMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"

namespace {

// Zero-based positions of the pop-ups inside the menu resource, passed to GetSubMenu by
// TrackPopup. They must follow the resource's order: a pop-up inserted in the middle there shifts
// all later ones, and a callback would then caption the wrong menu.
enum Popup {
    kMainTools = 0,
    kRealtimeLayout = 1,
    kPlaybackLayout = 2,
    kLocalPlaybackLayout = 3,
    kRealtimeServerItem = 4,
    kRealtimeGroupItem = 5,
    kRealtimeCameraItem = 6,
    kPlaybackServerItem = 7,
    kPlaybackGroupItem = 8,
    kPlaybackCameraItem = 9,
    kPlaybackLocalCamera = 10,
    kAutoLoginItem = 11,
    kAutoLoginList = 12,
    kRealtimeBlank = 13,
    kPlaybackBlank = 14,
    kLocalPlaybackRoot = 15,
    kLocalPlaybackBlank = 16,
    kVideoPane = 17,
    kCameraSearch = 18,
    kRealtimeRoot = 19,
    kPlaybackRoot = 20,
    kMicMode = 21,
    kPresetLayout = 22,
    kLocalGroup = 23,
    kRealtimeFilter = 24,
    kPlaybackFilter = 25,
    kRealtimeSearch = 26,
    kPlaybackSearch = 27,
};

// Play modes as GetPlayMode reports them. PlayMode gives 0 when there is no manager, which equals
// neither value, so the menus then behave as in a mode that is neither live view nor local
// playback.
constexpr int kLiveView = 1;
constexpr int kLocalPlayback = 4;

// The channel sub-menu: "all" then one item per channel, at most 64.
constexpr UINT kFirstChannelCommand = 40007;
// Bounds the command range as well as the menu's length: "all" takes 40007 and channel 64 takes
// 40007 + 64 = 40071, which stays below 40073, the next id used by these menus.
constexpr uint32_t kMostChannels = 64;

// The layout items and the window count each stands for, in menu order.
constexpr struct {
    // The ids do not run in step with the window counts (16 is 32779, 20 is 40101, 28 is 32780),
    // so the table is needed to get from one to the other. The order of the rows has no effect on
    // the menu, because items are found by id.
    UINT id;
    int windows;
} kLayoutItems[] = {{32774, 1},  {32775, 4},  {32776, 6},  {32777, 8},  {32778, 9},  {32779, 16}, {40101, 20},
                    {40102, 24}, {40103, 25}, {32780, 28}, {32781, 36}, {32782, 49}, {32783, 64}};

// Gives 0 for an unchecked item, which is enough to clear a check mark, since SetMenuItemText
// replaces the item's whole state. The result can be combined with MF_GRAYED.
UINT Checked(bool on) {
    return on ? MF_CHECKED : 0;
}

// Removes the item unless it is to be shown.
void ShowIf(CMenu* popup, UINT id, bool shown) {
    // Hidden items are deleted rather than greyed. That lasts for this opening only, because
    // TrackPopup works on a newly loaded menu. An id that the pop-up does not hold makes
    // DeleteMenu fail without changing anything.
    if (!shown) {
        popup->DeleteMenu(id, MF_BYCOMMAND);
    }
}

// The models' state as the menus read it. A manager the program has not made yet reads as the
// empty state, so a menu opened early shows its plain items instead of failing.
int PlayMode() {
    IPlayModeMan* modes = GetPlayModeMan();
    return modes ? modes->GetPlayMode() : 0;
}

// The camera occupies a video window.
bool IsInVideoWindow(uint32_t camera) {
    // Index 0 is a valid window, so the test is for zero or more; a negative index means that the
    // camera has no window.
    IVideoCameraMan* cameras = GetVideoCameraMan();
    return cameras && cameras->GetIndex(camera) >= 0;
}

bool ImageUpdate() {
    IModuleConfigMan* module = GetModuleConfigMan();
    return module && module->GetImageUpdate();
}

// Captions the allowed layouts, checks the current one and removes the others.
void LabelLayouts(CMenu* popup, bool (IModuleConfigMan::*allowed)(int), int (IPLaySettingMan::*current)()) {
    // The two member pointers select the mode's rule and its current setting, so one loop serves
    // live view, playback and local playback. With a setting of 9, item 32778 gets the check mark
    // if 9 windows are allowed. Without a settings manager the count is 0, which matches no row,
    // so nothing is checked; without a module manager every layout item is removed.
    IModuleConfigMan* module = GetModuleConfigMan();
    IPLaySettingMan* settings = GetPlaySettingMan();
    const int windows = settings ? (settings->*current)() : 0;
    for (const auto& item : kLayoutItems) {
        if (module && (module->*allowed)(item.windows)) {
            SetMenuItemText(popup, item.id, Checked(item.windows == windows),
                            GetLayoutText(static_cast<uint32_t>(item.windows)));
        } else {
            popup->DeleteMenu(item.id, MF_BYCOMMAND);
        }
    }
}

// The group items of a server tree; the live tree adds the firmware update, playback the download.
void LabelGroupItem(CMenu* popup) {
    SetMenuItemKey(popup, 32815, 0, IDS_PLAY);
    SetMenuItemKey(popup, 32797, 0, IDS_APPEND);
    SetMenuItemKey(popup, 32798, 0, IDS_REPLACE);
    SetMenuItemKey(popup, 32799, 0, IDS_CLOSE);
}

// The server items of both trees. A sub-server can neither be logged out nor stored for automatic
// login; a top-level server offers to store or to forget its entry, whichever applies.
void LabelServerItem(CMenu* popup, uint32_t server) {
    // Both facts are settled before any item is touched. The stored entry is looked up only for a
    // top-level server, and without a server manager the server counts as top-level. Of 32847 and
    // 32848 a top-level server keeps exactly one, while a sub-server loses both along with the
    // logout item 32795.
    IServerKernelMan* servers = GetServerKernelMan();
    const bool sub = servers && servers->GetParentServerFromServer(server) != 0;
    const bool stored = !sub && FindServerSettingOfServer(server) != 0;
    SetMenuItemKey(popup, 32814, 0, IDS_PLAY);
    SetMenuItemKey(popup, 32791, 0, IDS_APPEND);
    SetMenuItemKey(popup, 32792, 0, IDS_REPLACE);
    SetMenuItemKey(popup, 32793, 0, IDS_CLOSE);
    SetMenuItemKey(popup, 40099, 0, IDS_DOWNLOAD);
    SetMenuItemKey(popup, 32794, 0, IDS_REFRESH);
    SetMenuItemKey(popup, 32795, 0, IDS_LOGOUT);
    SetMenuItemKey(popup, 32821, 0, IDS_INFO);
    SetMenuItemKey(popup, 32847, 0, IDS_AUTOLOGINSERVER_APPEND);
    SetMenuItemKey(popup, 32848, 0, IDS_AUTOLOGINSERVER_REMOVE);
    ShowIf(popup, 32795, !sub);
    ShowIf(popup, 32847, !sub && !stored);
    ShowIf(popup, 32848, !sub && stored);
}

// What the camera item menus depend on.
struct CameraFacts {
    bool downloading = false;
    bool shown = false;  // in a video window
    bool local = false;  // of the local server
};

// Takes the camera's state once, before the menu is built, so that every item of one opening is
// decided from the same answers. A missing manager leaves its fact false; the check on the camera
// manager also keeps IsCameraOfLocalServer from being called before that manager exists.
CameraFacts ReadCamera(uint32_t camera) {
    CameraFacts facts;
    IPBDownMan* downloads = GetPBDownMan();
    facts.downloading = downloads && downloads->IsDownloading(camera);
    facts.shown = IsInVideoWindow(camera);
    facts.local = GetCameraKernelMan() && IsCameraOfLocalServer(camera);
    return facts;
}

// The camera items of both trees; play and append where the caller allows them.
void LabelCameraItem(CMenu* popup, const CameraFacts& facts, bool play) {
    // The caller decides on play and append because the trees differ: live view refuses them for a
    // shown camera, while playback may still offer them. The other conditions hold for both trees.
    // Moving to a group needs a camera of the local server and at least one local group to move it
    // to.
    ICameraKernelListMan* list = GetCameraKernelListMan();
    SetMenuItemKey(popup, 32800, 0, IDS_PLAY);
    SetMenuItemKey(popup, 32816, 0, IDS_APPEND);
    SetMenuItemKey(popup, 32801, 0, IDS_CLOSE);
    SetMenuItemKey(popup, 40073, 0, IDS_LOGOUT);
    SetMenuItemKey(popup, 32813, 0, IDS_INFO);
    SetMenuItemKey(popup, 32818, 0, IDS_TITLE_DOWNLOAD_MANAGE);
    SetMenuItemKey(popup, 40076, 0, IDS_MOVEGROUP);
    ShowIf(popup, 32800, play);
    ShowIf(popup, 32816, play);
    ShowIf(popup, 32801, facts.shown);
    ShowIf(popup, 40073, facts.local);
    ShowIf(popup, 32818, facts.downloading);
    ShowIf(popup, 40076, facts.local && list && list->GetFirstLocalGroup() != 0);
}

// Devices of these kinds (type masked with 0xF00FFFFF) have no device test.
bool HasDeviceTest(uint32_t camera) {
    ICameraKernelMan* cameras = GetCameraKernelMan();
    // The mask clears bits 20 to 27, so types that differ only there count as the same kind:
    // 0x8010001C becomes 0x8000001C and has no device test. Without a camera manager the kind is
    // 0, which matches neither constant, so the answer is true.
    const uint32_t kind = cameras ? cameras->GetCameraType(camera) & 0xF00FFFFFu : 0;
    return kind != 0x8000001Cu && kind != 0x4000001Cu;
}

// Appends the channel sub-menu from what the camera reported before; the query refreshes it for
// the next opening.
void AppendChannels(CMenu* popup, uint32_t camera) {
    // The query comes before the early returns below, so it is sent even when no sub-menu can be
    // shown yet. That lets a camera with nothing reported so far offer its channels at a later
    // opening.
    if (IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan()) {
        online->QueryCommand80000200(camera);
    }
    ICameraKernelMan* cameras = GetCameraKernelMan();
    uint32_t current = 0;
    uint32_t count = 0;
    if (!cameras || !cameras->GetChannelTypeInfo(camera, current, count)) {
        return;
    }
    // The limit is applied before the current channel is compared. A camera reporting 100 channels
    // with channel 70 current is cut to 64, and since 64 is less than 70 it gets no sub-menu,
    // rather than one without a check mark. A single channel leaves nothing to choose.
    count = std::min(count, kMostChannels);
    if (count <= 1 || count < current) {
        return;
    }
    const std::wstring title = GetLangText(IDS_CHANNELTYPE_SELECT);
    if (title.empty()) {
        return;
    }
    CMenu channels;
    if (!channels.CreatePopupMenu()) {
        return;
    }
    // Runs to count inclusive because entry 0 stands for all channels. With 4 channels and channel
    // 2 current it adds ids 40007 to 40011 and checks 40009. The owner gets the channel back by
    // subtracting 40007, so a caption that is empty skips its item without renumbering the rest.
    for (uint32_t i = 0; i <= count; ++i) {
        const std::wstring caption = i == 0 ? FormatLangTextNum1(IDS_CHANNELTYPE_ALL, count)
                                            : FormatLangTextNum1(IDS_CHANNELTYPE_ONE, i);
        if (!caption.empty()) {
            channels.AppendMenu(MF_STRING | Checked(i == current), kFirstChannelCommand + i, caption.c_str());
        }
    }
    // The pop-up now belongs to the menu and goes with it.
    popup->AppendMenu(MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(channels.Detach()), title.c_str());
}

// Login, auto-login and search always; log out all while a server is logged in, the download
// manager while downloads exist.
void LabelTreeBlank(CMenu* popup) {
    // Serves as the callback for the blank area of both the live and the playback tree. A missing
    // manager counts as having no servers or no downloads, so its item is removed.
    IServerKernelMan* servers = GetServerKernelMan();
    IPBDownMan* downloads = GetPBDownMan();
    SetMenuItemKey(popup, 32796, 0, IDS_TITLE_LOGIN);
    SetMenuItemKey(popup, 32787, 0, IDS_TITLE_AUTOLOGIN);
    SetMenuItemKey(popup, 32824, 0, IDS_TITLE_CAMERASEARCH);
    SetMenuItemKey(popup, 32839, 0, IDS_LOGOUTALL);
    SetMenuItemKey(popup, 32818, 0, IDS_TITLE_DOWNLOAD_MANAGE);
    // The top level holds a server exactly when any server is logged in.
    ShowIf(popup, 32839, servers && servers->GetServerCount() != 0);
    ShowIf(popup, 32818, downloads && downloads->GetCount() != 0);
}

// The search items: by camera or group name, checked for the mode of a search in force, and the
// clearing item only while there is a search text.
void LabelSearch(CMenu* popup, std::wstring (IPLaySettingMan::*filter)(int*), UINT byCamera, UINT byGroup,
                 UINT clear) {
    // The filter call returns the search text and writes the mode through its pointer, so it has
    // to run before mode is read. An empty text means that no search is in force: neither item is
    // checked then, although mode may be 0, the value for a camera name search.
    IPLaySettingMan* settings = GetPlaySettingMan();
    int mode = 0;
    const bool searching = settings && !(settings->*filter)(&mode).empty();
    SetMenuItemKey(popup, byCamera, Checked(searching && mode == 0), IDS_SEARCHCAMNAME);
    SetMenuItemKey(popup, byGroup, Checked(searching && mode == 1), IDS_SEARCHGRPNAME);
    SetMenuItemKey(popup, clear, 0, IDS_CLEARSEARCHCAMERA);
    ShowIf(popup, clear, searching);
}

// The local group's items; the download item only where playback can download.
void LabelLocalGroup(CMenu* popup, bool download) {
    // Both trees use the same pop-up of the resource for a local group, so the download item has
    // to be taken out here for live view instead of being absent from a separate menu.
    SetMenuItemKey(popup, 40077, 0, IDS_PLAY);
    SetMenuItemKey(popup, 40078, 0, IDS_APPEND);
    SetMenuItemKey(popup, 40079, 0, IDS_REPLACE);
    SetMenuItemKey(popup, 40080, 0, IDS_CLOSE);
    SetMenuItemKey(popup, 40082, 0, IDS_RENAMEGROUP);
    SetMenuItemKey(popup, 40081, 0, IDS_DELGROUP);
    SetMenuItemKey(popup, 40098, 0, IDS_DOWNLOAD);
    if (!download) {
        popup->DeleteMenu(40098, MF_BYCOMMAND);
    }
}

// Loads the resource, lets the caller prepare the pop-up, tracks it and destroys the copy.
void TrackPopup(int position, int x, int y, CWnd* owner, const std::function<void(CMenu*)>& prepare) {
    // The pop-up returned by GetSubMenu is part of the loaded menu and is valid only until
    // DestroyMenu, so a callback must not keep the pointer. The callback runs to its end before
    // the menu appears, so a changed state shows at the next opening, not in an open menu.
    CMenu menu;
    if (!menu.LoadMenu(kContextMenuResource)) {
        return;
    }
    if (CMenu* popup = menu.GetSubMenu(position)) {
        prepare(popup);
        // With flags 0 the call blocks until the menu closes, places its top left corner at the
        // given screen coordinates, and sends the choice to the owner as WM_COMMAND instead of
        // returning it.
        popup->TrackPopupMenu(0, x, y, owner);
    }
    menu.DestroyMenu();
}

}  // namespace

// ModifyMenu replaces text and state together, so flags of 0 leave the item enabled and unchecked,
// whatever the resource said. The mask lets only the grey and check bits through; a bit such as
// MF_POPUP would change how the id is read. The id is passed twice, to find the item and to keep
// its command. An id missing from the pop-up changes nothing, so shared helpers can name items
// that only one menu has.
void SetMenuItemText(CMenu* popup, UINT id, UINT flags, const std::wstring& text) {
    popup->ModifyMenu(id, MF_BYCOMMAND | MF_STRING | (flags & (MF_GRAYED | MF_CHECKED)), id, text.c_str());
}

void SetMenuItemKey(CMenu* popup, UINT id, UINT flags, const std::wstring& key) {
    SetMenuItemText(popup, id, flags, GetLangText(key));
}

void ShowCameraSearchMenu(int x, int y, CWnd* owner) {
    TrackPopup(kCameraSearch, x, y, owner, [](CMenu* popup) { SetMenuItemKey(popup, 32796, 0, IDS_LOGIN); });
}

void ShowLocalPlaybackRootMenu(int x, int y, CWnd* owner) {
    TrackPopup(kLocalPlaybackRoot, x, y, owner, [](CMenu* popup) {
        SetMenuItemKey(popup, 32817, 0, IDS_PLAY);
        SetMenuItemKey(popup, 32802, 0, IDS_APPEND);
        SetMenuItemKey(popup, 32803, 0, IDS_CLOSE);
        popup->DeleteMenu(32804, MF_BYCOMMAND);
    });
}

void ShowLocalPlaybackBlankMenu(int x, int y, CWnd* owner) {
    TrackPopup(kLocalPlaybackBlank, x, y, owner,
               [](CMenu* popup) { SetMenuItemKey(popup, 32805, 0, IDS_PBLOCALPATH); });
}

void ShowMicModeMenu(int x, int y, CWnd* owner) {
    TrackPopup(kMicMode, x, y, owner, [](CMenu* popup) {
        IPLaySettingMan* settings = GetPlaySettingMan();
        // The fallback of -1 matches none of the three modes, so no item is checked when there is
        // no settings manager. A fallback of 0 would show the microphone as closed.
        const int mode = settings ? settings->GetPlayMic() : -1;
        SetMenuItemKey(popup, 32833, Checked(mode == 1), IDS_MICSINGLE);
        SetMenuItemKey(popup, 32834, Checked(mode == 2), IDS_MICMULTI);
        SetMenuItemKey(popup, 32835, Checked(mode == 0), IDS_MICCLOSE);
    });
}

void ShowPresetLayoutMenu(int x, int y, CWnd* owner) {
    TrackPopup(kPresetLayout, x, y, owner, [](CMenu* popup) {
        IPresetLayoutMan* presets = GetPresetLayoutMan();
        // Start and stop act as a pair: the one in force is checked and greyed, so that only the
        // opposite can be chosen. Without a manager the automatic change counts as stopped.
        const bool automatic = presets && presets->GetAutoEnable();
        SetMenuItemKey(popup, 32850, 0, IDS_TITLE_PRESETLAYOUT);
        SetMenuItemKey(popup, 32851, automatic ? MF_CHECKED | MF_GRAYED : 0, IDS_START_PRESETLAYOUT);
        SetMenuItemKey(popup, 32852, automatic ? 0 : MF_CHECKED | MF_GRAYED, IDS_STOP_PRESETLAYOUT);
        for (int n = 1; n <= 32; ++n) {
            // Preset n has the command 32860 + n, so presets 1 to 32 take 32861 to 32892. Each is
            // captioned first and then removed if no layout is stored under its number; the
            // remaining ones keep their ids, so gaps in the numbering do no harm.
            const UINT id = 32860 + static_cast<UINT>(n);
            SetMenuItemText(popup, id, 0, GetPresetLayoutName(n));
            ShowIf(popup, id, presets && presets->HasPresetLayout(n));
        }
    });
}

void ShowRealtimeGroupMenu(int x, int y, CWnd* owner, uint32_t) {
    TrackPopup(kLocalGroup, x, y, owner, [](CMenu* popup) { LabelLocalGroup(popup, false); });
}

void ShowPlaybackGroupMenu(int x, int y, CWnd* owner, uint32_t) {
    TrackPopup(kLocalGroup, x, y, owner, [](CMenu* popup) { LabelLocalGroup(popup, true); });
}

void ShowPlaybackRootMenu(int x, int y, CWnd* owner) {
    TrackPopup(kPlaybackRoot, x, y, owner, [](CMenu* popup) {
        SetMenuItemKey(popup, 32825, 0, IDS_PLAY);
        SetMenuItemKey(popup, 32826, 0, IDS_APPEND);
        SetMenuItemKey(popup, 32827, 0, IDS_REPLACE);
        SetMenuItemKey(popup, 32828, 0, IDS_CLOSE);
        SetMenuItemKey(popup, 40097, 0, IDS_DOWNLOAD);
        SetMenuItemKey(popup, 32829, 0, IDS_REFRESH);
        SetMenuItemKey(popup, 32830, 0, IDS_LOGOUT);
        SetMenuItemKey(popup, 40075, 0, IDS_NEWGROUP);
    });
}

void ShowLocalPlaybackCameraMenu(int x, int y, CWnd* owner, uint32_t camera) {
    TrackPopup(kPlaybackLocalCamera, x, y, owner, [camera](CMenu* popup) {
        // A local recording offers either play and append or close, never both, according to
        // whether it already has a window.
        const bool shown = IsInVideoWindow(camera);
        SetMenuItemKey(popup, 32800, 0, IDS_PLAY);
        SetMenuItemKey(popup, 32816, 0, IDS_APPEND);
        SetMenuItemKey(popup, 32801, 0, IDS_CLOSE);
        ShowIf(popup, 32800, !shown);
        ShowIf(popup, 32816, !shown);
        ShowIf(popup, 32801, shown);
    });
}

void ShowMainToolsMenu(int x, int y, CWnd* owner) {
    TrackPopup(kMainTools, x, y, owner, [](CMenu* popup) {
        const bool live = PlayMode() == kLiveView;
        SetMenuItemKey(popup, 32784, 0, IDS_TITLE_LOCALSETTING);
        SetMenuItemKey(popup, 32787, 0, IDS_TITLE_AUTOLOGIN);
        SetMenuItemKey(popup, 32824, 0, IDS_TITLE_CAMERASEARCH);
        SetMenuItemKey(popup, 32818, 0, IDS_TITLE_DOWNLOAD_MANAGE);
        SetMenuItemKey(popup, 32832, 0, IDS_TITLE_IMAGEUPDATE);
        SetMenuItemKey(popup, 32850, 0, IDS_TITLE_PRESETLAYOUT);
        SetMenuItemKey(popup, 40001, 0, IDS_TITLE_USERCONFIG);
        SetMenuItemKey(popup, 32785, 0, IDS_TITLE_AVICONVERTER);
        SetMenuItemKey(popup, 32786, 0, IDS_TITLE_RECORDSEARCH);
        SetMenuItemKey(popup, 32844, 0, IDS_TITLE_HOTKEY);
        // The image update needs live view as well as the module's permission, whereas the live
        // tree's menus ask for the permission alone, since they belong to live view anyway.
        ShowIf(popup, 32832, live && ImageUpdate());
        ShowIf(popup, 32850, live);
        // These items are dropped in every play mode, so they need no captions.
        for (UINT id : {32823u, 32831u, 32822u, 32836u, 40006u, 40074u, 40105u, 40106u}) {
            popup->DeleteMenu(id, MF_BYCOMMAND);
        }
    });
}

void ShowRealtimeLayoutMenu(int x, int y, CWnd* owner) {
    TrackPopup(kRealtimeLayout, x, y, owner, [](CMenu* popup) {
        LabelLayouts(popup, &IModuleConfigMan::IsRTLayoutAllowed, &IPLaySettingMan::GetRTLayout);
    });
}

void ShowPlaybackLayoutMenu(int x, int y, CWnd* owner) {
    TrackPopup(kPlaybackLayout, x, y, owner, [](CMenu* popup) {
        LabelLayouts(popup, &IModuleConfigMan::IsPBTeleLayoutAllowed, &IPLaySettingMan::GetPBLayout);
    });
}

void ShowLocalPlaybackLayoutMenu(int x, int y, CWnd* owner) {
    TrackPopup(kLocalPlaybackLayout, x, y, owner, [](CMenu* popup) {
        LabelLayouts(popup, &IModuleConfigMan::IsPBLocalLayoutAllowed, &IPLaySettingMan::GetPBLocalLayout);
    });
}

void ShowRealtimeGroupItemMenu(int x, int y, CWnd* owner, uint32_t) {
    TrackPopup(kRealtimeGroupItem, x, y, owner, [](CMenu* popup) {
        LabelGroupItem(popup);
        SetMenuItemKey(popup, 32832, 0, IDS_TITLE_IMAGEUPDATE);
        ShowIf(popup, 32832, ImageUpdate());
    });
}

void ShowPlaybackGroupItemMenu(int x, int y, CWnd* owner, uint32_t) {
    TrackPopup(kPlaybackGroupItem, x, y, owner, [](CMenu* popup) {
        LabelGroupItem(popup);
        SetMenuItemKey(popup, 40096, 0, IDS_DOWNLOAD);
    });
}

void ShowRealtimeBlankMenu(int x, int y, CWnd* owner) {
    TrackPopup(kRealtimeBlank, x, y, owner, LabelTreeBlank);
}

void ShowPlaybackBlankMenu(int x, int y, CWnd* owner) {
    TrackPopup(kPlaybackBlank, x, y, owner, LabelTreeBlank);
}

void ShowRealtimeRootMenu(int x, int y, CWnd* owner) {
    TrackPopup(kRealtimeRoot, x, y, owner, [](CMenu* popup) {
        SetMenuItemKey(popup, 32825, 0, IDS_PLAY);
        SetMenuItemKey(popup, 32826, 0, IDS_APPEND);
        SetMenuItemKey(popup, 32827, 0, IDS_REPLACE);
        SetMenuItemKey(popup, 32828, 0, IDS_CLOSE);
        SetMenuItemKey(popup, 32829, 0, IDS_REFRESH);
        SetMenuItemKey(popup, 32830, 0, IDS_LOGOUT);
        SetMenuItemKey(popup, 32832, 0, IDS_TITLE_IMAGEUPDATE);
        SetMenuItemKey(popup, 40075, 0, IDS_NEWGROUP);
        ShowIf(popup, 32832, ImageUpdate());
    });
}

void ShowRealtimeFilterMenu(int x, int y, CWnd* owner) {
    TrackPopup(kRealtimeFilter, x, y, owner, [](CMenu* popup) {
        IPLaySettingMan* settings = GetPlaySettingMan();
        IConfigSettingMan* config = GetConfigSettingMan();
        // The alarm filter is offered while either alarm setting is on. If the stored type is
        // still 4 after both were switched off, its item is about to be removed, so the menu
        // checks "all cameras" instead. Only the local copy changes; the stored setting is left
        // alone.
        const bool alarms = config && (config->GetAlarmMotion() != 0 || config->GetAlarmPlat() != 0);
        int type = settings ? settings->GetRTShowType() : 0;
        if (type == 4 && !alarms) {
            type = 0;
        }
        SetMenuItemKey(popup, 40083, Checked(type == 0), IDS_ALLCAMERALIST);
        SetMenuItemKey(popup, 40084, Checked(type == 1), IDS_ONLINECAMONLY);
        SetMenuItemKey(popup, 40100, Checked(type == 4), IDS_ALARMCAMONLY);
        SetMenuItemKey(popup, 40085, Checked(type == 2), IDS_OFLINECAMONLY);
        SetMenuItemKey(popup, 40095, Checked(type == 3), IDS_DCTIVECAMONLY);
        ShowIf(popup, 40100, alarms);
    });
}

void ShowPlaybackFilterMenu(int x, int y, CWnd* owner) {
    TrackPopup(kPlaybackFilter, x, y, owner, [](CMenu* popup) {
        IPLaySettingMan* settings = GetPlaySettingMan();
        const int type = settings ? settings->GetPBShowType() : 0;
        SetMenuItemKey(popup, 40086, Checked(type == 0), IDS_ALLCAMERALIST);
        SetMenuItemKey(popup, 40087, Checked(type == 1), IDS_ACTIVECAMONLY);
        SetMenuItemKey(popup, 40088, Checked(type == 2), IDS_DCTIVECAMONLY);
    });
}

void ShowRealtimeSearchMenu(int x, int y, CWnd* owner) {
    TrackPopup(kRealtimeSearch, x, y, owner, [](CMenu* popup) {
        LabelSearch(popup, &IPLaySettingMan::GetRTShowFilter, 40089, 40090, 40093);
    });
}

void ShowPlaybackSearchMenu(int x, int y, CWnd* owner) {
    TrackPopup(kPlaybackSearch, x, y, owner, [](CMenu* popup) {
        LabelSearch(popup, &IPLaySettingMan::GetPBShowFilter, 40091, 40092, 40094);
    });
}

void ShowRealtimeServerItemMenu(int x, int y, CWnd* owner, uint32_t server) {
    TrackPopup(kRealtimeServerItem, x, y, owner, [server](CMenu* popup) {
        LabelServerItem(popup, server);
        SetMenuItemKey(popup, 32832, 0, IDS_TITLE_IMAGEUPDATE);
        ShowIf(popup, 32832, ImageUpdate());
    });
}

void ShowPlaybackServerItemMenu(int x, int y, CWnd* owner, uint32_t server) {
    TrackPopup(kPlaybackServerItem, x, y, owner, [server](CMenu* popup) { LabelServerItem(popup, server); });
}

void ShowRealtimeCameraItemMenu(int x, int y, CWnd* owner, uint32_t camera) {
    TrackPopup(kRealtimeCameraItem, x, y, owner, [camera](CMenu* popup) {
        const CameraFacts facts = ReadCamera(camera);
        ICameraKernelMan* cameras = GetCameraKernelMan();
        std::wstring debugInfo;
        if (cameras) {
            cameras->GetCameraDebugInfo(debugInfo, camera);
        }
        // Play and append need a camera that is neither downloading nor in a window. Unlike
        // playback, live view has no second source that would make playing a shown camera again
        // useful.
        LabelCameraItem(popup, facts, !facts.downloading && !facts.shown);
        SetMenuItemKey(popup, 40111, 0, IDS_DEBUGINFO);
        ShowIf(popup, 40111, !debugInfo.empty());
    });
}

void ShowPlaybackCameraItemMenu(int x, int y, CWnd* owner, uint32_t camera) {
    TrackPopup(kPlaybackCameraItem, x, y, owner, [camera](CMenu* popup) {
        const CameraFacts facts = ReadCamera(camera);
        IPBMediaKernelMan* media = GetPBMediaKernelMan();
        IPLaySettingMan* settings = GetPlaySettingMan();
        // A shown camera opened with another source than the current setting can be played again.
        const bool otherSource =
            media && settings && media->GetPlaySource(camera) != settings->GetPBPlaySource();
        // For example, a camera shown from source 1 while the setting is 2 keeps play and append
        // beside close. If either manager is missing, the sources count as equal and a shown
        // camera cannot be played again. A running download rules out playing in every case.
        LabelCameraItem(popup, facts, !facts.downloading && (!facts.shown || otherSource));
        SetMenuItemKey(popup, 32812, 0, IDS_DOWNLOAD);
        // Stricter than play: a camera in a window cannot be downloaded from this menu, even if
        // its source differs from the setting.
        ShowIf(popup, 32812, !facts.downloading && !facts.shown);
    });
}

void ShowAutoLoginItemMenu(int x, int y, CWnd* owner, uint32_t entry) {
    TrackPopup(kAutoLoginItem, x, y, owner, [entry](CMenu* popup) {
        // The entry is a stored login, not a server, so its server has to be looked up; 0 means
        // that it is not logged in. Login and logout exclude each other.
        const bool loggedIn = FindServerOfServerSetting(entry) != 0;
        SetMenuItemKey(popup, 32796, 0, IDS_LOGIN);
        SetMenuItemKey(popup, 32795, 0, IDS_LOGOUT);
        SetMenuItemKey(popup, 32790, 0, IDS_CHANGEPASS);
        SetMenuItemKey(popup, 32789, 0, IDS_DELETE);
        ShowIf(popup, 32796, !loggedIn);
        ShowIf(popup, 32795, loggedIn);
    });
}

void ShowAutoLoginListMenu(int x, int y, CWnd* owner) {
    TrackPopup(kAutoLoginList, x, y, owner, [](CMenu* popup) {
        IServerSettingMan* entries = GetServerSettingMan();
        const bool any = entries && entries->GetFirstServerSetting() != 0;
        SetMenuItemKey(popup, 32788, 0, IDS_ADD);
        SetMenuItemKey(popup, 32810, 0, IDS_SELECTALL);
        SetMenuItemKey(popup, 32811, 0, IDS_UNSELECTALL);
        SetMenuItemKey(popup, 32838, 0, IDS_LOGINALL);
        SetMenuItemKey(popup, 32839, 0, IDS_LOGOUTALL);
        SetMenuItemKey(popup, 32840, 0, IDS_DELETEALL);
        // These commands act on existing entries, so an empty list leaves only the item for adding
        // one.
        for (UINT id : {32810u, 32811u, 32838u, 32839u, 32840u}) {
            ShowIf(popup, id, any);
        }
    });
}

void ShowVideoPaneMenu(int x, int y, CWnd* owner, uint32_t camera) {
    TrackPopup(kVideoPane, x, y, owner, [camera](CMenu* popup) {
        IVideoSessionMan* sessions = GetVideoSessionMan();
        ITelvaneMan* app = GetTelvaneMan();
        const int mode = PlayMode();
        const bool live = mode == kLiveView;
        const bool shown = sessions && sessions->IsSessionShown(camera);
        const bool full = app && app->IsSessionFull() != 0;
        const bool mirrored = sessions && sessions->IsMirrored(camera);
        const bool flipped = sessions && sessions->IsFlipped(camera);
        // Local recordings belong to the operator: no server decides their rights.
        bool snapshot = true;
        // The rights start as granted and are replaced by the server's answers in every mode but
        // local playback. That includes mode 0, so a missing mode manager does not skip the rights
        // checks.
        bool record = true;
        bool autoRecording = false;
        if (mode != kLocalPlayback) {
            IAutoRecordMan* autoRecord = GetAutoRecordMan();
            snapshot = HasSnapshotRight(camera);
            record = HasRecordRight(camera);
            autoRecording = autoRecord && autoRecord->IsAutoRecording(camera);
        }
        // Two ways of withholding an item are used here: one that only lacks a shown session stays
        // in place but grey, while one that does not fit the play mode is removed further down.
        const UINT greyUnlessShown = shown ? 0 : MF_GRAYED;
        // Needs both a shown session and the right. In local playback the right is always true, so
        // only the session counts.
        SetMenuItemKey(popup, 32806, shown && snapshot ? 0 : MF_GRAYED, IDS_SNAP);
        SetMenuItemKey(popup, 32809, greyUnlessShown, full ? IDS_EXIT_FULLSCREEN : IDS_FULLSCREEN);
        SetMenuItemKey(popup, 32801, 0, IDS_CLOSE);
        SetMenuItemKey(popup, 32813, 0, IDS_INFO);
        SetMenuItemKey(popup, 40005, greyUnlessShown, IDS_CTLDO);
        SetMenuItemKey(popup, 32808, greyUnlessShown | Checked(mirrored), IDS_MIRROR);
        SetMenuItemKey(popup, 32807, greyUnlessShown | Checked(flipped), IDS_FLIP);
        SetMenuItemKey(popup, 40004, shown && record ? 0 : MF_GRAYED,
                       autoRecording ? IDS_KEEPRECORD : IDS_AUTORECORD);
        SetMenuItemKey(popup, 40109, 0, IDS_ALARMDEAL);
        ShowIf(popup, 32813, mode != kLocalPlayback);
        ShowIf(popup, 40005, live);
        ShowIf(popup, 40004, live);
        ShowIf(popup, 40109, live);
        ShowIf(popup, 40107, live && HasDeviceTest(camera));
        for (UINT id : {40110u, 32849u, 32820u, 40104u}) {
            popup->DeleteMenu(id, MF_BYCOMMAND);
        }
        // Comes last so that the channel sub-menu ends up at the bottom of the menu, below the
        // items that were kept.
        if (live) {
            AppendChannels(popup, camera);
        }
    });
}
