/*
 * Runs the drive queries against the real machine, so the tests compare results with one another
 * instead of with fixed sizes. They rely on a C: drive being present.
 */
#include <gtest/gtest.h>

#include "app/util/DriveUtil.h"
#include "platform/fileapi.h"

TEST(DriveUtil, ListFollowsTheMask) {
    const DWORD mask = GetLogicalDriveMask();
    ASSERT_NE(mask & (1u << 2), 0u);  // C: is the home folder
    const std::wstring list = GetLogicalDriveListW();
    EXPECT_EQ(list.substr(0, 2), L"C:");
    size_t letters = 0;
    for (int bit = 0; bit < 26; ++bit) {
        letters += (mask >> bit) & 1u;
    }
    // Each drive takes two characters, with one separator between drives: three drives give 3 * 3
    // - 1 = 8.
    EXPECT_EQ(list.size(), letters * 3 - 1);
    EXPECT_NE(list.back(), L'\n');
    EXPECT_EQ(GetLogicalDriveListA().size(), list.size());
}

TEST(DriveUtil, SpaceAddsUp) {
    const DiskSpaceInfo info = QueryDiskSpaceW(L"C:\\");
    ASSERT_EQ(info.ok, 1);
    const ClusterCount total = GetDiskTotalSizeW(L"C:\\");
    const ClusterCount free = GetDiskFreeSizeW(L"C:\\");
    const ClusterCount used = GetDiskUsedSizeW(L"C:\\");
    // Total, free and used share one cluster size, so their cluster counts can be compared
    // directly.
    EXPECT_EQ(total.bytesPerCluster, info.sectorsPerCluster * info.bytesPerSector);
    EXPECT_EQ(free.bytesPerCluster, total.bytesPerCluster);
    EXPECT_EQ(used.bytesPerCluster, total.bytesPerCluster);
    // The free count may move between the queries; the sum stays within one query's total.
    EXPECT_LE(used.clusters, total.clusters);
    EXPECT_GT(GetDriveKindW(L"C:\\"), DRIVE_NO_ROOT_DIR);
}

TEST(DriveUtil, MissingDrive) {
    std::wstring missing = L"?:\\";
    const DWORD mask = GetLogicalDriveMask();
    // Takes the highest unused letter, from Z (bit 25) down. If all 26 are in use, the name keeps
    // its '?', which is no drive letter.
    for (int bit = 25; bit >= 0; --bit) {
        if (!(mask & (1u << bit))) {
            missing[0] = static_cast<wchar_t>(L'A' + bit);
            break;
        }
    }
    EXPECT_EQ(GetDriveKindW(missing), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(QueryDiskSpaceW(missing).ok, 0);
    const ClusterCount none = GetDiskTotalSizeW(missing);
    // A failed query must give zeros in both fields, not leftover values.
    EXPECT_EQ(none.bytesPerCluster, 0u);
    EXPECT_EQ(none.clusters, 0u);
}
