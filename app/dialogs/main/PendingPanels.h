#pragma once
// The panels the containers host whose content comes with their own windows: plain panes on their
// templates until then. The bars keep the lock operation the bottom pane calls; the live bar, the
// playback bars and the playback panels already carry their logic, so that they work meanwhile.
#include <memory>

#include "app/dialogs/main/BottomRealTimeHelper.h"
#include "app/dialogs/main/PBDownHelper.h"
#include "app/dialogs/main/PBLocalHelper.h"
#include "app/dialogs/main/PlaybackBars.h"
#include "app/dialogs/main/PlaybackHelper.h"
#include "app/skin/ui/DialogBase.h"
#include "platform/ui/treectrl.h"

// The remote-playback panel: the video-area logic of remote playback and the downloads' logic.
class CDlgRightPBTele : public CDialogChild {
public:
    explicit CDlgRightPBTele(CWnd* parent)
        : CDialogChild(139, parent),
          m_playback(std::make_unique<CPlaybackHelper>()),
          m_downloads(std::make_unique<CPBDownHelper>()) {}

private:
    std::unique_ptr<CPlaybackHelper> m_playback;
    std::unique_ptr<CPBDownHelper> m_downloads;
};

// The local-playback panel: the video-area logic of local playback.
class CDlgRightPBLocal : public CDialogChild {
public:
    explicit CDlgRightPBLocal(CWnd* parent)
        : CDialogChild(140, parent), m_playback(std::make_unique<CPBLocalHelper>()) {}

private:
    std::unique_ptr<CPBLocalHelper> m_playback;
};

// The live bar: its event log over the whole bar, written by the bar's logic.
class CDlgBottomRealtime : public CLockableBar {
public:
    explicit CDlgBottomRealtime(CWnd* parent);
    ~CDlgBottomRealtime() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    CTreeCtrl& LogList() { return m_logList; }

private:
    CTreeCtrl m_logList;
    std::unique_ptr<CBottomRealTimeHelper> m_helper;
};

#define ZELK_PENDING_PANEL(name, base, templateId)                \
    class name : public base {                                    \
    public:                                                       \
        explicit name(CWnd* parent) : base(templateId, parent) {} \
    };

ZELK_PENDING_PANEL(CDlgQuality, CDialogChild, 144)
ZELK_PENDING_PANEL(CDlgBCHS, CDialogChild, 145)
ZELK_PENDING_PANEL(CDlgPTZ, CDialogChild, 146)

#undef ZELK_PENDING_PANEL
