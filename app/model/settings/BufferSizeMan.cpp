/*
 * Measures the bytes each camera's stream brings per second and turns that rate into a buffer
 * size. OnMediaFrame filters the frames, CountVideo opens and advances one-second windows by the
 * time stamps of video frames, and CloseWindow averages the closed windows into a rate.
 * GetBufferSize works the size out afresh on each call. A listener told of a change may remove the
 * camera, so records are looked up again after each closed window.
 */
#include "app/model/settings/BufferSizeMan.h"

#include <algorithm>

#include "app/core/FrameTypes.h"

namespace {

constexpr uint32_t kUnmeasuredBase = 0x100000;
constexpr uint64_t kLargestSize = 0xA00000;
constexpr size_t kHistoryWindows = 60;
constexpr size_t kWindowsBeforeRate = 5;
constexpr uint32_t kFrameOverhead = 36;

struct BufferRule {
    uint32_t seconds;
    // A block of 0 means no buffering by rate; GetBufferSize tests for it before dividing by it.
    uint32_t block;
};

// Type 0 and unknown types buffer by rate not at all.
BufferRule RuleOf(int bufferType) {
    switch (bufferType) {
        case 1:
            return {5, 0x4000};
        case 2:
            return {10, 0x8000};
        case 3:
            return {15, 0x10000};
        default:
            return {0, 0};
    }
}

// A frame time earlier than the last frame's, or 5 seconds or more after it.
bool IsDiscontinuity(const TimeValue& frame, const TimeValue& last) {
    if (frame.seconds < last.seconds)
        return true;
    if (frame.seconds == last.seconds)
        return frame.extra < last.extra;
    // Only whole seconds are compared, so 10 to 15 is a break whatever the extra parts are.
    return frame.seconds - last.seconds >= 5;
}

}  // namespace

CBufferSizeMan::CBufferSizeMan(IPlayModeMan* playModeMan, IConfigSettingMan* settings,
                               ICameraExInfoMan* exInfo)
    : m_playModeMan(playModeMan), m_settings(settings), m_exInfo(exInfo) {}

void CBufferSizeMan::OnBufferSize(uint32_t camera) {
    Notify(zelk::COperator<IBufferSizeSink, &IBufferSizeSink::OnBufferSize, uint32_t>(camera));
}

void CBufferSizeMan::AddCamera(uint32_t camera, uint32_t mediaHandle) {
    const auto [it, added] = m_cameras.try_emplace(camera);
    if (added)
        it->second.mediaHandle = mediaHandle;
}

void CBufferSizeMan::RemoveCamera(uint32_t camera) {
    m_cameras.erase(camera);
}

bool CBufferSizeMan::UpdateBufferSize(uint32_t camera) {
    const uint32_t oldSize = GetBufferSize(camera);
    const auto it = m_cameras.find(camera);
    if (it != m_cameras.end()) {
        // The measurements start over but the handle is kept, or OnMediaFrame would no longer
        // match the camera's frames.
        const uint32_t mediaHandle = it->second.mediaHandle;
        it->second = Record();
        it->second.mediaHandle = mediaHandle;
    }
    return NotifyChange(camera, oldSize, GetBufferSize(camera));
}

uint32_t CBufferSizeMan::GetBufferSize(uint32_t camera) {
    const int mode = m_playModeMan->GetPlayMode();
    if (mode != 1 && mode != 2)
        return 0;
    const BufferRule rule = RuleOf(m_settings->GetBufferType());
    if (rule.block == 0)
        return 0;
    const auto it = m_cameras.find(camera);
    const uint32_t rate = it == m_cameras.end() ? 0 : it->second.byteRate;
    // In 64 bits, so that a huge rate cannot wrap into a small buffer before the cap.
    uint64_t base = rate == 0 ? kUnmeasuredBase : uint64_t(rule.seconds) * rate;
    if (mode == 1 && m_exInfo->GetRTDownExInfo(camera))
        base = base * 3 / 2;
    if (mode == 2 && m_exInfo->GetPBDownExInfo(camera))
        base *= 2;
    // Rounds to the nearest block: type 1 at 100000 bytes a second gives 500000, plus 8192 is
    // 508192, cut to 31 blocks, 507904.
    uint64_t size = base + rule.block / 2;
    size -= size % rule.block;
    size = std::min(size, kLargestSize);
    return uint32_t(std::max<uint64_t>(size, rule.block));
}

