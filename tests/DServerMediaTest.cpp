// A camera behind the simulated directory server, reached with the client's own directory login
// and the media-server path the directory hands out: a live picture end to end.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "tests/PumpUntil.h"
#include "network/NetworkInterface.h"
#include "platform/winmsg.h"
#include "serverconn/DServer.h"
#include "serverconn/MSMediaBodies.h"
#include "serverconn/MediaServer.h"
#include "serverconn/tests/DServerSinkRecorder.h"
#include "tests/SinkStubs.h"
#include "tools/simserver/SimServer.h"

namespace {

using namespace ServerConn;

// Opens the media server named by the first record of reply 35 while the record is valid.
class OpeningSink : public RecordingDServerSink {
public:
    // Records the reply first, so the base class has it whatever the opening does. A reply without
    // records, or one that arrives before `open` is set, leaves `opened` as it was.
    void OnResponse35(uint32_t handle, int32_t status, int32_t kind, uint32_t total, uint32_t start,
                      uint32_t count, const MSConnRequest* servers) override {
        RecordingDServerSink::OnResponse35(handle, status, kind, total, start, count, servers);
        if (count > 0 && open) {
            opened = open(servers[0]);
        }
    }
    std::function<int32_t(const MSConnRequest&)> open;
    // -1 until an open was tried; 0 means that it failed, and a positive value is the media
    // server's handle.
    int32_t opened = -1;
};

class LiveMedia : public e2e::StubMediaSink {
public:
    void OnMediaConnect(int32_t, uint32_t, int32_t result) override { connect = result; }
    void OnMediaData(int32_t, uint32_t, const MediaFrameInfo*) override { ++frames; }
    int32_t connect = -1;
    int frames = 0;
};

class DirectoryMedia : public ::testing::Test {
protected:
    void SetUp() override {
        NetworkInit();
        SimServer::SimOptions options;
        options.directory = true;
        options.cameras = 2;
        options.user = "Viewer";
        options.password = "pa55";
        m_sim = std::make_unique<SimServer::CSimServer>(options);
        std::string error;
        ASSERT_TRUE(m_sim->Start(error)) << error;
    }
    // The server goes before the network layer is shut down.
    void TearDown() override {
        m_sim.reset();
        NetworkFini();
    }
    std::unique_ptr<SimServer::CSimServer> m_sim;
};

TEST_F(DirectoryMedia, LoginListsAndALivePicture) {
    OpeningSink dsink;
    IDServer* dserver = CreateDServer(&dsink);
    // The refused logins come first, so that `handle` ends up as that of the accepted one, which
    // the later requests use. Status 3 answers a password in the wrong case, 2 an unknown user and
    // 0 a success.
    struct Case {
        const char* user;
        const char* password;
        int32_t login;
    } logins[] = {{"Viewer", "PA55", 3}, {"nobody", "pa55", 2}, {"Viewer", "pa55", 0}};
    uint32_t handle = 0;
    for (const Case& c : logins) {
        handle = dserver->Connect("127.0.0.1", m_sim->Port(), c.user, c.password, 0, 0);
        ASSERT_NE(handle, 0u);
        // The handle is compared as well because the previous attempt's record is still the last
        // one. Without that, the second wait would end at once on the first attempt's status.
        ASSERT_TRUE(PumpUntil([&] {
            return dsink.Last("login") != nullptr && dsink.Last("login")->handle == handle;
        })) << c.user;
        EXPECT_EQ(dsink.Last("login")->status, c.login) << c.user << "/" << c.password;
    }

    ASSERT_TRUE(dserver->Request66(handle));
    ASSERT_TRUE(PumpUntil([&] { return dsink.Last("67") != nullptr; }));
    EXPECT_EQ(dsink.Last("67")->count, 2u);
    EXPECT_EQ(dsink.Last("67")->ids[0], SimServer::CSimServer::CameraId(1));

    // The media server behind the directory: once as the automatic path of reply 35, once as a
    // race of a direct and a relayed path (the simulated directory relays nothing, so both paths
    // lead to its own media server).
    const uint32_t camera = SimServer::CSimServer::CameraId(1);
    // The directory is asked for the camera by serial number, the media server by id; both belong
    // to camera 1.
    const std::string serial = SimServer::CSimServer::CameraSerial(1);
    const char* serials[] = {serial.c_str()};
    for (bool raced : {false, true}) {
        e2e::StubCommandSink commands;
        LiveMedia media;
        IMediaServer* server = CreateMediaServer(&commands, &media, nullptr, nullptr);
        // The sink serves both rounds, so the old result must be cleared, or the wait below would
        // end at once with the first round's handle. `open` is replaced because it captures this
        // round's server.
        dsink.opened = -1;
        dsink.open = [&](const MSConnRequest& request) {
            if (!raced) {
                return server->GetMSCommand()->OpenFromDServer(&request, dserver, 0);
            }
            MSConnPairRequest pair;
            pair.requestId = request.requestId;
            pair.direct = request.endpoint;
            pair.relayed = request.endpoint;
            pair.side = request.side;
            pair.cameraId = camera;
            return server->GetMSCommand()->OpenFromDServer2(&pair, dserver, 0);
        };
        ASSERT_TRUE(dserver->Request32(handle, 1, 1, serials));
        // A failed open gives 0 and ends the wait too, so it shows up in the check of the handle
        // instead of as a timeout.
        ASSERT_TRUE(PumpUntil([&] { return dsink.opened >= 0; }));
        const int32_t msHandle = dsink.opened;
        ASSERT_GT(msHandle, 0) << raced;
        ASSERT_TRUE(PumpUntil([&] { return commands.login >= 0; }, 20000)) << raced;
        EXPECT_EQ(commands.login, 0);
        const int32_t mode = server->GetMSCommand()->GetConnectMode(msHandle);
        // The automatic path must report mode 1. In the race either path may win, so 2 and 3 both
        // pass.
        EXPECT_TRUE(raced ? mode == 2 || mode == 3 : mode == 1) << mode;

        // The media channel is connected first, and the live request follows once OnMediaConnect
        // has reported 0.
        ASSERT_NE(server->GetMSMedia()->CheckMedia(msHandle, camera, 2, 0), 0);
        ASSERT_TRUE(PumpUntil([&] { return media.connect >= 0; }, 20000));
        ASSERT_EQ(media.connect, 0);
        MSPlayRequest live;
        ASSERT_NE(server->GetMSMedia()->Request50(msHandle, camera, &live, 0), 0);
        EXPECT_TRUE(PumpUntil([&] { return media.frames >= 5; }, 20000)) << raced;
        // Destroyed within the round because its sinks are locals of this loop body.
        DestroyMediaServer(server);
    }
    EXPECT_TRUE(DestroyDServer(dserver));
}

}  // namespace
