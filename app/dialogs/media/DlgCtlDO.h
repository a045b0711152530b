#pragma once
// Switches a camera's digital output on for 10 to 180 seconds. The camera must first answer a
// query of its output state; without an answer the dialog gives up after four queries.
#include <cstdint>

#include "app/dialogs/media/ChildRectHelper.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkSliderCtrl.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgCtlDO : public CDialogPopup, public ICameraQueryControlDOSink {
public:
    static constexpr UINT kTemplate = 189;
    static constexpr UINT_PTR kQueryTimer = 101;
    static constexpr UINT kQueryMs = 2000;
    static constexpr int kMinSeconds = 10;
    static constexpr int kMaxSeconds = 180;
    static constexpr int kFirstSeconds = 60;

    // Placed with its centre on (x, y) in screen coordinates.
    CDlgCtlDO(uint32_t camera, int x, int y, IOnlineCmdKernelMan* online, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    bool IsInDragArea(CPoint) override { return true; }
    void DrawContent(CDC* dc) override;

    void OnCameraQueryControlDO(uint32_t camera, bool enable, int interval) override;

    void SendQuery();
    void OnSliderPos(int position);

    CZkSliderCtrl m_slider;
    CZkEditBase m_seconds;

private:
    void Close(int result);

    uint32_t m_camera;
    IOnlineCmdKernelMan* m_online;
    int m_x;
    int m_y;
    int m_attempts = 0;
    bool m_answered = false;
    CChildRectHelper m_texts;
    CZkStaticText m_unit;
    CZkStaticText m_text;
    CZkButtonST m_buttons[2];
};
