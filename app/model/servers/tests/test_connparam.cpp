// Requests for a camera's connection-server parameters: which ones go out, from the camera kernel
// and through a server, and the answer that follows each later as the camera's event.
#include <gtest/gtest.h>

#include "app/model/servers/tests/ServersFixture.h"
#include "platform/winmsg.h"

namespace servers_test {
namespace {

struct AnswerListener : ICameraConnServerParamSink {
    EventLog log;
    void OnCameraConnServerParam(uint32_t c) override { log.Add("ConnServerParam", c); }
};

// Media server 1 at the top; directory server 4 at the top with media server 5 below it.
class ConnParamTest : public ServersTest {
protected:
    void SetUp() override {
        ServersTest::SetUp();
        servers.Add(1, {0, 2, 5, 0});
        servers.Add(4, {0, 4, 5, 0});
        servers.Add(5, {4, 2, 5, 0});
        AddCamera(10, 1, true, L"");
        AddCamera(11, 1, false, L"");
        AddCamera(12, 4, false, L"S-12");
        // Its serial leads the directory to camera 12, not to it.
        AddCamera(13, 4, true, L"S-12");
        AddCamera(14, 5, false, L"");
        cameraKernel->Register<ICameraConnServerParamSink>(&listener);
    }
    void TearDown() override {
        cameraKernel->Unregister<ICameraConnServerParamSink>(&listener);
        ServersTest::TearDown();
    }
    void AddCamera(uint32_t key, uint32_t server, bool commandConn, const std::wstring& serial) {
        FakeCamera camera = Camera(key, server);
        camera.commandConn = commandConn;
        camera.serial = serial;
        cameras.Add(key, camera);
    }
    // Dispatches the answers waiting in this thread's queue.
    static void DeliverAnswers() {
        for (int i = 0; i < 10; ++i)
            zplat::PumpPending();
    }
    AnswerListener listener;
};

TEST_F(ConnParamTest, TheCameraKernelAsksOverTheCommandConnectionOrTheDirectorysSerialTest) {
    const struct {
        uint32_t camera;
        bool goesOut;
    } cases[] = {
        {10, true},   // media server's camera with a command connection
        {11, false},  // no command connection
        {12, true},   // the directory knows it by its serial, with no command connection of ours
        {13, false},  // the directory's serial test fails, whatever its command connection
        {0, false},   // no camera
        {99, false},  // not in the tree
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cameraKernel->RequestConnServerParam(c.camera), c.goesOut) << c.camera;
    }
    // The answers come later, one for each request that went out.
    EXPECT_TRUE(listener.log.lines.empty());
    DeliverAnswers();
    EXPECT_EQ(listener.log.lines, (std::vector<std::string>{"ConnServerParam:10", "ConnServerParam:12"}));
}

TEST_F(ConnParamTest, AServerAsksOnlyForCamerasBelowIt) {
    const struct {
        uint32_t server, camera;
        bool goesOut;
    } cases[] = {
        {1, 10, true},  {1, 11, true},  {4, 14, true},   {5, 14, true},  {4, 12, true},
        {4, 10, false},  // another server's camera
        {1, 14, false}, {0, 10, false}, {99, 10, false}, {1, 99, false}, {1, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serverKernel->RequestCameraConnParam(c.server, c.camera), c.goesOut)
            << c.server << " " << c.camera;
    }
    EXPECT_TRUE(listener.log.lines.empty());
    DeliverAnswers();
    EXPECT_EQ(listener.log.lines,
              (std::vector<std::string>{"ConnServerParam:10", "ConnServerParam:11", "ConnServerParam:14",
                                        "ConnServerParam:14", "ConnServerParam:12"}));
}

TEST_F(ConnParamTest, EachRequestIsAnsweredOnceAndACameraThatWentIsNot) {
    ASSERT_TRUE(cameraKernel->RequestConnServerParam(10));
    ASSERT_TRUE(cameraKernel->RequestConnServerParam(10));
    ASSERT_TRUE(serverKernel->RequestCameraConnParam(1, 11));
    cameras.Remove(11);
    DeliverAnswers();
    EXPECT_EQ(listener.log.Count("ConnServerParam:10"), 2u);
    EXPECT_EQ(listener.log.Count("ConnServerParam:11"), 0u);
    // Nothing more arrives later.
    DeliverAnswers();
    EXPECT_EQ(listener.log.lines.size(), 2u);
}

}  // namespace
}  // namespace servers_test
