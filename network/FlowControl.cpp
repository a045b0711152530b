/*
 * Cuts frames into numbered datagrams, sends them at a paced rate and rebuilds them at the
 * receiver, which asks again for what is missing. SendFrame fills a ring that PacingPass empties
 * through Turn and SendDue; sent slots stay in it so that OnNack can resend them. ReceivePiece
 * files each piece under its frame and class, then Step passes finished frames, sends NACKs and
 * hands up at most one block. The sender list and reassembly buffer are per thread and unlocked,
 * so a sender must be destroyed on the thread that created it.
 */
#include "network/FlowControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "network/NetTimer.h"
#include "network/NetworkInterface.h"
#include "platform/byteorder.h"
#include "platform/clock.h"

namespace {

// Compares sequence or frame numbers across the 16-bit wrap: for a = 65535 and b = 2 the
// difference is -3 as a signed value, so a is older. It holds while the two are less than 32768
// apart.
bool Older(uint16_t a, uint16_t b) {
    return int16_t(uint16_t(a - b)) < 0;
}

// One 1 ms pacing timer per thread, alive while the thread has senders.
class CFCSendTimerCallBack : public INetTimerSink {
public:
    CFCSendTimerCallBack() : m_Timer(this) { m_Timer.Schedule(1, 0); }
    void OnTimer(int, INetTimer*) override { FCSender::PacingPass(); }

private:
    CNetTimer m_Timer;
};

struct ThreadSenders {
    std::vector<FCSender*> list;
    std::unique_ptr<CFCSendTimerCallBack> timer;
};
thread_local ThreadSenders t_Senders;

// All receivers of a thread share this buffer, so a block handed up must be used before any of
// them delivers the next.
uint8_t* ThreadReassembly() {
    thread_local std::unique_ptr<uint8_t[]> buffer(new uint8_t[fc::kReassemblySize]);
    return buffer.get();
}

double Seconds(const CTimeValue& t) {
    return t.GetSec() + t.GetUsec() / 1e6;
}

// The first piece of a block's list at or after an index.
template <class Pieces>
auto PieceFrom(Pieces& pieces, int index) {
    // Relies on the list being sorted by index; gives end() when no piece that high has arrived.
    return std::lower_bound(pieces.begin(), pieces.end(), index,
                            [](const auto& entry, int i) { return entry.first < i; });
}

}  // namespace

// ---- sender ----

FCSender::FCSender() {
    if (t_Senders.list.empty()) {
        t_Senders.timer = std::make_unique<CFCSendTimerCallBack>();
    }
    t_Senders.list.push_back(this);
}

FCSender::~FCSender() {
    auto& list = t_Senders.list;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (list.empty()) {
        t_Senders.timer.reset();
    }
}

void FCSender::Reset() {
    // Equal indexes mean an empty ring: unsent pieces are dropped and sent ones can no longer be
    // resent. m_wPieceSeq is left alone, so sequence numbers run on across a reset.
    m_nHead = m_nTail = m_nOldest = 0;
    m_bWaitClass0 = 1;
    m_dwBaseRate = kMaxRate;
    m_tvLastTurn = m_tvLastSend = CTimeValue();
    m_dBudget = 0;
    m_bHasLastFrame = 0;
    m_wFrameOffset = 0;
    m_dBurst = m_dQueueRate = m_dLastFrameRate = 0;
    m_dwFrameBytes = 0;
    m_nLastClass = -1;
    m_lLastPieceSec = 0;
    m_bFrameStart = m_bLastFinal = false;
    m_dFrameMs = m_dIntervalMs = 0;
    // With nothing queued, no held message has pieces left to wait for, so all of them go now
    // unless the connection refuses one.
    SendHeld();
}

void FCSender::SetBaseRate(uint32_t bytesPerSecond) {
    // Must come first, because Reset puts the base rate back to kMaxRate.
    Reset();
    m_dwBaseRate = bytesPerSecond;
}

// Takes a frame whole or not at all: every -1 is returned before the first piece is queued.
int FCSender::SendFrame(INetConnection* con, const uint8_t* head, int headLen, const uint8_t* body,
                        int bodyLen, int frameClass, int frameNo) {
    if (headLen < 0 || headLen > fc::kPieceSize || bodyLen <= 0) {
        return -1;
    }
    // Added in 64 bits, since two large int lengths could overflow.
    const int64_t total = int64_t(headLen) + bodyLen;
    if (total > int64_t(fc::kMaxPieces) * fc::kPieceSize) {
        return -1;  // the receiver drops frames of more pieces whole: it could never arrive
    }
    // Rounds up: two full pieces and one byte more make three pieces.
    const int pieces = int((total + fc::kPieceSize - 1) / fc::kPieceSize);
    // One slot always stays empty so that a full ring differs from an empty one. Unsent pieces may
    // fill only half of it unless the queue is empty: the other half keeps what was sent last for
    // resends, which a source faster than the pacing would otherwise overwrite before the NACK for
    // it arrives.
    const int queued = Queued();
    const int free = kRing - 1 - queued;
    // While class 0 is awaited, a frame of another class skips the space check: Queue drops its
    // pieces and the caller still gets 0.
    if (!(m_bWaitClass0 && frameClass != 0) &&
        (free < pieces || (queued > 0 && queued + pieces > kMaxQueued))) {
        return -1;
    }
    if (!m_pRing) {
        m_pRing.reset(new Slot[kRing]);
    }
    CTimeValue now;
    CTimeValue::GetTimeOfDay(now);
    // The first piece is the head and the start of the body, each further one the next body bytes.
    int bodyPos = 0;
    for (int i = 0; i < pieces; ++i) {
        const int lead = i == 0 ? headLen : 0;
        // With a head of 10 bytes the first piece takes kPieceSize - 10 body bytes and later ones
        // up to kPieceSize. A head that fills the first piece leaves it no body.
        const int n = std::min(fc::kPieceSize - lead, bodyLen - bodyPos);
        Queue(con, head, lead, body + bodyPos, n, i, pieces, frameClass, uint16_t(frameNo), now);
        bodyPos += n;
    }
    PacingPass();
    return 0;
}

