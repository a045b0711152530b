#pragma once
// The panels' context and button menus: each is one pop-up of menu resource 301, relabelled from
// language keys and tracked at a screen point for an owner, which receives the chosen item as
// WM_COMMAND.
#include <cstdint>
#include <string>

#include "platform/ui/menu.h"

constexpr UINT kContextMenuResource = 301;

// Replaces an item's caption (by command id), adding MF_GRAYED and/or MF_CHECKED from the flags.
void SetMenuItemText(CMenu* popup, UINT id, UINT flags, const std::wstring& text);
// The same with the text of a language key; a key without text gives an empty caption.
void SetMenuItemKey(CMenu* popup, UINT id, UINT flags, const std::wstring& key);

// Each opens its pop-up at the screen point for the owner; the key is the clicked item's where
// one is taken.
void ShowMainToolsMenu(int x, int y, CWnd* owner);
void ShowRealtimeLayoutMenu(int x, int y, CWnd* owner);
void ShowPlaybackLayoutMenu(int x, int y, CWnd* owner);
void ShowLocalPlaybackLayoutMenu(int x, int y, CWnd* owner);
void ShowRealtimeServerItemMenu(int x, int y, CWnd* owner, uint32_t server);
void ShowRealtimeGroupItemMenu(int x, int y, CWnd* owner, uint32_t group);
void ShowRealtimeCameraItemMenu(int x, int y, CWnd* owner, uint32_t camera);
void ShowRealtimeBlankMenu(int x, int y, CWnd* owner);
void ShowRealtimeRootMenu(int x, int y, CWnd* owner);
void ShowRealtimeGroupMenu(int x, int y, CWnd* owner, uint32_t group);
void ShowPlaybackServerItemMenu(int x, int y, CWnd* owner, uint32_t server);
void ShowPlaybackGroupItemMenu(int x, int y, CWnd* owner, uint32_t group);
void ShowPlaybackCameraItemMenu(int x, int y, CWnd* owner, uint32_t camera);
void ShowPlaybackBlankMenu(int x, int y, CWnd* owner);
void ShowPlaybackRootMenu(int x, int y, CWnd* owner);
void ShowPlaybackGroupMenu(int x, int y, CWnd* owner, uint32_t group);
void ShowLocalPlaybackRootMenu(int x, int y, CWnd* owner);
void ShowLocalPlaybackCameraMenu(int x, int y, CWnd* owner, uint32_t camera);
void ShowLocalPlaybackBlankMenu(int x, int y, CWnd* owner);
void ShowAutoLoginItemMenu(int x, int y, CWnd* owner, uint32_t entry);
void ShowAutoLoginListMenu(int x, int y, CWnd* owner);
void ShowCameraSearchMenu(int x, int y, CWnd* owner);
void ShowVideoPaneMenu(int x, int y, CWnd* owner, uint32_t camera);
void ShowMicModeMenu(int x, int y, CWnd* owner);
void ShowPresetLayoutMenu(int x, int y, CWnd* owner);
void ShowRealtimeFilterMenu(int x, int y, CWnd* owner);
void ShowPlaybackFilterMenu(int x, int y, CWnd* owner);
void ShowRealtimeSearchMenu(int x, int y, CWnd* owner);
void ShowPlaybackSearchMenu(int x, int y, CWnd* owner);
