/*
 * Passes camera commands down to the server tree and fans its answers out to the application's
 * sinks. A request converts its record on the stack, calls the manager and returns that call's
 * immediate result; what the camera reports comes back separately through an OnOnline handler.
 * Such a handler drops camera 0 and, where it needs a record, a null one, converts the rest and
 * calls the matching OnCamera method, which notifies the sinks. No request or answer is stored
 * here, so nothing in this class matches one to the other.
 */
#include "app/model/servers/OnlineCmdKernelMan.h"

#include "app/core/MediaConversions.h"
#include "serverman/onlinecmd/OnlineCmdManage.h"

namespace {
// Negative values are no speeds or counts: they go as 0 rather than wrap to the largest.
uint32_t NotNegative(int value) {
    // -5 gives 0, where a bare cast would give 4294967291.
    return static_cast<uint32_t>(value < 0 ? 0 : value);
}
}  // namespace

COnlineCmdKernelMan::COnlineCmdKernelMan(ServerMan::IOnlineCmdManageEx* manage) : m_manage(manage) {
    // From here on the manager may call the OnOnline handlers; the destructor ends that, so the
    // manager must still exist then.
    m_manage->Register(this);
}

COnlineCmdKernelMan::~COnlineCmdKernelMan() {
    m_manage->Unregister(this);
}

// A null preset marks the start of a new answer, so sinks must accept null here. A non-null one
// points into a list that is still being built and has to be copied by a sink that wants to keep
// it.
void COnlineCmdKernelMan::OnCameraGetPreset(uint32_t camera, const PresetInfo* preset) {
    Notify(zelk::COperator<ICameraGetPresetSink, &ICameraGetPresetSink::OnCameraGetPreset, uint32_t,
                           const PresetInfo*>(camera, preset));
}
// Raised once per answer, after its single presets; the list is a local of the caller and is gone
// when that handler returns.
void COnlineCmdKernelMan::OnCameraGetPresetInfo(uint32_t camera, const PresetInfoList* list) {
    Notify(zelk::COperator<ICameraGetPresetInfoSink, &ICameraGetPresetInfoSink::OnCameraGetPresetInfo,
                           uint32_t, const PresetInfoList*>(camera, list));
}
void COnlineCmdKernelMan::OnCameraGetPTZPos(uint32_t camera, const PTZPosInfo* position) {
    Notify(zelk::COperator<ICameraGetPTZPosSink, &ICameraGetPTZPosSink::OnCameraGetPTZPos, uint32_t,
                           const PTZPosInfo*>(camera, position));
}
void COnlineCmdKernelMan::OnCameraGetSDRecordStatus(uint32_t camera, const SDRecordStatusInfo* status) {
    Notify(zelk::COperator<ICameraGetSDRecordStatusSink,
                           &ICameraGetSDRecordStatusSink::OnCameraGetSDRecordStatus, uint32_t,
                           const SDRecordStatusInfo*>(camera, status));
}
void COnlineCmdKernelMan::OnCameraQueryAutoScan(uint32_t camera, bool scanning) {
    Notify(zelk::COperator<ICameraQueryAutoScanSink, &ICameraQueryAutoScanSink::OnCameraQueryAutoScan,
                           uint32_t, bool>(camera, scanning));
}
void COnlineCmdKernelMan::OnCameraQueryPresetSchedule(uint32_t camera, const PresetScheduleInfo* schedule) {
    Notify(zelk::COperator<ICameraQueryPresetScheduleSink,
                           &ICameraQueryPresetScheduleSink::OnCameraQueryPresetSchedule, uint32_t,
                           const PresetScheduleInfo*>(camera, schedule));
}
void COnlineCmdKernelMan::OnCameraSetPresetSchedule(uint32_t camera) {
    Notify(zelk::COperator<ICameraSetPresetScheduleSink,
                           &ICameraSetPresetScheduleSink::OnCameraSetPresetSchedule, uint32_t>(camera));
}
void COnlineCmdKernelMan::OnCameraQueryControlDO(uint32_t camera, bool enable, int interval) {
    Notify(zelk::COperator<ICameraQueryControlDOSink, &ICameraQueryControlDOSink::OnCameraQueryControlDO,
                           uint32_t, bool, int>(camera, enable, interval));
}
void COnlineCmdKernelMan::OnCameraOnlineCommand(uint32_t camera, const OnlineCommandParam* answer) {
    Notify(zelk::COperator<ICameraOnlineCommandSink, &ICameraOnlineCommandSink::OnCameraOnlineCommand,
                           uint32_t, const OnlineCommandParam*>(camera, answer));
}

