#include "network/TransportTcp.h"

#include <netinet/tcp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "network/DataBlk.h"
#include "network/NetTimer.h"
#include "network/NetworkRegistry.h"
#include "network/Reactor.h"
#include "platform/winsock.h"

int CTransportBase::OnTimeout(const CTimeValue&, void*) {
    delete this;
    return 0;
}

int ITransport::SendWithBody(CDataBlk& blk, const uint8_t* body, uint32_t bodyLen) {
    CDataBlk* whole = new CDataBlk(blk.GetLength() + bodyLen, 0);
    if (blk.GetLength()) {
        std::memcpy(whole->GetData(), blk.GetData(), blk.GetLength());
    }
    if (bodyLen) {
        std::memcpy(whole->GetData() + blk.GetLength(), body, bodyLen);
    }
    whole->Append(blk.GetLength() + bodyLen);
    const int result = SendData(*whole);
    whole->Release();
    return result;
}

int CTransportBase::OnClose(CM_HANDLE, int) {
    Close(0);
    ITransportSink* sink = m_pSink;
    m_pSink = nullptr;
    if (sink) {
        sink->OnDisconnect(TRANSPORT_REASON_CLOSED);
    } else {
        delete this;
    }
    return 0;
}

CTransportTcp::CTransportTcp(CReactor* reactor)
    : CTransportBase(reactor), m_pRetryTimer(new CNetTimer(this)) {
    for (int i = 0; i < kPendingBuffers; ++i) {
        m_Order[i] = &m_Buffers[i];
    }
}

CTransportTcp::~CTransportTcp() {
    if (m_pGone) {
        *m_pGone = true;
    }
    Close(0);
    delete m_pRetryTimer;  // cancels itself
    m_Socket.CloseSocket();
    LeaveStorage();
}

int CTransportTcp::Open(ITransportSink* sink) {
    if (m_pSink || !sink) {
        return -1;
    }
    m_pSink = sink;
    if (OnOpen() == -1) {
        Close(0);
        m_pSink = nullptr;
        return -1;
    }
    return 0;
}

int CTransportTcp::OnOpen() {
    const int size = kSocketBufferSize;
    const int one = 1;
    if (m_Socket.SetOpt(SOL_SOCKET, SO_SNDBUF, &size, sizeof(size)) == -1 ||
        m_Socket.SetOpt(SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) == -1 ||
        m_Socket.SetOpt(IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) == -1) {
        return -1;
    }
    return m_pReactor ? m_pReactor->RegisterHandler(this, READ_MASK | WRITE_MASK) : -1;
}

int CTransportTcp::Disconnect(int reason) {
    Close(reason);
    m_pSink = nullptr;
    if (!m_pReactor || m_pReactor->ScheduleTimer(this, nullptr, CTimeValue::s_tvZero, 1) == -1) {
        // Without a reactor to defer to there is no callback on the stack that could need us.
        delete this;
    }
    return 0;
}

int CTransportTcp::Close(int reason) {
    if (m_Socket.GetHandle() == CM_INVALID_HANDLE) {
        return 0;
    }
    if (m_pReactor) {
        m_pReactor->RemoveHandler(this, ALL_EVENTS_MASK);
    }
    m_pRetryTimer->Cancel();
    return m_Socket.Close(reason);
}

namespace {

// A socket read's outcome: the bytes, 0 when it would block, -1 at the end or on failure.
int Received(int n) {
    if (n > 0) {
        return n;
    }
    if (n == 0) {
        return -1;  // the peer closed
    }
    return errno == WSAEWOULDBLOCK ? 0 : -1;
}

}  // namespace

int CTransportTcp::Recv(void* buf, int len) {
    return Received(m_Socket.Recv(buf, len));
}

int CTransportTcp::Send(const void* buf, int len) {
    const int n = m_Socket.Send(buf, len);
    if (n >= 0) {
        return n;
    }
    return errno == WSAEWOULDBLOCK ? 0 : -1;
}

int CTransportTcp::OnInput(CM_HANDLE) {
    if (!m_pSink) {
        return 0;
    }
    NetworkThreadBlock* block = NetworkRegistry::FindBlock();
    if (!block) {
        return -1;
    }
    // A sink may run a message loop in which this transport is deleted: the flag tells.
    DeletionWatch watch(m_pGone);
    return ReadTurn(*block, watch.Gone());
}

