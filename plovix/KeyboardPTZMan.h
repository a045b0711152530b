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
class IVideoPlayModeMan;
class IVideoSessionMan;

// The command of the held keys: the arrows' direction or the page keys' zoom (Page Up 9, Page Down
// 10), 0 when both or neither give one.
int KeysToPTZCommand(bool left, bool up, bool right, bool down, bool pageUp, bool pageDown);
// The wheel's zoom: 9 forward, 10 back, 0 without a turn (the delta is the signed high word).
int WheelToPTZCommand(WPARAM wParam);

class IKeyboardPTZMan {
public:
    // False when the value does not change. Switching off stops a running movement.
    virtual bool SetEnable(bool on) = 0;
    virtual bool IsEnable() const = 0;
    // The key messages' parameters are not used: the keys are read as they are held now.
    virtual bool OnKeyDown(LPARAM lParam, WPARAM wParam) = 0;
    virtual bool OnKeyUp(LPARAM lParam, WPARAM wParam) = 0;
    virtual bool OnMouseWheel(LPARAM lParam, WPARAM wParam) = 0;
    // Reads the keys again, also while switched off (the active camera changed).
    virtual bool Update() = 0;
    virtual ~IKeyboardPTZMan() = default;
};

class CKeyboardPTZMan final : public IKeyboardPTZMan {
public:
    static constexpr UINT_PTR kPollTimer = 101;
    static constexpr UINT_PTR kRampTimer = 1001;
    static constexpr UINT kPeriodMs = 500;

    CKeyboardPTZMan(CPlovix& control, IServerKernelMan& kernel, IVideoSessionMan& sessions,
                    IVideoPlayModeMan& playMode);
    ~CKeyboardPTZMan() override;
    CKeyboardPTZMan(const CKeyboardPTZMan&) = delete;
    CKeyboardPTZMan& operator=(const CKeyboardPTZMan&) = delete;

    bool SetEnable(bool on) override;
    bool IsEnable() const override { return enabled_; }
    bool OnKeyDown(LPARAM lParam, WPARAM wParam) override;
    bool OnKeyUp(LPARAM lParam, WPARAM wParam) override;
    bool OnMouseWheel(LPARAM lParam, WPARAM wParam) override;
    bool Update() override;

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
    IVideoSessionMan& sessions_;
    IVideoPlayModeMan& playMode_;
    CPTZMovement movement_;
    uint32_t camera_ = 0;
    bool enabled_ = false;
    static inline LONG volatile classRefs_ = 0;
    CHiddenWindow window_;
};

IKeyboardPTZMan* CreateKeyboardPTZMan(CPlovix& control, IServerKernelMan& kernel, IVideoSessionMan& sessions,
                                      IVideoPlayModeMan& playMode);
int ReleaseKeyboardPTZMan(IKeyboardPTZMan* man);

}  // namespace plovix
