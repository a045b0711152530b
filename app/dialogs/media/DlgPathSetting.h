#pragma once
// Edits a list of folders (the AVI conversion's sources, the folders of local recordings): the
// caller builds it with the current list, runs it and, after OK, stores GetPaths itself.
#include <string>
#include <vector>

#include "app/dialogs/media/FolderListTree.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkStatic.h"
#include "platform/ui/treectrl.h"

class CDlgPathSetting : public CDialogPopup {
public:
    static constexpr UINT kTemplate = 152;
    CDlgPathSetting(const std::vector<std::wstring>& folders, CWnd* parent);

    // The folders in case-insensitive order, whatever order they were added in.
    std::vector<std::wstring> GetPaths() const { return m_folders.GetPaths(); }

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnMove(int x, int y) override;
    void OnDestroy() override;

    CTreeCtrl& GetTree() { return m_tree; }

private:
    CFolderListTree m_folders;
    CTreeCtrl m_tree;
    CZkStaticText m_label;
    CZkButtonST m_buttons[5];
};