// ---- requests

bool COnlineCmdKernelMan::PTZControl(uint32_t camera, int command, int panSpeed, int tiltSpeed) {
    // Only the speeds are clamped; the command is passed with its bits unchanged.
    return m_manage->PTZControl(camera, static_cast<uint32_t>(command), NotNegative(panSpeed),
                                NotNegative(tiltSpeed));
}

bool COnlineCmdKernelMan::PresetCommand(uint32_t camera, int command, const PresetInfo* preset) {
    // Null is handed on as null rather than replaced by an empty record, so the manager can tell a
    // command without a preset from one with it.
    if (preset == nullptr)
        return m_manage->PresetControl(camera, static_cast<uint32_t>(command), nullptr);
    const ServerMan::PresetParam param = ToServerManPresetInfo(*preset);
    return m_manage->PresetControl(camera, static_cast<uint32_t>(command), &param);
}

bool COnlineCmdKernelMan::PTZPosControl(uint32_t camera, int mode, const PTZPosInfo* position) {
    // As in PresetCommand, a missing position stays null on its way down.
    if (position == nullptr)
        return m_manage->PTZPosControl(camera, static_cast<uint32_t>(mode), nullptr);
    const ServerMan::PTZPosition record = ToServerManPTZPos(*position);
    return m_manage->PTZPosControl(camera, static_cast<uint32_t>(mode), &record);
}

PTZPosInfo COnlineCmdKernelMan::SetImageParam(uint32_t camera, int width, int height, int left, int top,
                                              int right, int bottom, const PTZPosInfo* current) {
    // The position goes both ways: it enters as the current one, or zeroed when the caller has
    // none, and the manager gets a writable pointer to it. What it holds after the call is the
    // result.
    ServerMan::AreaZoomPosition position =
        current != nullptr ? ToServerManAreaZoomPos(*current) : ServerMan::AreaZoomPosition{};
    // A refused zoom gives a default-made PTZPosInfo, not the position passed in.
    if (!m_manage->PTZAreaZoom(camera, width, height, left, top, right, bottom, &position))
        return {};
    return FromServerManPTZPos(position);
}

// Tells whether the camera supports the area zoom that SetImageParam asks for.
bool COnlineCmdKernelMan::IsImageParamType(uint32_t camera) {
    return m_manage->IsAreaZoomSupported(camera);
}
bool COnlineCmdKernelMan::QueryCommand257(uint32_t camera) {
    return m_manage->Command257(camera);
}
bool COnlineCmdKernelMan::QuerySDRecordStatus(uint32_t camera) {
    return m_manage->GetSDRecordStatus(camera);
}
bool COnlineCmdKernelMan::ResetSDRecordStatus(uint32_t camera) {
    return m_manage->GetSDRecordStatusEx(camera);
}
bool COnlineCmdKernelMan::QueryImageVersion(uint32_t camera) {
    return m_manage->GetImageVersion(camera);
}
bool COnlineCmdKernelMan::QueryControlDO(uint32_t camera) {
    return m_manage->GetControlDO(camera);
}

bool COnlineCmdKernelMan::SetControlDO(uint32_t camera, int enable, int interval) {
    ServerMan::ControlDO control;
    // The switch travels in one byte and the interval as an unsigned number, so callers should
    // pass 0 to 255 and an interval that is not negative.
    control.enable = static_cast<uint8_t>(enable);
    control.interval = static_cast<uint32_t>(interval);
    return m_manage->SetControlDO(camera, &control);
}

bool COnlineCmdKernelMan::QueryAutoScan(uint32_t camera) {
    return m_manage->QueryAutoScan(camera);
}
bool COnlineCmdKernelMan::QueryPresetSchedule(uint32_t camera) {
    return m_manage->QueryPresetSchedule(camera);
}

bool COnlineCmdKernelMan::SetPresetSchedule(uint32_t camera, const PresetScheduleInfo* schedule) {
    ServerConn::MSPresetSchedule record;
    // The conversion can fail; then nothing is sent, and the caller sees the same false as for a
    // null schedule.
    if (schedule == nullptr || !ToServerManPresetSchedule(*schedule, record))
        return false;
    return m_manage->SetPresetSchedule(camera, &record);
}

