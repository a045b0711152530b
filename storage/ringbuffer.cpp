/*
 * Carries packets between threads through circular buffers, where an entry is a fixed head
 * followed by its packet bytes. The plain ring knows only bytes and two positions. The locked ring
 * lays record inputs or frames on top of it; nothing in an entry tells the two apart, so one ring
 * must carry one kind only. Record inputs are copied outside the position lock and become readable
 * when the write position moves, as the last step. When a pop or skip finds an entry that does not
 * fit the stored bytes, it empties the ring, since the next entry boundary cannot be found. The
 * pre-event ring has no lock, so its owner must serialize the calls.
 */
#include "storage/ringbuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/byteorder.h"
#include "storage/timekeys.h"

namespace Storvex {

namespace {

// Time (8 bytes), gap (1) and length (4) stand before a frame's packet.
constexpr uint32_t kFrameHead = 13;
// Five 4-byte words: task, camera, seconds, microseconds, packet length.
constexpr uint32_t kInputHead = 20;
// As long as a frame head but ordered differently: the flag comes first, then time and length.
constexpr uint32_t kMotionHead = 13;

uint32_t RoundUp16(uint32_t n) {
    return (n + 15u) & ~15u;
}

// A ring this large (the shared record input queue) is swept end to end whenever recording runs
// ahead of the disk. On huge pages its first pass costs a fault per 2 MiB instead of per 4 KiB, and
// the copies into it and out to the files miss the TLB far less.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr uint32_t kHugeRingBytes = 16u << 20;

uint8_t* AllocRing(uint32_t size) {
    void* bytes;
    if (size >= kHugeRingBytes) {
        // aligned_alloc wants a multiple of the alignment, so 17 MiB becomes 18 MiB. The ring
        // keeps its own size and leaves the tail unused.
        const size_t whole = (size_t{size} + kHugePage - 1) & ~(kHugePage - 1);
        bytes = std::aligned_alloc(kHugePage, whole);
        if (bytes != nullptr) {
            ::madvise(bytes, whole, MADV_HUGEPAGE);  // only advice: without it the ring still works
        }
    } else {
        bytes = std::malloc(size);
    }
    if (bytes == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<uint8_t*>(bytes);
}

}  // namespace

// One byte stays free so that equal positions can only mean empty: capacity 20 gives size 32 and
// room for 31 bytes. Capacity 0 still gives a ring of 16, which keeps the modulo by size_ valid.
CRingBuffer::CRingBuffer(uint32_t capacity) : size_(RoundUp16(capacity == 0 ? 1 : capacity)) {
    storage_ = AllocRing(size_);
}

CRingBuffer::~CRingBuffer() {
    std::free(storage_);
}

// Stores all n bytes or none, so a refused write leaves nothing half written.
bool CRingBuffer::Write(const void* bytes, uint32_t n) {
    if (Free() < n) {
        return false;
    }
    CopyIn(write_, bytes, n);
    Advance(n);
    return true;
}

// The position may lie past the end, as a start plus a head can, and is wrapped here. With size
// 32, position 28 and n 10, four bytes go to 28..31 and six to 0..5. Free space is not checked:
// the caller must have done that.
void CRingBuffer::CopyIn(uint32_t at, const void* bytes, uint32_t n) {
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    at %= size_;
    uint32_t first = size_ - at;
    if (n <= first) {
        std::memcpy(storage_ + at, src, n);
    } else {
        std::memcpy(storage_ + at, src, first);
        std::memcpy(storage_, src + first, n - first);
    }
}

void CRingBuffer::CopyOut(uint32_t from, void* dest, uint32_t n) const {
    uint8_t* out = static_cast<uint8_t*>(dest);
    from %= size_;
    uint32_t first = size_ - from;
    if (n <= first) {
        std::memcpy(out, storage_ + from, n);
    } else {
        std::memcpy(out, storage_ + from, first);
        std::memcpy(out + first, storage_, n - first);
    }
}

bool CRingBuffer::Peek(void* dest, uint32_t n) const {
    return PeekAt(0, dest, n);
}

bool CRingBuffer::PeekAt(uint32_t offset, void* dest, uint32_t n) const {
    uint32_t used = Used();
    // The offset is tested first, because used - offset would wrap to a huge number if the offset
    // were larger.
    if (offset > used || used - offset < n) {
        return false;
    }
    CopyOut(read_ + offset, dest, n);
    return true;
}

// The pointer holds only while the bytes stay unskipped and the storage is not replaced by Grow,
// so the caller must hold off both.
const uint8_t* CRingBuffer::SpanAt(uint32_t offset, uint32_t n) const {
    uint32_t used = Used();
    if (offset > used || used - offset < n) {
        return nullptr;
    }
    uint32_t from = (read_ + offset) % size_;
    return n <= size_ - from ? storage_ + from : nullptr;
}

bool CRingBuffer::Skip(uint32_t n) {
    if (Used() < n) {
        return false;
    }
    read_ = (read_ + n) % size_;
    return true;
}

bool CRingBuffer::Read(void* dest, uint32_t n) {
    return Peek(dest, n) && Skip(n);
}

// Unrolls the stored bytes to the front of the new storage, because positions wrapped at the old
// size mean nothing at the new one. AllocRing throws before a member changes, so a failed
// allocation leaves the ring as it was.
void CRingBuffer::Grow(uint32_t extra) {
    uint32_t used = Used();
    uint32_t newSize = size_ + RoundUp16(extra);
    uint8_t* fresh = AllocRing(newSize);
    CopyOut(read_, fresh, used);
    std::free(storage_);
    storage_ = fresh;
    size_ = newSize;
    read_ = 0;
    write_ = used;
}

bool CRingBuffer::Reset() {
    read_ = write_ = 0;
    return true;
}

CRingBufferSafe::CRingBufferSafe(uint32_t capacity) : ring_(capacity) {}

CRingBufferSafe::~CRingBufferSafe() = default;

// Needs all three locks because it frees the old storage: a reader may be using a packet in place
// and a push may be copying, both without holding lock_.
void CRingBufferSafe::Grow(uint32_t extra) {
    std::lock_guard<std::mutex> reader(readLock_);
    std::lock_guard<std::mutex> writer(writeLock_);
    std::lock_guard<std::mutex> guard(lock_);
    ring_.Grow(extra);
}

// Reserves under lock_, copies without it, then publishes under it again. writeLock_ is held
// throughout, so no second push can pick the same start. A 100-byte packet needs 120 free bytes;
// without them nothing is stored and the result is false.
bool CRingBufferSafe::PushRecordInput(const uint8_t* packet, uint32_t length, StorTime time, uint32_t camera,
                                      int32_t task) {
    std::lock_guard<std::mutex> writer(writeLock_);
    uint32_t start;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The first test keeps length + kInputHead from wrapping to a small number that would seem
        // to fit.
        if (length > UINT32_MAX - kInputHead || ring_.Free() < length + kInputHead) {
            return false;
        }
        start = ring_.WritePos();
    }
    uint8_t head[kInputHead];
    zplat::StoreLE32(head, static_cast<uint32_t>(task));
    zplat::StoreLE32(head + 4, camera);
    zplat::StoreLE32(head + 8, static_cast<uint32_t>(time.sec));
    zplat::StoreLE32(head + 12, static_cast<uint32_t>(time.usec));
    zplat::StoreLE32(head + 16, length);
    // The free space is this writer's alone and the reader stops at the write position, so the
    // copy holds up neither the reader nor the worker's looks at the ring.
    ring_.CopyIn(start, head, kInputHead);
    ring_.CopyIn(start + kInputHead, packet, length);
    std::lock_guard<std::mutex> guard(lock_);
    if (ring_.WritePos() != start) {
        return false;  // the ring was emptied after a damaged entry: this one goes with it
    }
    ring_.Advance(kInputHead + length);
    return true;
}

// Expects lock_ held and the entry's head already consumed. With length 10 and capacity 6, six
// bytes are copied and four skipped, which puts the next head at the read position.
uint32_t CRingBufferSafe::PopBody(uint32_t length, uint8_t* dest, uint32_t capacity) {
    uint32_t take = length < capacity ? length : capacity;
    if (!ring_.Read(dest, take) || !ring_.Skip(length - take)) {
        ring_.Reset();
        return 0;
    }
    return take;
}

// The entry stays in the ring while `use` runs, so its bytes still count as used and no push can
// overwrite them. `use` must not call Grow, Reset or TakeRecordInput on the same ring: each takes
// readLock_, which is already held here.
bool CRingBufferSafe::TakeRecordInput(uint8_t* scratch, uint32_t capacity, const RecordInputUse& use) {
    std::lock_guard<std::mutex> reader(readLock_);
    uint8_t head[kInputHead];
    uint32_t length;
    uint32_t take;
    const uint8_t* packet;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (ring_.IsEmpty()) {
            return false;
        }
        if (!ring_.Peek(head, kInputHead)) {
            ring_.Reset();
            return false;
        }
        length = zplat::LoadLE32(head + 16);
        // Pushes publish whole entries, so a length beyond the readable bytes means damage. This
        // empties the ring under lock_ alone, which is why a push compares its start position
        // again before publishing.
        if (length > UINT32_MAX - kInputHead || ring_.UsedLess(kInputHead + length)) {
            ring_.Reset();
            return false;
        }
        take = length < capacity ? length : capacity;
        packet = ring_.SpanAt(kInputHead, take);
        if (packet == nullptr) {
            ring_.PeekAt(kInputHead, scratch, take);
            packet = scratch;
        }
    }
    use(packet, take,
        StorTime{static_cast<int32_t>(zplat::LoadLE32(head + 8)),
                 static_cast<int32_t>(zplat::LoadLE32(head + 12))},
        zplat::LoadLE32(head + 4), static_cast<int32_t>(zplat::LoadLE32(head)));
    // Emptied while no push is copying, the ring starts again at its front: a ring that keeps up
    // with its writers stays in the few pages it uses instead of sweeping (and keeping) all of them.
    const bool noPush = writeLock_.try_lock();
    std::lock_guard<std::mutex> guard(lock_);
    // Skips the full stored length, even when `use` was given only the first `capacity` bytes.
    ring_.Skip(kInputHead + length);
    // Without writeLock_, a reset would move the write position a copying push has remembered, and
    // that push would be lost. Trying the lock instead of waiting keeps the reader from being held
    // up by a long copy, and doing so before lock_ keeps the lock order.
    if (noPush) {
        if (ring_.IsEmpty()) {
            ring_.Reset();
        }
        writeLock_.unlock();
    }
    return true;
}

