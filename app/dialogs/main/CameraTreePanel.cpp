/*
 * Runs the camera tree shared by two kinds of panel: it binds and skins the controls, then turns
 * clicks, menu commands and selection changes into calls on the tree logic. A mouse click first
 * selects the item under the cursor, and the commands of a context menu later read that selection
 * back from m_logic as keys, where 0 means nothing of that kind is selected. The tree logic is
 * attached from outside with SetTreeLogic and has to be there before tree input arrives. Cameras
 * that are being downloaded are kept out of playing and dragging.
 */
#include "app/dialogs/main/CameraTreePanel.h"

#include "app/core/ActiveWindow.h"
#include "app/dialogs/main/LocalGroupCommands.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"

namespace {

constexpr int kTitleId = 2551;
constexpr int kSearchEditId = 2589;
constexpr int kSearchId = 2595;
constexpr int kSearchCloseId = 2666;
constexpr int kHideControlsId = 2753;
constexpr COLORREF kWhite = 0xFFFFFF;

}  // namespace

// The base class receives the address of m_tree before m_tree is constructed, so its constructor
// may store the pointer but must not use the control. m_searchLogic also holds pointers to
// members, which is why it has to stay declared after the controls.
CCameraTreePanel::CCameraTreePanel(UINT templateId, CWnd* parent, Rules rules, Menus menus, Ids ids,
                                   CTreeSearch::Filter filter)
    : CTreePanel(templateId, parent, rules, &m_tree),
      m_menus(menus),
      m_ids(ids),
      m_searchLogic(this, filter,
                    CTreeSearch::Controls{&m_showType, &m_search, &m_searchClose, &m_searchEdit}) {}

// The panel keeps a plain pointer and does not own the logic. The tree handlers and the drag
// overrides dereference m_logic directly, so the pointer must be valid whenever they can run. The
// tree gets the same object as its sink, which keeps both in step.
void CCameraTreePanel::SetTreeLogic(CCameraTreeCore* logic) {
    m_logic = logic;
    m_tree.SetSink(logic);
}

void CCameraTreePanel::DoDataExchange(CDataExchange* dx) {
    CTreePanel::DoDataExchange(dx);
    DDX_Control(dx, kSearchCloseId, m_searchClose);
    DDX_Control(dx, kSearchId, m_search);
    DDX_Control(dx, kSearchEditId, m_searchEdit);
    // This id and the one for the show-only box come from the derived panel; the other controls
    // have the same ids in both panels.
    DDX_Control(dx, m_ids.showType, m_showType);
    DDX_Control(dx, kHideControlsId, m_hideControls);
    DDX_Control(dx, kTitleId, m_title);
    DDX_Control(dx, m_ids.showOnly, m_showOnly);
    DDX_Control(dx, kTreeId, m_tree);
}

BOOL CCameraTreePanel::OnInitDialog() {
    CTreePanel::OnInitDialog();
    SkinButton(&m_hideControls, 4, 2);
    for (CZkButtonST* button : {&m_showType, &m_search, &m_searchClose})
        SkinButton(button, 4, 1);
    SkinEdit(&m_searchEdit);
    SkinStatic(&m_title);
    SkinCheckBox(&m_showOnly, 4, 2);
    SkinControl(&m_tree);
    m_title.SetTextColor(kWhite);
    m_showOnly.ShowWindow(SW_HIDE);
    // IsSearchMode reads the visibility of this edit, so hiding it is also what makes the panel
    // start outside search mode.
    m_searchEdit.ShowWindow(SW_HIDE);
    m_searchClose.ShowWindow(SW_HIDE);
    m_showType.SetToolTipText(GetLangText(IDS_SHOWCAMERATYPE), TRUE);
    // The search logic works through pointers to these controls, so it starts after they are
    // skinned and in their initial visibility.
    m_searchLogic.Init();
    return TRUE;
}

