// Online and device commands through the media-server client's facades to the simulated cameras.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/PumpUntil.h"
#include "network/NetworkInterface.h"
#include "platform/winmsg.h"
#include "tests/SinkStubs.h"
#include "tools/simserver/SimServer.h"

namespace {

using namespace e2e;

// Gives each test a fresh server with two cameras and a client already logged in, so positions,
// presets and log lines do not carry over between tests.
class DeviceCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        NetworkInit();
        SimServer::SimOptions options;
        options.cameras = 2;
        // Runs on the server's thread while the test reads the log, hence the lock here and in
        // PTZLog.
        options.ptzLog = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_ptzLog.push_back(line);
        };
        m_sim = std::make_unique<SimServer::CSimServer>(options);
        std::string error;
        ASSERT_TRUE(m_sim->Start(error)) << error;
        // The client is handed pointers to sinks that are members of the fixture, so it must be
        // destroyed in TearDown, before the members go.
        m_server = CreateMediaServer(&m_command, &m_media, &m_online, &m_intra);
        ASSERT_NE(m_server, nullptr);
        MSServerRecord record;
        record.address = L"127.0.0.1";
        record.port = m_sim->Port();
        record.userName = L"admin";
        record.password = L"admin";
        // Returns a handle, or 0 on failure. The outcome of the login arrives later through the
        // command sink, while messages are pumped, and 0 there means accepted.
        m_handle = m_server->GetMSCommand()->Open(&record, 0, 0, 0x80);
        ASSERT_NE(m_handle, 0);
        ASSERT_TRUE(PumpUntil([&] { return m_command.login >= 0; }));
        ASSERT_EQ(m_command.login, 0);
    }
    void TearDown() override {
        // Null when SetUp failed before the client was made; GoogleTest calls TearDown even then.
        // The client goes before the server, and both go before the network layer.
        if (m_server != nullptr) {
            DestroyMediaServer(m_server);
        }
        m_sim.reset();
        NetworkFini();
    }

    StubCommandSink m_command;
    StubMediaSink m_media;
    OnlineLog m_online;
    IntraLog m_intra;
    std::unique_ptr<SimServer::CSimServer> m_sim;
    IMediaServer* m_server = nullptr;
    int32_t m_handle = 0;
    std::mutex m_logMutex;
    std::vector<std::string> m_ptzLog;  // written on the server's thread
    // Returns a copy made under the lock, so the caller can compare it while the server's thread
    // appends.
    std::vector<std::string> PTZLog() {
        std::lock_guard<std::mutex> lock(m_logMutex);
        return m_ptzLog;
    }
};

TEST_F(DeviceCommandTest, OnlineCommandsReachTheCameraAndComeBack) {
    IMSOnlineCmd* online = m_server->GetMSOnlineCmd();
    const uint32_t camera = SimServer::CSimServer::CameraId(1);
    const OnlinePTZPos target{100, 200, 3, 7};
    const OnlinePTZPos query{0, 0, 0, 7};
    const OnlinePresetParam gate{5, L"Gate"};
    const OnlineControlDO output{1, 30};
    const OnlineCommand10000Param date{2026, 12, 13};
    // The steps build on each other and must keep this order. The position set first (100, 200, 3)
    // comes back from the query, preset 5 is listed after command 20 and gone after command 21,
    // and the output set with 1 and 30 is read back as "do 0 1 30".
    struct Step {
        std::function<bool()> send;
        const char* expected;  // the next sink line, or null when only the echo comes back
    } steps[] = {
        {[&] { return online->PTZPosControl(m_handle, camera, 2, &target); }, nullptr},
        {[&] { return online->PTZPosControl(m_handle, camera, 1, &query); }, "pos 0 100 200 3"},
        {[&] { return online->PresetControl(m_handle, camera, 20, &gate); }, "presets 0 1 5:Gate"},
        {[&] { return online->PresetControl(m_handle, camera, 21, &gate); }, "presets 0 0"},
        {[&] { return online->Command257Ex(m_handle, camera, 1); }, "257 0 1"},
        {[&] { return online->Command257(m_handle, camera); }, "257 0 1"},
        {[&] { return online->SetControlDO(m_handle, camera, &output); }, nullptr},
        {[&] { return online->GetControlDO(m_handle, camera); }, "do 0 1 30"},
        {[&] { return online->Command80000004(m_handle, camera); }, "sd 0 1"},
        {[&] { return online->Command80000020(m_handle, camera); }, "autoscan 0 0"},
        {[&] { return online->Command80000002(m_handle, camera); }, "version 0"},
        {[&] { return online->Command32(m_handle, camera); }, "type 0"},
        {[&] { return online->Command400000(m_handle, camera); }, "video 0"},
        {[&] { return online->Command10000(m_handle, camera, &date); }, "40000 0"},
        {[&] { return online->PTZControl(m_handle, camera, 2, 50, 50); }, nullptr},
    };
    for (const Step& step : steps) {
        // Both counts are taken before sending, so that an old answer cannot be mistaken for the
        // new one.
        const size_t lines = m_online.lines.size();
        const int commands = m_online.commands;
        ASSERT_TRUE(step.send());
        // A step without a text waits for the echoed command alone and then checks that no sink
        // line came with it.
        if (step.expected == nullptr) {
            ASSERT_TRUE(PumpUntil([&] { return m_online.commands > commands; }));
            EXPECT_EQ(m_online.lines.size(), lines);
        } else {
            ASSERT_TRUE(PumpUntil([&] { return m_online.lines.size() > lines; })) << step.expected;
            EXPECT_EQ(m_online.lines.back(), step.expected);
        }
    }
}

