#pragma once
// For engineers: reads the active camera's absolute pan, tilt and zoom (asked again every 5 s until
// a position arrives) and moves it to the values of the ticked axes. A plain dialog.
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "platform/ui/dialog.h"

// The active camera's axes: 1 pan, 2 tilt, 4 zoom; 0 without an active camera.
int GetActivePTZCapability();

class CDlgPTZPos : public CDialog, public ICameraGetPTZPosSink {
public:
    static constexpr UINT kTemplate = 188;
    static constexpr UINT_PTR kPollTimer = 1;
    static constexpr UINT kFirstPollMs = 100;
    static constexpr UINT kPollMs = 5000;
    static constexpr UINT kAfterMoveMs = 2000;

    explicit CDlgPTZPos(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnCameraGetPTZPos(uint32_t camera, const PTZPosInfo* position) override;

private:
    int m_capability = 0;
};
