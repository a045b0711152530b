/*
 * Supports the platform-event tests in three ways: callbacks that write what the library reports
 * into a Recorder, a peer that frames messages by hand, and a loop that pumps the queue while a
 * virtual clock moves. The callbacks find their Recorder through the context pointer given at
 * registration, so the Recorder must outlive that registration. A namespace-scope object points
 * the registry at a temporary folder during static initialization. Replies to the raw peer queue
 * up in arrival order, and Take hands them out one by one.
 */
#include "platevent/tests/HubTestUtil.h"

#include <cstdlib>
#include <filesystem>

#include "platform/registry.h"

namespace hubtest {

TempFolder::TempFolder(const std::string& prefix) {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer. The path is
    // set only on success, which is how the destructor knows whether there is a folder to remove.
    std::string folder = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(folder.data())) {
        path = folder;
    }
}

TempFolder::~TempFolder() {
    if (!path.empty()) {
        // With an error code remove_all reports a failed delete instead of throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

namespace {

// The tests read settings from a registry of their own, never the user's.
struct IsolatedRegistry : TempFolder {
    IsolatedRegistry() : TempFolder("hubcast-test") {
        if (!path.empty()) {
            zplat::SetRegistryFolder(path + "/Optivra/registry");
        }
    }
};
const IsolatedRegistry g_Registry;

Recorder* Of(void* context) {
    return static_cast<Recorder*>(context);
}

int ServerState(PlatEventCallback self, void* context, int kind, int state) {
    // The comparison adds 0 or 1, so a call with both a wrong pointer and a wrong kind counts
    // once. The report is recorded either way.
    Of(context)->wrongSelf += self != reinterpret_cast<PlatEventCallback>(&ServerState) || kind != 1;
    Of(context)->serverStates.push_back(state);
    return 0;
}

int ServerLogin(PlatEventCallback self, void* context, int kind, int clientId, uint32_t ip, int port,
                const char* name) {
    Of(context)->wrongSelf += self != reinterpret_cast<PlatEventCallback>(&ServerLogin) || kind != 2;
    // Login holds a std::string, so the name is copied and stays valid after the callback returns.
    Of(context)->logins.push_back({clientId, ip, port, name});
    return 0;
}

int ServerLogout(PlatEventCallback self, void* context, int kind, int clientId) {
    Of(context)->wrongSelf += self != reinterpret_cast<PlatEventCallback>(&ServerLogout) || kind != 4;
    Of(context)->logouts.push_back(clientId);
    return 0;
}

int ServerEvent(PlatEventCallback self, void* context, int kind, int clientId, int code, const char* serial,
                const char* text) {
    Of(context)->wrongSelf += self != reinterpret_cast<PlatEventCallback>(&ServerEvent) || kind != 8;
    Of(context)->events.push_back({clientId, code, serial, text});
    return 0;
}

int ClientState(PlatEventCallback self, void* context, int kind, int handle, int state) {
    Of(context)->wrongSelf += self != reinterpret_cast<PlatEventCallback>(&ClientState) || kind != 1;
    Of(context)->clientStates.emplace_back(handle, state);
    return 0;
}

int ClientAdd(PlatEventCallback self, void* context, int kind, int handle, const char* serial,
              const char* text) {
    Of(context)->wrongSelf += self != reinterpret_cast<PlatEventCallback>(&ClientAdd) || kind != 2;
    Of(context)->added.push_back({handle, serial, text, GetTickCount()});
    return 0;
}

int ClientDel(PlatEventCallback self, void* context, int kind, int handle, const char* serial) {
    Of(context)->wrongSelf += self != reinterpret_cast<PlatEventCallback>(&ClientDel) || kind != 4;
    Of(context)->removed.emplace_back(handle, serial);
    return 0;
}

// The callbacks have different parameter lists but are registered through one pointer type. A call
// is defined only after casting back to the signature that belongs to the kind.
template <typename Fn>
PlatEventCallback Cb(Fn fn) {
    return reinterpret_cast<PlatEventCallback>(fn);
}

}  // namespace

void RegisterRecorder(Recorder& r, const RegisterFn& serverRegister, const RegisterFn& clientRegister) {
    // An empty function leaves that side unregistered, so a test can record just one side. Kinds
    // are single bits, registered one at a time because their callbacks differ in signature.
    if (serverRegister) {
        serverRegister(Cb(&ServerState), &r, 1);
        serverRegister(Cb(&ServerLogin), &r, 2);
        serverRegister(Cb(&ServerLogout), &r, 4);
        serverRegister(Cb(&ServerEvent), &r, 8);
    }
    if (clientRegister) {
        clientRegister(Cb(&ClientState), &r, 1);
        clientRegister(Cb(&ClientAdd), &r, 2);
        clientRegister(Cb(&ClientDel), &r, 4);
    }
}

RawPeer::~RawPeer() {
    if (con) {
        NetworkDestroyConnection(con);
    }
}

bool RawPeer::Connect(uint16_t port, bool udp) {
    con = udp ? CreateUdpMediaCon(this, nullptr) : CreateTcpMediaCon(this);
    // True means only that Connect returned 0; the outcome arrives later through OnConnect. con is
    // kept on failure too, so the destructor still releases it.
    return con && con->Connect(kLoopback, port, udp ? 1 : 2, 0) == 0;
}

int RawPeer::OnReceiveReliable(const uint8_t* data, int len, INetConnection*) {
    replies.emplace_back(data, data + len);
    return 0;
}

void RawPeer::SendRaw(uint16_t command, const std::vector<uint8_t>& body, uint32_t sequence) {
    // Command and body are not checked against each other, so a test can send a mismatched pair.
    // ReplyTo, Tag and Status keep their defaults.
    hubcast::PE_Command_Header h;
    h.Command = command;
    h.Sequence = sequence;
    h.Body = body.data();
    h.BodyLength = uint32_t(body.size());
    std::vector<uint8_t> message(hubcast::kHeaderSize + body.size());
    hubcast::WriteHeader(message.data(), int(message.size()), h);
    con->SendReliable(message.data(), int(message.size()));
}

bool RawPeer::Take(hubcast::PE_Command_Header& header, std::vector<uint8_t>& body) {
    if (taken >= replies.size()) {
        return false;
    }
    // The position moves on before decoding, so a reply whose header can't be read is used up and
    // the next call looks at the one after it.
    const std::vector<uint8_t>& m = replies[taken++];
    if (!hubcast::ReadHeader(m.data(), int(m.size()), header)) {
        return false;
    }
    body.assign(header.Body, header.Body + header.BodyLength);
    // ReadHeader left Body pointing into the stored reply; from here it points into the caller's
    // copy and holds until that vector changes.
    header.Body = body.data();
    return true;
}

bool Run(zplat::VirtualClock& clock, const std::function<bool()>& done, uint32_t stepMs, int timeoutMs) {
    // Two clocks are at work: stepMs moves virtual time, timeoutMs bounds real time. At 25 ms a
    // round, 40 rounds make one virtual second.
    return nettest::PumpUntil(done, timeoutMs, [&] { clock.Advance(stepMs); });
}

bool HasUdpMedia() {
    RawPeer probe;
    // The probe's destructor releases the connection if one was made.
    probe.con = CreateUdpMediaCon(&probe, nullptr);
    return probe.con != nullptr;
}

}  // namespace hubtest
