#include "network/NetMediaCon.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "network/NetTcpCon.h"
#include "network/NetTimer.h"
#include "network/NetworkRegistry.h"
#include "platform/byteorder.h"
#include "platform/clock.h"

namespace {

constexpr int kKindAudio = 1;
constexpr int kKindVideo = 2;
constexpr uint8_t kFramePrefix = 0xF1;
constexpr int kFramePrefixLen = 4;
// How much a queue may hold before it lets go at once, and how long a starting video waits: the
// control plays closer to live than the program.
#if defined(ZELK_NETWORK_IN_CONTROL)
constexpr size_t kReleaseAtOnceItems = 100;
constexpr uint32_t kReleaseAtOnceMs = 5000;
// A stamp this far past the last picture shown is a jump in the stream, not a pace to keep.
constexpr int64_t kReleaseAtOnceStampMs = 1500;
uint32_t FirstVideoHeldMs(int playMode) {
    return playMode == 4 ? 500 : playMode == 2 ? 200 : 100;
}
#else
constexpr size_t kReleaseAtOnceItems = 300;
constexpr uint32_t kReleaseAtOnceMs = 10000;
constexpr int64_t kReleaseAtOnceStampMs = INT64_MAX;
uint32_t FirstVideoHeldMs(int playMode) {
    return playMode == 4 ? 2000 : playMode == 2 ? 1000 : 0;
}
#endif
// Items of up to a megabyte each: the item count alone would let one connection hold 300 MiB.
constexpr size_t kReleaseAtOnceBytes = 16u << 20;
constexpr size_t kAudioAloneHeld = 100;

// Milliseconds from b to a; negative when a is older.
int64_t StampDiff(uint32_t aSec, uint16_t aMs, uint32_t bSec, uint16_t bMs) {
    return (int64_t(aSec) - int64_t(bSec)) * 1000 + int64_t(aMs) - int64_t(bMs);
}

uint32_t Elapsed(uint32_t now, uint32_t then) {
    return now >= then ? now - then : now - then - 1;
}

}  // namespace

CNetJitterBufferCon::CNetJitterBufferCon(INetConnectionSink* sink, INetConnection* inner)
    : m_pSink(sink), m_pInner(inner), m_pTimer(new CNetTimer(this)) {
    PaceTick();
}

CNetJitterBufferCon::~CNetJitterBufferCon() {
    m_pSink = nullptr;
    delete m_pInner;
    m_pTimer->Cancel();
    delete m_pTimer;
}

int CNetJitterBufferCon::Connect(uint32_t ip, uint16_t port, int connectType, intptr_t extra) {
    return m_pInner->Connect(ip, port, connectType, extra);
}

void CNetJitterBufferCon::Disconnect(int reason) {
    Reset();
    m_pInner->Disconnect(reason);
}

int CNetJitterBufferCon::SendData(const uint8_t* data, int len) {
    if (len < 0 || (len && !data) || len >= CNetTcpConnection::kMaxPayload) {
        return -1;
    }
    std::vector<uint8_t> msg(size_t(len) + 1, 0);
    if (len) {
        std::memcpy(msg.data() + 1, data, size_t(len));
    }
    return m_pInner->SendData(msg.data(), len + 1);
}

int CNetJitterBufferCon::SendReliable(const uint8_t* data, int len) {
    return m_pInner->SendReliable(data, len);
}

int CNetJitterBufferCon::SendMediaData(const uint8_t* head, int headLen, const uint8_t* body, int bodyLen,
                                       int mediaKind, int frameClass, int frameNo) {
    const int kind = mediaKind & 0xff;
    if ((kind != kKindAudio && kind != kKindVideo) || headLen < 0 || (headLen && !head)) {
        return -1;
    }
    const uint32_t now = timeGetTime();
    const uint32_t sec = now / 1000;
    const uint16_t ms = uint16_t(now % 1000);
    std::vector<uint8_t> stamped(size_t(headLen) + 1 + kStampLen);
    stamped[0] = uint8_t(kind);
    zplat::StoreBE32(stamped.data() + 1, sec);
    zplat::StoreBE16(stamped.data() + 5, ms);
    if (headLen) {
        std::memcpy(stamped.data() + 7, head, size_t(headLen));
    }
    return m_pInner->SendMediaData(stamped.data(), int(stamped.size()), body, bodyLen, mediaKind, frameClass,
                                   frameNo);
}

