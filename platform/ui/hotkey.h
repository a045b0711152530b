#pragma once
// Hot keys: application-wide key combinations that post WM_HOTKEY (wParam the id, lParam the
// modifiers in the low word and the virtual key in the high word) to the registering window, any
// window of the platform queue included, while the program has the keyboard focus.
#include "platform/ui/uiexport.h"
#include "platform/ui/uitypes.h"

#define MOD_ALT 0x0001
#define MOD_CONTROL 0x0002
#define MOD_SHIFT 0x0004
#define MOD_NOREPEAT 0x4000
#define ERROR_HOTKEY_ALREADY_REGISTERED 1409L
#define ERROR_HOTKEY_NOT_REGISTERED 1419L

// Fails with ERROR_HOTKEY_ALREADY_REGISTERED when another registration holds the combination;
// registering an id again for the same window replaces its combination.
ZUI_API BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
ZUI_API BOOL UnregisterHotKey(HWND hwnd, int id);
