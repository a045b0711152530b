/*
 * Drives the controls that the bottom bars have in common and keeps them in step with the play
 * settings and the volume manager. Clicks reach OnCommand and the slider's message reaches
 * WindowProc, which change a manager or call a camera command; the sink callbacks read the
 * managers back and redraw. Either manager may be null, and the sinks are registered before the
 * window exists, so the callbacks test for both. Relayout has to run once on its own before OnSize
 * starts to follow size changes.
 */
#include "app/dialogs/main/BottomBarBase.h"

#include "app/core/ActiveWindow.h"
#include "app/core/InitializeMan.h"
#include "app/core/WindowCommands.h"
#include "app/dialogs/media/PaneCommands.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "app/text/SkinLookup.h"

namespace {

// Control ids of the dialog templates. DoDataExchange, OnCommand and WindowProc all find a control
// by these numbers, so a derived bar's template has to use the same ones.
constexpr int kSound = 2646;
constexpr int kVolume = 2647;
constexpr int kPreview = 2648;
constexpr int kSnapshot = 2649;
constexpr int kFlip = 2650;
constexpr int kMirror = 2651;
constexpr int kFullScreen = 2652;
constexpr int kLayout = 2653;
constexpr int kAudioMode = 2656;
constexpr int kStop = 2666;
constexpr int kStopAll = 2667;
constexpr int kAreaSnapshot = 2755;

// The volume bars' looks, shared by every bar.
constexpr uint32_t kSharedPictures = 1000;
constexpr uint32_t kVolumeOnPicture = 1002;
constexpr uint32_t kVolumeOffPicture = 1003;

}  // namespace

CBottomBarBase::CBottomBarBase(UINT templateId, CWnd* parent, Geometry geometry)
    : CDialogChild(templateId, parent),
      m_geometry(std::move(geometry)),
      m_settings(GetPlaySettingMan()),
      m_volumeMan(GetVolumeMan()) {
    zelk::RegisterSink<IPlayAudioSink>(m_settings, this);
    zelk::RegisterSink<IAudioModeSink>(m_settings, this);
    zelk::RegisterSink<IVolumeSink>(m_volumeMan, this);
}

// Mirrors the constructor one for one: a sink added there but not removed here would leave a
// manager holding a pointer to a destroyed bar.
CBottomBarBase::~CBottomBarBase() {
    zelk::UnregisterSink<IPlayAudioSink>(m_settings, this);
    zelk::UnregisterSink<IAudioModeSink>(m_settings, this);
    zelk::UnregisterSink<IVolumeSink>(m_volumeMan, this);
}

// DDX_Control binds to an existing child and fails when the id is absent, so each derived bar's
// template must contain all of these controls.
void CBottomBarBase::DoDataExchange(CDataExchange* dx) {
    CDialogChild::DoDataExchange(dx);
    DDX_Control(dx, kSound, m_sound);
    DDX_Control(dx, kAudioMode, m_audioMode);
    DDX_Control(dx, kPreview, m_preview);
    DDX_Control(dx, kSnapshot, m_snapshot);
    DDX_Control(dx, kAreaSnapshot, m_areaSnapshot);
    DDX_Control(dx, kFlip, m_flip);
    DDX_Control(dx, kMirror, m_mirror);
    DDX_Control(dx, kFullScreen, m_fullScreen);
    DDX_Control(dx, kLayout, m_layout);
    DDX_Control(dx, kStop, m_stop);
    DDX_Control(dx, kStopAll, m_stopAll);
    DDX_Control(dx, kVolume, m_volume);
}

BOOL CBottomBarBase::OnInitDialog() {
    // The base call goes first because MFC's dialog initialisation runs DoDataExchange, and the
    // buttons can be skinned only once they are bound to their windows.
    CDialogChild::OnInitDialog();
    for (CZkButtonST* button :
         {&m_snapshot, &m_areaSnapshot, &m_flip, &m_mirror, &m_fullScreen, &m_layout, &m_stop, &m_stopAll})
        SkinButton(button, 4, 1);
    // The toggles get two image rows, since ShowToggle and OnAudioMode pick between state 0 and
    // state 1.
    SkinButton(&m_sound, 4, 2);
    SkinButton(&m_preview, 4, 2);
    SkinButton(&m_audioMode, 1, 2);
    SkinVolumeBar(m_volume);
    return TRUE;
}

