/*
 * Exercises a Winsock-style socket layer that runs on POSIX descriptors, checking that socket
 * activity reaches a window's message queue as the right notifications, in the right number and
 * with the right codes. The fixture starts the library and registers a window class for the whole
 * suite, gives a test its own window, and closes the sockets left in its list. The usual path is
 * to select a socket for the window, act on it or its peer, wait until the kernel shows the
 * effect, then collect the queued messages as Note values and compare them with an exact list.
 * That wait comes before the collection because expecting nothing involves no delay of its own.
 * Further tests cover error codes, start-up counting and options, and the address tests at the end
 * run without the fixture.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/winmsg.h"
#include "platform/winsock.h"

namespace {

// Upper bound for waits that must succeed; reaching it means the test failed.
constexpr auto kSocketBound = std::chrono::seconds(5);
constexpr const wchar_t* kSocketClass = L"ZelkTestSocketWindow";
// Take filters on this range, so a socket selected with a message outside it would seem silent.
// One test uses kBase + 20 for just that reason, to run a retrieval that matches nothing.
constexpr UINT kBase = WM_APP + 0x100;  // socket notifications use kBase .. kBase + 15

// One retrieved notification, unpacked from its message. The defaulted equality compares all four
// fields, so a right event with a wrong error code or message number still counts as a mismatch.
struct Note {
    SOCKET s;
    UINT message;
    WORD event;
    WORD error;
    bool operator==(const Note&) const = default;
};

// Lets gtest print a Note when a comparison fails. The message is shown as its offset, so kBase +
// 3 prints as 3.
std::ostream& operator<<(std::ostream& out, const Note& n) {
    return out << "{socket " << n.s << ", message " << n.message - kBase << ", event " << n.event
               << ", error " << n.error << "}";
}

// Takes the port in host order. Port 0 makes bind choose a free port, which PortOf reads back
// afterwards, so the tests need no fixed port numbers.
sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Needs a socket that is already bound. If getsockname fails, the failure is recorded and the
// zeroed address makes the result 0.
uint16_t PortOf(SOCKET s) {
    sockaddr_in address{};
    int length = sizeof address;
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
    return ntohs(address.sin_port);
}

// Waits (bounded) until the descriptor shows one of the events.
bool WaitReady(int fd, short events) {
    // The socket value serves directly as the descriptor. poll also reports POLLERR and POLLHUP
    // unasked, so true means that something is up on the descriptor, not necessarily the requested
    // event. A timeout or a poll error gives false.
    pollfd p{fd, events, 0};
    return poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kSocketBound).count())) == 1;
}

class Winsock : public ::testing::Test {
protected:
    // Holds one start-up count for the whole suite. The test that uses up the start-up count takes
    // a new one at its end, so the tests after it still find the library started.
    static void SetUpTestSuite() {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = kSocketClass;
        ASSERT_NE(RegisterClassW(&wc), 0);
    }
    static void TearDownTestSuite() {
        UnregisterClassW(kSocketClass, nullptr);
        WSACleanup();
    }

    void SetUp() override {
        hwnd_ =
            CreateWindowExW(0, kSocketClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
    }
    void TearDown() override {
        // Sockets go before the window, so no socket in the list is still selected for a window
        // that has been destroyed.
        for (SOCKET s : sockets_) {
            closesocket(s);
        }
        DestroyWindow(hwnd_);
    }

    // Puts the new socket in the list that TearDown closes, so a test may leave at a failed
    // assertion without cleaning up.
    SOCKET Open(int type) {
        SOCKET s = socket(AF_INET, type, 0);
        EXPECT_NE(s, INVALID_SOCKET);
        sockets_.push_back(s);
        return s;
    }
    // Needed whenever a test closes a listed socket itself. Descriptor numbers are reused, so a
    // stale entry could make TearDown close a number that has meanwhile gone to another socket.
    void Forget(SOCKET s) { std::erase(sockets_, s); }

    SOCKET Listener() {
        SOCKET s = Open(SOCK_STREAM);
        sockaddr_in any = Loopback(0);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&any), static_cast<int>(sizeof any)), 0);
        // The backlog of 8 lets connections complete before accept is called, which the
        // single-threaded tests depend on.
        EXPECT_EQ(listen(s, 8), 0);
        return s;
    }
    SOCKET BoundUdp() {
        SOCKET s = Open(SOCK_DGRAM);
        sockaddr_in any = Loopback(0);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&any), static_cast<int>(sizeof any)), 0);
        return s;
    }
    // A blocking connected pair: the client end and the accepted end.
    std::pair<SOCKET, SOCKET> TcpPair() {
        SOCKET listener = Listener();
        SOCKET client = Open(SOCK_STREAM);
        sockaddr_in to = Loopback(PortOf(listener));
        // This blocking connect returns although accept has not run yet, because the kernel
        // completes the handshake into the listener's backlog. One thread can therefore build both
        // ends.
        EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), static_cast<int>(sizeof to)), 0);
        SOCKET server = accept(listener, nullptr, nullptr);
        EXPECT_NE(server, INVALID_SOCKET);
        sockets_.push_back(server);
        return {client, server};
    }

    // Serves this thread's queue and takes every socket notification that is due.
    std::vector<Note> Take() {
        std::vector<Note> got;
        MSG msg;
        // PeekMessageW is also what serves the selected sockets, so notifications that are due get
        // posted and taken by the same call. The cap of 1000 ends the loop if a notification were
        // posted again after every retrieval.
        for (int i = 0; i < 1000 && PeekMessageW(&msg, hwnd_, kBase, kBase + 15, PM_REMOVE); ++i) {
            // wParam carries the socket; lParam has the event in its low word and the error in its
            // high word. FD_CLOSE (0x20) with WSAECONNRESET (10054, or 0x2746) arrives as
            // 0x27460020.
            got.push_back(Note{static_cast<SOCKET>(msg.wParam), msg.message, WSAGETSELECTEVENT(msg.lParam),
                               WSAGETSELECTERROR(msg.lParam)});
        }
        return got;
    }
    // Takes notifications until `count` arrived (or the bound passed), then whatever else is due.
    std::vector<Note> Wait(size_t count) {
        auto deadline = std::chrono::steady_clock::now() + kSocketBound;
        std::vector<Note> got = Take();
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            // Sleeps on the descriptor that signals queue activity, but for 20 ms at most, so the
            // deadline is checked regularly. Take runs whatever poll returned, so a missing
            // wake-up only delays the result.
            pollfd p{zplat::QueueFd(), POLLIN, 0};
            poll(&p, 1, 20);
            for (const Note& n : Take()) {
                got.push_back(n);
            }
        }
        // Picks up surplus notifications, so one too many fails the caller's comparison. With a
        // count of 0 the loop above is skipped and nothing is waited for, so the caller must first
        // make sure that the socket's new state is visible.
        for (const Note& n : Take()) {
            got.push_back(n);
        }
        // A watch that cannot report what it waits for must not keep the queue busy.
        pollfd p{zplat::QueueFd(), POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 0), 0) << "the queue stays ready with nothing to take";
        return got;
    }

    HWND hwnd_ = nullptr;
    // Sockets the current test still owns. Accepted sockets have to be added by hand, since they
    // do not come from Open.
    std::vector<SOCKET> sockets_;
};

// Asking for everything makes an event that should not occur show up as a mismatch instead of
// being masked out.
constexpr long kAllEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

// One step of a scenario on a selected socket and the notifications it must bring, no more.
enum class Act {
    Select,
    PeerSend,
    PeerClose,
    PeerReset,
    Recv,
    Peek,
    Send,
    FillSendBuffer,
    FillGathered,
    PeerDrain
};
// The meaning of arg depends on the act: a byte count for PeerSend, Recv, Peek and Send, and
// unused for the rest. expect lists the notifications in order of arrival, and an empty list
// demands silence.
struct Step {
    const char* what;
    Act act;
    int arg;
    std::vector<std::pair<WORD, WORD>> expect;  // (event, error) for the selected socket
};

// Runs three scripts, each on a new connected pair. A notification that has been posted is held
// back until the matching call re-enables it: a receive for FD_READ, a refused send for FD_WRITE.
// The steps build on one another, so inserting or moving one changes what the later ones must
// expect.
TEST_F(Winsock, StreamNotificationsFollowTheReEnablingRules) {
    // Byte counts drive this script. Two sends of 10 leave 20 unread; receiving 5 leaves 15, so
    // FD_READ is due again, and receiving 15 empties the socket. Near the end, 4 bytes are unread
    // when the peer closes: the first receive of 2 brings FD_READ, the second brings FD_CLOSE, and
    // the last one reads end of stream without a second FD_CLOSE.
    const std::vector<Step> reading = {
        {"selecting a connected socket gives FD_WRITE", Act::Select, 0, {{FD_WRITE, 0}}},
        {"data gives one FD_READ", Act::PeerSend, 10, {{FD_READ, 0}}},
        {"more data before a receive gives nothing", Act::PeerSend, 10, {}},
        {"a receive that leaves data gives FD_READ again", Act::Recv, 5, {{FD_READ, 0}}},
        {"a receive that drains gives nothing", Act::Recv, 15, {}},
        {"data after the drain gives FD_READ", Act::PeerSend, 3, {{FD_READ, 0}}},
        {"draining it gives nothing", Act::Recv, 3, {}},
        {"a send that is taken gives no FD_WRITE", Act::Send, 100, {}},
        {"a send refused with 10035 gives nothing yet", Act::FillSendBuffer, 0, {}},
        {"FD_WRITE once the peer made room", Act::PeerDrain, 0, {{FD_WRITE, 0}}},
        {"a gathered send refused with 10035 gives nothing yet", Act::FillGathered, 0, {}},
        {"FD_WRITE once the peer made room again", Act::PeerDrain, 0, {{FD_WRITE, 0}}},
        {"data gives FD_READ", Act::PeerSend, 4, {{FD_READ, 0}}},
        {"the peer closing with data unread gives nothing", Act::PeerClose, 0, {}},
        {"a receive that leaves data gives FD_READ", Act::Recv, 2, {{FD_READ, 0}}},
        {"draining the rest gives FD_CLOSE without error", Act::Recv, 2, {{FD_CLOSE, 0}}},
        {"FD_CLOSE comes once", Act::Recv, 10, {}},
    };
    // The filled send buffer leaves FD_WRITE owed when the reset arrives. The script thus checks
    // that a reset is not mistaken for new room to write, and that FD_CLOSE waits until the 4
    // unread bytes are received.
    const std::vector<Step> reset = {
        {"selecting a connected socket gives FD_WRITE", Act::Select, 0, {{FD_WRITE, 0}}},
        {"data gives FD_READ", Act::PeerSend, 4, {{FD_READ, 0}}},
        {"a send refused with 10035 gives nothing yet", Act::FillSendBuffer, 0, {}},
        {"a reset with data unread gives nothing yet", Act::PeerReset, 0, {}},
        {"draining the data gives FD_CLOSE with 10054", Act::Recv, 4, {{FD_CLOSE, WSAECONNRESET}}},
    };
    // A peek counts as a receive that leaves data, so it re-enables FD_READ while the 6 bytes
    // stay. With those drained, the peer's close is reported at once instead of being held back as
    // in the first script.
    const std::vector<Step> drained = {
        {"selecting a connected socket gives FD_WRITE", Act::Select, 0, {{FD_WRITE, 0}}},
        {"data gives FD_READ", Act::PeerSend, 6, {{FD_READ, 0}}},
        {"peeking leaves it all and gives FD_READ again", Act::Peek, 6, {{FD_READ, 0}}},
        {"a receive that drains gives nothing", Act::Recv, 6, {}},
        {"the peer closing after the drain gives FD_CLOSE", Act::PeerClose, 0, {{FD_CLOSE, 0}}},
    };
    for (const auto* scenario : {&reading, &reset, &drained}) {
        auto [s, peer] = TcpPair();
        int unreadHere = 0;    // bytes the peer sent that we have not received
        int unreadAtPeer = 0;  // bytes we sent that the peer has not received
        for (const Step& step : *scenario) {
            SCOPED_TRACE(step.what);
            char buffer[65536] = {};
            switch (step.act) {
                case Act::Select:
                    // Selecting also makes s non-blocking, which is why a full send buffer later
                    // refuses a send instead of hanging. The peer is not selected and keeps
                    // blocking.
                    ASSERT_EQ(WSAAsyncSelect(s, hwnd_, kBase, kAllEvents), 0);
                    break;
                case Act::PeerSend: {
                    ASSERT_EQ(send(peer, buffer, step.arg, 0), step.arg);
                    unreadHere += step.arg;
                    // The data is there before notifications are looked at.
                    auto deadline = std::chrono::steady_clock::now() + kSocketBound;
                    u_long available = 0;
                    // Polling alone cannot show that the new bytes came, since older unread bytes
                    // already make the socket readable. After the second send of 10 the loop
                    // therefore runs until FIONREAD reports 20, or until the deadline.
                    while (ioctlsocket(s, FIONREAD, &available) == 0 &&
                           static_cast<int>(available) < unreadHere &&
                           std::chrono::steady_clock::now() < deadline) {
                        WaitReady(s, POLLIN);
                    }
                    ASSERT_EQ(static_cast<int>(available), unreadHere);
                    break;
                }
                case Act::PeerClose:
                    ASSERT_EQ(closesocket(peer), 0);
                    Forget(peer);
                    // POLLRDHUP rather than POLLIN: unread data would satisfy POLLIN before the
                    // peer's close had arrived.
                    ASSERT_TRUE(WaitReady(s, POLLRDHUP));
                    break;
                case Act::PeerReset: {
                    // Linger switched on with a zero timeout makes the close send a reset instead
                    // of an orderly end of stream.
                    linger abort{1, 0};
                    ASSERT_EQ(setsockopt(peer, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
                                         static_cast<int>(sizeof abort)),
                              0);
                    ASSERT_EQ(closesocket(peer), 0);
                    Forget(peer);
                    // The error has to be pending on s before the queue is checked, or the silence
                    // expected from this step would prove nothing.
                    ASSERT_TRUE(WaitReady(s, POLLERR));
                    break;
                }
                case Act::Recv: {
                    // PeerSend has confirmed that these bytes are present, so the exact count can
                    // be demanded. Asking for 10 with nothing unread after the peer closed expects
                    // 0, the end of the stream.
                    int expected = std::min(step.arg, unreadHere);
                    ASSERT_EQ(recv(s, buffer, step.arg, 0), expected);
                    unreadHere -= expected;
                    break;
                }
                case Act::Peek:
                    // unreadHere stays as it is, because peeked bytes remain in the socket.
                    ASSERT_EQ(recv(s, buffer, step.arg, MSG_PEEK), std::min(step.arg, unreadHere));
                    break;
                case Act::Send:
                    ASSERT_EQ(send(s, buffer, step.arg, 0), step.arg);
                    // Counted so that a later PeerDrain reads these bytes too and not just those
                    // of the fill.
                    unreadAtPeer += step.arg;
                    break;
                case Act::FillSendBuffer:
                case Act::FillGathered: {
                    // Both halves point at the same memory, since the content is not compared.
                    // Together they offer 65536 bytes, as much as one plain send.
                    WSABUF halves[2] = {{sizeof buffer / 2, buffer}, {sizeof buffer / 2, buffer}};
                    DWORD sent = 0;
                    int result = 0;
                    // Sends until the kernel refuses. A partly taken send does not end the loop;
                    // the refusal itself is needed, because it is what makes a later FD_WRITE due.
                    for (int i = 0; i < 10000 && result != SOCKET_ERROR; ++i) {
                        result = step.act == Act::FillSendBuffer
                                     ? send(s, buffer, sizeof buffer, 0)
                                     : WSASend(s, halves, 2, &sent, 0, nullptr, nullptr);
                        // The two calls report progress differently: send returns the byte count,
                        // while WSASend returns 0 and stores the count in sent. The total must be
                        // exact for PeerDrain to know when it is done.
                        unreadAtPeer += result == SOCKET_ERROR            ? 0
                                        : step.act == Act::FillSendBuffer ? result
                                                                          : int(sent);
                    }
                    ASSERT_EQ(result, SOCKET_ERROR);
                    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
                    break;
                }
                case Act::PeerDrain:
                    for (int i = 0; i < 100000 && unreadAtPeer > 0; ++i) {
                        // The peer is blocking, so recv without this bounded wait could hang the
                        // test if bytes went missing.
                        ASSERT_TRUE(WaitReady(peer, POLLIN));
                        int got = recv(peer, buffer, sizeof buffer, 0);
                        ASSERT_GT(got, 0);
                        unreadAtPeer -= got;
                    }
                    ASSERT_EQ(unreadAtPeer, 0);
                    break;
            }
            std::vector<Note> expected;
            for (auto [event, error] : step.expect) {
                expected.push_back(Note{s, kBase, event, error});
            }
            // Compares number, order and content. For a step that expects nothing, this looks at
            // what is due right now.
            EXPECT_EQ(Wait(expected.size()), expected);
        }
    }
}

// WSASend writes its buffers in order as one stream, and takes only the immediate form.
TEST_F(Winsock, GatheredSendsKeepTheirOrder) {
    auto [client, server] = TcpPair();
    char head[] = "head";
    char body[] = "-body";
    // The empty middle buffer with its null pointer must be passed over, not rejected: 4 + 0 + 5
    // gives the 9 bytes expected below.
    WSABUF parts[3] = {{4, head}, {0, nullptr}, {5, body}};
    DWORD sent = 0;
    ASSERT_EQ(WSASend(client, parts, 3, &sent, 0, nullptr, nullptr), 0);
    EXPECT_EQ(sent, 9u);
    std::string got;
    char buffer[16];
    // A stream may deliver the 9 bytes in several pieces, so they are gathered until complete. The
    // cap bounds the number of rounds.
    for (int i = 0; i < 100 && got.size() < 9; ++i) {
        const int n = recv(server, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        got.append(buffer, size_t(n));
    }
    EXPECT_EQ(got, "head-body");
    // The overlapped form just needs a non-null pointer here, as the call must be refused with
    // WSAEINVAL.
    WSAOVERLAPPED* overlapped = reinterpret_cast<WSAOVERLAPPED*>(buffer);
    EXPECT_EQ(WSASend(client, parts, 3, &sent, 0, overlapped, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// WSARecv fills its buffers in turn with one read, re-arms FD_READ as recv does, and takes only the
// immediate form.
TEST_F(Winsock, ScatteredReceivesFillTheirBuffersInTurn) {
    auto [s, peer] = TcpPair();
    // FD_WRITE is left out of the mask, so selecting this connected socket adds no notification of
    // its own to the lists below.
    ASSERT_EQ(WSAAsyncSelect(s, hwnd_, kBase, FD_READ), 0);
    ASSERT_EQ(send(peer, "head-body-tail", 14, 0), 14);
    EXPECT_EQ(Wait(1), (std::vector<Note>{{s, kBase, FD_READ, 0}}));
    char head[4] = {};
    char body[6] = {};
    // Room for 4 + 0 + 6 = 10 of the 14 bytes sent. The first read ends after "head-body-" and
    // leaves "tail".
    WSABUF parts[3] = {{4, head}, {0, nullptr}, {6, body}};
    DWORD received = 0;
    DWORD flags = 0;
    ASSERT_EQ(WSARecv(s, parts, 3, &received, &flags, nullptr, nullptr), 0);
    EXPECT_EQ(received, 10u);
    EXPECT_EQ(std::string(head, 4) + std::string(body, 6), "head-body-");
    // Four bytes are left: FD_READ comes again, and the next read takes them into the first buffer.
    EXPECT_EQ(Wait(1), (std::vector<Note>{{s, kBase, FD_READ, 0}}));
    ASSERT_EQ(WSARecv(s, parts, 3, &received, &flags, nullptr, nullptr), 0);
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(std::string(head, 4), "tail");
    // The second read emptied the socket, so FD_READ stays re-enabled but silent. The next read
    // then has nothing to return and, on a selected socket, fails instead of blocking.
    EXPECT_EQ(Wait(0), std::vector<Note>{});
    EXPECT_EQ(WSARecv(s, parts, 3, &received, &flags, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    WSAOVERLAPPED* overlapped = reinterpret_cast<WSAOVERLAPPED*>(head);
    EXPECT_EQ(WSARecv(s, parts, 3, &received, &flags, overlapped, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    // The receive count has to go somewhere in the immediate form, so a null pointer for it gives
    // WSAEFAULT.
    EXPECT_EQ(WSARecv(s, parts, 3, nullptr, &flags, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

// The same re-enabling rules on a socket that receives whole datagrams. Here a receive leaves data
// when another datagram is queued, not when part of one was not read.
TEST_F(Winsock, DatagramNotificationsFollowTheReEnablingRules) {
    SOCKET s = BoundUdp();
    SOCKET peer = BoundUdp();
    sockaddr_in to = Loopback(PortOf(s));
    char buffer[256] = {};
    auto peerSend = [&](int length) {
        ASSERT_EQ(
            sendto(peer, buffer, length, 0, reinterpret_cast<sockaddr*>(&to), static_cast<int>(sizeof to)),
            length);
        ASSERT_TRUE(WaitReady(s, POLLIN));
    };
    struct DatagramStep {
        const char* what;
        // Returns void because gtest's ASSERT macros leave the enclosing function without a value.
        // A failed one ends just this act, and the loop goes on to the comparison and the next
        // step.
        std::function<void()> act;
        std::vector<WORD> expect;
    };
    const DatagramStep steps[] = {
        {"selecting gives FD_WRITE",
         [&] { ASSERT_EQ(WSAAsyncSelect(s, hwnd_, kBase, kAllEvents), 0); },
         {FD_WRITE}},
        {"a datagram gives FD_READ", [&] { peerSend(10); }, {FD_READ}},
        {"a second one before a receive gives nothing", [&] { peerSend(20); }, {}},
        {"a receive that leaves one gives FD_READ",
         [&] { ASSERT_EQ(recv(s, buffer, sizeof buffer, 0), 10); },
         {FD_READ}},
        {"the last receive gives nothing", [&] { ASSERT_EQ(recv(s, buffer, sizeof buffer, 0), 20); }, {}},
        {"a long datagram gives FD_READ", [&] { peerSend(100); }, {FD_READ}},
        {"receiving it into a short buffer fails with 10040",
         [&] {
             // Reading a 100-byte datagram into 10 bytes fails but still consumes it, the rest
             // being dropped. Nothing remains readable, so the failed receive must not bring
             // another FD_READ.
             ASSERT_EQ(recv(s, buffer, 10, 0), SOCKET_ERROR);
             ASSERT_EQ(WSAGetLastError(), WSAEMSGSIZE);
         },
         {}},
        {"a send that is taken gives nothing",
         [&] {
             sockaddr_in back = Loopback(PortOf(peer));
             ASSERT_EQ(
                 sendto(s, buffer, 5, 0, reinterpret_cast<sockaddr*>(&back), static_cast<int>(sizeof back)),
                 5);
         },
         {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        std::vector<Note> expected;
        for (WORD event : step.expect) {
            expected.push_back(Note{s, kBase, event, 0});
        }
        EXPECT_EQ(Wait(expected.size()), expected);
    }
}

// Two connections are pending but bring a single FD_ACCEPT; the first accept re-enables it for the
// second. Accepted sockets post to the listener's window with its message and event mask, without
// a WSAAsyncSelect call of their own.
TEST_F(Winsock, AcceptIsReEnabledByAcceptAndAcceptedSocketsInheritTheSelection) {
    SOCKET listener = Listener();
    ASSERT_EQ(WSAAsyncSelect(listener, hwnd_, kBase, kAllEvents), 0);
    // A listener without connections stays silent although its mask includes FD_WRITE.
    EXPECT_EQ(Wait(0), std::vector<Note>{});
    sockaddr_in to = Loopback(PortOf(listener));
    for (int i = 0; i < 2; ++i) {
        SOCKET client = Open(SOCK_STREAM);
        // The clients are blocking, so both connections have completed and wait in the backlog
        // before the first look at the queue.
        ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), static_cast<int>(sizeof to)), 0);
    }
    EXPECT_EQ(Wait(1), (std::vector<Note>{{listener, kBase, FD_ACCEPT, 0}}));

    // One connection is still pending after the first accept: FD_ACCEPT comes again.
    SOCKET first = accept(listener, nullptr, nullptr);
    ASSERT_NE(first, INVALID_SOCKET);
    sockets_.push_back(first);
    auto notes = Wait(2);
    // These notes come from two sockets and the test does not fix their order. Sorting by event
    // puts FD_WRITE (2) before FD_ACCEPT (8).
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.event < b.event; });
    EXPECT_EQ(notes, (std::vector<Note>{{first, kBase, FD_WRITE, 0}, {listener, kBase, FD_ACCEPT, 0}}));

    sockaddr_in from{};
    int fromLength = sizeof from;
    SOCKET second = accept(listener, reinterpret_cast<sockaddr*>(&from), &fromLength);
    ASSERT_NE(second, INVALID_SOCKET);
    sockets_.push_back(second);
    EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);
    // The backlog is now empty, so this accept brings just the new socket's FD_WRITE and no
    // FD_ACCEPT.
    EXPECT_EQ(Wait(1), (std::vector<Note>{{second, kBase, FD_WRITE, 0}}));

    // Nothing pending: accept would block and FD_ACCEPT stays quiet.
    EXPECT_EQ(accept(listener, nullptr, nullptr), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(Wait(0), std::vector<Note>{});
}

TEST_F(Winsock, ConnectReportsItsOutcomeThroughFdConnect) {
    struct Case {
        const char* what;
        bool listening;
        // FD_WRITE follows FD_CONNECT on success and is absent after a refusal. The order matters,
        // as the lists are compared unsorted.
        std::vector<std::pair<WORD, WORD>> expect;
    };
    const Case cases[] = {
        {"a listening port", true, {{FD_CONNECT, 0}, {FD_WRITE, 0}}},
        {"a closed port", false, {{FD_CONNECT, WSAECONNREFUSED}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SOCKET listener = Listener();
        uint16_t port = PortOf(listener);
        // Binding a listener and closing it again yields a port number on which nothing is
        // listening.
        if (!c.listening) {
            closesocket(listener);
            Forget(listener);
        }
        SOCKET s = Open(SOCK_STREAM);
        ASSERT_EQ(WSAAsyncSelect(s, hwnd_, kBase + 1, kAllEvents), 0);
        sockaddr_in to = Loopback(port);
        // The selected socket is non-blocking, so connect may succeed at once or report
        // WSAEWOULDBLOCK. Both are accepted, since the outcome itself has to come through
        // FD_CONNECT.
        int result = connect(s, reinterpret_cast<sockaddr*>(&to), static_cast<int>(sizeof to));
        if (result != 0) {
            ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        }
        std::vector<Note> expected;
        for (auto [event, error] : c.expect) {
            expected.push_back(Note{s, kBase + 1, event, error});
        }
        EXPECT_EQ(Wait(expected.size()), expected);
    }
}

TEST_F(Winsock, DatagramToAClosedPortFailsTheReceiveWithoutClosing) {
    SOCKET closed = BoundUdp();
    sockaddr_in to = Loopback(PortOf(closed));
    closesocket(closed);
    Forget(closed);

    SOCKET s = BoundUdp();
    // On Linux, the unreachable-port reply to a datagram is reported to a UDP socket once it is
    // connected to that address. The error then reaches the window as FD_READ, and although
    // FD_CLOSE was asked for, it must not come.
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&to), static_cast<int>(sizeof to)), 0);
    ASSERT_EQ(WSAAsyncSelect(s, hwnd_, kBase, FD_READ | FD_CLOSE), 0);
    char buffer[16] = {};
    // The second round shows that a receive that fails still re-enables FD_READ.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(send(s, buffer, 8, 0), 8);
        EXPECT_EQ(Wait(1), (std::vector<Note>{{s, kBase, FD_READ, 0}}));
        EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
        EXPECT_EQ(Wait(0), std::vector<Note>{});
    }
    // The error of the datagram before does not fail the next send.
    ASSERT_EQ(send(s, buffer, 8, 0), 8);
    // Makes sure the error of the send above is pending, so that the next send really meets it and
    // must still take its 8 bytes.
    ASSERT_TRUE(WaitReady(s, POLLERR));
    EXPECT_EQ(send(s, buffer, 8, 0), 8);
}

TEST_F(Winsock, PurgingOneSocketLeavesOtherMessagesAlone) {
    SOCKET a = BoundUdp();
    SOCKET b = BoundUdp();
    SOCKET peer = BoundUdp();
    char buffer[4] = {};
    auto peerSend = [&](SOCKET to) {
        sockaddr_in address = Loopback(PortOf(to));
        ASSERT_EQ(sendto(peer, buffer, 4, 0, reinterpret_cast<sockaddr*>(&address),
                         static_cast<int>(sizeof address)),
                  4);
        ASSERT_TRUE(WaitReady(to, POLLIN));
    };
    // Both sockets hold a datagram before they are selected, so the first retrieval finds FD_READ
    // and FD_WRITE due for a and b alike.
    peerSend(a);
    peerSend(b);
    // An ordinary message inside the range Take reads. Its lParam of 7 unpacks as event 7 with
    // error 0, which is how it appears in the expected list.
    ASSERT_TRUE(PostMessageW(hwnd_, kBase + 9, 7, 7));
    ASSERT_EQ(WSAAsyncSelect(a, hwnd_, kBase + 1, FD_READ | FD_WRITE), 0);
    ASSERT_EQ(WSAAsyncSelect(b, hwnd_, kBase + 2, FD_READ | FD_WRITE), 0);
    MSG msg;
    // The filter matches a's message alone and PM_NOREMOVE leaves it queued, so a has
    // notifications waiting when its selection is cancelled next.
    ASSERT_TRUE(PeekMessageW(&msg, hwnd_, kBase + 1, kBase + 1, PM_NOREMOVE));  // serves both sockets

    ASSERT_EQ(WSAAsyncSelect(a, nullptr, 0, 0), 0);
    // Takes out whatever a still has queued, without judging whether there was anything. What
    // counts is that b's notifications and the posted message are untouched.
    for (int i = 0; i < 100 && PeekMessageW(&msg, hwnd_, kBase + 1, kBase + 1, PM_REMOVE); ++i) {
    }
    peerSend(a);  // a is no longer selected: nothing for it
    auto left = Take();
    std::sort(left.begin(), left.end(), [](const Note& x, const Note& y) {
        return std::tie(x.message, x.event) < std::tie(y.message, y.event);
    });
    EXPECT_EQ(left, (std::vector<Note>{
                        {b, kBase + 2, FD_READ, 0}, {b, kBase + 2, FD_WRITE, 0}, {7, kBase + 9, 7, 0}}));
}

// Descriptor numbers are recycled, so a selection must belong to the socket and not to its number.
// Both ways of closing are tried, since plain close bypasses the socket layer and gives it no
// chance to drop the selection.
TEST_F(Winsock, AReusedDescriptorGetsNoNotificationsOfTheOldSocket) {
    struct Case {
        const char* what;
        bool viaCloseSocket;  // else the descriptor is closed behind the stand-in's back
    };
    for (const Case c : {Case{"closesocket", true}, Case{"close", false}}) {
        SCOPED_TRACE(c.what);
        SOCKET peer = BoundUdp();
        SOCKET old = BoundUdp();
        char buffer[4] = {};
        // Left with FD_READ posted and not yet re-enabled by a receive.
        ASSERT_EQ(WSAAsyncSelect(old, hwnd_, kBase + 3, FD_READ), 0);
        sockaddr_in toOld = Loopback(PortOf(old));
        ASSERT_EQ(
            sendto(peer, buffer, 4, 0, reinterpret_cast<sockaddr*>(&toOld), static_cast<int>(sizeof toOld)),
            4);
        EXPECT_EQ(Wait(1), (std::vector<Note>{{old, kBase + 3, FD_READ, 0}}));
        Forget(old);
        if (c.viaCloseSocket) {
            ASSERT_EQ(closesocket(old), 0);
        } else {
            ASSERT_EQ(close(old), 0);
        }
        SOCKET reused = BoundUdp();
        // POSIX hands out the lowest free descriptor, so the new socket gets the number just
        // released. Without that match the rest would test nothing.
        ASSERT_EQ(reused, old);
        // The new socket has data, and a receive that leaves more behind: were the old selection
        // still attached, FD_READ would follow.
        sockaddr_in to = Loopback(PortOf(reused));
        // Two datagrams, of which one receive takes the first and leaves the second.
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(
                sendto(peer, buffer, 4, 0, reinterpret_cast<sockaddr*>(&to), static_cast<int>(sizeof to)), 4);
        }
        ASSERT_TRUE(WaitReady(reused, POLLIN));
        ASSERT_EQ(recv(reused, buffer, sizeof buffer, 0), 4);
        EXPECT_EQ(Wait(0), std::vector<Note>{});
    }
}

TEST_F(Winsock, AReusedDescriptorsConnectIsNotReportedToTheOldSelection) {
    // Selected before it connects, so its watch goes into epoll only with the connect.
    SOCKET old = Open(SOCK_STREAM);
    ASSERT_EQ(WSAAsyncSelect(old, hwnd_, kBase + 4, kAllEvents), 0);
    Forget(old);
    ASSERT_EQ(close(old), 0);
    // Opened before the listener, which would otherwise take the freed number.
    SOCKET reused = Open(SOCK_STREAM);
    ASSERT_EQ(reused, old);
    SOCKET listener = Listener();
    sockaddr_in to = Loopback(PortOf(listener));
    // Success right away also shows that the new socket blocks, unlike the selected one that had
    // this number before.
    ASSERT_EQ(connect(reused, reinterpret_cast<sockaddr*>(&to), static_cast<int>(sizeof to)), 0);
    ASSERT_TRUE(WaitReady(reused, POLLOUT));
    EXPECT_EQ(Wait(0), std::vector<Note>{});
}

// Notifications belong to the thread that owns the window, whichever thread makes the socket call.
// Of the 8 bytes, the first thread leaves 4, which brings FD_READ again; the second leaves 2 but
// closes the socket, which must silence it. Joining before the queue is checked makes sure the
// call has finished.
TEST_F(Winsock, CallsOnOtherThreadsReEnableEventsOnTheOwningThread) {
    // Plain variables: the lambdas below capture `s`, and clang 14 cannot capture a structured binding.
    const std::pair<SOCKET, SOCKET> pair = TcpPair();
    const SOCKET s = pair.first;
    const SOCKET peer = pair.second;
    ASSERT_EQ(WSAAsyncSelect(s, hwnd_, kBase, FD_READ | FD_CLOSE), 0);
    char buffer[8] = {};
    ASSERT_EQ(send(peer, buffer, 8, 0), 8);
    EXPECT_EQ(Wait(1), (std::vector<Note>{{s, kBase, FD_READ, 0}}));

    // A receive elsewhere that leaves data: FD_READ again, posted here.
    std::thread([&] { EXPECT_EQ(recv(s, buffer, 4, 0), 4); }).join();
    EXPECT_EQ(Wait(1), (std::vector<Note>{{s, kBase, FD_READ, 0}}));

    // Received from and closed elsewhere, data still left: nothing more.
    std::thread([&] {
        EXPECT_EQ(recv(s, buffer, 2, 0), 2);
        EXPECT_EQ(closesocket(s), 0);
    }).join();
    // Done here after the join, so the list is touched by this thread alone.
    Forget(s);
    EXPECT_EQ(Wait(0), std::vector<Note>{});
}

// A retrieval with a filter can post a notification without returning it. The queue descriptor
// must then stay readable because of the waiting message, or an outside event loop that polls it
// would sleep on with FD_READ undelivered.
TEST_F(Winsock, ANotificationAFilteredRetrievalLeftKeepsTheQueueReadable) {
    auto [s, peer] = TcpPair();
    ASSERT_EQ(WSAAsyncSelect(s, hwnd_, kBase, FD_READ), 0);
    char buffer[4] = {};
    ASSERT_EQ(send(peer, buffer, 4, 0), 4);
    ASSERT_TRUE(WaitReady(s, POLLIN));
    // Serves the socket but takes nothing: FD_READ waits in the queue.
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, hwnd_, kBase + 20, kBase + 20, PM_REMOVE));
    pollfd p{zplat::QueueFd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 1) << "a foreign loop would not come back for the notification";
    EXPECT_EQ(Take(), (std::vector<Note>{{s, kBase, FD_READ, 0}}));
}

TEST_F(Winsock, SelectedSocketsStayNonBlockingAndCountReadableBytes) {
    auto [s, peer] = TcpPair();
    // Despite its name this holds 0, so the FIONBIO calls below ask for blocking mode. That is
    // refused while the socket is selected and allowed once the selection is cancelled.
    u_long on = 0;
    ASSERT_EQ(WSAAsyncSelect(s, hwnd_, kBase, FD_READ), 0);
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &on), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    char buffer[8] = {};
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_EQ(send(peer, buffer, 6, 0), 6);
    ASSERT_TRUE(WaitReady(s, POLLIN));
    ULONG available = 0;
    EXPECT_EQ(ioctlsocket(s, FIONREAD, &available), 0);
    EXPECT_EQ(available, 6u);

    ASSERT_EQ(WSAAsyncSelect(s, nullptr, 0, 0), 0);
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
}

TEST_F(Winsock, PosixErrorsReadAsWinsockCodes) {
    // The last error lives in errno and is translated when read. Several POSIX values share one
    // code: EAGAIN and EINPROGRESS both read as WSAEWOULDBLOCK, ECONNRESET and EPIPE as
    // WSAECONNRESET. Winsock codes start at 10000, above the POSIX values, so one that is already
    // stored can pass through unchanged.
    const std::pair<int, int> cases[] = {
        {0, 0},
        {EAGAIN, WSAEWOULDBLOCK},
        {EINPROGRESS, WSAEWOULDBLOCK},
        {EALREADY, WSAEALREADY},
        {EBADF, WSAENOTSOCK},
        {ENOTSOCK, WSAENOTSOCK},
        {EMSGSIZE, WSAEMSGSIZE},
        {EADDRINUSE, WSAEADDRINUSE},
        {ENETDOWN, WSAENETDOWN},
        {ENETUNREACH, WSAENETUNREACH},
        {ECONNABORTED, WSAECONNABORTED},
        {ECONNRESET, WSAECONNRESET},
        {EPIPE, WSAECONNRESET},
        {ENOBUFS, WSAENOBUFS},
        {ENOTCONN, WSAENOTCONN},
        {ETIMEDOUT, WSAETIMEDOUT},
        {ECONNREFUSED, WSAECONNREFUSED},
        {EHOSTUNREACH, WSAEHOSTUNREACH},
        {EINVAL, WSAEINVAL},
        {EFAULT, WSAEFAULT},
        {WSAECONNRESET, WSAECONNRESET},  // already a Winsock code (WSASetLastError, or copied into errno)
    };
    for (auto [posix, winsock] : cases) {
        SCOPED_TRACE(posix);
        errno = posix;
        EXPECT_EQ(WSAGetLastError(), winsock);
    }
    WSASetLastError(WSAETIMEDOUT);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
}

TEST_F(Winsock, FailingCallsSetWinsockCodes) {
    SOCKET listener = Listener();
    uint16_t port = PortOf(listener);
    // Gives a valid descriptor that is not a socket. closesocket must find that out before closing
    // anything, which the write and read at the end confirm.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    char buffer[4] = {};
    sockaddr_in to = Loopback(port);
    struct Case {
        const char* what;
        std::function<int()> call;
        int error;
    };
    const Case cases[] = {
        {"closing a descriptor that is not a socket", [&] { return closesocket(pipeFds[0]); }, WSAENOTSOCK},
        {"closing an invalid socket", [&] { return closesocket(INVALID_SOCKET); }, WSAENOTSOCK},
        {"receiving on an invalid socket", [&] { return recv(INVALID_SOCKET, buffer, 4, 0); }, WSAENOTSOCK},
        {"a second listener on one port",
         [&] {
             SOCKET s = Open(SOCK_STREAM);
             // The clash may be reported by bind or by listen; whichever fails supplies the
             // result.
             int r = bind(s, reinterpret_cast<sockaddr*>(&to), static_cast<int>(sizeof to));
             return r == 0 ? listen(s, 1) : r;
         },
         WSAEADDRINUSE},
        {"connecting to a closed port",
         [&] {
             SOCKET closed = Listener();
             sockaddr_in gone = Loopback(PortOf(closed));
             closesocket(closed);
             Forget(closed);
             return connect(Open(SOCK_STREAM), reinterpret_cast<sockaddr*>(&gone),
                            static_cast<int>(sizeof gone));
         },
         WSAECONNREFUSED},
        {"receiving on an unconnected stream socket", [&] { return recv(Open(SOCK_STREAM), buffer, 4, 0); },
         WSAENOTCONN},
        {"a negative length", [&] { return send(listener, buffer, -1, 0); }, WSAEFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that an error left by the case before cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(c.call(), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), c.error);
    }
    // The pipe survived closesocket.
    EXPECT_EQ(write(pipeFds[1], "x", 1), 1);
    EXPECT_EQ(read(pipeFds[0], buffer, 1), 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

// A version word has the major number in its low byte and the minor in its high byte. Requests up
// to 2.2 are granted as asked, 3.1 is lowered to 2.2, and 0.9 is refused.
TEST_F(Winsock, StartupGrantsUpToTwoTwoAndCountsCleanups) {
    struct Case {
        WORD asked;
        int result;
        WORD granted;
    };
    const Case cases[] = {
        {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},     {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
        {MAKEWORD(2, 0), 0, MAKEWORD(2, 0)},     {MAKEWORD(3, 1), 0, MAKEWORD(2, 2)},
        {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, 0},
    };
    int started = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        WSADATA data;
        ASSERT_EQ(WSAStartup(c.asked, &data), c.result);
        // The highest supported version is filled in even when the request is refused.
        EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
        if (c.result == 0) {
            EXPECT_EQ(data.wVersion, c.granted);
            ++started;
        }
    }
    // Like the refused version, this failure must not raise the count, or the cleanups below would
    // not come out even.
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), nullptr), WSAEFAULT);
    // One more than these for the fixture's own start-up, then nothing is left to clean up.
    for (int i = 0; i <= started; ++i) {
        EXPECT_EQ(WSACleanup(), 0);
    }
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    // Takes back the start-up count that the loop above used up on the fixture's behalf, so later
    // tests and the suite's own cleanup find it in place.
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
}

TEST_F(Winsock, OptionsTakeAndGiveWinsockValues) {
    struct Case {
        const char* what;
        int type;
        int level;
        int name;
        DWORD value;  // options are DWORD or BOOL sized on Windows
    };
    // Linux doubles a requested buffer size and reports the doubled figure, so 65535 would read
    // back as 131070 if the values were passed straight through.
    const Case cases[] = {
        {"receive buffer reads back as set", SOCK_DGRAM, SOL_SOCKET, SO_RCVBUF, 65535},
        {"send buffer reads back as set", SOCK_STREAM, SOL_SOCKET, SO_SNDBUF, 65535},
        {"broadcast", SOCK_DGRAM, SOL_SOCKET, SO_BROADCAST, 1},
        {"keep-alive", SOCK_STREAM, SOL_SOCKET, SO_KEEPALIVE, 1},
        {"no delay", SOCK_STREAM, IPPROTO_TCP, TCP_NODELAY, 1},
        {"multicast time to live", SOCK_DGRAM, IPPROTO_IP, IP_MULTICAST_TTL, 4},
        {"multicast loop", SOCK_DGRAM, IPPROTO_IP, IP_MULTICAST_LOOP, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SOCKET s = Open(c.type);
        ASSERT_EQ(setsockopt(s, c.level, c.name, reinterpret_cast<const char*>(&c.value), sizeof c.value), 0);
        // Filled beforehand so that an option written back in fewer than four bytes shows up as a
        // wrong value.
        DWORD got = 0xdeadbeef;
        int length = sizeof got;
        ASSERT_EQ(getsockopt(s, c.level, c.name, reinterpret_cast<char*>(&got), &length), 0);
        EXPECT_EQ(length, static_cast<int>(sizeof got));
        EXPECT_EQ(got, c.value);
    }
    // A pending error reads as a Winsock code.
    SOCKET s = Open(SOCK_STREAM);
    // Selecting makes the socket non-blocking, so connect returns before the refusal is known and
    // the error stays pending for SO_ERROR to read.
    ASSERT_EQ(WSAAsyncSelect(s, hwnd_, kBase, FD_CONNECT), 0);
    SOCKET closed = Listener();
    sockaddr_in gone = Loopback(PortOf(closed));
    closesocket(closed);
    Forget(closed);
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&gone), sizeof gone), SOCKET_ERROR);
    ASSERT_TRUE(WaitReady(s, POLLOUT));
    int error = 0;
    int length = sizeof error;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length), 0);
    EXPECT_EQ(error, WSAECONNREFUSED);
    // Cancels the selection first, then empties the queue, so that no new notification can be
    // posted in between.
    ASSERT_EQ(WSAAsyncSelect(s, nullptr, 0, 0), 0);
    Take();
}

TEST(WinsockAddresses, InetAddrParsesWhatWinsockParses) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"127.0.0.1", 0x7f000001},
        {"1.2.3.4", 0x01020304},
        {"0.0.0.0", 0},
        {"10.1", 0x0a000001},
        {"10.1.2", 0x0a010002},
        {"1.2.65535", 0x0102ffff},
        {"1.16777215", 0x01ffffff},
        {"167772161", 0x0a000001},
        {"0x7f.1", 0x7f000001},
        {"0177.0.0.01", 0x7f000001},
        {"0xA.0xb.0XC.0xD", 0x0a0b0c0d},
        {"255.255.255.255", INADDR_NONE},
        {"4294967295", INADDR_NONE},
        {"256.1.1.1", INADDR_NONE},
        {"1.2.3.256", INADDR_NONE},
        {"1.2.65536", INADDR_NONE},
        {"4294967296", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},
        {"1..2.3", INADDR_NONE},
        {"1.2.3.4x", INADDR_NONE},
        {"08.1.1.1", INADDR_NONE},
        {"abc", INADDR_NONE},
        {"", INADDR_NONE},
    };
    for (auto [text, expected] : cases) {
        SCOPED_TRACE(text);
        // inet_addr returns network byte order; the table is written in host order.
        EXPECT_EQ(ntohl(inet_addr(text)), expected);
    }
}

TEST(WinsockAddresses, InetNtoaWritesDottedDecimal) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0x7f000001, "127.0.0.1"},
        {0, "0.0.0.0"},
        {0xffffffff, "255.255.255.255"},
        {0x0a000102, "10.0.1.2"},
    };
    for (auto [address, text] : cases) {
        in_addr in{htonl(address)};
        // Compared at once, because inet_ntoa returns a buffer of its own that a later call may
        // overwrite.
        EXPECT_STREQ(inet_ntoa(in), text);
    }
}

TEST(WinsockAddresses, LocalAddressesAreInterfacesNotLoopbackAliases) {
    std::vector<uint32_t> addresses = zplat::LocalIPv4Addresses();
    ASSERT_FALSE(addresses.empty());
    if (addresses.size() > 1 || addresses[0] != INADDR_LOOPBACK) {
        for (uint32_t address : addresses) {
            // Addresses are in host order, so the shift leaves the first number of the dotted
            // form: 0x7f000001 gives 127.
            EXPECT_NE(address >> 24, 127u) << std::hex << address;
            EXPECT_NE(address, 0u);
        }
    }
}

}  // namespace
