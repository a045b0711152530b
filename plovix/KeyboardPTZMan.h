#pragma once
// Steers the active camera with the arrow and page keys and the mouse wheel while the control shows
// live video: the keys are read twice a second and on every key message the grid passes on, the
// held movement speeds up every half second, and a change of keys, of active camera or of the
// camera's PTZ ability stops it.
#include <cstdint>

#include "app/util/HiddenWindow.h"
#include "plovix/PTZMovement.h"

namespace plovix {

class CPlovix;
class IServerKernelMan;
class CVideoPlayModeMan;

// The command of the held keys: the arrows' direction or the page keys' zoom (Page Up 9, Page Down
// 10), 0 when both or neither give one.
int KeysToPTZCommand(bool left, bool up, bool right, bool down, bool pageUp, bool pageDown);
// The wheel's zoom: 9 forward, 10 back, 0 without a turn (the delta is the signed high word).
int WheelToPTZCommand(WPARAM wParam);

class CKeyboardPTZMan final {
public:
    static constexpr UINT_PTR kPollTimer = 101;
    static constexpr UINT_PTR kRampTimer = 1001;
    static constexpr UINT kPeriodMs = 500;

    CKeyboardPTZMan(CPlovix& control, IServerKernelMan& kernel, CVideoPlayModeMan& playMode);
    ~CKeyboardPTZMan();
    CKeyboardPTZMan(const CKeyboardPTZMan&) = delete;
    CKeyboardPTZMan& operator=(const CKeyboardPTZMan&) = delete;

    // False when the value does not change. Switching off stops a running movement.
    bool SetEnable(bool on);
    bool IsEnable() const { return enabled_; }
    // The key messages' parameters are not used: the keys are read as they are held now.
    bool OnKeyDown(LPARAM lParam, WPARAM wParam);
    bool OnKeyUp(LPARAM lParam, WPARAM wParam);
    bool OnMouseWheel(LPARAM lParam, WPARAM wParam);
    // Reads the keys again, also while switched off (the active camera changed).
    bool Update();

    HWND GetWindow() const { return window_.GetHandle(); }
    uint32_t GetCurrentCamera() const { return camera_; }
    const CPTZMovement& GetMovement() const { return movement_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool IsLive() const;
    bool Poll();
    void FollowActiveCamera();
    // The keyboard focus is on the video and no modifier is held.
    bool MaySteer() const;
    bool Apply(int command);
    void Ramp();
    void RestartRamp();

    CPlovix& control_;
    CVideoPlayModeMan& playMode_;
    CPTZMovement movement_;
    uint32_t camera_ = 0;
    bool enabled_ = false;
    static inline LONG volatile classRefs_ = 0;
    CHiddenWindow window_;
};

}  // namespace plovix
