/*
 * Answers questions about groups by key from two sources. Parent, child, sibling and count queries
 * go to the server tree, while id, type, flags and name come from the items registered in
 * m_groups. Adding or removing an item updates that map first and then notifies the observers.
 */
#include "serverman/group/GroupManage.h"

#include "serverman/ServerManInstImp.h"
#include "serverman/group/GroupItem.h"

namespace ServerMan {

uint32_t CGroupManage::GetGroupCount() {
    return m_inst->GetServerManTree()->GetGroupCount();
}

uint32_t CGroupManage::GetGroupID(uint32_t key) {
    IGroupItem* item = GetGroupItem(key);
    return item == nullptr ? 0 : item->GetGroupID();
}

uint32_t CGroupManage::GetParentServerFromGroup(uint32_t key) {
    return m_inst->GetServerManTree()->GetParentServerFromGroup(key);
}

// Falls back to the direct parent server when the tree reports no top server above it; 0 means the
// group has no parent server.
uint32_t CGroupManage::GetTopServerFromGroup(uint32_t key) {
    IServerManTree* tree = m_inst->GetServerManTree();
    uint32_t server = tree->GetParentServerFromGroup(key);
    if (server == 0)
        return 0;
    uint32_t top = tree->GetTopServer(server);
    return top != 0 ? top : server;
}

uint32_t CGroupManage::GetParentGroupFromGroup(uint32_t key) {
    return m_inst->GetServerManTree()->GetParentGroupFromGroup(key);
}

uint32_t CGroupManage::GetFirstChildGroupFromGroup(uint32_t key) {
    return m_inst->GetServerManTree()->GetFirstChildGroupFromGroup(key);
}

uint32_t CGroupManage::GetNextSibGroup(uint32_t key) {
    return m_inst->GetServerManTree()->GetNextSibGroup(key);
}
uint32_t CGroupManage::GetPrevSibGroup(uint32_t key) {
    return m_inst->GetServerManTree()->GetPrevSibGroup(key);
}

uint32_t CGroupManage::GetFirstChildCameraFromGroup(uint32_t key) {
    return m_inst->GetServerManTree()->GetFirstChildCameraFromGroup(key);
}

int32_t CGroupManage::GetGroupType(uint32_t key) {
    IGroupItem* item = GetGroupItem(key);
    return item == nullptr ? 0 : item->GetGroupType();
}

int32_t CGroupManage::GetGroupFlags(uint32_t key) {
    IGroupItem* item = GetGroupItem(key);
    return item == nullptr ? 0 : item->GetGroupFlags();
}

const wchar_t* CGroupManage::GetGroupName(uint32_t key) {
    IGroupItem* item = GetGroupItem(key);
    const wchar_t* name = item == nullptr ? nullptr : item->GetGroupName();
    // The fallback is a member string, so the returned pointer stays valid after the call.
    return name == nullptr ? m_emptyName.c_str() : name;
}

void CGroupManage::AddGroupItem(IGroupItem* item) {
    if (item == nullptr)
        return;
    // Stores the bare pointer; a second item with the same key replaces the first and is announced
    // again.
    m_groups[item->GetGroupKey()] = item;
    m_observable.OnGroupAppend(item->GetGroupKey());
}

IGroupItem* CGroupManage::GetGroupItem(uint32_t key) {
    auto it = m_groups.find(key);
    return key == 0 || it == m_groups.end() ? nullptr : it->second;
}

bool CGroupManage::SetGroupName(uint32_t key, const wchar_t* name) {
    IGroupItem* item = GetGroupItem(key);
    if (item == nullptr)
        return false;
    item->SetGroupName(name);
    // True means the item was found, not that its name changed: CGroupItem ignores this setter.
    return true;
}

void CGroupManage::OnGroupRemove(uint32_t key) {
    // Erased before the notification, so an observer that looks the key up gets null. The item
    // itself is not deleted here.
    m_groups.erase(key);
    m_observable.OnGroupRemove(key);
}

}  // namespace ServerMan