void FCSender::Queue(INetConnection* con, const uint8_t* lead, int leadLen, const uint8_t* rest, int restLen,
                     int index, int count, int frameClass, uint16_t callerFrameNo, const CTimeValue& now) {
    const int len = leadLen + restLen;
    if (m_bWaitClass0 && frameClass != 0) {
        return;
    }
    // The first class 0 piece ends the wait, and later classes are accepted until the next Reset.
    m_bWaitClass0 = 0;
    if ((m_nHead + 1) % kRing == m_nTail) {
        // Full: the oldest unsent frame makes room.
        const uint16_t dropped = m_pRing[m_nTail].frameNo;
        while (m_nTail != m_nHead && m_pRing[m_nTail].frameNo == dropped) {
            m_nTail = (m_nTail + 1) % kRing;
        }
    }
    // Slots from m_nOldest to m_nTail are sent and kept for resends, those from m_nTail to m_nHead
    // are unsent. The slot about to become the gap gives up its resend copy.
    if ((m_nHead + 1) % kRing == m_nOldest) {
        m_nOldest = (m_nOldest + 1) % kRing;
    }
    // Keeps frame numbers rising when the caller restarts its count. After 500, a caller's 10
    // becomes 501 and the offset 491, so its 11 becomes 502. A step from 65535 to 0 passes
    // unchanged, as the normal wrap.
    uint16_t frameNo = uint16_t(callerFrameNo + m_wFrameOffset);
    if (m_bHasLastFrame && frameNo < m_wLastFrameNo && (frameNo > 200 || m_wLastFrameNo < 60000)) {
        m_wFrameOffset = uint16_t(m_wFrameOffset + (m_wLastFrameNo + 1 - frameNo));
        frameNo = uint16_t(m_wLastFrameNo + 1);
    }
    if (!m_bHasLastFrame || frameNo != m_wLastFrameNo) {
        // Must run before the fields below are updated: it reads the previous frame's last class,
        // time and byte total, then clears the total.
        MeasureFrameStart(frameClass, now);
    }
    m_wLastFrameNo = frameNo;
    m_bHasLastFrame = 1;
    m_nLastClass = frameClass;
    m_lLastPieceSec = now.GetSec();
    m_dwFrameBytes += uint32_t(len);
    if (index == count - 1) {
        MeasureFinalPiece(count, now);
    }

    Slot& slot = m_pRing[m_nHead];
    // Kept as a plain pointer and used again for every resend, so the connection must outlive the
    // slots that name it.
    slot.con = con;
    slot.frameNo = frameNo;
    slot.length = uint16_t(len);
    uint8_t* d = slot.datagram;
    // Count and index take one byte each in the short head and two in the long one, which larger
    // blocks need. Bytes 2 and 3, the offset within the piece, are filled in by SendSlot.
    const bool longHead = count >= fc::kLongFrom;
    d[0] = longHead ? fc::kLongPiece : fc::kPiece;
    d[1] = uint8_t(frameClass);
    zplat::StoreBE16(d + 2, 0);
    // Each queued piece takes the next number, so neighbouring slots have consecutive numbers.
    // OnNack finds a slot by that, and the receiver derives a block's first number from it.
    zplat::StoreBE16(d + 4, m_wPieceSeq++);
    zplat::StoreBE16(d + 6, uint16_t(len));
    if (longHead) {
        zplat::StoreBE16(d + 8, uint16_t(count));
        zplat::StoreBE16(d + 10, uint16_t(index));
        zplat::StoreBE16(d + 12, frameNo);
        zplat::StoreBE16(d + 14, 0);
        slot.headLen = fc::kLongHead;
    } else {
        d[8] = uint8_t(count);
        d[9] = uint8_t(index);
        zplat::StoreBE16(d + 10, frameNo);
        slot.headLen = fc::kShortHead;
    }
    // Copied once, straight into the slot it is sent and resent from.
    std::memcpy(d + slot.headLen, lead, size_t(leadLen));
    std::memcpy(d + slot.headLen + leadLen, rest, size_t(restLen));
    m_nHead = (m_nHead + 1) % kRing;
    // Counts pieces ever queued; less those still waiting, it tells how many have left the ring,
    // which is what held messages are released by.
    ++m_qwQueued;
}

