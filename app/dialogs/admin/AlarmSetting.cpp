/*
 * Loads the alarm settings into the page's controls, keeps their enabled and visible states in
 * step with the ticks and the players, and writes the choices back only in Apply. Each sound has
 * one slot in m_players; a non-null slot means it is playing and decides which of its play and
 * stop buttons shows. A player that ends by itself moves from its slot to m_finished and is
 * released on a later call. The listening text is refreshed separately, by the camera kernel's
 * platform sinks registered in OnInitDialog and removed in OnDestroy.
 */
#include "app/dialogs/admin/AlarmSetting.h"

#include "app/core/DialogFunctions.h"
#include "app/core/InitializeMan.h"
#include "app/dialogs/admin/AdminDialogs.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/text/LangText.h"

namespace {

constexpr int kMotion = 2964;
constexpr int kPlat = 2967;
constexpr int kPort = 2969;
constexpr int kListenState = 2972;
constexpr int kPop = 2965;
constexpr int kAudio = 2973;
constexpr int kGroups[] = {3005, 3006};
constexpr int kLabelIds[] = {2968, 2971, 2974, 2976, 2978, 2980};
// Per sound: its file edit and its choose, play and stop buttons.
constexpr int kSoundIds[CDlgAlarmSetting::kSounds][4] = {
    {2993, 3007, 3011, 3012}, {2977, 3008, 3013, 3014}, {2979, 3009, 3015, 3016}, {2981, 3010, 3017, 3018}};
constexpr wchar_t kSoundFilter[] = L"wave file(*.wav)|*.wav|mp3 file(*.mp3)|*.mp3||";
// The event alarm's stored mask when ticked.
constexpr int kMotionAll = 31;

using SoundGetter = std::wstring (IConfigSettingMan::*)();
using SoundSetter = bool (IConfigSettingMan::*)(const std::wstring&);
// Indexed by sound in the same order as kSoundSetters and kSoundIds, so a sound added or moved in
// one table needs the same change in the others and in kSounds.
constexpr SoundGetter kSoundGetters[] = {
    &IConfigSettingMan::GetAlarmAudioCamera, &IConfigSettingMan::GetAlarmAudioLinestate,
    &IConfigSettingMan::GetAlarmAudioNVRanalyze, &IConfigSettingMan::GetAlarmAudioNVRhardware};
constexpr SoundSetter kSoundSetters[] = {
    &IConfigSettingMan::SetAlarmAudioCamera, &IConfigSettingMan::SetAlarmAudioLinestate,
    &IConfigSettingMan::SetAlarmAudioNVRanalyze, &IConfigSettingMan::SetAlarmAudioNVRhardware};

bool Ticked(const CExCheckBox& box) {
    return box.m_nCheck == 1;
}

// The sink comes off before the release, because the player cannot be used afterwards. The pointer
// is passed by value, so callers clear their own slot or list.
void StopAndRelease(ViewerMan::IAudioPlay* player, ViewerMan::IAudioPlaySink* sink) {
    player->Stop();
    player->Unregister(sink);
    ViewerMan::ReleaseAudioPlay(player);
}

}  // namespace

CDlgAlarmSetting::CDlgAlarmSetting(CWnd* parent) : CSettingPane(kTemplate, parent) {}

// Players hold this page as their sink, so none may outlive it. Once OnDestroy has emptied the
// slots and the list, both calls find nothing to do.
CDlgAlarmSetting::~CDlgAlarmSetting() {
    ReleaseFinished();
    StopAll();
}

