#pragma once
// Byte rings that carry media between threads: a plain ring, a locked shared ring with the
// frame and record-input entry layouts, and the per-camera ring set of a player.
#include <atomic>
#include <cstdint>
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
    bool Peek(void* dest, uint32_t n) const;
    bool PeekAt(uint32_t offset, void* dest, uint32_t n) const;
    bool Skip(uint32_t n);
    bool Read(void* dest, uint32_t n);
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

class CRingBufferSafe {
public:
    explicit CRingBufferSafe(uint32_t capacity);
    virtual ~CRingBufferSafe();

    void Grow(uint32_t extra);
    bool PushRecordInput(const uint8_t* packet, uint32_t length, StorTime time, uint32_t camera,
                         int32_t task);
    uint32_t PopRecordInput(uint8_t* dest, uint32_t capacity, StorTime& time, uint32_t& camera,
                            int32_t& task);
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
