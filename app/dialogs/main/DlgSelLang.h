#pragma once
// The choice of the interface language among those with a picture in the skin; the choice is
// written to "LangID.ini" and takes effect at the next start.
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgSelLang : public CDialogPopup {
public:
    explicit CDlgSelLang(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The language ids of the list, in list order, and the selected one (-1 for none).
    int GetLanguageCount() const { return m_list.GetCount(); }
    int GetLanguageId(int index) const { return static_cast<int>(m_list.GetItemData(index)); }
    int GetSelectedIndex() const { return m_list.GetCurSel(); }

private:
    void FillList();

    CZkStaticText m_prompt;
    CZkButtonST m_close;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkPicComboBox m_list;
};
