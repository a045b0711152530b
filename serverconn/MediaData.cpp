/*
 * Reads media packets, fragments and blocks, classifies frames and rebuilds blocks from fragments
 * that may come out of order. A playback fragment goes through ReadMediaFragment into
 * CMediaFragmentStore, whose TakeBlock joins a complete block for ReadMediaBlock to split into
 * frames; AnalyseMediaFrame then works on a single frame or live packet. Packets point into the
 * caller's buffer, which must outlive them and be writable, because the analysis changes bytes in
 * place. The store copies its slices and carries its position in the stream from call to call,
 * without a lock of its own.
 */
#include "serverconn/MediaData.h"

#include <algorithm>
#include <cstring>

#include "mediakit/FrameSizeProbe.h"
#include "platform/byteorder.h"
#include "network/NetworkInterface.h"

namespace ServerConn {
namespace {

// Copies bytewise because p may be unaligned inside a frame.
void StoreHostU32(uint8_t* p, uint32_t value) {
    std::memcpy(p, &value, sizeof value);
}

bool InRange(uint8_t k, uint8_t low, uint8_t high) {
    return k >= low && k <= high;
}

// No value accepted here also passes IsAudioKind, so the order in which the two are asked does not
// matter.
bool IsVideoKind(uint8_t k) {
    return k == 0x11 || InRange(k, 0x30, 0x3F) || InRange(k, 0x50, 0x7F) || InRange(k, 0xA0, 0xAF) ||
           k >= 0xE0;
}

// The high half picks the family and the low half must be 1 to 4: 0x21 passes, 0x20 and 0x25 do
// not.
bool IsAudioKind(uint8_t k) {
    const uint8_t low = k & 0x0F;
    const uint8_t high = k & 0xF0;
    return (high == 0x20 || high == 0x40 || high == 0x80) && low >= 1 && low <= 4;
}

// Expects a kind that IsVideoKind accepted. The final 2 then stands for 0x11, 0x30 to 0x3F and
// 0x50 to 0x5F, but any other value would get it too.
uint32_t VideoCodec(uint8_t k) {
    if (InRange(k, 0x70, 0x7F)) {
        return 5;
    }
    if (InRange(k, 0xA0, 0xAF)) {
        return 7;
    }
    if (k >= 0xE0) {
        return 8;
    }
    if (InRange(k, 0x60, 0x6F)) {
        return 3;
    }
    return 2;
}

// Wrapped H.264: a 14-byte head whose kind byte says where the inner data starts.
void MeasureWrapped(const uint8_t* data, int32_t length, int& width, int& height) {
    if (length < 14) {
        return;
    }
    const uint32_t inner = zplat::LoadBE32(data + 6);
    int32_t start = 0;
    switch (data[10]) {
        case 0:
            start = 14;
            break;
        case 1:
            start = 34;
            break;
        default:
            return;
    }
    if (length < start) {
        return;
    }
    const int32_t remaining = length - start;
    // The remaining length cannot be negative here, so the unsigned comparison holds, and it also
    // bounds inner before the cast to int. With 100 bytes and kind byte 1, 66 remain: an inner
    // length of 60 is measured, one of 70 is not.
    if (inner > 0 && inner <= static_cast<uint32_t>(remaining)) {
        GetH264FrameSize(data + start, static_cast<int>(inner), width, height);
    }
}

void MeasurePicture(uint32_t codec, const uint8_t* data, int32_t length, MediaFrameInfo& info) {
    int width = 0;
    int height = 0;
    switch (codec) {
        case 2:
            GetMpeg4FrameSize(data, length, width, height);
            break;
        case 3:
            GetH264FrameSize(data, length, width, height);
            break;
        case 5:
            GetMjpegFrameSize(data, length, width, height);
            break;
        case 7:
            GetQbtlFrameSize(data, length, width, height);
            break;
        case 8:
            MeasureWrapped(data, length, width, height);
            break;
        default:
            break;
    }
    // A picture that could not be measured is no error: info keeps its zero size.
    if (width > 0 && height > 0) {
        info.width = static_cast<uint32_t>(width);
        info.height = static_cast<uint32_t>(height);
    }
}

}  // namespace

bool ReadMediaPacketKind(const uint8_t* packet, int32_t length, uint8_t& kind) {
    // The kind byte follows three 32-bit words, so 13 bytes are enough here, fewer than the full
    // header ReadMediaPacket asks for.
    if (packet == nullptr || length < 13) {
        return false;
    }
    kind = packet[12];
    return true;
}

bool ReadMediaPacket(uint8_t* packet, int32_t length, MediaPacket& out) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(packet, length, kMediaPacketHeaderSize);
        out.firstWord = in.GetU32();
        out.seconds = in.GetU32();
        out.microseconds = in.GetU32();
        out.kind = in.GetU8();
        out.partByte = in.GetU8();
        out.word16 = in.GetU16();
        out.cameraId = in.GetU32();
        out.payload = packet + kMediaPacketHeaderSize;
        out.payloadLength = length - kMediaPacketHeaderSize;
        // The frame block is the last 8 header bytes plus the payload. The camera id lies at its
        // offset 4, where AnalyseMediaFrame rewrites it.
        out.frameBlock = packet + 12;
        out.frameBlockLength = length - 12;
    });
}