int CTransportTcp::ReadTurn(NetworkThreadBlock& block, const bool& gone) {
    // A full read may have left more: that is read in the same turn, a few times at most so that the
    // thread's other sockets get theirs. A shorter one drained the socket, and what arrives after it
    // brings a notification of its own.
    for (int read = 0; read < kReadsPerTurn; ++read) {
        if (gone || !m_pSink || m_Socket.GetHandle() == CM_INVALID_HANDLE) {
            return 0;
        }
        // Straight into the blocks that go up: a message the sink is assembling is read into its
        // place, and what follows it into the thread's block by the same read; the sink copies only
        // what it keeps.
        CDataBlk* target = m_pSink->GetReadTarget();
        CDataBlk* blk = block.ReadBlock();
        const uint32_t targetRoom = target ? target->GetSpace() : 0;
        const uint32_t room = targetRoom + NetworkThreadBlock::kRecvBufferSize;
        const int n = Received(m_Socket.Recv(target ? target->GetData() + target->GetLength() : nullptr,
                                             int(targetRoom), blk->GetData() + blk->GetLength(),
                                             int(NetworkThreadBlock::kRecvBufferSize)));
        if (n <= 0) {
            // A later read's end or failure is reported as a read of its own would be.
            return read == 0 ? n : 0;
        }
        const uint32_t intoTarget = std::min(uint32_t(n), targetRoom);
        blk->Append(uint32_t(n) - intoTarget);
        blk->AddRef();  // a read nested in the calls takes a block of its own
        if (intoTarget != 0) {
            target->Append(intoTarget);
            target->AddRef();
            m_pSink->OnReceive(*target);
            target->Release();
        }
        if (blk->GetLength() != 0 && !gone && m_pSink) {
            m_pSink->OnReceive(*blk);
        }
        blk->Release();
        if (uint32_t(n) < room) {
            return 0;
        }
    }
    return 0;
}

int CTransportTcp::OnOutput(CM_HANDLE) {
    return Flush();
}

void CTransportTcp::OnTimer(int, INetTimer*) {
    Flush();
}

void CTransportTcp::StartRetry() {
    m_pRetryTimer->Schedule(kRetryMs, 0);
}

bool CTransportTcp::QueueFull() const {
    return m_Order[kPendingBuffers - 1]->GetLength() != 0;
}

int CTransportTcp::SendFirst() {
    CMessageBlock* first = m_Order[0];
    const uint32_t pending = first->GetLength();
    const int n = Send(first->GetReadPtr(), int(pending));
    if (n <= 0) {
        return n;
    }
    if (uint32_t(n) < pending) {
        first->AdvanceReadPtr(uint32_t(n));
        return n;
    }
    first->Resize(0);
    for (int i = 0; i + 1 < kPendingBuffers; ++i) {
        m_Order[i] = m_Order[i + 1];
    }
    m_Order[kPendingBuffers - 1] = first;
    return n;
}

int CTransportTcp::Flush() {
    if (m_Order[0]->GetLength() == 0) {
        return 0;
    }
    // Until the socket refuses: only a refused send makes the reactor signal the next chance to
    // write, so stopping earlier would leave the rest to the retry timer.
    while (m_Order[0]->GetLength() != 0) {
        const int n = SendFirst();
        if (n <= 0) {
            return n;
        }
    }
    Drained();
    m_bRefused = false;
    if (m_pSink) {
        m_pSink->OnSend();  // last action: the sink may disconnect us
    }
    return 0;
}

CTransportTcp::Parts CTransportTcp::Parts::After(uint32_t n) const {
    if (n < headLen) {
        return {head + n, headLen - n, body, bodyLen};
    }
    return {body + (n - headLen), bodyLen - (n - headLen), nullptr, 0};
}