void FCSender::MeasureFrameStart(int frameClass, const CTimeValue& now) {
    // A run of classes that ended with 14 is a whole frame: its bytes over its duration are the
    // rate the source produces.
    if (frameClass == 0 && m_nLastClass == 14 && now.GetSec() - m_lLastPieceSec < 3 && m_bFrameStart &&
        m_tvFrameStart < now) {
        const double ms = std::max(std::trunc(Seconds(now - m_tvFrameStart) * 1000), 1.0);
        // Bytes per millisecond times 1000, plus a tenth: 30000 bytes in 33 ms give 1000000 bytes
        // per second. The floor of 1 ms above avoids dividing by zero.
        const double r = m_dwFrameBytes * 1100.0 / ms;
        m_dFrameMs = ms;
        if (r > 100) {
            // The first rate is only remembered, and one at half the previous or less is not
            // adopted at once. After 1000000, a 400000 is just stored; a second 400000 is then
            // compared with the first and becomes the base rate.
            if (m_dLastFrameRate > 0 && r * 10 / m_dLastFrameRate > 5) {
                m_dwBaseRate = uint32_t(std::min<double>(r, kMaxRate));
            }
            m_dLastFrameRate = r;
        }
    }
    m_dwFrameBytes = 0;
    // Only a frame that begins with class 0 can be timed, so one joined midway gives no rate.
    m_bFrameStart = frameClass == 0;
    m_tvFrameStart = now;
}

void FCSender::MeasureFinalPiece(int count, const CTimeValue& now) {
    if (m_bLastFinal) {
        // Two frames may end in the same millisecond: count that as one, not as no time at all.
        m_dIntervalMs =
            now < m_tvLastFinal ? 10 : std::max(std::trunc(Seconds(now - m_tvLastFinal) * 1000), 1.0);
    }
    m_bLastFinal = true;
    m_tvLastFinal = now;
    // The final piece is not in the ring yet, hence the one added.
    const int queued = Queued() + 1;
    const double burst =
        m_dIntervalMs > 0 ? std::trunc(count * fc::kPieceSize * 1100.0 / m_dIntervalMs) : 100;
    // When nothing but this block is waiting, the new value replaces the old even if lower. With a
    // backlog the rate may only rise, so the queue is not slowed while it drains.
    if (queued == count || burst > m_dBurst) {
        m_dBurst = burst;
    }
    // Fast enough to send the whole queue in a fifteenth of the last frame's duration, with a
    // tenth to spare: about 33 ms for a frame of 500 ms.
    const double queue =
        m_dFrameMs > 0 ? std::trunc(queued * fc::kPieceSize * 1100.0 / m_dFrameMs * 15) : 100;
    if (queued == count || queue > m_dQueueRate) {
        m_dQueueRate = queue;
    }
}

int FCSender::SendSlot(Slot& slot, int offset, int len) {
    uint8_t* d = slot.datagram;
    if (d[0] != fc::kPiece && d[0] != fc::kLongPiece) {
        return 0;
    }
    // Written at each send because a resend may start midway. The total in bytes 6 and 7 stays
    // that of the whole piece, so the receiver can tell what a partial one lacks.
    zplat::StoreBE16(d + 2, uint16_t(offset));
    if (offset == 0) {
        return slot.con->SendData(d, slot.headLen + len);
    }
    // Head and part must be contiguous in one datagram; copying them out leaves the slot whole for
    // further resends.
    uint8_t part[fc::kLongHead + fc::kPieceSize];
    std::memcpy(part, d, slot.headLen);
    std::memcpy(part + slot.headLen, d + slot.headLen + offset, size_t(len));
    return slot.con->SendData(part, slot.headLen + len);
}

// Keeps a reliable message behind the pieces queued before it. If 120 pieces were ever queued and
// 5 still wait, it is held until the count that left goes from 115 to 120. Once one is held, later
// ones line up behind it.
int FCSender::SendReliable(INetConnection* con, const uint8_t* data, int len) {
    if (m_Held.empty() && Queued() == 0) {
        return con->SendReliable(data, len);
    }
    m_Held.push_back({m_qwQueued, con, std::vector<uint8_t>(data, data + len)});
    return 0;
}

void FCSender::SendHeld() {
    const uint64_t gone = m_qwQueued - uint64_t(Queued());
    while (!m_Held.empty() && m_Held.front().after <= gone) {
        const Held& held = m_Held.front();
        if (held.con->SendReliable(held.bytes.data(), int(held.bytes.size())) < 0) {
            return;  // its window is full: the next turn tries again
        }
        m_Held.pop_front();
    }
}

// Returns -1 both when the last turn was under 1 ms ago and when a send failed; PacingPass stops
// on either.
int FCSender::Turn(const CTimeValue& now) {
    if (now - m_tvLastTurn < CTimeValue(0, 1000)) {
        return -1;
    }
    m_tvLastTurn = now;
    const int result = SendDue(now);
    // After SendDue, since the pieces it has just sent may release held messages.
    SendHeld();
    return result;
}

