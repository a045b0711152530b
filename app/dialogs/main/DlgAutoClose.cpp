/*
 * Minimizes itself, starts a timer and ends through OnOK when it fires, so a modal run lasts about
 * the requested time.
 */
#include "app/dialogs/main/DlgAutoClose.h"

namespace {
constexpr UINT kAutoCloseTemplateId = 195;
constexpr uint32_t kShortestMs = 100;
constexpr UINT_PTR kTimerId = 1;
}  // namespace

CDlgAutoClose::CDlgAutoClose(uint32_t durationMs, CWnd* parent)
    : CDialog(kAutoCloseTemplateId, parent),
      m_duration(durationMs < kShortestMs ? kShortestMs : durationMs) {}

BOOL CDlgAutoClose::OnInitDialog() {
    CDialog::OnInitDialog();
    ShowWindow(SW_MINIMIZE);
    SetTimer(kTimerId, m_duration);
    return TRUE;
}

void CDlgAutoClose::OnOK() {
    CDialog::OnOK();
}

void CDlgAutoClose::OnTimer(UINT_PTR id) {
    OnOK();
    CDialog::OnTimer(id);
}