int CNetJitterBufferCon::SendTo(const uint8_t* data, int len, uint32_t ip, uint16_t port) {
    return m_pInner->SendTo(data, len, ip, port);
}

int CNetJitterBufferCon::SetOption(int code, void* value) {
    if (code == NET_OPT_FC_RESET) {
        Reset();
    } else if (code == NET_OPT_FC_PLAYMODE && value) {
        const int v = *static_cast<int*>(value);
        const int mode = v & 0xff;
        const int flag = ((v >> 8) & 0xff) != 0 ? 1 : 0;
        if (mode == 0) {
            if (m_nPlayMode != 0) {
                Reset();
            }
            m_nPlayMode = 0;
            m_bAudioOwnClock = 0;
        } else {
            const int newMode = (mode == 1 || mode == 2 || mode == 4) ? mode : 1;
            if (m_nPlayMode == 0 || m_bAudioOwnClock != flag) {
                Reset();
            }
            m_nPlayMode = newMode;
            m_bAudioOwnClock = flag;
        }
    }
    return m_pInner->SetOption(code, value);
}

int CNetJitterBufferCon::GetOption(int code, void* value) {
    return m_pInner->GetOption(code, value);
}

int CNetJitterBufferCon::GetType() {
    return m_pInner->GetType();
}

void CNetJitterBufferCon::OnConnect(int result, INetConnection*) {
    if (m_pSink) {
        m_pSink->OnConnect(result, this);
    }
}

void CNetJitterBufferCon::OnDisconnect(int reason, INetConnection*) {
    if (m_pSink) {
        m_pSink->OnDisconnect(reason, this);
    }
}

void CNetJitterBufferCon::OnSend(INetConnection*) {
    if (m_pSink) {
        m_pSink->OnSend(this);
    }
}

int CNetJitterBufferCon::OnReceiveReliable(const uint8_t* data, int len, INetConnection*) {
    ReleaseWaiting();
    PaceTick();
    return m_pSink ? m_pSink->OnReceiveReliable(data, len, this) : 0;
}

void CNetJitterBufferCon::OnReceive(const uint8_t* data, int len, INetConnection*) {
    if (data && len > 0) {
        bool keep = true;
        if (data[0] == kFramePrefix) {
            keep = len >= kFramePrefixLen + 1;
            data += kFramePrefixLen;
            len -= kFramePrefixLen;
        }
        if (keep && (data[0] == kKindAudio || data[0] == kKindVideo)) {
            if (len >= 1 + kStampLen) {
                if (m_bDelayKnown) {
                    Enqueue(data[0] == kKindAudio ? m_Audio : m_Video, data, len);
                } else if (m_pSink) {
                    m_pSink->OnReceive(data + 1 + kStampLen, len - 1 - kStampLen, this);
                }
            }
        } else if (keep && m_pSink) {
            ReleaseWaiting();
            m_pSink->OnReceive(data + 1, len - 1, this);
        }
    }
    ReleaseStep();
    KeepBorrowed();
    PaceTick();
}

void CNetJitterBufferCon::OnTimer(int, INetTimer*) {
    if (!m_bDelayKnown) {
        int delay = 0;
        // 1 means the delay is not known yet; a refusal or a value ends the query.
        if (m_pInner->GetOption(NET_OPT_FC_DELAY, &delay) != 1) {
            m_bDelayKnown = 1;
        }
    }
    ReleaseStep();
    PaceTick();
}

void CNetJitterBufferCon::Reset() {
    m_Audio = Queue();
    m_Video = Queue();
    m_bDelayKnown = 0;
    PaceTick();
}

