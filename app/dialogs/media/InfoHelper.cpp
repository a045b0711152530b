/*
 * Keeps a model of numbered items in a map, linked to each other by id, and mirrors chosen ones
 * into a two-column tree control. Parents have to be added before their children. Showing an item
 * creates its node and stores the handle in the model, and value changes and hiding then go by
 * that handle. A null handle marks an item as hidden, so code that deletes an item's node must
 * also reset it.
 */
#include "app/dialogs/media/InfoHelper.h"

bool CInfoHelper::AddItem(uint32_t parent, uint32_t id) {
    // Refused before any link changes: relinking an existing id could close a cycle.
    if (id == 0 || m_items.count(id) != 0 || (parent != 0 && m_items.count(parent) == 0)) {
        return false;
    }
    InfoItem item;
    item.id = id;
    item.parent = parent;
    uint32_t& first = parent != 0 ? m_items[parent].firstChild : m_firstTop;
    uint32_t& last = parent != 0 ? m_items[parent].lastChild : m_lastTop;
    // With children 5 and 6 in place, adding 7 sets 7's previous to 6, 6's next to 7 and the
    // parent's last to 7, while first stays 5.
    item.prevSibling = last;
    if (last != 0) {
        m_items[last].nextSibling = id;
    }
    if (first == 0) {
        first = id;
    }
    last = id;
    m_items.emplace(id, item);
    return true;
}

InfoItem CInfoHelper::GetItem(uint32_t id) const {
    const auto it = m_items.find(id);
    return it != m_items.end() ? it->second : InfoItem{};
}

uint32_t CInfoHelper::GetLastChild(uint32_t parent) const {
    return parent != 0 ? GetItem(parent).lastChild : m_lastTop;
}

void CInfoHelper::InitColumns(const std::wstring& nameHeader, const std::wstring& valueHeader) {
    m_tree->GetTreeCtrl().ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_FULLROWSELECT);
    m_tree->SetFirstColumnMinWidth(16);
    CRect client;
    m_tree->GetClientRect(&client);
    m_tree->InsertColumn(0, nameHeader, 0, client.Width() / 2);
    // The value column alone is as wide as the client area: at 400 pixels the columns get 200 and
    // 400.
    m_tree->InsertColumn(1, valueHeader, 0, client.Width());
}

void CInfoHelper::ShowItem(uint32_t id, const std::wstring& name, const std::wstring& value) {
    const auto it = m_items.find(id);
    if (it == m_items.end()) {
        return;
    }
    InfoItem& item = it->second;
    const InfoItem parent = GetItem(item.parent);
    HTREEITEM parentNode = parent.treeItem ? parent.treeItem : TVI_ROOT;
    HTREEITEM after = TVI_FIRST;
    // Hidden siblings have no node to insert after, so the walk goes back to one that has: with 5
    // shown and 6 hidden, 7 goes after 5.
    for (uint32_t prev = item.prevSibling; prev != 0; prev = GetItem(prev).prevSibling) {
        if (HTREEITEM shown = GetItem(prev).treeItem) {
            after = shown;
            break;
        }
    }
    CTreeCtrl& tree = m_tree->GetTreeCtrl();
    HTREEITEM node = tree.InsertItem(L"", parentNode, after);
    if (!node) {
        return;
    }
    // The structure takes a non-const text pointer, so a local copy supplies it and outlives the
    // synchronous SendMessage.
    std::wstring text = name;
    TVITEMW change{};
    change.mask = TVIF_TEXT;
    change.hItem = node;
    change.pszText = text.data();
    tree.SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
    // Expanded now, so that children shown later are visible at once.
    HTREEITEM placeholder = tree.InsertItem(L"", node, TVI_LAST);
    tree.Expand(node, TVE_EXPAND);
    tree.DeleteItem(placeholder);
    item.treeItem = node;
    // Needs the handle stored just before: SetItemValue looks the item up again and ignores one
    // without a node.
    SetItemValue(id, value);
}

void CInfoHelper::SetItemValue(uint32_t id, const std::wstring& value) {
    const InfoItem item = GetItem(id);
    if (item.treeItem) {
        m_tree->SetItemText(item.treeItem, 1, value);
    }
}

bool CInfoHelper::IsItemShown(uint32_t id) const {
    return GetItem(id).treeItem != nullptr;
}

void CInfoHelper::HideItem(uint32_t id) {
    const auto it = m_items.find(id);
    if (it != m_items.end() && it->second.treeItem) {
        HideBelow(it->second);
    }
}

// Children first: one shown at the top level before its parent was shown has a node of its own.
void CInfoHelper::HideBelow(InfoItem& item) {
    for (uint32_t child = item.firstChild; child != 0;) {
        InfoItem& below = m_items[child];
        HideBelow(below);
        child = below.nextSibling;
    }
    // Deleting a node also deletes the nodes under it; those handles are already null by now, not
    // left dangling.
    if (item.treeItem) {
        m_tree->GetTreeCtrl().DeleteItem(item.treeItem);
        item.treeItem = nullptr;
    }
}

void CInfoHelper::ClearTree() {
    m_tree->GetTreeCtrl().DeleteAllItems();
    for (auto& [id, item] : m_items) {
        item.treeItem = nullptr;
    }
}

void AddInfoItems(CInfoHelper& info, uint32_t parent, std::initializer_list<InfoIdRun> runs) {
    for (const InfoIdRun& run : runs) {
        // The last id is included: a run of 3 to 5 adds 3, 4 and 5. A refused id is skipped and
        // the run goes on.
        for (uint32_t id = run.first; id <= run.last; ++id) {
            info.AddItem(parent, id);
        }
    }
}
