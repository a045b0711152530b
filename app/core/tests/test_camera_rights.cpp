/*
 * Checks how the privilege record of a camera's top server becomes yes-or-no rights and a viewing
 * time limit. SetRecord writes that record for server 1, and the functions reach it from camera 7
 * through the installed locator. Mask bits refuse rather than grant, and they count only while
 * flag 1 is set; the limit has its own flag, 2.
 */
#include <gtest/gtest.h>

#include "CoreFakes.h"
#include "app/core/CameraRights.h"
#include "app/core/ICameraRightMan.h"
#include "app/core/MediaConversions.h"

namespace {

class CameraRights : public ::testing::Test {
protected:
    CameraRights() {
        InstallInitializeMan(&locator_);
        // Camera 7 hangs below server 3, whose top server 1 holds the login's record.
        locator_.cameras.cameras[7] = {L"Gate", L"", 3, 1};
    }
    ~CameraRights() override { InstallInitializeMan(nullptr); }
    void SetRecord(uint32_t flags, uint32_t mask, uint32_t limit) {
        locator_.servers.servers[1].privilege = {flags, mask, limit};
    }
    coretest::FakeLocator locator_;
};

TEST_F(CameraRights, EachRightFollowsItsBitWhenTheMaskIsValid) {
    using Right = bool (*)(uint32_t);
    const struct {
        Right right;
        uint32_t bit;
    } rights[] = {{HasPlaybackRight, 2}, {HasSnapshotRight, 4}, {HasRecordRight, 8}, {HasPTZRight, 16},
                  {HasQualityRight, 32}, {HasTalkRight, 64},    {HasAudioRight, 128}};
    for (const auto& denied : rights) {
        // With bit 16 refused, for example, HasPTZRight alone must answer false. Asking all seven
        // functions for each refused bit catches a function that reads a neighbour's bit.
        SetRecord(1, denied.bit, 0);
        for (const auto& asked : rights)
            EXPECT_EQ(asked.right(7), asked.bit != denied.bit) << denied.bit << " " << asked.bit;
        // The same mask without the valid flag refuses nothing: the server enforces.
        SetRecord(0, denied.bit, 0);
        for (const auto& asked : rights)
            EXPECT_TRUE(asked.right(7)) << denied.bit << " " << asked.bit;
    }
}

TEST_F(CameraRights, RecordComesFromTheTopServer) {
    // Server 3 is the camera's direct server and refuses all eight low bits. PTZ is still allowed
    // because the record of server 1 is all zero, so a lookup that stopped at server 3 would fail
    // here.
    locator_.servers.servers[3].privilege = {1, 0xFF, 0};
    EXPECT_TRUE(HasPTZRight(7));
    SetRecord(1, 16, 0);
    EXPECT_FALSE(HasPTZRight(7));
    EXPECT_FALSE(HasCameraRight(7, 16));
    EXPECT_TRUE(HasCameraRight(7, 8));
}

TEST_F(CameraRights, ViewTimeLimitOnlyWithItsFlag) {
    // Flag 1 validates the mask, not the limit, so the 600 is ignored and 0 comes back.
    SetRecord(1, 0, 600);
    EXPECT_EQ(GetCameraViewTimeLimit(7), 0u);
    SetRecord(2, 0, 600);
    EXPECT_EQ(GetCameraViewTimeLimit(7), 600u);
    // With both flags set a limit of 0 still reads as 0, so a caller cannot tell a missing limit
    // from a zero one.
    SetRecord(3, 0, 0);
    EXPECT_EQ(GetCameraViewTimeLimit(7), 0u);
}

TEST_F(CameraRights, KernelSeamAnswersAudioTalkAndRecord) {
    ICameraRightMan* rights = GetCameraRightMan();
    // Later lines call through this pointer, so the test has to stop here if it is null.
    ASSERT_NE(rights, nullptr);
    // No record has been set yet, and an all-zero record refuses nothing.
    EXPECT_TRUE(rights->HasAudioRight(7));
    EXPECT_TRUE(rights->HasTalkRight(7));
    SetRecord(1, 128, 0);
    EXPECT_FALSE(rights->HasAudioRight(7));
    EXPECT_TRUE(rights->HasTalkRight(7));
    SetRecord(1, 64, 0);
    EXPECT_TRUE(rights->HasAudioRight(7));
    EXPECT_FALSE(rights->HasTalkRight(7));
    EXPECT_TRUE(rights->HasRecordRight(7));
    SetRecord(1, 8, 0);
    EXPECT_FALSE(rights->HasRecordRight(7));
}

TEST_F(CameraRights, TreeRecordConvertsWordByWord) {
    ServerMan::ServerFlagInfo words;
    words.words[0] = 3;
    words.words[1] = 16;
    words.words[2] = 90;
    const ServerPrivilegeInfo record = FromServerManStatusPair(&words);
    EXPECT_EQ(record.flags, 3u);
    EXPECT_EQ(record.mask, 16u);
    EXPECT_EQ(record.limit, 90u);
    // A null pair yields an all-zero record, which by the flag rules refuses nothing and sets no
    // limit.
    const ServerPrivilegeInfo none =
        FromServerManStatusPair(static_cast<const ServerMan::ServerFlagInfo*>(nullptr));
    // The OR of the three words is zero only if each of them is zero.
    EXPECT_EQ(none.flags | none.mask | none.limit, 0u);
}

}  // namespace
