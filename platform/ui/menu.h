#pragma once
// Menus: from our resource XML ("menu_<id>.xml": <menu id=..> with <popup text=..>, <item id= text=
// checked="1" grayed="1"/> and <separator/>), changed by command or position, and tracked as pop-up
// menus whose choice reaches the owner as a posted WM_COMMAND (or the answer with TPM_RETURNCMD).
#include <functional>
#include <string>

#include "platform/ui/wnd.h"

class ZUI_API CMenu {
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    // A wrapper owned by the layer, valid while the menu lives.
    static CMenu* FromHandle(HMENU menu);
    BOOL Attach(HMENU menu);
    HMENU Detach();

    BOOL LoadMenu(UINT id);
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();

    CMenu* GetSubMenu(int position) const;
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    UINT GetMenuState(UINT item, UINT flags) const;
    int GetMenuString(UINT item, std::wstring& text, UINT flags) const;
    BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, LPCWSTR text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCWSTR text = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCWSTR text = nullptr);
    BOOL DeleteMenu(UINT position, UINT flags);
    BOOL RemoveMenu(UINT position, UINT flags);
    UINT CheckMenuItem(UINT item, UINT check);
    UINT EnableMenuItem(UINT item, UINT enable);
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);
};

ZUI_API HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
ZUI_API HMENU CreatePopupMenu();
ZUI_API HMENU CreateMenu();
ZUI_API BOOL DestroyMenu(HMENU menu);
ZUI_API HMENU GetSubMenu(HMENU menu, int position);
ZUI_API int GetMenuItemCount(HMENU menu);
ZUI_API UINT GetMenuItemID(HMENU menu, int position);
ZUI_API UINT GetMenuState(HMENU menu, UINT item, UINT flags);
ZUI_API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
ZUI_API BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
ZUI_API BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
ZUI_API BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
ZUI_API BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
ZUI_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
ZUI_API BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// The window's system menu, made on first use with the restore, move, size, minimise, maximise and
// close items; revert drops the window's changes and answers null. It goes with the window. A
// chosen item reaches the window as WM_SYSCOMMAND.
ZUI_API HMENU GetSystemMenu(HWND hwnd, BOOL revert);
ZUI_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

namespace zui {
// Test hook: a tracked menu is handed here instead of being shown; the answer is the chosen command
// id, 0 for a dismissed menu. An empty function removes it.
ZUI_API void SetMenuTrackHook(std::function<UINT(HMENU menu, UINT flags, int x, int y)> hook);
}  // namespace zui
