// The online-command, intra-command and alarm managers: requests by key and their answer events.
#include <gtest/gtest.h>

#include <memory>

#include "serverman/ServerManInstImp.h"
#include "serverman/camera/CameraItemNormal.h"
#include "serverman/server/MediaReplyRouter.h"

namespace ServerMan {
namespace {

// Only presets and commands are counted; an event arriving at one of the empty callbacks goes
// unnoticed.
struct OnlineSink : IOnlineCmdManageSink {
    int presets = 0;
    int commands = 0;
    void OnOnlineGetPreset(uint32_t, uint32_t, uint32_t, const PresetValue*) override { ++presets; }
    void OnOnlineGetPTZOPos(uint32_t, const PTZPosition*) override {}
    void OnOnlineGetSDRecordStatus(uint32_t, const SDRecordStatus*) override {}
    void OnOnlineGetControlDO(uint32_t, const ControlDO*) override {}
    void OnOnlineQueryAutoScan(uint32_t, uint8_t) override {}
    void OnOnlineGetPresetSchedule(uint32_t, const void*) override {}
    void OnOnlineSetPresetSchedule(uint32_t) override {}
    void OnOnlineCommand(uint32_t, const OnlineCommandRecord*) override { ++commands; }
};

// One counter serves all four callbacks, so a stray event of another kind also upsets the expected
// total.
struct IntraSink : IIntraCmdManageSink {
    int calls = 0;
    void OnIntraGetMailInfo(uint32_t, const void*) override { ++calls; }
    void OnIntraGetNTPInfo(uint32_t, const void*) override { ++calls; }
    void OnIntraCtlTMALInfo(uint32_t, const void*) override { ++calls; }
    void OnIntraGetLinuxTestCmd(uint32_t, const void*) override { ++calls; }
};

struct AlarmSink : IAlarmManageSink {
    int memos = 0;
    int items = 0;
    void OnAlarmReserved(uint32_t, const AlarmMemoRecord*) override { ++memos; }
    void OnAlarmLogItem(uint32_t, const AlarmLogItem*) override { ++items; }
};

class CommandManageTest : public ::testing::Test {
protected:
    static constexpr uint32_t kKey = 1;
    // No camera or server is registered under this key, so it stands for a failed lookup.
    static constexpr uint32_t kUnknown = 42;

    void SetUp() override {
        m_inst = static_cast<CServerManInst*>(CreateServerManInst());
        // The camera is built by hand with null for its last two arguments and gets no connection,
        // which is why requests that must be sent fail even for kKey.
        m_camera = std::make_unique<CCameraItemNormal>(kKey, 100, 0, L"PTZ", L"", m_inst, nullptr, nullptr);
        // The test raises the append event itself, since no server item is there to announce this
        // camera.
        m_inst->Sink()->OnCameraAppend(m_camera.get());
    }
    void TearDown() override {
        // The instance was given a raw camera pointer, so the removal is announced while the
        // camera still exists. The camera in turn was built with m_inst and must go before the
        // instance is released.
        m_inst->Sink()->OnCameraRemove(kKey);
        m_camera.reset();
        ReleaseServerManInst(m_inst);
    }
    void SetType(uint32_t type) {
        uint8_t flags[20] = {};
        m_camera->ApplyCameraType(flags, 0, type, 0);
    }

