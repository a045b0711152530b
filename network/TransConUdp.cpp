/*
 * Runs message connections over datagrams. A client owns a socket and sends ConReq until ConResp
 * or ConAck arrives, then confirms with ConAck. Server connections share the acceptor's socket;
 * the acceptor finds them by the sender's address and creates one only for an opening request. One
 * timer per connection drives handshake retries first and keep-alives later, with m_wState telling
 * which. Closing takes a server connection off the acceptor's lists before its end is reported.
 */
#include "network/TransConUdp.h"

#include <algorithm>
#include <cstring>

#include "network/ByteStream.h"
#include "network/DataBlk.h"
#include "network/TransConManager.h"

namespace {
// A 4-byte IP address and a 2-byte port.
constexpr uint32_t kBodySize = 6;
constexpr uint32_t kConnectRetryMs = 500;
constexpr uint32_t kAnswerRetryMs = 1500;
constexpr uint32_t kFirstAnswerMs = 1000;
constexpr int kBufferSize = CClientSocketUDP::kMaxBuffer;

// The low 16 bits of the object's address serve as the starting number. SendData counts up from
// there, while other frames carry the current value.
uint16_t SeqSeed(const void* self) {
    return uint16_t(reinterpret_cast<uintptr_t>(self));
}
}  // namespace

// ---- shared ----

CUdpTransConBase::CUdpTransConBase(uint16_t state) : m_wSeq(SeqSeed(this)), m_wState(state) {}

// Gives 10 bytes, or 16 with a body. The caller holds the block's reference and must release it
// after sending.
CDataBlk* CUdpTransConBase::MakeFrame(uint8_t type, uint16_t seq, const CInetAddr* body) const {
    const uint32_t size = CTransConPduUdpBase::kHeadSize + (body ? kBodySize : 0);
    CDataBlk* blk = new CDataBlk(size, 0);
    T120_Byte_Stream os(blk->GetData(), 0, size);
    CTransConPduUdpBase head(type, seq, m_dwHeadAddr, m_wHeadPort);
    head.Encode(os);
    if (body) {
        os << body->GetIP() << body->GetPort();
    }
    blk->Append(size);
    return blk;
}

void CUdpTransConBase::ReadBody(CDataBlk& blk, uint32_t& ip, uint16_t& port) {
    // A frame under 16 bytes has no body; ip and port then keep their former values.
    if (blk.GetLength() < CTransConPduUdpBase::kHeadSize + kBodySize) {
        return;
    }
    T120_Byte_Stream is(blk.GetData(), CTransConPduUdpBase::kHeadSize, blk.GetLength());
    is >> ip >> port;
}

// False means that a whole window of kSilentTicks + 1 ticks passed without a sign of the peer, and
// the caller has to end the connection. A keep-alive goes out only if no data was sent since the
// last tick.
bool CUdpTransConBase::KeepAliveTick() {
    if (m_bSent) {
        m_bSent = 0;
    } else {
        CDataBlk* blk = MakeFrame(CTransConPduBase::UdpKeepAlive, m_wSeq, nullptr);
        SendFrame(*blk);
        blk->Release();
    }
    if (++m_wTicks <= kSilentTicks) {
        return true;
    }
    if (m_bReceived) {
        m_bReceived = 0;
        m_wTicks = 0;
        return true;
    }
    return false;
}

// The timer repeats until it is dropped. Calling this again replaces the interval, which is how
// the handshakes stretch their retries and then change over to keep-alives.
void CUdpTransConBase::ScheduleTimer(uint32_t ms) {
    if (!m_pTimer) {
        m_pTimer = new CKeepAliveTimer(this);
    }
    m_pTimer->Schedule(ms);
}

void CUdpTransConBase::DropTimer() {
    // This may run inside the timer's own callback. The queue has re-armed the entry by then, and
    // the destructor's Cancel takes it out again; the callback touches nothing afterwards.
    delete m_pTimer;  // cancels itself
    m_pTimer = nullptr;
}

