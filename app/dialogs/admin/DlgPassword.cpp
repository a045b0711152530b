/*
 * A modal prompt that copies the typed text into a member on OK and empties it on Cancel, so its
 * owner can read the result once the windows are gone.
 */
#include "app/dialogs/admin/DlgPassword.h"

#include "app/dialogs/admin/AdminDialogs.h"

namespace {

constexpr UINT kPasswordTemplateId = 165;
constexpr int kHeading = 2765;
constexpr int kLabel = 2514;
constexpr int kEdit = 2515;

}  // namespace

CDlgPassword::CDlgPassword(const std::wstring& caption, CWnd* parent)
    : CDialogPopup(kPasswordTemplateId, parent), m_caption(caption) {}

void CDlgPassword::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kHeading, m_heading);
    DDX_Control(dx, kLabel, m_label);
    DDX_Control(dx, kEdit, m_edit);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kCloseButtonId, m_close);
}

BOOL CDlgPassword::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    SetTitle(m_caption);
    SkinStatic(&m_heading);
    SkinStatic(&m_label);
    SkinEdit(&m_edit);
    for (CZkButtonST* button : {&m_ok, &m_cancel, &m_close})
        SkinButton(button, 4, 1);
    return TRUE;
}

void CDlgPassword::OnOK() {
    // Read before the base class ends the dialog, while the edit still exists.
    m_password = m_edit.GetWindowText();
    CDialogPopup::OnOK();
}

void CDlgPassword::OnCancel() {
    m_password.clear();
    CDialogPopup::OnCancel();
}

BOOL CDlgPassword::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The skin's own close button is caught here by its id; other commands go on to the base
    // class.
    if (LOWORD(wParam) == kCloseButtonId) {
        OnCloseButton(this);
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}
