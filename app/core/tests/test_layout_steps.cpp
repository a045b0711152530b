#include <gtest/gtest.h>

#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"

namespace {

TEST(LayoutSteps, NextLayoutSizeAndPresetCommands) {
    const int next[][2] = {{1, 4}, {4, 6}, {8, 9}, {28, 36}, {49, 64}, {64, 0}, {5, 0}, {0, 0}};
    for (const auto& [count, grown] : next)
        EXPECT_EQ(GetNextLayoutSize(count), grown) << count;
    const int commands[][2] = {{32860, 0}, {32861, 1}, {32892, 32}, {32893, 0}};
    for (const auto& [command, index] : commands)
        EXPECT_EQ(GetPresetLayoutIndexFromCommand(command), index) << command;
}

}  // namespace
