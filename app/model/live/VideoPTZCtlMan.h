#pragma once
#include <array>
#include <map>

#include "app/config/RegisterMan.h"
#include "app/model/live/HiddenWindow.h"
#include "app/model/live/IVideoPTZCtlMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/settings/IConfigSettingMan.h"

class IPlayModeMan;
class ITelvaneMan;
class IOnlineCmdKernelMan;
class IVideoPTZKitMan;

class CVideoPTZCtlMan final : public IVideoPTZCtlMan,
                              public ISingletonBase,
                              public IVideoPTZCtrlSink,
                              public IDigitalZoomSink,
                              public ICameraPCapaInfoSink,
                              public ICameraTCapaInfoSink,
                              public ICameraPTZExInfoSink,
                              public ICameraReMSTypeSink,
                              public IServerPriviligeSink,
                              public ISessionPreDestroySink,
                              public ISessionCreateSink,
                              public ISessionButtonClickSink,
                              public ISessionPreHideSink,
                              public ISessionMoveSink,
                              public ISessionPreFullSink,
                              public ISessionPreUnFullSink {
public:
    static constexpr int kButtons = 9;
    static constexpr int kCentre = 8;

    CVideoPTZCtlMan(IPlayModeMan* playModeMan, ITelvaneMan* telvaneMan, IConfigSettingMan* configSettingMan,
                    ICameraKernelMan* cameraKernelMan, IServerKernelMan* serverKernelMan,
                    ICameraExInfoMan* cameraExInfoMan, IOnlineCmdKernelMan* onlineCmdKernelMan,
                    IVideoSessionMan* videoSessionMan, IVideoPTZKitMan* videoPTZKitMan);
    ~CVideoPTZCtlMan();
    CVideoPTZCtlMan(const CVideoPTZCtlMan&) = delete;
    CVideoPTZCtlMan& operator=(const CVideoPTZCtlMan&) = delete;

    void AddCamera(uint32_t camera) override;
    void RemoveCamera(uint32_t camera) override;
    void ShowDOControl(uint32_t camera) override;

    void OnVideoPTZCtrl() override;
    void OnDigitalZoom() override;
    void OnCameraPCapaInfo(uint32_t camera) override;
    void OnCameraTCapaInfo(uint32_t camera) override;
    void OnCameraPTZExInfo(uint32_t camera) override;
    void OnCameraReMSType(uint32_t camera) override;
    void OnServerPrivilige(uint32_t server) override;
    void OnSessionPreDestroy(uint32_t camera) override;
    void OnSessionCreate(uint32_t camera) override;
    void OnSessionButtonClick(uint32_t camera, int buttonId) override;
    void OnSessionPreHide(uint32_t camera) override;
    void OnSessionMove(uint32_t camera) override;
    void OnSessionPreFull(uint32_t camera) override;
    void OnSessionPreUnFull(uint32_t camera) override;

    // The overlay window: it holds the mouse capture while an arrow is held.
    HWND GetWindow() const { return m_window.GetHandle(); }
    // The overlay button ids of the camera, 0 where a button does not exist.
    std::array<int, kButtons> GetButtons(uint32_t camera) const;

private:
    struct CameraState {
        uint32_t caps = 0;
        std::array<int, kButtons> buttons{};
    };

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool IsLive();
    uint32_t ComputeCaps(uint32_t camera);
    void RefreshButtons(uint32_t camera, bool removing);
    void RefreshAll();
    void CreateButton(uint32_t camera, CameraState& state, int button, int width);
    void RemoveButton(uint32_t camera, CameraState& state, int button);
    void StopAction();
    void StopIfActing(uint32_t camera);
    void OnCapsChange(uint32_t camera);
    void OnRampTimer();
    void OnPopupRequest(uint32_t camera, bool digitalZoom);
    void RestartRamp();

    IPlayModeMan* m_playModeMan;
    ITelvaneMan* m_telvaneMan;
    IConfigSettingMan* m_configSettingMan;
    ICameraKernelMan* m_cameraKernelMan;
    IServerKernelMan* m_serverKernelMan;
    ICameraExInfoMan* m_cameraExInfoMan;
    IOnlineCmdKernelMan* m_onlineCmdKernelMan;
    IVideoSessionMan* m_videoSessionMan;
    IVideoPTZKitMan* m_videoPTZKitMan;
    HBITMAP m_picture = nullptr;
    int m_buttonWidth = 0;
    int m_buttonHeight = 0;
    uint32_t m_camera = 0;
    int m_direction = 0;
    int m_panSpeed = 10;
    int m_tiltSpeed = 10;
    std::map<uint32_t, CameraState> m_cameras;
    static inline LONG volatile s_classRefs = 0;
    CHiddenWindow m_window;
};
