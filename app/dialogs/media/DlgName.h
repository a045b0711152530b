#pragma once
// Asks for a local group's name; the caller fills title, label and name and reads the name back
// after IDOK.
#include <string>

#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgName : public CDialogPopup {
public:
    static constexpr UINT kTemplate = 190;
    explicit CDlgName(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // An empty name keeps the dialog open; any other text, spaces too, is taken as it is.
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    std::wstring m_title;
    std::wstring m_label;
    std::wstring m_name;

private:
    CZkStaticText m_labelText;
    CZkEditBase m_edit;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
};