bool ReadMediaFragment(const uint8_t* fragment, int32_t length, MediaFragment& out, std::string* error) {
    return RunReader(
        [&] {
            CGetBuffer in = OpenReader(fragment, length, kMediaFragmentHeaderSize);
            MediaFragment f;
            f.sequence = in.GetU32();
            f.blockWord = in.GetU32();
            f.totalLow = in.GetU8();
            f.partLow = in.GetU8();
            f.payloadLength = in.GetU16();
            f.marker = in.GetU8();
            f.highNibbles = in.GetU8();
            f.unused = in.GetU16();
            if (f.payloadLength == 0) {
                throw length_exception();
            }
            RequireLength(static_cast<uint64_t>(length),
                          uint64_t{f.payloadLength} + kMediaFragmentHeaderSize);
            // Points into the received bytes, so the fragment is usable only while they exist;
            // Store makes its own copy.
            f.payload = fragment + kMediaFragmentHeaderSize;
            // One byte carries the upper four bits of both numbers. With highNibbles 0x21,
            // totalLow 5 and partLow 3, total is 2 * 256 + 5 = 517 and part is 256 + 3 = 259.
            f.total = static_cast<uint16_t>((f.highNibbles >> 4) * 256 + f.totalLow);
            f.part = static_cast<uint16_t>((f.highNibbles & 0x0F) * 256 + f.partLow);
            // Parts count from 1. A total of 0 fails here as well, since no part fits it, so
            // TakeBlock never meets an empty block from this reader.
            if (f.part < 1 || f.part > f.total) {
                throw sequence_exception(f.total, f.part);
            }
            out = f;
        },
        error);
}

bool ReadMediaBlock(uint8_t* block, int32_t length, std::vector<MediaPacket>& frames, uint16_t version,
                    std::string* error) {
    // 0xFFFF has to be excluded by name, or it would count as a version above 4.
    const bool wide = version != 0xFFFF && version >= 4;
    return RunReader(
        [&] {
            if (length < 0 || (block == nullptr && length > 0)) {
                throw length_exception();
            }
            std::vector<MediaPacket> found;
            int32_t offset = 0;
            while (offset < length) {
                const int32_t remaining = length - offset;
                if (remaining < kMediaFrameHeaderSize) {
                    throw length_exception();
                }
                const uint8_t* head = block + offset;
                int64_t frameLength = zplat::LoadBE16(head);
                if (wide) {
                    // The third byte adds bits 16 to 23: 0x00 0x10 0x01 gives 16 + 65536 = 65552.
                    frameLength += int64_t{head[2]} << 16;
                }
                // The length includes the 8-byte frame header. A smaller value must be refused,
                // because a length of 0 would keep the loop at the same offset for ever.
                if (frameLength > remaining || frameLength < kMediaFrameHeaderSize) {
                    throw length_exception();
                }
                MediaPacket packet;
                if (!ReadMediaPacket(block + offset + kMediaFrameHeaderSize,
                                     static_cast<int32_t>(frameLength) - kMediaFrameHeaderSize, packet)) {
                    throw serverconn_exception("!receivenormalmediadata");
                }
                found.push_back(packet);
                offset += static_cast<int32_t>(frameLength);
            }
            if (found.empty()) {
                throw serverconn_exception("medialist.empty()");
            }
            // Reached only when all frames were read; one bad frame rejects the whole block and
            // leaves the caller's list alone.
            frames = std::move(found);
        },
        error);
}

