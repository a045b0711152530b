// Hubcast from a peer's side. The first byte picks:
//   even: one message, read by the header reader and every body reader;
//   odd:  a hub's session with one client: messages (each behind a 16-bit length) taken on an
//         accepted connection through authentication and on into the logged-in session. A message
//         of length 0 stands for the client's correct answer to the last challenge, which a fuzzer
//         could not compute.
#include "fuzz/FuzzSupport.h"
#include "platevent/HubcastAuth.h"
#include "platevent/HubcastMessages.h"
#include "platevent/HubcastServer.h"
#include "platform/winmsg.h"
#include "serverconn/tests/FakeConnection.h"

using namespace hubcast;

namespace {

template <class Message>
FuzzBytes Written(const Message& message) {
    FuzzBytes body(kBodyBufferSize);
    const int bodyLength = WriteBody(body.data(), int(body.size()), message);
    PE_Command_Header header;
    header.Command = Message::kCommand;
    header.Body = body.data();
    header.BodyLength = uint32_t(bodyLength > 0 ? bodyLength : 0);
    FuzzBytes out(kMessageBufferSize);
    const int length = WriteHeader(out.data(), int(out.size()), header);
    out.resize(size_t(length > 0 ? length : 0));
    return out;
}

template <class Message>
void Read(const PE_Command_Header& header) {
    Message message;
    Clear(message);
    ReadBody(header, message);
}

void ReadMessage(const FuzzBytes& message) {
    PE_Command_Header header;
    if (!ReadHeader(message.data(), int(message.size()), header)) {
        return;
    }
    Read<PE_Command_Authenticate_Request>(header);
    Read<PE_Command_Challenge_Request>(header);
    Read<PE_Command_Challenge_Result>(header);
    Read<PE_Command_Authenticate_Result>(header);
    Read<PE_Command_Wrongcommand_Report>(header);
    Read<PE_Command_Event_Request>(header);
    Read<PE_Command_Addserial_Request>(header);
    Read<PE_Command_Delserial_Request>(header);
    Read<PE_Command_Event_Result>(header);
}

// The answer a client with the shared mark gives to the newest challenge the hub sent.
FuzzBytes Answer(const FakeConnection& con) {
    PE_Command_Challenge_Result answer;
    Clear(answer);
    for (auto it = con.sent.rbegin(); it != con.sent.rend(); ++it) {
        PE_Command_Header header;
        PE_Command_Challenge_Request challenge;
        if (ReadHeader(it->data(), int(it->size()), header) && ReadBody(header, challenge)) {
            answer.ClientId = challenge.ClientId;
            answer.Digest = ChallengeDigest(challenge.Challenge, SharedMark());
            break;
        }
    }
    return Written(answer);
}

// The accepted connection. The hub may park it for deletion after the run, so it only notes,
// in a flag of the process, when the hub lets go of it.
bool g_released = false;
struct HubConnection : FakeConnection {
    void ResetSink() override {
        FakeConnection::ResetSink();
        g_released = true;
    }
};

void Session(FuzzInput& in) {
    HubcastServerImp hub;
    hub.Addserial("SN0001", "front door");
    g_released = false;
    auto* con = new HubConnection;
    hub.OnAccept(con, nullptr);
    for (int n = 0; n < 64 && !in.Empty() && !g_released && con->sink != nullptr; ++n) {
        FuzzBytes message = in.Take(in.U16());
        if (message.empty()) {
            message = Answer(*con);
        }
        con->sink->OnReceiveReliable(message.data(), int(message.size()), con);
        zplat::PumpPending();
    }
    hub.Stop();
    zplat::PumpPending();
}

void Append(FuzzBytes& stream, const FuzzBytes& message) {
    stream.push_back(uint8_t(message.size() >> 8));
    stream.push_back(uint8_t(message.size()));
    stream.insert(stream.end(), message.begin(), message.end());
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    PE_Command_Authenticate_Request authenticate;
    Clear(authenticate);
    authenticate.Name = "client";
    authenticate.Version = kProtocolVersion;
    PE_Command_Challenge_Request challenge;
    challenge.Mode = kChallengeMode;
    PE_Command_Event_Request event;
    event.EventCode = 1;
    event.Serial = "SN0001";
    event.Text = "motion";
    PE_Command_Addserial_Request add;
    add.Serial = "SN0002";
    PE_Command_Delserial_Request del;
    del.Serial = "SN0002";
    std::vector<FuzzBytes> messages = {Written(authenticate),
                                       Written(challenge),
                                       Written(PE_Command_Challenge_Result{}),
                                       Written(PE_Command_Authenticate_Result{}),
                                       Written(PE_Command_Wrongcommand_Report{}),
                                       Written(event),
                                       Written(add),
                                       Written(del),
                                       Written(PE_Command_Event_Result{}),
                                       Written(PE_Command_Addserial_Result{})};
    std::vector<FuzzBytes> seeds;
    for (const FuzzBytes& m : messages) {
        FuzzBytes seed = {0};
        seed.insert(seed.end(), m.begin(), m.end());
        seeds.push_back(seed);
    }
    // A client that logs in, reports an event and acknowledges the serials pushed to it.
    FuzzBytes session = {1};
    Append(session, Written(authenticate));
    Append(session, {});
    Append(session, Written(event));
    Append(session, Written(PE_Command_Addserial_Result{}));
    seeds.push_back(session);
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Started once and stopped at exit, as the program does, so no timer tick outlives the layer.
    static const bool started = [] {
        NetworkInit();
        std::atexit([] { NetworkFini(); });
        return true;
    }();
    (void)started;
    FuzzInput in(data, size);
    if (in.U8() % 2 == 0) {
        ReadMessage(in.Rest());
    } else {
        Session(in);
    }
    return 0;
}
