#pragma once
// Live recording: the live cameras' streams recorded in the formats of the live recording switches,
// and each camera's recording clock.
#include "app/config/RegisterMan.h"
#include "app/model/live/IWindowTimerMan.h"
#include "app/model/playback/IRecordRTMan.h"
#include "app/model/playback/RecordSettingCore.h"

// Record is the operator's: closing live windows, or leaving live view, never turns it off. While no
// live camera is open recording waits, and the event log hears so once and again when cameras open.
class CRecordRTMan : public IRecordRTMan,
                     public ISingletonBase,
                     public IRTPlayRecordSink,
                     public IRTPlayRecordAVISink,
                     public IWindowTimerSink {
public:
    CRecordRTMan(CRecordMan* recordMan, IPlayModeMan* playModeMan, IPLaySettingMan* playSettingMan,
                 ICameraKernelMan* cameraKernelMan, IServerKernelMan* serverKernelMan,
                 RecordMan::IBinRecordManage* binRecordManage, RecordMan::IAVIRecordManage* aviRecordManage,
                 IPlayRecordLOC* playRecordLOC, ICameraRightMan* rightMan, IWindowTimerMan* windowTimerMan);
    ~CRecordRTMan() override;

    void AddCamera(uint32_t camera, uint32_t mediaHandle) override;
    bool RemoveCamera(uint32_t camera) override;
    void WriteFrame(uint32_t camera, const MediaFrame* frame) override;
    const TimeValue* GetRecordInfo(uint32_t camera) override;
    bool IsWaiting() override { return m_waitSaid; }
    bool IsMinuteKept() override { return m_core.IsWaiting(RecordMan::kWriterMinuteKept); }

    void OnRTPlayRecord() override;
    void OnRTPlayRecordAVI() override { m_core.OnSwitch(CRecordFormatCore::kAVI); }
    void OnWindowTimer(uint32_t timerId) override;

private:
    // Whether recording waits is told once the windows settle: a page of cameras closes every
    // window before it opens the next, and that is no wait.
    void CheckWaiting();

    CRecordMan* m_recordMan;
    IPLaySettingMan* m_playSettingMan;
    IWindowTimerMan* m_windowTimerMan;
    CRecordSettingCore m_core;
    TimeValue m_clock;
    uint32_t m_waitTimer = 0;
    bool m_waitSaid = false;
};