int FCSender::SendDue(const CTimeValue& now) {
    if (m_nHead == m_nTail) {
        // Idle time earns no budget, so the next frame does not start with a burst.
        m_tvLastSend = now;
        return 0;
    }
    const double rate = std::min<double>(std::max({double(m_dwBaseRate), m_dQueueRate, m_dBurst}), kMaxRate);
    const double elapsed = std::min(Seconds(now - m_tvLastSend), 1.0);
    // A fifth above the rate: 1 ms at 1000000 bytes per second earns 1200 bytes, added to what the
    // last turn left over. The elapsed time counts for one second at most.
    double budget = elapsed * rate * 1.2 + m_dBudget;
    // Returns without moving m_tvLastSend, so the time goes on adding up until a piece can be paid
    // for.
    if (budget < m_pRing[m_nTail].length && elapsed < 0.040) {
        return 0;
    }
    m_tvLastSend = now;
    // After 40 ms one piece goes even unpaid, so a very low rate cannot stall the queue.
    if (budget < m_pRing[m_nTail].length) {
        Slot& slot = m_pRing[m_nTail];
        m_nTail = (m_nTail + 1) % kRing;
        budget = 0;
        if (SendSlot(slot, 0, slot.length) < 0) {
            return -1;
        }
    }
    while (m_nTail != m_nHead && budget > m_pRing[m_nTail].length) {
        Slot& slot = m_pRing[m_nTail];
        budget -= slot.length;
        // Advanced before sending: pacing does not retry a piece whose send failed, but its slot
        // remains for a NACK.
        m_nTail = (m_nTail + 1) % kRing;
        if (SendSlot(slot, 0, slot.length) < 0) {
            m_dBudget = budget;
            return -1;
        }
    }
    // Leftover budget is carried over only while pieces wait.
    m_dBudget = m_nTail == m_nHead ? 0 : budget;
    return 0;
}

void FCSender::PacingPass() {
    CTimeValue now;
    CTimeValue::GetTimeOfDay(now);
    auto& list = t_Senders.list;
    for (size_t served = 0; served < list.size(); ++served) {
        FCSender* sender = list.front();
        // Moved to the back before its turn, so a sender that ends the pass with -1 is not the
        // first one tried in the next.
        list.erase(list.begin());
        list.push_back(sender);
        if (sender->Turn(now) == -1) {
            break;
        }
    }
}

void FCSender::OnNack(const uint8_t* p, int len) {
    if (len < 8 || !m_pRing || m_nOldest == m_nHead) {
        return;
    }
    const uint16_t seq = zplat::LoadBE16(p + 2);
    const int start = zplat::LoadBE16(p + 4);
    int length = zplat::LoadBE16(p + 6);
    const uint16_t oldestSeq = zplat::LoadBE16(m_pRing[m_nOldest].datagram + 4);
    if (Older(seq, oldestSeq)) {
        return;
    }
    // Consecutive numbers make the distance a slot count, also across the wrap: with 65530 as the
    // oldest, number 4 lies 10 slots on.
    const int distance = uint16_t(seq - oldestSeq);
    if (distance >= (m_nHead - m_nOldest + kRing) % kRing) {
        return;  // not sent yet, or never
    }
    Slot& slot = m_pRing[(m_nOldest + distance) % kRing];
    if (start >= slot.length) {
        return;
    }
    // A receiver that has nothing of a piece asks for kPieceSize bytes, and this cuts the request
    // to the real length. The resend goes out at once, outside the pacing budget.
    length = std::min(length, slot.length - start);
    SendSlot(slot, start, length);
}

// ---- receiver ----

FCReceiver::FCReceiver() = default;
FCReceiver::~FCReceiver() = default;

uint8_t* FCReceiver::ReassemblyBuffer() {
    return ThreadReassembly();
}

// Returns 1 until four samples are in, although value is set in either case.
int FCReceiver::GetDelay(uint32_t& value) const {
    value = m_dwDelay;
    return m_nSamples < 4 ? 1 : 0;
}

void FCReceiver::DelaySample(const uint8_t* p, int len) {
    if (len < 8) {
        return;
    }
    const uint32_t stamp = zplat::LoadBE32(p + 4);
    m_Samples[m_nSamples % 10] = timeGetTime() - stamp;
    // Going back from 50 to 40 keeps the slot index in step and the count above 10, so the maximum
    // still covers all ten samples.
    if (++m_nSamples == 50) {
        m_nSamples = 40;
    }
    const uint32_t delay = *std::max_element(m_Samples, m_Samples + std::min(m_nSamples, 10));
    if (delay != m_dwDelay) {
        m_dwDelay = delay;
        // Fifteen times the delay within limits: 20 ms gives 600, 50 ms gives 750 and 200 ms gives
        // 2000.
        m_dwGiveUp = std::clamp<uint32_t>(delay * 15, 600, 2000);
    }
}

void FCReceiver::DropOldest() {
    m_nStored -= m_Groups.front().held;
    m_Groups.pop_front();
    // Both pointers are positions in m_Groups and shift with the removed front, stopping at 0 if
    // they were on it.
    m_nDeliver = std::max(0, m_nDeliver - 1);
    m_nNack = std::max(0, m_nNack - 1);
}

