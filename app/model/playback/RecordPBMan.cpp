/*
 * Binds CRecordSettingCore to remote playback by handing it the play mode, the playback switches
 * and the recording flag to drive. The two playback switch events are registered here, while
 * m_core registers itself for the shared local-file switch, renames and privilege changes. The
 * entries and their files are handled wholly in m_core.
 */
#include "app/model/playback/RecordPBMan.h"

#include "app/model/playback/RecordMan.h"

namespace {
constexpr int kRecordPBRemotePlayback = 2;
}

CRecordPBMan::CRecordPBMan(CRecordMan* recordMan, IPlayModeMan* playModeMan, IPLaySettingMan* playSettingMan,
                           ICameraKernelMan* cameraKernelMan, IServerKernelMan* serverKernelMan,
                           RecordMan::IBinRecordManage* binRecordManage,
                           RecordMan::IAVIRecordManage* aviRecordManage, IPlayRecordLOC* playRecordLOC,
                           ICameraRightMan* rightMan)
    : m_playSettingMan(playSettingMan),
      m_core({kRecordPBRemotePlayback, &IPLaySettingMan::GetPBPlayRecord, &IPLaySettingMan::SetPBPlayRecord,
              &IPLaySettingMan::GetPBPlayRecordAVI, &CRecordMan::SetPBRecording,
              &ICameraKernelMan::GetRecordQuality},
             recordMan, playModeMan, playSettingMan, cameraKernelMan, serverKernelMan, binRecordManage,
             aviRecordManage, playRecordLOC, rightMan) {
    m_playSettingMan->zelk::IZelkObservable<IPBPlayRecordSink>::Register(this);
    m_playSettingMan->zelk::IZelkObservable<IPBPlayRecordAVISink>::Register(this);
}

CRecordPBMan::~CRecordPBMan() {
    // Runs before m_core is destroyed, so no switch event can reach a core that is gone.
    m_playSettingMan->zelk::IZelkObservable<IPBPlayRecordSink>::Unregister(this);
    m_playSettingMan->zelk::IZelkObservable<IPBPlayRecordAVISink>::Unregister(this);
}
