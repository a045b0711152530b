#pragma once
// The playback bottom bars as plain panes: the date list, hour and minute bars, seconds slider,
// play button and minute-step buttons on the bar's template, handed to the bar's logic once they
// exist, with the bar's clicks routed to it.
#include <memory>

#include "app/dialogs/main/BottomPBLocalHelper.h"
#include "app/dialogs/main/BottomPlaybackHelper.h"
#include "app/dialogs/main/LockableBar.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkSegSlider.h"
#include "app/skin/ui/ZkSliderCtrl.h"

template <class Helper>
class CPlaybackBar : public CLockableBar {
public:
    CPlaybackBar(UINT templateId, CWnd* parent) : CLockableBar(templateId, parent) {}
    // Null until the bar's window exists.
    Helper* GetHelper() { return m_helper.get(); }

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CZkWComboBox m_dates;
    CZkSegSlider m_hours;
    CZkSegSlider m_minutes;
    CZkSliderCtrl m_seconds;
    CZkButtonST m_play;
    CZkButtonST m_back;
    CZkButtonST m_forward;
    std::unique_ptr<Helper> m_helper;
};

class CDlgBottomPBTele : public CPlaybackBar<CBottomPlaybackHelper> {
public:
    explicit CDlgBottomPBTele(CWnd* parent) : CPlaybackBar(142, parent) {}
};

class CDlgBottomPBLocal : public CPlaybackBar<CBottomPBLocalHelper> {
public:
    explicit CDlgBottomPBLocal(CWnd* parent) : CPlaybackBar(143, parent) {}
};

extern template class CPlaybackBar<CBottomPlaybackHelper>;
extern template class CPlaybackBar<CBottomPBLocalHelper>;