    // Obtained from CreateServerManInst and given back through ReleaseServerManInst, not deleted.
    CServerManInst* m_inst = nullptr;
    std::unique_ptr<CCameraItemNormal> m_camera;
};

TEST_F(CommandManageTest, AreaZoomByCameraKey) {
    IOnlineCmdManageEx* online = m_inst->GetOnlineCmdManage();
    EXPECT_FALSE(online->IsAreaZoomSupported(kKey));  // type 0
    SetType(168);
    EXPECT_TRUE(online->IsAreaZoomSupported(kKey));
    EXPECT_FALSE(online->IsAreaZoomSupported(kUnknown));

    AreaZoomPosition pos{50, 10, 7, 0};
    // The box centre (620, 440) lies right of and below the picture centre (320, 240), so pan goes
    // from 50 to 69 and tilt from 10 to 25. Zoom stays 7, hence changes is 1 + 2 = 3.
    EXPECT_TRUE(online->PTZAreaZoom(kKey, 640, 480, 600, 400, 640, 480, &pos));
    EXPECT_EQ(pos.pan, 69);
    EXPECT_EQ(pos.tilt, 25);
    EXPECT_EQ(pos.changes, 3);
    AreaZoomPosition untouched{50, 10, 7, 0};
    EXPECT_FALSE(online->PTZAreaZoom(kUnknown, 640, 480, 600, 400, 640, 480, &untouched));
    // The key is known here, so the refusal comes from the zero picture width. The same record
    // serves both refusals and must survive them.
    EXPECT_FALSE(online->PTZAreaZoom(kKey, 0, 480, 600, 400, 640, 480, &untouched));
    EXPECT_EQ(untouched.pan, 50);
}

TEST_F(CommandManageTest, RequestsNeedAKnownCameraWithAConnection) {
    IOnlineCmdManageEx* online = m_inst->GetOnlineCmdManage();
    IIntraCmdManageEx* intra = m_inst->GetIntraCmdManage();
    OnlineCommandRecord record;
    ControlDO control;
    for (uint32_t key : {kKey, kUnknown}) {
        EXPECT_FALSE(online->PTZControl(key, 1, 50, 50)) << key;
        EXPECT_FALSE(online->GetSDRecordStatus(key)) << key;
        EXPECT_FALSE(online->SetControlDO(key, &control)) << key;
        EXPECT_FALSE(online->SendOnlineCommand(key, &record)) << key;
        EXPECT_FALSE(intra->QueryMailInfo(key)) << key;
    }
    // Texts need a known key but no connection, unlike the requests above. Index 0 has a text and
    // index 4 has none.
    EXPECT_NE(intra->GetIntraText(kKey, 0), nullptr);
    EXPECT_EQ(intra->GetIntraText(kKey, 4), nullptr);
    EXPECT_EQ(intra->GetIntraText(kUnknown, 0), nullptr);
}

TEST_F(CommandManageTest, AnswersReachSinksOnlyForKnownCameras) {
    OnlineSink online;
    IntraSink intra;
    m_inst->GetOnlineCmdManage()->Register(&online);
    m_inst->GetIntraCmdManage()->Register(&intra);
    OnlineCommandRecord record;
    uint8_t mail[8] = {};

    IServerManInstImpSink* items = m_inst->Sink();
    // A preset answer with a null value is still delivered and counted, whereas a null command
    // record or null mail data is dropped below.
    items->OnOnlineGetPreset(kKey, 8, 0, nullptr);
    items->OnOnlineGetPreset(kUnknown, 8, 0, nullptr);
    items->OnOnlineCommand(kKey, &record);
    items->OnOnlineCommand(kKey, nullptr);
    items->OnIntraGetMailInfo(kKey, mail);
    items->OnIntraGetMailInfo(kKey, nullptr);
    // The data is valid here, so only the unknown key can stop this event.
    items->OnIntraGetNTPInfo(kUnknown, mail);
    EXPECT_EQ(online.presets, 1);
    EXPECT_EQ(online.commands, 1);
    EXPECT_EQ(intra.calls, 1);

    EXPECT_TRUE(m_inst->GetOnlineCmdManage()->Unregister(&online));
    EXPECT_TRUE(m_inst->GetIntraCmdManage()->Unregister(&intra));
    // The same event counted before; the total stays at 1 because the sink is no longer
    // registered.
    items->OnOnlineGetPreset(kKey, 8, 0, nullptr);
    EXPECT_EQ(online.presets, 1);
}

TEST_F(CommandManageTest, AlarmSettingsAndNotices) {
    IAlarmManageEx* alarm = m_inst->GetAlarmManage();
    EXPECT_FALSE(alarm->SetAlarmEnable(kUnknown, 1));
    EXPECT_EQ(alarm->GetAlarmEnable(kUnknown), 0);
    EXPECT_EQ(alarm->GetAlarmListCount(kUnknown), 0u);
    EXPECT_EQ(alarm->GetAlarmList(kUnknown), nullptr);

    // A login that is never served: the item exists and keeps its settings.
    ServerLoginParam login{L"127.0.0.1", 1, L"user", L"secret"};
    // Login returns a key without waiting for a connection, and the alarm settings can be stored
    // under it straight away.
    uint32_t server = m_inst->GetServerManage()->Login(&login, 0);
    ASSERT_NE(server, 0u);
    EXPECT_TRUE(alarm->SetAlarmEnable(server, 1));
    EXPECT_EQ(alarm->GetAlarmEnable(server), 1);
    // The switch takes 1 but refuses 2, so it is not a plain zero or non-zero test.
    EXPECT_FALSE(alarm->SetAlarmEnable(server, 2));
    const AlarmEntry entries[2] = {{1, 2}, {3, 4}};
    EXPECT_TRUE(alarm->SetAlarmList(server, 2, entries));
    ASSERT_EQ(alarm->GetAlarmListCount(server), 2u);
    EXPECT_EQ(alarm->GetAlarmList(server)[1].second, 4u);

    AlarmSink first;
    AlarmSink second;
    alarm->Register(&first);
    alarm->Register(&second);
    AlarmMemoRecord memo;
    AlarmLogItem item;
    // The reserved event reaches neither sink although the server key is known, while the log item
    // after it reaches both.
    m_inst->Sink()->OnAlarmReserved(server, &memo);
    m_inst->Sink()->OnAlarmLogItem(server, &item);
    EXPECT_EQ(first.memos + second.memos, 0);
    EXPECT_EQ(first.items, 1);
    EXPECT_EQ(second.items, 1);
    // The sinks are locals and the instance lives until TearDown, so they must be unregistered
    // before the test returns.
    alarm->Unregister(&first);
    alarm->Unregister(&second);
}

}  // namespace
}  // namespace ServerMan

namespace ServerMan {
namespace {

// The record class and camera ID of a log record land where the alarm sinks read them.
TEST(AlarmLogItemTest, FieldsKeepTheirPlaces) {
    ServerConn::MSLogItem record;
    // Six distinct values show that words 0 to 5 are copied in order.
    record.words = {1, 2, 3, 4, 5, 6};
    // The blocks differ in length so that their counts can be told apart: 2, 1 and 3 are expected
    // at indexes 6, 8 and 14. The 9s they contain appear nowhere in the result.
    record.block1 = {9, 9};
    record.block2 = {9};
    record.word7 = 1;
    record.word8 = 0x1234;
    record.block4 = {9, 9, 9};
    const AlarmLogItem item = ToAlarmLogItem(record);
    const uint32_t expected[15] = {1, 2, 3, 4, 5, 6, 2, 0, 1, 0, 1, 0x1234, 0, 0, 3};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(item.words[i], expected[i]) << i;
}

}  // namespace
}  // namespace ServerMan