// The channel query is the camera's value-limit command.
bool COnlineCmdKernelMan::QueryCommand80000200(uint32_t camera) {
    return m_manage->QueryValueLimit(camera);
}
bool COnlineCmdKernelMan::SetCommand80000200(uint32_t camera, int value) {
    return m_manage->SetValueLimit(camera, static_cast<uint32_t>(value));
}
// The channel choice is the value the channel query reports as current.
bool COnlineCmdKernelMan::SetChannelType(uint32_t camera, int index) {
    return SetCommand80000200(camera, index);
}

bool COnlineCmdKernelMan::SendOnlineCommand(uint32_t camera, const OnlineCommandParam* command) {
    if (command == nullptr)
        return false;
    ServerMan::OnlineCommandRecord record;
    // The two records name their fields differently: command travels in flags and params in words.
    // OnOnlineCommand undoes the same mapping, so change both together.
    record.cls = command->cls;
    record.flags = command->command;
    for (int i = 0; i < 4; ++i)
        record.words[i] = command->params[i];
    return m_manage->SendOnlineCommand(camera, &record);
}

// ---- answers

void COnlineCmdKernelMan::OnOnlineGetPreset(uint32_t camera, uint32_t maximum, uint32_t count,
                                            const ServerMan::PresetValue* presets) {
    // The order of events is fixed: null, each preset in turn, then the whole list. With a maximum
    // of 256 and a count of 2 that makes four calls, the last with value 256 and two presets. A
    // count of 0 with a non-null array gives the null and an empty list.
    if (camera == 0)
        return;
    PresetInfoList list;
    list.value = static_cast<int>(maximum);
    // Without an array the count is ignored, and sinks get just the list call, carrying the
    // maximum and no presets.
    if (presets != nullptr) {
        OnCameraGetPreset(camera, nullptr);
        for (uint32_t i = 0; i < count; ++i) {
            list.presets.push_back(FromServerManPresetInfo(presets[i]));
            // The pointer is meant for this call alone, since the next push_back may move the
            // elements.
            OnCameraGetPreset(camera, &list.presets.back());
        }
    }
    OnCameraGetPresetInfo(camera, &list);
}

void COnlineCmdKernelMan::OnOnlineGetPTZOPos(uint32_t camera, const ServerMan::PTZPosition* position) {
    if (camera == 0 || position == nullptr)
        return;
    const PTZPosInfo info = FromServerManPTZPos(*position);
    OnCameraGetPTZPos(camera, &info);
}

void COnlineCmdKernelMan::OnOnlineGetSDRecordStatus(uint32_t camera,
                                                    const ServerMan::SDRecordStatus* status) {
    if (camera == 0 || status == nullptr)
        return;
    // The converted copy lives until this handler returns, so sinks get a pointer they must not
    // keep.
    const SDRecordStatusInfo info = FromServerManSDRecordStatus(*status);
    OnCameraGetSDRecordStatus(camera, &info);
}

void COnlineCmdKernelMan::OnOnlineGetControlDO(uint32_t camera, const ServerMan::ControlDO* control) {
    // Any non-zero enable byte counts as on.
    if (camera != 0 && control != nullptr)
        OnCameraQueryControlDO(camera, control->enable != 0, static_cast<int>(control->interval));
}

void COnlineCmdKernelMan::OnOnlineQueryAutoScan(uint32_t camera, uint8_t on) {
    if (camera != 0)
        OnCameraQueryAutoScan(camera, on != 0);
}

// The tree's schedule answer is its preset-schedule record.
void COnlineCmdKernelMan::OnOnlineGetPresetSchedule(uint32_t camera, const void* schedule) {
    if (camera == 0 || schedule == nullptr)
        return;
    // The cast is unchecked: the pointer must really address an MSPresetSchedule, or the
    // conversion reads foreign memory.
    const PresetScheduleInfo info =
        FromServerManPresetSchedule(*static_cast<const ServerConn::MSPresetSchedule*>(schedule));
    OnCameraQueryPresetSchedule(camera, &info);
}

// The event carries no result, just the camera whose schedule command was answered.
void COnlineCmdKernelMan::OnOnlineSetPresetSchedule(uint32_t camera) {
    if (camera != 0)
        OnCameraSetPresetSchedule(camera);
}

void COnlineCmdKernelMan::OnOnlineCommand(uint32_t camera, const ServerMan::OnlineCommandRecord* record) {
    if (camera == 0 || record == nullptr)
        return;
    OnlineCommandParam answer;
    // The reverse of the mapping in SendOnlineCommand, so a sink finds flags in command and words
    // in params.
    answer.cls = record->cls;
    answer.command = record->flags;
    for (int i = 0; i < 4; ++i)
        answer.params[i] = record->words[i];
    OnCameraOnlineCommand(camera, &answer);
}
