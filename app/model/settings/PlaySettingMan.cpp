/*
 * Holds the playback and live view choices in memory and tells sinks when they change. The
 * constructor reads the lasting ones from the settings store and replaces missing or unacceptable
 * values with defaults. Setters then take one of three ways: SetStored writes without an event,
 * SetStoredRaised is given both a store function and a sink callback, and SetRaised gets only the
 * callback. The two show filters have their own change check in Filter::Set.
 */
#include "app/model/settings/PlaySettingMan.h"

#include "app/model/servers/UpperName.h"

namespace {

bool IsRTShowType(int v) {
    return v >= 0 && v <= 4;
}
bool IsPBShowType(int v) {
    return v >= 0 && v <= 2;
}
bool IsPlaySource(int v) {
    return v == 2 || v == 4 || v == 5 || v == 6 || v == 8;
}
bool IsPlayType(int v) {
    return v == 1 || v == 2;
}
// One of the low three bits is enough, and higher bits do not matter: 9 passes because of bit 0,
// while 8 fails.
bool HasRecordKind(int v) {
    return (v & 7) != 0;
}

}  // namespace

// The show types start from their stored values when those are in range.
CPlaySettingMan::CPlaySettingMan(IRegisterMan* registerMan, IModuleConfigMan* moduleConfig)
    : m_registerMan(registerMan), m_moduleConfig(moduleConfig) {
    m_rtShowType = Read(&IRegisterMan::GetShowOnlineCamera, 0, &IsRTShowType);
    m_pbShowType = Read(&IRegisterMan::GetShowValidCamera, 0, &IsPBShowType);
    m_pbPlaySource = Read(&IRegisterMan::GetPBSource, 2, &IsPlaySource);
    m_pbPlayType = Read(&IRegisterMan::GetPBPlayType, 1, &IsPlayType);
    m_pbLocalPlayType = Read(&IRegisterMan::GetPBLocalPlayType, 1, &IsPlayType);
    m_pbDownPlayType = Read(&IRegisterMan::GetPBDownPlayType, 1, &IsPlayType);
    // A layout must be allowed by the module switches as well as stored. With a remote playback
    // cap of 16, a stored 9 is kept, while 25 falls back to 1.
    m_rtLayout = ReadLayout(&IRegisterMan::GetRTLayout, 4, &IModuleConfigMan::IsRTLayoutAllowed);
    m_pbLayout = ReadLayout(&IRegisterMan::GetPBLayout, 1, &IModuleConfigMan::IsPBTeleLayoutAllowed);
    m_pbLocalLayout =
        ReadLayout(&IRegisterMan::GetPBLocalLayout, 1, &IModuleConfigMan::IsPBLocalLayoutAllowed);
    // The mask drops the higher bits that HasRecordKind lets through, so a stored 9 becomes 1. A
    // stored 8 has already been replaced by the default 1.
    m_pbDownRecordType = Read(&IRegisterMan::GetPBDownRecordType, 1, &HasRecordKind) & 7;
}

// The member pointer selects the store's getter, so one function serves all plain settings. The
// value is checked only if the read succeeded; a failed read gives the fallback, whatever was left
// in the variable.
int CPlaySettingMan::Read(bool (IRegisterMan::*read)(int&), int fallback, bool (*valid)(int)) {
    int value = 0;
    return (m_registerMan->*read)(value) && valid(value) ? value : fallback;
}

int CPlaySettingMan::ReadLayout(bool (IRegisterMan::*read)(int&), int fallback,
                                bool (IModuleConfigMan::*allowed)(int)) {
    int value = 0;
    return (m_registerMan->*read)(value) && (m_moduleConfig->*allowed)(value) ? value : fallback;
}

// The result tells whether the value changed, not whether it was saved. An equal value returns
// early and costs no write to the store.
bool CPlaySettingMan::SetStored(int& field, int value, bool (IRegisterMan::*store)(int)) {
    if (field == value)
        return false;
    field = value;
    (m_registerMan->*store)(value);
    return true;
}