// The result tells the caller whether the notification was consumed. The show-type and search
// buttons have no case here, so their ids return false and are left to the caller.
bool CCameraTreePanel::OnSharedControl(UINT id, UINT code) {
    switch (id) {
        case kSearchCloseId:
            m_searchLogic.Leave();
            m_searchLogic.ShowFilter();
            return true;
        case kHideControlsId:
            OnHideControlButton(m_hideControls);
            return true;
        case kSearchEditId:
            // Other notifications of the edit, such as a focus change, are consumed without
            // touching the search.
            if (code == EN_CHANGE)
                m_searchLogic.OnTextChange();
            return true;
        default:
            return false;
    }
}

// The four keys are read once, before any command runs, so a command that changes the selection
// cannot alter the key it was given. A known command returns true even when its key is 0 and
// nothing happened; false means that the id is unknown here.
bool CCameraTreePanel::OnSharedTreeCommand(UINT id) {
    CCameraTreeCore& tree = *m_logic;
    const uint32_t server = tree.GetSelectedServer();
    const uint32_t group = tree.GetSelectedGroup();
    const uint32_t camera = tree.GetSelectedCamera();
    const uint32_t localGroup = tree.GetSelectedLocalGroup();
    // Commands on a selected key do nothing without one.
    auto with = [](uint32_t key, auto action) {
        if (key != 0)
            action(key);
    };
    switch (id) {
        case 32814:
            with(server, [&](uint32_t s) { tree.PlayServer(s, true); });
            return true;
        case 32791:
            with(server, [&](uint32_t s) { tree.AppendServer(s); });
            return true;
        case 32792:
            with(server, [&](uint32_t s) { tree.ReplaceServer(s); });
            return true;
        case 32793:
            with(server, [&](uint32_t s) { tree.CloseServer(s); });
            return true;
        case 32794:
            with(server, [&](uint32_t s) { tree.RefreshServer(s); });
            return true;
        case 32795:
            with(server, [&](uint32_t s) { tree.LogoutServer(s); });
            return true;
        case 32821:
            with(server, [&](uint32_t s) { tree.ShowServerInfo(s); });
            return true;
        case 32847:
            with(server, [&](uint32_t s) { tree.AddAutoLogin(s); });
            return true;
        case 32848:
            with(server, [&](uint32_t s) { tree.RemoveAutoLogin(s); });
            return true;
        case 32815:
            with(group, [&](uint32_t g) { tree.PlayGroup(g, true); });
            return true;
        case 32797:
            with(group, [&](uint32_t g) { tree.AppendGroup(g); });
            return true;
        case 32798:
            with(group, [&](uint32_t g) { tree.ReplaceGroup(g); });
            return true;
        case 32799:
            with(group, [&](uint32_t g) { tree.CloseGroup(g); });
            return true;
        case 32800:
            // Both camera play commands share one path, which reads the selected camera itself and
            // checks for a download: 32800 plays the camera, 32816 appends it.
            OnCameraPlayCommand(false);
            return true;
        case 32816:
            OnCameraPlayCommand(true);
            return true;
        case 32801:
            with(camera, [&](uint32_t c) { tree.CloseCamera(c); });
            return true;
        case 40073:
            with(camera, [&](uint32_t c) { tree.LogoutLocalCamera(c); });
            return true;
        case 32813:
            with(camera, [&](uint32_t c) { tree.ShowCameraInfo(c); });
            return true;
        case 40076:
            MoveCameraToLocalGroup(this, tree);
            return true;
        case 32825:
            // Commands on the local root take no key, so they run whatever is selected.
            tree.PlayLocal();
            return true;
        case 32826:
            tree.AppendLocal();
            return true;
        case 32827:
            tree.ReplaceLocal();
            return true;
        case 32828:
            tree.CloseLocal();
            return true;
        case 32830:
            tree.LogoutLocal();
            return true;
        case 40075:
            AppendLocalGroup(this);
            return true;
        case 40077:
            with(localGroup, [&](uint32_t g) { tree.PlayLocalGroup(g, true); });
            return true;
        case 40078:
            with(localGroup, [&](uint32_t g) { tree.AppendLocalGroup(g); });
            return true;
        case 40079:
            with(localGroup, [&](uint32_t g) { tree.ReplaceLocalGroup(g); });
            return true;
        case 40080:
            with(localGroup, [&](uint32_t g) { tree.CloseLocalGroup(g); });
            return true;
        case 40081:
            RemoveLocalGroup(this, tree);
            return true;
        case 40082:
            RenameLocalGroup(this, tree);
            return true;
        default:
            return false;
    }
}

