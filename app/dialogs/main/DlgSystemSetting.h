#pragma once
// The system page of the local settings: start with the desktop, a planned shutdown (daily or
// once), the serial PTZ keyboard (its port, whether it opens at start-up, and buttons that open and
// close it at once), the video renderer and the two picture-filling options. The page shows the
// stored settings when it is made and stores them when the frame applies its pages.
#include <array>

#include "app/dialogs/admin/SettingPane.h"
#include "app/skin/ui/TimeEdit.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"

class IPelcoPTZCtlMan;

class CDlgSystemSetting : public CSettingPane {
public:
    static constexpr UINT kTemplate = 183;
    // The serial ports offered: COM0 to COM15.
    static constexpr int kPortCount = 16;

    explicit CDlgSystemSetting(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void DrawContent(CDC* dc) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnDestroy() override;
    // Stores every setting; the page has nothing to refuse.
    bool Apply() override;

    void OnPlanOnce();
    void OnPlanDaily();
    void OnOpenKeyboard();
    void OnCloseKeyboard();
    // Open while the keyboard is closed and a port is chosen; Close while it is open.
    void UpdatePortButtons();

    CZkWComboBox& PortList() { return m_ports; }
    CTimeEdit& TimeEdit() { return m_time; }

private:
    void LoadSettings();
    void FillPortList();
    void SelectRenderer(int id);
    // The chosen port's number, or 0 without a choice.
    int SelectedPort() const;

    IPelcoPTZCtlMan* m_keyboard = nullptr;
    CExCheckBox m_autoRun, m_planDaily, m_planOnce, m_autoRunKeyboard, m_fillScreen, m_fillWindow;
    std::array<CExRadio, 3> m_renderers;  // system default, VMR7, VMR9
    CZkButtonST m_open, m_close;
    CZkWComboBox m_ports;
    std::array<CZkStaticText, 6> m_labels;
    CTimeEdit m_time;
};
