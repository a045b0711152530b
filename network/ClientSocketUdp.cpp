#include "network/ClientSocketUdp.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "network/DataBlk.h"
#include "network/NetworkRegistry.h"
#include "network/Reactor.h"
#include "platform/winsock.h"
#include "platform/lasting.h"

namespace {

// Every thread's sends look at them, also while the process exits.
zplat::Lasting<UdpSendFilter> g_SendFilter;

struct HeldDatagram {
    CClientSocketUDP* socket;
    std::vector<uint8_t> data;
    bool connected;
    CInetAddr to;
};
zplat::Lasting<std::vector<HeldDatagram>> g_Held;

}  // namespace

void SetUdpSendFilter(UdpSendFilter filter) {
    *g_SendFilter = std::move(filter);
    g_Held->clear();
}

int CClientSocketUDP::SetBufferSize(int size) {
    if (size < kMinBuffer) {
        size = kMinBuffer;
    } else if (size > kMaxBuffer) {
        size = kMaxBuffer;
    }
    if (m_Socket.SetOpt(SOL_SOCKET, SO_SNDBUF, &size, sizeof(size)) == -1 ||
        m_Socket.SetOpt(SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) == -1) {
        return -1;
    }
    m_nBufferSize = size;
    return 0;
}

int CClientSocketUDP::Listen(const CInetAddr& local, int bufferSize) {
    if (m_Socket.GetHandle() != CM_INVALID_HANDLE) {
        return -1;
    }
    CReactor* reactor = CReactor::GetInstance();
    if (m_Socket.Open(local) == -1 || !reactor) {
        m_Socket.CloseSocket();
        return -1;
    }
    if (reactor->RegisterHandler(this, READ_MASK) == -1) {
        m_Socket.CloseSocket();
        return -1;
    }
    if (SetBufferSize(bufferSize) == -1) {
        Close();
        return -1;
    }
    m_dwFlag = LISTEN;
    return 0;
}

int CClientSocketUDP::Connect(const CInetAddr& peer, int bufferSize) {
    if (m_Socket.GetHandle() != CM_INVALID_HANDLE) {
        return -1;
    }
    CInetAddr any;
    any.Set(uint32_t(0), 0);
    if (Listen(any, bufferSize) == -1) {
        return -1;
    }
    if (connect(SOCKET(m_Socket.GetHandle()), peer.GetPtr(), CInetAddr::GetSize()) == SOCKET_ERROR) {
        Close();
        return -1;
    }
    m_dwFlag = CONNECT;
    return 0;
}

int CClientSocketUDP::SendOne(const uint8_t* data, int len, const CInetAddr* to) {
    const int n = to ? m_Socket.SendTo(data, len, *to) : m_Socket.Send(data, len);
    return n == len ? 0 : -1;
}

int CClientSocketUDP::Send(CDataBlk& blk) {
    return SendTo(blk, CInetAddr());
}

int CClientSocketUDP::SendTo(CDataBlk& blk, const CInetAddr& to) {
    if (m_Socket.GetHandle() == CM_INVALID_HANDLE) {
        return -1;
    }
    const bool connected = m_dwFlag == CONNECT;
    const CInetAddr* target = connected ? nullptr : &to;
    const uint8_t* data = blk.GetData();
    const int len = int(blk.GetLength());
    if (!*g_SendFilter) {
        return SendOne(data, len, target);
    }
    switch ((*g_SendFilter)(data, len)) {
        case UdpSendFate::Drop:
            return 0;
        case UdpSendFate::Hold:
            g_Held->push_back({this, std::vector<uint8_t>(data, data + len), connected, to});
            return 0;
        case UdpSendFate::Duplicate:
            SendOne(data, len, target);
            break;
        case UdpSendFate::Pass:
            break;
    }
    const int result = SendOne(data, len, target);
    std::vector<HeldDatagram> held;
    held.swap(*g_Held);
    for (const HeldDatagram& h : held) {
        if (h.socket == this) {
            SendOne(h.data.data(), int(h.data.size()), h.connected ? nullptr : &h.to);
        } else {
            g_Held->push_back(h);
        }
    }
    return result;
}

int CClientSocketUDP::Close() {
    if (m_Socket.GetHandle() == CM_INVALID_HANDLE) {
        return 0;
    }
    if (CReactor* reactor = CReactor::GetInstance()) {
        reactor->RemoveHandler(this, ALL_EVENTS_MASK);
    }
    // Nothing held back for a closed socket may go out later.
    for (size_t i = g_Held->size(); i-- > 0;) {
        if ((*g_Held)[i].socket == this) {
            g_Held->erase(g_Held->begin() + long(i));
        }
    }
    m_Socket.CloseSocket();
    m_dwFlag = CLOSED;
    return 0;
}

CClientSocketUDP::~CClientSocketUDP() {
    if (m_pGone) {
        *m_pGone = true;
    }
    Close();
}

int CClientSocketUDP::OnInput(CM_HANDLE) {
    NetworkThreadBlock* block = NetworkRegistry::FindBlock();
    if (!block) {
        return 0;
    }
    // A sink may close or delete this socket, also in a message loop it runs: the flag tells.
    DeletionWatch watch(m_pGone);
    ReadTurn(*block, watch.Gone());
    return 0;
}

void CClientSocketUDP::ReadTurn(NetworkThreadBlock& block, const bool& gone) {
    // What arrived while a datagram was handled is read in the same turn, a bounded number of times
    // so that the thread's other sockets get theirs: a turn through the reactor costs several system
    // calls, a read one.
    for (int read = 0; read < kReadsPerTurn; ++read) {
        if (gone || m_Socket.GetHandle() == CM_INVALID_HANDLE) {
            return;
        }
        // Straight into the block that goes up: the sink copies only what it keeps.
        CDataBlk* blk = block.ReadBlock();
        CInetAddr from;
        std::memset(from.GetPtr(), 0, size_t(CInetAddr::GetSize()));
        const int n = m_Socket.RecvFrom(blk->GetData(), int(NetworkThreadBlock::kRecvBufferSize), from);
        // Errors and empty datagrams end the turn; what is left brings the next one. The
        // port-unreachable report after a send is told to the sink.
        if (n <= 0) {
            if (n < 0 && errno == WSAECONNRESET && m_pSink) {
                m_pSink->OnRefused();
            }
            return;
        }
        blk->Append(uint32_t(n));
        if (m_pSink) {
            blk->AddRef();  // a read nested in the call takes a block of its own
            m_pSink->OnReceive(*blk, from);
            blk->Release();
        }
    }
}

int CClientSocketUDP::OnClose(CM_HANDLE, int) {
    const int error = errno;
    Close();
    if (m_pSink) {
        m_pSink->OnClose(error);
    }
    return 0;
}
