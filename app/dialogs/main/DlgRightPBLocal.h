#pragma once
// The local-playback right panel: the tree of the cameras found in the local record folders under
// one root, opened by double click, menu or drag into the video area and closed by dragging them
// back; the stretch button; the record folders of the settings handed to local playback. It also
// owns the video-area logic of local playback.
#include <memory>

#include "app/dialogs/main/PBLocalHelper.h"
#include "app/dialogs/main/TreePanel.h"
#include "app/dialogs/media/RightPBLocalHelper.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgRightPBLocal : public CTreePanel, public IPBLocalPathSink, public IHideControlSink {
public:
    static constexpr UINT kTemplate = 140;

    explicit CDlgRightPBLocal(CWnd* parent);
    ~CDlgRightPBLocal() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;

    void OnPBLocalPath() override;
    void OnHideControl() override;

    CTreeCtrl& Tree() { return m_tree; }
    CRightPBLocalHelper& TreeLogic() { return *m_treeLogic; }

protected:
    uint32_t DraggedCamera() override { return m_treeLogic->GetSelectedCamera(); }
    void CloseDroppedCamera(uint32_t camera) override { m_treeLogic->CloseCamera(camera); }

protected:
    LRESULT OnTreeClick() override;
    LRESULT OnTreeRightClick() override;
    LRESULT OnTreeDoubleClick() override;
    void OnTreeSelChanged() override;

private:
    // The root's and cameras' menu commands; false for any other command.
    bool OnTreeCommand(UINT id);
    void OnChooseFolders();

    std::unique_ptr<CRightPBLocalHelper> m_treeLogic;
    std::unique_ptr<CPBLocalHelper> m_playback;
    CZkButtonST m_hideControls;
    CZkStaticText m_title;
    CZkButtonST m_folders;
    CTreeCtrl m_tree;
};
