#pragma once
// The about box: the product's name, legal text and version.
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgAbout : public CDialogPopup {
public:
    explicit CDlgAbout(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CZkButtonST m_close;
    CZkButtonST m_ok;
    CZkStaticText m_statics[6];
};