void CBottomBarBase::SkinVolumeBar(CZkStaticVolume& bar) {
    LoadControlRect(&bar);
    bar.SetPicture(GetControlBitmap(kSharedPictures, kVolumeOnPicture), 2, 1, FALSE);
    bar.SetVertical(FALSE);
}

void CBottomBarBase::OnCancel() {
    SendCloseToMainWindow();
}

void CBottomBarBase::OnSize(UINT type, int cx, int cy) {
    CDialogChild::OnSize(type, cx, cy);
    CRect client;
    GetClientRect(&client);
    // An empty client area is ignored so that the stored right edge stays usable, and an unchanged
    // one so that nothing is redrawn in vain.
    if (!client.IsRectEmpty() && !m_client.IsRectEmpty() && !(client == static_cast<const RECT&>(m_client)))
        Relayout();
}

// Shifts by a difference and not to absolute places, so m_client must match the last shift or the
// controls drift. Example: the right edge goes from 1200 to 1280, dx is 80, the moved controls go
// 80 to the right and the stretched ones grow by 80. Ids that the template lacks are skipped.
void CBottomBarBase::Relayout() {
    CRect client;
    GetClientRect(&client);
    // Taken before m_client is overwritten; the first layout has no old edge, so the controls stay
    // where the template put them.
    const int dx = m_client.IsRectEmpty() ? 0 : client.right - m_client.right;
    m_client = client;
    for (int id : m_geometry.moved) {
        if (CWnd* control = GetDlgItem(id))
            OffsetControl(control, dx, 0);
    }
    for (int id : m_geometry.stretched) {
        if (CWnd* control = GetDlgItem(id))
            InflateControl(control, 0, 0, dx, 0);
    }
    AfterRelayout();
    Invalidate(FALSE);
}

void CBottomBarBase::LockControls(bool locked) {
    for (CWnd* child : GetChildren()) {
        // Without the test for 0, a child whose own id is 0 would match the default and escape the
        // lock.
        const bool exempt = m_geometry.lockExempt != 0 && child->GetDlgCtrlID() == m_geometry.lockExempt;
        child->EnableWindow(locked && !exempt ? FALSE : TRUE);
        child->Invalidate(FALSE);
    }
    Invalidate(FALSE);
}

void CBottomBarBase::ShowToggle(CZkButtonST& button, bool on, const std::wstring& onKey,
                                const std::wstring& offKey) {
    if (button.m_hWnd == nullptr)
        return;
    button.SetState(on ? 1 : 0);
    button.SetToolTipText(GetLangText(on ? onKey : offKey), TRUE);
}

bool CBottomBarBase::ClickedToggle(const CZkButtonST& button, bool* turnOn) {
    const UINT row = button.GetImageRow();
    *turnOn = row == 0;
    return row <= 1;
}

void CBottomBarBase::SetVolumeLook(CZkStaticVolume& bar, bool on) {
    if (bar.m_hWnd == nullptr)
        return;
    bar.SetPicture(GetControlBitmap(kSharedPictures, on ? kVolumeOnPicture : kVolumeOffPicture), 2, 1, FALSE);
    bar.EnableToolTip(on ? TRUE : FALSE);
    bar.SetAdjustable(on ? TRUE : FALSE);
    bar.Invalidate(FALSE);
}

void CBottomBarBase::PopUpUnder(CWnd* button, void (*show)(int x, int y, CWnd* owner)) {
    CRect r;
    button->GetWindowRect(&r);
    show(r.left, r.bottom, this);
}

void CBottomBarBase::OnPlayAudio() {
    if (m_settings == nullptr || m_hWnd == nullptr)
        return;
    const bool on = m_settings->GetPlayAudio();
    ShowToggle(m_sound, on, IDS_VOICE, IDS_MUTE);
    SetVolumeLook(m_volume, on);
}

