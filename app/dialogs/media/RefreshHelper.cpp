/*
 * Runs the main program's periodic work on window timers: information and full refreshes, camera
 * searches, saving settings, and closing cameras shown longer than their limit. The timers all
 * arrive in OnWindowTimer, which tells them apart by their stored ids; an id of 0 means the timer
 * is not running. Start creates the timers and registers the sinks, and Stop takes both back. In
 * between, events from the settings, the video windows and the servers start and stop the search
 * and view-limit timers as they are needed.
 */
#include "app/dialogs/media/RefreshHelper.h"

#include <algorithm>
#include <vector>

#include "app/core/CameraLists.h"
#include "app/core/CameraRights.h"
#include "app/core/InitializeMan.h"
#include "app/core/TelvaneApp.h"
#include "app/core/VideoRoads.h"
#include "app/model/playback/IPlaybackLocalMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/ICameraSearchMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kRefreshMs = 300000;
constexpr uint32_t kFullRefreshMs = 600000;
constexpr uint32_t kSearchCheckMs = 3000;
constexpr uint32_t kSaveMs = 1000;
constexpr uint32_t kViewLimitMs = 1000;

// Clears the caller's id as well, since the ids double as running flags; a second call on the same
// timer then does nothing.
void KillTimer(uint32_t& id) {
    if (id) {
        GetWindowTimerMan()->KillTimer(id);
        id = 0;
    }
}

bool HasViewLimit(int playMode) {
    return playMode == 1 || playMode == 2;
}

// Milliseconds since the start, right across the 32-bit wrap of the tick count.
uint32_t Elapsed(uint32_t now, uint32_t start) {
    // With start 0xFFFFFFF6 and now 0x0000000A the unsigned difference is 20.
    return now - start;
}

}  // namespace

// Settings 2 to 7 give 2, 5, 10, 20, 30 and 60 minutes; any other gives 0, for which no caller
// sets a timer.
uint32_t GetResearchPeriod(int setting) {
    switch (setting) {
        case 2:
            return 120000;
        case 3:
            return 300000;
        case 4:
            return 600000;
        case 5:
            return 1200000;
        case 6:
            return 1800000;
        case 7:
            return 3600000;
        default:
            return 0;
    }
}

void CRefreshHelper::Start() {
    StartRefreshTimers();
    StartAutoSearch();
    StartSaveTimer();
    StartViewLimit();
}

void CRefreshHelper::Stop() {
    StopAutoSearch();
    StopRefreshTimers();
    StopSaveTimer();
    StopViewLimit();
}

void CRefreshHelper::StartRefreshTimers() {
    m_refreshTimer = GetWindowTimerMan()->SetTimer(this, kRefreshMs);
    m_fullRefreshTimer = GetWindowTimerMan()->SetTimer(this, kFullRefreshMs);
}

void CRefreshHelper::StopRefreshTimers() {
    KillTimer(m_refreshTimer);
    KillTimer(m_fullRefreshTimer);
}

void CRefreshHelper::StartAutoSearch() {
    // Without the settings manager (not made yet) no search is ever due.
    if (IConfigSettingMan* settings = GetConfigSettingMan()) {
        zelk::RegisterSink<IAutoSearchCameraSink>(settings, this);
        zelk::RegisterSink<IAutoSearchCameraTimeSink>(settings, this);
        // With automatic search on, a search is due from the start and does not wait for the first
        // research period to pass.
        SetSearchDue(settings->GetAutoSearchCamera());
        if (const uint32_t period = GetResearchPeriod(settings->GetResearchTime())) {
            m_researchTimer = GetWindowTimerMan()->SetTimer(this, period);
        }
    }
}

void CRefreshHelper::StopAutoSearch() {
    KillTimer(m_researchTimer);
    KillTimer(m_searchCheckTimer);
    IConfigSettingMan* settings = GetConfigSettingMan();
    zelk::UnregisterSink<IAutoSearchCameraSink>(settings, this);
    zelk::UnregisterSink<IAutoSearchCameraTimeSink>(settings, this);
}

// The check runs only while a search is due; it first comes a check period after the search
// became due.
void CRefreshHelper::SetSearchDue(bool due) {
    m_searchDue = due;
    // A check timer already running is left alone, so repeated triggers cannot keep putting the
    // check off.
    if (due && !m_searchCheckTimer) {
        m_searchCheckTimer = GetWindowTimerMan()->SetTimer(this, kSearchCheckMs);
    } else if (!due) {
        KillTimer(m_searchCheckTimer);
    }
}

void CRefreshHelper::StartSaveTimer() {
    m_saveTimer = GetWindowTimerMan()->SetTimer(this, kSaveMs);
}

void CRefreshHelper::StopSaveTimer() {
    KillTimer(m_saveTimer);
}

void CRefreshHelper::StartViewLimit() {
    IVideoCameraMan* videos = GetVideoCameraMan();
    zelk::RegisterSink<IVideoAppendCameraSink>(videos, this);
    zelk::RegisterSink<IVideoRemoveCameraSink>(videos, this);
    zelk::RegisterSink<IVideoRefreshCameraSink>(videos, this);
    zelk::RegisterSink<IServerPriviligeSink>(GetServerKernelMan(), this);
}

void CRefreshHelper::StopViewLimit() {
    KillTimer(m_viewLimitTimer);
    IVideoCameraMan* videos = GetVideoCameraMan();
    zelk::UnregisterSink<IVideoAppendCameraSink>(videos, this);
    zelk::UnregisterSink<IVideoRemoveCameraSink>(videos, this);
    zelk::UnregisterSink<IVideoRefreshCameraSink>(videos, this);
    zelk::UnregisterSink<IServerPriviligeSink>(GetServerKernelMan(), this);
}