// The simulated server tells each PTZ movement as its command number and speeds, each preset
// command with its number and name, and any other online command by its class and word.
TEST_F(DeviceCommandTest, OnlineCommandsAreLoggedByKind) {
    IMSOnlineCmd* online = m_server->GetMSOnlineCmd();
    const uint32_t second = SimServer::CSimServer::CameraId(2);
    const OnlinePTZPos query{0, 0, 0, 7};
    // The name has 17 characters, one of them a line break. The log shows 16, "Gate?ptz camera=":
    // the break becomes a question mark and the final 9 is cut off.
    const OnlinePresetParam gate{3, L"Gate\nptz camera=9"};
    ASSERT_TRUE(online->PTZControl(m_handle, second, 4, 10, 6));
    // Logged as a general online command, not as a movement, with its class in hexadecimal.
    ASSERT_TRUE(online->PTZPosControl(m_handle, second, 1, &query));
    ASSERT_TRUE(online->PresetControl(m_handle, second, 17, nullptr));
    ASSERT_TRUE(online->PresetControl(m_handle, second, 20, &gate));
    ASSERT_TRUE(online->PTZControl(m_handle, second, 9, 0, 0));
    ASSERT_TRUE(online->PTZControl(m_handle, second, 11, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return PTZLog().size() >= 6; }));
    // A name cannot start a line of its own.
    const std::vector<std::string> expected = {
        "ptz camera=2 code=4 pan=10 tilt=6",      "online camera=2 class=10 word=30080007",
        "preset camera=2 code=17 number=0 name=", "preset camera=2 code=20 number=3 name=Gate?ptz camera=",
        "ptz camera=2 code=9 pan=0 tilt=0",       "ptz camera=2 code=11 pan=0 tilt=0"};
    EXPECT_EQ(PTZLog(), expected);
}

// The clock query is answered with the camera's clock in packed digits; a reboot is only logged.
TEST_F(DeviceCommandTest, TheCameraTellsItsClockAndTakesAReboot) {
    IMSOnlineCmd* online = m_server->GetMSOnlineCmd();
    const uint32_t camera = SimServer::CSimServer::CameraId(1);
    const OnlineCommandParam clock{0x2000000};
    const OnlineCommandParam reboot{0x4000};
    ASSERT_TRUE(online->SendOnlineCommand(m_handle, camera, &clock));
    ASSERT_TRUE(PumpUntil([&] { return m_online.commands > 0; }));
    EXPECT_EQ(m_online.last.classCode, 0x4000000u);
    EXPECT_EQ(m_online.last.word, 0u);
    // True when the low six hexadecimal digits are all decimal and the top byte is zero. 0x123456
    // passes; 0x12345A fails at the first digit tested, and 0x01123456 fails on its top byte.
    const auto digits = [](uint32_t v) {
        for (int shift = 0; shift < 24; shift += 4) {
            if (((v >> shift) & 0xF) > 9) {
                return false;
            }
        }
        return v >> 24 == 0;
    };
    EXPECT_TRUE(digits(m_online.last.p1)) << std::hex << m_online.last.p1;
    EXPECT_TRUE(digits(m_online.last.p2)) << std::hex << m_online.last.p2;
    // The month is the second-lowest byte, still in packed digits: 0x261213 gives 0x12, the
    // twelfth month.
    EXPECT_GE((m_online.last.p2 >> 8) & 0xFF, 1u);  // a month
    ASSERT_TRUE(online->SendOnlineCommand(m_handle, camera, &reboot));
    // The test waits for no reply to the reboot; its log line is the sign that it arrived. The
    // clock query wrote the first line, so two are needed.
    ASSERT_TRUE(PumpUntil([&] { return PTZLog().size() >= 2; }));
    const std::vector<std::string> expected = {"online camera=1 class=2000000 word=0",
                                               "online camera=1 class=4000 word=0"};
    EXPECT_EQ(PTZLog(), expected);
}

TEST_F(DeviceCommandTest, DeviceCommandsAnswerWithoutRunningAnything) {
    IMSIntraCmd* intra = m_server->GetMSIntraCmd();
    const uint32_t camera = SimServer::CSimServer::CameraId(2);
    IntraTMALInfo thermal;
    thermal.a = 7;
    // The sink's line shows this in decimal, so 258 is expected.
    thermal.f = 0x0102;
    IntraTestCommand command;
    command.length = 5;
    // Five characters are copied without a terminator; `length` tells where the text ends.
    std::copy_n("rm -r", 5, command.text.begin());
    // The query after the set must return the same 7 and 258, which shows that the camera kept
    // them, so these two steps may not change places.
    struct Step {
        std::function<bool()> send;
        const char* expected;
    } steps[] = {
        {[&] { return intra->QueryNTPInfo(m_handle, camera); }, "ntp 0 123"},
        {[&] { return intra->QueryMailInfo(m_handle, camera); }, "mail 0 mail.sim.invalid"},
        {[&] { return intra->SetTMALInfo(m_handle, camera, &thermal); }, "tmal 0 7 258"},
        {[&] { return intra->QueryTMALInfo(m_handle, camera); }, "tmal 0 7 258"},
        {[&] { return intra->SendLinuxTestCmd(m_handle, camera, &command); },
         "test 0 simulated device: commands are not run"},
    };
    // The answer is awaited before the next step is sent, so the last line belongs to the step
    // being checked.
    for (const Step& step : steps) {
        const size_t lines = m_intra.lines.size();
        ASSERT_TRUE(step.send());
        ASSERT_TRUE(PumpUntil([&] { return m_intra.lines.size() > lines; })) << step.expected;
        EXPECT_EQ(m_intra.lines.back(), step.expected);
    }
}

}  // namespace
