/*
 * Implements three UDP endpoints: a connection with plain and reliable messages, an acceptor and a
 * bare socket. Reliable messages wait in a ring of slots of which only the oldest is on the wire;
 * its acknowledgement frees it and sends the next, and a timer resends it until then. The acceptor
 * wraps incoming transport connections or, for a connection that registered a peer address, probes
 * that peer and attaches the transport connection arriving from there. Acceptor and waiting
 * connection point at each other, so whichever goes first has to clear the other's pointer.
 */
#include "network/NetUdpCon.h"

#include <algorithm>
#include <cstring>

#include "network/ByteStream.h"
#include "network/DataBlk.h"
#include "network/NetTimer.h"
#include "network/NetworkRegistry.h"
#include "network/TransConManager.h"
#include "network/TransConPdu.h"
#include "network/TransConUdp.h"
#include "platform/byteorder.h"

namespace {
constexpr uint32_t kHeadRoom = CTransConPduUdpBase::kHeadSize;
constexpr int kConnectorType = 5;

}  // namespace

// ---- reliable UDP connection ----

CNetUdpConnection::CNetUdpConnection(INetConnectionSink* sink)
    : m_pSink(sink), m_pTimer(new CNetTimer(this)) {
    auto* transCon = new CUdpConTransCon(this);
    // A failed Init leaves m_pTransCon null, and Connect and the send methods then answer -1.
    if (transCon->Init() == 0) {
        m_pTransCon = transCon;
    } else {
        delete transCon;
    }
    m_pTimer->Schedule(kRetransmitMs, 0);
}

// No transport connection exists yet: Connect only registers with the acceptor, and the outcome
// comes later through Attach or NoAnswer.
CNetUdpConnection::CNetUdpConnection(INetConnectionSink* sink, CNetUdpAcceptor* acceptor)
    : m_pSink(sink), m_pAcceptor(acceptor), m_pTimer(new CNetTimer(this)) {
    m_pTimer->Schedule(kRetransmitMs, 0);
}

CNetUdpConnection::CNetUdpConnection(ITransCon* accepted)
    : m_pTransCon(accepted), m_bConnected(1), m_pTimer(new CNetTimer(this)) {
    m_pTimer->Schedule(kRetransmitMs, 0);
}

CNetUdpConnection::~CNetUdpConnection() {
    m_pSink = nullptr;
    for (Slot& slot : m_Slots) {
        FreeSlot(slot);
    }
    delete m_pTimer;
    ReleaseTransCon();
    if (m_pAcceptor) {
        m_pAcceptor->Withdraw(this);
    }
}

void CNetUdpConnection::ReleaseTransCon() {
    ITransCon* transCon = TakeTransCon();
    if (!transCon) {
        return;
    }
    // A transport connection may be reporting to us right now: delete it after the callback.
    if (CTransConManager* manager = CTransConManager::GetInstance()) {
        manager->Release(transCon);
    } else {
        delete transCon;
    }
}

// Cuts both directions: the transport connection no longer reports here and this object no longer
// owns it, so its release falls to the caller.
ITransCon* CNetUdpConnection::TakeTransCon() {
    ITransCon* transCon = m_pTransCon;
    m_pTransCon = nullptr;
    if (transCon) {
        transCon->SetSink(nullptr);
    }
    return transCon;
}

int CNetUdpConnection::Connect(uint32_t ip, uint16_t port, int, intptr_t extra) {
    if (m_pAcceptor) {
        m_RemoteAddr.Set(ip, port);
        m_pAcceptor->Register(m_RemoteAddr, this);
        return 0;
    }
    if (!m_pTransCon) {
        return -1;
    }
    return m_pTransCon->Connect(DottedText(ip), port, reinterpret_cast<void*>(extra), kConnectorType);
}

