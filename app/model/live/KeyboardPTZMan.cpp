/*
 * Turns held PC keys and mouse-wheel notches into PTZ commands for the active camera in live mode.
 * Key, wheel and active-camera events and the poll timer all run through Poll, ApplyKeys and
 * Apply, which acts only when the wanted command differs from the running one. m_camera and
 * m_command describe that running movement, a command of 0 meaning none, and a second timer raises
 * its speed towards the configured limits.
 */
#include "app/model/live/KeyboardPTZMan.h"

#include <algorithm>
#include <iterator>

#include "app/core/AppWindows.h"
#include "app/core/PrivateMessages.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoPTZKitMan.h"
#include "app/model/live/PTZCaps.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "platform/ui/wnd.h"

namespace {

constexpr uint32_t kPollMs = 100;
constexpr uint32_t kRampMs = 500;
constexpr int kStartSpeed = 10;
constexpr int kStop = 11;
constexpr int kZoomIn = 9;
constexpr int kZoomOut = 10;

// GetKeyState sets the high bit while the key is down; the low bit is the toggle state and must
// not count as held.
bool Held(int key) {
    return (static_cast<uint16_t>(GetKeyState(key)) & 0x8000) != 0;
}

// Asks neither for focus nor for modifiers: with Ctrl and Left held no command results, yet Poll
// keeps its timer and the movement can start once Ctrl is up.
bool AnyPTZKeyHeld() {
    constexpr int keys[] = {VK_LEFT, VK_UP,   VK_RIGHT, VK_DOWN,   VK_PRIOR,
                            VK_NEXT, VK_HOME, VK_END,   VK_INSERT, VK_DELETE};
    return std::any_of(std::begin(keys), std::end(keys), Held);
}

// The main window says whether the keyboard focus lies with the video.
bool KeyboardMaySteer() {
    IAppWindows* windows = GetAppWindows();
    HWND mainWindow = windows != nullptr ? windows->GetMainWindow() : nullptr;
    if (mainWindow == nullptr || SendMessageW(mainWindow, WM_APP_FOCUS_QUERY, 0, 0) == 0)
        return false;
    return !Held(VK_MENU) && !Held(VK_SHIFT) && !Held(VK_CONTROL);
}

}  // namespace

int KeysToPTZCommand() {
    const int groups[4] = {ArrowsToPTZDirection(Held(VK_LEFT), Held(VK_UP), Held(VK_RIGHT), Held(VK_DOWN)),
                           PairToPTZCommand(Held(VK_PRIOR), 9, Held(VK_NEXT), 10),
                           PairToPTZCommand(Held(VK_HOME), 12, Held(VK_END), 13),
                           PairToPTZCommand(Held(VK_INSERT), 14, Held(VK_DELETE), 15)};
    return CombinePTZGroups(groups);
}

CKeyboardPTZMan::CKeyboardPTZMan(IPlayModeMan* playModeMan, ITelvaneMan* telvaneMan,
                                 ICameraKernelMan* cameraKernelMan, IServerKernelMan* serverKernelMan,
                                 ICameraExInfoMan* cameraExInfoMan, IOnlineCmdKernelMan* onlineCmdKernelMan,
                                 IActiveCameraMan* activeCameraMan, IVideoPTZKitMan* videoPTZKitMan,
                                 IWindowTimerMan* windowTimerMan)
    : m_playModeMan(playModeMan),
      m_telvaneMan(telvaneMan),
      m_cameraKernelMan(cameraKernelMan),
      m_serverKernelMan(serverKernelMan),
      m_cameraExInfoMan(cameraExInfoMan),
      m_onlineCmdKernelMan(onlineCmdKernelMan),
      m_activeCameraMan(activeCameraMan),
      m_videoPTZKitMan(videoPTZKitMan),
      m_windowTimerMan(windowTimerMan) {
    m_activeCameraMan->zelk::IZelkObservable<IActiveCameraSink>::Register(this);
    // No movement exists yet, so the first tick finds nothing to ramp and Ramp kills this timer;
    // Apply sets a new one for each movement.
    m_rampTimer = m_windowTimerMan->SetTimer(this, kRampMs);
}

CKeyboardPTZMan::~CKeyboardPTZMan() {
    // A movement still running is stopped, or the camera would keep moving.
    if (m_camera != 0 && m_command != 0)
        Stop(m_camera);
    if (m_pollTimer != 0)
        m_windowTimerMan->KillTimer(m_pollTimer);
    if (m_rampTimer != 0)
        m_windowTimerMan->KillTimer(m_rampTimer);
    m_activeCameraMan->zelk::IZelkObservable<IActiveCameraSink>::Unregister(this);
}

// The arguments are ignored because the command comes from the state of all the keys together;
// auto-repeat therefore changes nothing while the same keys stay down.
void CKeyboardPTZMan::OnKeyDown(LPARAM, WPARAM) {
    Poll();
}

void CKeyboardPTZMan::OnKeyUp(LPARAM, WPARAM) {
    Poll();
}

