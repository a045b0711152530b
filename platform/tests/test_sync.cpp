/*
 * Exercises the Win32-style events, threads, critical sections, interlocked operations and
 * per-thread last error of the platform layer. Most checks poll with a zero time-out, so they see
 * the state at that moment and, for auto-reset events, consume the signal; the order of the waits
 * is therefore part of each test. Waits that must succeed on another thread's work are mostly
 * bounded by kWaitBoundMs, while short ones of 10 or 20 ms show that something does not happen.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/lasterror.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {

// Upper bound for waits that must succeed; reaching it means the test failed, not that it is slow.
constexpr DWORD kWaitBoundMs = 5000;

// Owns one unnamed, unsignalled event per flag, manual-reset where the flag is true, and closes
// them all at the end of the scope.
struct Events {
    explicit Events(const std::vector<bool>& manual) {
        for (bool m : manual) {
            handles.push_back(CreateEventW(nullptr, m, FALSE, nullptr));
        }
    }
    ~Events() {
        for (HANDLE h : handles) {
            CloseHandle(h);
        }
    }
    std::vector<HANDLE> handles;
};

// One row: the kind of each event, the indexes to signal in that order (an index may repeat), and
// what the waits then give.
struct WaitAnyCase {
    const char* name;
    std::vector<bool> manual;
    std::vector<int> signalled;
    std::vector<DWORD> results;  // successive wait-any results with a zero time-out
};

TEST(Sync, WaitAnyGivesLowestSignalledAndConsumesOnlyIt) {
    // In the first row event 2 is signalled before event 1, yet the waits give 1, then 2, then a
    // time-out: the index decides, not the order of signalling.
    const WaitAnyCase cases[] = {
        {"two auto", {false, false, false}, {2, 1}, {WAIT_OBJECT_0 + 1, WAIT_OBJECT_0 + 2, WAIT_TIMEOUT}},
        {"manual stays first", {true, false}, {0, 1}, {WAIT_OBJECT_0, WAIT_OBJECT_0, WAIT_OBJECT_0}},
        {"manual behind auto", {false, true}, {0, 1}, {WAIT_OBJECT_0, WAIT_OBJECT_0 + 1, WAIT_OBJECT_0 + 1}},
        {"none", {false, true}, {}, {WAIT_TIMEOUT}},
        {"set twice counts once", {false}, {0, 0}, {WAIT_OBJECT_0, WAIT_TIMEOUT}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Events events(c.manual);
        for (int index : c.signalled) {
            ASSERT_TRUE(SetEvent(events.handles[index]));
        }
        // Each wait starts from what the one before left. With an auto-reset event 0 and a
        // manual-reset event 1 both set, the first wait uses up event 0 and all later ones give
        // event 1.
        for (DWORD expected : c.results) {
            EXPECT_EQ(expected, WaitForMultipleObjects(static_cast<DWORD>(events.handles.size()),
                                                       events.handles.data(), FALSE, 0));
        }
    }
}

TEST(Sync, WaitAllNeedsEverySignalAndConsumesAutoOnes) {
    Events events({false, true});
    ASSERT_TRUE(SetEvent(events.handles[0]));
    // Event 1 is not set yet, so the wait fails as a whole and must not take event 0's signal.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, events.handles.data(), TRUE, 0));
    // The failed wait-all left the first event signalled.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events.handles[0], 0));
    ASSERT_TRUE(SetEvent(events.handles[0]));
    ASSERT_TRUE(SetEvent(events.handles[1]));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, events.handles.data(), TRUE, 0));
    // The successful wait-all used up the auto-reset event, while the manual-reset one below is
    // still signalled.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(events.handles[0], 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events.handles[1], 0));
}

TEST(Sync, ResetAndInitialState) {
    // first and second are the results of two waits in a row: an initially set auto-reset event
    // satisfies only the first, a manual-reset one both.
    struct Case {
        BOOL manual;
        BOOL initial;
        bool reset;
        DWORD first;
        DWORD second;
    };
    const Case cases[] = {
        {FALSE, TRUE, false, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {TRUE, TRUE, false, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {TRUE, TRUE, true, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {FALSE, FALSE, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "manual " << c.manual << " initial " << c.initial << " reset " << c.reset);
        HANDLE event = CreateEventW(nullptr, c.manual, c.initial, L"ignored");
        if (c.reset) {
            ASSERT_TRUE(ResetEvent(event));
        }
        EXPECT_EQ(c.first, WaitForSingleObject(event, 0));
        EXPECT_EQ(c.second, WaitForSingleObject(event, 0));
        EXPECT_TRUE(CloseHandle(event));
    }
}

TEST(Sync, TimeOutElapses) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 20));
    CloseHandle(event);
}

TEST(Sync, BadHandlesAreRefused) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(event));
    // Clears the error so that the code checked below must come from the second close.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_FALSE(SetEvent(event));
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(event, 0));
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(nullptr, 0));
    // ResumeThread reports failure as -1, since 0 is a valid previous suspend count.
    EXPECT_EQ(static_cast<DWORD>(-1), ResumeThread(event));
    // The array gives a valid pointer, so the refusal comes from the count of 0.
    HANDLE none[1] = {nullptr};
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(0, none, FALSE, 0));
}

// Shared between a test and the thread running ProbeMain(). The thread writes ran and id while the
// test may read them, so they are atomic; go is set before the thread is created and needs no such
// care. The probe lives on the test's stack, so the thread must have ended before the test
// returns.
struct ThreadProbe {
    std::atomic<bool> ran{false};
    std::atomic<DWORD> id{0};
    HANDLE go = nullptr;  // when set, the thread waits for it before returning
};

DWORD ProbeMain(LPVOID parameter) {
    auto* probe = static_cast<ThreadProbe*>(parameter);
    probe->id = GetCurrentThreadId();
    probe->ran = true;
    if (probe->go != nullptr) {
        // Bounded, so the thread ends even if the test never signals go.
        WaitForSingleObject(probe->go, kWaitBoundMs);
    }
    return 42;
}

TEST(Sync, SuspendedThreadRunsOnlyAfterResumeAndIsJoinedByWaiting) {
    ThreadProbe probe;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, ProbeMain, &probe, CREATE_SUSPENDED, &id);
    ASSERT_NE(nullptr, thread);
    EXPECT_NE(0u, id);
    EXPECT_NE(GetCurrentThreadId(), id);
    // Waiting on a thread succeeds only when it has ended, so a time-out here, with ran still
    // false, shows that it has not started.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread, 20));
    EXPECT_FALSE(probe.ran);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(STILL_ACTIVE, code);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL));

    // The return value is the suspend count before the call: 1 means this call let the thread run.
    // After the thread has ended the same call gives 0.
    EXPECT_EQ(1u, ResumeThread(thread));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kWaitBoundMs));
    EXPECT_TRUE(probe.ran);
    EXPECT_EQ(id, probe.id);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(42u, code);
    // An ended thread stays signalled.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0));
    EXPECT_EQ(0u, ResumeThread(thread));
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Sync, ThreadAndEventTogetherWakeAWaitAny) {
    ThreadProbe probe;
    // Manual-reset, so the signal stays set whether the thread reaches its wait before or after
    // SetEvent.
    probe.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, ProbeMain, &probe, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    HANDLE stop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[2] = {stop, thread};
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, both, FALSE, 10));
    ASSERT_TRUE(SetEvent(probe.go));
    // The thread is at index 1 and stop is never signalled, so only the thread's end can give this
    // result.
    EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(2, both, FALSE, kWaitBoundMs));
    CloseHandle(stop);
    CloseHandle(thread);
    CloseHandle(probe.go);
}

TEST(Sync, CrossThreadSignalWakesAnInfiniteWait) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD { return SetEvent(static_cast<HANDLE>(p)) ? 0 : 1; }, event, 0,
        nullptr);
    // It does not matter which side comes first: a signal set before this wait begins is kept
    // until the wait takes it.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kWaitBoundMs));
    CloseHandle(thread);
    CloseHandle(event);
}

TEST(Sync, OneAutoResetSignalReleasesOneWaiter) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    auto waitOnce = [](LPVOID p) -> DWORD {
        return WaitForSingleObject(static_cast<HANDLE>(p), kWaitBoundMs);
    };
    HANDLE threads[2] = {CreateThread(nullptr, 0, waitOnce, event, 0, nullptr),
                         CreateThread(nullptr, 0, waitOnce, event, 0, nullptr)};
    // The two threads need not be waiting yet; the signal stays until one of them takes it.
    ASSERT_TRUE(SetEvent(event));
    const DWORD first = WaitForMultipleObjects(2, threads, FALSE, kWaitBoundMs);
    ASSERT_LT(first, WAIT_OBJECT_0 + 2);
    // The index of the thread that ended picks the other one: 0 gives threads[1], 1 gives
    // threads[0].
    HANDLE other = threads[1 - (first - WAIT_OBJECT_0)];
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(other, 20));
    // The second signal frees the remaining thread, so both have ended before their exit codes are
    // read.
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, threads, TRUE, kWaitBoundMs));
    for (HANDLE thread : threads) {
        DWORD code = 1;
        GetExitCodeThread(thread, &code);
        // Each thread returns its own wait result, so this tells a received signal from a
        // time-out.
        EXPECT_EQ(WAIT_OBJECT_0, code);
        CloseHandle(thread);
    }
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
    CloseHandle(event);
}

TEST(Sync, CriticalSectionIsReentrantAndExcludesOthers) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The second entry by the same thread adds a hold, so two leaves are needed before another
    // thread can get in.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));

    // The attempt needs a thread of its own because the owner would simply enter again. Gives 0
    // when refused, 1 when entered, and 2 if no exit code was obtained.
    auto tryFromOtherThread = [&cs] {
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
                auto* section = static_cast<CRITICAL_SECTION*>(p);
                if (!TryEnterCriticalSection(section)) {
                    return 0;
                }
                LeaveCriticalSection(section);
                return 1;
            },
            &cs, 0, nullptr);
        WaitForSingleObject(thread, kWaitBoundMs);
        DWORD entered = 2;
        GetExitCodeThread(thread, &entered);
        CloseHandle(thread);
        return entered;
    };
    EXPECT_EQ(0u, tryFromOtherThread());
    LeaveCriticalSection(&cs);
    EXPECT_EQ(0u, tryFromOtherThread());  // still held once
    LeaveCriticalSection(&cs);
    EXPECT_EQ(1u, tryFromOtherThread());
    DeleteCriticalSection(&cs);
}

TEST(Sync, InterlockedResults) {
    LONG volatile value = 5;
    // Increment and decrement return the new value; the exchange calls below return the old one.
    EXPECT_EQ(6, InterlockedIncrement(&value));
    EXPECT_EQ(5, InterlockedDecrement(&value));
    EXPECT_EQ(5, InterlockedExchange(&value, 9));
    // Returns the 9 from before the addition and leaves 12.
    EXPECT_EQ(9, InterlockedExchangeAdd(&value, 3));
    EXPECT_EQ(12, InterlockedCompareExchange(&value, 1, 7));  // no match: unchanged
    EXPECT_EQ(12, value);
    // The last argument is the value compared with: 12 matches, so 1 is stored and the old 12
    // returned.
    EXPECT_EQ(12, InterlockedCompareExchange(&value, 1, 12));
    EXPECT_EQ(1, value);
}

TEST(Sync, LastErrorIsPerThread) {
    SetLastError(1234);
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            const DWORD before = GetLastError();
            SetLastError(77);
            return before;
        },
        nullptr, 0, nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kWaitBoundMs));
    // Starts at 1 so that the 0 expected below is known to come from the thread, which saw no
    // trace of this thread's 1234.
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(0u, code);
    EXPECT_EQ(1234u, GetLastError());
}

}  // namespace
