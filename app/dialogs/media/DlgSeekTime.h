#pragma once
// Picks a begin and an end date-time to the minute for seeking in remote playback; the caller runs
// it modally and reads the range after IDOK.
#include <cstdint>

#include "app/dialogs/media/FreeTimeRange.h"
#include "app/skin/ui/ZkButton.h"

class CDlgSeekTime : public CDialogPopup {
public:
    static constexpr UINT kTemplate = 194;
    explicit CDlgSeekTime(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void GetRange(uint32_t& beginDate, int& beginHour, int& beginMinute, uint32_t& endDate, int& endHour,
                  int& endMinute) const;

    CFreeTimeRange m_range;

private:
    FreeRange m_result;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
};
