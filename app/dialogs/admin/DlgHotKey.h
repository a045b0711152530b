#pragma once
// The hot keys of the main window's dialog-opening actions: one row per action with its key
// combination; a modifier with a letter or digit pressed on a selected row assigns it, Delete
// removes it. Every change is in force at once; the list is saved when the dialog closes.
#include "app/model/settings/IHotKeyMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "platform/ui/listctrl.h"

class CDlgHotKey : public CDialogPopup, public IHotKeySink {
public:
    explicit CDlgHotKey(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnMove(int x, int y) override;
    void OnDestroy() override;
    void OnHotKey(int id) override;

    // Whether the key, pressed now, was taken as an assignment or a removal.
    bool OnKeyDown(UINT virtualKey);
    CListCtrl& GetList() { return m_list; }

private:
    void InitList();
    void UpdateRow(int row);
    int GetSelectedRow() const;

    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
    CListCtrl m_list;
};
