#pragma once
// For engineers: the client's debugging switches (rendering, recording, time display, session
// options, connection type) and the server tree's connection-policy and network-hint bits. A plain
// dialog showing its template's own captions; OK writes everything back, Cancel nothing.
#include "platform/ui/dialog.h"

class CDlgPrivateSetting : public CDialog {
public:
    static constexpr UINT kTemplate = 154;
    explicit CDlgPrivateSetting(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The connection-policy and network-hint words to the boxes and back: the boxes give the
    // policy's bits 0 to 21 and the hints' bits 0 to 7 (the first box of a hint pair winning); the
    // other bits come from the stored word.
    void ShowPolicy(uint32_t policy);
    void ShowHints(uint32_t hints);
    uint32_t ReadPolicy(uint32_t stored) const;
    uint32_t ReadHints(uint32_t stored) const;

private:
    bool Ticked(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }
    void Tick(int id, bool on) { CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED); }
};
