// The online-command and intra-command managers' requests: each finds the camera item by key and
// forwards to the item's operation of the same meaning.
#include "serverman/ServerManInstImp.h"
#include "serverman/camera/CameraItem.h"
#include "serverman/onlinecmd/OnlineCmdManage.h"

namespace ServerMan {

// The pattern of most requests below: the key is looked up anew on each call, so no item pointer
// is kept between calls, and && keeps a null item from being used. The camera comes from the
// instance's own table, so it need not be a media camera. False means an unknown key or the item's
// refusal.
bool COnlineCmdManage::PTZControl(uint32_t key, uint32_t command, uint32_t speed1, uint32_t speed2) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->PTZControl(command, speed1, speed2);
}

bool COnlineCmdManage::PresetControl(uint32_t key, uint32_t command, const PresetParam* preset) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->PresetControl(command, preset);
}

bool COnlineCmdManage::PTZPosControl(uint32_t key, uint32_t mode, const PTZPosition* position) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->PTZPosControl(mode, position);
}

// Unlike its neighbours, this sends no request through the item. It reads the camera's types and
// resolution and lets CalcAreaZoomPosition work out the position from the picture size and the
// marked rectangle.
bool COnlineCmdManage::PTZAreaZoom(uint32_t key, int32_t width, int32_t height, int32_t left, int32_t top,
                                   int32_t right, int32_t bottom, AreaZoomPosition* position) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    if (item == nullptr)
        return false;
    const CameraQuality* quality = item->GetQuality();
    // A camera without quality data is not refused; the calculation runs with resolution code 0.
    const uint32_t code = quality == nullptr ? 0 : quality->resolution;
    // The braces are filled by place: width, height, left, top, right, bottom. Swapping two would
    // still compile, as all six are int32_t. A result of 0 from the calculation becomes false.
    return CalcAreaZoomPosition(item->GetCameraType(), item->GetCameraSubType(), item->GetCameraTypeParam(),
                                code, {width, height, left, top, right, bottom}, position) != 0;
}

// Looks at the camera type alone, so true doesn't promise that PTZAreaZoom succeeds, as that also
// depends on the subtype, the type parameter and the resolution.
bool COnlineCmdManage::IsAreaZoomSupported(uint32_t key) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && IsAreaZoomType(item->GetCameraType());
}

bool COnlineCmdManage::Command257(uint32_t key) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->OnlineCommand257();
}

// The bool says only whether the item took the request. The status itself reaches sinks as an
// SDRecordStatus through OnOnlineGetSDRecordStatus.
bool COnlineCmdManage::GetSDRecordStatus(uint32_t key) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->OnlineCommand80000004();
}

// Uses the item's Ex variant of the same numbered command as GetSDRecordStatus.
bool COnlineCmdManage::GetSDRecordStatusEx(uint32_t key) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->OnlineCommand80000004Ex();
}

bool COnlineCmdManage::GetImageVersion(uint32_t key) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->OnlineCommand80000002();
}

bool COnlineCmdManage::GetControlDO(uint32_t key) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->GetControlDO();
}

bool COnlineCmdManage::SetControlDO(uint32_t key, const ControlDO* control) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->SetControlDO(control);
}

bool COnlineCmdManage::QueryAutoScan(uint32_t key) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->OnlineCommand80000020();
}

bool COnlineCmdManage::QueryPresetSchedule(uint32_t key) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->QueryPresetSchedule();
}

// The schedule pointer goes to the item untested, as do the other pointer arguments in these
// requests, so a null one is the item's to handle.
bool COnlineCmdManage::SetPresetSchedule(uint32_t key, const ServerConn::MSPresetSchedule* schedule) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->SetPresetSchedule(schedule);
}

bool COnlineCmdManage::QueryValueLimit(uint32_t key) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->QueryValueLimit();
}

bool COnlineCmdManage::SetValueLimit(uint32_t key, uint32_t value) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->SetValueLimit(value);
}