// Returns null when the piece is to be dropped. A late piece may fill a frame still held but does
// not open one.
FCReceiver::Group* FCReceiver::FindOrAdd(uint16_t frameNo, bool older, uint32_t now) {
    for (Group& g : m_Groups) {
        if (g.frameNo == frameNo) {
            return &g;
        }
    }
    if (older) {
        return nullptr;
    }
    if (!m_Groups.empty()) {
        const Group& oldest = m_Groups.front();
        // With frame 100 the oldest, 97 is refused as passed over, while 90 is too far back for
        // that and opens a new group.
        if (!Older(oldest.frameNo, frameNo) && uint16_t(oldest.frameNo - frameNo) <= 5 && oldest.received) {
            return nullptr;  // a frame already passed over
        }
    }
    // At kGroups the oldest frame goes unless it is still awaited; at kMaxGroups it goes
    // regardless.
    if (Count() >= kMaxGroups || (Count() >= kGroups && !Awaited(m_Groups.front(), now))) {
        DropOldest();
    }
    // At the cap a new frame displaces the oldest ones.
    while (!m_Groups.empty() && m_nStored + sizeof(Group) > kMaxStoredBytes) {
        DropOldest();
    }
    Group& g = m_Groups.emplace_back();
    g.held = sizeof(Group);
    m_nStored += g.held;
    g.frameNo = frameNo;
    g.firstArrival = now;
    return &g;
}

bool FCReceiver::Awaited(const Group& g, uint32_t now) const {
    // A resend queues behind everything already sent and not yet read: when this thread falls
    // behind, 30 frames can arrive before it. Within the give-up time the window waits for it.
    return !g.done && g.incomplete > 0 && now - g.firstArrival < m_dwGiveUp;
}

// Must be called before the memory is taken. The bytes are noted in the group as well, so that
// DropOldest can give back exactly what it was charged.
bool FCReceiver::Charge(Group& g, size_t bytes) {
    if (m_nStored + bytes > kMaxStoredBytes) {
        return false;  // the peer may not make us hold more
    }
    m_nStored += bytes;
    g.held += bytes;
    return true;
}

void FCReceiver::AddPiece(Group& g, int cls, uint16_t seq, int count, int index, int offset, uint16_t total,
                          const uint8_t* payload, int n) {
    Block& b = g.blocks[cls];
    if (b.count == 0) {
        b.count = count;
        ++g.incomplete;
        // Any piece of a block fixes its first number: number 1007 at index 3 gives 1004. Later
        // pieces must agree with this and with the count.
        b.firstSeq = uint16_t(seq - index);
        const uint16_t first = b.firstSeq;
        // The block's own NACK rounds cover these numbers from now on, so they must not be asked
        // for twice.
        std::erase_if(g.lost, [&](const Lost& l) { return uint16_t(l.seq - first) < uint16_t(count); });
        if (cls > g.highest) {
            NoteLostBetween(g, cls);
        }
    } else if (b.count != count || uint16_t(b.firstSeq + index) != seq) {
        return;
    }
    g.highest = std::max(g.highest, cls);
    // Keeps the copy below inside the piece, whose size cannot exceed kPieceSize.
    if (total == 0 || total > fc::kPieceSize || offset + n > total) {
        return;
    }
    auto& pieces = b.pieces;
    auto it = PieceFrom(pieces, index);
    if (it == pieces.end() || it->first != index) {
        // The list doubles up to the block's piece count; what it takes counts too.
        size_t grow = 0;
        // For a block of 10 pieces the capacity goes from 0 to 4, 8 and 10.
        if (pieces.size() == pieces.capacity()) {
            grow = std::min(size_t(count), std::max<size_t>(4, 2 * pieces.capacity())) - pieces.capacity();
        }
        if (!Charge(g, sizeof(Piece) + grow * sizeof(pieces[0]))) {
            return;
        }
        // Saved as a position because reserve may move the list and invalidate the iterator.
        const auto pos = it - pieces.begin();
        pieces.reserve(pieces.capacity() + grow);
        it = pieces.emplace(pieces.begin() + pos, index, std::make_unique<Piece>());
        Piece& fresh = *it->second;
        fresh.total = total;
        fresh.missing[0][0] = 0;
        // Missing ranges include both ends; a new piece starts as one range covering all of it.
        fresh.missing[0][1] = int16_t(total - 1);
        fresh.nMissing = 1;
    } else if (it->second->complete || it->second->total != total) {
        return;
    }
    Piece& piece = *it->second;
    std::memcpy(piece.data + offset, payload, size_t(n));
    g.received += uint32_t(n);
    // Cut [offset, offset + n - 1] out of the missing ranges.
    const int lo = offset;
    const int hi = offset + n - 1;
    int16_t next[10][2];
    int count2 = 0;
    // With 0 to 999 missing, 300 bytes at offset 200 leave 0 to 199 and 500 to 999. Ranges the
    // bytes do not touch are kept, and one they cover entirely disappears.
    for (int i = 0; i < piece.nMissing; ++i) {
        const int s = piece.missing[i][0];
        const int e = piece.missing[i][1];
        if (hi < s || lo > e) {
            if (count2 < 10) {
                next[count2][0] = int16_t(s);
                next[count2++][1] = int16_t(e);
            }
            continue;
        }
        if (s < lo && count2 < 10) {
            next[count2][0] = int16_t(s);
            next[count2++][1] = int16_t(lo - 1);
        }
        if (e > hi && count2 < 10) {
            next[count2][0] = int16_t(hi + 1);
            next[count2++][1] = int16_t(e);
        }
    }
    std::memcpy(piece.missing, next, sizeof(next));
    piece.nMissing = count2;
    if (count2 == 0) {
        piece.complete = true;
        // Counted once, as complete pieces are turned away above. When the block is full, the
        // frame has one block fewer to wait for.
        if (++b.done == b.count) {
            --g.incomplete;
        }
    }
}

