/*
 * Turns the held keys and the wheel into one PTZ command and keeps a single movement running to
 * match it. The poll timer, key messages, wheel and Update share one path: check for live view,
 * follow the active camera, work out a command, and let Apply compare it with the running one. A
 * second timer on the same hidden window drives the speeding up. All paths share camera_ and
 * movement_, so the camera has to be brought up to date before a command is applied.
 */
#include "plovix/KeyboardPTZMan.h"

#include "app/util/PTZRules.h"
#include "media/viewer/IVideoManage.h"
#include "platform/ui/wnd.h"
#include "plovix/DlgVideo.h"
#include "plovix/ManFactory.h"
#include "plovix/Plovix.h"
#include "plovix/PlovixMan.h"

namespace plovix {

namespace {

bool Held(int key) {
    // The high bit is the held state; the low bit flips with each press, so testing the whole
    // value would report released keys as held.
    return (static_cast<uint16_t>(GetKeyState(key)) & 0x8000) != 0;
}

}  // namespace

int KeysToPTZCommand(bool left, bool up, bool right, bool down, bool pageUp, bool pageDown) {
    // Arrows and page keys are separate groups; no key feeds the last two of the four slots.
    const int groups[4] = {ArrowsToPTZDirection(left, up, right, down),
                           PairToPTZCommand(pageUp, 9, pageDown, 10), 0, 0};
    return CombinePTZGroups(groups);
}

int WheelToPTZCommand(WPARAM wParam) {
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // Only the sign counts, so 240 gives 9 just as 120 does; a high word of 0xFF88 is -120 and
    // gives 10.
    return delta > 0 ? 9 : delta < 0 ? 10 : 0;
}

// window_ is declared last, so the other members are ready before a message can reach them through
// this, and it is the first to be destroyed.
CKeyboardPTZMan::CKeyboardPTZMan(CPlovix& control, IServerKernelMan& kernel, IVideoSessionMan& sessions,
                                 IVideoPlayModeMan& playMode)
    : control_(control),
      sessions_(sessions),
      playMode_(playMode),
      movement_(OnlineCommandSender(kernel)),
      window_(&Procedure, L"plovix keyboardPTZ msg wnd class", &classRefs_, this) {
    if (HWND window = window_.GetHandle()) {
        ::SetTimer(window, kPollTimer, kPeriodMs, nullptr);
        ::SetTimer(window, kRampTimer, kPeriodMs, nullptr);
    }
}

CKeyboardPTZMan::~CKeyboardPTZMan() {
    if (HWND window = window_.GetHandle()) {
        ::KillTimer(window, kPollTimer);
        ::KillTimer(window, kRampTimer);
    }
}

LRESULT CALLBACK CKeyboardPTZMan::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = CHiddenWindow::GetOwner<CKeyboardPTZMan>(window);
    // Messages without an owner get the default handling: answering WM_NCCREATE with 0 would make
    // the window's creation fail.
    if (!self) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_TIMER) {
        if (wParam == kPollTimer && self->enabled_) {
            self->Poll();
        } else if (wParam == kRampTimer) {
            self->Ramp();
        }
    }
    return 0;
}

bool CKeyboardPTZMan::SetEnable(bool on) {
    if (on == enabled_) {
        return false;
    }
    // A movement left running would go on (and speed up) with nobody to stop it.
    if (!on && IsLive()) {
        movement_.Stop();
    }
    enabled_ = on;
    return true;
}

// True means live view with an active camera, even if no command results, since Apply accepts 0
// too.
bool CKeyboardPTZMan::OnKeyDown(LPARAM, WPARAM) {
    return enabled_ && Poll();
}

bool CKeyboardPTZMan::OnKeyUp(LPARAM, WPARAM) {
    return enabled_ && Poll();
}

bool CKeyboardPTZMan::OnMouseWheel(LPARAM, WPARAM wParam) {
    if (!enabled_ || !IsLive()) {
        return false;
    }
    FollowActiveCamera();
    int command = 0;
    if (MaySteer()) {
        command = KeysToPTZCommand(Held(VK_LEFT), Held(VK_UP), Held(VK_RIGHT), Held(VK_DOWN), Held(VK_PRIOR),
                                   Held(VK_NEXT));
        // Held keys outrank the wheel. A wheel zoom lasts until the next poll, which finds no key
        // held and applies 0, so about 500 ms at most.
        if (command == 0) {
            command = WheelToPTZCommand(wParam);
        }
    }
    return Apply(command);
}

