/*
 * Declares the per-camera frame and byte statistics, whose records live in m_stats from AddCamera
 * to RemoveCamera.
 */
#pragma once
// A one-second window timer recomputes the rates while any camera is counted; each changed rate
// is announced.
#include <map>

#include "app/config/RegisterMan.h"
#include "app/core/RateRing.h"
#include "app/model/live/IMediaStatMan.h"
#include "app/model/live/IWindowTimerMan.h"

class CMediaStatMan : public IMediaStatMan, public ISingletonBase, public IWindowTimerSink {
public:
    explicit CMediaStatMan(IWindowTimerMan* windowTimerMan) : m_windowTimerMan(windowTimerMan) {}
    // The timer goes with the manager, so no tick reaches it afterwards.
    ~CMediaStatMan() override;

    void OnStatFPS(uint32_t camera) override;
    void OnStatBPS(uint32_t camera) override;
    void OnStatTotalFPS(uint32_t camera) override;
    void OnStatTotalBPS(uint32_t camera) override;

    void AddCamera(uint32_t camera, uint32_t mediaHandle) override;
    void RemoveCamera(uint32_t camera) override;
    void ResetCamera(uint32_t camera) override;
    void CountFrame(uint32_t camera, const MediaFrame* frame) override;
    int GetFPS(uint32_t camera) override;
    int GetBPS(uint32_t camera) override;
    int GetTotalFPS(uint32_t camera) override;
    int GetTotalBPS(uint32_t camera) override;

    void OnWindowTimer(uint32_t timerId) override;

private:
    struct MediaStatInfo {
        // Only frames carrying this handle are counted; ResetCamera keeps it and clears the rest.
        uint32_t mediaHandle = 0;
        // Tick of the first counted frame, meaningful only once started is true; the averages are
        // taken from here.
        uint32_t startTick = 0;
        uint32_t totalBPS = 0;
        uint32_t totalFPS = 0;
        DataSizeInfo byteTotal;
        uint32_t frameTotal = 0;
        // Tick of the last timer pass, or of the first frame before any pass.
        uint32_t slotStartTick = 0;
        uint32_t bps = 0;
        uint32_t fps = 0;
        CRateRing ring;
        bool started = false;
    };
    const MediaStatInfo* Find(uint32_t camera) const;

    // Must outlive this object, whose destructor may still kill the timer.
    IWindowTimerMan* m_windowTimerMan;
    // 0 when no timer runs; AddCamera sets it and removing the last camera clears it.
    uint32_t m_timerId = 0;
    std::map<uint32_t, MediaStatInfo> m_stats;
};
