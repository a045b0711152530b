/*
 * Adds flow control for video on top of a UDP connection, which it owns and whose sink it is.
 * Video frames leave through an FCSender made when first needed; other data goes out directly
 * behind eight zero bytes. Incoming datagrams are sorted by their first byte: pieces and stamps go
 * to the receiver, NACKs and resets to the sender. Reliable messages wait while the receiver still
 * holds media, and PassHeld releases them in order after a piece, a timer turn or a reset. The
 * acceptor wraps each accepted connection in this layer and then in a jitter buffer.
 */
#include "network/NetUdpFCCon.h"

#include <cstring>
#include <vector>

#include "network/NetMediaCon.h"
#include "network/NetTimer.h"
#include "network/NetUdpCon.h"
#include "network/NetworkRegistry.h"
#include "platform/clock.h"

namespace {
constexpr int kVideo = 2;
constexpr int kAppHead = 8;
constexpr uint32_t kReceiverTurnMs = 100;  // a third of the shortest NACK spacing

// What the mode datagram tells the peer and whether lost pieces are asked for, by play mode: the
// control's build asks in every mode and counts play mode 1 among the plain ones.
#if defined(ZELK_NETWORK_IN_CONTROL)
uint8_t ModeByte(int playMode) {
    return playMode <= 1 ? 1 : 2;
}
int NackSwitch(int) {
    return 1;
}
#else
uint8_t ModeByte(int playMode) {
    return playMode == 0 ? 1 : 2;
}
int NackSwitch(int playMode) {
    return playMode != 0;
}
#endif
}  // namespace

CNetUdpFCCon::CNetUdpFCCon(CNetUdpConnection* udp)
    : m_pReceiver(std::make_unique<FCReceiver>()), m_pUdp(udp), m_pTimer(std::make_unique<CNetTimer>(this)) {
    m_pUdp->SetSink(this);
    m_pTimer->Schedule(kReceiverTurnMs, 0);
}

CNetUdpFCCon::~CNetUdpFCCon() {
    // With the timer cancelled and the sink cleared, nothing is reported during the teardown. The
    // sender has to go before the connection it sends through.
    m_pTimer->Cancel();
    m_pSink = nullptr;
    m_pSender.reset();
    delete m_pUdp;
}

int CNetUdpFCCon::Connect(uint32_t ip, uint16_t port, int connectType, intptr_t extra) {
    return m_pUdp->Connect(ip, port, connectType, extra);
}

void CNetUdpFCCon::Disconnect(int reason) {
    m_pUdp->Disconnect(reason);
    m_pSender.reset();
}

int CNetUdpFCCon::SendData(const uint8_t* data, int len) {
    if (len < 0 || (len && !data) || len > CNetUdpConnection::kMaxPayload - kAppHead) {
        return -1;
    }
    // OnReceive strips these eight bytes on the far side: a payload of 100 bytes travels as 108.
    // An empty payload is sent but not handed up there, since at least nine bytes are required.
    std::vector<uint8_t> msg(size_t(len) + kAppHead, 0);
    if (len) {
        std::memcpy(msg.data() + kAppHead, data, size_t(len));
    }
    return m_pUdp->SendData(msg.data(), int(msg.size()));
}

int CNetUdpFCCon::SendReliable(const uint8_t* data, int len) {
    // Only a message the connection takes is held behind the media, lest it block those after it.
    if (m_pSender && m_pUdp->TakesReliable(data, len)) {
        return m_pSender->SendReliable(m_pUdp, data, len);
    }
    // A message the connection refuses also comes here, which gives the caller its -1.
    return m_pUdp->SendReliable(data, len);
}

int CNetUdpFCCon::SendTo(const uint8_t* data, int len, uint32_t ip, uint16_t port) {
    return m_pUdp->SendTo(data, len, ip, port);
}

