/*
 * Finds the main window through the application's window interface and sends it a system close
 * command, waiting until it is handled.
 */
#include "app/dialogs/main/PaneCommands.h"

#include "app/core/AppWindows.h"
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