// Reads the first word of a record input, so it has a meaning only on a ring filled by
// PushRecordInput.
bool CRingBufferSafe::PeekTaskId(int32_t& task) {
    std::lock_guard<std::mutex> guard(lock_);
    uint8_t word[4];
    if (!ring_.Peek(word, 4)) {
        return false;
    }
    task = static_cast<int32_t>(zplat::LoadLE32(word));
    return true;
}

// Unlike PushRecordInput, it copies with lock_ held, so head and packet appear to readers
// together. The space for both is checked first, so the two writes cannot stop halfway.
bool CRingBufferSafe::PushFrame(const uint8_t* packet, uint32_t length, StorTime time, uint8_t gap) {
    std::lock_guard<std::mutex> writer(writeLock_);
    std::lock_guard<std::mutex> guard(lock_);
    if (length > UINT32_MAX - kFrameHead || ring_.Free() < length + kFrameHead) {
        return false;
    }
    uint8_t head[kFrameHead];
    zplat::StoreLE32(head, static_cast<uint32_t>(time.sec));
    zplat::StoreLE32(head + 4, static_cast<uint32_t>(time.usec));
    head[8] = gap;
    zplat::StoreLE32(head + 9, length);
    return ring_.Write(head, kFrameHead) && ring_.Write(packet, length);
}

