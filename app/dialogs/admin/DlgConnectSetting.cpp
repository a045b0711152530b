/*
 * Shows the stored connect type as one of two checked buttons and writes the choice back when the
 * user confirms; closing any other way leaves the setting untouched.
 */
#include "app/dialogs/admin/DlgConnectSetting.h"

#include "app/core/InitializeMan.h"
#include "app/model/settings/IConfigSettingMan.h"

namespace {

constexpr int kTCP = 2798;
constexpr int kUDP = 2799;

}  // namespace

CDlgConnectSetting::CDlgConnectSetting(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CDlgConnectSetting::OnInitDialog() {
    CDialog::OnInitDialog();
    // A stored value other than 1 or 2 leaves both buttons unchecked.
    if (IConfigSettingMan* config = GetConfigSettingMan()) {
        CheckDlgButton(kTCP, config->GetConnectType() == 1 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(kUDP, config->GetConnectType() == 2 ? BST_CHECKED : BST_UNCHECKED);
    }
    return TRUE;
}

void CDlgConnectSetting::OnOK() {
    if (IConfigSettingMan* config = GetConfigSettingMan()) {
        if (IsDlgButtonChecked(kTCP) == BST_CHECKED)
            config->SetConnectType(1);
        else if (IsDlgButtonChecked(kUDP) == BST_CHECKED)
            config->SetConnectType(2);
    }
    CDialog::OnOK();
}