void CNetUdpConnection::Disconnect(int reason) {
    m_bConnected = 0;
    if (m_pTransCon) {
        m_pTransCon->Disconnect(reason);
    }
    // Withdrawn and forgotten together, so a late arrival from the peer is not attached here and
    // the destructor has nothing left to withdraw.
    if (m_pAcceptor) {
        m_pAcceptor->Withdraw(this);
        m_pAcceptor = nullptr;
    }
}

// Joins two pieces behind one type byte. m_pTransCon must be set, which both callers check. The
// sum is taken in 64 bits because two lengths near the int limit would wrap and pass the size
// test.
int CNetUdpConnection::SendMessage(const uint8_t* a, int aLen, const uint8_t* b, int bLen) {
    if (aLen < 0 || bLen < 0 || (aLen && !a) || (bLen && !b) || int64_t(aLen) + bLen > kMaxPayload) {
        return -1;
    }
    const uint32_t len = uint32_t(aLen + bLen) + 1;
    CDataBlk* blk = new CDataBlk(len, kHeadRoom);
    uint8_t* p = blk->GetData();
    p[0] = MSG_DATA;
    if (aLen) {
        std::memcpy(p + 1, a, size_t(aLen));
    }
    if (bLen) {
        std::memcpy(p + 1 + aLen, b, size_t(bLen));
    }
    blk->Append(len);
    const int result = m_pTransCon->SendData(*blk);
    blk->Release();
    return result;
}

int CNetUdpConnection::SendData(const uint8_t* data, int len) {
    if (!m_bConnected || !m_pTransCon) {
        return -1;
    }
    return SendMessage(data, len, nullptr, 0);
}

int CNetUdpConnection::SendMediaData(const uint8_t* head, int headLen, const uint8_t* body, int bodyLen, int,
                                     int, int) {
    if (!m_pTransCon) {
        return -1;
    }
    return SendMessage(head, headLen, body, bodyLen);
}

void CNetUdpConnection::SendSlot(Slot& slot) {
    slot.blk->RestorePos();  // the transport connection wrote its head in front last time
    // Closes the slot to further packing: items added after a send would be missing from the copy
    // the peer may already have acknowledged.
    slot.sent = 1;
    if (m_pTransCon) {
        m_pTransCon->SendData(*slot.blk);
    }
}

void CNetUdpConnection::FreeSlot(Slot& slot) {
    if (slot.blk) {
        slot.blk->Release();
    }
    slot = Slot();
}

// The packed head is 1 type byte, 4 bytes of sequence number and 2 of item length; the plain head
// has no length, hence 7 and 5. The limit also keeps len within the 16-bit item length.
bool CNetUdpConnection::TakesReliable(const uint8_t* data, int len) const {
    // A message goes in one datagram behind both heads: a longer one could never go, and every later
    // message would wait behind it.
    const int room = kMaxDatagram - int(kHeadRoom) - (m_bPacking ? 7 : 5);
    return m_bConnected && len >= 0 && (len == 0 || data) && len <= room;
}

