/*
 * Declares the bridge between the application's camera commands and the server tree. It faces both
 * ways: as IOnlineCmdKernelMan it takes requests and raises answers, and as IOnlineCmdManageSink
 * it receives them from the manager. An answer passes through two methods of this class, first the
 * OnOnline handler that checks and converts it, then the OnCamera method that notifies the sinks.
 * Apart from the manager pointer the class has no state of its own.
 */
#pragma once
// The online-command kernel over the server tree's online-command manager: requests forwarded with
// the application's records converted, answers converted back and raised to the windows.
#include "app/config/RegisterMan.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "serverman/ServerManSinks.h"

namespace ServerMan {
// A forward declaration is enough because the header just holds a pointer; the source file
// includes the full definition to call it.
class IOnlineCmdManageEx;
}

class COnlineCmdKernelMan final : public IOnlineCmdKernelMan,
                                  public ServerMan::IOnlineCmdManageSink,
                                  public ISingletonBase {
public:
    // Registers with the manager at once, so it must not be null.
    explicit COnlineCmdKernelMan(ServerMan::IOnlineCmdManageEx* manage);
    ~COnlineCmdKernelMan() override;
    COnlineCmdKernelMan(const COnlineCmdKernelMan&) = delete;
    COnlineCmdKernelMan& operator=(const COnlineCmdKernelMan&) = delete;

    // These raise an event to the registered sinks. The OnOnline handlers below call them with
    // application records; the pointers are to short-lived data.
    void OnCameraGetPreset(uint32_t camera, const PresetInfo* preset) override;
    void OnCameraGetPresetInfo(uint32_t camera, const PresetInfoList* list) override;
    void OnCameraGetPTZPos(uint32_t camera, const PTZPosInfo* position) override;
    void OnCameraGetSDRecordStatus(uint32_t camera, const SDRecordStatusInfo* status) override;
    void OnCameraQueryAutoScan(uint32_t camera, bool scanning) override;
    void OnCameraQueryPresetSchedule(uint32_t camera, const PresetScheduleInfo* schedule) override;
    void OnCameraSetPresetSchedule(uint32_t camera) override;
    void OnCameraQueryControlDO(uint32_t camera, bool enable, int interval) override;
    void OnCameraOnlineCommand(uint32_t camera, const OnlineCommandParam* answer) override;

    // Requests. The bool is the manager's immediate result, not the camera's answer.
    bool PTZControl(uint32_t camera, int command, int panSpeed, int tiltSpeed) override;
    bool PresetCommand(uint32_t camera, int command, const PresetInfo* preset) override;
    bool PTZPosControl(uint32_t camera, int mode, const PTZPosInfo* position) override;
    // Unlike the other requests it returns a position directly; a default one stands for a
    // refusal.
    PTZPosInfo SetImageParam(uint32_t camera, int width, int height, int left, int top, int right, int bottom,
                             const PTZPosInfo* current) override;
    bool IsImageParamType(uint32_t camera) override;
    bool QueryCommand257(uint32_t camera) override;
    bool QuerySDRecordStatus(uint32_t camera) override;
    bool ResetSDRecordStatus(uint32_t camera) override;
    bool QueryImageVersion(uint32_t camera) override;
    bool QueryControlDO(uint32_t camera) override;
    bool SetControlDO(uint32_t camera, int enable, int interval) override;
    bool QueryAutoScan(uint32_t camera) override;
    bool QueryPresetSchedule(uint32_t camera) override;
    bool SetPresetSchedule(uint32_t camera, const PresetScheduleInfo* schedule) override;
    bool QueryCommand80000200(uint32_t camera) override;
    bool SetCommand80000200(uint32_t camera, int value) override;
    bool SetChannelType(uint32_t camera, int index) override;
    bool SendOnlineCommand(uint32_t camera, const OnlineCommandParam* command) override;

    // Calls from the manager, with records in the tree's own types. Camera 0 is ignored in all of
    // them.
    void OnOnlineGetPreset(uint32_t camera, uint32_t maximum, uint32_t count,
                           const ServerMan::PresetValue* presets) override;
    void OnOnlineGetPTZOPos(uint32_t camera, const ServerMan::PTZPosition* position) override;
    void OnOnlineGetSDRecordStatus(uint32_t camera, const ServerMan::SDRecordStatus* status) override;
    void OnOnlineGetControlDO(uint32_t camera, const ServerMan::ControlDO* control) override;
    void OnOnlineQueryAutoScan(uint32_t camera, uint8_t on) override;
    void OnOnlineGetPresetSchedule(uint32_t camera, const void* schedule) override;
    void OnOnlineSetPresetSchedule(uint32_t camera) override;
    void OnOnlineCommand(uint32_t camera, const ServerMan::OnlineCommandRecord* record) override;

private:
    // Not owned; it must outlive this object, which unregisters from it in the destructor.
    ServerMan::IOnlineCmdManageEx* m_manage;
};
