#include "app/model/live/VideoPTZCtlMan.h"

#include <algorithm>

#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoPTZKitMan.h"
#include "app/model/live/PTZCaps.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/ui/Screen.h"
#include "app/text/SkinLookup.h"
#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

namespace {

constexpr uint16_t kButtonPicture = 306;
constexpr UINT WM_APP_DIGITAL_ZOOM = WM_APP + 2;
constexpr UINT WM_APP_OUTPUT = WM_APP + 3;
constexpr UINT_PTR kRampTimer = 1001;
constexpr UINT kVideoPTZCtlRampMs = 500;
constexpr int kVideoPTZCtlStartSpeed = 10;
constexpr int kVideoPTZCtlStop = 11;

// Column, row and direction of the eight arrows; the centre button is the ninth.
struct Arrow {
    int column, row, direction;
};
constexpr Arrow kArrows[8] = {{0, 1, 4}, {0, 0, 1}, {1, 0, 2}, {2, 0, 3},
                              {2, 1, 5}, {2, 2, 8}, {1, 2, 7}, {0, 2, 6}};
constexpr int kCentreColumn = 1;
constexpr int kCentreRow = 1;

}  // namespace

CVideoPTZCtlMan::CVideoPTZCtlMan(IPlayModeMan* playModeMan, ITelvaneMan* telvaneMan,
                                 IConfigSettingMan* configSettingMan, ICameraKernelMan* cameraKernelMan,
                                 IServerKernelMan* serverKernelMan, ICameraExInfoMan* cameraExInfoMan,
                                 IOnlineCmdKernelMan* onlineCmdKernelMan, IVideoSessionMan* videoSessionMan,
                                 IVideoPTZKitMan* videoPTZKitMan)
    : CPTZOverlayBase(playModeMan, telvaneMan, configSettingMan, cameraKernelMan, serverKernelMan,
                      cameraExInfoMan, onlineCmdKernelMan, videoSessionMan, videoPTZKitMan),
      m_window(&Procedure, L"videoptzctl", &s_classRefs, this) {
    m_configSettingMan->zelk::IZelkObservable<IDigitalZoomSink>::Register(this);
    if (GetWindow() != nullptr)
        ::SetTimer(GetWindow(), kRampTimer, kVideoPTZCtlRampMs, nullptr);
    LoadButtonPicture(kButtonPicture, kButtons);
}

CVideoPTZCtlMan::~CVideoPTZCtlMan() {
    // A movement still running is stopped, or the camera would keep moving.
    StopAction();
    if (GetWindow() != nullptr)
        ::KillTimer(GetWindow(), kRampTimer);
    m_configSettingMan->zelk::IZelkObservable<IDigitalZoomSink>::Unregister(this);
}

