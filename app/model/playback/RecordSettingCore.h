#pragma once
// The live and playback recorders: record entries that follow the recording switches of their play
// mode, the user's record right per camera and camera renames. Each recorder tells its own two
// switch events on; the shared local-file switch, renames and privilege changes arrive here.
#include <cstdint>

#include "app/model/playback/RecordFormatCore.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/servers/IServerKernelMan.h"

class CRecordMan;
class ICameraRightMan;
class IPlayModeMan;

// How one recorder differs from the other.
struct RecordSettingProfile {
    int playMode;                          // notifications count only in this mode
    bool (IPLaySettingMan::*binSwitch)();  // format 1
    void (IPLaySettingMan::*setBinSwitch)(bool);
    bool (IPLaySettingMan::*aviSwitch)();      // format 2; format 4 follows the shared switch
    bool (CRecordMan::*setRecording)(bool);    // where the recording flag goes
    CRecordFormatCore::QualityGetter quality;  // passed with written frames
};

class CRecordSettingCore : public IPlayRecordLOCSink, public ICameraRenameSink, public IServerPriviligeSink {
public:
    CRecordSettingCore(const RecordSettingProfile& profile, CRecordMan* recordMan, IPlayModeMan* playModeMan,
                       IPLaySettingMan* playSettingMan, ICameraKernelMan* cameraKernelMan,
                       IServerKernelMan* serverKernelMan, RecordMan::IBinRecordManage* binRecordManage,
                       RecordMan::IAVIRecordManage* aviRecordManage, IPlayRecordLOC* playRecordLOC,
                       ICameraRightMan* rightMan);
    virtual ~CRecordSettingCore();

    void AddCamera(uint32_t camera, uint32_t mediaHandle);
    bool RemoveCamera(uint32_t camera);
    CRecordFormatCore::Entry* WriteFrame(uint32_t camera, const MediaFrame* frame) {
        return m_core.Write(camera, frame);
    }
    CRecordFormatCore::Entry* Find(uint32_t camera) { return m_core.Find(camera); }

    bool Empty() const { return m_core.Empty(); }
    bool IsWaiting(int why) const { return m_core.IsWaiting(why); }
    bool IsOn(uint32_t format);

    // One recording switch changed (format 1, 2 or 4).
    void OnSwitch(uint32_t format);

    void OnPlayRecordLOC() override { OnSwitch(CRecordFormatCore::kLOC); }
    void OnCameraRename(uint32_t camera) override;
    void OnServerPrivilige(uint32_t server) override;

private:
    bool InMode();
    void EndBinRecording();
    bool UpdateRecording();
    // Gives format 1 of the media handle to its first entry with the record right, when none holds it.
    void HandOverBin(uint32_t mediaHandle);
    void PrivilegeChanged(CRecordFormatCore::Entry& entry);

    RecordSettingProfile m_profile;
    CRecordMan* m_recordMan;
    IPlayModeMan* m_playModeMan;
    IPLaySettingMan* m_playSettingMan;
    ICameraKernelMan* m_cameraKernelMan;
    IServerKernelMan* m_serverKernelMan;
    ICameraRightMan* m_rightMan;
    CRecordFormatCore m_core;
};
