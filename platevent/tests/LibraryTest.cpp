// The library as a host sees it: the exported functions, the nesting start and stop, the callback
// registry's rules, and the object interface with its wrappers driving a real login.
#include <gtest/gtest.h>

#include "network/NetworkRegistry.h"
#include "platevent/Hubcast.h"
#include "platevent/IPlatEvent.h"
#include "platevent/tests/HubTestUtil.h"

using hubtest::kLoopback;

namespace {

// Serves as a non-null callback for the registration table. That test never starts the library, so
// the signature need not fit the kinds it is registered for.
int Ignore(PlatEventCallback, void*, int, int) {
    return 0;
}

const PlatEventCallback kSome = reinterpret_cast<PlatEventCallback>(&Ignore);

struct ServerSink : IPlatEventServerSink {
    int OnServerState(IPlatEventServer* s, int state) override {
        from = s;
        states.push_back(state);
        return 0;
    }
    int OnClientLogin(IPlatEventServer*, int clientId, uint32_t, int, const char* name) override {
        logins.push_back(name);
        lastClient = clientId;
        return 0;
    }
    int OnClientLogout(IPlatEventServer*, int) override { return 0; }
    // Joins code and serial into one string, such as "12:CAM9", so that a test can check both with
    // a single comparison.
    int OnClientEvent(IPlatEventServer*, int, int code, const char* serial, const char*) override {
        events.push_back(std::to_string(code) + ":" + serial);
        return 0;
    }
    IPlatEventServer* from = nullptr;
    std::vector<int> states;
    std::vector<std::string> logins;
    std::vector<std::string> events;
    int lastClient = 0;
};

struct ClientSink : IPlatEventClientSink {
    int OnClientState(IPlatEventClient* c, int, int state) override {
        from = c;
        states.push_back(state);
        return 0;
    }
    int OnAddSerial(IPlatEventClient*, int, const char* serial, const char* text) override {
        added.push_back(std::string(serial) + "=" + text);
        return 0;
    }
    int OnDelSerial(IPlatEventClient*, int, const char*) override { return 0; }
    IPlatEventClient* from = nullptr;
    std::vector<int> states;
    std::vector<std::string> added;
};

class LibraryTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Callbacks go first: the sinks and recorders are locals of the test bodies and are
        // already destroyed here, so stopping the library must not report to them.
        Hubcast_Server_Register(nullptr, nullptr, -1);
        Hubcast_Client_Register(nullptr, nullptr, -1);
        // Unitialize returns the number of starts still open, or -1 when there was none. The loop
        // therefore ends after a balanced test as well as after one that failed between start and
        // stop.
        while (Hubcast_Unitialize() > 0) {
        }
        EXPECT_EQ(NetworkRegistry::FindBlock(), nullptr);
    }
    zplat::VirtualClock clock{200000};
};

TEST_F(LibraryTest, StartAndStopNest) {
    EXPECT_EQ(Hubcast_Unitialize(), -1);
    EXPECT_EQ(Hubcast_Initialize(), 1);
    EXPECT_NE(NetworkRegistry::FindBlock(), nullptr);
    EXPECT_EQ(Hubcast_Initialize(), 2);
    // Two starts need two stops: the first takes the count from 2 to 1 and the network block has
    // to stay, the second takes it to 0 and the block goes.
    EXPECT_EQ(Hubcast_Unitialize(), 1);
    EXPECT_NE(NetworkRegistry::FindBlock(), nullptr);
    EXPECT_EQ(Hubcast_Unitialize(), 0);
    EXPECT_EQ(NetworkRegistry::FindBlock(), nullptr);
    EXPECT_EQ(Hubcast_Unitialize(), -1);
    IPlatEvent* platEvent = Hubcast_GetInterface();
    // The object interface returns the same counts as the exports, and a full stop does not
    // prevent a new start.
    EXPECT_EQ(platEvent->Initialize(), 1);
    EXPECT_EQ(platEvent->Unitialize(), 0);
}

TEST_F(LibraryTest, RegistryRules) {
    struct Case {
        const char* what;
        int (*reg)(PlatEventCallback, void*, int);
        PlatEventCallback callback;
        int kind;
        int result;
    };
    // The rows run in order on shared state. With a callback the kind must be exactly one known
    // bit, so 3 (bits 1 and 2) is refused with -1. With a null callback it is a mask, and the
    // result counts the known kinds named in it, not those that were set: clearing 3 gives 2
    // although only kind 8 was registered before.
    const Case cases[] = {
        {"server, one kind", Hubcast_Server_Register, kSome, 8, 1},
        {"server, two kinds", Hubcast_Server_Register, kSome, 3, -1},
        {"server, no kind", Hubcast_Server_Register, kSome, 0, -1},
        {"server, unknown bit", Hubcast_Server_Register, kSome, 16, -1},
        {"server, clear two", Hubcast_Server_Register, nullptr, 3, 2},
        {"server, clear all", Hubcast_Server_Register, nullptr, -1, 4},
        {"server, clear unknown", Hubcast_Server_Register, nullptr, 16, 0},
        {"client, one kind", Hubcast_Client_Register, kSome, 4, 1},
        {"client, server kind", Hubcast_Client_Register, kSome, 8, -1},
        {"client, clear all", Hubcast_Client_Register, nullptr, -1, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.reg(c.callback, nullptr, c.kind), c.result) << c.what;
    }
}