// The check runs only while a shown camera has a limit.
void CRefreshHelper::UpdateViewLimitTimer() {
    const bool limited = std::any_of(m_viewLimits.begin(), m_viewLimits.end(),
                                     [](const auto& shown) { return shown.second.limit != 0; });
    if (limited && !m_viewLimitTimer) {
        m_viewLimitTimer = GetWindowTimerMan()->SetTimer(this, kViewLimitMs);
    } else if (!limited) {
        KillTimer(m_viewLimitTimer);
    }
}

void CRefreshHelper::OnWindowTimer(uint32_t timerId) {
    // Timers that are not running have the id 0, so a 0 let through would match the first of them.
    if (timerId == 0) {
        return;
    }
    if (timerId == m_refreshTimer) {
        GetServerKernelMan()->RequestCameraMSExInfo(0, 0);
    } else if (timerId == m_fullRefreshTimer) {
        GetServerKernelMan()->RefreshServer(0);
        if (IPlaybackLocalMan* local = GetPlaybackLocalMan()) {
            local->RefreshRecords();
        }
    } else if (timerId == m_researchTimer) {
        // Only marks the search as due; RunDueSearch reads the setting later and drops the mark if
        // automatic search is off.
        SetSearchDue(true);
    } else if (timerId == m_searchCheckTimer) {
        RunDueSearch();
    } else if (timerId == m_saveTimer) {
        SaveSettings();
    } else if (timerId == m_viewLimitTimer) {
        CheckViewLimits();
    }
}

void CRefreshHelper::RunDueSearch() {
    ICameraSearchMan* search = GetCameraSearchMan();
    // While searching is not enabled the mark stays set, and the check timer goes on asking until
    // it is.
    if (!search || !search->GetSearchEnabled() || !m_searchDue) {
        return;
    }
    // Only a failed start keeps the search due. With automatic search switched off, or a search
    // already running, there is nothing to start and the mark is cleared below.
    if (GetConfigSettingMan()->GetAutoSearchCamera() && !search->IsSearching(nullptr) &&
        !search->StartSearch()) {
        return;  // still due: tried again at the next check
    }
    SetSearchDue(false);
}

void CRefreshHelper::OnAutoSearchCamera() {
    SetSearchDue(GetConfigSettingMan()->GetAutoSearchCamera());
}

void CRefreshHelper::OnAutoSearchCameraTime() {
    const int setting = GetConfigSettingMan()->GetResearchTime();
    // Setting 1 ends the repetition; a value outside 1 to 7 has no period and leaves the timer as
    // it is.
    if (setting == 1) {
        KillTimer(m_researchTimer);
    } else if (const uint32_t period = GetResearchPeriod(setting)) {
        if (m_researchTimer) {
            GetWindowTimerMan()->ResetTimer(m_researchTimer, period);
        } else {
            m_researchTimer = GetWindowTimerMan()->SetTimer(this, period);
        }
    }
}

void CRefreshHelper::OnVideoAppendCamera(uint32_t camera) {
    // A camera already entered keeps its start time, so a second append does not extend its
    // viewing time.
    if (m_viewLimits.count(camera)) {
        return;
    }
    const int mode = GetPlayModeMan()->GetPlayMode();
    // Entered even without a limit, as 0: a later privilege change can still set one if the play
    // mode stored here is 1 or 2.
    m_viewLimits[camera] =
        ViewLimitEntry{mode, GetTickCount(), HasViewLimit(mode) ? GetCameraViewTimeLimit(camera) : 0};
    UpdateViewLimitTimer();
}

void CRefreshHelper::OnVideoRemoveCamera(uint32_t camera) {
    m_viewLimits.erase(camera);
    UpdateViewLimitTimer();
}

void CRefreshHelper::OnVideoRefreshCamera(uint32_t camera) {
    const auto it = m_viewLimits.find(camera);
    if (it != m_viewLimits.end()) {
        // Counts from the beginning again: with a limit of 60 seconds, a refresh after 50 keeps
        // the camera until at least 110.
        it->second.start = GetTickCount();
    }
}

void CRefreshHelper::OnServerPrivilige(uint32_t server) {
    ICameraKernelMan* cameras = GetCameraKernelMan();
    for (auto& [camera, entry] : m_viewLimits) {
        if (!HasViewLimit(entry.playMode) || cameras->GetTopServerFromCamera(camera) != server) {
            continue;
        }
        const uint32_t limit = GetCameraViewTimeLimit(camera);
        if (limit != entry.limit) {
            // A camera that had no limit counts from now, or the time it has already been shown
            // could close it at once. Going from one limit to another keeps the start: 60 seconds
            // cut to 30 after 40 closes it at the next check.
            if (entry.limit == 0) {
                entry.start = GetTickCount();
            }
            entry.limit = limit;
        }
    }
    UpdateViewLimitTimer();
}

void CRefreshHelper::CheckViewLimits() {
    const uint32_t now = GetTickCount();
    std::vector<uint32_t> cameras;
    for (const auto& [camera, entry] : m_viewLimits) {
        cameras.push_back(camera);
    }
    // A close removes its entry through the remove event, so the live map is asked again each time.
    for (const uint32_t camera : cameras) {
        const auto it = m_viewLimits.find(camera);
        if (it == m_viewLimits.end() || it->second.limit == 0) {
            continue;
        }
        // Never early: the camera goes at the first check at or after its limit.
        if (Elapsed(now, it->second.start) >= uint64_t(it->second.limit) * 1000) {
            CloseCamera(camera, false, false);
        }
    }
}