// Queues the message at m_nHead and sends it at once only if the ring was empty; otherwise it goes
// out when OnAck reaches its slot. One slot stays free so that head equal to tail can only mean
// empty: 500 slots hold at most 499 blocks.
int CNetUdpConnection::SendReliable(const uint8_t* data, int len) {
    if (!TakesReliable(data, len) || (m_nHead + 1) % kSlots == m_nTail) {
        return -1;
    }
    if (!m_bPacking) {
        CDataBlk* blk = new CDataBlk(uint32_t(len) + 5, kHeadRoom);
        uint8_t* p = blk->GetData();
        p[0] = MSG_RELIABLE;
        zplat::StoreBE32(p + 1, m_dwSendSeq);
        if (len) {
            std::memcpy(p + 5, data, size_t(len));
        }
        blk->Append(uint32_t(len) + 5);
        blk->SavePos();
        Slot& slot = m_Slots[m_nHead];
        FreeSlot(slot);
        slot.seq = m_dwSendSeq++;
        slot.blk = blk;
    } else {
        const int prev = (m_nHead + kSlots - 1) % kSlots;
        Slot& last = m_Slots[prev];
        // An unsent packed block takes more items while it stays within 1400 bytes. With 100 bytes
        // queued, packedLen is 107; adding 200 makes 107 + 2 + 200 = 309. The items share one
        // sequence number and one acknowledgement.
        if (last.blk && last.packable && !last.sent && last.packedLen + 2 + len <= kPackedBlockSize) {
            uint8_t* p = last.blk->GetData() + last.blk->GetLength();
            zplat::StoreBE16(p, uint16_t(len));
            if (len) {
                std::memcpy(p + 2, data, size_t(len));
            }
            last.blk->Append(uint32_t(len) + 2);
            last.blk->SavePos();
            last.packedLen = uint16_t(last.packedLen + len + 2);
            // Steps back so that the increment at the end lands on the same free slot as before.
            // The tail slot has already been sent and is never packed into, so the empty-ring test
            // below does not match here.
            m_nHead = prev;
        } else {
            // Room for later items is reserved up front; a message over 1393 bytes gets a block of
            // exactly its own size.
            const uint32_t room = uint32_t(std::max(kPackedBlockSize, len + 7));
            CDataBlk* blk = new CDataBlk(room, kHeadRoom);
            uint8_t* p = blk->GetData();
            p[0] = MSG_PACKED;
            zplat::StoreBE32(p + 1, m_dwSendSeq);
            zplat::StoreBE16(p + 5, uint16_t(len));
            if (len) {
                std::memcpy(p + 7, data, size_t(len));
            }
            blk->Append(uint32_t(len) + 7);
            blk->SavePos();
            Slot& slot = m_Slots[m_nHead];
            FreeSlot(slot);
            slot.seq = m_dwSendSeq++;
            slot.packedLen = uint16_t(len + 7);
            slot.packable = 1;
            slot.blk = blk;
        }
    }
    if (m_nTail == m_nHead) {
        SendSlot(m_Slots[m_nHead]);
        m_bRecentlySent = 1;
    }
    m_nHead = (m_nHead + 1) % kSlots;
    return 0;
}

int CNetUdpConnection::SetOption(int code, void* value) {
    return m_pTransCon ? m_pTransCon->SetOption(code, value) : -1;
}

int CNetUdpConnection::GetOption(int code, void* value) {
    return m_pTransCon ? m_pTransCon->GetOption(code, value) : -1;
}

// The acceptor erases the waiting entry before this call. The state is complete before OnConnect
// is reported, so the sink can send from inside that report.
void CNetUdpConnection::Attach(ITransCon* transCon) {
    ReleaseTransCon();
    m_pTransCon = transCon;
    transCon->SetSink(this);
    m_pAcceptor = nullptr;
    m_bConnected = 1;
    if (m_pSink) {
        m_pSink->OnConnect(0, this);
    }
}

void CNetUdpConnection::NoAnswer() {
    m_pAcceptor = nullptr;
    if (m_pSink) {
        m_pSink->OnConnect(NET_REASON_NO_ANSWER, this);
    }
}

void CNetUdpConnection::OnConnect(int reason) {
    if (reason == 0) {
        m_bConnected = 1;
    }
    if (m_pSink) {
        m_pSink->OnConnect(reason, this);
    }
}

void CNetUdpConnection::OnDisconnect(int reason) {
    m_bConnected = 0;
    if (m_pSink) {
        m_pSink->OnDisconnect(reason, this);
    }
}

void CNetUdpConnection::OnSend() {
    if (m_pSink) {
        m_pSink->OnSend(this);
    }
}

// Acknowledgements are not kept for resending: if one is lost, the peer repeats its message and
// OnReceive acknowledges the repeat as well.
void CNetUdpConnection::SendAck(uint8_t type, uint32_t seq) {
    CDataBlk* blk = new CDataBlk(5, kHeadRoom);
    blk->GetData()[0] = type;
    zplat::StoreBE32(blk->GetData() + 1, seq);
    blk->Append(5);
    if (m_pTransCon) {
        m_pTransCon->SendData(*blk);
    }
    blk->Release();
}

