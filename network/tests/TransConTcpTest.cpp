// The framed TCP transport connection over a recording transport: frames in and out byte for byte,
// keep-alive ticks and the limits, without sockets.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "network/DataBlk.h"
#include "network/TransConTcp.h"

namespace {

// Bytes of the large array allocations (data blocks of 64 KiB and more) made while counting: what a
// reassembly copies.
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_largeArrayBytes{0};

}  // namespace

void* operator new[](size_t n) {
    if (g_counting && n >= 65536) {
        g_largeArrayBytes += n;
    }
    if (void* p = std::malloc(n ? n : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace {

struct TransportLog {
    std::vector<std::vector<uint8_t>> sent;
    std::vector<int> disconnects;
};

class RecordingTransport : public ITransport {
public:
    explicit RecordingTransport(TransportLog& log) : m_Log(log) {}
    int Open(ITransportSink*) override { return 0; }
    int Disconnect(int reason) override {
        m_Log.disconnects.push_back(reason);
        delete this;
        return 0;
    }
    void ChangeSink(ITransportSink*) override {}
    int SendData(CDataBlk& blk) override {
        m_Log.sent.emplace_back(blk.GetData(), blk.GetData() + blk.GetLength());
        return int(blk.GetLength());
    }
    int IoControl(int, void*) override { return -1; }

private:
    TransportLog& m_Log;
};

struct RecordingSink : ITransConSink {
    void OnConnect(int reason) override { connects.push_back(reason); }
    void OnDisconnect(int reason) override { disconnects.push_back(reason); }
    void OnReceive(CDataBlk& blk) override {
        messages.emplace_back(reinterpret_cast<const char*>(blk.GetData()), blk.GetLength());
    }
    void OnSend() override {}
    std::vector<int> connects;
    std::vector<int> disconnects;
    std::vector<std::string> messages;
};

std::vector<uint8_t> FrameBytes(const std::string& payload) {
    std::vector<uint8_t> f;
    const size_t n = payload.size();
    if (n < 65500) {
        f = {2, 2, uint8_t(n >> 8), uint8_t(n)};
    } else {
        f = {3, 2, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    }
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// Feeds bytes to the connection in reads of at most chunkSize bytes, as the transport does: into
// the block the connection names for the rest of a frame (unless `copied`), and what the block has
// no room for into one of its own.
void Feed(ITransportSink& con, const std::vector<uint8_t>& bytes, size_t chunkSize, bool copied = false) {
    for (size_t off = 0; off < bytes.size();) {
        const size_t n = std::min(chunkSize, bytes.size() - off);
        CDataBlk* target = copied ? nullptr : con.GetReadTarget();
        const size_t intoTarget = target ? std::min<size_t>(n, target->GetSpace()) : 0;
        // As the transport reads: the rest of a frame into its place, what follows into a block.
        auto handUp = [&](CDataBlk* blk, size_t count) {
            std::copy(bytes.begin() + long(off), bytes.begin() + long(off + count),
                      blk->GetData() + blk->GetLength());
            blk->Append(uint32_t(count));
            off += count;
            con.OnReceive(*blk);
            blk->Release();
        };
        if (intoTarget != 0) {
            target->AddRef();
            handUp(target, intoTarget);
        }
        if (n > intoTarget) {
            handUp(new CDataBlk(uint32_t(n - intoTarget), 0), n - intoTarget);
        }
    }
}

// Bytes that differ from place to place, so a misplaced one shows.
std::string Patterned(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = char(i * 7 + i / 251);
    }
    return s;
}

struct Fixture {
    TransportLog log;
    RecordingSink sink;
    CTcpTransCon* con = new CTcpTransCon(&sink, new RecordingTransport(log), 2, true);
    ~Fixture() { delete con; }
};

}  // namespace

TEST(TcpTransCon, ReceivedFramesAreDeliveredWholeAndInOrder) {
    const std::string big(70000, 'b');
    const std::string oneMiB(1048576, 'm');
    const std::string tooBig(1048577, 't');
    const std::vector<uint8_t> keepAlive = {2, 1};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t chunk;
        std::vector<std::string> want;
    } cases[] = {
        {"one frame", FrameBytes("abc"), 64, {"abc"}},
        {"split over reads", FrameBytes("abcdef"), 3, {"abcdef"}},
        {"byte by byte", Join({FrameBytes("xy"), keepAlive, FrameBytes("z")}), 1, {"xy", "z"}},
        {"several in one read",
         Join({FrameBytes("x"), keepAlive, FrameBytes("yz"), FrameBytes("")}),
         64,
         {"x", "yz", ""}},
        {"short frame needs 4 bytes", FrameBytes(""), 4, {""}},
        {"one-byte payload", FrameBytes("q"), 5, {"q"}},
        {"long form", FrameBytes(big), 65536, {big}},
        {"long form, version byte kept", Join({{3, 2, 0, 0, 0, 2, 'h', 'i'}}), 64, {"hi"}},
        {"exactly 1 MiB", FrameBytes(oneMiB), 65536, {oneMiB}},
        {"over 1 MiB ending a read", FrameBytes(tooBig), 65536, {tooBig}},
        {"over 1 MiB followed by a frame",
         Join({FrameBytes(tooBig), FrameBytes("after")}),
         65536,
         {tooBig, "after"}},
        {"over 1 MiB in one read with more",
         Join({FrameBytes(tooBig), FrameBytes("after")}),
         2000000,
         {tooBig, "after"}},
    };
    for (const Case& c : cases) {
        for (bool copied : {false, true}) {
            Fixture f;
            Feed(*f.con, c.bytes, c.chunk, copied);
            EXPECT_EQ(f.sink.messages, c.want) << c.name << (copied ? ", copied" : ", in place");
            EXPECT_TRUE(f.sink.disconnects.empty()) << c.name;
        }
    }
}

// Once its length is known, the rest of a frame is read straight into its buffer: besides that
// buffer, only a read that came before it is allocated.
TEST(TcpTransCon, AOneMiBFrameIsReadIntoOneBufferOfItsSize) {
    const std::string oneMiB = Patterned(1048576);
    const std::vector<uint8_t> bytes = FrameBytes(oneMiB);
    for (size_t chunk : {size_t(1000), size_t(65536)}) {
        Fixture f;
        g_largeArrayBytes = 0;
        g_counting = true;
        Feed(*f.con, bytes, chunk);
        g_counting = false;
        EXPECT_TRUE(f.sink.messages == std::vector<std::string>{oneMiB}) << chunk;
        EXPECT_LE(g_largeArrayBytes, bytes.size() + (chunk >= 65536 ? chunk : 0)) << chunk;
    }
}

TEST(TcpTransCon, IncompleteFrameOverTheBufferLimitDisconnectsWith16) {
    Fixture f;
    Feed(*f.con, {3, 2, 0x7f, 0xff, 0xff, 0xff}, 6);
    Feed(*f.con, std::vector<uint8_t>(2500000, 0x55), 65536);
    EXPECT_EQ(f.sink.disconnects, std::vector<int>{16});
    EXPECT_EQ(f.log.disconnects, std::vector<int>{0});
    Feed(*f.con, FrameBytes("late"), 64);  // closed: ignored
    EXPECT_TRUE(f.sink.messages.empty());
}

TEST(TcpTransCon, SendWritesTheFrameHeadInFront) {
    Fixture f;
    CDataBlk* blk = new CDataBlk(100, 6);
    blk->Append(100);
    EXPECT_EQ(f.con->SendData(*blk), 104);
    blk->Release();
    ASSERT_EQ(f.log.sent.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(f.log.sent[0].begin(), f.log.sent[0].begin() + 4),
              (std::vector<uint8_t>{2, 2, 0, 100}));

    // A body sent behind the block counts in the frame's length and follows the block's bytes.
    const std::string body = Patterned(70000);
    CDataBlk* lead = new CDataBlk(2, 6);
    std::memcpy(lead->GetData(), "hd", 2);
    lead->Append(2);
    EXPECT_EQ(
        f.con->SendWithBody(*lead, reinterpret_cast<const uint8_t*>(body.data()), uint32_t(body.size())),
        6 + 2 + 70000);
    lead->Release();
    ASSERT_EQ(f.log.sent.size(), 2u);
    EXPECT_TRUE(f.log.sent[1] == FrameBytes("hd" + body));

    CDataBlk* noRoom = new CDataBlk(10, 0);
    noRoom->Append(10);
    EXPECT_EQ(f.con->SendData(*noRoom), -1);
    noRoom->Release();
}

TEST(TcpTransCon, KeepAliveTicksSendAndDropASilentPeer) {
    Fixture f;
    f.con->OnKeepAliveTimer();
    ASSERT_EQ(f.log.sent.size(), 1u);
    EXPECT_EQ(f.log.sent[0], (std::vector<uint8_t>{2, 1}));

    CDataBlk* blk = new CDataBlk(1, 6);
    blk->Append(1);
    f.con->SendData(*blk);
    blk->Release();
    f.con->OnKeepAliveTimer();  // data went out since the last tick: no keep-alive
    EXPECT_EQ(f.log.sent.size(), 2u);

    // Ticks 3 to 16 pass; the peer spoke once, so tick 17 forgives it and starts counting again.
    Feed(*f.con, {2, 1}, 2);
    for (int tick = 3; tick <= 17; ++tick) {
        f.con->OnKeepAliveTimer();
    }
    EXPECT_TRUE(f.sink.disconnects.empty());
    for (int tick = 1; tick <= 16; ++tick) {
        f.con->OnKeepAliveTimer();
    }
    EXPECT_TRUE(f.sink.disconnects.empty());
    f.con->OnKeepAliveTimer();
    EXPECT_EQ(f.sink.disconnects, std::vector<int>{7});
    EXPECT_EQ(f.log.disconnects, std::vector<int>{7});  // closed at once, no orderly shutdown
}
