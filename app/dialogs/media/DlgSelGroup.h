#pragma once
// Lets the operator pick a local group, or the top level (0), as the target of a camera move.
#include <cstdint>

#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkStatic.h"
#include "platform/ui/treectrl.h"

class CDlgSelGroup : public CDialogPopup {
public:
    static constexpr UINT kTemplate = 191;
    explicit CDlgSelGroup(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Without a selection the dialog stays open.
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The root (the top level, 0) and one child per local group, in list order.
    void FillGroupTree();

    uint32_t m_group = 0;
    CTreeCtrl m_tree;

private:
    CZkStaticText m_label;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
};
