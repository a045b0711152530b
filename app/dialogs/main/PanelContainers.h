#pragma once
// The three docked panes of the main window: one panel per play mode (right pane, bottom pane) or one
// per tab (right-bottom pane), only the one that applies shown.
#include <memory>

#include "app/dialogs/main/DlgBottomRealtime.h"
#include "app/dialogs/main/DlgRightPBLocal.h"
#include "app/dialogs/main/DlgRightPBTele.h"
#include "app/dialogs/main/DlgRightRealtime.h"
#include "app/dialogs/main/PlaybackBars.h"
#include "app/dialogs/media/DlgBCHS.h"
#include "app/dialogs/media/DlgPTZ.h"
#include "app/dialogs/media/DlgQuality.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/ui/ZkButton.h"

// What the three panes share: the play-mode registration, Esc to the main window and the relayout on
// a size change.
class CPanelContainer : public CDialogChild, public IPlayModeSink {
public:
    CPanelContainer(UINT templateId, CWnd* parent);
    ~CPanelContainer() override;
    void OnCancel() override;
    void OnSize(UINT type, int cx, int cy) override;

protected:
    // Places the panels in the client rectangle and stores it.
    virtual void Layout() = 0;
    CRect m_layoutRect;
};

class CDlgRight : public CPanelContainer {
public:
    explicit CDlgRight(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnPlayMode() override;
    CDlgRightRealtime& Realtime() { return *m_realtime; }
    CDlgRightPBTele& Remote() { return *m_remote; }
    CDlgRightPBLocal& Local() { return *m_local; }

protected:
    void Layout() override;

private:
    std::unique_ptr<CDlgRightRealtime> m_realtime;
    std::unique_ptr<CDlgRightPBTele> m_remote;
    std::unique_ptr<CDlgRightPBLocal> m_local;
};

class CDlgBottom : public CPanelContainer {
public:
    explicit CDlgBottom(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnPlayMode() override;
    // Every child control of the three bars follows the lock.
    void SetLocked(bool locked);
    CDlgBottomRealtime& Realtime() { return *m_realtime; }
    CDlgBottomPBLocal& Local() { return *m_local; }

protected:
    void Layout() override;

private:
    std::unique_ptr<CDlgBottomRealtime> m_realtime;
    std::unique_ptr<CDlgBottomPBTele> m_remote;
    std::unique_ptr<CDlgBottomPBLocal> m_local;
};

class CDlgRightBottom : public CPanelContainer {
public:
    explicit CDlgRightBottom(CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnPlayMode() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Tabs 1 (PTZ), 2 (QUALITY) and 3 (BCHS); other values do nothing.
    void SelectTab(int tab);
    int GetCurrentTab() const { return m_currentTab; }
    CDlgPTZ& PTZ() { return *m_ptz; }

protected:
    void Layout() override;

private:
    void OnTab(int tab);
    CWnd* TabPanel(int tab);

    std::unique_ptr<CDlgPTZ> m_ptz;
    std::unique_ptr<CDlgQuality> m_quality;
    std::unique_ptr<CDlgBCHS> m_bchs;
    int m_currentTab = 0;
    int m_liveTab = 1;
    int m_remoteTab = 2;
    int m_localTab = 3;
    CZkButtonST m_ptzButton;
    CZkButtonST m_qualityButton;
    CZkButtonST m_bchsButton;
};
