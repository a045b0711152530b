// Facts derived per camera, their change events, and the alarm flags with their minute of life.
#include <gtest/gtest.h>

#include <utility>

#include "app/model/servers/tests/ServersFixture.h"

namespace servers_test {
namespace {

// Checks what is derived for one camera, number 7, from its words and its server's type, which
// events a change raises, and how alarm flags run out. Tests edit the words through Cam and then
// raise the matching tree event, because the edit alone does not update the facts; alarm reports
// other than the line state go straight to exInfo. Seconds moves the clock, and the listeners'
// logs show which changes were announced. A start tick handed down through the fixtures'
// constructors places the clock near its wrap for the last test.
constexpr uint32_t kCamera = 7;
constexpr uint32_t kMediaServer = 1;
constexpr uint32_t kDirectoryServer = 2;
constexpr uint32_t kOtherServer = 3;

class ExInfoTest : public ServersTest {
protected:
    explicit ExInfoTest(uint64_t startTick = 1000000) : ServersTest(startTick) {}
    void SetUp() override {
        ServersTest::SetUp();
        // The first value is the parent, 0 at the top, and the second the server type: 2 for media
        // and 4 for directory. Type 1 below is neither, so the online rules of those two do not
        // apply to its camera.
        servers.Add(kMediaServer, {0, 2, 5, 0});
        servers.Add(kDirectoryServer, {0, 4, 5, 0});
        servers.Add(kOtherServer, {0, 1, 0, 0});
    }
    void AddCamera(uint32_t server, uint32_t ms, uint32_t ds, uint32_t state, uint32_t userType = 0) {
        // The words are filled in before the append, since facts are derived at that moment
        // without any further event.
        FakeCamera camera = Camera(3, server);
        camera.ms = ms;
        camera.ds = ds;
        camera.state = state;
        camera.userType = userType;
        cameras.Add(kCamera, camera);
    }
    FakeCamera& Cam() { return cameras.cameras[kCamera]; }
};

// A camera's words and the facts that must come out true; every other fact must be false.
struct FactCase {
    const char* name;
    // Rows fill these by position: the other-type row has ms 0x1, ds 0x1, state 1, userType 0, cap
    // 0x100 and pri 0x2.
    uint32_t server, ms, ds, state, userType, cap, pri;
    std::vector<CameraFact> trueFacts;
};

class FactTable : public ExInfoTest, public ::testing::WithParamInterface<FactCase> {};

TEST_P(FactTable, FactsFollowTheWords) {
    const FactCase& c = GetParam();
    FakeCamera camera = Camera(3, c.server);
    camera.ms = c.ms;
    camera.ds = c.ds;
    camera.state = c.state;
    camera.userType = c.userType;
    camera.cap = c.cap;
    camera.pri = c.pri;
    cameras.Add(kCamera, camera);
    using Getter = bool (ICameraExInfoMan::*)(uint32_t);
    // The member pointers let one loop call all these getters. A fact used in trueFacts needs a
    // row here, or the loop never looks at it.
    const std::pair<CameraFact, Getter> checked[] = {
        {kOnlineExInfo, &ICameraExInfoMan::GetOnlineExInfo},
        {kRTNServerExInfo1, &ICameraExInfoMan::GetRTNServerExInfo1},
        {kPBNServerExInfo1, &ICameraExInfoMan::GetPBNServerExInfo1},
        {kPBNServerExInfo2, &ICameraExInfoMan::GetPBNServerExInfo2},
        {kPBNServerBKExInfo2, &ICameraExInfoMan::GetPBNServerBKExInfo2},
        {kPCapaInfo, &ICameraExInfoMan::GetPCapaInfo},
        {kRTOnline, &ICameraExInfoMan::GetRTOnline},
        {kRTOnlineEx, &ICameraExInfoMan::GetRTOnlineEx},
        {kPriForbidden, &ICameraExInfoMan::GetPriForbidden},
    };
    for (const auto& [fact, getter] : checked) {
        // A fact left out of the case is expected false, so a rule that fires too widely fails as
        // well.
        const bool expected = std::find(c.trueFacts.begin(), c.trueFacts.end(), fact) != c.trueFacts.end();
        EXPECT_EQ((exInfo.get()->*getter)(kCamera), expected) << c.name << " fact " << fact;
    }
}

// On the media server, state 2 in place of 1 costs only kRTOnlineEx, and ms 0xC00 without bit 0x1
// loses kOnlineExInfo but not kRTOnline. The directory rows have state 0, so ds alone decides
// there. The last row carries online words that have no effect under its server type, while cap
// and pri still count.
INSTANTIATE_TEST_SUITE_P(
    Rules, FactTable,
    ::testing::Values(
        FactCase{"ms-online", kMediaServer, 0x1, 0, 1, 0, 0, 0, {kOnlineExInfo, kRTOnline, kRTOnlineEx}},
        FactCase{"ms-disconnected", kMediaServer, 0x1, 0, 2, 0, 0, 0, {kOnlineExInfo, kRTOnline}},
        FactCase{"ms-recorder-sources",
                 kMediaServer,
                 0xC00,
                 0,
                 1,
                 0,
                 0,
                 0,
                 {kRTOnline, kRTOnlineEx, kPBNServerExInfo1, kPBNServerExInfo2}},
        FactCase{"ds-0x31",
                 kDirectoryServer,
                 0,
                 0x31,
                 0,
                 0,
                 0,
                 0,
                 {kOnlineExInfo, kRTOnline, kRTOnlineEx, kPBNServerExInfo1, kPBNServerExInfo2}},
        FactCase{"ds-0x7000", kDirectoryServer, 0, 0x7000, 0, 0, 0, 0, {kPBNServerBKExInfo2}},
        FactCase{"other-type", kOtherServer, 0x1, 0x1, 1, 0, 0x100, 0x2, {kPCapaInfo, kPriForbidden}}),
    [](const auto& info) {
        // Googletest accepts letters, digits and underscores in a case name, so ms-online becomes
        // ms_online.
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

TEST_F(ExInfoTest, MediaServerCameraStates) {
    AddCamera(kMediaServer, 0x1, 0, 1);
    EXPECT_TRUE(exInfo->GetOnlineExInfo(kCamera));
    EXPECT_TRUE(exInfo->GetRTOnline(kCamera));
    EXPECT_TRUE(exInfo->GetRTOnlineEx(kCamera));
    EXPECT_TRUE(exInfo->GetPBAutoValid(kCamera));
    EXPECT_TRUE(exInfo->GetQualitySettable(kCamera));
    EXPECT_FALSE(exInfo->GetRTNServerExInfo1(kCamera));
    EXPECT_FALSE(exInfo->GetPBNServerBKExInfo1(kCamera));

    Cam().state = 2;
    cameras.RaiseAll([](auto* s) { s->OnCameraStateChange(kCamera); });
    EXPECT_TRUE(exInfo->GetRTOnline(kCamera));
    EXPECT_FALSE(exInfo->GetRTOnlineEx(kCamera));
    EXPECT_FALSE(exInfo->GetPBAutoValid(kCamera));
    EXPECT_FALSE(exInfo->GetQualitySettable(kCamera));
}

TEST_F(ExInfoTest, DirectoryServerWords) {
    AddCamera(kDirectoryServer, 0, 0x31, 0);
    EXPECT_TRUE(exInfo->GetPBNServer(kCamera));
    EXPECT_TRUE(exInfo->GetPBNServerValid(kCamera));
    EXPECT_TRUE(exInfo->GetPBAutoValid(kCamera));
    EXPECT_FALSE(exInfo->GetRTNServerExInfo1(kCamera));
    // 0x5000 is 0x4000 plus 0x1000; 0x7000 adds 0x2000, and that bit makes GetPBNServerBKExInfo2
    // true.
    for (auto [ds, bk1, bk2] : {std::tuple{0x5000u, true, false}, std::tuple{0x7000u, true, true}}) {
        Cam().ds = ds;
        cameras.RaiseAll([](auto* s) { s->OnCameraDSExInfoChange(kCamera); });
        EXPECT_EQ(exInfo->GetPBNServerBKExInfo1(kCamera), bk1) << ds;
        EXPECT_EQ(exInfo->GetPBNServerBKExInfo2(kCamera), bk2) << ds;
    }
}

struct FactListener : ICameraPBNServerExInfoSink,
                      ICameraPBNServerSink,
                      ICameraOnlineExInfoSink,
                      ICameraPCapaInfoSink {
    EventLog log;
    void OnCameraPBNServerExInfo(uint32_t c) override { log.Add("PBNServerExInfo", c); }
    void OnCameraPBNServer(uint32_t c) override { log.Add("PBNServer", c); }
    void OnCameraOnlineExInfo(uint32_t c) override { log.Add("OnlineExInfo", c); }
    void OnCameraPCapaInfo(uint32_t c) override { log.Add("PCapaInfo", c); }
};

TEST_F(ExInfoTest, EventsOnlyForChangedFacts) {
    FactListener listener;
    exInfo->Register<ICameraPBNServerExInfoSink>(&listener);
    exInfo->Register<ICameraPBNServerSink>(&listener);
    exInfo->Register<ICameraOnlineExInfoSink>(&listener);
    exInfo->Register<ICameraPCapaInfoSink>(&listener);
    // Appending raises none of the events even where facts come out true.
    AddCamera(kDirectoryServer, 0, 0x1, 1);
    EXPECT_TRUE(listener.log.lines.empty());

    // Going from 0x1 to 0x11 sets only 0x10. The online fact keeps its value, so its sink stays
    // silent.
    Cam().ds = 0x11;
    cameras.RaiseAll([](auto* s) { s->OnCameraDSExInfoChange(kCamera); });
    EXPECT_EQ(listener.log.lines, (std::vector<std::string>{"PBNServerExInfo:7", "PBNServer:7"}));

    // A word change that changes no fact, and a capability change, leave the other group alone.
    listener.log.lines.clear();
    Cam().ms = 0x1000;
    Cam().cap = 0x100;
    cameras.RaiseAll([](auto* s) { s->OnCameraMSExinfoChange(kCamera); });
    EXPECT_TRUE(listener.log.lines.empty());
    EXPECT_FALSE(exInfo->GetPCapaInfo(kCamera));
    cameras.RaiseAll([](auto* s) { s->OnCameraGetCapInfo(kCamera); });
    EXPECT_EQ(listener.log.lines, (std::vector<std::string>{"PCapaInfo:7"}));
    // The listener is a local that dies before the fixture, so its pointers must be taken out
    // first.
    exInfo->Unregister<ICameraPCapaInfoSink>(&listener);
    exInfo->Unregister<ICameraOnlineExInfoSink>(&listener);
    exInfo->Unregister<ICameraPBNServerSink>(&listener);
    exInfo->Unregister<ICameraPBNServerExInfoSink>(&listener);
}

struct AlarmListener : ICameraMotionSink, ICameraLinestateSink, ICameraNVRanalyzeSink, ICameraPlatSink {
    EventLog log;
    void OnCameraMotion(uint32_t c) override { log.Add("Motion", c); }
    void OnCameraLinestate(uint32_t c) override { log.Add("Linestate", c); }
    void OnCameraNVRanalyze(uint32_t c) override { log.Add("NVRanalyze", c); }
    void OnCameraPlat(uint32_t c) override { log.Add("Plat", c); }
};

class AlarmTest : public ExInfoTest {
protected:
    explicit AlarmTest(uint64_t startTick = 1000000) : ExInfoTest(startTick) {}
    void SetUp() override {
        ExInfoTest::SetUp();
        exInfo->Register<ICameraMotionSink>(&listener);
        exInfo->Register<ICameraLinestateSink>(&listener);
        exInfo->Register<ICameraNVRanalyzeSink>(&listener);
        exInfo->Register<ICameraPlatSink>(&listener);
        AddCamera(kMediaServer, 0x1, 0, 1);
    }
    void Log(uint32_t type, uint32_t bits) { exInfo->OnCameraLogEvent(kCamera, type, bits); }
    AlarmListener listener;
};

TEST_F(AlarmTest, MotionBitsExpireOneByOne) {
    // Neither report counts as motion: the first has type 2 instead of 1, and the second has a
    // bit, 0x20, that is not accepted.
    Log(2, 0x01);
    Log(1, 0x20);
    EXPECT_EQ(exInfo->GetMotion(kCamera), 0);
    Log(1, 0x01);
    EXPECT_EQ(listener.log.Count("Motion:7"), 1u);
    // Each bit has its own minute: 0x01 runs from 0 s to 60 s and 0x02 from 20 s to 80 s. An event
    // marks the change between no bits and some, so gaining 0x02 and losing 0x01 in between raise
    // none.
    Seconds(20);
    Log(1, 0x02);
    EXPECT_EQ(exInfo->GetMotion(kCamera), 0x03);
    EXPECT_EQ(listener.log.Count("Motion:7"), 1u);
    Seconds(40);  // 60 s after the first report
    EXPECT_EQ(exInfo->GetMotion(kCamera), 0x02);
    EXPECT_EQ(listener.log.Count("Motion:7"), 1u);
    Seconds(20);
    EXPECT_EQ(exInfo->GetMotion(kCamera), 0);
    EXPECT_EQ(listener.log.Count("Motion:7"), 2u);
    EXPECT_TRUE(exInfo->GetMotionCameras().empty());
}

TEST_F(AlarmTest, LinestateFirstValueSilentThenAlarmsForAMinute) {
    // The state the camera was added with does not serve as the value to compare with; the first
    // state event sets that, silently.
    Cam().state = 3;
    cameras.RaiseAll([](auto* s) { s->OnCameraStateChange(kCamera); });  // first value
    EXPECT_EQ(exInfo->GetLinestate(kCamera), 0);
    Cam().state = 1;
    cameras.RaiseAll([](auto* s) { s->OnCameraStateChange(kCamera); });
    EXPECT_EQ(exInfo->GetLinestate(kCamera), 1);
    EXPECT_EQ(listener.log.Count("Linestate:7"), 1u);
    Seconds(59);
    EXPECT_EQ(exInfo->GetLinestate(kCamera), 1);
    Seconds(1);
    EXPECT_EQ(exInfo->GetLinestate(kCamera), 0);
    EXPECT_EQ(listener.log.Count("Linestate:7"), 2u);
    // The state is still 1, and an event without a change must not start the alarm again.
    cameras.RaiseAll([](auto* s) { s->OnCameraStateChange(kCamera); });
    EXPECT_EQ(listener.log.Count("Linestate:7"), 2u);
}

TEST_F(AlarmTest, AnalysisAlarmAndRestrain) {
    ServerMan::DeviceAlarmRecord record;
    record.words[0] = 0x40;
    exInfo->OnCameraMSDeviceAlarm(kCamera, &record);
    EXPECT_EQ(exInfo->GetNVRanalyze(kCamera), 0u);
    record.words[0] = 0x10001;
    exInfo->OnCameraMSDeviceAlarm(kCamera, &record);
    EXPECT_EQ(exInfo->GetNVRanalyze(kCamera), 0x10001u);
    Log(1, 0x01);

    // For 30 s the acknowledgement hides the alarms from the unacked getters while the flags
    // themselves run on. The motion flag is 30 s old when that ends, so it shows up again.
    exInfo->SetAlarmAck(kCamera, 30);
    EXPECT_EQ(exInfo->GetMotion(kCamera), 0x01);
    EXPECT_EQ(exInfo->GetMotionUnacked(kCamera), 0);
    EXPECT_TRUE(exInfo->GetNVRanalyzeCamerasUnacked().empty());
    Seconds(29);
    EXPECT_EQ(exInfo->GetAlarmAck(kCamera), 1u);
    Seconds(1);
    EXPECT_EQ(exInfo->GetAlarmAck(kCamera), 0u);
    EXPECT_EQ(exInfo->GetMotionUnacked(kCamera), 0x01);
    // Repeating identical bits does not prolong the analysis alarm.
    exInfo->OnCameraMSDeviceAlarm(kCamera, &record);
    // This makes 60 s since the first report; had the repeat restarted the minute, the flag would
    // last until 90 s. The two events are its start and its end.
    Seconds(30);
    EXPECT_EQ(exInfo->GetNVRanalyze(kCamera), 0u);
    EXPECT_EQ(listener.log.Count("NVRanalyze:7"), 2u);
}

TEST_F(AlarmTest, PlatformEventKeepsItsText) {
    exInfo->OnCameraPlatEvent(kCamera, 0x2, L"ignored");
    EXPECT_EQ(exInfo->GetPlat(kCamera), 0);
    // Bit 0x1 raises the flag, and the text stored with it outlasts the flag's minute.
    exInfo->OnCameraPlatEvent(kCamera, 0x1, L"door open");
    EXPECT_EQ(exInfo->GetPlat(kCamera), 1);
    Seconds(60);
    EXPECT_EQ(exInfo->GetPlat(kCamera), 0);
    EXPECT_EQ(exInfo->GetPlatInfo(kCamera), L"door open");
    EXPECT_EQ(listener.log.Count("Plat:7"), 2u);
    // Removing and appending again gives a fresh entry.
    cameras.Remove(kCamera);
    EXPECT_EQ(exInfo->GetPlatInfo(kCamera), L"");
}

class WrapTest : public AlarmTest {
protected:
    // Starts 500 ticks below the largest 32-bit value, so the clock wraps while a flag is still
    // running.
    WrapTest() : AlarmTest(0xFFFFFFFFull - 500) {}
};

// Across the wrap the elapsed count is one short, so the flag goes at the tick after the minute.
TEST_F(WrapTest, StampBeforeTheWrapExpiresAMinuteLater) {
    Log(1, 0x01);
    Seconds(30);  // the tick wraps here
    EXPECT_EQ(exInfo->GetMotion(kCamera), 0x01);
    // At one minute the clock reads 59499, and 500 ticks before the wrap plus 59499 after it count
    // as 59999, one short of 60000.
    Seconds(30);
    EXPECT_EQ(exInfo->GetMotion(kCamera), 0x01);
    Seconds(1);
    EXPECT_EQ(exInfo->GetMotion(kCamera), 0);
}

}  // namespace
}  // namespace servers_test
