#pragma once
// Whether media connections use TCP or UDP. A plain dialog showing its template's own captions.
#include "platform/ui/dialog.h"

class CDlgConnectSetting : public CDialog {
public:
    static constexpr UINT kTemplate = 168;
    explicit CDlgConnectSetting(CWnd* parent);
    BOOL OnInitDialog() override;
    // Stores 1 for TCP, 2 for UDP, nothing when neither is chosen.
    void OnOK() override;
};
