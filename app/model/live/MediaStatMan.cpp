/*
 * Counts the video frames and bytes of each added camera and turns them into current and average
 * rates once a second. CountFrame feeds the totals and the ring, OnWindowTimer works the rates out
 * of them, and the getters return what was last stored. All of this goes through m_stats without a
 * lock, so the calls belong on the user-interface thread, where the ticks arrive. A camera must be
 * added before its frames count.
 */
#include "app/model/live/MediaStatMan.h"

#include <vector>

#include "app/core/FrameTypes.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kStatPeriodMs = 1000;

// Stores the value and tells whether it changed.
bool Update(uint32_t& stored, uint32_t value) {
    if (stored == value)
        return false;
    stored = value;
    return true;
}

}  // namespace

CMediaStatMan::~CMediaStatMan() {
    if (m_timerId != 0)
        m_windowTimerMan->KillTimer(m_timerId);
}

// Sinks get only the camera and fetch the number through the getters, so the new value must be
// stored before this call; the same holds for the three methods below.
void CMediaStatMan::OnStatFPS(uint32_t camera) {
    IZelkObservable<IStatFPSSink>::Notify(
        zelk::COperator<IStatFPSSink, &IStatFPSSink::OnStatFPS, uint32_t>(camera));
}
void CMediaStatMan::OnStatBPS(uint32_t camera) {
    IZelkObservable<IStatBPSSink>::Notify(
        zelk::COperator<IStatBPSSink, &IStatBPSSink::OnStatBPS, uint32_t>(camera));
}
void CMediaStatMan::OnStatTotalFPS(uint32_t camera) {
    IZelkObservable<IStatTotalFPSSink>::Notify(
        zelk::COperator<IStatTotalFPSSink, &IStatTotalFPSSink::OnStatTotalFPS, uint32_t>(camera));
}
void CMediaStatMan::OnStatTotalBPS(uint32_t camera) {
    IZelkObservable<IStatTotalBPSSink>::Notify(
        zelk::COperator<IStatTotalBPSSink, &IStatTotalBPSSink::OnStatTotalBPS, uint32_t>(camera));
}

void CMediaStatMan::AddCamera(uint32_t camera, uint32_t mediaHandle) {
    // A camera added again keeps its first media handle and its counts.
    if (m_stats.count(camera) == 0)
        m_stats[camera].mediaHandle = mediaHandle;
    if (m_timerId == 0)
        m_timerId = m_windowTimerMan->SetTimer(this, kStatPeriodMs);
}

void CMediaStatMan::RemoveCamera(uint32_t camera) {
    m_stats.erase(camera);
    if (m_stats.empty() && m_timerId != 0) {
        m_windowTimerMan->KillTimer(m_timerId);
        m_timerId = 0;
    }
}

void CMediaStatMan::ResetCamera(uint32_t camera) {
    auto it = m_stats.find(camera);
    if (it == m_stats.end())
        return;
    // A copy, so the comparisons below still work after the record is cleared here or erased by a
    // sink. Keeping the handle lets counting go on with the next frame, which restarts the clocks.
    const MediaStatInfo before = it->second;
    it->second = MediaStatInfo();
    it->second.mediaHandle = before.mediaHandle;
    if (before.fps != 0)
        OnStatFPS(camera);
    if (before.bps != 0)
        OnStatBPS(camera);
    if (before.totalFPS != 0)
        OnStatTotalFPS(camera);
    if (before.totalBPS != 0)
        OnStatTotalBPS(camera);
}

void CMediaStatMan::CountFrame(uint32_t camera, const MediaFrame* frame) {
    if (frame == nullptr || !IsVideoFrameType(frame->type))
        return;
    auto it = m_stats.find(camera);
    // Frames that carry another media handle than the one the camera was added with are left out.
    if (it == m_stats.end() || it->second.mediaHandle != frame->mediaHandle)
        return;
    MediaStatInfo& info = it->second;
    // The clocks run from the first frame, not from AddCamera, so the wait for the stream does not
    // lower the average.
    if (!info.started) {
        info.started = true;
        info.startTick = info.slotStartTick = GetTickCount();
    }
    // value2 is counted as the frame's size in bytes.
    AddDataSize(info.byteTotal, frame->value2);
    ++info.frameTotal;
    info.ring.Add(1, frame->value2);
}

// The pointer is good only until the camera is removed; null makes the getters return 0.
const CMediaStatMan::MediaStatInfo* CMediaStatMan::Find(uint32_t camera) const {
    auto it = m_stats.find(camera);
    return it == m_stats.end() ? nullptr : &it->second;
}

int CMediaStatMan::GetFPS(uint32_t camera) {
    const MediaStatInfo* info = Find(camera);
    return info ? static_cast<int>(info->fps) : 0;
}

int CMediaStatMan::GetBPS(uint32_t camera) {
    const MediaStatInfo* info = Find(camera);
    return info ? static_cast<int>(info->bps) : 0;
}

int CMediaStatMan::GetTotalFPS(uint32_t camera) {
    const MediaStatInfo* info = Find(camera);
    return info ? static_cast<int>(info->totalFPS) : 0;
}

int CMediaStatMan::GetTotalBPS(uint32_t camera) {
    const MediaStatInfo* info = Find(camera);
    return info ? static_cast<int>(info->totalBPS) : 0;
}

// Per camera the events come as current frame rate, current byte rate, average frame rate, average
// byte rate, each stored and announced only when its value changed. A sink may remove cameras, so
// each camera is looked up again after every announcement.
void CMediaStatMan::OnWindowTimer(uint32_t timerId) {
    if (timerId != m_timerId)
        return;
    const uint32_t now = GetTickCount();
    std::vector<uint32_t> cameras;
    // Announcements may change m_stats, so the ids are copied first and no map iterator is carried
    // across them.
    for (const auto& [camera, info] : m_stats) {
        if (info.started)
            cameras.push_back(camera);
    }
    for (uint32_t camera : cameras) {
        auto it = m_stats.find(camera);
        if (it == m_stats.end())
            continue;
        MediaStatInfo& info = it->second;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x2E8 it
        // gives 0x3E8, which is 1000 ms.
        const uint32_t slotMs = now - info.slotStartTick;
        info.slotStartTick = now;
        CRateRing::Rates current;
        const bool hasCurrent = info.ring.Tick(slotMs, current);
        const uint32_t elapsed = now - info.startTick;
        const uint32_t totalFPS = RateOf(info.frameTotal, elapsed);
        const uint32_t totalBPS = RateOf(info.byteTotal, elapsed);
        // The values are all computed before the first announcement. When Tick gives no current
        // rates, or no time has passed since the first frame, the row is skipped and the old value
        // stays.
        struct Step {
            bool applies;
            uint32_t MediaStatInfo::*field;
            uint32_t value;
            void (CMediaStatMan::*raise)(uint32_t);
        } steps[] = {
            {hasCurrent, &MediaStatInfo::fps, current.frames, &CMediaStatMan::OnStatFPS},
            {hasCurrent, &MediaStatInfo::bps, current.bytes, &CMediaStatMan::OnStatBPS},
            {elapsed != 0, &MediaStatInfo::totalFPS, totalFPS, &CMediaStatMan::OnStatTotalFPS},
            {elapsed != 0, &MediaStatInfo::totalBPS, totalBPS, &CMediaStatMan::OnStatTotalBPS},
        };
        for (const Step& step : steps) {
            auto found = m_stats.find(camera);
            if (found == m_stats.end())
                break;
            if (step.applies && Update(found->second.*step.field, step.value))
                (this->*step.raise)(camera);
        }
    }
}
