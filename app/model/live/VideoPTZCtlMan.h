#pragma once
#include <array>
#include <map>

#include "app/util/HiddenWindow.h"
#include "app/model/live/IVideoPTZCtlMan.h"
#include "app/model/live/PTZOverlay.h"

class CVideoPTZCtlMan final : public IVideoPTZCtlMan, public CPTZOverlayBase, public IDigitalZoomSink {
public:
    static constexpr int kButtons = 9;
    static constexpr int kCentre = 8;

    CVideoPTZCtlMan(IPlayModeMan* playModeMan, ITelvaneMan* telvaneMan, IConfigSettingMan* configSettingMan,
                    ICameraKernelMan* cameraKernelMan, IServerKernelMan* serverKernelMan,
                    ICameraExInfoMan* cameraExInfoMan, IOnlineCmdKernelMan* onlineCmdKernelMan,
                    IVideoSessionMan* videoSessionMan, IVideoPTZKitMan* videoPTZKitMan);
    ~CVideoPTZCtlMan();

    void AddCamera(uint32_t camera) override;
    void RemoveCamera(uint32_t camera) override;
    void ShowDOControl(uint32_t camera) override;

    void OnVideoPTZCtrl() override;
    void OnDigitalZoom() override;
    void OnSessionPreDestroy(uint32_t camera) override;
    void OnSessionCreate(uint32_t camera) override;
    void OnSessionButtonClick(uint32_t camera, int buttonId) override;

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
    uint32_t ComputeCaps(uint32_t camera);
    void RefreshButtons(uint32_t camera, bool removing);
    void RefreshAll();
    void CreateButton(uint32_t camera, CameraState& state, int button, int width);
    void RemoveButton(uint32_t camera, CameraState& state, int button);
    void StopAction();
    std::vector<uint32_t> GetCameraKeys() const override;
    void StopIfActing(uint32_t camera) override;
    void OnCapsChange(uint32_t camera) override;
    void OnRampTimer();
    void OnPopupRequest(uint32_t camera, bool digitalZoom);
    void RestartRamp();

    uint32_t m_camera = 0;
    int m_direction = 0;
    int m_panSpeed = 10;
    int m_tiltSpeed = 10;
    std::map<uint32_t, CameraState> m_cameras;
    static inline LONG volatile s_classRefs = 0;
    CHiddenWindow m_window;
};
