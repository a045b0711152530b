#pragma once
// The optical-zoom popup of a PTZ camera: asks the camera where it is, shows its zoom on a slider in
// hundredths (100 is 1x) and ends with IDOK only when the operator picked another factor; the
// caller then moves the camera to GetPosArea().to.
#include <cstdint>

#include "app/dialogs/media/ChildRectHelper.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkSliderCtrl.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgZoom : public CDialogPopup, public ICameraGetPTZPosSink {
public:
    static constexpr UINT kTemplate = 155;
    static constexpr UINT_PTR kQueryTimer = 101;
    static constexpr UINT kQueryPeriod = 2000;
    static constexpr int kSlider = 2726;
    static constexpr int kFactor = 2727;

    // The anchor is the screen point of the dialog's bottom-left corner.
    CDlgZoom(uint32_t camera, int anchorX, int anchorY, IOnlineCmdKernelMan* onlineCmdKernelMan,
             ICameraExInfoMan* cameraExInfoMan, ICameraKernelMan* cameraKernelMan, CWnd* parent);
    ~CDlgZoom() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool IsInDragArea(CPoint) override { return true; }
    void DrawContent(CDC* dc) override;

    void OnCameraGetPTZPos(uint32_t camera, const PTZPosInfo* position) override;

    const PTZPosArea& GetPosArea() const { return m_area; }
    // Where an IDOK end copies the position pair too, for a caller that only holds a CDialog.
    void SetAreaTarget(PTZPosArea* target) { m_areaTarget = target; }
    // Ends the dialog from inside or outside: the answer sink and timer 101 stop first.
    void Close(int result);

private:
    void Query();
    void ShowFactor(int value);

    uint32_t m_camera;
    int m_anchorX;
    int m_anchorY;
    IOnlineCmdKernelMan* m_onlineCmdKernelMan;
    ICameraExInfoMan* m_cameraExInfoMan;
    ICameraKernelMan* m_cameraKernelMan;
    PTZPosArea m_area;
    PTZPosArea* m_areaTarget = nullptr;
    CChildRectHelper m_texts;
    uint32_t m_minimum = 100;
    uint32_t m_maximum = 2000;
    uint32_t m_queries = 0;
    bool m_answered = false;
    bool m_registered = false;

    CZkSliderCtrl m_slider;
    CZkEditBase m_factor;
    CZkStaticText m_zoomLabel;
    CZkStaticText m_timesLabel;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
};
