#include "app/model/playback/RecordSettingCore.h"

#include "app/core/ICameraRightMan.h"
#include "app/model/playback/RecordMan.h"
#include "app/model/settings/IPlayModeMan.h"

using Entry = CRecordFormatCore::Entry;

CRecordSettingCore::CRecordSettingCore(const RecordSettingProfile& profile, CRecordMan* recordMan,
                                       IPlayModeMan* playModeMan, IPLaySettingMan* playSettingMan,
                                       ICameraKernelMan* cameraKernelMan, IServerKernelMan* serverKernelMan,
                                       RecordMan::IBinRecordManage* binRecordManage,
                                       RecordMan::IAVIRecordManage* aviRecordManage,
                                       IPlayRecordLOC* playRecordLOC, ICameraRightMan* rightMan)
    : m_profile(profile),
      m_recordMan(recordMan),
      m_playModeMan(playModeMan),
      m_playSettingMan(playSettingMan),
      m_cameraKernelMan(cameraKernelMan),
      m_serverKernelMan(serverKernelMan),
      m_rightMan(rightMan),
      m_core(recordMan, cameraKernelMan, binRecordManage, aviRecordManage, playRecordLOC, profile.quality) {
    m_core.SetStorageFullHook([this] { EndBinRecording(); });
    m_playSettingMan->zelk::IZelkObservable<IPlayRecordLOCSink>::Register(this);
    m_cameraKernelMan->Register(static_cast<ICameraRenameSink*>(this));
    m_serverKernelMan->Register(static_cast<IServerPriviligeSink*>(this));
}

// The entries are dropped without stopping any module: the modules go with the program.
CRecordSettingCore::~CRecordSettingCore() {
    m_playSettingMan->zelk::IZelkObservable<IPlayRecordLOCSink>::Unregister(this);
    m_cameraKernelMan->Unregister(static_cast<ICameraRenameSink*>(this));
    m_serverKernelMan->Unregister(static_cast<IServerPriviligeSink*>(this));
}

// A store that does not cycle ends the storage-library recording of the mode for want of room, so
// its record button no longer reads as recording.
void CRecordSettingCore::EndBinRecording() {
    (m_playSettingMan->*m_profile.setBinSwitch)(false);
}

bool CRecordSettingCore::InMode() {
    return m_playModeMan->GetPlayMode() == m_profile.playMode;
}

bool CRecordSettingCore::IsOn(uint32_t format) {
    switch (format) {
        case CRecordFormatCore::kBin:
            return (m_playSettingMan->*m_profile.binSwitch)();
        case CRecordFormatCore::kAVI:
            return (m_playSettingMan->*m_profile.aviSwitch)();
        default:
            return m_playSettingMan->GetPlayRecordLOC();
    }
}

// Every entry counts, with or without the right.
bool CRecordSettingCore::UpdateRecording() {
    const bool recording =
        !m_core.Empty() &&
        (IsOn(CRecordFormatCore::kBin) || IsOn(CRecordFormatCore::kAVI) || IsOn(CRecordFormatCore::kLOC));
    return (m_recordMan->*m_profile.setRecording)(recording);
}

// The caller adds only cameras of its mode, so the mode is not asked.
void CRecordSettingCore::AddCamera(uint32_t camera, uint32_t mediaHandle) {
    uint32_t formats = 0;
    if (m_rightMan->HasRecordRight(camera)) {
        for (uint32_t format : {CRecordFormatCore::kBin, CRecordFormatCore::kAVI, CRecordFormatCore::kLOC})
            formats |= IsOn(format) ? format : 0;
    }
    // A camera added twice keeps its entry and opens nothing more.
    const bool inserted = m_core.Insert(camera, mediaHandle);
    UpdateRecording();
    if (inserted)
        m_core.Open(*m_core.Find(camera), formats);
}

bool CRecordSettingCore::RemoveCamera(uint32_t camera) {
    if (Entry* entry = m_core.Find(camera)) {
        const uint32_t mediaHandle = entry->mediaHandle;
        m_core.Close(*entry, entry->formats);
        m_core.Erase(camera);
        HandOverBin(mediaHandle);
    }
    return UpdateRecording();
}

void CRecordSettingCore::OnSwitch(uint32_t format) {
    if (!InMode())
        return;
    UpdateRecording();
    const bool on = IsOn(format);
    for (auto& [camera, entry] : m_core.Entries()) {
        if (!on) {
            m_core.Close(entry, format);
        } else if (m_rightMan->HasRecordRight(camera)) {
            // AVI and local files start a new file also when they already record; format 1 goes
            // to the first entry of each media handle (Open skips a held one).
            if (format != CRecordFormatCore::kBin || (entry.formats & format) == 0)
                m_core.Open(entry, format);
        }
    }
}

void CRecordSettingCore::OnCameraRename(uint32_t camera) {
    if (InMode())
        m_core.Rename(camera);
}

void CRecordSettingCore::OnServerPrivilige(uint32_t server) {
    if (!InMode())
        return;
    for (auto& [camera, entry] : m_core.Entries()) {
        if (m_cameraKernelMan->GetTopServerFromCamera(camera) == server)
            PrivilegeChanged(entry);
    }
}

void CRecordSettingCore::PrivilegeChanged(Entry& entry) {
    if (m_rightMan->HasRecordRight(entry.camera)) {
        uint32_t missing = 0;
        for (uint32_t format : {CRecordFormatCore::kBin, CRecordFormatCore::kAVI, CRecordFormatCore::kLOC})
            missing |= (entry.formats & format) == 0 && IsOn(format) ? format : 0;
        m_core.Open(entry, missing);
        return;
    }
    const bool heldBin = (entry.formats & CRecordFormatCore::kBin) != 0;
    m_core.Close(entry, entry.formats);
    if (heldBin)
        HandOverBin(entry.mediaHandle);
}

void CRecordSettingCore::HandOverBin(uint32_t mediaHandle) {
    if (!IsOn(CRecordFormatCore::kBin) || m_core.IsBinHeld(mediaHandle))
        return;
    for (auto& [camera, entry] : m_core.Entries()) {
        if (entry.mediaHandle == mediaHandle && m_rightMan->HasRecordRight(camera)) {
            m_core.Open(entry, CRecordFormatCore::kBin);
            return;
        }
    }
}