int CNetUdpFCCon::SendMediaData(const uint8_t* head, int headLen, const uint8_t* body, int bodyLen,
                                int mediaKind, int frameClass, int frameNo) {
    if (!head || !body || headLen < 0 || bodyLen < 0) {
        return -1;
    }
    // Only the low byte tells the kind. Anything but video bypasses the sender and is framed as in
    // SendData; the 64-bit sum keeps two large lengths from wrapping.
    if ((mediaKind & 0xff) != kVideo) {
        if (int64_t(headLen) + bodyLen > CNetUdpConnection::kMaxPayload - kAppHead) {
            return -1;
        }
        std::vector<uint8_t> msg(kAppHead, 0);
        msg.insert(msg.end(), head, head + headLen);
        msg.insert(msg.end(), body, body + bodyLen);
        return m_pUdp->SendData(msg.data(), int(msg.size()));
    }
    if (bodyLen <= 0) {
        return -1;
    }
    if (!m_pSender) {
        m_pSender = std::make_unique<FCSender>();
    }
    return m_pSender->SendFrame(m_pUdp, head, headLen, body, bodyLen, frameClass, frameNo);
}

void CNetUdpFCCon::SendType(uint8_t type) {
    m_pUdp->SendData(&type, 1);
}

void CNetUdpFCCon::SendMode() {
    const uint8_t d[2] = {fc::kMode, ModeByte(m_nPlayMode)};
    m_pUdp->SendData(d, 2);
    // Plain data is neither acknowledged nor resent, so the second copy covers the loss of one.
    m_pUdp->SendData(d, 2);
}

int CNetUdpFCCon::SetOption(int code, void* value) {
    switch (code) {
        case NET_OPT_FC_RATE:
            if (!value) {
                return -1;
            }
            m_dwRate = *static_cast<uint32_t*>(value);
            if (!m_pSender) {
                m_pSender = std::make_unique<FCSender>();
            }
            // The sender gets an eighth of the option's value: 800000 becomes 100000. It is
            // created above if need be, so a rate set before the first frame is not lost.
            m_pSender->SetBaseRate(m_dwRate / 8);
            return 0;
        case NET_OPT_FC_RESET:
            // A receiver that has taken no media since it was made or last reset holds nothing to
            // drop, while a sender told of a reset waits for its next key frame: passing the reset
            // on would cut the start of a stream asked for just before it.
            if (!m_bTaken) {
                return 0;
            }
            m_bTaken = false;
            if (m_pReceiver) {
                SendType(fc::kReset);
            }
            m_pReceiver = std::make_unique<FCReceiver>();
            // The new receiver knows nothing of the play mode, so its switch is set again before a
            // piece can reach it.
            m_pReceiver->SetNackSwitch(NackSwitch(m_nPlayMode));
            SendType(fc::kReset);
            SendMode();
            PassHeld();  // what they waited for is gone
            return 0;
        case NET_OPT_FC_PLAYMODE:
            if (!value) {
                return -1;
            }
            m_nPlayMode = *static_cast<int*>(value) & 0xff;
            m_pReceiver->SetNackSwitch(NackSwitch(m_nPlayMode));
            SendMode();
            return 0;
        case NET_OPT_FC_RESTART_RATE:
            if (m_pSender) {
                m_pSender->Reset();
            }
            return 0;
        default:
            return m_pUdp->SetOption(code, value);
    }
}

int CNetUdpFCCon::GetOption(int code, void* value) {
    if (code == NET_OPT_FC_DELAY) {
        uint32_t delay = 0;
        const int result = m_pReceiver->GetDelay(delay);
        if (value) {
            *static_cast<int*>(value) = int(delay);
        }
        return result;
    }
    return m_pUdp->GetOption(code, value);
}

void CNetUdpFCCon::OnConnect(int result, INetConnection*) {
    if (m_pSink) {
        m_pSink->OnConnect(result, this);
    }
}

void CNetUdpFCCon::OnDisconnect(int reason, INetConnection*) {
    m_pSender.reset();
    if (m_pSink) {
        m_pSink->OnDisconnect(reason, this);
    }
}

void CNetUdpFCCon::OnSend(INetConnection*) {
    if (m_pSink) {
        m_pSink->OnSend(this);
    }
}

// A message never overtakes the media sent before it: a frame still waiting for a resend would be
// cut off by the message that ends its stream.
int CNetUdpFCCon::OnReceiveReliable(const uint8_t* data, int len, INetConnection*) {
    // The queue is tested too: once one message waits, later ones must line up behind it even if
    // the receiver has since run empty.
    if (m_Held.empty() && !m_pReceiver->Holds()) {
        return m_pSink ? m_pSink->OnReceiveReliable(data, len, this) : 0;
    }
    m_Held.push_back({timeGetTime(), std::vector<uint8_t>(data, data + len)});
    return 0;
}

