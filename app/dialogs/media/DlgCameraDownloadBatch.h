#pragma once
// Starts downloads of several cameras' recordings over one freely chosen range and the same
// formats; cameras that may not be downloaded, or are offered none of the formats, are skipped.
#include <cstdint>
#include <set>
#include <string>

#include "app/dialogs/media/DownloadChoices.h"
#include "app/dialogs/media/FreeTimeRange.h"

class CDlgCameraDownloadBatch : public CDialogPopup {
public:
    static constexpr UINT kTemplate = 196;
    CDlgCameraDownloadBatch(const std::set<uint32_t>& cameras, const std::wstring& prefix, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void UpdateOkButton();

    CFreeTimeRange m_range;
    CDownloadChoices m_choices;

private:
    FreeRange m_result;
    std::set<uint32_t> m_cameras;
    std::wstring m_prefix;
    CZkButtonST m_buttons[3];
};