void CDlgAlarmSetting::DoDataExchange(CDataExchange* dx) {
    CSettingPane::DoDataExchange(dx);
    DDX_Control(dx, kMotion, m_motion);
    DDX_Control(dx, kPlat, m_plat);
    DDX_Control(dx, kPop, m_pop);
    DDX_Control(dx, kAudio, m_audio);
    DDX_Control(dx, kPort, m_port);
    DDX_Control(dx, kListenState, m_listenState);
    for (int i = 0; i < kSounds; ++i) {
        DDX_Control(dx, kSoundIds[i][0], m_sounds[size_t(i)].file);
        DDX_Control(dx, kSoundIds[i][1], m_sounds[size_t(i)].choose);
        DDX_Control(dx, kSoundIds[i][2], m_sounds[size_t(i)].play);
        DDX_Control(dx, kSoundIds[i][3], m_sounds[size_t(i)].stop);
    }
    DDX_ControlRow(dx, kLabelIds, m_labels);
    DDX_ControlRow(dx, kGroups, m_groups);
}

BOOL CDlgAlarmSetting::OnInitDialog() {
    CSettingPane::OnInitDialog();
    for (CExCheckBox* box : {&m_motion, &m_plat, &m_pop, &m_audio})
        SkinCheckBox(box, 4, 2);
    SkinEdit(&m_port);
    SkinEdit(&m_listenState);
    for (Sound& sound : m_sounds) {
        SkinEdit(&sound.file);
        // Read-only to the operator, so the path changes only through the choose button.
        sound.file.SetReadOnly(TRUE);
        for (CZkButtonST* button : {&sound.choose, &sound.play, &sound.stop})
            SkinButton(button, 4, 1);
        sound.choose.SetText(L"<<");
        sound.play.SetText(L"<I");
        sound.stop.SetText(L"口");
    }
    for (CZkStaticText& label : m_labels)
        SkinStatic(&label);
    for (CWnd& group : m_groups)
        SkinControl(&group);

    if (IConfigSettingMan* config = GetConfigSettingMan()) {
        // Any nonzero stored mask ticks the box, while Apply stores a tick as kMotionAll: a stored
        // 1 becomes 31 once applied.
        m_motion.SetCheck(config->GetAlarmMotion() != 0 ? 1 : 0);
        m_plat.SetCheck(config->GetAlarmPlat() != 0 ? 1 : 0);
        m_port.SetWindowText(std::to_wstring(config->GetAlarmPlatPort()));
        m_pop.SetCheck(config->GetAlarmPop() != 0 ? 1 : 0);
        m_audio.SetCheck(config->GetAlarmAudio() != 0 ? 1 : 0);
        for (int i = 0; i < kSounds; ++i)
            m_sounds[size_t(i)].file.SetWindowText((config->*kSoundGetters[i])());
    }
    m_listenState.SetWindowText(L"");
    UpdateControls();
    UpdateListenState();
    ICameraKernelMan* cameras = GetCameraKernelMan();
    // Registered last, when the controls that the callbacks write to exist and are filled.
    zelk::RegisterSink<ICameraPlatStatusSink>(cameras, this);
    zelk::RegisterSink<ICameraPlatLoginSink>(cameras, this);
    zelk::RegisterSink<ICameraPlatLogoutSink>(cameras, this);
    return TRUE;
}

// Derives the control states from the ticks and the player slots alone, so it must run after
// either changes and may be repeated freely.
void CDlgAlarmSetting::UpdateControls() {
    for (int i = 0; i < kSounds; ++i) {
        // Play and stop take turns by visibility. Only choose and play are disabled further down,
        // so a sound that is already playing can still be stopped after its alarm is unticked.
        m_sounds[size_t(i)].stop.ShowWindow(IsPlaying(i) ? SW_SHOW : SW_HIDE);
        m_sounds[size_t(i)].play.ShowWindow(IsPlaying(i) ? SW_HIDE : SW_SHOW);
    }
    m_port.SetReadOnly(!Ticked(m_plat));
    m_listenState.SetReadOnly(TRUE);
    const bool inputs = Ticked(m_motion) || Ticked(m_plat);
    const bool sound = Ticked(m_audio);
    // With both inputs unticked these two boxes are greyed but keep their ticks, and Apply still
    // stores them.
    m_pop.EnableWindow(inputs);
    m_audio.EnableWindow(inputs);
    for (int i = 0; i < kSounds; ++i) {
        // Only the camera alarms come from the system input too; the others are event alarms.
        const bool enable = sound && (i == 0 ? inputs : Ticked(m_motion));
        // With sound and system input ticked but events unticked, only sound 0 can be chosen and
        // played.
        m_sounds[size_t(i)].choose.EnableWindow(enable);
        m_sounds[size_t(i)].play.EnableWindow(enable);
    }
}

