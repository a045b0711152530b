// The TCP transport and its connector on loopback: send queue, options and close rules.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "network/ConnectorSelect.h"
#include "network/DataBlk.h"
#include "network/NetworkInterface.h"
#include "network/NetworkRegistry.h"
#include "network/Reactor.h"
#include "network/TransConTcp.h"
#include "network/TransportTcp.h"
#include "network/tests/NetTestUtil.h"
#include "platform/clock.h"

namespace {

struct ConnectSink : IAcceptorConnectorSink {
    int OnConnectIndication(int reason, ITransport* t) override {
        reasons.push_back(reason);
        transport = t;
        return 0;
    }
    std::vector<int> reasons;
    ITransport* transport = nullptr;
};

struct TransportSink : ITransportSink {
    void OnDisconnect(int reason) override { disconnects.push_back(reason); }
    void OnReceive(CDataBlk& blk) override {
        received.append(reinterpret_cast<char*>(blk.GetData()), blk.GetLength());
    }
    void OnSend() override { ++sends; }
    std::vector<int> disconnects;
    std::string received;
    int sends = 0;
};

CDataBlk* Block(size_t n, char fill) {
    CDataBlk* blk = new CDataBlk(uint32_t(n), 0);
    std::memset(blk->GetData(), fill, n);
    blk->Append(uint32_t(n));
    return blk;
}

class TransportTcpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(NetworkInit(), 0); }
    void TearDown() override {
        delete connector;
        NetworkFini();
    }

    // stepMs of virtual time pass per round; the send queue is flushed every 100 ms.
    bool Run(const std::function<bool()>& done, uint32_t stepMs = 12) {
        return nettest::PumpUntil(done, 5000, [this, stepMs] { clock.Advance(stepMs); });
    }
    // A transport connected to a plain peer, opened with sink.
    ITransport* Connect(nettest::RawPeer& peer, TransportSink& sink, int receiveBuffer = 0) {
        const uint16_t port = peer.Listen(receiveBuffer);
        delete connector;  // a test may connect more than once
        connectSink.reasons.clear();
        connector = new CConnectorSelect(CReactor::GetInstance(), &connectSink);
        EXPECT_EQ(connector->Connect(CInetAddr("127.0.0.1", port), 2, 30000, nullptr), 0);
        EXPECT_TRUE(Run([&] { return !connectSink.reasons.empty() && peer.TryAccept(); }));
        EXPECT_EQ(connectSink.reasons, std::vector<int>{0});
        ITransport* t = connectSink.transport;
        EXPECT_EQ(t->Open(nullptr), -1);
        EXPECT_EQ(t->Open(&sink), 0);
        EXPECT_EQ(t->Open(&sink), -1);
        return t;
    }

    // Connect, for a test that looks at the TCP transport's own storage.
    CTransportTcp* ConnectTcp(nettest::RawPeer& peer, TransportSink& sink, int receiveBuffer) {
        auto* tcp = dynamic_cast<CTransportTcp*>(Connect(peer, sink, receiveBuffer));
        EXPECT_NE(tcp, nullptr);
        return tcp;
    }

    // Blocks of `size` until the transport refuses one; returns how many it accepted.
    static int SendUntilRefused(ITransport* t, size_t size) {
        for (int accepted = 0; accepted < 1000; ++accepted) {
            CDataBlk* blk = Block(size, 's');
            const int n = t->SendData(*blk);
            blk->Release();
            if (n == -1) {
                return accepted;
            }
        }
        return -1;
    }

    // The peer reads until the transport's first OnSend; stepMs of virtual time pass per round.
    // Until OnSend came and `expected` bytes arrived: OnSend says that the socket took the last byte,
    // not that the peer has it yet.
    bool ReadUntilSent(nettest::RawPeer& peer, TransportSink& sink, std::vector<uint8_t>& got,
                       uint32_t stepMs, size_t expected) {
        return Run(
            [&] {
                peer.Read(got);
                return sink.sends == 1 && got.size() >= expected;
            },
            stepMs);
    }

    zplat::VirtualClock clock{1000};
    ConnectSink connectSink;
    CConnectorSelect* connector = nullptr;
};

