// What the network layer reads from a peer, without sockets: the first byte picks the reader and
// the rest is cut into reads or datagrams, each behind a 16-bit length.
//   0: framed TCP (frames across any segmentation)
//   1: the flow-controlled UDP receiver (pieces, NACK rounds, reassembly)
//   2: the jitter buffer (stamped media and plain messages)
//   3, 4: the HTTP tunnel's reply parser (connecting side) and request parser (accepting side)
//   5: reliable UDP (data, reliable messages, acknowledgements, packed blocks)
//   6: the UDP transport's accepting side: handshakes and frames from a few peers (the peer is
//      picked by each datagram's first byte)
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "network/DataBlk.h"
#include "network/FlowControl.h"
#include "network/HttpTunnel.h"
#include "network/InetAddr.h"
#include "network/NetMediaCon.h"
#include "network/NetUdpCon.h"
#include "network/NetworkInterface.h"
#include "network/TransConTcp.h"
#include "network/TransConUdp.h"
#include "network/TransportHttp.h"
#include "platform/winmsg.h"

namespace {

// A transport below a connection: takes what is sent, hands received bytes up.
struct FakeTransport : ITransport {
    int Open(ITransportSink* s) override {
        sink = s;
        return 0;
    }
    int Disconnect(int) override {
        sink = nullptr;
        return 0;
    }
    void ChangeSink(ITransportSink* s) override { sink = s; }
    int SendData(CDataBlk& blk) override { return int(blk.GetLength()); }
    int IoControl(int, void*) override { return -1; }
    ITransportSink* sink = nullptr;
};

// The framed TCP connection deletes its transport when it ends.
struct OwnedTransport : FakeTransport {
    int Disconnect(int) override {
        delete this;
        return 0;
    }
};

struct TransConSink : ITransConSink {
    void OnConnect(int) override {}
    void OnDisconnect(int) override {}
    void OnReceive(CDataBlk&) override {}
    void OnSend() override {}
};

struct ConnectionSink : INetConnectionSink {
    void OnConnect(int, INetConnection*) override {}
    void OnDisconnect(int, INetConnection*) override {}
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t*, int, INetConnection*) override { return 0; }
};

struct QuietConnection : INetConnectionBase {
    int Connect(uint32_t, uint16_t, int, intptr_t) override { return 0; }
    void Disconnect(int) override {}
    void SetSink(INetConnectionSink*) override {}
    int SendData(const uint8_t*, int len) override { return len; }
    int SendMediaData(const uint8_t*, int, const uint8_t*, int, int, int, int) override { return 0; }
    int SendTo(const uint8_t*, int, uint32_t, uint16_t) override { return -1; }
    int SetOption(int, void*) override { return 0; }
    int GetOption(int code, void* value) override {
        if (code == NET_OPT_FC_DELAY) {
            *static_cast<int*>(value) = 40;
            return 0;
        }
        return -1;
    }
    int GetType() override { return NET_CON_UDP_MEDIA; }
    void ResetSink() override {}
};

// A transport connection below reliable UDP: takes what is sent.
struct FakeTransCon : ITransCon {
    int Connect(const char*, uint16_t, void*, int) override { return -1; }
    int Disconnect(int) override { return 0; }
    int SendData(CDataBlk& blk) override { return int(blk.GetLength()); }
    void SetSink(ITransConSink*) override {}
    void OnKeepAliveTimer() override {}
    int Close() override { return 0; }
    int SetOption(int, void*) override { return -1; }
    int GetOption(int, void*) override { return -1; }
};

struct HttpEvents : IHttpEventSink {
    void OnHttpEvent(int, CTransportHttp*) override {}
};

struct Upper : ITransportSink {
    void OnDisconnect(int) override {}
    void OnReceive(CDataBlk&) override {}
    void OnSend() override {}
};

void Feed(ITransportSink* sink, const FuzzBytes& bytes) {
    if (sink == nullptr) {
        return;
    }
    CDataBlk* blk = new CDataBlk(uint32_t(bytes.size()), 0);
    if (!bytes.empty()) {
        std::memcpy(blk->GetData(), bytes.data(), bytes.size());
    }
    blk->Append(uint32_t(bytes.size()));
    sink->OnReceive(*blk);
    blk->Release();
}

void FramedTcp(FuzzInput& in) {
    TransConSink sink;
    auto* transport = new OwnedTransport;
    auto* con = new CTcpTransCon(&sink, transport, 2, true);
    while (!in.Empty()) {
        Feed(con, in.Take(in.U16()));
    }
    delete con;
}

void FlowControlled(FuzzInput& in) {
    QuietConnection con;
    FCReceiver receiver;
    while (!in.Empty()) {
        // As the flow-controlled connection dispatches a datagram; others stand for a timer turn.
        const FuzzBytes datagram = in.Take(in.U16() % 2048);
        if (datagram.empty()) {
            continue;
        }
        switch (datagram[0]) {
            case fc::kPiece:
            case fc::kLongPiece:
                receiver.ReceivePiece(datagram.data(), int(datagram.size()), &con);
                break;
            case fc::kStamp:
                receiver.DelaySample(datagram.data(), int(datagram.size()));
                break;
            default:
                receiver.Turn(&con);
                break;
        }
        while (receiver.Deliver() > 0) {
        }
    }
}

void Jitter(FuzzInput& in) {
    ConnectionSink sink;
    auto* inner = new QuietConnection;
    auto* jitter = new CNetJitterBufferCon(&sink, inner);
    while (!in.Empty()) {
        const FuzzBytes message = in.Take(in.U16() % 4096);
        jitter->OnReceive(message.data(), int(message.size()), inner);
    }
    delete jitter;
}

