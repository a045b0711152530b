#pragma once
// The live view follows a preset layout: showing one sets its split layout, closes what is shown and
// fills each window with its camera as soon as that camera can be opened, moving open cameras into
// the windows the preset gives them. Without a shown preset it keeps a record of what the windows
// show, so that the same arrangement comes back with the cameras, a camera being downloaded once its
// download ends. With the alarm pop-up on it opens cameras in alarm in free windows. It acts only in
// live view.
#include <cstdint>
#include <set>

#include "app/config/SettingRecords.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/IWindowTimerMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"

class CPresetLayoutHelper : public IPresetLayoutEnableSink,
                            public IPresetLayoutInsertSink,
                            public IPresetLayoutRemoveSink,
                            public IPresetLayoutCameraKeySink,
                            public ICameraAppendSink,
                            public IPosPlayLayoutSink,
                            public IPlayModeSink,
                            public IRTShowTypeSink,
                            public ICameraRTOnlineSink,
                            public ICameraPriExpiredSink,
                            public ICameraPriForbiddenSink,
                            public ICameraMotionSink,
                            public ICameraPlatSink,
                            public ICameraNVRanalyzeSink,
                            public IAlarmMotionEnableSink,
                            public IAlarmPlatEnableSink,
                            public IAlarmPopEnableSink,
                            public IPBDownRemoveCameraSink,
                            public IPBDownFinishCameraSink,
                            public IWindowTimerSink {
public:
    CPresetLayoutHelper();
    virtual ~CPresetLayoutHelper();
    CPresetLayoutHelper(const CPresetLayoutHelper&) = delete;
    CPresetLayoutHelper& operator=(const CPresetLayoutHelper&) = delete;

    void OnPresetLayoutEnable(int number) override;
    void OnPresetLayoutInsert(int id) override;
    void OnPresetLayoutRemove(int number) override;
    void OnPresetLayoutCameraKey(uint32_t camera) override;
    void OnCameraAppend(uint32_t camera) override;
    void OnPosPlayLayout() override;
    void OnPlayMode() override;
    void OnRTShowType() override;
    void OnCameraRTOnline(uint32_t camera) override;
    void OnCameraPriExpired(uint32_t camera) override;
    void OnCameraPriForbidden(uint32_t camera) override;
    void OnCameraMotion(uint32_t camera) override;
    void OnCameraPlat(uint32_t camera) override;
    void OnCameraNVRanalyze(uint32_t camera) override;
    void OnAlarmMotionEnable() override;
    void OnAlarmPlatEnable() override;
    void OnAlarmPopEnable() override;
    // A download's own road ends after it tells: the camera takes its window at the next tick.
    void OnPBDownRemoveCamera(uint32_t camera) override;
    void OnPBDownFinishCamera(uint32_t camera) override { OnPBDownRemoveCamera(camera); }
    void OnWindowTimer(uint32_t timerId) override;

    // The record followed now: number 0 while no preset layout is shown.
    const PresetLayoutInfo& GetCurrentRecord() const { return m_current; }

private:
    void LinkSinks(bool link);
    void ShowPresetLayout(int number);
    void ClearPresetLayout();
    void NormalizePresetCameras();
    void PlaceAllPresetCameras();
    bool PlaceCameraById(uint32_t id);
    bool NeedsMoreWindows(uint32_t camera);
    bool TryPlaceCamera(uint32_t camera);
    // Steps 5 to 7 of placing: an entry's window whose camera makes way; -1 for none.
    int FindWindowToTake(uint32_t camera);
    void UnbindStaleCameras();
    void ArrangeOpenCameras();
    void BindWindowCameras();
    void PopAlarmCamera(uint32_t camera);
    void PopMotionCameras();
    void PopPlatCameras();
    void PopAlarmCameras();

    PresetLayoutInfo m_current;
    uint32_t m_alarmTimer = 0;
    std::set<uint32_t> m_downloaded;  // cameras whose download ended since the last tick
};