void FCReceiver::NoteLostBetween(Group& g, int cls) {
    // The pieces between the nearest lower class that arrived and this one belong to classes that
    // never showed up: ask for them by sequence number alone.
    constexpr int kMaxLostRun = 400;
    for (int c = cls - 1; c >= 0; --c) {
        const Block& lower = g.blocks[c];
        if (!lower.count) {
            continue;
        }
        // If class 1 has 4 pieces from number 100 and class 3 starts at 110, then 104 to 109
        // belong to what came between. An empty run means nothing was sent there.
        const uint16_t from = uint16_t(lower.firstSeq + lower.count);
        const int run = uint16_t(g.blocks[cls].firstSeq - from);
        if (c == cls - 1 || run == 0 || run >= kMaxLostRun) {
            return;
        }
        const size_t needed = g.lost.size() + size_t(run);
        if (needed > g.lost.capacity()) {
            if (!Charge(g, (needed - g.lost.capacity()) * sizeof(Lost))) {
                return;
            }
            g.lost.reserve(needed);
        }
        for (int i = 0; i < run; ++i) {
            g.lost.push_back(Lost{uint16_t(from + i), 0, 0, RoundLimit(c + 1)});
        }
        return;
    }
}

int FCReceiver::Leading(const Group& g) const {
    int n = 0;
    while (n < fc::kClasses && g.blocks[n].Complete()) {
        ++n;
    }
    return n;
}

// Decides whether the deliver pointer may leave a frame: it is complete, asking has been
// exhausted, or the next frame has waited long enough.
bool FCReceiver::Finished(const Group& g, const Group* next, uint32_t now) const {
    int complete = 0;
    bool allSettled = true;
    for (int c = 0; c < fc::kClasses; ++c) {
        const Block& b = g.blocks[c];
        complete += b.Complete();
        allSettled = allSettled && Settled(b, c);
    }
    if (complete == fc::kClasses || g.received == 0 || g.done) {
        return true;
    }
    if (now - g.lastNack >= Spacing() &&
        (g.nacked * 10 > g.received * 12 || (allSettled && g.lost.empty()))) {
        return true;
    }
    if (!next || now - next->firstArrival < m_dwGiveUp) {
        return false;
    }
    static const int kSteps[] = {0, 1, 1, 2, 2, 3, 3, 5};
    // The more leading classes are complete in both frames, the shorter the wait. With a give-up
    // time of 600, three here and one in the next score 2 + 1, so the wait is 600 + 200 ms; a
    // score of 0 waits 1800.
    const int m = kSteps[std::min(Leading(g), 7)];
    const int nl = std::min(Leading(*next), 7);
    const int o = m + (nl >= 7 ? 4 : kSteps[nl] == 5 ? 3 : kSteps[nl]);
    if (o >= 5) {
        return true;
    }
    const uint32_t wait = o == 0 ? 3 * m_dwGiveUp : m_dwGiveUp + m_dwGiveUp / uint32_t(o);
    return now - next->firstArrival >= wait;
}

bool FCReceiver::Unanswered(uint32_t asked, uint32_t now) const {
    // Resends go out at once and in the order asked: once the resend for a later NACK has arrived,
    // an earlier one still missing was lost, and waiting out the spacing would let the window move
    // past its frame.
    return now - asked >= Spacing() || now - m_dwAnswered < now - asked;
}

// A class of which nothing arrived counts as settled; a begun one must have used all its rounds
// and finished the last.
bool FCReceiver::Settled(const Block& b, int cls) const {
    return b.count == 0 || b.Complete() || (b.rounds >= RoundLimit(cls) && b.resume == 0);
}

void FCReceiver::SendNack(Group& g, INetConnection* con, uint16_t seq, int start, int len) {
    uint8_t d[8] = {fc::kNack, 0};
    zplat::StoreBE16(d + 2, seq);
    zplat::StoreBE16(d + 4, uint16_t(start));
    zplat::StoreBE16(d + 6, uint16_t(len));
    con->SendData(d, 8);
    // Every request counts in full, repeats included; this is the sum that the 1.2 limits are
    // checked against.
    g.nacked += uint32_t(len);
}

