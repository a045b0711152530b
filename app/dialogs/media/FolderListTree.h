#pragma once
// A set of folders, equal without regard to letter case, shown as one root item each in a tree:
// the folder picker adds one, the selection deletes one. The set keeps the spelling met first.
#include <set>
#include <string>
#include <vector>

#include "app/model/settings/WStrNoCaseLess.h"
#include "platform/ui/treectrl.h"

class CFolderListTree {
public:
    using FolderSet = std::set<std::wstring, WStrNoCaseLess>;

    // Empty texts name no folder and are left out.
    explicit CFolderListTree(const std::vector<std::wstring>& folders);

    // Shows the set in the tree, in the set's order, with the first folder selected.
    void Fill(CTreeCtrl* tree);
    // The picker starts at the first item of the tree; a new folder goes to the end of the tree and
    // is selected when nothing is. False when cancelled or listed already.
    bool AddFromPicker(HWND owner, const std::wstring& title);
    // Forgets the selected folder; false without a selection.
    bool DeleteSelected();

    const FolderSet& Folders() const { return m_folders; }
    std::vector<std::wstring> GetPaths() const { return {m_folders.begin(), m_folders.end()}; }

private:
    void AppendItem(const std::wstring& folder);

    FolderSet m_folders;
    CTreeCtrl* m_tree = nullptr;
};
