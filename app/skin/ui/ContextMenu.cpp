#include "app/skin/ui/ContextMenu.h"

#include <functional>

#include "app/core/AppFunctions.h"
#include "app/core/InitializeMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IModuleConfigMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"

namespace {

enum Popup {
    kMainTools = 0,
    kRealtimeLayout = 1,
    kPlaybackLayout = 2,
    kLocalPlaybackLayout = 3,
    kRealtimeGroupItem = 5,
    kPlaybackGroupItem = 8,
    kPlaybackLocalCamera = 10,
    kRealtimeBlank = 13,
    kPlaybackBlank = 14,
    kLocalPlaybackRoot = 15,
    kLocalPlaybackBlank = 16,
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

constexpr int kLiveView = 1;

// The layout items and the window count each stands for, in menu order.
constexpr struct {
    UINT id;
    int windows;
} kLayoutItems[] = {{32774, 1},  {32775, 4},  {32776, 6},  {32777, 8},  {32778, 9},  {32779, 16}, {40101, 20},
                    {40102, 24}, {40103, 25}, {32780, 28}, {32781, 36}, {32782, 49}, {32783, 64}};

UINT Checked(bool on) {
    return on ? MF_CHECKED : 0;
}

// Removes the item unless it is to be shown.
void ShowIf(CMenu* popup, UINT id, bool shown) {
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
    IVideoCameraMan* cameras = GetVideoCameraMan();
    return cameras && cameras->GetIndex(camera) >= 0;
}

bool ImageUpdate() {
    IModuleConfigMan* module = GetModuleConfigMan();
    return module && module->GetImageUpdate();
}

// Captions the allowed layouts, checks the current one and removes the others.
void LabelLayouts(CMenu* popup, bool (IModuleConfigMan::*allowed)(int), int (IPLaySettingMan::*current)()) {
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

// Login, auto-login and search always; log out all while a server is logged in, the download
// manager while downloads exist.
void LabelTreeBlank(CMenu* popup) {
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
    CMenu menu;
    if (!menu.LoadMenu(kContextMenuResource)) {
        return;
    }
    if (CMenu* popup = menu.GetSubMenu(position)) {
        prepare(popup);
        popup->TrackPopupMenu(0, x, y, owner);
    }
    menu.DestroyMenu();
}

}  // namespace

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
        const int mode = settings ? settings->GetPlayMic() : -1;
        SetMenuItemKey(popup, 32833, Checked(mode == 1), IDS_MICSINGLE);
        SetMenuItemKey(popup, 32834, Checked(mode == 2), IDS_MICMULTI);
        SetMenuItemKey(popup, 32835, Checked(mode == 0), IDS_MICCLOSE);
    });
}

void ShowPresetLayoutMenu(int x, int y, CWnd* owner) {
    TrackPopup(kPresetLayout, x, y, owner, [](CMenu* popup) {
        IPresetLayoutMan* presets = GetPresetLayoutMan();
        const bool automatic = presets && presets->GetAutoEnable();
        SetMenuItemKey(popup, 32850, 0, IDS_TITLE_PRESETLAYOUT);
        SetMenuItemKey(popup, 32851, automatic ? MF_CHECKED | MF_GRAYED : 0, IDS_START_PRESETLAYOUT);
        SetMenuItemKey(popup, 32852, automatic ? 0 : MF_CHECKED | MF_GRAYED, IDS_STOP_PRESETLAYOUT);
        for (int n = 1; n <= 32; ++n) {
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
        ShowIf(popup, 32832, live && ImageUpdate());
        ShowIf(popup, 32850, live);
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
