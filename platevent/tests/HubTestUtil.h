#pragma once
// Helpers for the platform-event tests: recorders behind the C callbacks, a scripted raw peer that
// speaks the messages by hand, and a pump that moves the virtual clock.
#include <functional>
#include <string>
#include <vector>

#include "network/NetworkInterface.h"
#include "network/tests/NetTestUtil.h"
#include "platevent/Hubcast.h"
#include "platevent/HubcastMessages.h"
#include "platform/clock.h"

namespace hubtest {

using nettest::kLoopback;

// A fresh folder below /tmp whose name starts with `prefix`, removed with everything in it; the
// path is empty when the folder could not be made.
struct TempFolder {
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string path;
};

struct Login {
    int clientId;
    uint32_t ip;
    int port;
    std::string name;
};

struct ClientEvent {
    int clientId;
    int code;
    std::string serial;
    std::string text;
};

struct Added {
    int handle;
    std::string serial;
    std::string text;
    uint32_t tick;
};

// What the callbacks of both sides reported.
struct Recorder {
    std::vector<int> serverStates;
    std::vector<Login> logins;
    std::vector<int> logouts;
    std::vector<ClientEvent> events;
    std::vector<std::pair<int, int>> clientStates;
    std::vector<Added> added;
    std::vector<std::pair<int, std::string>> removed;
    int wrongSelf = 0;

    bool ClientReached(int handle, int state) const {
        for (const auto& [h, s] : clientStates) {
            if (h == handle && s == state) {
                return true;
            }
        }
        return false;
    }
};

// Registers recording callbacks for every kind of both sides through the given register functions.
using RegisterFn = std::function<int(PlatEventCallback, void*, int)>;
void RegisterRecorder(Recorder& recorder, const RegisterFn& serverRegister, const RegisterFn& clientRegister);

// A connection driven by the test: sends hand-made messages and keeps every reply.
class RawPeer : public INetConnectionSink {
public:
    ~RawPeer() override;
    // Over a TCP media connection, or a UDP one.
    bool Connect(uint16_t port, bool udp = false);
    void OnConnect(int result, INetConnection*) override { connectResult = result; }
    void OnDisconnect(int, INetConnection*) override { dropped = true; }
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t* data, int len, INetConnection*) override;

    template <typename T>
    void Send(const T& record, uint32_t sequence = 0) {
        hubcast::HubcastBuffer body(hubcast::kBodyBufferSize), message(hubcast::kMessageBufferSize);
        const int length = hubcast::WriteBody(body.Data(), body.Capacity(), record);
        SendRaw(T::kCommand, std::vector<uint8_t>(body.Data(), body.Data() + length), sequence);
    }
    void SendRaw(uint16_t command, const std::vector<uint8_t>& body, uint32_t sequence = 0);

    // The next reply not yet taken, decoded into the record; false when none has come.
    bool Take(hubcast::PE_Command_Header& header, std::vector<uint8_t>& body);

    INetConnection* con = nullptr;
    int connectResult = -1;
    bool dropped = false;
    std::vector<std::vector<uint8_t>> replies;
    size_t taken = 0;
};

// Pumps the thread's queue while the virtual clock moves stepMs per round, until done or the real
// time bound passes.
bool Run(zplat::VirtualClock& clock, const std::function<bool()>& done, uint32_t stepMs = 25,
         int timeoutMs = 10000);

// Whether the network library offers UDP media connections on this thread.
bool HasUdpMedia();

}  // namespace hubtest
