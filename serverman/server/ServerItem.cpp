/*
 * Stores the settings shared by the server items and tells the facade's sink about new names and
 * states. Values are stored before the sink is called, so a listener that reads back sees the new
 * one.
 */
#include "serverman/server/ServerItem.h"

#include "serverman/ServerManInstImp.h"

namespace ServerMan {

CServerItem::CServerItem(CServerManInst* inst, uint32_t key, uint32_t parentKey, int32_t type,
                         const wchar_t* name, const wchar_t* secondName, int32_t state, uint32_t flags)
    : m_inst(inst),
      m_key(key),
      m_parentKey(parentKey),
      m_type(type),
      m_state(state),
      m_name(name == nullptr ? L"" : name),
      m_secondName(secondName == nullptr ? L"" : secondName),
      m_flags(flags) {}

bool CServerItem::SetServerName(const wchar_t* name, bool explicitName) {
    std::wstring text = name == nullptr ? L"" : name;
    // Once an explicit name is set, an automatic one is ignored, though the call still returns
    // true.
    if (text == m_name || (!explicitName && m_nameExplicit))
        return true;
    m_name = text;
    if (explicitName)
        m_nameExplicit = true;
    m_inst->Sink()->OnServerRename(m_key);
    return true;
}

bool CServerItem::SetAlarmEnable(uint8_t value) {
    if (value > 1)
        return false;
    m_alarmEnable = value;
    return true;
}

bool CServerItem::SetAlarmList(uint32_t count, const AlarmEntry* entries) {
    // A null array clears the list whatever the count says.
    if (entries == nullptr)
        count = 0;
    m_alarmList.assign(entries, entries + count);
    return true;
}

void CServerItem::SetState(int32_t state) {
    if (state == m_state)
        return;
    m_state = state;
    m_inst->Sink()->OnServerStateChange(m_key);
}

}  // namespace ServerMan
