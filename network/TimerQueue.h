#pragma once
// One ordered queue of timers per reactor, checked on every tick and after every socket message.
// A handler has at most one timer: scheduling it again replaces the earlier one.
#include <cstdint>
#include <map>

#include "network/TimeValue.h"

class CEventHandlerBase;

struct TimerNode {
    CEventHandlerBase* handler = nullptr;
    void* argument = nullptr;
    CTimeValue expiry;
    CTimeValue interval;
    int32_t count = 0;  // firings left; -1 = without end
};

class CTimerQueueBase {
public:
    CTimerQueueBase();
    virtual ~CTimerQueueBase() = default;
    virtual int Schedule(const TimerNode& node) = 0;
    virtual int Cancel(CEventHandlerBase* handler) = 0;
    virtual int Insert(const TimerNode& node) = 0;
    virtual int PopFirst(TimerNode& node) = 0;
    virtual int GetEarliestTime(CTimeValue& tv) = 0;

    int ScheduleTimer(CEventHandlerBase* handler, void* argument, const CTimeValue& interval, int32_t count);
    int CancelTimer(CEventHandlerBase* handler);
    int CheckExpire();
    CTimeValue GetNearestTime();

private:
    CTimeValue m_tvLastCheck;
};

class CTimerQueueOrderedList : public CTimerQueueBase {
public:
    int Schedule(const TimerNode& node) override;
    int Cancel(CEventHandlerBase* handler) override;
    int Insert(const TimerNode& node) override;
    int PopFirst(TimerNode& node) override;
    int GetEarliestTime(CTimeValue& tv) override;
    // The expiry of the last timer due before `limit`; false when none is.
    bool GetLastTimeBefore(const CTimeValue& limit, CTimeValue& tv) const;

    // Runs the one-shot zero-interval timers still queued (the deferred deletions), so that shutting
    // a thread's networking down frees what they would have freed.
    int RunDeferred();

private:
    // Millisecond key; equal keys keep insertion order, so timers due together run first in, first out.
    static int64_t KeyOf(const CTimeValue& tv) {
        return (int64_t(tv.GetSec()) << 16) | (tv.GetUsec() / 1000);
    }

    std::multimap<int64_t, TimerNode> m_Nodes;
    // The entry a timer leaves when it runs or is cancelled, for the next one to go in: a periodic
    // timer is taken out and put back with every run.
    std::multimap<int64_t, TimerNode>::node_type m_Spare;
};
