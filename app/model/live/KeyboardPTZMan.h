#pragma once
#include "app/config/RegisterMan.h"
#include "app/model/live/IKeyboardPTZMan.h"
#include "app/model/live/IWindowTimerMan.h"
#include "app/model/servers/IActiveCameraMan.h"

class IPlayModeMan;
class ITelvaneMan;
class ICameraKernelMan;
class IServerKernelMan;
class ICameraExInfoMan;
class IOnlineCmdKernelMan;
class IVideoPTZKitMan;

// The PTZ command of the keys held now (arrows, Page Up/Down, Home/End, Insert/Delete): 0 when
// none, or when keys of more than one group give one.
int KeysToPTZCommand();

class CKeyboardPTZMan final : public ISingletonBase,
                              public IKeyboardPTZMan,
                              public IActiveCameraSink,
                              public IWindowTimerSink {
public:
    CKeyboardPTZMan(IPlayModeMan* playModeMan, ITelvaneMan* telvaneMan, ICameraKernelMan* cameraKernelMan,
                    IServerKernelMan* serverKernelMan, ICameraExInfoMan* cameraExInfoMan,
                    IOnlineCmdKernelMan* onlineCmdKernelMan, IActiveCameraMan* activeCameraMan,
                    IVideoPTZKitMan* videoPTZKitMan, IWindowTimerMan* windowTimerMan);
    ~CKeyboardPTZMan();
    CKeyboardPTZMan(const CKeyboardPTZMan&) = delete;
    CKeyboardPTZMan& operator=(const CKeyboardPTZMan&) = delete;

    void OnKeyDown(LPARAM lParam, WPARAM wParam) override;
    void OnKeyUp(LPARAM lParam, WPARAM wParam) override;
    void OnMouseWheel(LPARAM lParam, WPARAM wParam) override;
    void OnActiveCamera() override;
    void OnWindowTimer(uint32_t timerId) override;

private:
    bool IsLive();
    // Applies the keys and polls them on while a key is held or a movement runs.
    int Poll(int wheelCommand = 0);
    // Follows the active camera and applies the keys' command; -1 outside live mode.
    int ApplyKeys(int wheelCommand);
    bool Apply(int command);
    bool MayMove(uint32_t camera);
    void Stop(uint32_t camera);
    void Ramp();
    void RestartRamp();

    IPlayModeMan* m_playModeMan;
    ITelvaneMan* m_telvaneMan;
    ICameraKernelMan* m_cameraKernelMan;
    IServerKernelMan* m_serverKernelMan;
    ICameraExInfoMan* m_cameraExInfoMan;
    IOnlineCmdKernelMan* m_onlineCmdKernelMan;
    IActiveCameraMan* m_activeCameraMan;
    IVideoPTZKitMan* m_videoPTZKitMan;
    IWindowTimerMan* m_windowTimerMan;
    uint32_t m_camera = 0;
    int m_command = 0;
    int m_panSpeed = 10;
    int m_tiltSpeed = 10;
    uint32_t m_pollTimer = 0;
    uint32_t m_rampTimer = 0;
};
