#pragma once
// The information dialogs' two-column trees (name and value): a fixed model of numbered items with
// parent and sibling links, put on screen and taken off one item at a time. Items appear in the
// order they were added, whatever the order in which a dialog shows them.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

#include "app/skin/ui/ColumnTreeCtrl.h"

// One item of the model; ids of 0 mean none.
struct InfoItem {
    uint32_t id = 0;
    uint32_t parent = 0;
    uint32_t prevSibling = 0;
    uint32_t nextSibling = 0;
    uint32_t firstChild = 0;
    uint32_t lastChild = 0;
    HTREEITEM treeItem = nullptr;  // null while hidden
};

class CInfoHelper {
public:
    explicit CInfoHelper(CColumnTreeCtrl* tree) : m_tree(tree) {}
    virtual ~CInfoHelper() = default;
    CInfoHelper(const CInfoHelper&) = delete;
    CInfoHelper& operator=(const CInfoHelper&) = delete;

    // Appends the item as the parent's last child (parent 0: the top level). Refused, with the model
    // unchanged, for id 0, an id already in the model or a parent that is not.
    bool AddItem(uint32_t parent, uint32_t id);
    // An empty record for an id without an item.
    InfoItem GetItem(uint32_t id) const;
    uint32_t GetLastChild(uint32_t parent) const;

    void InitColumns(const std::wstring& nameHeader, const std::wstring& valueHeader);
    // Under the parent's node when the parent is shown, else at the top level, after the nearest
    // earlier sibling that is shown.
    void ShowItem(uint32_t id, const std::wstring& name, const std::wstring& value);
    // Only while the item is shown; a hidden item's value is not remembered.
    void SetItemValue(uint32_t id, const std::wstring& value);
    bool IsItemShown(uint32_t id) const;
    // Takes the item and every shown item below it off the tree.
    void HideItem(uint32_t id);
    // Empties the tree; the model stays.
    void ClearTree();

private:
    void HideBelow(InfoItem& item);

    std::map<uint32_t, InfoItem> m_items;
    uint32_t m_firstTop = 0;
    uint32_t m_lastTop = 0;
    CColumnTreeCtrl* m_tree;
};

// Consecutive ids, first to last.
struct InfoIdRun {
    uint32_t first;
    uint32_t last;
};

// Adds every id of the runs, in order, under the parent.
void AddInfoItems(CInfoHelper& info, uint32_t parent, std::initializer_list<InfoIdRun> runs);

// The base of a dialog's information helper: the dialog's column tree and the model working on it.
class CInfoHelperEx {
public:
    explicit CInfoHelperEx(CColumnTreeCtrl* tree) : m_tree(tree), m_info(tree) {}
    virtual ~CInfoHelperEx() = default;
    CInfoHelperEx(const CInfoHelperEx&) = delete;
    CInfoHelperEx& operator=(const CInfoHelperEx&) = delete;

    // Builds the item structure; the dialog calls it once.
    virtual void Fill() = 0;
    CInfoHelper& GetInfoHelper() { return m_info; }

protected:
    CColumnTreeCtrl* m_tree;
    CInfoHelper m_info;
};
