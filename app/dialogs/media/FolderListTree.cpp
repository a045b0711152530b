/*
 * Keeps a set of folders and a tree of root items in step: an addition enters the set first and
 * then the tree, a deletion reads the item's text and erases it from both. Fill attaches the tree,
 * and until then adding and deleting return false.
 */
#include "app/dialogs/media/FolderListTree.h"

#include "app/core/DialogFunctions.h"

CFolderListTree::CFolderListTree(const std::vector<std::wstring>& folders) {
    for (const std::wstring& folder : folders) {
        if (!folder.empty()) {
            m_folders.insert(folder);
        }
    }
}

void CFolderListTree::Fill(CTreeCtrl* tree) {
    m_tree = tree;
    for (const std::wstring& folder : m_folders) {
        AppendItem(folder);
    }
    m_tree->SelectItem(m_tree->GetRootItem());
}

void CFolderListTree::AppendItem(const std::wstring& folder) {
    const HTREEITEM item = m_tree->InsertItem(folder.c_str(), TVI_ROOT, TVI_LAST);
    if (!m_tree->GetSelectedItem()) {
        m_tree->SelectItem(item);
    }
}

bool CFolderListTree::AddFromPicker(HWND owner, const std::wstring& title) {
    if (!m_tree) {
        return false;
    }
    const HTREEITEM first = m_tree->GetRootItem();
    const std::wstring start = first ? m_tree->GetItemText(first) : std::wstring();
    const std::wstring folder = SelectFolderPath(owner, title, 0, start);
    // The insertion itself tells whether the folder is new, so C:\Video after c:\video leaves set
    // and tree as they were.
    if (folder.empty() || !m_folders.insert(folder).second) {
        return false;
    }
    AppendItem(folder);
    return true;
}

bool CFolderListTree::DeleteSelected() {
    const HTREEITEM item = m_tree ? m_tree->GetSelectedItem() : nullptr;
    if (!item) {
        return false;
    }
    // The text is the key in the set, so it is read while the item still exists.
    const std::wstring text = m_tree->GetItemText(item);
    m_tree->DeleteItem(item);
    m_folders.erase(text);
    return true;
}