int CUdpTransConBase::SendData(CDataBlk& blk) {
    // The caller must leave 10 bytes of head room in the block, or nothing is sent.
    if (blk.Prepend(CTransConPduUdpBase::kHeadSize) == -1) {
        return -1;
    }
    T120_Byte_Stream os(blk.GetData(), 0, CTransConPduUdpBase::kHeadSize);
    CTransConPduUdpBase head(CTransConPduBase::UdpData, ++m_wSeq, m_dwHeadAddr, m_wHeadPort);
    head.Encode(os);
    m_bSent = 1;
    return SendFrame(blk);
}

void CUdpTransConBase::ReportDisconnect(int reason) {
    if (m_pSink) {
        m_pSink->OnDisconnect(reason);
    } else if (CTransConManager* manager = CTransConManager::GetInstance()) {
        manager->Release(this);
    }
}

// ---- client ----

CUdpConTransCon::CUdpConTransCon(ITransConSink* sink) : CUdpTransConBase(STATE_IDLE), m_Socket(this) {
    m_pSink = sink;
}

CUdpConTransCon::~CUdpConTransCon() {
    // Dropped first, so that the sink hears nothing from a connection being destroyed.
    m_pSink = nullptr;
    Close();
}

int CUdpConTransCon::Init() {
    m_wState = STATE_IDLE;
    return m_pSink ? 0 : -1;
}

int CUdpConTransCon::SendFrame(CDataBlk& blk) {
    return m_Socket.Send(blk);
}

int CUdpConTransCon::Connect(const char* ip, uint16_t port, void*, int) {
    if (!ip || m_ServerAddr.Set(ip, port) == -1) {
        return -1;
    }
    // GetOption hands out a pointer to this copy, so writing through it does not change the
    // address used in the handshake.
    m_ServerAddrCopy = m_ServerAddr;
    // Ends an earlier attempt: its socket and timer must not reach into the new handshake.
    Close();
    if (m_Socket.Connect(m_ServerAddr, kBufferSize) == -1) {
        // Reported from the next timer check, never from inside Connect.
        m_wState = STATE_OPEN_FAILED;
        // The interval is 1 ms and not 0 because the timer queue refuses a zero interval for a
        // repeating timer.
        ScheduleTimer(1);
        return 0;
    }
    CDataBlk* blk = MakeFrame(CTransConPduBase::ConReq, m_wSeq, &m_ServerAddr);
    SendFrame(*blk);
    blk->Release();
    m_wState = STATE_CONNECTING;
    m_wTicks = 0;
    ScheduleTimer(kConnectRetryMs);
    return 0;
}

int CUdpConTransCon::Disconnect(int) {
    if (m_wState != STATE_CLOSED) {
        // Sent before Close, which shuts the socket it needs.
        CDataBlk* blk = MakeFrame(CTransConPduBase::Disc, m_wSeq, nullptr);
        SendFrame(*blk);
        blk->Release();
    }
    Close();
    return 0;
}

int CUdpConTransCon::Close() {
    m_wState = STATE_CLOSED;
    m_Socket.Close();
    DropTimer();
    return 0;
}

// Code 0x32004 fills the caller's address with the local one. Code 0x32005 stores a pointer to a
// member, valid only as long as this connection lives.
int CUdpConTransCon::GetOption(int code, void* arg) {
    if (!arg) {
        return -1;
    }
    if (code == 0x32004) {
        if (m_Socket.GetHandle() == CM_INVALID_HANDLE) {
            return -1;
        }
        return m_Socket.GetSocket().GetLocalAddr(*static_cast<CInetAddr*>(arg));
    }
    if (code == 0x32005) {
        *static_cast<CInetAddr**>(arg) = &m_ServerAddrCopy;
        return 0;
    }
    return -1;
}