TEST_F(TransportTcpTest, FullQueueRefusesUntilAFlushFreesABuffer) {
    nettest::RawPeer peer;
    TransportSink sink;
    ITransport* t = Connect(peer, sink, 4096);
    constexpr size_t kBlock = 8192;
    int sentBlocks = 0;
    int queuedWhole = 0;
    for (int i = 0; i < 400; ++i) {
        CDataBlk* blk = Block(kBlock, 'q');
        int pendingBefore = 0;
        t->IoControl(TRANSPORT_GET_SEND_QUEUED, &pendingBefore);
        const int n = t->SendData(*blk);
        blk->Release();
        if (n == -1) {
            break;
        }
        ++sentBlocks;
        queuedWhole += pendingBefore > 0 ? 1 : 0;
    }
    EXPECT_EQ(queuedWhole, CTransportTcp::kPendingBuffers - 1);  // the first pending one was a partial send
    int queued = 0;
    EXPECT_EQ(t->IoControl(TRANSPORT_GET_SEND_QUEUED, &queued), 0);
    EXPECT_GT(queued, 0);
    std::vector<uint8_t> got;
    ASSERT_TRUE(ReadUntilSent(peer, sink, got, CTransportTcp::kRetryMs, size_t(sentBlocks) * kBlock));
    EXPECT_EQ(got.size(), size_t(sentBlocks) * kBlock);  // nothing lost, nothing twice
    t->IoControl(TRANSPORT_GET_SEND_QUEUED, &queued);
    EXPECT_EQ(queued, 0);
    CDataBlk* more = Block(10, 'm');
    EXPECT_EQ(t->SendData(*more), 10);
    more->Release();
    t->Disconnect(0);
}

TEST_F(TransportTcpTest, AWaitingSenderDrainsTheQueueWithoutTheRetryTimer) {
    nettest::RawPeer peer;
    TransportSink sink;
    ITransport* t = Connect(peer, sink, 4096);
    constexpr size_t kBlock = 65536;
    const int accepted = SendUntilRefused(t, kBlock);
    EXPECT_GE(accepted, CTransportTcp::kPendingBuffers);
    // The clock stands still, so the retry timer never fires: the socket's readiness alone moves
    // every queued buffer, and OnSend follows once all are gone.
    std::vector<uint8_t> got;
    ASSERT_TRUE(ReadUntilSent(peer, sink, got, 0, size_t(accepted) * kBlock));
    EXPECT_EQ(got.size(), size_t(accepted) * kBlock);
    t->Disconnect(0);
}

// A message the socket takes in part leaves only its unsent bytes pending, and its rest goes out on
// the socket's readiness alone (the clock stands still, so the retry timer never fires). A sender
// that waits for each message keeps landing in the buffer it used last, not in an untouched one,
// and a peer that stops reading holds the queue to its buffers.
TEST_F(TransportTcpTest, PendingBuffersHoldOnlyUnsentBytesAndAreReused) {
    nettest::RawPeer peer;
    TransportSink sink;
    CTransportTcp* t = ConnectTcp(peer, sink, 65536);
    ASSERT_NE(t, nullptr);
    constexpr size_t kMessage = 1 << 20;
    constexpr uint32_t kEmptyBuffers = CTransportTcp::kPendingBuffers * 256;
    std::vector<uint8_t> got;
    size_t largestUnsent = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CDataBlk* blk = Block(kMessage, char('a' + i));
        const int n = t->SendData(*blk);
        blk->Release();
        ASSERT_GE(n, 0);
        ASSERT_LT(size_t(n), kMessage);
        largestUnsent = std::max(largestUnsent, kMessage - size_t(n));
        EXPECT_LE(t->GetPendingStorage(), largestUnsent + kEmptyBuffers);
        sink.sends = 0;
        ASSERT_TRUE(ReadUntilSent(peer, sink, got, 0, (size_t(i) + 1) * kMessage));
        EXPECT_EQ(got[got.size() - 1], uint8_t('a' + i));
    }
    EXPECT_EQ(got.size(), 4 * kMessage);
    // The peer stops reading: one buffer per queued message, no more messages than buffers, and
    // nothing grows while the sender is refused.
    EXPECT_EQ(SendUntilRefused(t, kMessage), CTransportTcp::kPendingBuffers);
    const uint32_t held = t->GetPendingStorage();
    EXPECT_LE(held, CTransportTcp::kPendingBuffers * kMessage);
    EXPECT_EQ(SendUntilRefused(t, kMessage), 0);
    EXPECT_EQ(t->GetPendingStorage(), held);
    t->Disconnect(0);
}