// The mode goes out through the pointer, which may be null when the caller wants only the text.
std::wstring CPlaySettingMan::Filter::Text(int* out) const {
    if (out != nullptr)
        *out = mode;
    return text;
}

// Returns the form prepared by Set, so repeated matching does not convert the text each time.
std::wstring CPlaySettingMan::Filter::Upper(int* out) const {
    if (out != nullptr)
        *out = mode;
    return upper;
}

bool CPlaySettingMan::Filter::Set(const std::wstring& newText, int newMode) {
    // The mode is corrected before the comparison, so the same text with mode 5 counts as
    // unchanged when the current mode is 0.
    if (newMode != 0 && newMode != 1)
        newMode = 0;
    if (newText == text && newMode == mode)
        return false;
    text = newText;
    mode = newMode;
    // The upper-case copy must be renewed whenever the text changes, or Upper would return the
    // previous filter.
    upper = ToUpperName(text);
    return true;
}

void CPlaySettingMan::SetRTShowType(int type) {
    // A type outside 0 to 4 is turned into 0 before it is compared or stored, so 7 acts as 0.
    SetStoredRaised<IRTShowTypeSink, &IRTShowTypeSink::OnRTShowType>(
        m_rtShowType, IsRTShowType(type) ? type : 0, &IRegisterMan::SetShowOnlineCamera);
}
void CPlaySettingMan::SetPBShowType(int type) {
    SetStoredRaised<IPBShowTypeSink, &IPBShowTypeSink::OnPBShowType>(
        m_pbShowType, IsPBShowType(type) ? type : 0, &IRegisterMan::SetShowValidCamera);
}
void CPlaySettingMan::SetRTShowFilter(const std::wstring& text, int mode) {
    // Set returns false for an identical filter, which keeps sinks from rebuilding for nothing.
    if (m_rtFilter.Set(text, mode))
        OnRTShowFilter();
}
void CPlaySettingMan::SetPBShowFilter(const std::wstring& text, int mode) {
    if (m_pbFilter.Set(text, mode))
        OnPBShowFilter();
}
void CPlaySettingMan::SetPBPlaySource(int source) {
    // The source is taken as given; IsPlaySource is applied when the stored value is read at
    // construction. Callers must pass 2, 4, 5, 6 or 8.
    SetStoredRaised<IPBPlaySourceSink, &IPBPlaySourceSink::OnPBPlaySource>(m_pbPlaySource, source,
                                                                           &IRegisterMan::SetPBSource);
}
void CPlaySettingMan::SetPBPlayType(int type) {
    SetStoredRaised<IPBPlayTypeSink, &IPBPlayTypeSink::OnPBPlayType>(m_pbPlayType, type,
                                                                     &IRegisterMan::SetPBPlayType);
}
void CPlaySettingMan::SetPBLocalPlayType(int type) {
    SetStoredRaised<IPBLocalPlayTypeSink, &IPBLocalPlayTypeSink::OnPBLocalPlayType>(
        m_pbLocalPlayType, type, &IRegisterMan::SetPBLocalPlayType);
}
void CPlaySettingMan::SetPBDownPlayType(int type) {
    SetStoredRaised<IPBDownPlayTypeSink, &IPBDownPlayTypeSink::OnPBDownPlayType>(
        m_pbDownPlayType, type, &IRegisterMan::SetPBDownPlayType);
}
void CPlaySettingMan::SetPBPlaySpeed(int speed) {
    // No store function is passed for the speeds, and the constructor does not read them, so they
    // are not restored at the next start.
    SetRaised<IPBPlaySpeedSink, &IPBPlaySpeedSink::OnPBPlaySpeed>(m_pbPlaySpeed, speed);
}
void CPlaySettingMan::SetPBLocalPlaySpeed(int speed) {
    SetRaised<IPBLocalPlaySpeedSink, &IPBLocalPlaySpeedSink::OnPBLocalPlaySpeed>(m_pbLocalPlaySpeed, speed);
}
void CPlaySettingMan::SetPBDownPlaySpeed(int speed) {
    SetRaised<IPBDownPlaySpeedSink, &IPBDownPlaySpeedSink::OnPBDownPlaySpeed>(m_pbDownPlaySpeed, speed);
}
void CPlaySettingMan::SetPBDownRecordType(int type) {
    // Masked as in the constructor, so 9 is stored as 1. No event is raised, and a caller that
    // shows the type must refresh itself.
    SetStored(m_pbDownRecordType, type & 7, &IRegisterMan::SetPBDownRecordType);
}
void CPlaySettingMan::SetRTPlayPreview(bool on) {
    // The preview, recording and audio switches below follow the same path as the speeds: sinks
    // are the only receivers.
    SetRaised<IRTPlayPreviewSink, &IRTPlayPreviewSink::OnRTPlayPreview>(m_rtPlayPreview, on);
}
void CPlaySettingMan::SetPBPlayPreview(bool on) {
    SetRaised<IPBPlayPreviewSink, &IPBPlayPreviewSink::OnPBPlayPreview>(m_pbPlayPreview, on);
}
void CPlaySettingMan::SetPLPlayPreview(bool on) {
    SetRaised<IPLPlayPreviewSink, &IPLPlayPreviewSink::OnPLPlayPreview>(m_plPlayPreview, on);
}
void CPlaySettingMan::SetRTPlayRecord(bool on) {
    SetRaised<IRTPlayRecordSink, &IRTPlayRecordSink::OnRTPlayRecord>(m_rtPlayRecord, on);
}
void CPlaySettingMan::SetPBPlayRecord(bool on) {
    SetRaised<IPBPlayRecordSink, &IPBPlayRecordSink::OnPBPlayRecord>(m_pbPlayRecord, on);
}
void CPlaySettingMan::SetRTPlayRecordAVI(bool on) {
    SetRaised<IRTPlayRecordAVISink, &IRTPlayRecordAVISink::OnRTPlayRecordAVI>(m_rtPlayRecordAVI, on);
}
void CPlaySettingMan::SetPBPlayRecordAVI(bool on) {
    SetRaised<IPBPlayRecordAVISink, &IPBPlayRecordAVISink::OnPBPlayRecordAVI>(m_pbPlayRecordAVI, on);
}
void CPlaySettingMan::SetPlayRecordLOC(bool on) {
    SetRaised<IPlayRecordLOCSink, &IPlayRecordLOCSink::OnPlayRecordLOC>(m_playRecordLOC, on);
}
void CPlaySettingMan::SetRTPlayAutoPage(bool on) {
    SetRaised<IRTPlayAutoPageSink, &IRTPlayAutoPageSink::OnRTPlayAutoPage>(m_rtPlayAutoPage, on);
}
void CPlaySettingMan::SetPlayAudio(bool on) {
    SetRaised<IPlayAudioSink, &IPlayAudioSink::OnPlayAudio>(m_playAudio, on);
}
void CPlaySettingMan::SetAudioMode(int mode) {
    SetRaised<IAudioModeSink, &IAudioModeSink::OnAudioMode>(m_audioMode, mode);
}
void CPlaySettingMan::SetPlayMic(int mode) {
    SetRaised<IPlayMicSink, &IPlayMicSink::OnPlayMic>(m_playMic, mode);
}
void CPlaySettingMan::SetPlayRTRealtime(bool on) {
    SetRaised<IPlayRTRealtimeSink, &IPlayRTRealtimeSink::OnPlayRTRealtime>(m_playRTRealtime, on);
}
void CPlaySettingMan::SetRTLayout(int layout) {
    // Layouts are stored without an event, so the caller has to rearrange the windows itself. The
    // module limit is checked on loading, so callers should ask IModuleConfigMan before passing a
    // new count.
    SetStored(m_rtLayout, layout, &IRegisterMan::SetRTLayout);
}
void CPlaySettingMan::SetPBLayout(int layout) {
    SetStored(m_pbLayout, layout, &IRegisterMan::SetPBLayout);
}
void CPlaySettingMan::SetPBLocalLayout(int layout) {
    SetStored(m_pbLocalLayout, layout, &IRegisterMan::SetPBLocalLayout);
}