// An idle connection's thread is not woken 50 times a second: the tick stops once the delay is
// known and both queues are empty, and media arriving starts it again.
void CNetJitterBufferCon::PaceTick() {
    const bool needed = !m_bDelayKnown || !m_Audio.items.empty() || !m_Video.items.empty();
    if (needed == m_bTicking) {
        return;
    }
    m_bTicking = needed;
    if (needed) {
        m_pTimer->Schedule(kTickMs, 0);
    } else {
        m_pTimer->Cancel();
    }
}

void CNetJitterBufferCon::Enqueue(Queue& q, const uint8_t* p, int len) {
    Item item;
    item.stamp.sec = zplat::LoadBE32(p + 1);
    item.stamp.ms = zplat::LoadBE16(p + 5);
    item.arrival = timeGetTime();
    // Most media goes out before this call returns: it is copied only if it is still held then.
    item.borrowed = p + 1 + kStampLen;
    item.borrowedLength = size_t(len - 1 - kStampLen);
    q.bytes += item.borrowedLength;
    if (q.items.empty()) {
        item.interval = 30;
    } else {
        const Stamp& last = q.items.back().stamp;
        const int64_t d = StampDiff(item.stamp.sec, item.stamp.ms, last.sec, last.ms);
        int64_t interval = d >= 0 ? d : int64_t(q.duration / q.items.size());
        if (interval == 0) {
            interval = 10;
        } else if (interval > 999) {
            interval = 1000;
        }
        item.interval = uint32_t(interval);
    }
    q.duration += item.interval;
    q.items.push_back(std::move(item));
}

void CNetJitterBufferCon::KeepBorrowed() {
    // Only the newest items can be borrowed: a nested call has already copied older ones.
    for (Queue* q : {&m_Audio, &m_Video}) {
        for (auto it = q->items.rbegin(); it != q->items.rend() && it->borrowed; ++it) {
            // A key frame's storage taken up by the small frames after it would go round the
            // queue and be kept by every frame held, whatever each holds.
            if (m_spare.capacity() <= 2 * it->borrowedLength) {
                it->payload.swap(m_spare);
            }
            it->payload.assign(it->borrowed, it->borrowed + it->borrowedLength);
            it->borrowed = nullptr;
        }
    }
}

void CNetJitterBufferCon::ReleaseHead(Queue& q, uint32_t now) {
    Item item = std::move(q.items.front());
    q.items.pop_front();
    q.duration -= std::min(q.duration, item.interval);
    q.bytes -= item.borrowedLength;
    q.lastStamp = item.stamp;
    q.lastRelease = now == 0 ? 0xffffffffu : now;
    if (m_pSink) {
        const bool borrowed = item.borrowed != nullptr;
        m_pSink->OnReceive(borrowed ? item.borrowed : item.payload.data(),
                           int(borrowed ? item.borrowedLength : item.payload.size()), this);
    }
    // Most video waits a tick here: its copy's storage serves the next one instead of the heap.
    if (item.payload.capacity() != 0) {
        m_spare.swap(item.payload);
    }
}

size_t CNetJitterBufferCon::GetHeldStorage() const {
    size_t total = m_spare.capacity();
    for (const Queue* q : {&m_Audio, &m_Video}) {
        for (const Item& item : q->items) {
            total += item.payload.capacity();
        }
    }
    return total;
}

// A message never overtakes the media sent before it: what the queues still hold goes out first,
// oldest stamp first, so a playback's end does not cut off the second of media still held.
void CNetJitterBufferCon::ReleaseWaiting() {
    const uint32_t now = timeGetTime();
    // A sink may reset the queues from inside a release: look again every round.
    for (size_t round = 0; round < kReleaseAtOnceItems * 4; ++round) {
        const bool video = !m_Video.items.empty();
        const bool audio = !m_Audio.items.empty();
        if (!video && !audio) {
            break;
        }
        bool videoFirst = video;
        if (video && audio) {
            const Stamp& v = m_Video.items.front().stamp;
            const Stamp& a = m_Audio.items.front().stamp;
            videoFirst = StampDiff(v.sec, v.ms, a.sec, a.ms) <= 0;
        }
        ReleaseHead(videoFirst ? m_Video : m_Audio, now);
    }
    if (m_Video.items.empty()) {
        m_Video.started = false;
        m_Video.credit = 0;
    }
}

