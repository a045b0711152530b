#pragma once
// The main window: a caption-less skinned popup with the row of buttons along its top, the three
// docked panes of the play modes, the video area, the hidden single-instance window and three
// host panes. TelvaneDlg.cpp holds the frame, its start-up, layout, painting and commands;
// TelvaneDlgRequests.cpp the private requests, full screen, the lock and the exit.
#include <memory>
#include <string>
#include <vector>

#include "app/model/live/ITelvaneMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IHotKeyMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"

class CDlgRight;
class CDlgBottom;
class CDlgRightBottom;
class CDlgVideo;
class CDlgSingleton;
class CDlgFullScreen;
class CRefreshHelper;

class CTelvaneDlg : public CDialogPopup,
                    public IPlayModeSink,
                    public IVideoFullSink,
                    public ISessionFullSink,
                    public IHideControlSink,
                    public IHotKeySink {
public:
    explicit CTelvaneDlg(CWnd* parent = nullptr);
    ~CTelvaneDlg() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    bool IsInDragArea(CPoint point) override;
    void DrawBackground(CDC* dc) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMove(int x, int y) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;

    void OnPlayMode() override;
    void OnVideoFull() override;
    void OnSessionFull() override;
    void OnHideControl() override;
    void OnHotKey(int type) override;

    // The display chosen at start-up; set between construction and DoModal. Empty: none.
    void SetScreenRect(const RECT& rect) { m_screenRect = rect; }
    bool IsLocked() const { return m_locked; }
    void SetLocked(bool locked);
    void BringToFront();
    // What ends before the program does: the cameras closed, the servers logged out of, the
    // refresh and the platform events stopped.
    void PrepareExit();

    // The parts the tests and the headless runner look at.
    CDlgRight* GetRightPane() const { return m_right.get(); }
    CDlgBottom* GetBottomPane() const { return m_bottom.get(); }
    CDlgRightBottom* GetRightBottomPane() const { return m_rightBottom.get(); }
    CDlgVideo* GetVideoArea() const { return m_video.get(); }
    CDlgSingleton* GetSingletonWindow() const { return m_singleton.get(); }
    CDlgFullScreen* GetFullScreenHost() const { return m_fullHost.get(); }
    CDlgFullScreen* GetVideoHost() const { return m_videoHost.get(); }
    CRect GetDesignRect() const { return m_designRect; }

protected:
    // The lock's local users: whether one exists, the first-user dialog and the unlock login (each
    // answers whether it ran; the login's result, 1 = OK, goes to `result`).
    virtual bool HasLocalUser();
    virtual bool RunUserAddDialog();
    virtual bool RunUserLoginDialog(INT_PTR* result);

private:
    // Start-up and frame (TelvaneDlg.cpp).
    void CenterInScreenRect();
    void CreateChildren();
    void InitTitlesAndSystemMenu();
    void UpdateModeButtons();
    void LayoutPanels();
    void ShowSizeButtons();
    bool IsHideControls() const;
    void AutoLoginServers();
    void ApplyStartupPresetLayout();
    void OpenPTZKeyboard();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnMinimize();
    void OnMaximize();
    void OnRestore();
    void OnAbout();
    void OnMoveToScreen();
    void OnSelectLanguage();
    void OnLogin();
    void OnUserConfig();
    void OnLocalSetting();
    void OnHotKeySettings();
    void OnAutoLogin();
    void OnImageUpdate();
    void OnEngineeringDialog(int command);
    void OnCameraSearch();
    void OnConfigMenu();
    void OnAVIConvert();
    void OnRecordSearch();
    void OnDownloadManage();
    void OnPresetLayout();
    void OnLogoutAll();
    // Leaves the full-screen modes for an action, and comes back after it.
    void LeaveFullScreenForAction();
    void ReturnFullScreenAfterAction();
    CWnd* GetEnabledPopup();

    // Requests, full screen, lock and exit (TelvaneDlgRequests.cpp).
    void OnLock();
    void OnUnlock();
    LRESULT OnActivateRequest();
    LRESULT OnFocusQuery();
    LRESULT OnPowerOffRequest();
    LRESULT OnQuitRequest();
    LRESULT OnFrontRequest();
    LRESULT OnMoveToRectRequest(const RECT* rect);
    LRESULT OnFullScreenRequest();
    void LeaveFullScreenForGood();
    void EnterFullScreenHost();
    void LeaveFullScreenHost();
    void WaitBeforeExit();

    std::unique_ptr<CDlgRight> m_right;
    std::unique_ptr<CDlgBottom> m_bottom;
    bool m_rightBottomHidden = false;
    std::unique_ptr<CDlgRightBottom> m_rightBottom;
    std::unique_ptr<CDlgVideo> m_video;
    std::unique_ptr<CDlgSingleton> m_singleton;
    std::unique_ptr<CDlgFullScreen> m_fullHost;
    std::unique_ptr<CDlgFullScreen> m_videoHost;
    std::unique_ptr<CDlgFullScreen> m_previewHost;
    CRect m_layoutRect;
    CRect m_designRect;
    std::vector<std::wstring> m_recordSearchFolders;
    CRect m_screenRect;
    std::vector<CWnd*> m_lockSet;
    std::unique_ptr<CRefreshHelper> m_refresh;
    bool m_locked = false;
    CZkButtonST m_buttons[13];
    HICON m_icon = nullptr;
};