// Fills info before the checks, so the packet's own fields are there even when the result is
// false. Call it once per frame: on a little-endian host a second pass would swap the extra
// header's two words back.
bool AnalyseMediaFrame(MediaPacket& packet, MediaFrameInfo& info) {
    info = MediaFrameInfo{};
    info.payload = packet.payload;
    info.payloadLength = static_cast<uint32_t>(packet.payloadLength);
    info.firstWord = packet.firstWord;
    info.word16 = packet.word16;
    info.partByte = packet.partByte;
    info.seconds = packet.seconds;
    info.microseconds = packet.microseconds;
    info.frameBlock = packet.frameBlock;
    info.frameBlockLength = static_cast<uint32_t>(packet.frameBlockLength);
    // Eight bytes are needed because the camera id is written to bytes 4 to 7 of the frame block.
    if (packet.frameBlock == nullptr || packet.frameBlockLength < 8 || packet.payloadLength < 0) {
        return false;
    }
    StoreHostU32(packet.frameBlock + 4, packet.cameraId);

    const uint8_t k = packet.kind;
    if (IsAudioKind(k)) {
        const uint32_t base = (k & 0xF0) == 0x20 ? 1 : (k & 0xF0) == 0x40 ? 4 : 6;
        // The family gives the base and the low half adds steps of 16: 0x43 gives 4 + 16 * 2 = 36.
        info.codec = base + 16 * ((k & 0x0F) - 1u);
        return true;
    }
    if (!IsVideoKind(k)) {
        return false;
    }
    info.codec = VideoCodec(k);
    // Twice the low half, plus 64 from 0xF0 up: 0xE3 gives 6 and 0xF3 gives 70. 0x11 is set apart
    // because the formula would give it 2.
    info.videoVariant = k == 0x11 ? 0 : static_cast<uint8_t>((k & 0x0F) * 2 + (k >= 0xF0 ? 64 : 0));
    info.extraHeader = InRange(k, 0x50, 0x7F) || InRange(k, 0xA0, 0xAF) || k >= 0xE0 ? 1 : 0;

    // Local copies: skipping the extra header below moves only these, and info.payload still
    // starts at that header.
    uint8_t* data = packet.payload;
    int32_t length = packet.payloadLength;
    if (info.extraHeader != 0) {
        // The extra header: its own length first, two big-endian words at 2 and 6. A frame too short
        // for what it announces is refused rather than read past its end.
        if (length < 10 || data[0] > length) {
            return false;
        }
        StoreHostU32(data + 2, zplat::LoadBE32(data + 2));
        StoreHostU32(data + 6, zplat::LoadBE32(data + 6));
        const int32_t h = data[0];
        data += h;
        length -= h;
    }
    // Other parts are accepted too, but their width and height stay 0.
    if (packet.partByte == 0) {
        MeasurePicture(info.codec, data, length, info);
    }
    return true;
}

int SendMediaFragmentAck(INetConnection* connection, uint32_t count, const uint32_t* sequences,
                         int32_t mark) {
    if (count > 1024) {
        return -1;
    }
    // The 8 is the count word and the closing mark; the limit of 1024 keeps the sum small.
    const int32_t size = kMSCommandHeaderSize + 8 + static_cast<int32_t>(4 * count);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    CPutBuffer out(bytes.data(), size);
    MSCommandHeader header;
    BuildMSCommandHeader(header, 65);
    WriteMSCommandHeader(out, header).PutU32(count);
    for (uint32_t i = 0; i < count; ++i) {
        out.PutU32(sequences[i]);
    }
    // A mark of -1, which Mark returns before any run has begun, travels as 0xFFFFFFFF.
    out.PutU32(static_cast<uint32_t>(mark));
    return connection->SendData(bytes.data(), size);
}

bool CMediaFragmentStore::Store(const MediaFragment& fragment) {
    // Numbers below m_next were already delivered or given up, so a late copy must not come back.
    if (fragment.sequence < m_next || m_stored.count(fragment.sequence) != 0) {
        return false;
    }
    // Room first: a stream that never completes its blocks must not grow without end.
    while (!m_stored.empty() &&
           (m_stored.size() >= kMaxFragments || m_bytes + fragment.payloadLength > kMaxBytes)) {
        DiscardLowest();
    }
    // Making room may have moved m_next past this fragment. With m_next 5, 10 the lowest stored
    // and 7 arriving, discarding 10 sets m_next to 11, and storing 7 would break the rule that no
    // stored number lies below m_next.
    if (fragment.sequence < m_next) {
        return false;
    }
    Stored stored;
    stored.blockWord = fragment.blockWord;
    stored.total = fragment.total;
    stored.part = fragment.part;
    stored.slice.assign(fragment.payload, fragment.payload + fragment.payloadLength);
    m_bytes += stored.slice.size();
    const auto it = m_stored.emplace(fragment.sequence, std::move(stored)).first;
    // Only a fragment that lands exactly on m_runEnd has an effect: if 6 and 7 are stored and
    // m_runEnd is 5, the arrival of 5 moves it to 8.
    ExtendRun(it);
    return true;
}

void CMediaFragmentStore::ExtendRun(StoredMap::iterator from) {
    while (from != m_stored.end() && from->first == m_runEnd) {
        ++m_visits;
        ++m_runEnd;
        ++from;
    }
}

// Every stored number is at or above m_next, so after m_next moves up the run starts at the lowest.
void CMediaFragmentStore::FollowNext() {
    if (m_runEnd < m_next) {
        m_runEnd = m_next;
        ExtendRun(m_stored.begin());
    }
}