void CKeyboardPTZMan::OnMouseWheel(LPARAM, WPARAM wParam) {
    // The delta is the signed high word of the low 32 bits.
    const auto delta = static_cast<int16_t>((static_cast<uint64_t>(wParam) >> 16) & 0xFFFF);
    // A delta of 120 gives 9; 0xFF88 is -120 and gives 10. The command holds for this one call:
    // the next poll passes 0, so unless keys take over, the zoom stops within about kPollMs.
    Poll(delta > 0 ? kZoomIn : delta < 0 ? kZoomOut : 0);
}

void CKeyboardPTZMan::OnActiveCamera() {
    Poll();
}

void CKeyboardPTZMan::OnWindowTimer(uint32_t timerId) {
    if (timerId == m_pollTimer)
        Poll();
    else if (timerId == m_rampTimer)
        Ramp();
}

bool CKeyboardPTZMan::IsLive() {
    return m_playModeMan->GetPlayMode() == 1;
}

int CKeyboardPTZMan::Poll(int wheelCommand) {
    // Must come first, since it may set or clear m_command, on which the need for polling depends.
    const int result = ApplyKeys(wheelCommand);
    // Key events start the polling; it only has to catch what changes without one (the video
    // losing the focus, a wheel notch ending) while a key is held or a movement runs.
    const bool needed = m_command != 0 || AnyPTZKeyHeld();
    if (needed && m_pollTimer == 0) {
        m_pollTimer = m_windowTimerMan->SetTimer(this, kPollMs);
    } else if (!needed && m_pollTimer != 0) {
        m_windowTimerMan->KillTimer(m_pollTimer);
        m_pollTimer = 0;
    }
    return result;
}

int CKeyboardPTZMan::ApplyKeys(int wheelCommand) {
    if (!IsLive())
        return -1;
    const uint32_t active = m_activeCameraMan->GetActiveCamera();
    // The stop must go to the old camera before m_camera is overwritten; with m_command back at 0,
    // a key still held starts the new camera as a fresh movement.
    if (active != m_camera) {
        if (m_camera != 0 && m_command != 0)
            Stop(m_camera);
        m_camera = active;
        m_command = 0;
        m_panSpeed = m_tiltSpeed = kStartSpeed;
    }
    int command = KeyboardMaySteer() ? KeysToPTZCommand() : 0;
    if (command == 0)
        command = wheelCommand;
    return Apply(command) ? 1 : 0;
}

bool CKeyboardPTZMan::MayMove(uint32_t camera) {
    return (GetPTZCaps(camera, m_cameraKernelMan, m_serverKernelMan, m_cameraExInfoMan) &
            (kPTZCapsPan | kPTZCapsTilt)) != 0;
}

void CKeyboardPTZMan::Stop(uint32_t camera) {
    m_onlineCmdKernelMan->PTZControl(camera, kStop, 0, 0);
}

// m_command keeps the mapped code, so the wanted command is mapped before the comparison. An equal
// one returns early, which keeps the 100 ms polls from resending it and from resetting the speed
// ramp.
bool CKeyboardPTZMan::Apply(int command) {
    if (m_camera == 0)
        return false;
    // Codes other than directions map to themselves, 0 included.
    if (m_videoPTZKitMan->MapDirection(m_camera, command) == m_command)
        return true;
    if (m_command != 0)
        Stop(m_camera);
    m_panSpeed = m_tiltSpeed = kStartSpeed;
    if (!MayMove(m_camera))
        command = 0;
    m_command = command;
    if (command == 0)
        return true;
    m_command = m_videoPTZKitMan->MapDirection(m_camera, command);
    // A configured speed of 6 starts at 6; one of 40 starts at 10 and is approached by Ramp.
    m_panSpeed = std::min<int>(kStartSpeed, static_cast<int>(m_telvaneMan->GetPanSpeed()));
    m_tiltSpeed = std::min<int>(kStartSpeed, static_cast<int>(m_telvaneMan->GetTiltSpeed()));
    m_onlineCmdKernelMan->PTZControl(m_camera, m_command, m_panSpeed, m_tiltSpeed);
    RestartRamp();
    return true;
}

// Gives the new speed a full kRampMs before the next step, and also works after Ramp has dropped
// the timer.
void CKeyboardPTZMan::RestartRamp() {
    if (m_rampTimer != 0)
        m_windowTimerMan->KillTimer(m_rampTimer);
    m_rampTimer = m_windowTimerMan->SetTimer(this, kRampMs);
}

void CKeyboardPTZMan::Ramp() {
    if (m_camera == 0 || m_command == 0) {
        m_windowTimerMan->KillTimer(m_rampTimer);
        m_rampTimer = 0;
        return;
    }
    if (!MayMove(m_camera)) {
        m_command = 0;
        m_panSpeed = m_tiltSpeed = kStartSpeed;
        m_windowTimerMan->KillTimer(m_rampTimer);
        m_rampTimer = 0;
        return;
    }
    // At the limits nothing is sent but the timer ticks on, so a configured speed changed during
    // the movement still takes effect.
    if (!RampPTZSpeeds(m_telvaneMan, m_panSpeed, m_tiltSpeed))
        return;
    m_onlineCmdKernelMan->PTZControl(m_camera, m_command, m_panSpeed, m_tiltSpeed);
    RestartRamp();
}