// Returns the bytes copied. 0 stands for an empty ring, a damaged entry or a frame without bytes,
// and in the last case time and gap are set all the same.
uint32_t CRingBufferSafe::PopFrame(uint8_t* dest, uint32_t capacity, StorTime& time, uint8_t& gap) {
    std::lock_guard<std::mutex> guard(lock_);
    if (ring_.IsEmpty()) {
        return 0;
    }
    uint8_t head[kFrameHead];
    if (!ring_.Read(head, kFrameHead)) {
        ring_.Reset();
        return 0;
    }
    time.sec = static_cast<int32_t>(zplat::LoadLE32(head));
    time.usec = static_cast<int32_t>(zplat::LoadLE32(head + 4));
    gap = head[8];
    lastPopped_ = time;
    return PopBody(zplat::LoadLE32(head + 9), dest, capacity);
}

// On a ring with no frame left it falls back to the time of the last popped frame, which Reset
// does not clear. Before the first pop that time is (0, 0), and the result is false.
bool CRingBufferSafe::PeekTime(StorTime& time) {
    std::lock_guard<std::mutex> guard(lock_);
    uint8_t head[8];
    if (ring_.Peek(head, 8)) {
        time.sec = static_cast<int32_t>(zplat::LoadLE32(head));
        time.usec = static_cast<int32_t>(zplat::LoadLE32(head + 4));
    } else {
        time = lastPopped_;
    }
    return time.sec != 0 || time.usec != 0;
}

