/*
 * Holds one group's data and tells the sink, by key, when a list update really changes the name or
 * type.
 */
#include "serverman/group/GroupItem.h"

#include "serverman/ServerManInstImp.h"

namespace ServerMan {

CGroupItem::CGroupItem(uint32_t key, uint32_t groupId, int32_t type, int32_t flags, const wchar_t* name,
                       CServerManInst* inst)
    : m_inst(inst),
      m_key(key),
      m_groupId(groupId),
      m_type(type),
      m_flags(flags),
      m_name(name == nullptr ? L"" : name) {}

void CGroupItem::ApplyGroupName(const std::wstring& name) {
    if (name == m_name)
        return;
    // Stored before the sink is called, so a handler that reads the item back sees the new name.
    m_name = name;
    m_inst->Sink()->OnGroupRename(m_key);
}

void CGroupItem::ApplyGroupType(int32_t type) {
    if (type == m_type)
        return;
    m_type = type;
    m_inst->Sink()->OnGroupType(m_key);
}

}  // namespace ServerMan