void CNetJitterBufferCon::ReleaseStep() {
    const uint32_t now = timeGetTime();
    ReleaseVideo(now);
    ReleaseAudio(now);
}

#if defined(ZELK_NETWORK_IN_CONTROL)
int CNetJitterBufferCon::SpeedUpFactor() const {
    // Half-second and ten-item steps, by whichever of the queued time and count is further along.
    static constexpr int kSteps[] = {100, 102, 105, 110, 115, 120, 130, 140, 150};
    constexpr size_t kLast = std::size(kSteps) - 1;
    const size_t byTime = std::min<size_t>(m_Video.duration / 500, kLast + 1);
    const size_t byCount = std::min<size_t>(m_Video.items.size() / 10, kLast + 1);
    const size_t step = std::max(byTime, byCount);
    return kSteps[step == 0 ? 0 : step - 1];
}
#else
int CNetJitterBufferCon::SpeedUpFactor() const {
    const uint32_t s = m_Video.duration;
    if (s >= 10000) {
        return 150;
    }
    if (s >= 8000) {
        return 140;
    }
    if (s >= 6000) {
        return 130;  // continues the run between 120 and 140
    }
    if (s >= 5000) {
        return 120;
    }
    if (s >= 4000) {
        return m_nPlayMode == 4 ? 105 : 110;
    }
    if (s >= 3000) {
        return m_nPlayMode == 4 ? 102 : 105;
    }
    if (s >= 2000) {
        return m_nPlayMode == 4 ? 100 : m_nPlayMode == 2 ? 102 : 105;
    }
    if (s >= 1000) {
        return m_nPlayMode == 4 || m_nPlayMode == 2 ? 100 : 102;
    }
    return 100;
}
#endif

bool CNetJitterBufferCon::Overfull(const Queue& q) {
    return q.items.size() >= kReleaseAtOnceItems || q.duration >= kReleaseAtOnceMs ||
           q.bytes >= kReleaseAtOnceBytes;
}

bool CNetJitterBufferCon::VideoMayRelease(uint32_t now, bool again) {
    Queue& q = m_Video;
    if (m_nPlayMode == 0 || Overfull(q)) {
        q.credit = 0;
        return true;
    }
    const uint32_t e = Elapsed(now, q.lastRelease);
    bool justStarted = false;
    if (!q.started) {
        if (q.duration < FirstVideoHeldMs(m_nPlayMode)) {
            if (e < 1000) {
                return false;
            }
            q.credit = 1000;
            return true;
        }
        q.started = true;
        q.credit = 0;
        justStarted = true;
    }
    const Item& head = q.items.front();
    int64_t d = StampDiff(head.stamp.sec, head.stamp.ms, q.lastStamp.sec, q.lastStamp.ms);
    if (d < 0) {
        return e != 0;
    }
    if (d == 0 || d >= kReleaseAtOnceStampMs) {
        return true;
    }
    d = std::min<int64_t>(d, 1000);
    // A further head in the same step is judged by the lateness carried on from the one before:
    // taken as no time at all, it let a step out one item at most, and a stream arriving in
    // bursts at more frames a second than the steps could follow fell further behind for good.
    const int64_t ee = again ? q.credit : e;
    const int64_t credit = again ? 0 : q.credit;
    if (ee < 1000 && ee < d) {
        if (ee == 0 || d >= ee + 100 || (ee >= 60 && d >= ee + ee / 2) || (ee > 4 && d >= 2 * ee)) {
            return false;
        }
        if ((ee + credit < d || (ee + 5 < d && ee + ee / 2 < d)) && ee < d * 100 / SpeedUpFactor()) {
            return false;
        }
    }
    q.credit = justStarted ? 0 : int32_t(std::max<int64_t>(0, credit + ee - d));
    return true;
}