bool COnlineCmdManage::SendOnlineCommand(uint32_t key, const OnlineCommandRecord* record) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->SendOnlineCommand(record);
}

// Asks the instance on each event, so a camera's events stop passing as soon as its item can no
// longer be found, with no list to keep in step here.
bool COnlineCmdManage::CKnownCameraEvents::Known(uint32_t key) {
    return m_owner->m_inst->GetCameraItem(key) != nullptr;
}

// This filter stands between the incoming events and the manager's observable. It tests only the
// key; maximum, count and the preset array go on just as they came.
void COnlineCmdManage::CKnownCameraEvents::OnOnlineGetPreset(uint32_t key, uint32_t maximum, uint32_t count,
                                                             const PresetValue* presets) {
    if (Known(key))
        m_owner->m_observable.OnOnlineGetPreset(key, maximum, count, presets);
}

void COnlineCmdManage::CKnownCameraEvents::OnOnlineGetPTZOPos(uint32_t key, const PTZPosition* position) {
    if (Known(key))
        m_owner->m_observable.OnOnlineGetPTZOPos(key, position);
}

void COnlineCmdManage::CKnownCameraEvents::OnOnlineGetSDRecordStatus(uint32_t key,
                                                                     const SDRecordStatus* status) {
    if (Known(key))
        m_owner->m_observable.OnOnlineGetSDRecordStatus(key, status);
}

void COnlineCmdManage::CKnownCameraEvents::OnOnlineGetControlDO(uint32_t key, const ControlDO* control) {
    if (Known(key))
        m_owner->m_observable.OnOnlineGetControlDO(key, control);
}

void COnlineCmdManage::CKnownCameraEvents::OnOnlineQueryAutoScan(uint32_t key, uint8_t on) {
    if (Known(key))
        m_owner->m_observable.OnOnlineQueryAutoScan(key, on);
}

// The schedule arrives untyped and is passed on so; a sink has to know the type behind the pointer
// before it reads it.
void COnlineCmdManage::CKnownCameraEvents::OnOnlineGetPresetSchedule(uint32_t key, const void* schedule) {
    if (Known(key))
        m_owner->m_observable.OnOnlineGetPresetSchedule(key, schedule);
}

// Carries the key alone, so a sink that needs the schedule has to get it some other way.
void COnlineCmdManage::CKnownCameraEvents::OnOnlineSetPresetSchedule(uint32_t key) {
    if (Known(key))
        m_owner->m_observable.OnOnlineSetPresetSchedule(key);
}

void COnlineCmdManage::CKnownCameraEvents::OnOnlineCommand(uint32_t key, const OnlineCommandRecord* record) {
    if (Known(key))
        m_owner->m_observable.OnOnlineCommand(key, record);
}

// Null stands for an unknown key, so callers must test the result before using it as a string. The
// index goes to the item unchecked.
const char* CIntraCmdManage::GetIntraText(uint32_t key, uint32_t index) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item == nullptr ? nullptr : item->GetIntraText(index);
}

// The intra-command requests follow the same pattern with the m_inst of CIntraCmdManage, and true
// again means only that the item took the request, not that the information has come.
bool CIntraCmdManage::QueryMailInfo(uint32_t key) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->QueryMailInfo();
}

bool CIntraCmdManage::QueryNTPInfo(uint32_t key) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->QueryNTPInfo();
}

bool CIntraCmdManage::QueryTmalInfo(uint32_t key) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->QueryTmalInfo();
}

// Both this and SendLinuxTestCmd pass on a ServerConn structure unchanged, so its contents must be
// complete before the call.
bool CIntraCmdManage::SetTmalInfo(uint32_t key, const ServerConn::IntraTMALInfo* info) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->SetTmalInfo(info);
}

bool CIntraCmdManage::SendLinuxTestCmd(uint32_t key, const ServerConn::IntraTestCommand* command) {
    ICameraItem* item = m_inst->GetCameraItem(key);
    return item != nullptr && item->SendLinuxTestCmd(command);
}

}  // namespace ServerMan