// Steps over the first frame by its stored length: with 100 packet bytes, the second head starts
// at offset 113. There is no fallback here, so a single stored frame gives false.
bool CRingBufferSafe::PeekSecondTime(StorTime& time) {
    std::lock_guard<std::mutex> guard(lock_);
    uint8_t head[kFrameHead];
    uint8_t next[8];
    if (!ring_.Peek(head, kFrameHead)) {
        return false;
    }
    uint32_t length = zplat::LoadLE32(head + 9);
    if (length > UINT32_MAX - kFrameHead || !ring_.PeekAt(kFrameHead + length, next, 8)) {
        return false;
    }
    time.sec = static_cast<int32_t>(zplat::LoadLE32(next));
    time.usec = static_cast<int32_t>(zplat::LoadLE32(next + 4));
    // (0, 0) means no time; a frame on a whole second (microseconds 0) has one.
    return time.sec != 0 || time.usec != 0;
}

// Byte 14 is the packet's second byte, after the 13-byte head; 0 there marks a key frame.
bool CRingBufferSafe::PeekKeyFlag(bool& isKey) {
    std::lock_guard<std::mutex> guard(lock_);
    uint8_t head[15];
    if (!ring_.Peek(head, 15)) {
        return false;
    }
    isKey = head[14] == 0;
    return true;
}

// Passes the 9 bytes of time and gap, then uses the length to pass the packet. lastPopped_ stays
// as it was, so PeekTime does not fall back to a skipped frame.
void CRingBufferSafe::SkipFrame() {
    std::lock_guard<std::mutex> guard(lock_);
    uint8_t length[4];
    if (!ring_.Skip(9) || !ring_.Read(length, 4) || !ring_.Skip(zplat::LoadLE32(length))) {
        ring_.Reset();
    }
}

bool CRingBufferSafe::IsEmpty() {
    std::lock_guard<std::mutex> guard(lock_);
    return ring_.IsEmpty();
}

bool CRingBufferSafe::IsFull() {
    std::lock_guard<std::mutex> guard(lock_);
    return ring_.IsFull();
}

// Waits for a reader's `use` and for a push in progress, so neither has its entry removed midway.
bool CRingBufferSafe::Reset() {
    std::lock_guard<std::mutex> reader(readLock_);
    std::lock_guard<std::mutex> writer(writeLock_);
    std::lock_guard<std::mutex> guard(lock_);
    return ring_.Reset();
}

bool CRingBufferSafe::FreeLess(uint32_t n) {
    std::lock_guard<std::mutex> guard(lock_);
    return ring_.FreeLess(n);
}

void CRingBufferSafe::AddRef() {
    std::lock_guard<std::mutex> guard(lock_);
    ++refs_;
}

// The count starts at 1 for the creator, who must release too. The deletion comes after the
// guard's scope, because the mutex is a member and must not be destroyed while locked.
void CRingBufferSafe::Release() {
    bool last;
    {
        std::lock_guard<std::mutex> guard(lock_);
        last = refs_-- <= 1;
    }
    if (last) {
        delete this;
    }
}

void CRingBufferSafe::SetEnd(bool end) {
    std::lock_guard<std::mutex> guard(lock_);
    end_ = end;
}

bool CRingBufferSafe::IsEnd() {
    std::lock_guard<std::mutex> guard(lock_);
    return end_;
}

CRingBufferManager::~CRingBufferManager() {
    for (auto& entry : rings_) {
        entry.second->Release();
    }
}

// The map holds a reference of its own, given back in the destructor. A second ring for the same
// camera is ignored and gets no reference, so it stays wholly with the caller.
void CRingBufferManager::AddBuffer(uint32_t camera, CRingBufferSafe* ring) {
    std::lock_guard<std::mutex> guard(mapLock_);
    if (ring == nullptr || rings_.count(camera) != 0) {
        return;
    }
    ring->AddRef();
    rings_[camera] = ring;
}

