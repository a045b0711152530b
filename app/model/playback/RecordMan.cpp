/*
 * Carries the record settings into the three record modules and turns the recorders' reports into
 * notices for the registered sinks. Three recording flags merge into one state, and the record
 * folder is sent out as that state turns on or as the path changes while it is on. Waiting
 * recordings are counted across cameras, so that a reason is told once per stretch of waiting and
 * the resumption after the last wait has ended. That count holds only if each pause reported as
 * first is matched by one reported end.
 */
#include "app/model/playback/RecordMan.h"

#include "media/record/IAVIRecordManage.h"
#include "media/record/IBinRecordManage.h"
#include "mediakit/IPlayRecordLOC.h"

CRecordMan::CRecordMan(IConfigSettingMan* configSettingMan, RecordMan::IBinRecordManage* binRecordManage,
                       RecordMan::IAVIRecordManage* aviRecordManage, IPlayRecordLOC* playRecordLOC)
    : m_configSettingMan(configSettingMan),
      m_binRecordManage(binRecordManage),
      m_aviRecordManage(aviRecordManage),
      m_playRecordLOC(playRecordLOC) {
    // The base is named in each call because the setting manager has a separate observable, with
    // its own Register, for each kind of sink.
    m_configSettingMan->zelk::IZelkObservable<IRecordPathSink>::Register(this);
    m_configSettingMan->zelk::IZelkObservable<IRecordReserveDaySink>::Register(this);
    m_configSettingMan->zelk::IZelkObservable<IRecordPolicySink>::Register(this);
    m_configSettingMan->zelk::IZelkObservable<IRecordAudioSink>::Register(this);
    // Brings the modules in line with the present settings at once, without waiting for a change.
    OnRecordPath();
    OnRecordReserveDay();
    OnRecordPolicy();
    OnRecordAudio();
    m_binRecordManage->SetRecordFlags(0);
}

CRecordMan::~CRecordMan() {
    m_configSettingMan->zelk::IZelkObservable<IRecordPathSink>::Unregister(this);
    m_configSettingMan->zelk::IZelkObservable<IRecordReserveDaySink>::Unregister(this);
    m_configSettingMan->zelk::IZelkObservable<IRecordPolicySink>::Unregister(this);
    m_configSettingMan->zelk::IZelkObservable<IRecordAudioSink>::Unregister(this);
    m_configSettingMan = nullptr;
    m_binRecordManage = nullptr;
    m_aviRecordManage = nullptr;
    m_playRecordLOC = nullptr;
}

void CRecordMan::OnRecordAVIError(uint32_t camera, int error) {
    Notify(zelk::COperator<IRecordAVIErrorSink, &IRecordAVIErrorSink::OnRecordAVIError, uint32_t, int>(
        camera, error));
}

void CRecordMan::OnRecordStorageError(uint32_t camera, int code, bool stopped) {
    Notify(zelk::COperator<IRecordStorageErrorSink, &IRecordStorageErrorSink::OnRecordStorageError, uint32_t,
                           int, bool>(camera, code, stopped));
}

void CRecordMan::OnRecordPaused(int why, bool first) {
    m_paused += first ? 1 : 0;
    // Two cameras waiting for a full store raise the count to 2 but give one notice; a second
    // reason in the same stretch still gets its own.
    if (!m_pausesSaid.insert(why).second)
        return;
    m_waitTold = true;
    switch (why) {
        case RecordMan::kWriterStorageFull:
            OnRecordNotice(kRecordPausedFull);
            break;
        case RecordMan::kWriterDiskTooSmall:
            OnRecordNotice(kRecordPausedSmall);
            break;
        case RecordMan::kWriterMinuteKept:
            OnRecordNotice(kRecordMinuteKept);
            break;
        case RecordMan::kWriterReadOnly:
            OnRecordNotice(kRecordPausedReadOnly);
            break;
        case RecordMan::kWriterDiskAbsent:
            OnRecordNotice(kRecordPausedAbsent);
            break;
        default:
            OnRecordNotice(kRecordPausedNoRoot);
            break;
    }
}

void CRecordMan::OnRecordPauseEnded(bool goesOn) {
    if (m_paused == 0)
        return;
    // Remembers whether at least one wait ended by recording again. If one of two cameras resumes
    // and the other then goes offline, the count runs 2, 1, 0 and the resumption is still told.
    m_wentOn = m_wentOn || goesOn;
    if (--m_paused != 0)
        return;
    if (m_wentOn)
        OnRecordGoesOn();
    m_pausesSaid.clear();
    m_wentOn = false;
}

// Speaks only when nothing waits and a wait was told before. If the waits ended without recording
// going on, m_waitTold stays set, so a later resumption is still announced.
void CRecordMan::OnRecordGoesOn() {
    if (m_paused != 0 || !m_waitTold)
        return;
    m_waitTold = false;
    OnRecordNotice(kRecordGoesOn);
}

void CRecordMan::OnRecordStopped(int why) {
    OnRecordNotice(why == RecordMan::kWriterDiskTooSmall ? kRecordStoppedSmall : kRecordStoppedFull);
}

void CRecordMan::OnRecordNotice(int notice) {
    Notify(zelk::COperator<IRecordNoticeSink, &IRecordNoticeSink::OnRecordNotice, int>(notice));
}

bool CRecordMan::SetRTRecording(bool recording) {
    m_rtRecording = recording;
    return Reevaluate();
}

bool CRecordMan::SetPBRecording(bool recording) {
    m_pbRecording = recording;
    return Reevaluate();
}

bool CRecordMan::SetPBDownRecording(bool recording) {
    m_pbDownRecording = recording;
    return Reevaluate();
}

// The folder goes out when recording begins; when it ends the push finds nothing recording.
bool CRecordMan::Reevaluate() {
    // Setting a second flag while one is already set leaves the state as it is, so the folder is
    // not sent again.
    const bool recording = m_rtRecording || m_pbRecording || m_pbDownRecording;
    if (recording != m_recording) {
        m_recording = recording;
        OnRecordPath();
    }
    return m_recording;
}

void CRecordMan::OnRecordPath() {
    // A path changed while nothing records is not passed on; the next start reads the setting
    // afresh.
    if (!m_recording)
        return;
    const std::wstring folder = m_configSettingMan->GetRecordPath(true);
    const wchar_t* folders[] = {folder.c_str()};
    m_binRecordManage->SetManagePath(folders, 1);
    m_aviRecordManage->SetRecordPath(folder.c_str());
    m_playRecordLOC->SetRecordPath(folder.c_str());
}

void CRecordMan::OnRecordReserveDay() {
    // The setting is in days and the library takes hours: 7 days become 168.
    m_binRecordManage->SetKeepHours(m_configSettingMan->GetRecordReserveDay() * 24);
}

void CRecordMan::OnRecordPolicy() {
    m_binRecordManage->SetRecordPolicy(m_configSettingMan->GetRecordPolicy());
}

void CRecordMan::OnRecordAudio() {
    m_binRecordManage->SetRecordAudio(m_configSettingMan->GetRecordAudio());
}
