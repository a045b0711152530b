/*
 * Checks time arithmetic and the ordered timer queue against a virtual clock, so that deadlines
 * are reached by advancing the clock and not by waiting. Handlers append their names to a log
 * shared within a test, which shows run order, while the return values of scheduling, cancelling
 * and checking show what the queue holds. A timer runs only inside CheckExpire or RunDeferred, so
 * a test schedules, advances the clock and then calls one of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "network/EventHandler.h"
#include "network/TimerQueue.h"
#include "platform/clock.h"

namespace {

// Records its runs into a shared log; may act on the queue from inside OnTimeout.
struct Recorder : CEventHandlerBase {
    Recorder(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
    int OnTimeout(const CTimeValue&, void*) override {
        log.push_back(name);
        // Called after the name is logged, so whatever it schedules shows up later in the log.
        if (onRun) {
            onRun();
        }
        return -1;  // ignored by the queue
    }
    std::string name;
    // Held by reference so that several recorders share one order; the log must outlive them.
    std::vector<std::string>& log;
    std::function<void()> onRun;
};

const CTimeValue kMs1000 = CTimeValue::FromMilliseconds(1000);

}  // namespace

// Microseconds of a second or more carry into the seconds, and negative ones borrow: 2 s - 300000
// us becomes 1 s + 700000 us, and -2300000 us becomes -3 s + 700000 us. With zero seconds, -300000
// us stays as it is.
TEST(TimeValue, NormalisesTable) {
    struct Case {
        int32_t sec, usec, wantSec, wantUsec;
    } cases[] = {
        {1, 2500000, 3, 500000},   {2, -300000, 1, 700000}, {0, -300000, 0, -300000},
        {0, -2300000, -3, 700000}, {5, 999999, 5, 999999},
    };
    for (const Case& c : cases) {
        CTimeValue tv(c.sec, c.usec);
        EXPECT_EQ(tv.GetSec(), c.wantSec) << c.sec << " " << c.usec;
        EXPECT_EQ(tv.GetUsec(), c.wantUsec) << c.sec << " " << c.usec;
    }
    EXPECT_EQ(CTimeValue(1.25), CTimeValue(1, 250000));
    EXPECT_LT(CTimeValue(1, 0), CTimeValue(1, 1));
    EXPECT_EQ(CTimeValue(1, 600000) + CTimeValue(0, 600000), CTimeValue(2, 200000));
}

TEST(TimeValue, ClockRunsSeamlesslyOverTickWrap) {
    // Starts 100 ms below the largest 32-bit tick, so the second 100 ms step crosses it; the
    // difference must still be 300 ms.
    zplat::VirtualClock clock(0xFFFFFFFFull - 100);
    CTimeValue before;
    CTimeValue::GetTimeOfDay(before);
    for (int step = 0; step < 3; ++step) {
        clock.Advance(100);
    }
    CTimeValue after;
    CTimeValue::GetTimeOfDay(after);
    EXPECT_EQ(after - before, CTimeValue(0, 300000));
}

TEST(TimerQueue, EqualDeadlinesRunInInsertionOrder) {
    zplat::VirtualClock clock(1000);
    std::vector<std::string> log;
    Recorder a("a", log), b("b", log), c("c", log);
    CTimerQueueOrderedList q;
    // Inserted as b, c, a, so sorting by name would not pass for insertion order.
    for (Recorder* r : {&b, &c, &a}) {
        EXPECT_EQ(q.ScheduleTimer(r, nullptr, kMs1000, 1), 0);
    }
    clock.Advance(999);
    EXPECT_EQ(q.CheckExpire(), 0);
    clock.Advance(1);
    EXPECT_EQ(q.CheckExpire(), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "a"}));
    // An empty queue reports the maximum time as its nearest deadline.
    EXPECT_EQ(q.GetNearestTime(), CTimeValue::s_tvMax);
}

TEST(TimerQueue, RescheduleReplacesAndCancelReports) {
    zplat::VirtualClock clock(1000);
    std::vector<std::string> log;
    Recorder a("a", log);
    CTimerQueueOrderedList q;
    EXPECT_EQ(q.ScheduleTimer(&a, nullptr, kMs1000, 1), 0);
    // Returns 1 because a pending timer was replaced; a new one returns 0.
    EXPECT_EQ(q.ScheduleTimer(&a, nullptr, CTimeValue::FromMilliseconds(2000), 1), 1);
    clock.Advance(1500);
    EXPECT_EQ(q.CheckExpire(), 0);  // the old expiry is gone
    EXPECT_EQ(q.CancelTimer(&a), 0);
    // 1 means the handler had nothing queued, while -1 is kept for a null handler.
    EXPECT_EQ(q.CancelTimer(&a), 1);
    EXPECT_EQ(q.CancelTimer(nullptr), -1);
    EXPECT_EQ(q.ScheduleTimer(nullptr, nullptr, kMs1000, 1), -1);
    // A zero interval is refused for a repeating timer, whether endless (0) or counted (2).
    EXPECT_EQ(q.ScheduleTimer(&a, nullptr, CTimeValue::s_tvZero, 0), -1);
    EXPECT_EQ(q.ScheduleTimer(&a, nullptr, CTimeValue::s_tvZero, 2), -1);
}

TEST(TimerQueue, PeriodicRearmsFromTheCheckTime) {
    zplat::VirtualClock clock(1000);
    std::vector<std::string> log;
    Recorder a("a", log);
    CTimerQueueOrderedList q;
    q.ScheduleTimer(&a, nullptr, kMs1000, 0);  // 0: without end
    // The check comes 12 ms late, at 1012, so the next run is due at 2012. Counted from the
    // deadline it would be due at 2000 and would already run in the check at 2011.
    clock.Advance(1012);
    EXPECT_EQ(q.CheckExpire(), 1);
    clock.Advance(999);
    EXPECT_EQ(q.CheckExpire(), 0);  // due 1000 ms after the late check, not after the deadline
    clock.Advance(1);
    EXPECT_EQ(q.CheckExpire(), 1);
    for (int i = 0; i < 5; ++i) {
        clock.Advance(1000);
        EXPECT_EQ(q.CheckExpire(), 1);
    }
    EXPECT_EQ(q.CancelTimer(&a), 0);
}

TEST(TimerQueue, CountGivesExactRuns) {
    zplat::VirtualClock clock(1000);
    std::vector<std::string> log;
    Recorder a("a", log);
    CTimerQueueOrderedList q;
    q.ScheduleTimer(&a, nullptr, kMs1000, 3);
    // Two periods more than the count, to show that no fourth run follows.
    for (int i = 0; i < 5; ++i) {
        clock.Advance(1000);
        q.CheckExpire();
    }
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(q.CancelTimer(&a), 1);
}

TEST(TimerQueue, ZeroIntervalFromInsideRunsInSameCheck) {
    zplat::VirtualClock clock(1000);
    std::vector<std::string> log;
    Recorder a("a", log), b("b", log);
    CTimerQueueOrderedList q;
    // The clock stands still during the check, so b is due at once and counts towards the same
    // result.
    a.onRun = [&] { q.ScheduleTimer(&b, nullptr, CTimeValue::s_tvZero, 1); };
    q.ScheduleTimer(&a, nullptr, kMs1000, 1);
    clock.Advance(1000);
    EXPECT_EQ(q.CheckExpire(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST(TimerQueue, TimerDueAcrossTickWrapFiresOnTime) {
    // The tick wraps about halfway through the 100 ms wait.
    zplat::VirtualClock clock(0xFFFFFFFFull - 50);
    std::vector<std::string> log;
    Recorder a("a", log);
    CTimerQueueOrderedList q;
    q.ScheduleTimer(&a, nullptr, CTimeValue::FromMilliseconds(100), 1);
    clock.Advance(99);
    EXPECT_EQ(q.CheckExpire(), 0);
    clock.Advance(1);
    EXPECT_EQ(q.CheckExpire(), 1);
}

TEST(TimerQueue, RunDeferredRunsOnlyImmediateOneShots) {
    zplat::VirtualClock clock(1000);
    std::vector<std::string> log;
    Recorder a("a", log), b("b", log), c("c", log);
    CTimerQueueOrderedList q;
    q.ScheduleTimer(&a, nullptr, CTimeValue::s_tvZero, 1);
    q.ScheduleTimer(&b, nullptr, kMs1000, 1);
    // By now a has run and left the queue, so this is a new entry that the same call picks up; b,
    // due in 1000 ms, stays queued.
    c.onRun = [&] { q.ScheduleTimer(&a, nullptr, CTimeValue::s_tvZero, 1); };
    q.ScheduleTimer(&c, nullptr, CTimeValue::s_tvZero, 1);
    EXPECT_EQ(q.RunDeferred(), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "a"}));
    EXPECT_EQ(q.CancelTimer(&b), 0);
}

// A thread that shuts down with thousands of deletions queued frees them all; a handler that keeps
// rescheduling itself still cannot hold the shutdown.
TEST(TimerQueue, RunDeferredRunsEveryQueuedDeletionHoweverMany) {
    zplat::VirtualClock clock(1000);
    std::vector<std::string> log;
    // Owns the handlers, as the queue is given raw pointers; declared before the queue, so they
    // are destroyed after it.
    std::vector<std::unique_ptr<Recorder>> deletions;
    CTimerQueueOrderedList q;
    for (int i = 0; i < 3000; ++i) {
        deletions.push_back(std::make_unique<Recorder>("deletion", log));
        q.ScheduleTimer(deletions.back().get(), nullptr, CTimeValue::s_tvZero, 1);
    }
    Recorder again("again", log);
    // Queues itself again on each run, so RunDeferred would not return without a bound.
    again.onRun = [&] { q.ScheduleTimer(&again, nullptr, CTimeValue::s_tvZero, 1); };
    q.ScheduleTimer(&again, nullptr, CTimeValue::s_tvZero, 1);
    // More than 3000 means the self-rescheduling handler ran too; the exact bound is left open.
    EXPECT_GT(q.RunDeferred(), 3000);
    EXPECT_EQ(std::count(log.begin(), log.end(), "deletion"), 3000);
    EXPECT_EQ(q.CancelTimer(&again), 0);  // still queued: the bound ended the runs
}
