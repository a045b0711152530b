#pragma once
// The remote-playback right panel: the tree of servers, groups and cameras whose recordings can be
// played, with the show-type and name-search buttons, the recording-source buttons and the stretch
// button; the tree's menus, double clicks and drags open, close and download cameras. It also owns
// the video-area logic of remote playback and the downloads' logic.
#include <memory>

#include "app/dialogs/main/PBDownHelper.h"
#include "app/dialogs/main/PlaybackHelper.h"
#include "app/dialogs/main/CameraTreePanel.h"
#include "app/dialogs/media/RightPlaybackHelper.h"

class CDlgRightPBTele : public CCameraTreePanel,
                        public IPBShowTypeSink,
                        public IPBShowFilterSink,
                        public IPBPlaySourceSink,
                        public IHideControlSink {
public:
    static constexpr UINT kTemplate = 139;

    explicit CDlgRightPBTele(CWnd* parent);
    ~CDlgRightPBTele() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;

    void OnPBShowType() override;
    void OnPBShowFilter() override;
    void OnPBPlaySource() override;
    void OnHideControl() override;

    CRightPlaybackHelper& TreeLogic() { return *m_treeLogic; }

private:
    // The tree commands of the context menus; false for any other command.
    bool OnTreeCommand(UINT id);
    // Automatic login of every local server without (add) or with (remove) a stored entry.
    void SetLocalAutoLogins(bool add);

    std::unique_ptr<CRightPlaybackHelper> m_treeLogic;
    std::unique_ptr<CPlaybackHelper> m_playback;
    std::unique_ptr<CPBDownHelper> m_downloads;
    CZkButtonST m_sources[5];
};