// Needs a non-empty store.
void CMediaFragmentStore::DiscardLowest() {
    auto lowest = m_stored.begin();
    m_bytes -= lowest->second.slice.size();
    if (lowest->first >= m_next) {
        // Also gives up any missing numbers before the discarded one. Widening before the addition
        // turns 0xFFFFFFFF into 2^32 instead of 0.
        m_next = uint64_t{lowest->first} + 1;
    }
    m_stored.erase(lowest);
    FollowNext();
}

void CMediaFragmentStore::DiscardBelow(uint64_t sequence) {
    while (!m_stored.empty() && m_stored.begin()->first < sequence) {
        DiscardLowest();
    }
    // Needed when the numbers just below sequence were not stored, since the loop then leaves
    // m_next short of it.
    if (m_next < sequence) {
        m_next = sequence;
    }
    FollowNext();
}

bool CMediaFragmentStore::TakeBlock(std::vector<uint8_t>& block) {
    for (;;) {
        // Fragments that are not a block start cannot be used any more.
        while (!m_stored.empty() && m_stored.begin()->first == m_next && m_stored.begin()->second.part != 1) {
            DiscardLowest();
        }
        // The next expected number itself is missing, so nothing can be delivered yet.
        if (m_stored.empty() || m_stored.begin()->first != m_next) {
            return false;
        }
        const auto start = m_stored.begin();
        const uint32_t word = start->second.blockWord;
        const uint16_t total = start->second.total;
        const uint64_t end = m_next + total;
        // Progress made for another block start is worthless. The second test covers the state
        // after Reset, where both starts are 0 but nothing has been checked. The start fragment
        // needs no check against itself, so checking begins one after it.
        if (m_checkedFrom != m_next || m_checkedEnd <= m_next) {
            m_checkedFrom = m_next;
            m_checkedEnd = m_next + 1;
        }
        // Check the fragments of the run not checked yet; a gap means wait for it.
        const uint64_t reach = std::min(end, m_runEnd);
        // Numbers below reach lie in the unbroken run, so the lookup finds its entry and stepping
        // the iterator keeps pace with m_checkedEnd.
        auto it = m_checkedEnd < reach ? m_stored.find(static_cast<uint32_t>(m_checkedEnd)) : m_stored.end();
        bool broken = false;
        while (m_checkedEnd < reach) {
            ++m_visits;
            const Stored& f = it->second;
            if (f.blockWord != word || f.total != total || f.part != m_checkedEnd - m_next + 1) {
                // The fragment that does not fit may start a block itself, so only those before it
                // go. If 10 starts a block of 4 and 12 carries part 1, then 10 and 11 are dropped
                // and the loop tries again from 12.
                DiscardBelow(m_checkedEnd);
                broken = true;
                break;
            }
            ++m_checkedEnd;
            ++it;
        }
        if (broken) {
            continue;
        }
        if (m_checkedEnd < end) {
            // Afterwards m_next is 2^32, so Store refuses every number until Reset.
            if (m_checkedEnd == kSequenceEnd) {
                DiscardBelow(kSequenceEnd);  // the block would cross the last number
            }
            // m_checkedEnd is kept, so the next call resumes there.
            return false;
        }
        block.clear();
        size_t bytes = 0;
        auto last = start;
        for (uint16_t part = 0; part < total; ++part, ++last) {
            bytes += last->second.slice.size();
        }
        block.reserve(bytes);
        for (auto f = start; f != last; ++f) {
            block.insert(block.end(), f->second.slice.begin(), f->second.slice.end());
        }
        m_bytes -= bytes;
        m_stored.erase(start, last);
        // The run already reaches at least end, so m_runEnd stays valid and FollowNext is not
        // needed.
        m_next = end;
        return true;
    }
}

// Gives the last number of the run, or -1 while m_runEnd is still 0. With 0 to 4 and 6 stored it
// is 4; numbers that were given up count as arrived.
int32_t CMediaFragmentStore::Mark() {
    // The run is empty when stored fragments do not begin at m_next; its end is then m_next itself.
    if (m_runEnd != 0) {
        m_mark = static_cast<int32_t>(static_cast<uint32_t>(m_runEnd - 1));
    }
    return m_mark;
}

// Setting m_next back to 0 lets a new stream start from low numbers again. m_visits is not cleared
// and goes on counting across resets.
void CMediaFragmentStore::Reset() {
    m_stored.clear();
    m_bytes = 0;
    m_next = 0;
    m_runEnd = 0;
    m_checkedFrom = 0;
    m_checkedEnd = 0;
    m_mark = -1;
}

}  // namespace ServerConn