LRESULT CALLBACK CVideoPTZCtlMan::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = CHiddenWindow::GetOwner<CVideoPTZCtlMan>(window);
    if (self != nullptr) {
        switch (message) {
            case WM_APP_DIGITAL_ZOOM:
            case WM_APP_OUTPUT:
                self->OnPopupRequest(static_cast<uint32_t>(wParam), message == WM_APP_DIGITAL_ZOOM);
                return 0;
            case WM_LBUTTONUP:
                self->StopAction();
                return 0;
            case WM_TIMER:
                if (wParam == kRampTimer)
                    self->OnRampTimer();
                break;
            default:
                break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::array<int, CVideoPTZCtlMan::kButtons> CVideoPTZCtlMan::GetButtons(uint32_t camera) const {
    const auto it = m_cameras.find(camera);
    return it == m_cameras.end() ? std::array<int, kButtons>{} : it->second.buttons;
}

uint32_t CVideoPTZCtlMan::ComputeCaps(uint32_t camera) {
    return GetPTZCaps(camera, m_cameraKernelMan, m_serverKernelMan, m_cameraExInfoMan) &
           (kPTZCapsPan | kPTZCapsTilt);
}

void CVideoPTZCtlMan::AddCamera(uint32_t camera) {
    m_cameras.try_emplace(camera);
    RefreshButtons(camera, false);
}

void CVideoPTZCtlMan::RemoveCamera(uint32_t camera) {
    StopIfActing(camera);
    RefreshButtons(camera, true);
    m_cameras.erase(camera);
}

void CVideoPTZCtlMan::ShowDOControl(uint32_t camera) {
    if (m_cameras.count(camera) == 0 || !IsLive())
        return;
    StopAction();
    PostMessageW(GetWindow(), WM_APP_OUTPUT, camera, 0);
}

void CVideoPTZCtlMan::CreateButton(uint32_t camera, CameraState& state, int button, int width) {
    if (state.buttons[button] != 0)
        return;
    const int column = button == kCentre ? kCentreColumn : kArrows[button].column;
    const int row = button == kCentre ? kCentreRow : kArrows[button].row;
    const int id = m_videoSessionMan->AddSessionButton2(camera, width - (3 - column) * m_buttonWidth,
                                                        row * m_buttonHeight, m_picture, kButtons);
    if (id == 0)
        return;
    state.buttons[button] = id;
    m_videoSessionMan->ShowSessionButton(camera, id, true);
    m_videoSessionMan->EnableSessionButton(camera, id, true);
    m_videoSessionMan->SetSessionButtonImage(camera, id, button);
}

void CVideoPTZCtlMan::RemoveButton(uint32_t camera, CameraState& state, int button) {
    if (state.buttons[button] == 0)
        return;
    m_videoSessionMan->RemoveSessionButton(camera, state.buttons[button]);
    state.buttons[button] = 0;
}

void CVideoPTZCtlMan::RefreshButtons(uint32_t camera, bool removing) {
    const auto it = m_cameras.find(camera);
    if (it == m_cameras.end())
        return;
    CameraState& state = it->second;
    const RECT rect = m_videoSessionMan->GetSessionRect(camera);
    const int width = static_cast<int>(rect.right - rect.left);
    if (IsLive()) {
        state.caps = ComputeCaps(camera);
        const bool arrows = !removing && m_configSettingMan->GetVideoPTZCtl() && state.caps != 0;
        for (int button = 0; button < kCentre; ++button) {
            if (arrows)
                CreateButton(camera, state, button, width);
            else
                RemoveButton(camera, state, button);
        }
    }
    if (!removing && m_configSettingMan->GetDigitalZoom())
        CreateButton(camera, state, kCentre, width);
    else
        RemoveButton(camera, state, kCentre);
}

void CVideoPTZCtlMan::RefreshAll() {
    for (uint32_t camera : GetCameraKeys())
        RefreshButtons(camera, false);
}

std::vector<uint32_t> CVideoPTZCtlMan::GetCameraKeys() const {
    return CameraKeysOf(m_cameras);
}

void CVideoPTZCtlMan::StopAction() {
    if (m_camera != 0) {
        HWND window = GetWindow();
        if (window != nullptr && GetCapture() == window) {
            ReleaseCapture();
            if (IsLive())
                m_onlineCmdKernelMan->PTZControl(m_camera, kVideoPTZCtlStop, 0, 0);
        } else if (m_direction != 0 && IsLive()) {
            m_onlineCmdKernelMan->PTZControl(m_camera, kVideoPTZCtlStop, 0, 0);
        }
        m_camera = 0;
        m_direction = 0;
        m_panSpeed = m_tiltSpeed = kVideoPTZCtlStartSpeed;
    }
    EndPopup();
}

void CVideoPTZCtlMan::StopIfActing(uint32_t camera) {
    if (camera != 0 && camera == m_camera)
        StopAction();
}

void CVideoPTZCtlMan::OnVideoPTZCtrl() {
    if (!IsLive())
        return;
    StopAction();
    RefreshAll();
}

void CVideoPTZCtlMan::OnDigitalZoom() {
    StopAction();
    RefreshAll();
}

void CVideoPTZCtlMan::OnCapsChange(uint32_t camera) {
    const auto it = m_cameras.find(camera);
    if (!IsLive() || it == m_cameras.end() || ComputeCaps(camera) == it->second.caps)
        return;
    StopIfActing(camera);
    RefreshButtons(camera, false);
}

void CVideoPTZCtlMan::OnSessionPreDestroy(uint32_t camera) {
    StopIfActing(camera);
    RefreshButtons(camera, true);
}

void CVideoPTZCtlMan::OnSessionCreate(uint32_t camera) {
    RefreshButtons(camera, false);
}

void CVideoPTZCtlMan::OnSessionButtonClick(uint32_t camera, int buttonId) {
    const auto it = m_cameras.find(camera);
    if (it == m_cameras.end() || buttonId == 0)
        return;
    const auto& buttons = it->second.buttons;
    const int button =
        static_cast<int>(std::find(buttons.begin(), buttons.end(), buttonId) - buttons.begin());
    if (button < kCentre && IsLive()) {
        const int direction = m_videoPTZKitMan->MapDirection(camera, kArrows[button].direction);
        if (direction == 0)
            return;
        StopAction();
        m_camera = camera;
        m_direction = direction;
        m_panSpeed = std::min<int>(kVideoPTZCtlStartSpeed, static_cast<int>(m_telvaneMan->GetPanSpeed()));
        m_tiltSpeed = std::min<int>(kVideoPTZCtlStartSpeed, static_cast<int>(m_telvaneMan->GetTiltSpeed()));
        m_onlineCmdKernelMan->PTZControl(camera, m_direction, m_panSpeed, m_tiltSpeed);
        SetCapture(GetWindow());
        RestartRamp();
    } else if (button == kCentre) {
        StopAction();
        PostMessageW(GetWindow(), WM_APP_DIGITAL_ZOOM, camera, 0);
    }
}

void CVideoPTZCtlMan::RestartRamp() {
    if (GetWindow() != nullptr)
        ::SetTimer(GetWindow(), kRampTimer, kVideoPTZCtlRampMs, nullptr);
}

void CVideoPTZCtlMan::OnRampTimer() {
    if (m_camera == 0 || m_direction == 0)
        return;
    if (GetCapture() != GetWindow()) {
        // Another window took the mouse: the button is no longer held.
        StopAction();
        return;
    }
    if (!RampPTZSpeeds(m_telvaneMan, m_panSpeed, m_tiltSpeed))
        return;
    m_onlineCmdKernelMan->PTZControl(m_camera, m_direction, m_panSpeed, m_tiltSpeed);
    RestartRamp();
}

// Either popup ends the running action first.
void CVideoPTZCtlMan::OnPopupRequest(uint32_t camera, bool digitalZoom) {
    const auto it = m_cameras.find(camera);
    if (it == m_cameras.end() || !m_videoSessionMan->IsSessionShown(camera))
        return;
    if (digitalZoom &&
        (it->second.buttons[kCentre] == 0 ||
         m_videoSessionMan->GetSessionButtonImage(camera, it->second.buttons[kCentre]) != kCentre))
        return;
    StopAction();
    const HWND session = m_videoSessionMan->GetSessionWnd(camera);
    if (session == nullptr || !IsWindow(session))
        return;
    const RECT client = GetClientRectOnScreen(session);
    AppDialogArgs args;
    args.subject = camera;
    // The digital zoom's top-right corner sits below the pad's right column; the output popup
    // is centred on the window.
    args.anchor = digitalZoom ? POINT{client.right - m_buttonWidth, client.top + m_buttonHeight}
                              : POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    args.owner = session;
    m_camera = camera;
    // A popup ended by a stop leaves the action to whoever stopped it.
    if (RunPopup(digitalZoom ? AppDialog::kDigitalZoom : AppDialog::kOutputPopup, args) != kPopupStopped)
        StopAction();
}
