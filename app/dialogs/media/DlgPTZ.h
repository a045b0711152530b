#pragma once
// The PTZ page of the right-bottom pane: steers the active live camera with held direction, zoom,
// focus and iris buttons (the speed rises while a button is held), keeps the pan and tilt speeds,
// lists the camera's presets and starts or stops its cruise. What may be pressed follows the
// camera's state, type, capabilities and the operator's rights.
#include <cstdint>
#include <map>

#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgPTZ : public CDialogChild,
                public IActiveCameraSink,
                public ICameraStateChangeSink,
                public ICameraGetTypeSink,
                public ICameraGetPresetInfoSink,
                public ICameraQueryAutoScanSink,
                public ICameraQueryPresetScheduleSink,
                public ICameraPCapaInfoSink,
                public ICameraTCapaInfoSink,
                public ICameraZCapaInfoSink,
                public ICameraIrisCapaInfoSink,
                public ICameraFocusCapaInfoSink,
                public ICameraPresetCapaInfoSink,
                public ICameraPTZExInfoSink,
                public ICameraReMSTypeSink,
                public IServerPriviligeSink {
public:
    static constexpr UINT kTemplate = 146;
    static constexpr UINT_PTR kRampTimer = 1001;
    static constexpr UINT kRampPeriod = 500;
    // Controls whose enable state the panel keeps.
    enum Control : int {
        kUpLeft = 2603,
        kUp = 2604,
        kUpRight = 2605,
        kPanSpeed = 2607,
        kZoomOut = 2609,
        kZoomIn = 2610,
        kLeft = 2608,
        kRight = 2611,
        kTiltSpeed = 2613,
        kDownLeft = 2614,
        kDown = 2615,
        kDownRight = 2616,
        kPresetList = 2618,
        kFocusNear = 2619,
        kFocusFar = 2620,
        kCruiseStart = 2621,
        kIrisOpen = 2622,
        kIrisClose = 2623,
        kCruiseStop = 2624,
        kCruiseSchedule = 2824,
        kPresetEditor = 2834,
    };

    explicit CDlgPTZ(CWnd* parent);
    ~CDlgPTZ() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnActiveCamera() override;
    void OnCameraStateChange(uint32_t camera) override;
    void OnCameraGetType(uint32_t camera) override;
    void OnCameraGetPresetInfo(uint32_t camera, const PresetInfoList* list) override;
    void OnCameraQueryAutoScan(uint32_t camera, bool scanning) override;
    void OnCameraQueryPresetSchedule(uint32_t camera, const PresetScheduleInfo* schedule) override;
    void OnCameraPCapaInfo(uint32_t camera) override;
    void OnCameraTCapaInfo(uint32_t camera) override;
    void OnCameraZCapaInfo(uint32_t camera) override;
    void OnCameraIrisCapaInfo(uint32_t camera) override;
    void OnCameraFocusCapaInfo(uint32_t camera) override;
    void OnCameraPresetCapaInfo(uint32_t camera) override;
    void OnCameraPTZExInfo(uint32_t camera) override;
    void OnCameraReMSType(uint32_t camera) override;
    void OnServerPrivilige(uint32_t server) override;

    // What an ended preset editor (2834) or cruise schedule (2824) leaves: the button waits for the
    // camera's next answer, which is asked for now.
    void OnPresetPopupDone(int button, INT_PTR result);
    // Runs the preset editor or the cruise schedule for the active camera through the modal guard.
    void OnPresetPopup(int button);

    // True in live mode for a known camera the operator may steer.
    bool CanControl(uint32_t camera);
    void UpdateControls();

private:
    void ResetForCamera();
    // The first half of a reset: the list emptied, the answer-driven permissions back to their start.
    void ResetPermissions();
    // Asks for the presets and the cruise state, and stops a movement left running.
    void QueryCamera(uint32_t camera);
    void OnButtonDown(int id);
    void OnButtonUp();
    void OnSpeedKillFocus(int id);
    void OnPresetChosen();
    void OnCruise(bool start);
    void StopHolding();
    bool IsLive();

    ICameraKernelMan* m_cameraKernelMan;
    ICameraExInfoMan* m_cameraExInfoMan;
    IOnlineCmdKernelMan* m_onlineCmdKernelMan;
    IServerKernelMan* m_serverKernelMan;
    IActiveCameraMan* m_activeCameraMan;

    int m_panValue = 10;
    int m_tiltValue = 10;
    int m_heldCommand = 0;
    std::map<int, bool> m_permissions;

    CZkButtonBar m_buttons[16];
    CZkButtonST m_cruiseStart;
    CZkButtonST m_cruiseStop;
    CZkStaticText m_labels[3];
    CZkEditBase m_panEdit;
    CZkEditBase m_tiltEdit;
    CZkWComboBox m_presets;
};
