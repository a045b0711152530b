#pragma once
// Automatic recording: each trigger records the camera's live video to AVI files, or prolongs the
// recording, until "AutoRecordTime" seconds after its first key frame or its last trigger. A camera
// leaving its window in live view stops.
#include <cstdint>
#include <map>

#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IWindowTimerMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/settings/IAutoRecordMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "media/record/IAVIRecordManage.h"

class CAutoRecordMan : public IAutoRecordMan,
                       public IAutoRecordPathSink,
                       public IWindowTimerSink,
                       public IVideoRemoveCameraSink {
public:
    CAutoRecordMan(IConfigSettingMan* settings, IWindowTimerMan* timers, ICameraKernelMan* cameras,
                   IPlayModeMan* playMode, IVideoCameraMan* windows);
    ~CAutoRecordMan() override;
    CAutoRecordMan(const CAutoRecordMan&) = delete;
    CAutoRecordMan& operator=(const CAutoRecordMan&) = delete;

    void StartAutoRecord(uint32_t camera, uint32_t mediaHandle) override;
    void StopAutoRecord(uint32_t camera) override;
    bool IsAutoRecording(uint32_t camera) override;
    void InputMediaData(uint32_t camera, const MediaFrame* frame) override;
    const TimeValue* GetAutoRecordInfo(uint32_t camera) override;

    void OnAutoRecordPath() override;
    void OnWindowTimer(uint32_t timerId) override;
    void OnVideoRemoveCamera(uint32_t camera) override;

private:
    struct Record {
        uint32_t mediaHandle = 0;
        uint32_t timerId = 0;
        bool started = false;
        TimeValue lastVideoTime;
        uint32_t lastVideoTick = 0;  // 0: no video frame yet
    };

    uint32_t PeriodMs(bool started);
    void SetRecordPath();

    IConfigSettingMan* m_settings;
    IWindowTimerMan* m_timers;
    ICameraKernelMan* m_cameras;
    IPlayModeMan* m_playMode;
    IVideoCameraMan* m_windows;
    RecordMan::IAVIRecordManage* m_avi;
    std::map<uint32_t, Record> m_records;
    std::map<uint32_t, uint32_t> m_timerCameras;
    TimeValue m_info;
};