bool CKeyboardPTZMan::Update() {
    return Poll();
}

bool CKeyboardPTZMan::IsLive() const {
    return playMode_.GetPlayMode() == 1;
}

bool CKeyboardPTZMan::Poll() {
    if (!IsLive()) {
        return false;
    }
    FollowActiveCamera();
    // Losing the focus or pressing a modifier applies 0 instead of skipping the call, which is
    // what ends a running movement.
    const int command = MaySteer() ? KeysToPTZCommand(Held(VK_LEFT), Held(VK_UP), Held(VK_RIGHT),
                                                      Held(VK_DOWN), Held(VK_PRIOR), Held(VK_NEXT))
                                   : 0;
    return Apply(command);
}

void CKeyboardPTZMan::FollowActiveCamera() {
    IPlovixMan* man = control_.Man();
    const uint32_t active = man ? man->GetVideoActiveMan()->GetActiveCamera() : 0;
    if (active == camera_) {
        return;
    }
    // Apply compares commands, not cameras: without this stop a key held across the switch would
    // look unchanged and the new camera would never receive it.
    movement_.Stop();
    camera_ = active;
}

bool CKeyboardPTZMan::MaySteer() const {
    // The video is the window of the camera shown alone, else the grid.
    CDlgVideo* grid = control_.Grid();
    const uint32_t alone = grid ? grid->GetFullScreenCamera() : 0;
    ViewerMan::IVideoSession* session = alone ? sessions_.GetSession(alone) : nullptr;
    // A camera shown alone but without a session falls back to the grid window.
    HWND target = session ? session->GetVideoWindow() : grid ? grid->m_hWnd : nullptr;
    HWND focus = ::GetFocus();
    if (!target || !focus || Held(VK_MENU) || Held(VK_SHIFT) || Held(VK_CONTROL)) {
        return false;
    }
    // The focus may sit on a child of the video, so the whole parent chain is searched.
    for (HWND window = focus; window; window = ::GetParent(window)) {
        if (window == target) {
            return true;
        }
    }
    return false;
}

bool CKeyboardPTZMan::Apply(int command) {
    if (camera_ == 0) {
        return false;
    }
    // The running command is held in the camera's frame of reference.
    int adjusted = control_.AdjustPTZDirection(camera_, command);
    if (adjusted == movement_.GetCommand()) {
        return true;
    }
    // The command becomes 0 rather than returning early, so that a movement already running is
    // replaced.
    if (!control_.IsPTZCapable(camera_)) {
        adjusted = 0;
    }
    movement_.Start(camera_, adjusted, control_.GetPanSpeed(), control_.GetTiltSpeed());
    if (movement_.GetCommand() != 0) {
        RestartRamp();
    }
    return true;
}

void CKeyboardPTZMan::Ramp() {
    if (camera_ == 0 || movement_.GetCommand() == 0) {
        return;
    }
    // Apply returns early while the same key stays held, so a PTZ ability lost in mid-movement is
    // noticed here.
    if (!control_.IsPTZCapable(camera_)) {
        movement_.Stop();
        return;
    }
    if (movement_.Ramp(control_.GetPanSpeed(), control_.GetTiltSpeed())) {
        RestartRamp();
    }
}

// Starts a full period anew; otherwise a timer already 400 ms along would speed up a new movement
// after only 100 ms.
void CKeyboardPTZMan::RestartRamp() {
    if (HWND window = window_.GetHandle()) {
        ::KillTimer(window, kRampTimer);
        ::SetTimer(window, kRampTimer, kPeriodMs, nullptr);
    }
}

IKeyboardPTZMan* CreateKeyboardPTZMan(CPlovix& control, IServerKernelMan& kernel, IVideoSessionMan& sessions,
                                      IVideoPlayModeMan& playMode) {
    return NewMan<CKeyboardPTZMan>(control, kernel, sessions, playMode);
}

int ReleaseKeyboardPTZMan(IKeyboardPTZMan* man) {
    return DeleteMan<CKeyboardPTZMan>(man);
}

}  // namespace plovix