bool CBufferSizeMan::NotifyChange(uint32_t camera, uint32_t oldSize, uint32_t newSize) {
    if (oldSize == 0 && newSize == 0)
        return false;
    // Between two non-zero sizes a change must reach one block and exceed a quarter of the old
    // size: 507904 to 606208 is 19 percent and stays silent. A change from or to 0 always counts.
    if (oldSize != 0 && newSize != 0) {
        const uint32_t diff = std::max(oldSize, newSize) - std::min(oldSize, newSize);
        if (diff < RuleOf(m_settings->GetBufferType()).block || double(diff) / oldSize <= 0.25)
            return false;
    }
    OnBufferSize(camera);
    return true;
}

bool CBufferSizeMan::CloseWindow(uint32_t camera) {
    Record& record = m_cameras.at(camera);
    record.history.push_back(record.windowBytes);
    record.historySum += record.windowBytes;
    while (record.history.size() > kHistoryWindows) {
        record.historySum -= record.history.front();
        record.history.pop_front();
    }
    if (m_settings->GetBufferType() == 0 || record.history.size() < kWindowsBeforeRate)
        return true;
    const uint32_t oldSize = GetBufferSize(camera);
    const uint32_t keptRate = record.byteRate;
    // GetBufferSize reads byteRate, so the new average goes in before the size is asked for and is
    // taken back below when the change is too small.
    record.byteRate = record.historySum / uint32_t(record.history.size());
    // The rate in effect changes only together with a notification, whose listeners may drop the
    // camera; without one nothing was raised and the record is still there.
    if (NotifyChange(camera, oldSize, GetBufferSize(camera)))
        return m_cameras.count(camera) != 0;
    record.byteRate = keptRate;
    return true;
}

void CBufferSizeMan::OnMediaFrame(uint32_t camera, const MediaFrame* frame) {
    const auto it = m_cameras.find(camera);
    if (frame == nullptr || it == m_cameras.end() || frame->mediaHandle != it->second.mediaHandle)
        return;
    const uint32_t bytes = frame->value2 + kFrameOverhead;
    if (IsAudioFrameType(frame->type)) {
        // Audio counts only into a window that video has opened; it never opens or closes one.
        if (it->second.windowStart.seconds != 0)
            it->second.windowBytes += bytes;
    } else if (IsVideoFrameType(frame->type)) {
        CountVideo(camera, *frame, bytes);
    }
}

void CBufferSizeMan::CountVideo(uint32_t camera, const MediaFrame& frame, uint32_t bytes) {
    Record* record = &m_cameras.at(camera);
    if (record->windowStart.seconds != 0 && IsDiscontinuity(frame.time, record->lastFrame)) {
        if (!CloseWindow(camera))
            return;
        record = &m_cameras.at(camera);
        record->windowBytes = 0;
        record->windowStart = {};
        record->lastFrame = {};
    }
    if (record->windowStart.seconds == 0) {
        record->windowBytes += bytes;
        record->windowStart = record->lastFrame = frame.time;
        return;
    }
    const TimeValue& start = record->windowStart;
    // Whole seconds since the window opened, less one when the extra part is still behind: start
    // 10 and 700, frame 12 and 300 gives 1.
    const uint32_t elapsed = frame.time.seconds - start.seconds - (frame.time.extra < start.extra ? 1 : 0);
    // After a gap the first window closed holds the counted bytes and the next ones 0, so a pause
    // lowers the average.
    for (uint32_t n = 0; n < elapsed; ++n) {
        if (!CloseWindow(camera))
            return;
        record = &m_cameras.at(camera);
        record->windowBytes = 0;
    }
    record->windowBytes += bytes;
    // Moving by whole seconds keeps the extra part of the start, so the windows join without
    // drift.
    record->windowStart.seconds += elapsed;
    record->lastFrame = frame.time;
}