void CUdpConTransCon::OnKeepAliveTimer() {
    switch (m_wState) {
        case STATE_CONNECTING:
            if (++m_wTicks < kHandshakeTries) {
                CDataBlk* blk = MakeFrame(CTransConPduBase::ConReq, m_wSeq, &m_ServerAddr);
                SendFrame(*blk);
                blk->Release();
                // The waits grow with the count: after the request at 0 ms, repeats go out at 500,
                // 1000, 2000 and 3500 ms, as far as kHandshakeTries allows.
                ScheduleTimer(m_wTicks * kConnectRetryMs);
            } else {
                DropTimer();  // the socket stays open: a late answer still connects
                if (m_pSink) {
                    m_pSink->OnConnect(1);
                }
            }
            break;
        case STATE_CONNECTED:
            if (!KeepAliveTick()) {
                DropTimer();
                ReportDisconnect(TRANSCON_REASON_KEEPALIVE);
            }
            break;
        case STATE_OPEN_FAILED:
            // Stops the repeating timer before the report, so the failure is told once.
            Close();
            if (m_pSink) {
                m_pSink->OnConnect(14);
            }
            break;
        default:
            break;
    }
}

void CUdpConTransCon::OnReceive(CDataBlk& blk, const CInetAddr&) {
    if (blk.GetLength() < CTransConPduUdpBase::kHeadSize) {
        return;
    }
    CTransConPduUdpBase head;
    T120_Byte_Stream is(blk.GetData(), 0, blk.GetLength());
    head.Decode(is);
    switch (head.m_byType) {
        case CTransConPduBase::ConResp:
        case CTransConPduBase::ConAck: {
            // The server repeats its answer until it is confirmed; copies that come after the
            // first are ignored here.
            if (m_wState != STATE_CONNECTING) {
                return;
            }
            // The server puts the address it sees this client under into the body. From now on it
            // goes into the head of each frame sent.
            ReadBody(blk, m_dwHeadAddr, m_wHeadPort);
            m_wTicks = 0;
            m_wState = STATE_CONNECTED;
            // The server completes its side on this frame, so it leaves before the sink can send
            // data.
            CDataBlk* ack = MakeFrame(CTransConPduBase::ConAck, m_wSeq, &m_ServerAddr);
            SendFrame(*ack);
            ack->Release();
            ScheduleTimer(kKeepAliveMs);
            if (m_pSink) {
                m_pSink->OnConnect(0);
            }
            break;
        }
        case CTransConPduBase::Disc:
            Close();
            ReportDisconnect(TRANSCON_REASON_PEER_DISC);
            break;
        case CTransConPduBase::UdpKeepAlive:
            m_bReceived = 1;
            break;
        case CTransConPduBase::UdpData:
            if (m_wState == STATE_CONNECTED) {
                m_bReceived = 1;
                blk.Consume(CTransConPduUdpBase::kHeadSize);
                if (m_pSink) {
                    m_pSink->OnReceive(blk);
                }
            }
            break;
        default:
            break;
    }
}

// Nothing listens at the server's port: the handshake fails at once instead of after its last try.
// The state leaves connecting, so further reports and late answers change nothing.
void CUdpConTransCon::OnRefused() {
    if (m_wState != STATE_CONNECTING) {
        return;
    }
    m_wState = STATE_IDLE;
    DropTimer();
    if (m_pSink) {
        m_pSink->OnConnect(1);
    }
}

void CUdpConTransCon::OnClose(int) {
    // State and timer are settled first, because the report may hand this object to the manager or
    // to a sink that disposes of it.
    m_wState = STATE_CLOSED;
    DropTimer();
    ReportDisconnect(TRANSCON_REASON_FAILED);
}

// ---- server connection ----

CUdpReactiveTransCon::CUdpReactiveTransCon(CTransConUdpAcceptor* acceptor, const CInetAddr& key)
    : CUdpTransConBase(STATE_NEW), m_Key(key), m_ReplyCopy(key), m_pAcceptor(acceptor) {}

CUdpReactiveTransCon::~CUdpReactiveTransCon() {
    m_pSink = nullptr;
    Close();
}

