#pragma once
// Server alarm notices: log items reach the registered sinks; the reserved memo event reaches none.
#include <cstdint>

#include "serverman/Observable.h"
#include "serverman/ServerManSinks.h"

namespace ServerMan {

class CServerManInst;

class IAlarmManage {
public:
    virtual void Register(IAlarmManageSink* sink) = 0;
    virtual bool Unregister(IAlarmManageSink* sink) = 0;
    virtual ~IAlarmManage() = default;
};

struct AlarmEntry;

// Alarm settings of a server by server key; a key that names no server gives false, 0 or null.
class IAlarmManageEx : public IAlarmManage {
public:
    virtual bool SetAlarmEnable(uint32_t key, uint8_t value) = 0;
    virtual uint8_t GetAlarmEnable(uint32_t key) = 0;
    virtual bool SetAlarmList(uint32_t key, uint32_t count, const AlarmEntry* entries) = 0;
    virtual uint32_t GetAlarmListCount(uint32_t key) = 0;
    virtual const AlarmEntry* GetAlarmList(uint32_t key) = 0;
};

class CAlarmManageObservable : public IServerManObservable<IAlarmManageSink> {
public:
    using CZelkLogItemOperator =
        CEventOperator<IAlarmManageSink, &IAlarmManageSink::OnAlarmLogItem, uint32_t, const AlarmLogItem*>;

    void OnAlarmReserved(uint32_t, const AlarmMemoRecord*) override {}  // reserved: reaches no sink
    void OnAlarmLogItem(uint32_t key, const AlarmLogItem* item) override {
        Raise(CZelkLogItemOperator(key, item));
    }
};

class CAlarmManage : public IAlarmManageEx {
public:
    explicit CAlarmManage(CServerManInst* inst) : m_inst(inst) {}
    void Register(IAlarmManageSink* sink) override { m_observable.Register(sink); }
    bool Unregister(IAlarmManageSink* sink) override { return m_observable.Unregister(sink); }
    IAlarmManageSink* Events() { return &m_observable; }
    bool SetAlarmEnable(uint32_t key, uint8_t value) override;
    uint8_t GetAlarmEnable(uint32_t key) override;
    bool SetAlarmList(uint32_t key, uint32_t count, const AlarmEntry* entries) override;
    uint32_t GetAlarmListCount(uint32_t key) override;
    const AlarmEntry* GetAlarmList(uint32_t key) override;

private:
    CServerManInst* m_inst;
    CAlarmManageObservable m_observable;
};

}  // namespace ServerMan