// Messages in two parts (a head block and a body), taken in part or queued whole, on two
// connections in a row: the second draws on the storage the first left to the thread. Every byte
// arrives once and in order, a drained queue keeps only empty-sized buffers, and the thread keeps
// the grown ones only while they are in use.
TEST_F(TransportTcpTest, MessagesInTwoPartsArriveExactOverReusedStorage) {
    constexpr uint32_t kEmptyBuffers = CTransportTcp::kPendingBuffers * 256;
    const size_t sizes[] = {1 << 20, 300000, 5, 999999, 65536, 70001};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        nettest::RawPeer peer;
        TransportSink sink;
        CTransportTcp* t = ConnectTcp(peer, sink, 65536);
        ASSERT_NE(t, nullptr);
        std::vector<uint8_t> want;
        std::vector<uint8_t> got;
        int refusals = 0;
        for (int i = 0; i < 30; ++i) {
            std::vector<uint8_t> body(sizes[i % std::size(sizes)]);
            for (size_t k = 0; k < body.size(); ++k) {
                body[k] = uint8_t(i * 31 + k * 7 + k / 251 + round);
            }
            CDataBlk* head = Block(3, char('A' + i));
            while (t->SendWithBody(*head, body.data(), uint32_t(body.size())) == -1) {
                ++refusals;
                ASSERT_TRUE(Run(
                    [&] {
                        peer.Read(got);
                        int queued = 0;
                        t->IoControl(TRANSPORT_GET_SEND_QUEUED, &queued);
                        return queued == 0;
                    },
                    0));
            }
            head->Release();
            want.insert(want.end(), 3, uint8_t('A' + i));
            want.insert(want.end(), body.begin(), body.end());
        }
        ASSERT_TRUE(Run(
            [&] {
                peer.Read(got);
                return got.size() >= want.size();
            },
            0));
        EXPECT_GT(refusals, 0);
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
        EXPECT_LE(t->GetPendingStorage(), kEmptyBuffers);
        t->Disconnect(0);
    }
    // Unused for a whole period, the storage the queues left to the thread goes back to the system.
    CSpareSends& spares = NetworkRegistry::FindBlock()->spareSends;
    EXPECT_GT(spares.GetStorage(), kEmptyBuffers);
    EXPECT_TRUE(Run([&] { return spares.GetStorage() == kEmptyBuffers; }, CSpareSends::kIdleMs / 4));
}

