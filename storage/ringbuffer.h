#pragma once
// Byte rings that carry media between threads: a plain ring, a locked shared ring with the
// frame and record-input entry layouts, and the per-camera ring set of a player.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "storage/storvex.h"

namespace Storvex {

class CRingBuffer {
public:
    explicit CRingBuffer(uint32_t capacity);
    virtual ~CRingBuffer();
    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    bool Write(const void* bytes, uint32_t n);
    // A write in two steps, so a writer may copy without a lock: bytes go to the free space from
    // WritePos on, and Advance then makes n of them readable.
    uint32_t WritePos() const { return write_; }
    void CopyIn(uint32_t at, const void* bytes, uint32_t n);
    void Advance(uint32_t n) { write_ = (write_ + n) % size_; }
    bool Peek(void* dest, uint32_t n) const;
    bool PeekAt(uint32_t offset, void* dest, uint32_t n) const;
    bool Skip(uint32_t n);
    bool Read(void* dest, uint32_t n);
    // The n bytes from offset where they lie, or null when they wrap round the end.
    const uint8_t* SpanAt(uint32_t offset, uint32_t n) const;
    void Grow(uint32_t extra);
    bool Reset();
    bool IsEmpty() const { return Used() == 0; }
    bool IsFull() const { return Free() == 0; }
    bool FreeLess(uint32_t n) const { return Free() < n; }
    bool UsedLess(uint32_t n) const { return Used() < n; }
    uint32_t Used() const { return (write_ + size_ - read_) % size_; }
    uint32_t Free() const { return size_ - Used() - 1; }
    uint32_t Size() const { return size_; }

private:
    void CopyOut(uint32_t from, void* dest, uint32_t n) const;

    uint8_t* storage_;
    uint32_t write_ = 0;
    uint32_t read_ = 0;
    uint32_t size_;
};

// Pops copy at most the caller's capacity; the rest of a longer entry is skipped.
constexpr uint32_t kPopCapacity = 1048576;

using RecordInputUse =
    std::function<void(const uint8_t* packet, uint32_t length, StorTime time, uint32_t camera, int32_t task)>;

class CRingBufferSafe {
public:
    explicit CRingBufferSafe(uint32_t capacity);
    virtual ~CRingBufferSafe();

    void Grow(uint32_t extra);
    bool PushRecordInput(const uint8_t* packet, uint32_t length, StorTime time, uint32_t camera,
                         int32_t task);
    // The oldest record input goes to `use` (at most `capacity` bytes of its packet), then leaves
    // the ring; false when there is none. The packet is read where it lies, so it is copied once,
    // on its way in; one that wraps round the ring's end is joined in `scratch` first. Pushes go on
    // meanwhile (they fill only free space) and Grow waits for `use` to return.
    bool TakeRecordInput(uint8_t* scratch, uint32_t capacity, const RecordInputUse& use);
    bool PeekTaskId(int32_t& task);
    bool PushFrame(const uint8_t* packet, uint32_t length, StorTime time, uint8_t gap);
    uint32_t PopFrame(uint8_t* dest, uint32_t capacity, StorTime& time, uint8_t& gap);
    bool PeekTime(StorTime& time);
    bool PeekSecondTime(StorTime& time);
    bool PeekKeyFlag(bool& isKey);
    void SkipFrame();
    bool IsEmpty();
    bool IsFull();
    bool Reset();
    bool FreeLess(uint32_t n);
    void AddRef();
    void Release();
    void SetEnd(bool end);
    bool IsEnd();

private:
    uint32_t PopBody(uint32_t length, uint8_t* dest, uint32_t capacity);

    // Lock order: readLock_, writeLock_, lock_. A reader using bytes in place holds readLock_, a
    // writer copying into free space writeLock_; lock_ guards the positions.
    std::mutex readLock_;
    std::mutex writeLock_;
    std::mutex lock_;
    CRingBuffer ring_;
    int32_t refs_ = 1;
    bool end_ = false;
    StorTime lastPopped_{0, 0};
};

class CRingBufferManager {
public:
    CRingBufferManager() = default;
    virtual ~CRingBufferManager();

    void AddBuffer(uint32_t camera, CRingBufferSafe* ring);
    CRingBufferSafe* GetBuffer(uint32_t camera);
    void AddRef();
    void Release();
    void SetFillRequest(bool flag);
    bool IsFillRequested();
    void SetDelivery(bool enabled);
    bool IsDeliveryEnabled() const { return delivery_.load(std::memory_order_relaxed); }

private:
    std::map<uint32_t, CRingBufferSafe*> rings_;
    std::mutex mapLock_;
    std::mutex fillLock_;
    std::mutex deliveryLock_;
    int32_t refs_ = 1;
    bool fillRequest_ = false;
    std::atomic<bool> delivery_{true};
};

// The writer's pre-event buffer: entries of flag, time, length and packet.
class CRingBufferMotionRecord : public CRingBuffer {
public:
    using CRingBuffer::CRingBuffer;
    ~CRingBufferMotionRecord() override = default;

    bool Push(const uint8_t* packet, uint32_t length, uint8_t flag, StorTime time);
    uint32_t Pop(uint8_t* dest, uint32_t capacity, uint8_t& flag, StorTime& time);
    uint32_t DropOlderThan(StorTime cut);
    uint32_t DropBytes(uint32_t n);

private:
    bool PeekHead(uint8_t& flag, StorTime& time, uint32_t& length) const;
};

}  // namespace Storvex
