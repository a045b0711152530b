/*
 * Links a panel's search controls to a filter kept in the play settings, reached through the
 * member pointers in Filter. The edit's text is written there, and ShowFilter reads it back to set
 * tips and picture, so no second copy of the filter is held here.
 */
#include "app/dialogs/main/TreeSearch.h"

#include "app/core/InitializeMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"

CTreeSearch::CTreeSearch(CDialogBase* panel, Filter filter, Controls controls)
    : m_panel(panel), m_filter(filter), m_controls(controls) {}

void CTreeSearch::Init() {
    // Has to run once the leave button has its picture, and before ShowFilter needs the copy.
    m_controls.leave->CopyPicture(&m_leavePicture);
}

void CTreeSearch::ShowFilter() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    if (settings == nullptr || m_panel->m_hWnd == nullptr)
        return;
    int mode = 0;
    const std::wstring filter = (settings->*m_filter.get)(&mode);
    // With mode 0 and the filter "gate", both tips read as the camera name text followed by
    // ":gate". Without a filter, the search button gets the general tip instead.
    std::wstring described = mode == 0   ? GetLangText(IDS_SEARCHCAMNAME)
                             : mode == 1 ? GetLangText(IDS_SEARCHGRPNAME)
                                         : std::wstring();
    std::wstring tip = GetLangText(IDS_SEARCHCAMERA);
    if (!filter.empty()) {
        described += L":" + filter;
        tip = described;
    }
    CZkButtonST* search = m_controls.search;
    m_controls.leave->SetToolTipText(described, TRUE);
    search->SetToolTipText(tip, TRUE);
    if (filter.empty())
        m_panel->LoadControlPicture(search, 4, 1);
    else if (m_leavePicture.GetSafeHandle() != nullptr)
        search->SetPicture(&m_leavePicture, 4, 1, FALSE);
    search->Invalidate(FALSE);
}

void CTreeSearch::Enter(int mode) {
    // Stored before ShowFilter, which reads text and mode back from the settings.
    if (IPLaySettingMan* settings = GetPlaySettingMan())
        (settings->*m_filter.set)(m_controls.edit->GetWindowText(), mode);
    ShowFilter();
    m_controls.showType->ShowWindow(SW_HIDE);
    m_controls.search->ShowWindow(SW_HIDE);
    m_controls.edit->ShowWindow(SW_SHOW);
    m_controls.leave->ShowWindow(SW_SHOW);
    // Comes after the edit is shown, since a hidden window cannot take the focus.
    m_controls.edit->SetFocus();
}

void CTreeSearch::Leave() {
    m_controls.showType->ShowWindow(SW_SHOW);
    m_controls.search->ShowWindow(SW_SHOW);
    m_controls.edit->ShowWindow(SW_HIDE);
    m_controls.leave->ShowWindow(SW_HIDE);
}

void CTreeSearch::Clear() {
    if (IPLaySettingMan* settings = GetPlaySettingMan())
        (settings->*m_filter.set)(std::wstring(), 0);
    m_controls.edit->SetWindowText(std::wstring());
    ShowFilter();
}

void CTreeSearch::OnTextChange() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    if (settings == nullptr)
        return;
    // The mode is read back first, so typing changes only the text.
    int mode = 0;
    (settings->*m_filter.get)(&mode);
    (settings->*m_filter.set)(m_controls.edit->GetWindowText(), mode);
}