bool FCReceiver::NackNextPiece(Group& g, Block& b, INetConnection* con, uint32_t now) {
    auto arrived = PieceFrom(b.pieces, b.resume);
    for (int idx = b.resume; idx < b.count; ++idx) {
        const Piece* piece = nullptr;
        if (arrived != b.pieces.end() && arrived->first == idx) {
            piece = arrived->second.get();
            ++arrived;
        }
        const uint16_t seq = uint16_t(b.firstSeq + idx);
        // Only numbers behind the newest one seen are overdue. In a quiet spell nothing later will
        // come to prove a loss, so the rest may be asked for too.
        if ((piece && piece->complete) || (!m_bQuiet && !Older(seq, m_wLastSeq))) {
            continue;  // not due yet: later pieces may still be on their way
        }
        // A zero resume marks the start of a round, counted only when there is something to ask.
        // Later calls continue it from the piece after the last one requested.
        if (b.resume == 0) {
            ++b.rounds;
            b.lastNack = now;
        }
        if (!piece) {
            SendNack(g, con, seq, 0, fc::kPieceSize);
        } else {
            for (int r = 0; r < piece->nMissing; ++r) {
                SendNack(g, con, seq, piece->missing[r][0], piece->missing[r][1] - piece->missing[r][0] + 1);
            }
        }
        b.resume = idx + 1;
        return true;
    }
    b.resume = 0;  // the round is over
    return false;
}

FCReceiver::NackOutcome FCReceiver::ServeGroup(Group& g, bool atNewest, INetConnection* con, uint32_t now) {
    if (g.received == 0 || g.done) {
        return NackOutcome::NoMore;
    }
    const bool quiet = now - g.lastNack >= Spacing();
    const bool overBudget = g.nacked * 10 > g.received * 12;
    if (g.incomplete == 0 && g.lost.empty()) {
        // Nothing to ask for: what the walk below would conclude, without it. A frame waiting to be
        // passed makes every datagram visit all the frames behind it.
        return quiet && (overBudget || !atNewest) ? NackOutcome::NoMore : NackOutcome::Later;
    }
    // While this is the newest frame, its classes above the highest seen may simply not be sent yet.
    const int classes = atNewest ? g.highest + 1 : fc::kClasses;
    bool wanted = !overBudget;
    if (atNewest) {
        bool allComplete = true;
        for (int c = 0; c < classes; ++c) {
            allComplete = allComplete && g.blocks[c].Complete();
        }
        // A newest frame with all classes so far complete needs nothing yet.
        wanted = wanted && !allComplete;
    }
    if (wanted) {
        for (int step = 0; step < classes; ++step) {
            // Starts after the class served last, so one block with many gaps does not hold up the
            // others.
            const int c = (g.nackPos + step) % classes;
            Block& b = g.blocks[c];
            if (!b.count || b.Complete()) {
                continue;
            }
            // A round under way continues at once and the first starts at once; further ones wait
            // until the previous request counts as unanswered.
            const bool due =
                b.resume > 0 || (b.rounds < RoundLimit(c) && (b.rounds == 0 || Unanswered(b.lastNack, now)));
            if (due && NackNextPiece(g, b, con, now)) {
                g.nackPos = (c + 1) % classes;
                g.lastNack = now;
                return NackOutcome::Sent;
            }
        }
        for (auto it = g.lost.begin(); it != g.lost.end(); ++it) {
            if (it->tries > 0 && !Unanswered(it->lastAsked, now)) {
                continue;
            }
            SendNack(g, con, it->seq, 0, fc::kPieceSize);
            it->lastAsked = now;
            if (++it->tries >= it->allowed) {
                // The iterator is invalid after this, which is harmless only because the function
                // returns right below.
                g.lost.erase(it);
            }
            g.lastNack = now;
            return NackOutcome::Sent;
        }
    }
    if (overBudget && quiet) {
        return NackOutcome::NoMore;
    }
    if (!atNewest && quiet && g.lost.empty()) {
        bool settled = true;
        for (int c = 0; c < fc::kClasses; ++c) {
            settled = settled && Settled(g.blocks[c], c);
        }
        if (settled) {
            return NackOutcome::NoMore;
        }
    }
    return NackOutcome::Later;
}

void FCReceiver::SendNacks(INetConnection* con, uint32_t now) {
    // At most one piece is asked for per received datagram. Groups that have nothing to ask now
    // pass the turn on within the same datagram: a stream of one-piece frames would otherwise keep
    // the pointer away from an older frame until it is given up.
    for (int visits = 0; visits < Count(); ++visits) {
        // Frames already passed are not asked for again.
        m_nNack = std::max(m_nNack, m_nDeliver);
        if (m_nNack >= Count()) {
            return;
        }
        const bool atNewest = m_nDeliver >= Count() - 1;
        Group& g = m_Groups[size_t(m_nNack)];
        const NackOutcome outcome = ServeGroup(g, atNewest, con, now);
        if (outcome == NackOutcome::Sent) {
            return;
        }
        // Only the frame at the deliver pointer can be passed, and not the newest, whose remaining
        // pieces may still come. Any other outcome moves the turn on, wrapping back to the deliver
        // pointer.
        if (outcome == NackOutcome::NoMore && m_nNack == m_nDeliver && !atNewest) {
            g.done = true;
            ++m_nDeliver;
            ++m_nNack;
        } else {
            m_nNack = m_nNack >= Count() - 1 ? m_nDeliver : m_nNack + 1;
        }
    }
}

