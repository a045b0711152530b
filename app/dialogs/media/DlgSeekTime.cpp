/*
 * Shows the range controls of CFreeTimeRange in a modal dialog and hands the choice to the caller.
 * The controls are read once, in OnOK, into m_result, and GetRange returns that copy.
 */
#include "app/dialogs/media/DlgSeekTime.h"

namespace {

constexpr int kSeekTimeCloseButton = 2510;

}  // namespace

// Starting with the full range gives GetRange defined values even when OnOK has not run.
CDlgSeekTime::CDlgSeekTime(CWnd* parent)
    : CDialogPopup(kTemplate, parent), m_result(CFreeTimeRange::FullRange()) {}

void CDlgSeekTime::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kSeekTimeCloseButton, m_close);
    m_range.DoDataExchange(dx);
}

BOOL CDlgSeekTime::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    SkinButton(&m_ok, 4, 1);
    SkinButton(&m_cancel, 4, 1);
    SkinButton(&m_close, 4, 1);
    m_range.Init(this);
    return TRUE;
}

void CDlgSeekTime::OnOK() {
    // Read before EndDialog, while the controls still exist.
    m_result = m_range.Read();
    EndDialog(IDOK);
}

void CDlgSeekTime::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDlgSeekTime::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kSeekTimeCloseButton) {
        OnCancel();
        return TRUE;
    }
    // The range helper returns true for a combo box it has dealt with; other notifications
    // continue to the base class.
    if (HIWORD(wParam) == CBN_SELCHANGE && m_range.OnSelChange(LOWORD(wParam))) {
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

void CDlgSeekTime::GetRange(uint32_t& beginDate, int& beginHour, int& beginMinute, uint32_t& endDate,
                            int& endHour, int& endMinute) const {
    beginDate = m_result.beginDate;
    beginHour = m_result.beginHour;
    beginMinute = m_result.beginMinute;
    endDate = m_result.endDate;
    endHour = m_result.endHour;
    endMinute = m_result.endMinute;
}
