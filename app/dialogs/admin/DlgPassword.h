#pragma once
// Asks for the password of a camera found on the local network before it is logged in. It only
// collects the text; its owner tests it against the device and asks again while the test fails.
#include <string>

#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgPassword : public CDialogPopup {
public:
    CDlgPassword(const std::wstring& caption, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The text typed when the prompt ended with OK; empty after Cancel.
    const std::wstring& GetPassword() const { return m_password; }

private:
    std::wstring m_caption;
    std::wstring m_password;
    CZkStaticText m_heading;
    CZkStaticText m_label;
    CZkEditBase m_edit;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
};
