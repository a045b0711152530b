#pragma once
// An invisible modal dialog that ends itself after a time, so that the message loop keeps serving
// network and media callbacks for that long.
#include <cstdint>

#include "platform/ui/dialog.h"

class CDlgAutoClose : public CDialog {
public:
    // Durations below 100 ms are raised to 100 ms.
    CDlgAutoClose(uint32_t durationMs, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnTimer(UINT_PTR id) override;
    uint32_t GetDuration() const { return m_duration; }

private:
    uint32_t m_duration;
};