// A peer that reads all the time: the socket finds room while a message is being copied into its
// pending buffer, so the copy is interleaved with sends of what is queued ahead of it, of the
// message's own copied bytes, and of its rest straight from the caller. Heads and bodies of sizes
// that put the copy's pieces across both; a sender that waits for OnSend after a refusal, and one
// that offers the message again at once. Every byte arrives once and in order, and a refusal is
// always followed by OnSend.
TEST_F(TransportTcpTest, MessagesCopiedWhileThePeerReadsArriveExact) {
    const size_t heads[] = {3, CTransportTcp::kCopyPiece + 1, 150000};
    const size_t bodies[] = {1 << 20, 5, CTransportTcp::kCopyPiece - 1, 300001, 0};
    for (bool waits : {true, false}) {
        SCOPED_TRACE(waits ? "waiting sender" : "re-offering sender");
        nettest::RawPeer peer;
        TransportSink sink;
        CTransportTcp* t = ConnectTcp(peer, sink, 65536);
        ASSERT_NE(t, nullptr);
        std::vector<uint8_t> want;
        std::vector<uint8_t> got;
        std::atomic<size_t> expected{SIZE_MAX};
        std::thread reader([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (got.size() < expected && std::chrono::steady_clock::now() < deadline) {
                pollfd p{peer.Fd(), POLLIN, 0};
                poll(&p, 1, 10);
                peer.Read(got);
            }
        });
        // A failed assertion returns early: the reader is told to stop and joined all the same.
        struct StopReader {
            std::thread& reader;
            std::atomic<size_t>& expected;
            ~StopReader() {
                expected = 0;
                if (reader.joinable()) {
                    reader.join();
                }
            }
        } stopReader{reader, expected};
        int refusals = 0;
        // Each large message is followed by more small ones than the queue has buffers, so that the
        // sender is refused now and then.
        constexpr int kSmallAfterLarge = CTransportTcp::kPendingBuffers + 6;
        for (int i = 0; i < 15 * (kSmallAfterLarge + 1); ++i) {
            const int large = i % (kSmallAfterLarge + 1) == 0 ? i / (kSmallAfterLarge + 1) : -1;
            std::vector<uint8_t> head(large < 0 ? 3 : heads[large % std::size(heads)]);
            std::vector<uint8_t> body(large < 0 ? 5 : bodies[large % std::size(bodies)]);
            for (size_t k = 0; k < head.size() + body.size(); ++k) {
                (k < head.size() ? head[k] : body[k - head.size()]) = uint8_t(i * 31 + k * 7 + k / 251);
            }
            CDataBlk* blk = new CDataBlk(uint32_t(head.size()), 0);
            std::memcpy(blk->GetData(), head.data(), head.size());
            blk->Append(uint32_t(head.size()));
            while (t->SendWithBody(*blk, body.data(), uint32_t(body.size())) == -1) {
                ++refusals;
                sink.sends = 0;
                // The sender that offers again at once lets the loop turn only briefly.
                bool turned = false;
                ASSERT_TRUE(Run([&] { return waits ? sink.sends > 0 : std::exchange(turned, true); }, 0));
            }
            blk->Release();
            want.insert(want.end(), head.begin(), head.end());
            want.insert(want.end(), body.begin(), body.end());
        }
        expected = want.size();
        const bool sent = Run(
            [&] {
                int queued = 0;
                t->IoControl(TRANSPORT_GET_SEND_QUEUED, &queued);
                return queued == 0;
            },
            0);
        reader.join();
        ASSERT_TRUE(sent);
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
        if (refusals > 0) {
            EXPECT_GT(sink.sends, 0);
        }
        t->Disconnect(0);
    }
}

// The room query pushes a full queue to the socket only until one buffer is free: it never drains
// the queue, so OnSend never runs inside it, and nothing is lost or sent twice.
TEST_F(TransportTcpTest, TheRoomQueryPushesAFullQueueWithoutDrainingIt) {
    nettest::RawPeer peer;
    TransportSink sink;
    ITransport* t = Connect(peer, sink, 4096);
    constexpr size_t kBlock = 8192;
    int room = -1;
    EXPECT_EQ(t->IoControl(TRANSPORT_GET_SEND_ROOM, nullptr), -1);
    EXPECT_EQ(t->IoControl(TRANSPORT_GET_SEND_ROOM, &room), 0);
    EXPECT_EQ(room, 1);
    int accepted = SendUntilRefused(t, kBlock);
    EXPECT_EQ(t->IoControl(TRANSPORT_GET_SEND_ROOM, &room), 0);
    EXPECT_EQ(room, 0);
    int queuedFull = 0;
    t->IoControl(TRANSPORT_GET_SEND_QUEUED, &queuedFull);

    // The peer reads without this thread pumping: only the query moves the queue.
    std::vector<uint8_t> got;
    for (int round = 0; round < 2000 && room == 0; ++round) {
        peer.Read(got);
        pollfd p{peer.Fd(), POLLIN, 0};
        poll(&p, 1, 10);
        EXPECT_EQ(t->IoControl(TRANSPORT_GET_SEND_ROOM, &room), 0);
    }
    ASSERT_EQ(room, 1);
    EXPECT_EQ(sink.sends, 0);
    int queued = 0;
    t->IoControl(TRANSPORT_GET_SEND_QUEUED, &queued);
    EXPECT_GT(queued, 0);
    EXPECT_LT(queued, queuedFull);
    CDataBlk* more = Block(kBlock, 'r');
    EXPECT_EQ(t->SendData(*more), int(kBlock));
    more->Release();
    ++accepted;
    ASSERT_TRUE(ReadUntilSent(peer, sink, got, 0, size_t(accepted) * kBlock));
    EXPECT_EQ(got.size(), size_t(accepted) * kBlock);
    t->Disconnect(0);
}