int CTransportTcp::SendAll(const Parts& parts) {
    // Linux takes part of a message where Winsock would refuse it, and only a refused send brings
    // FD_WRITE: the rest is offered until the socket says no, or it would wait for the retry timer.
    uint32_t taken = 0;
    while (taken < parts.Length()) {
        const Parts rest = parts.After(taken);
        const int n = m_Socket.Send(rest.head, int(rest.headLen), rest.body, int(rest.bodyLen));
        if (n <= 0) {
            if (n < 0 && errno != WSAEWOULDBLOCK) {
                return taken ? int(taken) : -1;
            }
            break;
        }
        taken += uint32_t(n);
    }
    return int(taken);
}

int CTransportTcp::SendWithBody(CDataBlk& blk, const uint8_t* body, uint32_t bodyLen) {
    Flush();
    const Parts message{blk.GetData(), blk.GetLength(), body, bodyLen};
    const uint32_t len = message.Length();
    if (len == 0) {
        return 0;
    }
    int taken = -1;
    if (m_Order[0]->GetLength() == 0) {
        taken = SendAll(message);
        if (taken >= 0 && uint32_t(taken) == len) {
            return taken;
        }
    }
    for (int slot = 0; slot < kPendingBuffers; ++slot) {
        if (m_Order[slot]->GetLength() == 0) {
            Queue(slot, message, taken > 0 ? uint32_t(taken) : 0);
            const int result = taken >= 0 ? taken : int(len);
            // Drained while it was copied: a sender refused earlier still waits to hear so.
            if (m_Order[0]->GetLength() == 0 && std::exchange(m_bRefused, false) && m_pSink) {
                m_pSink->OnSend();  // last action: the sink may disconnect us
            }
            return result;
        }
    }
    m_bRefused = true;
    return -1;
}

void CTransportTcp::Queue(int slot, const Parts& message, uint32_t taken) {
    CMessageBlock* buf = EmptyBuffer(slot, message.Length() - taken);
    buf->Resize(message.Length() - taken);
    while (taken < message.Length()) {
        const Parts rest = message.After(taken);
        const uint32_t piece = std::min(kCopyPiece, rest.Length());
        const uint32_t fromHead = std::min(piece, rest.headLen);
        buf->Append(rest.head, fromHead);
        buf->Append(rest.body, piece - fromHead);
        taken += piece;
        if (taken < message.Length() && Feed(buf)) {
            // Everything before the rest has gone: the socket takes what it can straight from the
            // caller's memory, and only what it refuses is copied.
            buf->Resize(message.Length() - taken);
            const int n = SendAll(message.After(taken));
            taken += n > 0 ? uint32_t(n) : 0;
        }
    }
    if (m_Order[0]->GetLength() == 0) {
        Drained();  // the socket took it all while it was copied
    } else {
        StartRetry();
    }
}

bool CTransportTcp::Feed(CMessageBlock* buf) {
    while (m_Order[0] != buf) {
        const uint32_t pending = m_Order[0]->GetLength();
        if (SendFirst() != int(pending)) {
            return false;
        }
    }
    const int n = Send(buf->GetReadPtr(), int(buf->GetLength()));
    if (n <= 0) {
        return false;
    }
    buf->AdvanceReadPtr(uint32_t(n));
    return buf->GetLength() == 0;
}

namespace {

// Of count buffers, the one to hold len bytes: the smallest that has the room already, else the
// largest, so memory once grown is used again instead of growing a buffer never touched.
template <typename Capacity>
int Fittest(int count, uint32_t len, Capacity capacity) {
    int best = 0;
    for (int i = 1; i < count; ++i) {
        const uint32_t room = capacity(i);
        const uint32_t bestRoom = capacity(best);
        if (room >= len ? (bestRoom < len || room < bestRoom) : (bestRoom < len && room > bestRoom)) {
            best = i;
        }
    }
    return best;
}

}  // namespace

CMessageBlock* CTransportTcp::EmptyBuffer(int slot, uint32_t len) {
    const int best =
        slot + Fittest(kPendingBuffers - slot, len, [&](int i) { return m_Order[slot + i]->GetCapacity(); });
    std::swap(m_Order[slot], m_Order[best]);
    CMessageBlock* buf = m_Order[slot];
    NetworkThreadBlock* block = NetworkRegistry::FindBlock();
    if (buf->GetCapacity() < len && block) {
        CSpareSends& spares = block->spareSends;
        CMessageBlock& spare =
            spares[Fittest(CSpareSends::kCount, len, [&](int i) { return spares[i].GetCapacity(); })];
        if (spare.GetCapacity() > buf->GetCapacity()) {
            buf->Swap(spare);
            spares.Used(block->reactor);
        }
    }
    return buf;
}

