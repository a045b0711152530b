/*
 * Stores each frame as a 48-byte header followed by its packet in a byte ring, and decides when
 * the head frame may leave. PushFrame writes entries and enlarges the ring when needed; ReadHead
 * copies the head into one reusable output record, which PopFrame and PeekFrame return.
 * GetDueFrame compares the head's distance from the base frame with the time passed since the base
 * tick, and goes through PopFrame once the frame is due. Size and extra always add up to the
 * ring's capacity, which the growing and shrinking arithmetic relies on.
 */
#include "media/buffer/CameraBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/clock.h"

namespace BufferMan {
namespace {

constexpr uint32_t kMiB = 1024 * 1024;

// Offsets of the ring entry's header fields (host byte order; the handle at 19 is unaligned).
enum EntryOffset : uint32_t {
    kType = 0,
    kSeconds = 4,
    kMicroseconds = 8,
    kDate = 12,
    kHour = 16,
    kMinute = 17,
    kSecond = 18,
    kHandle = 19,
    kReserved = 23,
    kSequence = 27,
    kPiece = 29,
    kWidth = 30,
    kHeight = 34,
    kMotion = 38,
    kCodecFlag = 39,
    kPayloadLength = 40,
    kPacketLength = 44,
};

template <class T>
void Put(uint8_t* header, uint32_t offset, T value) {
    // Copied bytewise because fields such as the one at 19 are not aligned for their type.
    std::memcpy(header + offset, &value, sizeof value);
}

template <class T>
T Get(const uint8_t* header, uint32_t offset) {
    T value;
    std::memcpy(&value, header + offset, sizeof value);
    return value;
}

}  // namespace

bool IsVideoFrameType(uint32_t type) {
    return type == 2 || type == 3 || type == 5 || type == 7 || type == 8;
}

bool IsAudioFrameType(uint32_t type) {
    switch (type) {
        case 1:
        case 4:
        case 6:
        case 33:
        case 36:
        case 38:  // live
        case 17:
        case 20:
        case 22:
        case 49:
        case 52:
        case 54:  // played back: live + 16
            return true;
        default:
            return false;
    }
}

// Twice the size, held between 2 and 15 MiB: 100 bytes gives 2 MiB, 5 MiB gives 10, 10 MiB gives
// 15. Small rings therefore keep their growth instead of being reallocated again and again.
uint32_t CCameraBuffer::ShrinkLimit(uint32_t size) {
    return static_cast<uint32_t>(std::clamp<uint64_t>(uint64_t{size} * 2, 2 * kMiB, 15 * kMiB));
}

CCameraBuffer::CCameraBuffer(uint32_t mediaHandle, uint32_t size)
    : m_mediaHandle(mediaHandle),
      m_size(std::min(size, kMaxSize)),
      m_extra(m_size),
      m_threshold(m_size),
      m_shrinkLimit(ShrinkLimit(m_size)) {
    m_ring = std::make_unique<CRingBuffer>(m_size + m_extra);
    ResetPacing();
}

CCameraBuffer::~CCameraBuffer() = default;

// Zero base seconds mean that no base is set. The next video frame then leaves at once and becomes
// the base.
void CCameraBuffer::ResetPacing() {
    m_baseSeconds = 0;
    m_baseMicroseconds = 0;
    m_baseTick = timeGetTime();
}

void CCameraBuffer::Rebase(uint32_t seconds, uint32_t microseconds) {
    m_baseSeconds = seconds;
    m_baseMicroseconds = microseconds;
    m_baseTick = timeGetTime();
}

void CCameraBuffer::Clear() {
    m_ring->Clear();
    ResetPacing();
}

bool CCameraBuffer::SetSpeed(double speed) {
    // Written as a negated range so that NaN is refused too.
    if (!(speed >= 0.025 && speed <= 40))
        return false;
    // A change within the dead band is accepted but not stored, so tiny adjustments do not restart
    // the pacing. A real change must restart it, or time already passed would be rescaled.
    if (std::fabs(speed - m_speed) > 0.0005) {
        m_speed = speed;
        ResetPacing();
    }
    return true;
}

bool CCameraBuffer::SetBufferSize(uint32_t size) {
    const uint64_t s = std::min(size, kMaxSize);
    if (s == 0)
        return false;
    const uint64_t used = m_ring->Used();
    uint64_t c = s;
    // With 2000 bytes held and s = 300, c becomes 300 * (7 - 1) = 1800, for a ring of 2100.
    if (used > c + s)
        c = s * ((used + s - 1) / s - 1);  // the least multiple of s with used <= c + s
    if (c + s > kMaxRing)
        c = kMaxRing - s;
    while (m_ring->Used() > c + s)
        PopFrame();
    try {
        m_ring->Resize(static_cast<uint32_t>(c + s));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Updated after the resize has succeeded, so a failed allocation leaves the old limits
    // matching the old ring.
    m_size = m_threshold = static_cast<uint32_t>(s);
    m_extra = static_cast<uint32_t>(c);
    m_shrinkLimit = ShrinkLimit(m_size);
    return true;
}

bool CCameraBuffer::PushFrame(const BufferFrame* frame) {
    if (frame == nullptr || !(IsVideoFrameType(frame->frameType) || IsAudioFrameType(frame->frameType)))
        return false;
    // The payload is rebuilt on output as the packet's tail: it cannot be longer than the packet.
    if (frame->payloadLength > frame->packetLength || (frame->packet == nullptr && frame->packetLength != 0))
        return false;
    // Summed in 64 bits, as a length near the 32-bit limit would wrap to a small need.
    const uint64_t need = uint64_t{frame->packetLength} + kEntryHeader;
    const uint64_t freeBytes = m_ring->Free();
    if (freeBytes < need) {
        if (m_size == 0)
            return false;
        const uint64_t size = m_size;
        // The shortage rounded up to whole sizes. Size 100 with 200 free and 1048 needed is 848
        // short, so the ring grows by 900.
        int64_t grow = static_cast<int64_t>(size * ((need - freeBytes + size - 1) / size));
        if (uint64_t{m_size} + m_extra + static_cast<uint64_t>(grow) > kMaxRing)
            grow = int64_t{kMaxRing} - m_size - m_extra;
        // The cap at kMaxRing may have cut the growth; if the frame still does not fit it is
        // refused and the ring stays untouched.
        if (grow <= 0 || freeBytes + static_cast<uint64_t>(grow) < need)
            return false;
        try {
            m_ring->Resize(static_cast<uint32_t>(uint64_t{m_size} + m_extra + static_cast<uint64_t>(grow)));
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_extra += static_cast<uint32_t>(grow);
    }
    uint8_t header[kEntryHeader] = {};
    Put<uint32_t>(header, kType, frame->frameType);
    Put<uint32_t>(header, kSeconds, frame->time.seconds);
    Put<uint32_t>(header, kMicroseconds, static_cast<uint32_t>(frame->time.extra));
    Put<uint32_t>(header, kDate, frame->time.date);
    Put<uint8_t>(header, kHour, frame->time.hour);
    Put<uint8_t>(header, kMinute, frame->time.minute);
    Put<uint8_t>(header, kSecond, frame->time.second);
    Put<uint32_t>(header, kHandle, frame->mediaHandle);
    Put<uint32_t>(header, kReserved, frame->reserved);
    Put<uint16_t>(header, kSequence, frame->sequence);
    Put<uint8_t>(header, kPiece, frame->piece);
    Put<uint32_t>(header, kWidth, frame->width);
    Put<uint32_t>(header, kHeight, frame->height);
    Put<uint8_t>(header, kMotion, frame->motion);
    Put<uint8_t>(header, kCodecFlag, frame->codecFlag);
    Put<uint32_t>(header, kPayloadLength, frame->payloadLength);
    Put<uint32_t>(header, kPacketLength, frame->packetLength);
    // Room for both parts is certain by now, so a header is never left without its packet.
    m_ring->Write(header, kEntryHeader);
    m_ring->Write(frame->packet, frame->packetLength);
    return true;
}

// Callers make sure the ring holds an entry. The result is a copy in m_output and m_scratch, so it
// stays valid after the entry is removed, until the next read overwrites it.
void CCameraBuffer::ReadHead(bool remove) {
    uint8_t header[kEntryHeader];
    m_ring->ReadAt(header, kEntryHeader, 0);
    BufferFrame& out = m_output;
    out.frameType = Get<uint32_t>(header, kType);
    out.time.seconds = Get<uint32_t>(header, kSeconds);
    out.time.extra = static_cast<int32_t>(Get<uint32_t>(header, kMicroseconds));
    out.time.date = Get<uint32_t>(header, kDate);
    out.time.hour = Get<uint8_t>(header, kHour);
    out.time.minute = Get<uint8_t>(header, kMinute);
    out.time.second = Get<uint8_t>(header, kSecond);
    out.mediaHandle = Get<uint32_t>(header, kHandle);
    out.reserved = Get<uint32_t>(header, kReserved);
    out.sequence = Get<uint16_t>(header, kSequence);
    out.piece = Get<uint8_t>(header, kPiece);
    out.width = Get<uint32_t>(header, kWidth);
    out.height = Get<uint32_t>(header, kHeight);
    out.motion = Get<uint8_t>(header, kMotion);
    out.codecFlag = Get<uint8_t>(header, kCodecFlag);
    out.payloadLength = Get<uint32_t>(header, kPayloadLength);
    out.packetLength = Get<uint32_t>(header, kPacketLength);
    if (m_scratchLength < out.packetLength) {
        m_scratch.reset();
        m_scratch.reset(new uint8_t[out.packetLength]);
        m_scratchLength = out.packetLength;
    }
    m_ring->ReadAt(m_scratch.get(), out.packetLength, kEntryHeader);
    out.packet = m_scratch.get();
    // PushFrame refused payloads longer than the packet, so this cannot go negative: packet 200
    // and payload 150 give offset 50.
    out.payload = m_scratch.get() + (out.packetLength - out.payloadLength);
    if (remove)
        m_ring->Read(nullptr, kEntryHeader + out.packetLength);
}

const BufferFrame* CCameraBuffer::PopFrame() {
    if (m_ring->Used() == 0)
        return nullptr;
    ReadHead(true);
    // Equivalent to the held bytes fitting into twice the size. The ring then shrinks back to
    // that; the frame being returned is outside the ring and is not affected.
    if (m_extra > m_shrinkLimit && m_ring->Free() >= m_extra - m_threshold)
        SetBufferSize(m_size);
    return &m_output;
}

const BufferFrame* CCameraBuffer::PeekFrame() {
    if (m_ring->Used() == 0)
        return nullptr;
    ReadHead(false);
    return &m_output;
}

const BufferFrame* CCameraBuffer::GetDueFrame() {
    if (m_ring->Used() == 0)
        return nullptr;
    uint8_t head[12];
    m_ring->ReadAt(head, sizeof head, 0);
    const uint32_t type = Get<uint32_t>(head, kType);
    const uint32_t seconds = Get<uint32_t>(head, kSeconds);
    // Caps an out-of-range value so the borrow below needs at most one second.
    const uint32_t microseconds = std::min<uint32_t>(Get<uint32_t>(head, kMicroseconds), 999999);
    // Audio leaves at once without moving the base, but only from the head: behind a video frame
    // that is not due it waits.
    if (IsAudioFrameType(type))
        return PopFrame();
    // A frame with zero seconds leaves the base unset, so its successors also pass through here.
    if (m_baseSeconds == 0) {
        Rebase(seconds, microseconds);
        return PopFrame();
    }
    // Time went backwards. The frame becomes the new base and stays queued; it leaves once some
    // time has passed.
    if (seconds < m_baseSeconds || (seconds == m_baseSeconds && microseconds < m_baseMicroseconds)) {
        Rebase(seconds, microseconds);
        return nullptr;
    }
    // Frame time minus base time, in whole seconds and microseconds.
    uint64_t diffSeconds = seconds - m_baseSeconds;
    int64_t diffMicro = int64_t{microseconds} - m_baseMicroseconds;
    // Borrows a second: 101.1 s minus 100.9 s is 1 s and -800000, which becomes 0 s and 200000.
    if (diffMicro < 0) {
        diffMicro += 1000000;
        --diffSeconds;
    }
    const uint64_t diff = diffSeconds * 1000000 + static_cast<uint64_t>(diffMicro);
    // The 32-bit difference stays right when the tick counter wraps: from 0xFFFFFFFA to 4 is 10.
    const uint64_t elapsed = static_cast<uint32_t>(timeGetTime() - m_baseTick);
    // A frame at least 5 s ahead of the real, unscaled elapsed time counts as a jump and becomes
    // the new base, instead of stalling the queue. After 990 ms the limit is 5.99 s.
    if (diff >= (elapsed / 1000 + 5) * 1000000 + (elapsed % 1000) * 1000) {
        Rebase(seconds, microseconds);
        return nullptr;
    }
    // Kept in 64 bits: at speed 40 the product passes 32 bits after about 30 hours.
    const uint64_t scaled = static_cast<uint64_t>(static_cast<double>(elapsed) * m_speed);
    // Strictly less, so at speed 1 a frame 40 ms after the base is held at 40 ms and leaves on the
    // 50 ms tick.
    if (diff < (scaled / 1000) * 1000000 + (scaled % 1000) * 1000)
        return PopFrame();
    return nullptr;
}

}  // namespace BufferMan
