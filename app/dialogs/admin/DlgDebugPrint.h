#pragma once
// The trace categories, prefixes and outputs of the connection layer, and the trace of local
// playback's media data. A plain dialog showing its template's own captions.
#include <cstdint>

#include "platform/ui/dialog.h"

// The connection layer's trace masks: outputs, categories and line prefixes.
struct TraceMasks {
    uint32_t output = 0;
    uint32_t type = 0;
    uint32_t content = 0;
    bool operator==(const TraceMasks&) const = default;
};

class CDlgDebugPrint : public CDialog {
public:
    static constexpr UINT kTemplate = 166;
    explicit CDlgDebugPrint(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;

    // The masks to the boxes and back; bits without a box read back as 0.
    void ShowMasks(const TraceMasks& masks);
    TraceMasks ReadMasks() const;
};
