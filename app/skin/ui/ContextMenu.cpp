#include "app/skin/ui/ContextMenu.h"

#include <functional>

#include "app/core/AppFunctions.h"
#include "app/core/InitializeMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"

namespace {

enum Popup {
    kPlaybackLocalCamera = 10,
    kLocalPlaybackRoot = 15,
    kLocalPlaybackBlank = 16,
    kCameraSearch = 18,
    kPlaybackRoot = 20,
    kMicMode = 21,
    kPresetLayout = 22,
    kLocalGroup = 23,
};

UINT Checked(bool on) {
    return on ? MF_CHECKED : 0;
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
        const int mode = GetPlaySettingMan()->GetPlayMic();
        SetMenuItemKey(popup, 32833, Checked(mode == 1), IDS_MICSINGLE);
        SetMenuItemKey(popup, 32834, Checked(mode == 2), IDS_MICMULTI);
        SetMenuItemKey(popup, 32835, Checked(mode == 0), IDS_MICCLOSE);
    });
}

void ShowPresetLayoutMenu(int x, int y, CWnd* owner) {
    TrackPopup(kPresetLayout, x, y, owner, [](CMenu* popup) {
        IPresetLayoutMan* presets = GetPresetLayoutMan();
        const bool automatic = presets->GetAutoEnable();
        SetMenuItemKey(popup, 32850, 0, IDS_TITLE_PRESETLAYOUT);
        SetMenuItemKey(popup, 32851, automatic ? MF_CHECKED | MF_GRAYED : 0, IDS_START_PRESETLAYOUT);
        SetMenuItemKey(popup, 32852, automatic ? 0 : MF_CHECKED | MF_GRAYED, IDS_STOP_PRESETLAYOUT);
        for (int n = 1; n <= 32; ++n) {
            const UINT id = 32860 + static_cast<UINT>(n);
            SetMenuItemText(popup, id, 0, GetPresetLayoutName(n));
            if (!presets->HasPresetLayout(n)) {
                popup->DeleteMenu(id, MF_BYCOMMAND);
            }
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
        const bool shown = GetVideoCameraMan()->GetIndex(camera) >= 0;
        SetMenuItemKey(popup, 32800, 0, IDS_PLAY);
        SetMenuItemKey(popup, 32816, 0, IDS_APPEND);
        SetMenuItemKey(popup, 32801, 0, IDS_CLOSE);
        if (shown) {
            popup->DeleteMenu(32800, MF_BYCOMMAND);
            popup->DeleteMenu(32816, MF_BYCOMMAND);
        } else {
            popup->DeleteMenu(32801, MF_BYCOMMAND);
        }
    });
}