bool FCReceiver::Holds() const {
    for (const Group& g : m_Groups) {
        // Without NACKs nothing is resent: a frame missing pieces now will stay so.
        if (m_bNack && !g.done && g.incomplete > 0) {
            return true;
        }
        for (int c = g.delivered + 1; c < fc::kClasses; ++c) {
            if (g.blocks[c].Complete()) {
                return true;
            }
        }
    }
    return false;
}

int FCReceiver::Deliver() {
    // Groups the deliver pointer has passed go once nothing of them is left to hand up.
    while (!m_Groups.empty() && m_nDeliver > 0) {
        Group& g = m_Groups.front();
        int next = g.delivered + 1;
        while (next < fc::kClasses && !g.blocks[next].Complete()) {
            ++next;
        }
        if (next < fc::kClasses) {
            break;
        }
        DropOldest();
    }
    if (m_Groups.empty()) {
        return 0;
    }
    Group& g = m_Groups.front();
    // Classes of which nothing arrived are skipped, while a begun but incomplete one holds back
    // those above it.
    int next = g.delivered + 1;
    while (next < fc::kClasses && g.blocks[next].count == 0) {
        ++next;
    }
    if (next >= fc::kClasses || !g.blocks[next].Complete()) {
        return 0;
    }
    Block& b = g.blocks[next];
    uint8_t* out = ReassemblyBuffer();
    out[0] = 0xF1;
    std::memcpy(out + 1, &g.frameNo, 2);  // host byte order, as the layer above reads it
    out[3] = uint8_t(next);
    int len = fc::kPrefixLen;
    // The list is sorted by index, so appending in order restores the block.
    for (const auto& entry : b.pieces) {
        const Piece& piece = *entry.second;
        std::memcpy(out + len, piece.data, piece.total);
        len += piece.total;
    }
    g.delivered = next;
    return len;
}

int FCReceiver::ReceivePiece(const uint8_t* p, int len, INetConnection* con) {
    const bool longHead = p[0] == fc::kLongPiece;
    const int headLen = longHead ? fc::kLongHead : fc::kShortHead;
    // A datagram without payload is dropped here, so AddPiece gets at least one byte.
    if (len <= headLen) {
        return 0;
    }
    const int cls = p[1];
    const int offset = zplat::LoadBE16(p + 2);
    const uint16_t seq = zplat::LoadBE16(p + 4);
    const uint16_t total = zplat::LoadBE16(p + 6);
    const int count = longHead ? zplat::LoadBE16(p + 8) : p[8];
    const int index = longHead ? zplat::LoadBE16(p + 10) : p[9];
    const uint16_t frameNo = zplat::LoadBE16(p + (longHead ? 12 : 10));
    if (count == 0 || index >= count || count > fc::kMaxPieces || cls >= fc::kClasses) {
        return 0;
    }
    const uint32_t now = timeGetTime();
    const bool older = m_bSeenSeq && Older(seq, m_wLastSeq);
    if (!older) {
        m_wLastSeq = seq;
        m_bSeenSeq = true;
    }
    bool accepted = false;
    if (Group* g = FindOrAdd(frameNo, older, now)) {
        if (!g->done) {
            AddPiece(*g, cls, seq, count, index, offset, total, p + headLen, len - headLen);
            accepted = true;
            const Block& b = g->blocks[cls];
            // A late piece in a block already asked about is taken as the answer to its latest
            // NACK. The mark moves only to a more recent request, never back.
            if (older && b.rounds > 0 && now - b.lastNack < now - m_dwAnswered) {
                m_dwAnswered = b.lastNack;
            }
        }
    }
    m_dwLastPiece = now;
    // A stamp once a second while pieces arrive.
    if (now - m_dwLastStamp > 1000 || now < m_dwLastStamp) {
        m_dwLastStamp = now;
        uint8_t d[8] = {fc::kStamp, 0, 0, 0};
        zplat::StoreBE32(d + 4, now);
        con->SendData(d, 8);
    }
    // NACKs go out only for an accepted piece, which ties their number to what arrives.
    return Step(con, now, m_bNack && accepted);
}

int FCReceiver::Turn(INetConnection* con) {
    if (m_Groups.empty()) {
        return 0;
    }
    const uint32_t now = timeGetTime();
    // Lets a lost tail be requested after the stream pauses. It is cleared after Step because
    // ReceivePiece uses the same path and must not ask early.
    m_bQuiet = now - m_dwLastPiece >= Spacing();
    const int n = Step(con, now, m_bNack != 0);
    m_bQuiet = false;
    return n;
}

int FCReceiver::Step(INetConnection* con, uint32_t now, bool nack) {
    // Pass a finished frame, ask for what is missing, hand up.
    if (m_nDeliver + 1 < Count()) {
        Group& g = m_Groups[size_t(m_nDeliver)];
        const Group& nextGroup = m_Groups[size_t(m_nDeliver) + 1];
        if (Finished(g, &nextGroup, now)) {
            g.done = true;
            // Keeps the NACK pointer from staying on the frame just passed.
            if (m_nNack == m_nDeliver) {
                ++m_nNack;
            }
            ++m_nDeliver;
        }
    }
    if (nack) {
        SendNacks(con, now);
    }
    // Last, because passing a frame above may let its group be dropped and the next one be handed
    // up.
    return Deliver();
}
