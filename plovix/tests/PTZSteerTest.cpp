// Steering a camera from the control: the held movement's speed ramp and stops, and the commands
// that held keys and the wheel give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/ui/uitypes.h"
#include "plovix/DlgZoom.h"
#include "plovix/DragTiming.h"
#include "plovix/KeyboardPTZMan.h"
#include "plovix/PTZMovement.h"

namespace plovix {
namespace {

struct Sent {
    std::vector<std::string> lines;
    CPTZMovement::Send Sender() {
        return [this](uint32_t camera, int command, int pan, int tilt) {
            lines.push_back(std::to_string(camera) + " " + std::to_string(command) + " " +
                            std::to_string(pan) + " " + std::to_string(tilt));
        };
    }
};

// The pan speeds a movement is sent with while held, from its start until it stops rising.
std::vector<int> PanRamp(int limit) {
    std::vector<int> speeds;
    CPTZMovement movement([&speeds](uint32_t, int, int pan, int) { speeds.push_back(pan); });
    movement.Start(3, 4, limit, limit);
    for (int step = 0; step < 30 && movement.Ramp(limit, limit); ++step) {
    }
    return speeds;
}

TEST(PTZMovement, SpeedRisesBySixthOfTheLimitAtLeastFive) {
    const struct {
        int limit;
        std::vector<int> speeds;
    } cases[] = {
        {40, {10, 16, 22, 28, 34, 40}},
        {100, {10, 26, 42, 58, 74, 90, 100}},
        {60, {10, 20, 30, 40, 50, 60}},
        {20, {10, 15, 20}},
        {10, {10}},
        // A page speed below the start speed starts at it and never rises.
        {3, {3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanRamp(c.limit), c.speeds) << c.limit;
    }
}

TEST(PTZMovement, StartingAnotherStopsTheRunningOneFirst) {
    Sent sent;
    CPTZMovement movement(sent.Sender());
    movement.Start(3, 4, 40, 30);
    movement.Ramp(40, 30);
    movement.Start(3, 1, 40, 30);
    movement.Start(5, 7, 40, 30);
    movement.Stop();
    movement.Stop();
    EXPECT_EQ(sent.lines, (std::vector<std::string>{"3 4 10 10", "3 4 16 15", "3 11 0 0", "3 1 10 10",
                                                    "3 11 0 0", "5 7 10 10", "5 11 0 0"}));
    EXPECT_EQ(movement.GetCommand(), 0);
    EXPECT_EQ(movement.GetPanSpeed(), 10);
    // Nothing runs: no ramp, and a start with command 0 sends nothing.
    EXPECT_FALSE(movement.Ramp(40, 30));
    movement.Start(5, 0, 40, 30);
    EXPECT_EQ(sent.lines.size(), 7u);
}

TEST(KeyboardPTZ, HeldKeysGiveOneCommand) {
    const struct {
        bool left, up, right, down, pageUp, pageDown;
        int command;
    } cases[] = {
        {false, false, false, false, false, false, 0},
        {true, false, false, false, false, false, 4},
        {false, false, true, false, false, false, 5},
        {false, true, false, false, false, false, 2},
        {false, false, false, true, false, false, 7},
        {true, true, false, false, false, false, 1},
        {false, true, true, false, false, false, 3},
        {true, false, false, true, false, false, 6},
        {false, false, true, true, false, false, 8},
        {true, false, true, false, false, false, 0},
        {false, true, false, true, false, false, 0},
        {true, true, true, false, false, false, 0},
        {false, false, false, false, true, false, 9},
        {false, false, false, false, false, true, 10},
        {false, false, false, false, true, true, 0},
        {true, false, false, false, true, false, 0},
        // Opposite arrows give nothing, so the page key alone decides.
        {true, false, true, false, false, true, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeysToPTZCommand(c.left, c.up, c.right, c.down, c.pageUp, c.pageDown), c.command)
            << c.left << c.up << c.right << c.down << c.pageUp << c.pageDown;
    }
}

TEST(KeyboardPTZ, WheelForwardZoomsInBackOut) {
    EXPECT_EQ(WheelToPTZCommand(MAKEWPARAM(0, 120)), 9);
    EXPECT_EQ(WheelToPTZCommand(MAKEWPARAM(0, static_cast<WORD>(-120))), 10);
    EXPECT_EQ(WheelToPTZCommand(MAKEWPARAM(8, 0)), 0);
}

TEST(ZoomDialog, RangeFollowsTheCameraAndTheValueCutsTenths) {
    const std::pair<uint32_t, int> ranges[] = {{0, 2000}, {1, 100}, {20, 2000}, {36, 3600}, {50000000, 2000}};
    for (const auto& [most, maximum] : ranges) {
        EXPECT_EQ(ZoomRangeMaximum(most), maximum) << most;
    }
    const std::pair<int, std::wstring> values[] = {
        {105, L"1.0 times"}, {1999, L"19.9 times"}, {250, L"2.5 times"}, {100, L"1.0 times"}};
    for (const auto& [position, text] : values) {
        EXPECT_EQ(ZoomValueText(position, L"times"), text) << position;
    }
}

TEST(PositionDrag, MovesWithin50MsOfTheLastTakenAreLeftOut) {
    // The same moves before and across the tick's wrap: offsets from the press, and whether taken.
    const std::vector<std::pair<uint32_t, bool>> moves = {{10, false}, {50, false},  {51, true},
                                                          {80, false}, {101, false}, {102, true},
                                                          {400, true}, {400, false}};
    for (const uint32_t start : {1000u, 0xFFFFFFD0u}) {
        zplat::VirtualClock clock(start);
        CDragMoveThrottle throttle;
        throttle.Begin();
        uint32_t at = 0;
        for (const auto& [offset, taken] : moves) {
            zplat::AdvanceVirtualClock(offset - at);
            at = offset;
            EXPECT_EQ(throttle.Take(), taken) << start << " +" << offset;
        }
    }
}

TEST(PositionDrag, FiveQueriesInTenSecondsThenNone) {
    zplat::VirtualClock clock(5000);
    CPositionQueryWait wait;
    std::vector<uint32_t> queries = {0};
    uint32_t givenUp = 0;
    wait.Start();
    // The answer timer's ticks for 30 s with no answer.
    for (uint32_t at = CPositionQueryWait::kIntervalMs; at <= 30000; at += CPositionQueryWait::kIntervalMs) {
        zplat::AdvanceVirtualClock(CPositionQueryWait::kIntervalMs);
        if (wait.Tick()) {
            queries.push_back(at);
        } else if (givenUp == 0) {
            givenUp = at;
        }
    }
    EXPECT_EQ(queries, (std::vector<uint32_t>{0, 2000, 4000, 6000, 8000}));
    EXPECT_EQ(givenUp, 10000u);
    // An answer (or another drag) ends the wait: a late tick sends nothing; a new drag counts afresh.
    wait.Start();
    wait.Stop();
    EXPECT_FALSE(wait.Tick());
    wait.Start();
    int again = 0;
    for (int tick = 0; tick < 10 && wait.Tick(); ++tick) {
        ++again;
    }
    EXPECT_EQ(again, CPositionQueryWait::kQueries - 1);
}

}  // namespace
}  // namespace plovix