// Goes by the stored setting and not by the tick on the page, so a change that has not been
// applied does not affect the text.
void CDlgAlarmSetting::UpdateListenState() {
    IConfigSettingMan* config = GetConfigSettingMan();
    ICameraKernelMan* cameras = GetCameraKernelMan();
    std::wstring text = GetLangText(L"IDS_ALARMPLATPORT_UNLISTEN");
    if (config != nullptr && config->GetAlarmPlat() != 0) {
        // A missing camera kernel counts as state 0, which keeps the text set above. Case 3 can
        // therefore use the pointer without another test.
        switch (cameras != nullptr ? cameras->GetPlatEventState() : 0) {
            case 0:
                break;
            case 1:
                text = GetLangText(L"IDS_ALARMPLATPORT_LISTENFAIL");
                break;
            case 2:
                text = GetLangText(L"IDS_ALARMPLATPORT_LISTENING");
                break;
            case 3:
                text = FormatLangText1(L"IDS_ALARMPLATPORT_CONNECTED",
                                       std::to_wstring(cameras->GetPlatServerCount()));
                break;
            // A state outside 0 to 3 shows an empty text.
            default:
                text.clear();
                break;
        }
    }
    m_listenState.SetWindowText(text);
}

BOOL CDlgAlarmSetting::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The boxes tick themselves first.
    const BOOL handled = CSettingPane::OnCommand(wParam, lParam);
    if (HIWORD(wParam) != BN_CLICKED)
        return handled;
    const int id = LOWORD(wParam);
    // kPop is left out because no other control depends on its tick.
    if (id == kMotion || id == kPlat || id == kAudio) {
        UpdateControls();
        return TRUE;
    }
    for (int i = 0; i < kSounds; ++i) {
        if (id == kSoundIds[i][1]) {
            ChooseSound(i);
            return TRUE;
        }
        if (id == kSoundIds[i][2]) {
            PlaySound(i);
            return TRUE;
        }
        if (id == kSoundIds[i][3]) {
            StopSound(i);
            return TRUE;
        }
    }
    return handled;
}

// Nothing is stored before Apply.
void CDlgAlarmSetting::ChooseSound(int sound) {
    // The current path preselects the file in the picker, and cancelling keeps it. A player
    // already running goes on with the old file, since PlaySound reads the edit only when it
    // starts.
    CZkEditBase& edit = m_sounds[size_t(sound)].file;
    CFileDialog picker(TRUE, nullptr, edit.GetWindowText().c_str(), kOFNHideReadOnly, kSoundFilter, this);
    if (picker.DoModal() != IDOK)
        return;
    edit.SetWindowText(picker.GetPathName());
    UpdateControls();
}

// Auditions the file now in the edit, applied or not. Each sound has its own slot, so several may
// play together, while a second start of the same sound is ignored.
void CDlgAlarmSetting::PlaySound(int sound) {
    ViewerMan::IAudioPlay*& slot = m_players[size_t(sound)];
    if (slot != nullptr)
        return;
    // Players that ended earlier are freed here, since this runs from a button click and not from
    // inside a completion call.
    ReleaseFinished();
    const std::wstring file = m_sounds[size_t(sound)].file.GetWindowText();
    if (file.empty())
        return;
    slot = ViewerMan::CreateAudioPlay();
    if (slot == nullptr)
        return;
    // Registered before playback starts, so that the end of even a very short file is reported to
    // this page.
    slot->Register(this);
    if (!slot->PlayFile(file.c_str(), 0)) {
        // A failed start gives the player back at once and clears the slot, so the sound does not
        // count as playing.
        StopAndRelease(slot, this);
        slot = nullptr;
    }
    UpdateControls();
}