// Adds no reference: a caller that may outlive the manager's hold on the ring has to call AddRef
// itself.
CRingBufferSafe* CRingBufferManager::GetBuffer(uint32_t camera) {
    std::lock_guard<std::mutex> guard(mapLock_);
    auto it = rings_.find(camera);
    return it == rings_.end() ? nullptr : it->second;
}

void CRingBufferManager::AddRef() {
    std::lock_guard<std::mutex> guard(mapLock_);
    ++refs_;
}

void CRingBufferManager::Release() {
    bool last;
    {
        std::lock_guard<std::mutex> guard(mapLock_);
        last = refs_-- <= 1;
    }
    if (last) {
        delete this;
    }
}

void CRingBufferManager::SetFillRequest(bool flag) {
    std::lock_guard<std::mutex> guard(fillLock_);
    fillRequest_ = flag;
}

bool CRingBufferManager::IsFillRequested() {
    std::lock_guard<std::mutex> guard(fillLock_);
    return fillRequest_;
}

void CRingBufferManager::SetDelivery(bool enabled) {
    std::lock_guard<std::mutex> guard(deliveryLock_);
    delivery_.store(enabled, std::memory_order_relaxed);
    if (!enabled) {
        for (auto& entry : rings_) {
            entry.second->Reset();
        }
    }
}

// The packet must not be empty, since Pop takes a length of 0 as damage and clears the ring.
bool CRingBufferMotionRecord::Push(const uint8_t* packet, uint32_t length, uint8_t flag, StorTime time) {
    if (length > UINT32_MAX - kMotionHead || FreeLess(length + kMotionHead)) {
        return false;
    }
    uint8_t head[kMotionHead];
    head[0] = flag;
    zplat::StoreLE32(head + 1, static_cast<uint32_t>(time.sec));
    zplat::StoreLE32(head + 5, static_cast<uint32_t>(time.usec));
    zplat::StoreLE32(head + 9, length);
    return Write(head, kMotionHead) && Write(packet, length);
}

bool CRingBufferMotionRecord::PeekHead(uint8_t& flag, StorTime& time, uint32_t& length) const {
    uint8_t head[kMotionHead];
    if (!Peek(head, kMotionHead)) {
        return false;
    }
    flag = head[0];
    time.sec = static_cast<int32_t>(zplat::LoadLE32(head + 1));
    time.usec = static_cast<int32_t>(zplat::LoadLE32(head + 5));
    length = zplat::LoadLE32(head + 9);
    return true;
}

uint32_t CRingBufferMotionRecord::Pop(uint8_t* dest, uint32_t capacity, uint8_t& flag, StorTime& time) {
    if (IsEmpty()) {
        return 0;
    }
    uint32_t length = 0;
    if (!PeekHead(flag, time, length) || length == 0 || !Skip(kMotionHead)) {
        Reset();
        return 0;
    }
    uint32_t take = length < capacity ? length : capacity;
    if (!Read(dest, take) || !Skip(length - take)) {
        Reset();
        return 0;
    }
    return take;
}

// Drops entries from the front and stops only at one that is not older than the cut and has flag
// 0. With cut 10 and entries (time, flag) of (8, 0), (9, 1), (10, 1), (11, 0), the first three go.
// If no entry qualifies, the ring ends up empty. The result counts heads as well as packets.
uint32_t CRingBufferMotionRecord::DropOlderThan(StorTime cut) {
    uint32_t dropped = 0;
    uint8_t flag;
    StorTime time;
    uint32_t length;
    while (PeekHead(flag, time, length)) {
        if (!TimeLess(time, cut) && flag == 0) {
            break;
        }
        if (!Skip(kMotionHead + length)) {
            Reset();
            break;
        }
        dropped += kMotionHead + length;
    }
    return dropped;
}

// Frees at least n bytes if the ring holds them, then goes on to the next entry with flag 0. For n
// = 100 and entries of 60 (flag 0), 60 (1), 40 (1) and 50 (0) bytes with their heads, 160 are
// dropped and the last entry stays.
uint32_t CRingBufferMotionRecord::DropBytes(uint32_t n) {
    uint32_t dropped = 0;
    uint8_t flag;
    StorTime time;
    uint32_t length;
    while (PeekHead(flag, time, length)) {
        if (dropped >= n && flag == 0) {
            break;
        }
        if (!Skip(kMotionHead + length)) {
            Reset();
            break;
        }
        dropped += kMotionHead + length;
    }
    return dropped;
}

}  // namespace Storvex
