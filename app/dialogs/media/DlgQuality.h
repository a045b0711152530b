#pragma once
// The quality page of the right-bottom pane: frame rate, resolution and bit rate of the active
// camera's live stream (set for that camera, or for the cameras of every local server), or its
// recording quality, read only, in remote playback.
#include <cstdint>
#include <vector>

#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgQuality : public CDialogChild,
                    public IActiveCameraSink,
                    public ICameraQualityChangeSink,
                    public ICameraRecordQualityChangeSink,
                    public ICameraQualitySettableSink,
                    public ICameraTmalCapaInfoSink,
                    public ICameraGetTypeSink,
                    public IServerPriviligeSink {
public:
    static constexpr UINT kTemplate = 144;
    enum Control : int {
        kFrameRate = 2626,
        kResolution = 2629,
        kBitRate = 2631,
        kSet = 2633,
        kApplyTo = 2634
    };

    // The first item that stands for the wanted value, -1 for none. Frame rates match by class
    // (8-11, 12-19, 20 and above); resolutions by class, then through the substitutes of a code
    // the list lacks.
    static int MatchFrameRate(const std::vector<uint32_t>& items, uint32_t wanted);
    static int MatchResolution(const std::vector<uint32_t>& items, uint32_t wanted);
    // The bit rate offered for a choice, from the camera's table: the upper value on a local
    // server, else the mean of upper and lower; from 100 on rounded up to a multiple of 5; within
    // 5 to 6000.
    static int SuggestBitrate(uint32_t upper, uint32_t lower, bool localServer);

    explicit CDlgQuality(CWnd* parent);
    ~CDlgQuality() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnShowWindow(BOOL show, UINT status) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnActiveCamera() override;
    void OnCameraQualityChange(uint32_t camera) override;
    void OnCameraRecordQualityChange(uint32_t camera) override;
    void OnCameraQualitySettable(uint32_t camera) override;
    void OnCameraTmalCapaInfo(uint32_t camera) override;
    void OnCameraGetType(uint32_t camera) override;
    void OnServerPrivilige(uint32_t server) override;

    void OnSet();
    void OnApplyTo();

private:
    void Refresh();
    void FillLists();
    void ShowQuality();
    void SelectQuality(const CameraQualityInfo& quality);
    void UpdateControls();
    void OnSelChange();
    bool CheckInput();
    // Quality settable, the right held, and not a thermal camera of a fixed-quality kind.
    bool IsSettable(uint32_t camera);
    CameraQualityInfo ReadQuality();
    int PlayMode();
    uint32_t ActiveCamera();
    bool IsActive(uint32_t camera);

    IActiveCameraMan* m_activeCameraMan;
    ICameraKernelMan* m_cameraKernelMan;
    ICameraExInfoMan* m_cameraExInfoMan;
    IServerKernelMan* m_serverKernelMan;

    CZkStaticText m_labels[5];
    CZkWComboBox m_frameRates;
    CZkWComboBox m_resolutions;
    CZkEditBase m_bitRate;
    CZkButtonST m_set;
    CZkButtonST m_applyTo;
};
