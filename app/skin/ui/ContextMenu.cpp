#include "app/skin/ui/ContextMenu.h"

#include <functional>

#include "app/text/LangKeys.h"
#include "app/text/LangText.h"

namespace {

enum Popup { kCameraSearch = 18, kLocalPlaybackRoot = 15, kLocalPlaybackBlank = 16 };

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
