/*
 * Checks the hidden-window class name, timer ids and ticks, and system time-change notices. The
 * fixture's tests drive CWindowTimerMan on a virtual clock: time is moved by hand, then pending
 * messages are pumped so that callbacks reach recording sinks. Sinks are locals that die before
 * the fixture's manager, so tests kill timers and unregister before returning.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/util/HiddenWindow.h"
#include "app/model/live/WindowTimerMan.h"
#include "platform/clock.h"

namespace {

struct TimerSink : IWindowTimerSink {
    void OnWindowTimer(uint32_t timerId) override {
        ticks.push_back(timerId);
        if (onTick)
            onTick(timerId);
    }
    std::vector<uint32_t> ticks;
    std::function<void(uint32_t)> onTick;
};

struct TimeChangeSink : ISystemTimeChangeSink {
    void OnSystemTimeChange() override {
        ++changes;
        if (onChange)
            onChange();
    }
    int changes = 0;
    std::function<void()> onChange;
};

class WindowTimerTest : public ::testing::Test {
protected:
    void Run(uint64_t ms) {
        m_clock.Advance(ms);
        zplat::PumpPending();
    }
    // Declared before m_timers, so the virtual clock exists before the manager is built and
    // outlives it.
    zplat::VirtualClock m_clock{0x10000000};
    CWindowTimerMan m_timers;
};

TEST(HiddenWindow, ClassNamedByProcedureAndTag) {
    // The procedure address is padded to 16 uppercase hex digits, then a space and the tag.
    std::wstring name = HiddenWindowClassName(reinterpret_cast<WNDPROC>(uintptr_t{0xABC}), L"tag");
    EXPECT_EQ(name, L"0000000000000ABC tag");
}

TEST_F(WindowTimerTest, IdsRiseFrom100AndAreNotReused) {
    ASSERT_NE(m_timers.GetWindow(), nullptr);
    TimerSink sink;
    EXPECT_EQ(m_timers.SetTimer(&sink, 1000), 100u);
    EXPECT_EQ(m_timers.SetTimer(&sink, 1000), 101u);
    m_timers.KillTimer(100);
    EXPECT_EQ(m_timers.SetTimer(&sink, 1000), 102u);
    m_timers.KillTimer(101);
    m_timers.KillTimer(102);
}

TEST_F(WindowTimerTest, TicksReachTheSinkUntilItKillsItsOwnId) {
    TimerSink a, b;
    uint32_t idA = m_timers.SetTimer(&a, 100);
    uint32_t idB = m_timers.SetTimer(&b, 100);
    // Kills the timer from inside its own callback: a stops at one tick while b, with the same
    // period, gets all three.
    a.onTick = [&](uint32_t id) { m_timers.KillTimer(id); };
    for (int i = 0; i < 3; ++i)
        Run(100);
    EXPECT_EQ(a.ticks, std::vector<uint32_t>{idA});
    EXPECT_EQ(b.ticks, (std::vector<uint32_t>{idB, idB, idB}));
    m_timers.KillTimer(idB);
}

TEST_F(WindowTimerTest, ResetOfAnUnknownIdCallsNoSinkAndResetRestartsAKnownOne) {
    TimerSink sink;
    uint32_t id = m_timers.SetTimer(&sink, 100);
    m_timers.ResetTimer(555, 50);
    Run(60);
    EXPECT_TRUE(sink.ticks.empty());
    m_timers.ResetTimer(id, 500);
    // Reset came at 60 ms, so this reaches 160, past the old deadline of 100; the next run reaches
    // 560, which is 60 + 500.
    Run(100);
    EXPECT_TRUE(sink.ticks.empty());
    Run(400);
    EXPECT_EQ(sink.ticks, std::vector<uint32_t>{id});
    m_timers.KillTimer(id);
}

TEST_F(WindowTimerTest, TimeChangeRaisedOncePerSinkAndNotAfterUnregistering) {
    TimeChangeSink first, second;
    m_timers.Register(&first);
    m_timers.Register(&second);
    // Unregisters during the notification; second must still receive this change as well as the
    // next.
    first.onChange = [&] { m_timers.Unregister(&first); };
    zplat::SetVirtualWallClock(1700000000000);
    zplat::PumpPending();
    zplat::SetVirtualWallClock(1700000100000);
    zplat::PumpPending();
    EXPECT_EQ(first.changes, 1);
    EXPECT_EQ(second.changes, 2);
    m_timers.Unregister(&second);
}

}  // namespace
