#pragma once
// A camera's debug information in the program's message box, replaced whenever the camera reports
// it anew.
#include "app/dialogs/main/DlgMessageBox.h"
#include "app/model/servers/ICameraKernelMan.h"

class CDlgDebugInfo : public CDlgMessageBox, public ICameraRedebugInfoSink {
public:
    explicit CDlgDebugInfo(uint32_t camera);
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnCameraRedebugInfo(uint32_t camera) override;

private:
    void Refresh();

    uint32_t m_camera;
};
