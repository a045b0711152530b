/*
 * Keeps two flags per camera, whether its media is wanted and whether it was opened, and brings
 * the second in line with the first. Events from the settings, the camera tree, the downloads and
 * the play mode end in SetWanted or SetAllWanted, which close media in the same call. Opening is
 * left to OnWindowTimer, whose timer WakeOpener starts and stops according to what is still
 * pending.
 */
#include "app/model/settings/CameraAlarmMan.h"

#include <algorithm>

CCameraAlarmMan::CCameraAlarmMan(IConfigSettingMan* settings,
                                 zelk::IZelkObservable<ICameraAppendSink>* cameraAppends,
                                 zelk::IZelkObservable<ICameraPreRemoveSink>* cameraRemovals,
                                 IRealTimeInitMan* opener, IPBDownMan* downloads, IPlayModeMan* playModeMan,
                                 IWindowTimerMan* timers)
    : m_settings(settings),
      m_cameraAppends(cameraAppends),
      m_cameraRemovals(cameraRemovals),
      m_opener(opener),
      m_downloads(downloads),
      m_playModeMan(playModeMan),
      m_timers(timers) {
    // Records come only from append events, so a camera appended before this registration is not
    // watched. The base is spelled out to pick one Register among those of several event types.
    m_settings->zelk::IZelkObservable<IAlarmMotionEnableSink>::Register(this);
    m_cameraAppends->Register(this);
    m_cameraRemovals->Register(this);
    m_downloads->Register<IPBDownAppendCameraSink>(this);
    m_downloads->Register<IPBDownRemoveCameraSink>(this);
    m_downloads->Register<IPBDownFinishCameraSink>(this);
    m_playModeMan->zelk::IZelkObservable<IPlayModeSink>::Register(this);
    m_playModeMan->zelk::IZelkObservable<IPrePlayModeSink>::Register(this);
}

// The records go without closing anything: the root destroys the watch after the message loop.
CCameraAlarmMan::~CCameraAlarmMan() {
    m_playModeMan->zelk::IZelkObservable<IPrePlayModeSink>::Unregister(this);
    m_playModeMan->zelk::IZelkObservable<IPlayModeSink>::Unregister(this);
    m_downloads->Unregister<IPBDownFinishCameraSink>(this);
    m_downloads->Unregister<IPBDownRemoveCameraSink>(this);
    m_downloads->Unregister<IPBDownAppendCameraSink>(this);
    m_cameraRemovals->Unregister(this);
    m_cameraAppends->Unregister(this);
    m_settings->zelk::IZelkObservable<IAlarmMotionEnableSink>::Unregister(this);
    // A tick must not reach the object once it is gone.
    if (m_timer != 0)
        m_timers->KillTimer(m_timer);
}

bool CCameraAlarmMan::IsWatchingOn() {
    return m_playModeMan->GetPlayMode() == 1 && m_settings->GetAlarmMotion() != 0;
}

bool CCameraAlarmMan::IsCameraWatched(uint32_t camera) {
    return IsWatchingOn() && !m_downloads->IsDownloading(camera);
}

void CCameraAlarmMan::SetWanted(uint32_t camera, bool want) {
    const auto it = m_watches.find(camera);
    if (it == m_watches.end())
        return;
    it->second.wanted = want && IsCameraWatched(camera);
    if (!it->second.wanted && it->second.opened) {
        // Cleared before the call out, so that the record already reads as closed if the call
        // leads back here.
        it->second.opened = false;
        m_opener->CloseMedia(camera);
        m_opener->CloseUnusedMedia();
    }
    WakeOpener();
}

// The opening tick runs only while a wanted camera is not open yet.
void CCameraAlarmMan::WakeOpener() {
    const bool pending = std::any_of(m_watches.begin(), m_watches.end(), [](const auto& entry) {
        return entry.second.wanted && !entry.second.opened;
    });
    if (pending && m_timer == 0) {
        m_timer = m_timers->SetTimer(this, kOpenPeriodMs);
    } else if (!pending && m_timer != 0) {
        m_timers->KillTimer(m_timer);
        m_timer = 0;
    }
}

void CCameraAlarmMan::SetAllWanted(bool want) {
    bool closed = false;
    for (auto& [camera, watch] : m_watches) {
        watch.wanted = want && IsCameraWatched(camera);
        if (!watch.wanted && watch.opened) {
            watch.opened = false;
            m_opener->CloseMedia(camera);
            closed = true;
        }
    }
    if (closed)
        m_opener->CloseUnusedMedia();
    WakeOpener();
}

void CCameraAlarmMan::OnAlarmMotionEnable() {
    SetAllWanted(IsWatchingOn());
}

void CCameraAlarmMan::OnCameraAppend(uint32_t camera) {
    // A repeated append must not reset the opened flag of a camera whose media is open.
    if (m_watches.count(camera) == 0)
        m_watches[camera] = Watch{IsCameraWatched(camera), false};
    WakeOpener();
}

void CCameraAlarmMan::OnCameraPreRemove(uint32_t camera) {
    // The record must still exist here: SetWanted ignores unknown cameras, so erasing first would
    // leave the media open.
    SetWanted(camera, false);
    m_watches.erase(camera);
}

void CCameraAlarmMan::OnPBDownAppendCamera(uint32_t camera) {
    // Whether the camera is wanted depends on what IsDownloading answers at this moment.
    SetWanted(camera, IsWatchingOn());
}

void CCameraAlarmMan::OnPBDownRemoveCamera(uint32_t camera) {
    SetWanted(camera, IsWatchingOn());
}

void CCameraAlarmMan::OnPBDownFinishCamera(uint32_t camera) {
    SetWanted(camera, IsWatchingOn());
}

void CCameraAlarmMan::OnPlayMode() {
    SetAllWanted(IsWatchingOn());
}

void CCameraAlarmMan::OnPrePlayMode() {
    // Closes everything before the mode changes, whatever the settings say; OnPlayMode then
    // decides anew from the mode it finds.
    SetAllWanted(false);
}

void CCameraAlarmMan::OnWindowTimer(uint32_t) {
    for (auto& [camera, watch] : m_watches) {
        if (watch.wanted && !watch.opened) {
            // Means that opening was asked for; the flag keeps the next tick from asking again.
            watch.opened = true;
            m_opener->OpenMedia(camera);
        }
    }
    WakeOpener();
}
