#pragma once
// What the live-view and remote-playback panels share over their server, group and camera tree: the
// title, the show-type, search, leave-search and stretch buttons with the search edit and the hidden
// show-only box; the tree's clicks, double clicks and context menus, dragging its cameras, and the
// menu commands both trees offer on servers, groups, cameras, the local root and local groups.
#include <cstdint>

#include "app/dialogs/main/TreePanel.h"
#include "app/dialogs/main/TreeSearch.h"
#include "app/dialogs/media/CameraTreeCore.h"
#include "app/skin/ui/ColumnTreeCtrl.h"
#include "app/skin/ui/ZkStatic.h"

class CCameraTreePanel : public CTreePanel {
public:
    // The context menus by item kind.
    struct Menus {
        void (*blank)(int x, int y, CWnd* owner);
        void (*server)(int x, int y, CWnd* owner, uint32_t server);
        void (*group)(int x, int y, CWnd* owner, uint32_t group);
        void (*camera)(int x, int y, CWnd* owner, uint32_t camera);
        void (*root)(int x, int y, CWnd* owner);
        void (*localGroup)(int x, int y, CWnd* owner, uint32_t group);
    };
    // The ids of the show-type button and the show-only box, which differ between the panels.
    struct Ids {
        int showType;
        int showOnly;
    };

    static constexpr UINT kTreeId = 2553;

    void DoDataExchange(CDataExchange* dx) override;
    // Skins the shared controls; the show-only box, the search edit and the leave button start hidden.
    BOOL OnInitDialog() override;

    CToolTipTreeCtrl& Tree() { return m_tree; }
    bool IsSearchMode() const { return m_searchEdit.IsWindowVisible() != FALSE; }

protected:
    CCameraTreePanel(UINT templateId, CWnd* parent, Rules rules, Menus menus, Ids ids,
                     CTreeSearch::Filter filter);

    // The tree logic once it exists (the tree's tooltips come from it), and null before it goes.
    void SetTreeLogic(CCameraTreeCore* logic);
    uint32_t DraggedCamera() override { return m_logic->GetSelectedCamera(); }
    void CloseDroppedCamera(uint32_t camera) override { m_logic->CloseCamera(camera); }
    // The clicks of the shared buttons and the search edit; false for another control.
    bool OnSharedControl(UINT id, UINT code);
    // The menu commands both trees offer; false for any other command.
    bool OnSharedTreeCommand(UINT id);
    LRESULT OnTreeClick() override;
    LRESULT OnTreeRightClick() override;
    LRESULT OnTreeDoubleClick() override;
    void OnTreeSelChanged() override;

    CZkButtonST m_searchClose;
    CZkButtonST m_search;
    CZkEditBase m_searchEdit;
    CZkButtonST m_showType;
    CZkButtonST m_hideControls;
    CZkStaticText m_title;
    CExCheckBox m_showOnly;
    CToolTipTreeCtrl m_tree;

private:
    void OnCameraPlayCommand(bool append);

    Menus m_menus;
    Ids m_ids;
    CCameraTreeCore* m_logic = nullptr;

protected:
    // Last, as it works on the controls above.
    CTreeSearch m_searchLogic;
};
