#pragma once
// A byte ring: one block, byte-granular wrap at its end, equal positions mean empty. A write is
// only made when it fits in the free bytes, so the ring never becomes completely full.
#include <cstdint>
#include <memory>

namespace BufferMan {

class CRingBuffer {
public:
    // Throws std::bad_alloc when the block cannot be allocated.
    explicit CRingBuffer(uint32_t capacity);
    virtual ~CRingBuffer();
    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    // Appends n bytes (false when they do not fit); a null source only advances.
    bool Write(const uint8_t* source, uint32_t n);
    // Removes n bytes (false when fewer are held); a null destination only skips.
    bool Read(uint8_t* destination, uint32_t n);
    // Copies n bytes starting `offset` bytes after the read position without removing them.
    bool ReadAt(uint8_t* destination, uint32_t n, uint32_t offset) const;
    // Empties the ring and zeroes the block.
    void Clear();
    // A new block for `capacity` bytes keeping what is held, oldest first; throws std::bad_alloc
    // (the ring unchanged) when it cannot be allocated.
    void Resize(uint32_t capacity);

    uint32_t Used() const;
    uint32_t Free() const { return m_capacity - Used(); }
    uint32_t Capacity() const { return m_capacity; }

private:
    static uint32_t BlockLength(uint32_t capacity) {
        return static_cast<uint32_t>((uint64_t{capacity} + 4) & ~uint64_t{3});
    }
    void CopyOut(uint8_t* destination, uint32_t from, uint32_t n) const;

    std::unique_ptr<uint8_t[]> m_block;
    uint32_t m_length = 0;
    uint32_t m_capacity = 0;
    uint32_t m_read = 0;
    uint32_t m_write = 0;
};

}  // namespace BufferMan