TEST_F(TransportTcpTest, OptionsAndPeerClose) {
    nettest::RawPeer peer;
    TransportSink sink;
    ITransport* t = Connect(peer, sink);
    int value = 0;
    EXPECT_EQ(t->IoControl(TRANSPORT_GET_TYPE, &value), 0);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(t->IoControl(TRANSPORT_GET_PEER_ALIVE, &value), 0);
    EXPECT_EQ(value, 1);
    CInetAddr local;
    EXPECT_EQ(t->IoControl(TRANSPORT_GET_LOCAL_ADDR, &local), 0);
    EXPECT_EQ(local.GetIP(), nettest::kLoopback);
    CInetAddr* remote = nullptr;
    EXPECT_EQ(t->IoControl(TRANSPORT_GET_PEER_ADDR, &remote), 0);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->GetIP(), nettest::kLoopback);
    EXPECT_EQ(t->IoControl(TRANSPORT_SET_KEEPALIVE, &value), 0);
    EXPECT_EQ(t->IoControl(0x99999, &value), -1);

    peer.Write("abc", 3);
    ASSERT_TRUE(Run([&] { return sink.received == "abc"; }));
    peer.Close();
    ASSERT_TRUE(Run([&] { return !sink.disconnects.empty(); }));
    nettest::PumpUntil([] { return false; }, 30, [this] { clock.Advance(12); });
    EXPECT_EQ(sink.disconnects, std::vector<int>{5});
    EXPECT_EQ(t->IoControl(TRANSPORT_GET_PEER_ALIVE, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(t->IoControl(TRANSPORT_GET_LOCAL_ADDR, &local), -1);
    t->Disconnect(0);  // deleted at the next timer check
}

TEST_F(TransportTcpTest, DisconnectShutsDownTheSendingSideFirst) {
    nettest::RawPeer peer;
    TransportSink sink;
    ITransport* t = Connect(peer, sink);
    CDataBlk* blk = Block(5, 'd');
    EXPECT_EQ(t->SendData(*blk), 5);
    blk->Release();
    t->Disconnect(0);
    std::vector<uint8_t> got;
    ASSERT_TRUE(Run([&] { return !peer.Read(got); }));  // orderly end after the data
    EXPECT_EQ(got.size(), 5u);
    EXPECT_TRUE(sink.disconnects.empty());  // no callback after Disconnect
}

// Reads go straight into a block the thread reuses: one a sink keeps must never be read into again,
// and data followed at once by the peer's close arrives whole before the one disconnect.
TEST_F(TransportTcpTest, AKeptReadBlockStaysAsItWasAndTheCloseFollowsTheData) {
    struct KeepingSink : TransportSink {
        void OnReceive(CDataBlk& blk) override {
            TransportSink::OnReceive(blk);
            if (!kept) {
                blk.AddRef();
                kept = &blk;
            }
        }
        CDataBlk* kept = nullptr;
    };
    nettest::RawPeer peer;
    KeepingSink sink;
    ITransport* t = Connect(peer, sink);
    peer.Write("first", 5);
    ASSERT_TRUE(Run([&] { return sink.received == "first"; }));
    peer.Write("second", 6);
    peer.Close();
    ASSERT_TRUE(Run([&] { return !sink.disconnects.empty(); }));
    EXPECT_EQ(sink.received, "firstsecond");
    EXPECT_EQ(sink.disconnects, std::vector<int>{TRANSPORT_REASON_CLOSED});
    ASSERT_NE(sink.kept, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sink.kept->GetData()), sink.kept->GetLength()), "first");
    sink.kept->Release();
    t->Disconnect(0);
}