// Messages lie in order of arrival, so testing the front is enough. It goes once the receiver
// holds nothing or once it has waited GetGiveUpMs, so media that never completes cannot hold it
// back for good.
void CNetUdpFCCon::PassHeld() {
    while (!m_Held.empty() && (!m_pReceiver->Holds() ||
                               timeGetTime() - m_Held.front().arrival >= m_pReceiver->GetGiveUpMs())) {
        // Taken off the queue before the sink is called, because a sink that sets NET_OPT_FC_RESET
        // from inside the call re-enters PassHeld.
        const Held held = std::move(m_Held.front());
        m_Held.pop_front();
        if (m_pSink) {
            m_pSink->OnReceiveReliable(held.bytes.data(), int(held.bytes.size()), this);
        }
    }
}

void CNetUdpFCCon::OnReceive(const uint8_t* data, int len, INetConnection*) {
    if (!data || len < 1) {
        return;
    }
    switch (data[0]) {
        case fc::kPiece:
        case fc::kLongPiece: {
            m_bTaken = true;
            const int n = m_pReceiver->ReceivePiece(data, len, m_pUdp);
            if (m_pSink) {
                if (n > 0) {
                    m_pSink->OnReceive(FCReceiver::ReassemblyBuffer(), n, this);
                } else {
                    // A piece that yields no block is still reported, as null and 0, so the sink
                    // must accept an empty call.
                    m_pSink->OnReceive(nullptr, 0, this);
                }
            }
            PassHeld();
            break;
        }
        case fc::kNack:
            if (m_pSender) {
                m_pSender->OnNack(data, len);
            }
            break;
        case fc::kStamp:
            m_pReceiver->DelaySample(data, len);
            break;
        case fc::kMode:
            break;
        case fc::kReset:
            if (m_pSender) {
                m_pSender->Reset();
            }
            break;
        default:
            m_bTaken = true;
            if (len >= kAppHead + 1 && m_pSink) {
                m_pSink->OnReceive(data + kAppHead, len - kAppHead, this);
            }
            break;
    }
}

// Hands up blocks that become ready without a new datagram, each before Deliver is asked for the
// next. PassHeld then runs even when no more media arrives, which is what lets a held message
// reach its time limit.
void CNetUdpFCCon::OnTimer(int, INetTimer*) {
    // Bounded: each block is handed up once.
    for (int n = m_pReceiver->Turn(m_pUdp); n > 0 && m_pSink; n = m_pReceiver->Deliver()) {
        m_pSink->OnReceive(FCReceiver::ReassemblyBuffer(), n, this);
    }
    PassHeld();
}

// ---- UDP media acceptor ----

CNetUdpFCApt::CNetUdpFCApt(INetAcceptorSink* sink)
    : m_pSink(sink), m_pAcceptor(new CNetUdpAcceptor(this, 1)) {}

CNetUdpFCApt::~CNetUdpFCApt() {
    delete m_pAcceptor;
}

int CNetUdpFCApt::Open(uint16_t port, uint32_t ip) {
    return m_pAcceptor->Open(port, ip);
}

int CNetUdpFCApt::Close() {
    return m_pAcceptor->Close();
}

int CNetUdpFCApt::OnAccept(INetConnection* con, INetAcceptor*) {
    // The cast holds because CNetUdpAcceptor::OnAccept passes a CNetUdpConnection each time it
    // calls this sink.
    auto* fcCon = new CNetUdpFCCon(static_cast<CNetUdpConnection*>(con));
    auto* jitter = new CNetJitterBufferCon(nullptr, fcCon);
    fcCon->SetSink(jitter);
    if (!m_pSink) {
        delete jitter;
        return 0;
    }
    // The inner acceptor was made with media set to 1 and leaves its own counter alone, so the
    // connection is counted once, here.
    NetworkRegistry::Count(kCounterUdpMediaCon, 1);
    return m_pSink->OnAccept(jitter, this);
}