void CDlgAlarmSetting::StopSound(int sound) {
    ViewerMan::IAudioPlay*& slot = m_players[size_t(sound)];
    if (slot == nullptr)
        return;
    StopAndRelease(slot, this);
    // Cleared before UpdateControls, which reads the slot to bring the play button back.
    slot = nullptr;
    UpdateControls();
}

// Clears the slot at once, so that play replaces stop, but only queues the player for release. The
// slot is found by pointer because the call carries no sound index.
void CDlgAlarmSetting::OnPlayComplete(ViewerMan::IAudioPlay* player) {
    m_finished.push_back(player);
    for (ViewerMan::IAudioPlay*& slot : m_players) {
        if (slot == player)
            slot = nullptr;
    }
    UpdateControls();
}

// Runs before the next play, when the page is hidden and when it is destroyed, so an ended player
// waits no longer than that.
void CDlgAlarmSetting::ReleaseFinished() {
    for (ViewerMan::IAudioPlay* player : m_finished)
        StopAndRelease(player, this);
    m_finished.clear();
}

// Handles the players still in their slots; those that ended were moved to m_finished, so the two
// cleanups work on different players.
void CDlgAlarmSetting::StopAll() {
    for (ViewerMan::IAudioPlay*& slot : m_players) {
        if (slot != nullptr)
            StopAndRelease(slot, this);
        slot = nullptr;
    }
}

void CDlgAlarmSetting::OnShowWindow(BOOL show, UINT status) {
    CSettingPane::OnShowWindow(show, status);
    // Hiding the page ends the auditioning, since its stop buttons disappear with it.
    if (show)
        return;
    HideBalloonTip();
    ReleaseFinished();
    StopAll();
    UpdateControls();
}

void CDlgAlarmSetting::OnDestroy() {
    CSettingPane::OnDestroy();
    // The sinks come off with the window, so that no later status change writes to m_listenState.
    ICameraKernelMan* cameras = GetCameraKernelMan();
    zelk::UnregisterSink<ICameraPlatStatusSink>(cameras, this);
    zelk::UnregisterSink<ICameraPlatLoginSink>(cameras, this);
    zelk::UnregisterSink<ICameraPlatLogoutSink>(cameras, this);
    ReleaseFinished();
    StopAll();
}

// Returns false only for a bad port, before anything is stored; a missing settings manager counts
// as success.
bool CDlgAlarmSetting::Apply() {
    const std::wstring portText = m_port.GetWindowText();
    const uint32_t port = ParseUnsignedText(portText);
    // The port is judged only while the system input is ticked. HoldsNumber separates a typed 0,
    // which is accepted, from text such as "abc", which also parses as 0. 99 and 65536 are
    // refused; 100 and 65535 pass.
    if (Ticked(m_plat) && (!HoldsNumber(portText) || (port != 0 && (port < kPortMin || port > kPortMax)))) {
        ShowBalloonTip(&m_port, FormatLangTextNum2(L"IDS_PORT_INVALID", kPortMin, kPortMax), TRUE);
        return false;
    }
    IConfigSettingMan* config = GetConfigSettingMan();
    if (config == nullptr)
        return true;
    // An unticked input keeps whatever number fits in a port; any other text stands for 0.
    const int storedPort = HoldsNumber(portText) && port <= kPortMax ? static_cast<int>(port) : 0;
    config->SetAlarmPlat(Ticked(m_plat) ? 1 : 0, storedPort);
    config->SetAlarmMotion(Ticked(m_motion) ? kMotionAll : 0);
    config->SetAlarmPop(Ticked(m_pop) ? 1 : 0);
    config->SetAlarmAudio(Ticked(m_audio) ? 1 : 0);
    for (int i = 0; i < kSounds; ++i)
        (config->*kSoundSetters[i])(m_sounds[size_t(i)].file.GetWindowText());
    return true;
}
