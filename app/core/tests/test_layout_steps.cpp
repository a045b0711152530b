/*
 * Checks the steps between layout sizes, the mapping from command ids to preset layouts, and the
 * folder that snapshot paths point into.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"

namespace {

TEST(LayoutSteps, NextLayoutSizeAndPresetCommands) {
    const int next[][2] = {{1, 4}, {4, 6}, {8, 9}, {28, 36}, {49, 64}, {64, 0}, {5, 0}, {0, 0}};
    for (const auto& [count, grown] : next)
        EXPECT_EQ(GetNextLayoutSize(count), grown) << count;
    // The ends of the range: 32861 gives 1 and 32892 gives 32, both the id minus 32860, while the
    // ids just outside give 0.
    const int commands[][2] = {{32860, 0}, {32861, 1}, {32892, 32}, {32893, 0}};
    for (const auto& [command, index] : commands)
        EXPECT_EQ(GetPresetLayoutIndexFromCommand(command), index) << command;
}

TEST(LayoutSteps, SnapshotsGoToAPrivateFolderOfTheRun) {
    const std::filesystem::path first(MakeSnapshotFilePath(L"a.bmp"));
    const std::filesystem::path second(MakeSnapshotFilePath(L"b.bmp"));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.filename(), "a.bmp");
    EXPECT_EQ(first.parent_path(), second.parent_path());
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in the folder's place would fail the
    // directory check.
    ASSERT_EQ(lstat(first.parent_path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder removed behind the program's back is made again, private as before.
    std::filesystem::remove(first.parent_path());
    const std::filesystem::path third(MakeSnapshotFilePath(L"c.bmp"));
    ASSERT_FALSE(third.empty());
    ASSERT_EQ(lstat(third.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // remove throws on a folder that still has files in it.
    std::filesystem::remove(third.parent_path());
}

}  // namespace
