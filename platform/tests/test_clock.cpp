/*
 * Tests the tick counts, the multimedia timers and the wall clock, mostly on a virtual clock that
 * the test advances by hand, so the expected ticks are exact. The recording callback appends to a
 * shared list that the fixture empties before each test. The fixture also removes the virtual
 * clock afterwards. One test uses the real clock and waits on a condition variable instead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"

namespace {

// Limits the real-clock wait, which ends as soon as enough calls are counted; the full time passes
// only on failure.
constexpr auto kBound = std::chrono::seconds(5);

// What the multimedia callbacks saw: which timer ran, and the tick at that moment.
struct Fired {
    DWORD_PTR who;
    DWORD tick;
    bool operator==(const Fired&) const = default;
};

std::mutex firedLock;
std::vector<Fired> fired;

// Under the virtual clock the recorded tick is the timer's own deadline, not the tick at which the
// advance ends.
void CALLBACK Record(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    std::lock_guard<std::mutex> guard(firedLock);
    fired.push_back(Fired{user, timeGetTime()});
}

class Clock : public ::testing::Test {
protected:
    void SetUp() override { fired.clear(); }
    // Runs even when an ASSERT ends a test early, so no virtual clock reaches the next test. It
    // must also work when none is installed.
    void TearDown() override { zplat::UninstallVirtualClock(); }
};

TEST_F(Clock, TickWrapsAt32BitsAndDifferencesStayRight) {
    zplat::InstallVirtualClock(0xFFFFFFF0ull);
    const DWORD before = GetTickCount();
    EXPECT_EQ(before, 0xFFFFFFF0u);
    EXPECT_EQ(timeGetTime(), before);
    // 0xFFFFFFF0 + 0x20 is 0x100000010: the 32-bit counts keep 0x10, the 64-bit count keeps the
    // carry, and the unsigned difference 0x10 - 0xFFFFFFF0 is 0x20 again.
    zplat::AdvanceVirtualClock(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
    EXPECT_EQ(timeGetTime(), 0x10u);
    EXPECT_EQ(GetTickCount64(), 0x100000010ull);
    EXPECT_EQ(static_cast<DWORD>(GetTickCount() - before), 0x20u);
}

TEST_F(Clock, MultimediaTimersRunOncePerPeriodAtTheirDeadlines) {
    struct Case {
        const char* name;
        UINT delay;
        UINT flags;
        uint64_t advance;
        std::vector<DWORD> ticks;  // ticks seen by the callback, the clock starting at 1000
        bool aliveAfter;
    };
    const Case cases[] = {
        {"periodic", 10, TIME_PERIODIC, 35, {1010, 1020, 1030}, true},
        {"one shot", 10, TIME_ONESHOT, 35, {1010}, false},
        {"not yet due", 50, TIME_PERIODIC, 49, {}, true},
        {"exactly due", 50, TIME_ONESHOT, 50, {1050}, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        fired.clear();
        zplat::InstallVirtualClock(1000);
        MMRESULT id = timeSetEvent(tc.delay, 0, Record, 7, tc.flags);
        ASSERT_NE(id, 0u);
        zplat::AdvanceVirtualClock(tc.advance);
        std::vector<DWORD> ticks;
        for (const auto& f : fired) {
            EXPECT_EQ(f.who, 7u);
            ticks.push_back(f.tick);
        }
        EXPECT_EQ(ticks, tc.ticks);
        EXPECT_EQ(timeGetTime(), 1000 + tc.advance);
        // A one-shot timer that has fired is gone and its id is refused; a periodic one still
        // exists and is removed here before the next case.
        EXPECT_EQ(timeKillEvent(id), tc.aliveAfter ? TIMERR_NOERROR : MMSYSERR_INVALPARAM);
        zplat::UninstallVirtualClock();
    }
}

TEST_F(Clock, DueTimersRunInDeadlineOrderThenSetOrder) {
    zplat::InstallVirtualClock(0);
    MMRESULT a = timeSetEvent(20, 0, Record, 'a', TIME_PERIODIC);
    MMRESULT b = timeSetEvent(30, 0, Record, 'b', TIME_PERIODIC);
    zplat::AdvanceVirtualClock(60);
    // At tick 60 both timers are due, and the one set first runs first.
    EXPECT_EQ(fired, (std::vector<Fired>{{'a', 20}, {'b', 30}, {'a', 40}, {'a', 60}, {'b', 60}}));
    timeKillEvent(a);
    timeKillEvent(b);
}

UINT selfKilling = 0;
int selfKillingCalls = 0;

void CALLBACK KillOnSecond(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (++selfKillingCalls == 2) {
        EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    }
}

TEST_F(Clock, ACallbackMayKillItsOwnTimer) {
    zplat::InstallVirtualClock(0);
    selfKillingCalls = 0;
    // Synchronous kill from inside the callback must not wait for itself.
    selfKilling = timeSetEvent(10, 0, KillOnSecond, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    // Ten periods fit into this advance, so a count of 2 shows that the kill takes effect within
    // the same advance.
    zplat::AdvanceVirtualClock(100);
    EXPECT_EQ(selfKillingCalls, 2);
    EXPECT_EQ(timeKillEvent(selfKilling), MMSYSERR_INVALPARAM);
}

TEST_F(Clock, EventSetTimerSignalsTheEvent) {
    zplat::InstallVirtualClock(0);
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // With TIME_CALLBACK_EVENT_SET the callback argument carries an event handle, hence the cast.
    MMRESULT id = timeSetEvent(100, 10, reinterpret_cast<LPTIMECALLBACK>(event), 0,
                               TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    zplat::AdvanceVirtualClock(100);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    timeKillEvent(id);
    CloseHandle(event);
}

TEST_F(Clock, BadTimerArgumentsAreRefused) {
    EXPECT_EQ(timeSetEvent(0, 0, Record, 0, TIME_ONESHOT), 0u);
    EXPECT_EQ(timeSetEvent(1000001, 0, Record, 0, TIME_ONESHOT), 0u);
    EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_ONESHOT), 0u);
    EXPECT_EQ(timeKillEvent(0xDEAD), MMSYSERR_INVALPARAM);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
}

TEST_F(Clock, TimersKeepTheirRemainingTimeWhenTheVirtualClockIsInstalled) {
    // Set on the real clock, before the switch. Real time passing in between only shortens what is
    // left, so 1000 virtual milliseconds are enough to fire it.
    MMRESULT id = timeSetEvent(1000, 0, Record, 1, TIME_ONESHOT);
    zplat::InstallVirtualClock(0);
    zplat::AdvanceVirtualClock(500);
    EXPECT_TRUE(fired.empty());
    zplat::AdvanceVirtualClock(500);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

// The one test on the real clock: the timer thread calls back by itself.
struct Signal {
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;
};

void CALLBACK Count(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* s = reinterpret_cast<Signal*>(user);
    std::lock_guard<std::mutex> guard(s->lock);
    ++s->count;
    s->changed.notify_all();
}

TEST_F(Clock, RealTimerThreadRunsPeriodicTimers) {
    Signal s;
    MMRESULT id =
        timeSetEvent(2, 1, Count, reinterpret_cast<DWORD_PTR>(&s), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(id, 0u);
    {
        std::unique_lock<std::mutex> held(s.lock);
        // EXPECT rather than ASSERT: a failed wait must still reach the kill below, because the
        // timer holds a pointer to s on this stack.
        EXPECT_TRUE(s.changed.wait_for(held, kBound, [&] { return s.count >= 3; }));
    }
    // Synchronous: once this returns no callback touches s any more.
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
}

TEST_F(Clock, WallClockFollowsTheVirtualTick) {
    constexpr int64_t kLeapDayNoon = 1709210096789;  // 2024-02-29 12:34:56.789 UTC, a Thursday
    zplat::InstallVirtualClock(5, kLeapDayNoon);
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    EXPECT_EQ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, 133536836967890000ull);
    // One hour and 211 ms turn 12:34:56.789 into 13:34:57.000, so the milliseconds carry into the
    // seconds.
    zplat::AdvanceVirtualClock(3600 * 1000 + 211);
    SYSTEMTIME st{};
    GetSystemTime(&st);
    const WORD utc[] = {2024, 2, 4, 29, 13, 34, 57, 0};
    const WORD got[] = {st.wYear, st.wMonth,  st.wDayOfWeek, st.wDay,
                        st.wHour, st.wMinute, st.wSecond,    st.wMilliseconds};
    EXPECT_TRUE(std::equal(std::begin(utc), std::end(utc), std::begin(got)));

    // Copied because setenv may invalidate the pointer from getenv; afterwards the pointer is only
    // tested for null, to tell an unset variable from an empty one.
    const char* oldTz = getenv("TZ");
    std::string saved = oldTz ? oldTz : "";
    // POSIX counts offsets west of UTC, so CET-1 is one hour ahead and 13:34 UTC reads as 14:34.
    setenv("TZ", "CET-1", 1);
    tzset();
    GetLocalTime(&st);
    EXPECT_EQ(st.wHour, 14);
    EXPECT_EQ(st.wMinute, 34);
    if (oldTz) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
