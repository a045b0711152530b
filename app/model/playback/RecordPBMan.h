/*
 * Forwards cameras, frames and playback switch events to m_core, which holds the entries and
 * decides what is opened. A camera is added with its media handle, its frames are written, and
 * removing it closes its files. Switch events carry no value, so m_core reads the switch back
 * through its profile.
 */
#pragma once
// Playback recording: remotely played-back streams recorded in the formats of the playback
// recording switches.
#include "app/config/RegisterMan.h"
#include "app/model/playback/IRecordPBMan.h"
#include "app/model/playback/RecordSettingCore.h"

class CRecordPBMan : public IRecordPBMan,
                     public ISingletonBase,
                     public IPBPlayRecordSink,
                     public IPBPlayRecordAVISink {
public:
    CRecordPBMan(CRecordMan* recordMan, IPlayModeMan* playModeMan, IPLaySettingMan* playSettingMan,
                 ICameraKernelMan* cameraKernelMan, IServerKernelMan* serverKernelMan,
                 RecordMan::IBinRecordManage* binRecordManage, RecordMan::IAVIRecordManage* aviRecordManage,
                 IPlayRecordLOC* playRecordLOC, ICameraRightMan* rightMan);
    ~CRecordPBMan() override;

    void AddCamera(uint32_t camera, uint32_t mediaHandle) override { m_core.AddCamera(camera, mediaHandle); }
    // The answer covers all three recorders, so it can stay true after the last playback camera
    // goes.
    bool RemoveCamera(uint32_t camera) override { return m_core.RemoveCamera(camera); }
    void WriteFrame(uint32_t camera, const MediaFrame* frame) override { m_core.WriteFrame(camera, frame); }

    void OnPBPlayRecord() override { m_core.OnSwitch(CRecordFormatCore::kBin); }
    void OnPBPlayRecordAVI() override { m_core.OnSwitch(CRecordFormatCore::kAVI); }

private:
    IPLaySettingMan* m_playSettingMan;
    CRecordSettingCore m_core;
};
