#pragma once
// What the panes of the main window share: Esc in any of them reaches the main window as its close
// system command, so it first leaves a full-screen mode and then asks to quit.
#include "platform/wintypes.h"

class CWnd;

// The running program's main window; null outside a run.
HWND GetProgramMainWindow();
// Sends WM_SYSCOMMAND with SC_CLOSE to the main window, when there is one.
void SendCloseToMainWindow();
// A pane's list kept fresh by the list-refresh service under the main window, and let go again.
void RegisterPaneList(CWnd* list);
void UnregisterPaneList(CWnd* list);