void Tunnel(FuzzInput& in, bool accepting) {
    FakeTransport leg;
    HttpEvents events;
    Upper upper;
    auto* tunnel = accepting ? new CTransportHttp(&events, 0x04030201)
                             : new CTransportHttp(&events, CInetAddr("127.0.0.1", 80), nullptr);
    tunnel->Open(&upper);
    tunnel->OpenLegA(&leg);
    while (!in.Empty()) {
        Feed(leg.sink, in.Take(in.U16()));
    }
    tunnel->Disconnect(0);
}

void ReliableUdp(FuzzInput& in) {
    ConnectionSink sink;
    auto* con = new CNetUdpConnection(new FakeTransCon);
    con->SetSink(&sink);
    while (!in.Empty()) {
        const FuzzBytes message = in.Take(in.U16());
        CDataBlk* blk = new CDataBlk(uint32_t(message.size()), 0);
        if (!message.empty()) {
            std::memcpy(blk->GetData(), message.data(), message.size());
        }
        blk->Append(uint32_t(message.size()));
        con->OnReceive(*blk);
        blk->Release();
    }
    delete con;
}

// Accepted UDP transport connections report to one sink; their owner deletes them, as the
// connection above a transport connection does.
struct UdpAcceptSink : ITransConAcceptorSink {
    int OnAccept(ITransCon* con) override {
        con->SetSink(&sink);
        accepted.push_back(con);
        return 0;
    }
    TransConSink sink;
    std::vector<ITransCon*> accepted;
};

void UdpAccepting(FuzzInput& in) {
    UdpAcceptSink sink;
    auto* acceptor = new CTransConUdpAcceptor(&sink, 0);
    const CInetAddr peers[] = {CInetAddr("127.0.0.1", 5001), CInetAddr("127.0.0.1", 5002),
                               CInetAddr("127.0.0.2", 5001)};
    while (!in.Empty()) {
        const CInetAddr& from = peers[in.U8() % 3];
        const FuzzBytes datagram = in.Take(in.U16() % 2048);
        CDataBlk* blk = new CDataBlk(uint32_t(datagram.size()), 0);
        if (!datagram.empty()) {
            std::memcpy(blk->GetData(), datagram.data(), datagram.size());
        }
        blk->Append(uint32_t(datagram.size()));
        acceptor->OnReceive(*blk, from);
        blk->Release();
    }
    delete acceptor;
    for (ITransCon* con : sink.accepted) {
        delete con;
    }
}

FuzzBytes Chunked(uint8_t selector, const std::vector<std::string>& parts) {
    FuzzBytes out = {selector};
    for (const std::string& p : parts) {
        out.push_back(uint8_t(p.size() >> 8));
        out.push_back(uint8_t(p.size()));
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// A peer's connection request and a data frame, as the connecting side writes their heads.
FuzzBytes UdpSeed() {
    FuzzBytes seed = {6};
    for (uint8_t type : {uint8_t(CTransConPduBase::ConReq), uint8_t(CTransConPduBase::UdpData)}) {
        uint8_t head[CTransConPduUdpBase::kHeadSize + 4] = {};
        CTransConPduUdpBase pdu(type, 1, 0x7F000001, 5001);
        T120_Byte_Stream os(head, 0, sizeof head);
        pdu.Encode(os);
        std::memcpy(head + CTransConPduUdpBase::kHeadSize, "data", 4);
        seed.insert(seed.end(), {0, 0, uint8_t(sizeof head)});
        seed.insert(seed.end(), head, head + sizeof head);
    }
    return seed;
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    const std::string frame = std::string("\x02\x02\x00\x03", 4) + "abc" + std::string("\x02\x01", 2);
    const std::string longFrame = std::string("\x03\x02\x00\x00\x00\x02", 6) + "hi";
    std::string piece = {char(fc::kPiece), 0, 0, 0, 0, 1, 0, 4, 1, 0, 0, 7};
    piece += "data";
    const std::string media = std::string("\x02\x00\x00\x13\x88\x00\x28", 7) + "video";
    const std::string plain = std::string("\xF1\x00\x07\x00", 4) + std::string("\x00plain", 6);
    return {Chunked(0, {frame, longFrame.substr(0, 3), longFrame.substr(3)}),
            Chunked(1, {piece}),
            Chunked(2, {media, plain}),
            Chunked(3, {"HTTP/1.1 200 OK\r\n\r\n", std::string("\x01\x02\x03\x04", 4) + "abc"}),
            Chunked(4, {"POST /x HTTP/1.0\r\n\r\n\x01\x02\x03\x04", "xyz"}),
            Chunked(4, {"GET /index.html HTTP/1.1\r\n\r\n"}),
            Chunked(5, {std::string("\x01", 1) + "data", std::string("\x02\x00\x00\x00\x01", 5) + "reliable",
                        std::string("\x03\x00\x00\x00\x01", 5)}),
            UdpSeed()};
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
    switch (in.U8() % 7) {
        case 0:
            FramedTcp(in);
            break;
        case 1:
            FlowControlled(in);
            break;
        case 2:
            Jitter(in);
            break;
        case 5:
            ReliableUdp(in);
            break;
        case 6:
            UdpAccepting(in);
            break;
        default:
            Tunnel(in, data[0] % 7 == 4);
            break;
    }
    // Deferred deletions travel through the thread's message queue, as in the program.
    zplat::PumpPending();
    return 0;
}