// Only the oldest slot is on the wire, so only its number counts. A plain reliable message draws
// two acknowledgements; the first advances the tail and the second then no longer matches.
void CNetUdpConnection::OnAck(const uint8_t* p) {
    if (m_nTail == m_nHead || m_Slots[m_nTail].seq != zplat::LoadBE32(p)) {
        return;
    }
    FreeSlot(m_Slots[m_nTail]);
    m_nTail = (m_nTail + 1) % kSlots;
    if (m_nTail != m_nHead) {
        SendSlot(m_Slots[m_nTail]);
        m_bRecentlySent = 1;
    }
}

void CNetUdpConnection::OnReceive(CDataBlk& blk) {
    const uint8_t* p = blk.GetData();
    const int len = int(blk.GetLength());
    if (!m_bConnected || len < 1) {
        return;
    }
    switch (p[0]) {
        case MSG_DATA:
            if (m_pSink) {
                m_pSink->OnReceive(p + 1, len - 1, this);
            }
            break;
        case MSG_RELIABLE: {
            if (len < 5) {
                return;
            }
            // Numbers below m_dwExpected are repeats: acknowledged again so that the sender can
            // move on, but not delivered. With 4 expected, an arriving 6 raises it to 6, is
            // delivered and leaves 7; a later 5 is only acknowledged.
            const uint32_t s = zplat::LoadBE32(p + 1);
            if (s > m_dwExpected) {
                m_dwExpected = s;  // a gap is skipped, not waited for
            }
            SendAck(MSG_ACK, s);
            SendAck(MSG_ACK_PACKING, s);
            if (s == m_dwExpected) {
                ++m_dwExpected;
                if (m_pSink) {
                    m_pSink->OnReceiveReliable(p + 5, len - 5, this);
                }
            }
            break;
        }
        case MSG_PACKED: {
            if (len < 7) {
                return;
            }
            m_bPacking = 1;
            const uint32_t s = zplat::LoadBE32(p + 1);
            if (s > m_dwExpected) {
                m_dwExpected = s;
            }
            SendAck(MSG_ACK_PACKING, s);
            if (s != m_dwExpected) {
                return;
            }
            ++m_dwExpected;
            // An item is a 2-byte length and its bytes: items of 3 and 4 bytes move pos from 5 to
            // 10 and then to 16, the end. A length running past the datagram ends the walk, as
            // does a sink that disconnects while handling an item.
            for (int pos = 5; len - pos > 2 && m_bConnected;) {
                const int itemLen = zplat::LoadBE16(p + pos);
                if (len - pos < itemLen + 2) {
                    break;
                }
                if (m_pSink) {
                    m_pSink->OnReceiveReliable(p + pos + 2, itemLen, this);
                }
                pos += itemLen + 2;
            }
            break;
        }
        case MSG_ACK_PACKING:
            m_bPacking = 1;
            [[fallthrough]];
        case MSG_ACK:
            if (len >= 5) {
                OnAck(p + 1);
            }
            break;
        default:
            break;
    }
}

// Resends the oldest message on each 1500 ms tick until it is acknowledged. The first tick after a
// fresh send only clears the flag, so the first resend comes roughly 1500 to 3000 ms after that
// send.
void CNetUdpConnection::OnTimer(int, INetTimer*) {
    if (!m_bConnected || m_nTail == m_nHead) {
        return;
    }
    if (m_bRecentlySent) {
        m_bRecentlySent = 0;
        return;
    }
    SendSlot(m_Slots[m_nTail]);
}

// ---- UDP acceptor ----