TEST_F(LibraryTest, InterfacesAreMadeOnce) {
    // The library is not started here: the interface objects exist independently of Initialize.
    IPlatEvent* platEvent = Hubcast_GetInterface();
    ASSERT_NE(platEvent, nullptr);
    EXPECT_EQ(Hubcast_GetInterface(), platEvent);
    EXPECT_NE(platEvent->GetServer(), nullptr);
    EXPECT_EQ(platEvent->GetServer(), platEvent->GetServer());
    EXPECT_NE(platEvent->GetClient(), nullptr);
    EXPECT_EQ(platEvent->GetClient(), platEvent->GetClient());
}

TEST_F(LibraryTest, WrappersRegisterOnlyWhenASinkComesOrGoes) {
    ASSERT_EQ(Hubcast_Initialize(), 1);
    IPlatEventServer* server = Hubcast_GetInterface()->GetServer();
    ServerSink sink, other;
    hubtest::Recorder rec;

    EXPECT_EQ(server->Register(&sink, -1), 4);
    const uint16_t port = nettest::FreePort();
    EXPECT_EQ(server->Listen(port), 1);
    // Checked straight after Listen without pumping, so the state must be reported from within the
    // call.
    EXPECT_EQ(sink.states, std::vector<int>{3});
    EXPECT_EQ(sink.from, server);

    // The export replaces the wrapper's callback; registering the same sink again calls nothing.
    hubtest::RegisterRecorder(rec, Hubcast_Server_Register, nullptr);
    // The result is still 4, the kinds in the mask, although the recorder's callbacks stay in
    // place. The next Listen shows it: state 0 reaches the recorder and the sink keeps its single
    // 3.
    EXPECT_EQ(server->Register(&sink, -1), 4);
    EXPECT_EQ(server->Listen(0), 1);
    EXPECT_EQ(rec.serverStates, std::vector<int>{0});
    EXPECT_EQ(sink.states, std::vector<int>{3});

    // Taking one kind away clears that kind's callback only.
    EXPECT_EQ(server->Register(&sink, 1), 1);  // the same sink: nothing happens
    // Clears the callback for kind 1 even though the recorder had put its own there, so the Listen
    // below adds nothing to the recorder.
    EXPECT_EQ(server->Register(nullptr, 1), 1);
    EXPECT_EQ(server->Listen(port), 1);
    EXPECT_EQ(rec.serverStates, std::vector<int>{0});
    EXPECT_EQ(server->Register(&other, 1), 1);  // no sink before: the trampoline comes back
    EXPECT_EQ(server->Listen(0), 1);
    // The sink came after the port was opened again, so it sees the closing state 0 and not the 3
    // before it.
    EXPECT_EQ(other.states, std::vector<int>{0});
    EXPECT_EQ(server->Register(nullptr, -1), 4);
}

TEST_F(LibraryTest, ObjectInterfaceCarriesALoginSerialsAndEvents) {
    IPlatEvent* platEvent = Hubcast_GetInterface();
    IPlatEventServer* server = platEvent->GetServer();
    IPlatEventClient* client = platEvent->GetClient();
    ServerSink serverSink;
    ClientSink clientSink;
    // Sinks and serials are set up before the library is started; both must already work in the
    // stopped state.
    EXPECT_EQ(server->Register(&serverSink, -1), 4);
    EXPECT_EQ(client->Register(&clientSink, -1), 3);
    EXPECT_EQ(server->AddSerial("CAM9", "yard"), 1);
    // The two results differ on purpose in this check: -1 refuses a null serial, 0 says that a
    // valid serial was not found.
    EXPECT_EQ(server->AddSerial(nullptr, "x"), -1);
    EXPECT_EQ(server->DelSerial("none"), 0);

    // Serials and registrations survive a stop; the port opens again only on the next Listen.
    ASSERT_EQ(platEvent->Initialize(), 1);
    ASSERT_EQ(platEvent->Unitialize(), 0);
    ASSERT_EQ(platEvent->Initialize(), 1);
    const uint16_t port = nettest::FreePort();
    ASSERT_EQ(server->Listen(port), 1);
    const int handle = client->Connect(kLoopback, port, "wrapped");
    ASSERT_GT(handle, 0);
    // Waiting for the serial covers the whole login, since it reaches the client only after that.
    // State 7 must then be the latest one seen.
    ASSERT_TRUE(hubtest::Run(clock, [&] { return clientSink.added.size() == 1; }));
    EXPECT_EQ(clientSink.added[0], "CAM9=yard");
    EXPECT_EQ(clientSink.states.back(), 7);
    EXPECT_EQ(clientSink.from, client);
    EXPECT_EQ(serverSink.logins, std::vector<std::string>{"wrapped"});
    EXPECT_EQ(client->SendEvent(handle, 12, "CAM9", "smoke"), 1);
    ASSERT_TRUE(hubtest::Run(clock, [&] { return serverSink.events.size() == 1; }));
    EXPECT_EQ(serverSink.events[0], "12:CAM9");
    EXPECT_EQ(client->Disconnect(0), 1);
    // Both sinks are locals, so they are taken away before the test returns.
    EXPECT_EQ(server->Register(nullptr, -1), 4);
    EXPECT_EQ(client->Register(nullptr, -1), 3);
    EXPECT_EQ(server->Listen(0), 1);
    // The server object is shared by the tests in this process and its serials survive a stop.
    // TearDown does not remove them, so the test deletes its own.
    EXPECT_EQ(server->DelSerial("CAM9"), 1);
}

}  // namespace
