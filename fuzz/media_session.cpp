// A media-server session fed what a server sends: replies and notices on its command connection,
// replies, live packets and playback fragments on a camera's media connection, in any order.
// Each message: which way it comes (and, for media, the camera's state), a 16-bit length, bytes.
#include <deque>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "serverconn/MediaServerFacade.h"
#include "serverconn/MediaServerImp.h"
#include "serverconn/tests/FakeConnection.h"
#include "serverconn/tests/RecordingSinks.h"

using namespace ServerConn;

namespace {

// The session under test, with its hooks answered by constants. OpenMedia and CloseMedia refuse
// and open nothing, so the test entry attaches the connections itself. The fixed user name and
// password make a login challenge meet the same credentials on each run.
class FuzzImp : public CMediaServerImp {
public:
    explicit FuzzImp(const MSImpBlock& block) : CMediaServerImp(block) {}
    void OnConnect(int, INetConnection*) override {}
    int32_t GetConnectMode() override { return 1; }
    bool OpenMedia(uint32_t, int32_t, uint8_t) override { return false; }
    bool CloseMedia(uint32_t) override { return false; }
    uint8_t GetLoginKind() override { return 2; }
    int32_t GetExtraValue() override { return 0; }
    void OnResponse38(uint32_t, int32_t) override {}
    std::wstring GetUserName() override { return L"Admin"; }
    std::wstring GetPassword() override { return L"secret"; }
    bool SetPassword(const wchar_t*) override { return true; }
};

constexpr uint32_t kCamera = 5;

// Builds 16 bytes with the code in the second and the status, high byte first, in the seventh and
// eighth.
FuzzBytes Header(uint8_t code, uint16_t status = 0) {
    return {0xB0, code, 0, 1, 0, 1, uint8_t(status >> 8), uint8_t(status), 0, 5, 0, 0, 0, 0, 0, 0};
}

// The length stands high byte first. The challenge seed has 16 header bytes and 16 more, so 0, 0,
// 32 goes in front of it.
void Append(FuzzBytes& stream, uint8_t way, const FuzzBytes& message) {
    stream.push_back(way);
    stream.push_back(uint8_t(message.size() >> 8));
    stream.push_back(uint8_t(message.size()));
    stream.insert(stream.end(), message.begin(), message.end());
}

FuzzBytes With(FuzzBytes head, const FuzzBytes& body) {
    head.insert(head.end(), body.begin(), body.end());
    return head;
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    const FuzzBytes challenge = With(Header(2), FuzzBytes(16, 0x5A));
    const FuzzBytes cameraList = With(Header(17), {0, 0, 0, 1, 0, 0, 0, 5, 'C', 'a', 'm', 0});
    const FuzzBytes live = {0,    0, 0, 0, 0, 0, 0, 1,       0, 0, 0, 2,
                            0x11, 0, 0, 0, 0, 0, 0, kCamera, 0, 0, 1, 0xB6};
    // The second byte counts this 8-byte head as well: the live packet has 24 bytes, so it holds
    // 32, the size of the finished block.
    FuzzBytes block = {0, uint8_t(live.size() + 8), 0, 0, 0, 0, 0, 0};
    block.insert(block.end(), live.begin(), live.end());
    // The twelfth byte holds the block's size, 32, without the 16 bytes of this head. The whole
    // fragment is 48 bytes long.
    FuzzBytes fragment = {0, 0, 0, 0, 0, 0, 0, 9, 1, 1, 0, uint8_t(block.size()), kMediaFragmentMarker,
                          0, 0, 0};
    fragment.insert(fragment.end(), block.begin(), block.end());
    std::vector<FuzzBytes> seeds(3);
    Append(seeds[0], 0, challenge);
    Append(seeds[0], 0, cameraList);
    Append(seeds[0], 0, With(Header(25), {0, 0, 0, kCamera, 0, 1, 0, 0}));
    Append(seeds[1], 1, live);
    Append(seeds[1], 2, With(Header(51), {0, 0, 0, kCamera}));
    // 5 << 2 | 1 is 21: the low two bits, 1, pick OnReceive and the rest sets the camera's state
    // to 5. The same fragment follows again, so the session also meets a repeat.
    Append(seeds[2], 5 << 2 | 1, fragment);
    Append(seeds[2], 5 << 2 | 1, fragment);
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CallLog log;
    RecordingCommandSink commandSink{&log};
    RecordingMediaSink mediaSink{&log};
    IMediaServer* server = CreateMediaServer(&commandSink, &mediaSink, nullptr, nullptr);
    auto* facade = dynamic_cast<CMediaServer*>(server);
    FuzzImp* imp = nullptr;
    // The factory keeps a pointer to the session, so that messages can be handed straight to it
    // below.
    facade->OpenImp([&](const MSImpBlock& block) { return imp = new FuzzImp(block); });
    // Each connection keeps a pointer to its log. A deque leaves existing elements in place when
    // it grows at the end; a vector could move the first log when the second is added.
    std::deque<ConnLog> logs;
    auto* command = new FakeConnection(&logs.emplace_back());
    auto* media = new FakeConnection(&logs.emplace_back());
    media->type = NET_CON_UDP_MEDIA;
    imp->AttachCommandConnection(command);
    imp->AddMediaConnection(kCamera, 2, media, 0, 0, 0);
    FuzzInput in(data, size);
    for (int n = 0; n < 256 && !in.Empty(); ++n) {
        const uint8_t way = in.U8();
        const FuzzBytes message = in.Take(in.U16());
        const int length = static_cast<int>(message.size());
        // A connection the session has let go of is not fed any more.
        const bool mediaAlive = !logs[1].released && !logs[1].deleted;
        // 0 is the command connection, 1 the media connection's plain receive, and both 2 and 3
        // its reliable receive.
        switch (way & 3) {
            case 0:
                // Tested for every message, since the one before may have made the session drop
                // the connection. The log lies outside the connection and can be read after that
                // is gone.
                if (!logs[0].released && !logs[0].deleted) {
                    imp->OnReceiveReliable(message.data(), length, command);
                }
                break;
            case 1:
                if (mediaAlive) {
                    // The state ranges from 0 to 63 and stays for later messages until another one
                    // of this kind changes it.
                    mediaSink.state = way >> 2;  // live, connecting or one of the playback states
                    imp->OnReceive(message.data(), length, media);
                }
                break;
            default:
                if (mediaAlive) {
                    imp->OnReceiveReliable(message.data(), length, media);
                }
                break;
        }
        log.Take();
    }
    // The sinks and logs are locals declared earlier, so they still exist while the server is torn
    // down.
    DestroyMediaServer(server);
    return 0;
}
