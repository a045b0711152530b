#pragma once
// The local settings: a frame with three tabbed pages (normal, system, alarm) whose OK stores the
// pages in that order and closes only when all three accepted their input, and the normal page:
// buffer, snapshot and recording folders and modes, retention, paging and automatic recording.
#include <array>
#include <memory>

#include "app/dialogs/admin/SettingPane.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgNormalSetting : public CSettingPane {
public:
    static constexpr UINT kTemplate = 182;
    // Inclusive ranges of the numbers typed.
    static constexpr uint32_t kReserveDayMin = 1, kReserveDayMax = 300;
    static constexpr uint32_t kAutoPageMin = 5, kAutoPageMax = 86400;
    static constexpr uint32_t kAutoRecordMin = 5, kAutoRecordMax = 3600;

    explicit CDlgNormalSetting(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnShowWindow(BOOL show, UINT status) override;
    bool Apply() override;
    // The first bad field shows its balloon tip; true when every field is good.
    bool Validate();

private:
    struct Folder {
        CZkEditBase edit;
        CZkButtonST browse;
        CZkButtonST open;
    };
    void SelectRadio(int id);
    void BrowseFolder(Folder& folder, const wchar_t* titleKey);

    CExRadio m_buffer[4];    // none, small, middle, large
    CExRadio m_snapMode[2];  // manual, automatic
    CExRadio m_policy[2];    // cyclic, stop when full
    enum { kSnap, kRecord, kAutoRecord };
    std::array<Folder, 3> m_folders;
    CZkEditBase m_reserveDay, m_autoPage, m_autoRecordTime;
    CExCheckBox m_recordAudio, m_conn80, m_videoPTZ;
    std::array<CZkStaticText, 9> m_labels;
};

class CDlgLocalSetting : public CDialogPopup {
public:
    static constexpr UINT kTemplate = 129;
    enum Tab { kNormal, kSystem, kAlarm };

    // The system page comes from the windows above this library; without one its tab stays empty
    // and accepts OK.
    explicit CDlgLocalSetting(CWnd* parent, std::unique_ptr<CSettingPane> systemPane = nullptr);
    ~CDlgLocalSetting() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

    void ShowTab(Tab tab);
    Tab GetTab() const { return m_tab; }
    CSettingPane* GetPane(Tab tab) const { return m_panes[tab].get(); }

private:
    std::array<std::unique_ptr<CSettingPane>, 3> m_panes;
    std::array<CZkButtonST, 3> m_tabs;
    std::array<CZkButtonST, 3> m_buttons;  // OK, Cancel, close cross
    Tab m_tab = kNormal;
};
