// The platform-event service: the library's serial list follows the cameras, logins are kept by
// connection, outside texts are bounded, and the kernel starts, stops and relays by the setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/servers/CameraPlatMan.h"
#include "app/model/servers/tests/ServersFixture.h"

namespace servers_test {
namespace {

// The library's event server and entry object, noting every call.
struct FakePlatServer : IPlatEventServer {
    // Whatever the service registers, null once it has unbound; the tests play the library's
    // reports through it.
    IPlatEventServerSink* sink = nullptr;
    std::vector<std::string> calls;
    int Register(IPlatEventServerSink* s, int mask) override {
        sink = s;
        // A null sink is marked in the noted call, which tells unbinding apart from binding with
        // the same mask.
        calls.push_back("Register:" + std::to_string(mask) + (s ? "" : ":null"));
        return 4;
    }
    int Listen(uint16_t port) override {
        calls.push_back("Listen:" + std::to_string(port));
        return 1;
    }
    int AddSerial(const char* serial, const char* text) override {
        calls.push_back(std::string("Add:") + serial + ":" + text);
        return 1;
    }
    int DelSerial(const char* serial) override {
        calls.push_back(std::string("Del:") + serial);
        return 1;
    }
};
struct FakePlatLibrary : IPlatEvent {
    FakePlatServer server;
    // Goes up on each start and down on each stop, so 0 at the end means that the two were
    // balanced.
    int starts = 0;
    int Initialize() override { return ++starts; }
    int Unitialize() override { return --starts; }
    IPlatEventServer* GetServer() override { return &server; }
    IPlatEventClient* GetClient() override { return nullptr; }
};

// Writes what the service passes on to its own sink as wide text lines, so the converted and
// shortened texts can be compared character by character.
struct PlatReports : ICameraPlatManSink {
    std::vector<std::wstring> lines;
    int OnPlatStatus(int state) override {
        lines.push_back(L"Status:" + std::to_wstring(state));
        return 0;
    }
    int OnPlatLogin(uint32_t address, uint16_t port, const wchar_t* name) override {
        lines.push_back(L"Login:" + std::to_wstring(address) + L":" + std::to_wstring(port) + L":" + name);
        return 0;
    }
    int OnPlatLogout(uint32_t address, uint16_t port, const wchar_t* name) override {
        lines.push_back(L"Logout:" + std::to_wstring(address) + L":" + std::to_wstring(port) + L":" + name);
        return 0;
    }
    int OnPlatEvent(uint32_t code, const wchar_t* serial, const wchar_t* text) override {
        lines.push_back(L"Event:" + std::to_wstring(code) + L":" + serial + L":" + text);
        return 0;
    }
};

TEST(PlatMan, SerialsFollowTheCamerasAndTheLibraryIsUnboundAtTheEnd) {
    FakePlatLibrary library;
    {
        CCameraPlatMan man(&library);
        EXPECT_EQ(library.starts, 1);
        // Cameras 1 and 2 share serial S1. The first adds it under its own name, the second causes
        // no call, removing camera 1 leaves it in place, and removing camera 2 deletes it. The
        // repeated removal of 2 does nothing, nor do the empty serial and camera key 0.
        man.AddCamera(1, L"S1", L"Door");
        man.AddCamera(2, L"S1", L"Other name");
        man.AddCamera(3, L"", L"No serial");
        man.AddCamera(0, L"S2", L"No key");
        man.RemoveCamera(1, L"S1");
        man.RemoveCamera(3, L"");
        man.RemoveCamera(2, L"S1");
        man.RemoveCamera(2, L"S1");
        EXPECT_EQ(library.server.calls, (std::vector<std::string>{"Register:15", "Add:S1:Door", "Del:S1"}));
        // Emptied so that the list below holds just the calls made by the destructor.
        library.server.calls.clear();
    }
    // The sink goes before the stop, so the stop reports nothing here.
    EXPECT_EQ(library.server.calls, (std::vector<std::string>{"Register:15:null", "Listen:0"}));
    EXPECT_EQ(library.starts, 0);

    // Without the library the table is still kept.
    CCameraPlatMan none(nullptr);
    none.AddCamera(1, L"S1", L"Door");
    none.RemoveCamera(1, L"S1");
    // Without a library there is no server to listen with, so the state stays 0.
    none.Listen(5000);
    EXPECT_EQ(none.GetState(), 0);
}

TEST(PlatMan, LoginsByConnectionAndOutsideTextsBounded) {
    FakePlatLibrary library;
    CCameraPlatMan man(&library);
    PlatReports reports;
    IPlatEventServerSink* sink = library.server.sink;
    ASSERT_NE(sink, nullptr);
    // Reports before the kernel started the service are kept but not told.
    EXPECT_EQ(sink->OnServerState(&library.server, 3), 0);
    EXPECT_EQ(sink->OnClientEvent(&library.server, 1, 5, "S1", "early"), 0);
    // The state is stored even with no sink set, so it can be asked for later.
    EXPECT_EQ(man.GetState(), 3);
    man.SetSink(&reports);
    sink->OnClientLogin(&library.server, 7, 0x7F000001, 4000, "alpha");
    // The same connection 7 logs in again. The new login replaces the old one, so the count stays
    // at 1 and the logout below reports beta, not alpha.
    sink->OnClientLogin(&library.server, 7, 0x7F000002, 4001, "beta");
    EXPECT_EQ(man.GetLoginCount(), 1);
    // Connection 9 has no login, and by the second logout of 7 its login is gone; neither reports
    // anything.
    sink->OnClientLogout(&library.server, 9);
    sink->OnClientLogout(&library.server, 7);
    sink->OnClientLogout(&library.server, 7);
    EXPECT_EQ(man.GetLoginCount(), 0);
    const std::string longSerial(100, 'x');
    const std::string longText(2000, 'y');
    sink->OnClientEvent(&library.server, 1, 6, longSerial.c_str(), longText.c_str());
    // Byte 0xFF cannot occur in UTF-8, and 0xC3 opens a two-byte character that the end of the
    // text cuts off. Each turns into one U+FFFD, and the rest of the text is kept.
    sink->OnClientEvent(&library.server, 1, 7, "S\xff", "a\xc3");
    // Two logins, one logout and two events; the event named "early" came before the sink was set
    // and is not among them.
    ASSERT_EQ(reports.lines.size(), 5u);
    EXPECT_EQ(reports.lines[0], L"Login:2130706433:4000:alpha");
    EXPECT_EQ(reports.lines[1], L"Login:2130706434:4001:beta");
    EXPECT_EQ(reports.lines[2], L"Logout:2130706434:4001:beta");
    // The serial is cut from 100 characters to 64 and the text from 2000 to 1024.
    EXPECT_EQ(reports.lines[3], L"Event:6:" + std::wstring(64, L'x') + L":" + std::wstring(1024, L'y'));
    EXPECT_EQ(reports.lines[4], L"Event:7:S\xfffd:a\xfffd");
}

class PlatKernelTest : public ServersTest {
protected:
    void SetUp() override {
        ServersTest::SetUp();
        // The camera fake needs the parents of servers, since a camera under a sub-server is to be
        // found from the top-level server above it.
        cameras.parentOf = [this](uint32_t s) { return servers.GetParentServerFromServer(s); };
        kernel = std::make_unique<CCameraKernelMan>(&cameras, &alarms, &intra, &servers, settings, &library);
        kernel->Register<ICameraPlatEventSink>(&events);
        kernel->Register<ICameraPlatStatusSink>(&events);
        kernel->Register<ICameraPlatLogoutSink>(&events);
    }
    void TearDown() override {
        // Destroyed before the base fixture takes down its part, because the kernel was built with
        // pointers to the servers and settings kept there.
        kernel.reset();
        ServersTest::TearDown();
    }
    struct Events : ICameraPlatEventSink, ICameraPlatStatusSink, ICameraPlatLogoutSink {
        std::vector<std::string> lines;
        void OnCameraPlatEvent(uint32_t c, uint32_t code, const wchar_t* text) override {
            lines.push_back("Event:" + std::to_string(c) + ":" + std::to_string(code) + ":" +
                            WideToAcp(text));
        }
        void OnCameraPlatStatus() override { lines.push_back("Status"); }
        void OnCameraPlatLogout(uint32_t, uint16_t port, const wchar_t*) override {
            lines.push_back("Logout:" + std::to_string(port));
        }
    };
    FakePlatLibrary library;
    std::unique_ptr<CCameraKernelMan> kernel;
    Events events;
};

TEST_F(PlatKernelTest, TheSettingStartsAndStopsTheServerAndEachCameraHearsItsEventOnce) {
    servers.Add(1, {0, 1, 5, 0});
    servers.Add(2, {1, 1, 5, 0});  // below server 1
    servers.Add(3, {0, 1, 5, 0});
    // Nested hangs on server 2 and so lies under top-level server 1; its twin with the same serial
    // hangs on top-level server 3.
    FakeCamera nested = Camera(4, 2, L"Nested");
    nested.serial = L"SN-A";
    cameras.Add(10, nested);
    FakeCamera twin = Camera(4, 3, L"Twin");
    twin.serial = L"SN-A";
    cameras.Add(11, twin);
    // Nested is still the name in the last call, so adding the twin under the same serial made no
    // second Add.
    EXPECT_EQ(library.server.calls.back(), "Add:SN-A:Nested");

    settings->SetAlarmPlat(0, 6000);
    library.server.calls.clear();
    kernel->StartPlatEvent();
    // Starting with the setting switched off still calls the library, with port 0, which stands
    // for not listening.
    EXPECT_EQ(library.server.calls, std::vector<std::string>{"Listen:0"});
    settings->SetAlarmPlat(1, 6000);
    // The service is already started, so the changed setting takes effect at once without another
    // start.
    EXPECT_EQ(library.server.calls.back(), "Listen:6000");
    library.server.sink->OnServerState(&library.server, 3);
    EXPECT_EQ(kernel->GetPlatEventState(), 3);

    // Found through both top-level servers: each camera once; an empty or unknown serial: nothing.
    library.server.sink->OnClientEvent(&library.server, 1, 9, "SN-A", "smoke");
    library.server.sink->OnClientEvent(&library.server, 1, 9, "", "none");
    library.server.sink->OnClientEvent(&library.server, 1, 9, "SN-B", "none");
    // The single Status comes from the state report above. Camera 10 is found through server 1 and
    // camera 11 through server 3.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"Status", "Event:10:9:smoke", "Event:11:9:smoke"}));

    // Switching off: the logged-in platform leaves, then the state.
    library.server.sink->OnClientLogin(&library.server, 5, 0x7F000001, 4000, "p");
    EXPECT_EQ(kernel->GetPlatServerCount(), 1);
    events.lines.clear();
    settings->SetAlarmPlat(0, 6000);
    EXPECT_EQ(library.server.calls.back(), "Listen:0");
    // The fake does not log platforms out when it is told to listen on port 0, so the test plays
    // the library's reports itself.
    library.server.sink->OnClientLogout(&library.server, 5);
    library.server.sink->OnServerState(&library.server, 0);
    EXPECT_EQ(events.lines, (std::vector<std::string>{"Logout:4000", "Status"}));
    EXPECT_EQ(kernel->GetPlatEventState(), 0);

    // Stopped: nothing reaches the sinks.
    kernel->StopPlatEvent();
    events.lines.clear();
    // The library still holds the sink after the stop, so late reports do arrive, and the kernel
    // has to drop them.
    library.server.sink->OnServerState(&library.server, 3);
    library.server.sink->OnClientEvent(&library.server, 1, 9, "SN-A", "late");
    EXPECT_TRUE(events.lines.empty());

    cameras.Remove(10);
    // Camera 11 still uses the serial, so removing the camera that first added it must not delete
    // it.
    EXPECT_NE(library.server.calls.back(), "Del:SN-A");
    cameras.Remove(11);
    EXPECT_EQ(library.server.calls.back(), "Del:SN-A");
}

}  // namespace
}  // namespace servers_test
