#pragma once
// Answers to a camera's online commands and intranet commands, raised to the registered sinks.
#include <cstdint>

#include "serverman/Observable.h"
#include "serverman/ServerManSinks.h"

namespace ServerMan {

class CServerManInst;

class IOnlineCmdManage {
public:
    virtual void Register(IOnlineCmdManageSink* sink) = 0;
    virtual bool Unregister(IOnlineCmdManageSink* sink) = 0;
    virtual ~IOnlineCmdManage() = default;
};

class IOnlineCmdManageEx : public IOnlineCmdManage {};

class COnlineCmdManageObservable : public IServerManObservable<IOnlineCmdManageSink> {
public:
    using CGetPresetOperator = CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineGetPreset,
                                              uint32_t, uint32_t, uint32_t, const PresetValue*>;
    using CGetPTZOPosOperator =
        CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineGetPTZOPos, uint32_t,
                       const PTZPosition*>;
    using CGetSDRecordStatusOperator =
        CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineGetSDRecordStatus, uint32_t,
                       const SDRecordStatus*>;
    using CGetControlDOOperator =
        CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineGetControlDO, uint32_t,
                       const ControlDO*>;
    using CQueryAutoScanOperator =
        CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineQueryAutoScan, uint32_t, uint8_t>;
    using CGetPresetScheduleOperator =
        CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineGetPresetSchedule, uint32_t,
                       const void*>;
    using CSetPresetScheduleOperator =
        CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineSetPresetSchedule, uint32_t>;
    using COnlineCommandOperator =
        CEventOperator<IOnlineCmdManageSink, &IOnlineCmdManageSink::OnOnlineCommand, uint32_t,
                       const OnlineCommandRecord*>;

    void OnOnlineGetPreset(uint32_t key, uint32_t maximum, uint32_t count,
                           const PresetValue* presets) override {
        if (key != 0)
            Raise(CGetPresetOperator(key, maximum, count, presets));
    }
    void OnOnlineGetPTZOPos(uint32_t key, const PTZPosition* position) override {
        if (key != 0 && position != nullptr)
            Raise(CGetPTZOPosOperator(key, position));
    }
    void OnOnlineGetSDRecordStatus(uint32_t key, const SDRecordStatus* status) override {
        if (key != 0 && status != nullptr)
            Raise(CGetSDRecordStatusOperator(key, status));
    }
    void OnOnlineGetControlDO(uint32_t key, const ControlDO* control) override {
        if (key != 0 && control != nullptr)
            Raise(CGetControlDOOperator(key, control));
    }
    void OnOnlineQueryAutoScan(uint32_t key, uint8_t on) override {
        if (key != 0)
            Raise(CQueryAutoScanOperator(key, on));
    }
    void OnOnlineGetPresetSchedule(uint32_t key, const void* schedule) override {
        if (key != 0 && schedule != nullptr)
            Raise(CGetPresetScheduleOperator(key, schedule));
    }
    void OnOnlineSetPresetSchedule(uint32_t key) override {
        if (key != 0)
            Raise(CSetPresetScheduleOperator(key));
    }
    void OnOnlineCommand(uint32_t key, const OnlineCommandRecord* record) override {
        if (key != 0 && record != nullptr)
            Raise(COnlineCommandOperator(key, record));
    }
};

class COnlineCmdManage : public IOnlineCmdManageEx {
public:
    explicit COnlineCmdManage(CServerManInst*) {}
    void Register(IOnlineCmdManageSink* sink) override { m_observable.Register(sink); }
    bool Unregister(IOnlineCmdManageSink* sink) override { return m_observable.Unregister(sink); }
    // The facade's events go straight to the observable.
    IOnlineCmdManageSink* Events() { return &m_observable; }

private:
    COnlineCmdManageObservable m_observable;
};

class IIntraCmdManage {
public:
    virtual void Register(IIntraCmdManageSink* sink) = 0;
    virtual bool Unregister(IIntraCmdManageSink* sink) = 0;
    virtual ~IIntraCmdManage() = default;
};

class IIntraCmdManageEx : public IIntraCmdManage {};

// Raises its four events itself; an answer for a camera the tree no longer knows is dropped.
class CIntraCmdManage : public IIntraCmdManageEx, public IServerManObservable<IIntraCmdManageSink> {
public:
    explicit CIntraCmdManage(CServerManInst* inst) : m_inst(inst) {}
    void Register(IIntraCmdManageSink* sink) override { IServerManObservable::Register(sink); }
    bool Unregister(IIntraCmdManageSink* sink) override { return IServerManObservable::Unregister(sink); }

    using CGetMailInfoOperator =
        CEventOperator<IIntraCmdManageSink, &IIntraCmdManageSink::OnIntraGetMailInfo, uint32_t, const void*>;
    using CGetNTPInfoOperator =
        CEventOperator<IIntraCmdManageSink, &IIntraCmdManageSink::OnIntraGetNTPInfo, uint32_t, const void*>;
    using CCtlTMALInfoOperator =
        CEventOperator<IIntraCmdManageSink, &IIntraCmdManageSink::OnIntraCtlTMALInfo, uint32_t, const void*>;
    using CGetLinuxTestCmdOperator =
        CEventOperator<IIntraCmdManageSink, &IIntraCmdManageSink::OnIntraGetLinuxTestCmd, uint32_t,
                       const void*>;

    void OnIntraGetMailInfo(uint32_t key, const void* record) override {
        if (Known(key, record))
            Raise(CGetMailInfoOperator(key, record));
    }
    void OnIntraGetNTPInfo(uint32_t key, const void* record) override {
        if (Known(key, record))
            Raise(CGetNTPInfoOperator(key, record));
    }
    void OnIntraCtlTMALInfo(uint32_t key, const void* record) override {
        if (Known(key, record))
            Raise(CCtlTMALInfoOperator(key, record));
    }
    void OnIntraGetLinuxTestCmd(uint32_t key, const void* record) override {
        if (Known(key, record))
            Raise(CGetLinuxTestCmdOperator(key, record));
    }

private:
    bool Known(uint32_t key, const void* record);

    CServerManInst* m_inst;
};

}  // namespace ServerMan
