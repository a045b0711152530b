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
    void OnOnlineGetPreset(uint32_t key, uint32_t maximum, uint32_t count,
                           const PresetValue* presets) override {
        if (key != 0)
            Raise([&](IOnlineCmdManageSink* s) { s->OnOnlineGetPreset(key, maximum, count, presets); });
    }
    void OnOnlineGetPTZOPos(uint32_t key, const PTZPosition* position) override {
        if (key != 0 && position != nullptr)
            Raise([&](IOnlineCmdManageSink* s) { s->OnOnlineGetPTZOPos(key, position); });
    }
    void OnOnlineGetSDRecordStatus(uint32_t key, const SDRecordStatus* status) override {
        if (key != 0 && status != nullptr)
            Raise([&](IOnlineCmdManageSink* s) { s->OnOnlineGetSDRecordStatus(key, status); });
    }
    void OnOnlineGetControlDO(uint32_t key, const ControlDO* control) override {
        if (key != 0 && control != nullptr)
            Raise([&](IOnlineCmdManageSink* s) { s->OnOnlineGetControlDO(key, control); });
    }
    void OnOnlineQueryAutoScan(uint32_t key, uint8_t on) override {
        if (key != 0)
            Raise([&](IOnlineCmdManageSink* s) { s->OnOnlineQueryAutoScan(key, on); });
    }
    void OnOnlineGetPresetSchedule(uint32_t key, const void* schedule) override {
        if (key != 0 && schedule != nullptr)
            Raise([&](IOnlineCmdManageSink* s) { s->OnOnlineGetPresetSchedule(key, schedule); });
    }
    void OnOnlineSetPresetSchedule(uint32_t key) override {
        if (key != 0)
            Raise([&](IOnlineCmdManageSink* s) { s->OnOnlineSetPresetSchedule(key); });
    }
    void OnOnlineCommand(uint32_t key, const OnlineCommandRecord* record) override {
        if (key != 0 && record != nullptr)
            Raise([&](IOnlineCmdManageSink* s) { s->OnOnlineCommand(key, record); });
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

    void OnIntraGetMailInfo(uint32_t key, const void* record) override {
        RaiseFor(key, record, &IIntraCmdManageSink::OnIntraGetMailInfo);
    }
    void OnIntraGetNTPInfo(uint32_t key, const void* record) override {
        RaiseFor(key, record, &IIntraCmdManageSink::OnIntraGetNTPInfo);
    }
    void OnIntraCtlTMALInfo(uint32_t key, const void* record) override {
        RaiseFor(key, record, &IIntraCmdManageSink::OnIntraCtlTMALInfo);
    }
    void OnIntraGetLinuxTestCmd(uint32_t key, const void* record) override {
        RaiseFor(key, record, &IIntraCmdManageSink::OnIntraGetLinuxTestCmd);
    }

private:
    void RaiseFor(uint32_t key, const void* record,
                  void (IIntraCmdManageSink::*event)(uint32_t, const void*));

    CServerManInst* m_inst;
};

}  // namespace ServerMan
