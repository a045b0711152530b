/*
 * Implements a byte queue on a single block with a read and a write position that wrap at the
 * block's end. Copies are split in two where they cross that end, and both positions stay below
 * the block length. Nothing is locked, so callers must serialise access.
 */
#include "media/buffer/RingBuffer.h"

#include <algorithm>
#include <cstring>

namespace BufferMan {

CRingBuffer::CRingBuffer(uint32_t capacity)
    : m_block(new uint8_t[BlockLength(capacity)]()), m_length(BlockLength(capacity)), m_capacity(capacity) {}

CRingBuffer::~CRingBuffer() = default;

uint32_t CRingBuffer::Used() const {
    return m_write >= m_read ? m_write - m_read : m_length - (m_read - m_write);
}

// Does no range check; callers have to make sure that n bytes are there.
void CRingBuffer::CopyOut(uint8_t* destination, uint32_t from, uint32_t n) const {
    const uint32_t first = std::min(n, m_length - from);
    std::memcpy(destination, m_block.get() + from, first);
    std::memcpy(destination + first, m_block.get(), n - first);
}

bool CRingBuffer::Write(const uint8_t* source, uint32_t n) {
    if (n > Free())
        return false;
    if (source != nullptr) {
        const uint32_t first = std::min(n, m_length - m_write);
        std::memcpy(m_block.get() + m_write, source, first);
        std::memcpy(m_block.get(), source + first, n - first);
    }
    // The 64-bit sum keeps the position right before the modulo.
    m_write = static_cast<uint32_t>((uint64_t{m_write} + n) % m_length);
    return true;
}

bool CRingBuffer::Read(uint8_t* destination, uint32_t n) {
    if (n > Used())
        return false;
    if (destination != nullptr)
        CopyOut(destination, m_read, n);
    m_read = static_cast<uint32_t>((uint64_t{m_read} + n) % m_length);
    return true;
}

bool CRingBuffer::ReadAt(uint8_t* destination, uint32_t n, uint32_t offset) const {
    if (uint64_t{n} + offset > Used())
        return false;
    CopyOut(destination, static_cast<uint32_t>((uint64_t{m_read} + offset) % m_length), n);
    return true;
}

void CRingBuffer::Clear() {
    std::memset(m_block.get(), 0, m_length);
    m_read = m_write = 0;
}

// The new capacity must be at least Used(), since the copy is not bounded by it.
void CRingBuffer::Resize(uint32_t capacity) {
    const uint32_t length = BlockLength(capacity);
    // The step that can throw comes before any member changes.
    std::unique_ptr<uint8_t[]> block(new uint8_t[length]());
    const uint32_t used = Used();
    CopyOut(block.get(), m_read, used);
    m_block = std::move(block);
    m_length = length;
    m_capacity = capacity;
    m_read = 0;
    m_write = used;
}

}  // namespace BufferMan
