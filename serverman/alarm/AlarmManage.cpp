// The alarm manager's requests: each finds the server item by key and forwards to it.
#include "serverman/alarm/AlarmManage.h"

#include "serverman/ServerManInstImp.h"
#include "serverman/server/ServerItem.h"

namespace ServerMan {

// False can mean an unknown key or a refusal by the item itself; the caller cannot tell them
// apart.
bool CAlarmManage::SetAlarmEnable(uint32_t key, uint8_t value) {
    IServerItem* item = m_inst->GetServerItem(key);
    return item != nullptr && item->SetAlarmEnable(value);
}

uint8_t CAlarmManage::GetAlarmEnable(uint32_t key) {
    IServerItem* item = m_inst->GetServerItem(key);
    return item == nullptr ? 0 : item->GetAlarmEnable();
}

bool CAlarmManage::SetAlarmList(uint32_t key, uint32_t count, const AlarmEntry* entries) {
    IServerItem* item = m_inst->GetServerItem(key);
    return item != nullptr && item->SetAlarmList(count, entries);
}

// The key is looked up anew on each call, so count and list come from two separate lookups.
uint32_t CAlarmManage::GetAlarmListCount(uint32_t key) {
    IServerItem* item = m_inst->GetServerItem(key);
    return item == nullptr ? 0 : item->GetAlarmListCount();
}

// The item's own pointer is handed on without a copy, so it stays valid no longer than the item
// keeps it.
const AlarmEntry* CAlarmManage::GetAlarmList(uint32_t key) {
    IServerItem* item = m_inst->GetServerItem(key);
    return item == nullptr ? nullptr : item->GetAlarmList();
}

}  // namespace ServerMan