// A camera being downloaded is neither played nor appended; the played one's window becomes active.
void CCameraTreePanel::OnCameraPlayCommand(bool append) {
    const uint32_t camera = m_logic->GetSelectedCamera();
    if (camera == 0 || IsCameraDownloading(camera))
        return;
    if (append)
        m_logic->AppendCamera(camera);
    else
        m_logic->PlayCamera(camera, true, false);
    // The camera may have no item in the tree. The selection then stays as it is, and the window
    // is still activated.
    if (HTREEITEM item = m_logic->FindCameraItem(camera))
        m_tree.SelectItem(item);
    ActivateCameraWindow(camera);
}

// Returns 0 for a click beside the items and 1 for one that was handled here.
LRESULT CCameraTreePanel::OnTreeClick() {
    CPoint screen;
    const HTREEITEM item = ItemAtCursor(&screen);
    if (item == nullptr)
        return 0;
    // Selecting comes before the download check and the drag, because both ask the logic for the
    // selected camera, the drag through DraggedCamera.
    m_tree.SelectItem(item);
    if (m_logic->IsCameraItem(item) && !IsCameraDownloading(m_logic->GetSelectedCamera()))
        StartDrag();
    return 1;
}

LRESULT CCameraTreePanel::OnTreeRightClick() {
    CPoint screen;
    const HTREEITEM item = ItemAtCursor(&screen);
    if (item == nullptr) {
        m_menus.blank(screen.x, screen.y, this);
        return 1;
    }
    // The item must be selected before its menu opens: the key passed to the menu and the command
    // chosen from it both come from the selection. An item that matches none of the kinds below
    // opens no menu, yet the click still counts as handled.
    m_tree.SelectItem(item);
    CCameraTreeCore& tree = *m_logic;
    if (tree.IsServerItem(item))
        m_menus.server(screen.x, screen.y, this, tree.GetSelectedServer());
    else if (tree.IsGroupItem(item))
        m_menus.group(screen.x, screen.y, this, tree.GetSelectedGroup());
    else if (tree.IsCameraItem(item))
        m_menus.camera(screen.x, screen.y, this, tree.GetSelectedCamera());
    else if (item == tree.m_localRoot)
        m_menus.root(screen.x, screen.y, this);
    else if (tree.IsLocalGroupItem(item))
        m_menus.localGroup(screen.x, screen.y, this, tree.GetSelectedLocalGroup());
    return 1;
}

// A camera being downloaded only has its window activated.
LRESULT CCameraTreePanel::OnTreeDoubleClick() {
    CPoint screen;
    const HTREEITEM item = ItemAtCursor(&screen);
    if (item == nullptr)
        return 0;
    CCameraTreeCore& tree = *m_logic;
    // The key is taken from the item's own data, so this path does not depend on the selection.
    // For the local root the key is not used, and a local group has no branch, so a double click
    // on it plays nothing.
    const auto key = static_cast<uint32_t>(m_tree.GetItemData(item));
    if (tree.IsServerItem(item)) {
        tree.PlayServer(key, true);
    } else if (tree.IsGroupItem(item)) {
        tree.PlayGroup(key, true);
    } else if (tree.IsCameraItem(item)) {
        if (!IsCameraDownloading(key))
            tree.PlayCamera(key, true, false);
        ActivateCameraWindow(key);
    } else if (item == tree.m_localRoot) {
        tree.PlayLocal();
    }
    return 1;
}

// Follows the selection with the active window, in play mode and for camera items alone. Unlike a
// double click, it never starts playback, and it leaves the window of a downloading camera alone.
void CCameraTreePanel::OnTreeSelChanged() {
    const HTREEITEM item = m_tree.GetSelectedItem();
    // The null test has to stand before IsCameraItem, since the tree can have no selected item.
    if (!InPlayMode() || item == nullptr || !m_logic->IsCameraItem(item))
        return;
    const auto camera = static_cast<uint32_t>(m_tree.GetItemData(item));
    if (!IsCameraDownloading(camera))
        ActivateCameraWindow(camera);
}
