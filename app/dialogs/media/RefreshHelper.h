#pragma once
// The main window's background work: servers and camera information refreshed every few minutes,
// local recordings rescanned, the automatic LAN search at its interval, the settings store saved
// every second and the viewing-time limits of shown cameras enforced. The search check and the
// limit check run only while they have work: a due search, a shown camera with a limit.
#include <cstdint>
#include <map>

#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IWindowTimerMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/settings/IConfigSettingMan.h"

// A camera put into a video window: its play mode then, when its countdown began (tick count in
// ms) and its limit in seconds (0 none).
struct ViewLimitEntry {
    int playMode = 0;
    uint32_t start = 0;
    uint32_t limit = 0;
};

class CRefreshHelper : public IWindowTimerSink,
                       public IAutoSearchCameraSink,
                       public IAutoSearchCameraTimeSink,
                       public IVideoAppendCameraSink,
                       public IVideoRemoveCameraSink,
                       public IVideoRefreshCameraSink,
                       public IServerPriviligeSink {
public:
    CRefreshHelper() = default;
    virtual ~CRefreshHelper() = default;
    CRefreshHelper(const CRefreshHelper&) = delete;
    CRefreshHelper& operator=(const CRefreshHelper&) = delete;

    void Start();
    void Stop();

    void OnWindowTimer(uint32_t timerId) override;
    void OnAutoSearchCamera() override;
    void OnAutoSearchCameraTime() override;
    void OnVideoAppendCamera(uint32_t camera) override;
    void OnVideoRemoveCamera(uint32_t camera) override;
    void OnVideoRefreshCamera(uint32_t camera) override;
    void OnServerPrivilige(uint32_t server) override;

    bool IsSearchDue() const { return m_searchDue; }
    const std::map<uint32_t, ViewLimitEntry>& GetViewLimits() const { return m_viewLimits; }

private:
    void StartRefreshTimers();
    void StopRefreshTimers();
    void StartAutoSearch();
    void StopAutoSearch();
    void StartSaveTimer();
    void StopSaveTimer();
    void StartViewLimit();
    void StopViewLimit();
    void SetSearchDue(bool due);
    void RunDueSearch();
    void UpdateViewLimitTimer();
    void CheckViewLimits();

    uint32_t m_refreshTimer = 0;
    uint32_t m_fullRefreshTimer = 0;
    uint32_t m_researchTimer = 0;
    uint32_t m_searchCheckTimer = 0;
    uint32_t m_saveTimer = 0;
    uint32_t m_viewLimitTimer = 0;
    bool m_searchDue = false;
    std::map<uint32_t, ViewLimitEntry> m_viewLimits;
};

// The research-time setting's period in ms; 0 for 1 (no periodic search) and for unknown values.
uint32_t GetResearchPeriod(int setting);
