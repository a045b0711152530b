#pragma once
// The panels the containers host whose content comes with their own windows: plain panes on their
// templates until then. The playback panels already carry their logic, so that they work meanwhile.
#include <memory>

#include "app/dialogs/main/PBDownHelper.h"
#include "app/dialogs/main/PBLocalHelper.h"
#include "app/dialogs/main/PlaybackHelper.h"
#include "app/skin/ui/DialogBase.h"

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

#define ZELK_PENDING_PANEL(name, base, templateId)                \
    class name : public base {                                    \
    public:                                                       \
        explicit name(CWnd* parent) : base(templateId, parent) {} \
    };

ZELK_PENDING_PANEL(CDlgQuality, CDialogChild, 144)
ZELK_PENDING_PANEL(CDlgBCHS, CDialogChild, 145)
ZELK_PENDING_PANEL(CDlgPTZ, CDialogChild, 146)

#undef ZELK_PENDING_PANEL