// A read fills the rest of the block the sink names first, behind what it holds, and what follows
// goes up in a block of its own, in the order it came.
TEST_F(TransportTcpTest, AReadFillsTheNamedBlockAndHandsUpWhatFollowsAfterIt) {
    struct TargetSink : TransportSink {
        CDataBlk* GetReadTarget() override { return target; }
        void OnReceive(CDataBlk& blk) override {
            TransportSink::OnReceive(blk);
            pieces.emplace_back(reinterpret_cast<char*>(blk.GetData()), blk.GetLength());
            intoTarget.push_back(&blk == target);
            if (&blk == target) {
                target->Release();
                target = nullptr;
            }
        }
        CDataBlk* target = nullptr;
        std::vector<std::string> pieces;
        std::vector<bool> intoTarget;
    };
    nettest::RawPeer peer;
    TargetSink sink;
    sink.target = new CDataBlk(10, 0);
    std::memcpy(sink.target->GetData(), "head", 4);
    sink.target->Append(4);
    ITransport* t = Connect(peer, sink);
    peer.Write("123456abcdefghij", 16);
    ASSERT_TRUE(Run([&] { return sink.received.size() >= 20; }));
    EXPECT_EQ(sink.pieces, (std::vector<std::string>{"head123456", "abcdefghij"}));
    EXPECT_EQ(sink.intoTarget, (std::vector<bool>{true, false}));
    t->Disconnect(0);
}

// A read that drains the socket ends the turn: what the peer sends while the sink handles it comes
// with the next notification, never later than that.
TEST_F(TransportTcpTest, DataSentWhileTheSinkHandlesADrainedReadFollowsIt) {
    struct ReplyingSink : TransportSink {
        void OnReceive(CDataBlk& blk) override {
            TransportSink::OnReceive(blk);
            if (rounds++ < 3) {
                EXPECT_EQ(peer->Write("+", 1), 1);
            }
        }
        nettest::RawPeer* peer = nullptr;
        int rounds = 0;
    };
    nettest::RawPeer peer;
    ReplyingSink sink;
    sink.peer = &peer;
    ITransport* t = Connect(peer, sink);
    peer.Write("a", 1);
    EXPECT_TRUE(Run([&] { return sink.received == "a+++"; }));
    t->Disconnect(0);
}

TEST(ZelkNetworkLibrary, ExportsOnlyItsApi) {
    char exe[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    std::string dir(exe);
    dir.resize(dir.rfind('/') + 1);
    void* lib = dlopen((dir + "libZelkNetwork.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name :
         {"NetworkInit", "NetworkFini", "NetworkRunEventLoop", "NetworkDestroyConnection",
          "NetworkDestroyAcceptor", "NetworkDestroyTimer", "CreateNetTimer", "CreateTcpCon",
          "CreateRawTcpCon", "CreateRawTcpAcceptor", "CreateTcpAcceptor"}) {
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    }
    EXPECT_EQ(dlsym(lib, "_ZN8CDataBlk7ReleaseEv"), nullptr);
    EXPECT_EQ(dlsym(lib, "_ZN12CTcpTransCon9OnReceiveER8CDataBlk"), nullptr);
    dlclose(lib);
}

TEST_F(TransportTcpTest, ListenWithTryFlagTakesTheNextFreePort) {
    struct NoAccept : ITransConAcceptorSink {
        int OnAccept(ITransCon* con) override {
            delete con;
            return 0;
        }
    } sink;
    nettest::RawPeer busy;
    const uint16_t port = busy.Listen();
    CTransConTcpAcceptor plain(&sink, 2), trying(&sink, 2);
    EXPECT_EQ(plain.Listen("127.0.0.1", port, 0), -1);
    EXPECT_EQ(plain.Listen("127.0.0.1", 0, 1), -1);
    const int opened = trying.Listen("127.0.0.1", port, 1);
    EXPECT_GT(opened, int(port));
    EXPECT_LE(opened, int(port) + 4);
    EXPECT_EQ(trying.StopListen(0), 0);
}

}  // namespace
