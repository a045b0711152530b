#pragma once
// The motion-alarm watch: while motion alarms are watched in live view, every camera that is not
// being downloaded keeps its live media open, so that its motion marks arrive also when no window
// shows it. Openings wait for the next 1000 ms tick; closings happen at once.
#include <cstdint>
#include <map>

#include "app/config/RegisterMan.h"
#include "app/model/live/IRealTimeInitMan.h"
#include "app/model/live/IWindowTimerMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"

class CCameraAlarmMan : public IAlarmMotionEnableSink,
                        public ICameraAppendSink,
                        public ICameraPreRemoveSink,
                        public IPBDownAppendCameraSink,
                        public IPBDownRemoveCameraSink,
                        public IPBDownFinishCameraSink,
                        public IPlayModeSink,
                        public IPrePlayModeSink,
                        public IWindowTimerSink,
                        public ISingletonBase {
public:
    static constexpr uint32_t kOpenPeriodMs = 1000;

    // The camera kernel is given by its append and pre-remove events, all that is heard of it.
    CCameraAlarmMan(IConfigSettingMan* settings, zelk::IZelkObservable<ICameraAppendSink>* cameraAppends,
                    zelk::IZelkObservable<ICameraPreRemoveSink>* cameraRemovals, IRealTimeInitMan* opener,
                    IPBDownMan* downloads, IPlayModeMan* playModeMan, IWindowTimerMan* timers);
    virtual ~CCameraAlarmMan();
    CCameraAlarmMan(const CCameraAlarmMan&) = delete;
    CCameraAlarmMan& operator=(const CCameraAlarmMan&) = delete;

    void OnAlarmMotionEnable() override;
    void OnCameraAppend(uint32_t camera) override;
    void OnCameraPreRemove(uint32_t camera) override;
    void OnPBDownAppendCamera(uint32_t camera) override;
    void OnPBDownRemoveCamera(uint32_t camera) override;
    void OnPBDownFinishCamera(uint32_t camera) override;
    void OnPlayMode() override;
    void OnPrePlayMode() override;
    void OnWindowTimer(uint32_t timerId) override;

private:
    struct Watch {
        bool wanted = false;
        bool opened = false;
    };

    bool IsWatchingOn();
    bool IsCameraWatched(uint32_t camera);
    void SetWanted(uint32_t camera, bool want);
    void SetAllWanted(bool want);
    void WakeOpener();

    IConfigSettingMan* m_settings;
    zelk::IZelkObservable<ICameraAppendSink>* m_cameraAppends;
    zelk::IZelkObservable<ICameraPreRemoveSink>* m_cameraRemovals;
    IRealTimeInitMan* m_opener;
    IPBDownMan* m_downloads;
    IPlayModeMan* m_playModeMan;
    IWindowTimerMan* m_timers;
    uint32_t m_timer = 0;
    std::map<uint32_t, Watch> m_watches;
};