void CTransportTcp::Drained() {
    m_pRetryTimer->Cancel();
    LeaveStorage();
}

void CTransportTcp::LeaveStorage() {
    NetworkThreadBlock* block = NetworkRegistry::FindBlock();
    if (!block) {
        return;
    }
    CSpareSends& spares = block->spareSends;
    for (CMessageBlock& buf : m_Buffers) {
        CMessageBlock* smallest = &spares[0];
        for (int i = 1; i < CSpareSends::kCount; ++i) {
            if (spares[i].GetCapacity() < smallest->GetCapacity()) {
                smallest = &spares[i];
            }
        }
        if (buf.GetLength() == 0 && smallest->GetCapacity() < buf.GetCapacity()) {
            buf.Swap(*smallest);
            spares.Used(block->reactor);
        }
    }
}

uint32_t CTransportTcp::GetPendingStorage() const {
    uint32_t total = 0;
    for (const CMessageBlock& buf : m_Buffers) {
        total += buf.GetCapacity();
    }
    return total;
}

int CTransportTcp::IoControl(int code, void* arg) {
    auto* value = static_cast<int*>(arg);
    switch (code) {
        case TRANSPORT_SET_RCVBUF:
            return value ? m_Socket.SetOpt(SOL_SOCKET, SO_RCVBUF, value, sizeof(int)) : -1;
        case TRANSPORT_SET_SNDBUF:
            return value ? m_Socket.SetOpt(SOL_SOCKET, SO_SNDBUF, value, sizeof(int)) : -1;
        case TRANSPORT_GET_READABLE: {
            unsigned long readable = 0;
            if (!value || m_Socket.IoctlSocket(FIONREAD, &readable) == -1) {
                return -1;
            }
            *value = int(readable);
            return 0;
        }
        case TRANSPORT_GET_SEND_QUEUED: {
            if (!value) {
                return -1;
            }
            int total = 0;
            for (CMessageBlock* buf : m_Order) {
                if (buf->GetLength() == 0) {
                    break;
                }
                total += int(buf->GetLength());
            }
            *value = total;
            return 0;
        }
        case TRANSPORT_GET_SEND_ROOM:
            if (!value) {
                return -1;
            }
            // Pushes only until one buffer is free: the queue cannot drain here, so no OnSend runs
            // inside the query and the caller's next SendData sees the queue as it was left.
            while (QueueFull() && SendFirst() > 0) {
            }
            *value = QueueFull() ? 0 : 1;
            return 0;
        case TRANSPORT_GET_HANDLE:
            if (!value) {
                return -1;
            }
            *value = m_Socket.GetHandle();
            return 0;
        case TRANSPORT_GET_LOCAL_ADDR:
            if (!arg || m_Socket.GetHandle() == CM_INVALID_HANDLE) {
                return -1;
            }
            return m_Socket.GetLocalAddr(*static_cast<CInetAddr*>(arg));
        case TRANSPORT_GET_PEER_ADDR: {
            NetworkThreadBlock* block = NetworkRegistry::FindBlock();
            if (!arg || !block || m_Socket.GetHandle() == CM_INVALID_HANDLE ||
                m_Socket.GetRemoteAddr(block->peerAddr) == -1) {
                return -1;
            }
            *static_cast<CInetAddr**>(arg) = &block->peerAddr;
            return 0;
        }
        case TRANSPORT_GET_PEER_ALIVE: {
            if (!value) {
                return -1;
            }
            char byte;
            const int n = m_Socket.Recv(&byte, 1, MSG_PEEK);
            *value = (n > 0 || (n == -1 && errno == WSAEWOULDBLOCK)) ? 1 : 0;
            return 0;
        }
        case TRANSPORT_GET_TYPE:
            if (!value) {
                return -1;
            }
            *value = TRANSPORT_TYPE_TCP;
            return 0;
        case TRANSPORT_SET_KEEPALIVE: {
            if (!value) {
                return -1;
            }
            const int on = *value != 0;
            return m_Socket.SetOpt(SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
        }
        default:
            return -1;
    }
}
