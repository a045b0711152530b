#pragma once
// Reads and sets a camera's digital output: on or off and its on time. A plain dialog showing its
// template's own captions; Enter and Esc close it.
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "platform/ui/dialog.h"

class CDlgControlDO : public CDialog, public ICameraQueryControlDOSink {
public:
    static constexpr UINT kTemplate = 173;
    CDlgControlDO(uint32_t camera, CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void OnCameraQueryControlDO(uint32_t camera, bool enable, int interval) override;

private:
    void EnableControls(bool enable);
    uint32_t m_camera;
};
