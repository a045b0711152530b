#pragma once
// Live recording: the live cameras' streams recorded in the formats of the live recording switches,
// and each camera's recording clock.
#include "app/config/RegisterMan.h"
#include "app/model/playback/IRecordRTMan.h"
#include "app/model/playback/RecordSettingCore.h"

class CRecordRTMan : public IRecordRTMan,
                     public ISingletonBase,
                     public IRTPlayRecordSink,
                     public IRTPlayRecordAVISink {
public:
    CRecordRTMan(CRecordMan* recordMan, IPlayModeMan* playModeMan, IPLaySettingMan* playSettingMan,
                 ICameraKernelMan* cameraKernelMan, IServerKernelMan* serverKernelMan,
                 RecordMan::IBinRecordManage* binRecordManage, RecordMan::IAVIRecordManage* aviRecordManage,
                 IPlayRecordLOC* playRecordLOC, ICameraRightMan* rightMan);
    ~CRecordRTMan() override;

    void AddCamera(uint32_t camera, uint32_t mediaHandle) override { m_core.AddCamera(camera, mediaHandle); }
    bool RemoveCamera(uint32_t camera) override { return m_core.RemoveCamera(camera); }
    void WriteFrame(uint32_t camera, const MediaFrame* frame) override;
    const TimeValue* GetRecordInfo(uint32_t camera) override;
    void EndRecording(int notice) override { m_core.EndRecording(notice); }

    void OnRTPlayRecord() override { m_core.OnSwitch(CRecordFormatCore::kBin); }
    void OnRTPlayRecordAVI() override { m_core.OnSwitch(CRecordFormatCore::kAVI); }

private:
    IPLaySettingMan* m_playSettingMan;
    CRecordSettingCore m_core;
    TimeValue m_clock;
};