int CUdpReactiveTransCon::SendFrame(CDataBlk& blk) {
    if (!m_pAcceptor) {
        return -1;
    }
    // Until the handshake is over, no more bytes go to the peer than it has paid for. Handle
    // credits what arrives and this takes off what leaves: a 16-byte request pays for one 16-byte
    // answer. A timed repeat without credit fails with -1, which keeps a forged sender address
    // from drawing a flood.
    if (HalfOpen()) {
        if (blk.GetLength() > m_dwUnanswered) {
            return -1;
        }
        m_dwUnanswered -= blk.GetLength();
    }
    return m_pAcceptor->SendTo(blk, m_Key);
}

int CUdpReactiveTransCon::Disconnect(int) {
    // Must precede Close, which clears the acceptor pointer that SendFrame sends through.
    if (m_pAcceptor) {
        SendHandshake(CTransConPduBase::Disc);
    }
    Close();
    return 0;
}

int CUdpReactiveTransCon::Close() {
    m_wState = STATE_CLOSED;
    if (m_pAcceptor) {
        // Takes the connection off the table and the half-open list. The destructor relies on
        // this, as the acceptor would otherwise keep a pointer to a deleted object.
        m_pAcceptor->Detach(this);
        m_pAcceptor = nullptr;
    }
    DropTimer();
    return 0;
}

void CUdpReactiveTransCon::DisconnectWith(int reason) {
    // Disc still needs the acceptor. Clearing the pointer afterwards keeps Close from calling
    // Detach while the acceptor is going through its connections.
    if (m_pAcceptor) {
        SendHandshake(CTransConPduBase::Disc);
    }
    m_pAcceptor = nullptr;  // the acceptor has taken it off its table already
    Close();
    ReportDisconnect(reason);
}

int CUdpReactiveTransCon::GetOption(int code, void* arg) {
    if (!arg) {
        return -1;
    }
    if (code == 0x32004) {
        return m_pAcceptor ? m_pAcceptor->GetLocalAddr(*static_cast<CInetAddr*>(arg)) : -1;
    }
    if (code == 0x32005) {
        *static_cast<CInetAddr**>(arg) = &m_ReplyCopy;
        return 0;
    }
    return -1;
}

void CUdpReactiveTransCon::SendHandshake(uint8_t type) {
    const bool withBody = type != CTransConPduBase::Disc;
    // The body tells the peer the address its datagrams come from; Disc goes without one.
    CDataBlk* blk = MakeFrame(type, m_wSeq, withBody ? &m_Key : nullptr);
    SendFrame(*blk);
    blk->Release();
}

void CUdpReactiveTransCon::StartAnswering() {
    // Only the first request starts the timer. Repeated requests are answered again but do not
    // push the retries back.
    if (m_wState == STATE_NEW) {
        m_wState = STATE_ANSWERING;
        m_wTicks = 0;
        ScheduleTimer(kFirstAnswerMs);
    }
}

void CUdpReactiveTransCon::CompleteHandshake() {
    m_wTicks = 0;
    m_wState = STATE_CONNECTED;
    if (m_pAcceptor) {
        // Off the half-open list, the connection can no longer be deleted to make room for a
        // newcomer.
        m_pAcceptor->EndHandshake(this);
    }
    ScheduleTimer(kKeepAliveMs);
    ITransConAcceptorSink* sink = m_pAcceptor ? m_pAcceptor->GetSink() : nullptr;
    if (sink) {
        sink->OnAccept(this);  // sets our sink
    }
    // Nobody took the connection. The manager deletes it only later, so Handle can still read
    // m_wState after this call returns.
    if (!m_pSink) {
        Close();
        if (CTransConManager* manager = CTransConManager::GetInstance()) {
            manager->Release(this);
        }
    }
}