CNetUdpAcceptor::CNetUdpAcceptor(INetAcceptorSink* sink, int media)
    : m_pSink(sink),
      m_bMedia(media),
      m_pTransConAcceptor(new CTransConUdpAcceptor(this, 1)),
      m_pTimer(new CNetTimer(this)) {
    if (m_pTransConAcceptor->Init() != 0) {
        delete m_pTransConAcceptor;
        m_pTransConAcceptor = nullptr;
    }
    m_pTimer->Schedule(kProbeMs, 0);
}

CNetUdpAcceptor::~CNetUdpAcceptor() {
    // The timer goes first so that no tick runs during the teardown. The waiting connections must
    // then forget this acceptor, or their destructors would call Withdraw on a deleted object.
    delete m_pTimer;
    for (Waiting& w : m_Waiting) {
        if (w.con) {
            w.con->ForgetAcceptor();
        }
    }
    delete m_pTransConAcceptor;
}

int CNetUdpAcceptor::Open(uint16_t port, uint32_t ip) {
    return m_pTransConAcceptor ? m_pTransConAcceptor->Listen(DottedText(ip), port, 0) : -1;
}

int CNetUdpAcceptor::Close() {
    return m_pTransConAcceptor ? m_pTransConAcceptor->StopListen(0) : -1;
}

void CNetUdpAcceptor::SendProbe(const CInetAddr& peer) {
    if (!m_pTransConAcceptor) {
        return;
    }
    const uint32_t size = CTransConPduUdpBase::kHeadSize + 6;
    CDataBlk* blk = new CDataBlk(size, 0);
    T120_Byte_Stream os(blk->GetData(), 0, size);
    CTransConPduUdpBase head(CTransConPduBase::ConReverse, 0, 0, 0);
    head.Encode(os);
    os << peer.GetIP() << peer.GetPort();
    blk->Append(size);
    m_pTransConAcceptor->SendTo(*blk, peer);
    blk->Release();
}

// Starts the wait for a peer. An entry emptied by Withdraw is reused if no tick has erased it yet;
// one that still has a connection is left alone, so the first to register for an address keeps it.
void CNetUdpAcceptor::Register(const CInetAddr& peer, CNetUdpConnection* con) {
    if (m_pTransConAcceptor) {
        m_pTransConAcceptor->DropPeer(peer);
    }
    auto it =
        std::find_if(m_Waiting.begin(), m_Waiting.end(), [&](const Waiting& w) { return w.peer == peer; });
    if (it == m_Waiting.end()) {
        m_Waiting.push_front({peer, kProbeTicks, con});
        it = m_Waiting.begin();
    } else if (it->con) {
        return;
    } else {
        it->con = con;
    }
    it->count = kProbeTicks;
    SendProbe(peer);
    SendProbe(peer);
}

void CNetUdpAcceptor::Withdraw(CNetUdpConnection* con) {
    for (Waiting& w : m_Waiting) {
        if (w.con == con) {
            w.con = nullptr;
        }
    }
}

// With count at 40, ticks 1 to 39 each send a probe and tick 40 ends the wait without one. With
// the two from Register that makes 41 probes over about 40 seconds.
void CNetUdpAcceptor::OnTimer(int, INetTimer*) {
    std::vector<CNetUdpConnection*> expired;
    for (auto it = m_Waiting.begin(); it != m_Waiting.end();) {
        if (it->con && it->count > 0) {
            if (it->count > 1) {
                SendProbe(it->peer);
            }
            --it->count;
        }
        if (it->count == 0 || !it->con) {
            if (it->con) {
                expired.push_back(it->con);
            }
            it = m_Waiting.erase(it);
        } else {
            ++it;
        }
    }
    // Told after the walk: a connection may be released from inside its report.
    for (CNetUdpConnection* con : expired) {
        con->NoAnswer();
    }
}

