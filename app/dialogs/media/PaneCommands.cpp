/*
 * Reaches the main window and the list-refresh service through their global getters and does
 * nothing when the one it needs is null.
 */
#include "app/dialogs/media/PaneCommands.h"

#include "app/core/AppWindows.h"
#include "app/core/InitializeMan.h"
#include "app/model/servers/IListRefreshMan.h"
#include "platform/ui/uitypes.h"
#include "platform/winmsg.h"

HWND GetProgramMainWindow() {
    IAppWindows* windows = GetAppWindows();
    return windows != nullptr ? windows->GetMainWindow() : nullptr;
}

void SendCloseToMainWindow() {
    if (HWND main = GetProgramMainWindow())
        SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void RegisterPaneList(CWnd* list) {
    // The main window's handle, cast to an integer, goes along here and on unregistering, so both
    // calls name the same window.
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RegisterList(reinterpret_cast<uintptr_t>(GetProgramMainWindow()), list);
}

void UnregisterPaneList(CWnd* list) {
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->UnregisterList(reinterpret_cast<uintptr_t>(GetProgramMainWindow()), list);
}