void CUdpReactiveTransCon::Handle(const CTransConPduUdpBase& head, CDataBlk& blk) {
    // Credited before the switch, so that the answer to this very frame can be paid from it.
    if (HalfOpen()) {
        m_dwUnanswered += blk.GetLength();
    }
    // Covers a new connection and one still answering; a late copy of the request does not disturb
    // an established one.
    const bool open = m_wState != STATE_CONNECTED && m_wState != STATE_CLOSED;
    switch (head.m_byType) {
        case CTransConPduBase::ConReq:
            if (open) {
                // Zero means not yet known. The first request names the server address the client
                // dialled, and later copies leave it alone.
                if (m_dwHeadAddr == 0) {
                    ReadBody(blk, m_dwHeadAddr, m_wHeadPort);
                }
                SendHandshake(CTransConPduBase::ConResp);
                StartAnswering();
            }
            break;
        case CTransConPduBase::ConReverse:
            if (open) {
                ReadBody(blk, m_dwHeadAddr, m_wHeadPort);
                SendHandshake(CTransConPduBase::ConReq);
                SendHandshake(CTransConPduBase::ConResp);
                StartAnswering();
            }
            break;
        case CTransConPduBase::ConResp:
            SendHandshake(CTransConPduBase::ConAck);
            if (m_wState == STATE_ANSWERING) {
                CompleteHandshake();
            }
            break;
        case CTransConPduBase::ConAck:
            if (m_wState == STATE_ANSWERING) {
                CompleteHandshake();
            }
            break;
        case CTransConPduBase::UdpKeepAlive:
            m_bReceived = 1;
            // A client ticks keep-alives only once connected, so this frame stands in for a ConAck
            // that was lost. Data below does the same.
            if (m_wState == STATE_ANSWERING) {
                CompleteHandshake();
            }
            break;
        case CTransConPduBase::UdpData:
            if (m_wState == STATE_ANSWERING) {
                CompleteHandshake();
            }
            // Tested anew, since CompleteHandshake closes the connection when no sink takes it.
            if (m_wState == STATE_CONNECTED) {
                m_bReceived = 1;
                blk.Consume(CTransConPduUdpBase::kHeadSize);
                // A frame with nothing behind the head still counts as a sign of life but is not
                // delivered.
                if (blk.GetLength() > 0 && m_pSink) {
                    m_pSink->OnReceive(blk);
                }
            }
            break;
        case CTransConPduBase::Disc:
            Close();
            ReportDisconnect(TRANSCON_REASON_PEER_DISC);
            break;
        default:
            break;
    }
}

void CUdpReactiveTransCon::OnKeepAliveTimer() {
    if (m_wState == STATE_ANSWERING) {
        if (++m_wTicks < kHandshakeTries) {
            SendHandshake(CTransConPduBase::ConResp);
            // The first repeat comes after 1000 ms and the following waits are 1500 and 3000 ms,
            // so answers are repeated at 1000, 2500 and 5500 ms while tries remain.
            ScheduleTimer(m_wTicks * kAnswerRetryMs);
        } else {
            // Never completed: gone without a word.
            Close();
            if (CTransConManager* manager = CTransConManager::GetInstance()) {
                manager->Release(this);
            }
        }
    } else if (m_wState == STATE_CONNECTED && !KeepAliveTick()) {
        Close();
        ReportDisconnect(TRANSCON_REASON_KEEPALIVE);
    }
}

// ---- acceptor ----

CTransConUdpAcceptor::~CTransConUdpAcceptor() {
    // Before the socket closes, so that the Disc frames can still be sent.
    CloseAll();
    m_Socket.Close();
}

int CTransConUdpAcceptor::Bucket(const CInetAddr& key) {
    const sockaddr_in* a = reinterpret_cast<const sockaddr_in*>(key.GetPtr());
    // The mask works as a modulo only if kBuckets is a power of two. The sum is unsigned and may
    // wrap, but the index stays inside the table.
    return int((uint32_t(a->sin_port) % kBuckets + a->sin_addr.s_addr) & (kBuckets - 1));
}

CUdpReactiveTransCon* CTransConUdpAcceptor::Find(const CInetAddr& key) const {
    for (CUdpReactiveTransCon* con : m_Table[Bucket(key)]) {
        if (con->GetKey() == key) {
            return con;
        }
    }
    return nullptr;
}

void CTransConUdpAcceptor::Detach(CUdpReactiveTransCon* con) {
    // The bucket is computed from the key again, so a connection's key must not change while it is
    // in the table. A connection not found is simply passed over.
    auto& bucket = m_Table[Bucket(con->GetKey())];
    bucket.erase(std::remove(bucket.begin(), bucket.end(), con), bucket.end());
    EndHandshake(con);
}