int CNetUdpAcceptor::OnAccept(ITransCon* transCon) {
    CInetAddr* remote = nullptr;
    if (transCon->GetOption(0x32005, &remote) == 0 && remote) {
        for (auto it = m_Waiting.begin(); it != m_Waiting.end(); ++it) {
            if (it->con && it->peer == *remote) {
                CNetUdpConnection* con = it->con;
                // Erased before Attach, because the report to the sink may lead back into Register
                // or Withdraw while the list is in use.
                m_Waiting.erase(it);
                con->Attach(transCon);
                return 0;
            }
        }
    }
    auto* con = new CNetUdpConnection(transCon);
    transCon->SetSink(con);
    if (!m_pSink) {
        con->TakeTransCon();  // left without a sink: the transport connection disposes of itself
        delete con;
        return 0;
    }
    if (!m_bMedia) {
        NetworkRegistry::Count(kCounterUdpCon, 1);
    }
    return m_pSink->OnAccept(con, this);
}

// ---- bare UDP socket ----

CNetRawUdpConnection::CNetRawUdpConnection(INetConnectionSink* sink, uint32_t localIp, uint16_t localPort)
    : m_pSink(sink), m_Socket(this) {
    CInetAddr local;
    local.Set(localIp, localPort);
    m_bBound = m_Socket.Listen(local, CClientSocketUDP::kMaxBuffer) == 0;
}

CNetRawUdpConnection::~CNetRawUdpConnection() {
    m_pSink = nullptr;
    m_Socket.Close();
}

// Only records the destination for SendData; nothing is sent, so a result of 0 says nothing about
// the peer.
int CNetRawUdpConnection::Connect(uint32_t ip, uint16_t port, int, intptr_t) {
    if (!m_bBound) {
        return 6;
    }
    m_dwRemoteIp = ip;
    m_wRemotePort = port;
    return 0;
}

void CNetRawUdpConnection::Disconnect(int) {
    m_Socket.Close();
    m_dwRemoteIp = 0;
    m_wRemotePort = 0;
}

int CNetRawUdpConnection::SendData(const uint8_t* data, int len) {
    if (m_dwRemoteIp == 0 && m_wRemotePort == 0) {
        return -1;
    }
    return SendTo(data, len, m_dwRemoteIp, m_wRemotePort);
}

int CNetRawUdpConnection::SendTo(const uint8_t* data, int len, uint32_t ip, uint16_t port) {
    if (len < 0 || len > CNetUdpConnection::kMaxPayload || (len && !data)) {
        return -1;
    }
    CDataBlk* blk = new CDataBlk(uint32_t(len), 0);
    if (len) {
        std::memcpy(blk->GetData(), data, size_t(len));
    }
    blk->Append(uint32_t(len));
    CInetAddr to;
    to.Set(ip, port);
    const int result = m_Socket.SendTo(*blk, to);
    blk->Release();
    return result;
}

int CNetRawUdpConnection::GetOption(int code, void* value) {
    if (!value || m_Socket.GetHandle() == CM_INVALID_HANDLE) {
        return -1;
    }
    switch (code) {
        case NET_OPT_RAW_UDP:
            *static_cast<int*>(value) = 1;
            return 0;
        case NET_OPT_HANDLE:
            *static_cast<int*>(value) = m_Socket.GetHandle();
            return 0;
        case NET_OPT_LOCAL_ADDR:
            return m_Socket.GetSocket().GetLocalAddr(*static_cast<CInetAddr*>(value));
        // Hands out a pointer into this object: it is valid only as long as the connection, and
        // the address behind it changes with the next datagram.
        case NET_OPT_PEER_ADDR:
            *static_cast<CInetAddr**>(value) = &m_LastSender;
            return 0;
        default:
            return -1;
    }
}

void CNetRawUdpConnection::OnReceive(CDataBlk& blk, const CInetAddr& from) {
    // Stored before the report so that the sink can ask through NET_OPT_PEER_ADDR who sent this
    // datagram.
    m_LastSender = from;
    if (m_pSink) {
        m_pSink->OnReceive(blk.GetData(), int(blk.GetLength()), this);
    }
}

void CNetRawUdpConnection::OnClose(int error) {
    if (m_pSink) {
        m_pSink->OnDisconnect(error, this);
    }
}
