// The dialogs' balloon and message boxes go through the application's own; apart from the rest of
// the bases so that a program linking the bases alone does not need them.
#include "app/core/AppFunctions.h"
#include "app/skin/ui/Balloon.h"
#include "app/skin/ui/DialogBase.h"

void CDialogBase::ShowBalloonTip(CWnd* control, const std::wstring& text, BOOL focus) {
    if (!control || !control->GetSafeHwnd()) {
        return;
    }
    if (focus) {
        control->SetFocus();
    }
    const CRect r = GetScreenRectOf(control);
    ShowBalloonAt((r.left + r.right) / 2, (r.top + r.bottom) / 2, text);
}

void CDialogBase::HideBalloonTip() {
    HideBalloonMessage();
}

int CDialogBase::MessageBox(const std::wstring& text, BOOL showCancel) {
    return ShowAppMessageBox(text, showCancel);
}

int CDialogBase::MessageBox(const std::wstring& text, const std::wstring& caption, BOOL showCancel) {
    return ShowMessageBox(text, caption, showCancel);
}
