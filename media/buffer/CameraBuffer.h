#pragma once
// One camera's frames in arrival order, and the rule that says when the head frame is due: the
// frames' own capture times against the tick since a pacing base, scaled by a speed.
#include <cstdint>
#include <memory>

#include "media/buffer/BufferFrame.h"
#include "media/buffer/RingBuffer.h"

namespace BufferMan {

class CCameraBuffer {
public:
    static constexpr uint32_t kMaxSize = 10u * 1024 * 1024;
    static constexpr uint32_t kMaxRing = 30u * 1024 * 1024;
    static constexpr uint32_t kEntryHeader = 48;

    // Throws std::bad_alloc when the ring cannot be allocated.
    CCameraBuffer(uint32_t mediaHandle, uint32_t size);
    virtual ~CCameraBuffer();
    CCameraBuffer(const CCameraBuffer&) = delete;
    CCameraBuffer& operator=(const CCameraBuffer&) = delete;

    void ResetPacing();
    void Clear();
    bool SetSpeed(double speed);
    bool SetBufferSize(uint32_t size);
    bool PushFrame(const BufferFrame* frame);
    // The head frame when it is due, else null.
    const BufferFrame* GetDueFrame();
    const BufferFrame* PopFrame();
    const BufferFrame* PeekFrame();

    uint32_t MediaHandle() const { return m_mediaHandle; }
    uint32_t Used() const { return m_ring->Used(); }
    uint32_t Size() const { return m_size; }
    uint32_t Threshold() const { return m_threshold; }
    uint32_t Capacity() const { return m_ring->Capacity(); }
    double Speed() const { return m_speed; }

private:
    void ReadHead(bool remove);
    void Rebase(uint32_t seconds, uint32_t microseconds);
    static uint32_t ShrinkLimit(uint32_t size);

    uint32_t m_mediaHandle;
    std::unique_ptr<CRingBuffer> m_ring;
    uint32_t m_size = 0;
    uint32_t m_extra = 0;
    uint32_t m_threshold = 0;
    uint32_t m_shrinkLimit = 0;
    double m_speed = 1.0;
    uint32_t m_baseTick = 0;
    uint32_t m_baseSeconds = 0;
    uint32_t m_baseMicroseconds = 0;
    BufferFrame m_output;
    std::unique_ptr<uint8_t[]> m_scratch;
    uint32_t m_scratchLength = 0;
};

}  // namespace BufferMan
