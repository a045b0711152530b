#include "network/TimerQueue.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "network/EventHandler.h"
#include "network/Reactor.h"

CTimerQueueBase::CTimerQueueBase() {
    CTimeValue::GetTimeOfDay(m_tvLastCheck);
}

int CTimerQueueBase::ScheduleTimer(CEventHandlerBase* handler, void* argument, const CTimeValue& interval,
                                   int32_t count) {
    if (!handler) {
        return -1;
    }
    if (!(interval > CTimeValue::s_tvZero) && count != 1) {
        return -1;
    }
    CTimeValue earliest;
    const bool wasEmpty = GetEarliestTime(earliest) != 0;

    TimerNode node;
    CTimeValue now;
    CTimeValue::GetTimeOfDay(now);
    node.handler = handler;
    node.argument = argument;
    node.expiry = now + interval;
    node.interval = interval;
    node.count = count == 0 ? -1 : count;
    const int result = Schedule(node);

    if (wasEmpty || node.expiry < earliest) {
        // Wake the thread so that the check runs as soon as the current message is done.
        if (CReactor* reactor = CReactor::GetInstance()) {
            reactor->NotifyHandler(nullptr, 0);
        }
    }
    return result;
}

int CTimerQueueBase::CancelTimer(CEventHandlerBase* handler) {
    if (!handler) {
        return -1;
    }
    return Cancel(handler);
}

int CTimerQueueBase::CheckExpire() {
    CTimeValue now;
    CTimeValue::GetTimeOfDay(now);
    if (now == m_tvLastCheck) {
        return 0;
    }
    m_tvLastCheck = now;
    int runs = 0;
    CTimeValue earliest;
    while (GetEarliestTime(earliest) == 0 && !(earliest > now)) {
        TimerNode node;
        PopFirst(node);
        if (node.count != -1) {
            --node.count;
        }
        // Re-armed before the callback, so the handler may cancel or reschedule itself from it.
        if (node.count != 0 && node.interval > CTimeValue::s_tvZero) {
            node.expiry = now + node.interval;
            Insert(node);
        }
        node.handler->OnTimeout(now, node.argument);
        ++runs;
    }
    return runs;
}

CTimeValue CTimerQueueBase::GetNearestTime() {
    CTimeValue tv;
    return GetEarliestTime(tv) == 0 ? tv : CTimeValue::s_tvMax;
}

int CTimerQueueOrderedList::RunDeferred() {
    const auto deferred = [](const std::pair<const int64_t, TimerNode>& entry) {
        return entry.second.count == 1 && entry.second.interval == CTimeValue::s_tvZero;
    };
    // A run may queue further deletions (a connection deleting its transport), which run too. The
    // bound grows with what is queued, however many deletions a busy thread left: it only guards
    // against a handler that keeps rescheduling itself.
    const auto limit = 8 * std::count_if(m_Nodes.begin(), m_Nodes.end(), deferred) + 1024;
    int runs = 0;
    while (runs < limit) {
        // One at a time, looked up afresh: a run may cancel a deletion still queued.
        const auto it = std::find_if(m_Nodes.begin(), m_Nodes.end(), deferred);
        if (it == m_Nodes.end()) {
            break;
        }
        const TimerNode node = it->second;
        m_Nodes.erase(it);
        CTimeValue now;
        CTimeValue::GetTimeOfDay(now);
        node.handler->OnTimeout(now, node.argument);
        ++runs;
    }
    return runs;
}

int CTimerQueueOrderedList::Schedule(const TimerNode& node) {
    const int replaced = Cancel(node.handler) == 0 ? 1 : 0;
    Insert(node);
    return replaced;
}

int CTimerQueueOrderedList::Cancel(CEventHandlerBase* handler) {
    for (auto it = m_Nodes.begin(); it != m_Nodes.end(); ++it) {
        if (it->second.handler == handler) {
            m_Spare = m_Nodes.extract(it);
            return 0;
        }
    }
    return 1;
}

int CTimerQueueOrderedList::Insert(const TimerNode& node) {
    // After the equal keys already there.
    if (m_Spare.empty()) {
        m_Nodes.emplace(KeyOf(node.expiry), node);
        return 0;
    }
    m_Spare.key() = KeyOf(node.expiry);
    m_Spare.mapped() = node;
    m_Nodes.insert(std::move(m_Spare));
    return 0;
}

int CTimerQueueOrderedList::PopFirst(TimerNode& node) {
    if (m_Nodes.empty()) {
        return -1;
    }
    m_Spare = m_Nodes.extract(m_Nodes.begin());
    node = m_Spare.mapped();
    return 0;
}

int CTimerQueueOrderedList::GetEarliestTime(CTimeValue& tv) {
    if (m_Nodes.empty()) {
        return -1;
    }
    tv = m_Nodes.begin()->second.expiry;
    return 0;
}

bool CTimerQueueOrderedList::GetLastTimeBefore(const CTimeValue& limit, CTimeValue& tv) const {
    auto it = m_Nodes.lower_bound(KeyOf(limit));
    if (it == m_Nodes.begin()) {
        return false;
    }
    tv = std::prev(it)->second.expiry;
    return true;
}
