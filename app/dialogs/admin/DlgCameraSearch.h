#pragma once
// The search for cameras on the local network: the cameras found with their model, address and
// whether a password guards them, sorted by any column, and logged in as local servers with the
// passwords asked for. While it is open the dialog owns the search: the automatic background search
// is off, and back on when it closes.
#include <cstdint>
#include <map>

#include "app/model/servers/ICameraSearchMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"
#include "platform/ui/controls.h"
#include "platform/ui/listctrl.h"

class CDlgCameraSearch : public CDialogPopup,
                         public ICameraSearchSink,
                         public ICameraSearchPercentSink,
                         public ICameraSearchFinishSink {
public:
    explicit CDlgCameraSearch(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnTimer(UINT_PTR id) override;
    void OnMove(int x, int y) override;
    void OnDestroy() override;
    void DrawContent(CDC* dc) override;
    void OnCameraSearch(int deviceId) override;
    void OnCameraSearchPercent(int percent) override;
    void OnCameraSearchFinish() override;

    static constexpr UINT_PTR kReadyTimer = 1;

    CListCtrl& GetList() { return m_list; }
    CProgressCtrl& GetProgress() { return m_progress; }
    void OnSearch();
    void OnStop();
    void LoginSelected();
    void OnLoginAll();
    void OnColumnClick(int column);

private:
    void InitControls();
    void UpdateControls();
    std::wstring GetCameraPassword(const std::wstring& name, int id);
    static int CALLBACK Compare(LPARAM first, LPARAM second, LPARAM dialog);
    int CompareRows(int first, int second) const;
    void OnSavePasswordClick();

    std::map<int, LocalServerInfo> m_found;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
    bool m_searchReady = false;
    uint32_t m_lastSearchEnd;
    CListCtrl m_list;
    CProgressCtrl m_progress;
    CZkButtonST m_search;
    CZkButtonST m_stop;
    CZkButtonST m_login;
    CZkButtonST m_loginAll;
    CExCheckBox m_savePass;
    CExCheckBox m_autoSearch;
    CZkStaticText m_intervalLabel;
    CZkWComboBox m_interval;
    CZkButtonST m_close;
};