void CNetJitterBufferCon::ReleaseVideo(uint32_t now) {
    Queue& q = m_Video;
    if (q.items.empty()) {
        return;
    }
    if (q.lastRelease == 0) {
        ReleaseHead(q, now);
        if (m_Video.items.empty()) {
            m_Video.started = false;
        }
        m_Video.credit = 0;
        return;
    }
    // A sink may reset the queues from inside a release: look again every round.
    for (size_t round = 0; round < kReleaseAtOnceItems * 2 && !m_Video.items.empty(); ++round) {
        if (!VideoMayRelease(now, round != 0)) {
            return;
        }
        ReleaseHead(m_Video, now);
    }
    if (m_Video.items.empty()) {
        m_Video.started = false;
        m_Video.credit = 0;
    }
}

bool CNetJitterBufferCon::AudioMayRelease(uint32_t now) {
    Queue& q = m_Audio;
    if (m_nPlayMode == 0 || Overfull(q)) {
        q.credit = 0;
        return true;
    }
    const Item& head = q.items.front();
    if (!m_bAudioOwnClock) {
        if (m_Video.lastRelease != 0) {
            const int64_t x =
                StampDiff(head.stamp.sec, head.stamp.ms, m_Video.lastStamp.sec, m_Video.lastStamp.ms);
            if (x > 0 && int64_t(Elapsed(now, m_Video.lastRelease)) < x) {
                return false;
            }
        }
        q.credit = 0;
        return true;
    }
    if (q.duration >= 1000) {
        q.credit = 0;
        return true;
    }
    const int64_t c = Elapsed(now, q.lastRelease);
    int64_t d = StampDiff(head.stamp.sec, head.stamp.ms, q.lastStamp.sec, q.lastStamp.ms);
    if (d < 0) {
        return c != 0;
    }
    if (d > 0) {
        d = std::min<int64_t>(d, 1000);
        if (c + q.credit < d) {
            return false;
        }
    }
    q.credit = int32_t(std::max<int64_t>(0, q.credit + c - d));
    return true;
}

void CNetJitterBufferCon::ReleaseAudio(uint32_t now) {
    if (m_Audio.items.empty()) {
        return;
    }
    if (!m_bAudioOwnClock && m_Video.lastRelease == 0) {
        // Audio waits for the video it follows; only a long backlog goes out.
        while (m_Audio.items.size() >= kAudioAloneHeld || m_Audio.bytes >= kReleaseAtOnceBytes) {
            ReleaseHead(m_Audio, now);
        }
        return;
    }
    if (m_Audio.lastRelease == 0) {
        ReleaseHead(m_Audio, now);
        if (m_Audio.items.empty()) {
            m_Audio.credit = 0;
        }
        return;
    }
    for (size_t round = 0; round < kReleaseAtOnceItems * 2 && !m_Audio.items.empty(); ++round) {
        if (!AudioMayRelease(now)) {
            return;
        }
        ReleaseHead(m_Audio, now);
    }
    if (m_Audio.items.empty()) {
        m_Audio.credit = 0;
    }
}

// ---- TCP media acceptor ----

CNetTcpMeidaApt::CNetTcpMeidaApt(INetAcceptorSink* sink)
    : m_pSink(sink), m_pAcceptor(new CNetTcpAcceptor(this, 1)) {}

CNetTcpMeidaApt::~CNetTcpMeidaApt() {
    delete m_pAcceptor;
}

int CNetTcpMeidaApt::Open(uint16_t port, uint32_t ip) {
    return m_pAcceptor->Open(port, ip);
}

int CNetTcpMeidaApt::Close() {
    return m_pAcceptor->Close();
}

int CNetTcpMeidaApt::OnAccept(INetConnection* con, INetAcceptor*) {
    auto* jitter = new CNetJitterBufferCon(nullptr, con);
    con->SetSink(jitter);
    if (!m_pSink) {
        delete jitter;
        return 0;
    }
    NetworkRegistry::Count(kCounterTcpMediaCon, 1);
    return m_pSink->OnAccept(jitter, this);
}