void CTransConUdpAcceptor::EndHandshake(CUdpReactiveTransCon* con) {
    const auto it = std::find(m_HalfOpen.begin(), m_HalfOpen.end(), con);
    if (it != m_HalfOpen.end()) {
        // Erasing keeps the order of the rest, so the front stays the oldest handshake.
        m_HalfOpen.erase(it);
    }
}

int CTransConUdpAcceptor::Listen(const char* ip, uint16_t port, int tryFollowing) {
    // Connections of the former port end before the new one is tried, whatever the outcome.
    CloseAll();
    m_Socket.Close();
    if (port == 0) {
        return -1;
    }
    const int tries = tryFollowing ? 5 : 1;
    // Port 65533 with tryFollowing gets three tries and stops at 65535. A null ip listens on all
    // interfaces.
    for (int i = 0; i < tries && port + i <= 0xffff; ++i) {
        CInetAddr addr;
        if (addr.Set(ip ? ip : "0.0.0.0", uint16_t(port + i)) == -1) {
            return -1;
        }
        if (m_Socket.Listen(addr, kBufferSize) == 0) {
            m_LocalAddr = addr;
            return port + i;
        }
    }
    return -1;
}

int CTransConUdpAcceptor::StopListen(int) {
    CloseAll();
    m_Socket.Close();
    return 0;
}

void CTransConUdpAcceptor::CloseAll() {
    // The connections are copied out and the tables emptied first, because DisconnectWith calls
    // sinks, and closing a connection from there would change a bucket during the walk.
    std::vector<CUdpReactiveTransCon*> all;
    for (auto& bucket : m_Table) {
        all.insert(all.end(), bucket.begin(), bucket.end());
        bucket.clear();
    }
    m_HalfOpen.clear();
    for (CUdpReactiveTransCon* con : all) {
        con->DisconnectWith(TRANSCON_REASON_FAILED);
    }
}

int CTransConUdpAcceptor::SendTo(CDataBlk& blk, const CInetAddr& to) {
    return m_Socket.SendTo(blk, to);
}

void CTransConUdpAcceptor::DropPeer(const CInetAddr& peer) {
    if (CUdpReactiveTransCon* con = Find(peer)) {
        // DisconnectWith expects the connection to be off the table already.
        Detach(con);
        con->DisconnectWith(14);
    }
}

int CTransConUdpAcceptor::GetLocalAddr(CInetAddr& addr) const {
    return m_Socket.GetHandle() == CM_INVALID_HANDLE ? -1 : m_Socket.GetSocket().GetLocalAddr(addr);
}

void CTransConUdpAcceptor::OnReceive(CDataBlk& blk, const CInetAddr& from) {
    if (blk.GetLength() < CTransConPduUdpBase::kHeadSize) {
        return;
    }
    CTransConPduUdpBase head;
    T120_Byte_Stream is(blk.GetData(), 0, blk.GetLength());
    head.Decode(is);
    CUdpReactiveTransCon* con = Find(from);
    if (!con) {
        // Stray frames from unknown senders create nothing; only the two opening requests do.
        if (head.m_byType != CTransConPduBase::ConReq && head.m_byType != CTransConPduBase::ConReverse) {
            return;
        }
        if (m_HalfOpen.size() >= kMaxHalfOpen) {
            // New handshakes are added at the back, so the front is the one that has waited
            // longest.
            delete m_HalfOpen.front();  // without a word, as when its handshake runs out; leaves both lists
        }
        con = new CUdpReactiveTransCon(this, from);
        // Entered in both lists before Handle runs, which may complete or close the connection and
        // take it off them.
        m_Table[Bucket(from)].push_back(con);
        m_HalfOpen.push_back(con);
    }
    con->Handle(head, blk);
}

void CTransConUdpAcceptor::OnClose(int) {
    // Without the shared socket none of its connections can go on, so each one is ended and
    // reported.
    CloseAll();
}
