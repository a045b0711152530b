#pragma once
// For engineers: the recording status word of a camera's SD card, one line per set bit, and its
// reset. A plain dialog showing its template's own captions.
#include <string>
#include <vector>

#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "platform/ui/dialog.h"
#include "platform/ui/treectrl.h"

// The lines shown for a status reply: the number of recording starts, the status word in binary and
// the name of each set bit in bit order.
std::vector<std::wstring> FormatSDRecordStatus(uint32_t status, uint32_t starts);

class CDlgSDCardStatus : public CDialog, public ICameraGetSDRecordStatusSink {
public:
    CDlgSDCardStatus(uint32_t camera, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void OnCameraGetSDRecordStatus(uint32_t camera, const SDRecordStatusInfo* status) override;
    CTreeCtrl& GetTree() { return m_tree; }

private:
    uint32_t m_camera;
    CTreeCtrl m_tree;
};
