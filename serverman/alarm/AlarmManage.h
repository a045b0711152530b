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

class IAlarmManageEx : public IAlarmManage {};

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
    explicit CAlarmManage(CServerManInst*) {}
    void Register(IAlarmManageSink* sink) override { m_observable.Register(sink); }
    bool Unregister(IAlarmManageSink* sink) override { return m_observable.Unregister(sink); }
    IAlarmManageSink* Events() { return &m_observable; }

private:
    CAlarmManageObservable m_observable;
};

}  // namespace ServerMan
