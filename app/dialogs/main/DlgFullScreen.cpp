/*
 * Fills a host pane with the empty-video colour and, on cancel, sends the main window a close
 * instead of calling the base handler.
 */
#include "app/dialogs/main/DlgFullScreen.h"

#include "app/dialogs/media/PaneCommands.h"

namespace {
constexpr UINT kFullScreenTemplateId = 162;
}

CDlgFullScreen::CDlgFullScreen(CWnd* parent) : CDialogChild(kFullScreenTemplateId, parent) {}

void CDlgFullScreen::OnCancel() {
    SendCloseToMainWindow();
}

void CDlgFullScreen::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kVideoAreaColour);
}