void CBottomBarBase::OnAudioMode() {
    if (m_settings == nullptr || m_audioMode.m_hWnd == nullptr)
        return;
    const bool single = m_settings->GetAudioMode() == 1;
    m_audioMode.SetState(single ? 0 : 1);
    m_audioMode.SetToolTipText(GetLangText(single ? IDS_AUDIOMODE_ONE : IDS_AUDIOMODE_ALL), TRUE);
}

void CBottomBarBase::OnVolume() {
    if (m_volumeMan == nullptr || m_volume.m_hWnd == nullptr)
        return;
    m_volume.SetMaxValue(m_volumeMan->GetVolumeMax());
    m_volume.SetValue(m_volumeMan->GetVolume());
}

void CBottomBarBase::ShowPreview() {
    if (m_settings != nullptr)
        ShowToggle(m_preview, GetPreview(m_settings), IDS_STOP_PREVIEWMODE, IDS_PREVIEWMODE);
}

// In audio mode 1 sound belongs to the active camera: its flag is switched and the setting follows
// it (a missing camera reads as off).
void CBottomBarBase::OnSoundClick() {
    if (m_settings == nullptr)
        return;
    const bool on = m_sound.GetImageRow() == 0;
    if (m_settings->GetAudioMode() == 1) {
        IActiveCameraMan* active = GetActiveCameraMan();
        IVideoCameraMan* cameras = GetVideoCameraMan();
        const uint32_t camera = active != nullptr ? active->GetActiveCamera() : 0;
        if (cameras != nullptr && camera != 0)
            cameras->SetSoundOn(camera, on);
        // Reads the camera's flag back instead of storing the click. Example: mode 1, a click on
        // row 0 and no active camera: camera is 0, no flag is switched and false is stored.
        m_settings->SetPlayAudio(cameras != nullptr && camera != 0 && cameras->IsSoundOn(camera));
    } else {
        m_settings->SetPlayAudio(on);
    }
    OnPlayAudio();
}

void CBottomBarBase::OnFullScreenClick() {
    ExitVideoFullScreen();
    ITelvaneMan* telvane = GetTelvaneMan();
    if (telvane != nullptr && telvane->IsFullScreen())
        UnlockMainWindow(false);
    else
        LockMainWindow();
}

BOOL CBottomBarBase::OnCommand(WPARAM wParam, LPARAM lParam) {
    bool turnOn = false;
    switch (LOWORD(wParam)) {
        case kSound:
            OnSoundClick();
            return TRUE;
        case kAudioMode:
            // OnAudioMode shows mode 1 as row 0, so a click on row 0 asks for mode 0 and a click
            // on row 1 for mode 1.
            if (m_settings != nullptr)
                m_settings->SetAudioMode(m_audioMode.GetImageRow() == 0 ? 0 : 1);
            OnAudioMode();
            return TRUE;
        case kPreview:
            // The button is not redrawn here; that is left to ShowPreview, called from a derived
            // bar's sink.
            if (m_settings != nullptr && ClickedToggle(m_preview, &turnOn))
                SetPreview(m_settings, turnOn);
            return TRUE;
        case kSnapshot:
            SnapshotActiveCamera();
            return TRUE;
        case kAreaSnapshot:
            SnapshotVideoArea();
            return TRUE;
        case kFlip:
            ToggleActiveFlip();
            return TRUE;
        case kMirror:
            ToggleActiveMirror();
            return TRUE;
        case kFullScreen:
            OnFullScreenClick();
            return TRUE;
        case kLayout: {
            CRect r;
            m_layout.GetWindowRect(&r);
            ShowLayoutMenu(r.left, r.bottom);
            return TRUE;
        }
        case kStop:
            CloseActiveCamera(false, false);
            return TRUE;
        case kStopAll:
            CloseAllCameras(false, false);
            return TRUE;
        default:
            return CDialogChild::OnCommand(wParam, lParam);
    }
}

LRESULT CBottomBarBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The low word holds the slider's id. A message from another slider goes on to the base class,
    // while this one is consumed even without a volume manager.
    if (message == UM_SLIDER_POSCHANGING && LOWORD(wParam) == kVolume) {
        if (m_volumeMan != nullptr)
            m_volumeMan->SetVolume(m_volume.GetValue());
        return 0;
    }
    return CDialogChild::WindowProc(message, wParam, lParam);
}
