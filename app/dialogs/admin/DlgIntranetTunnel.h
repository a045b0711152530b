#pragma once
// Sends four tunnelled queries to a camera and logs each query and each known reply, whatever
// camera it comes from. A plain dialog showing its template's own captions; Enter and Esc close it.
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "platform/ui/dialog.h"
#include "platform/ui/treectrl.h"

class CDlgIntranetTunnel : public CDialog,
                           public ICameraGetMailInfoSink,
                           public ICameraGetNTPInfoSink,
                           public ICameraOnlineCommandSink {
public:
    static constexpr UINT kTemplate = 198;
    CDlgIntranetTunnel(uint32_t camera, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void OnCameraGetMailInfo(uint32_t camera, const void* record) override;
    void OnCameraGetNTPInfo(uint32_t camera, const void* record) override;
    void OnCameraOnlineCommand(uint32_t camera, const OnlineCommandParam* answer) override;

    CTreeCtrl& GetLog() { return m_log; }

private:
    void AddLine(const wchar_t* text);
    uint32_t m_camera;
    CTreeCtrl m_log;
};
