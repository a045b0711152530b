/*
 * Turns clicks, drags, menu commands and setting changes in the local-playback panel into calls on
 * the tree helper and the settings. A left or right click sets the tree's selection, and
 * OnTreeCommand later reads that selection back to learn what a menu command is meant for. A new
 * folder list goes from the path dialog into the settings, whose sink calls OnPBLocalPath to pass
 * it to local playback. The tree helper has to exist before the sinks are registered and until
 * they are unregistered, because the handlers use it without a check.
 */
#include "app/dialogs/main/DlgRightPBLocal.h"

#include "app/core/ActiveWindow.h"
#include "app/core/InitializeMan.h"
#include "app/core/PrivateMessages.h"
#include "app/core/TelvaneApp.h"
#include "app/dialogs/media/DlgPathSetting.h"
#include "app/model/playback/IPlaybackLocalMan.h"
#include "app/skin/ui/ContextMenu.h"

namespace {

constexpr int kRightPBLocalTitleId = 2551;
constexpr int kTreeId = 2553;
constexpr int kFoldersId = 2595;
constexpr int kRightPBLocalHideControlsId = 2753;
constexpr UINT kSearchFoldersCommand = 32805;

constexpr UINT_PTR kRefreshTimer = 3478;
constexpr UINT kRefreshPeriod = 1500;
constexpr COLORREF kRightPBLocalWhite = 0xFFFFFF;

}  // namespace

// The base receives the address of m_tree before that member is constructed, so its constructor
// may keep the pointer but must not use the control.
CDlgRightPBLocal::CDlgRightPBLocal(CWnd* parent)
    : CTreePanel(kTemplate, parent,
                 Rules{4, WM_APP_LOCAL_DRAG_QUERY, WM_APP_LOCAL_DROP, kRightPBLocalWhite,
                       &IConfigSettingMan::GetHideControlPBLocal, &IConfigSettingMan::SetHideControlPBLocal},
                 &m_tree),
      m_playback(std::make_unique<CPBLocalHelper>()) {
    m_treeLogic = std::make_unique<CRightPBLocalHelper>(&m_tree);
    zelk::RegisterSink<IPBLocalPathSink>(GetConfigSettingMan(), this);
    zelk::RegisterSink<IHideControlSink>(GetConfigSettingMan(), this);
}

CDlgRightPBLocal::~CDlgRightPBLocal() {
    // The sinks go first, so that no settings event can reach OnPBLocalPath after the tree helper
    // is gone. The window is destroyed last but still in this body, while the member controls
    // exist.
    zelk::UnregisterSink<IPBLocalPathSink>(GetConfigSettingMan(), this);
    zelk::UnregisterSink<IHideControlSink>(GetConfigSettingMan(), this);
    m_treeLogic.reset();
    m_playback.reset();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

void CDlgRightPBLocal::DoDataExchange(CDataExchange* dx) {
    CTreePanel::DoDataExchange(dx);
    DDX_Control(dx, kRightPBLocalHideControlsId, m_hideControls);
    DDX_Control(dx, kRightPBLocalTitleId, m_title);
    DDX_Control(dx, kFoldersId, m_folders);
    DDX_Control(dx, kTreeId, m_tree);
}

BOOL CDlgRightPBLocal::OnInitDialog() {
    CTreePanel::OnInitDialog();
    SkinButton(&m_folders, 4, 1);
    SkinButton(&m_hideControls, 4, 2);
    SkinStatic(&m_title);
    SkinControl(&m_tree);
    m_title.SetTextColor(kRightPBLocalWhite);
    // The event handlers are called directly to take over the present settings. The record folders
    // thus reach local playback before the tree helper's Init runs.
    OnPBLocalPath();
    OnHideControl();
    m_treeLogic->Init();
    FinishInit();
    RefreshWhileShown(kRefreshTimer, kRefreshPeriod);
    return TRUE;
}

void CDlgRightPBLocal::OnTimer(UINT_PTR id) {
    if (id == kRefreshTimer)
        m_treeLogic->RefreshCameraImages();
    CTreePanel::OnTimer(id);
}

void CDlgRightPBLocal::OnPBLocalPath() {
    IConfigSettingMan* config = GetConfigSettingMan();
    IPlaybackLocalMan* records = GetPlaybackLocalMan();
    if (config != nullptr && records != nullptr)
        records->SetRecordPaths(config->GetPBLocalPaths());
    // Runs even when a manager is absent, since it depends on the tree helper alone.
    m_treeLogic->ShowWhereSearched();
}

// The stored list changes only on OK; the settings' event then hands it to local playback.
void CDlgRightPBLocal::OnChooseFolders() {
    IConfigSettingMan* config = GetConfigSettingMan();
    if (config == nullptr)
        return;
    CDlgPathSetting dialog(config->GetPBLocalPaths(), this);
    INT_PTR result = 0;
    if (DoModalDialog(&dialog, &result) && result == IDOK)
        config->SetPBLocalPaths(dialog.GetPaths());
}

void CDlgRightPBLocal::OnHideControl() {
    ShowHideControl(m_hideControls);
}

BOOL CDlgRightPBLocal::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A control's notification carries its window handle in lParam, a menu command carries 0. The
    // folder dialog is reachable both ways: 2595 counts only from the button, 32805 only from a
    // menu.
    const UINT id = LOWORD(wParam);
    if (lParam != 0 && id == kRightPBLocalHideControlsId) {
        OnHideControlButton(m_hideControls);
        return TRUE;
    }
    if ((lParam != 0 && id == kFoldersId) || (lParam == 0 && id == kSearchFoldersCommand)) {
        OnChooseFolders();
        return TRUE;
    }
    if (lParam == 0 && OnTreeCommand(id))
        return TRUE;
    return CTreePanel::OnCommand(wParam, lParam);
}

// Root commands act only on the selected root, camera commands only on a selected camera.
bool CDlgRightPBLocal::OnTreeCommand(UINT id) {
    CRightPBLocalHelper& tree = *m_treeLogic;
    const HTREEITEM selected = m_tree.GetSelectedItem();
    const bool root = selected != nullptr && tree.IsRootItem(selected);
    // Zero stands for no selected camera, and the camera commands below test for it.
    const uint32_t camera = selected != nullptr && tree.IsCameraItem(selected) ? tree.GetSelectedCamera() : 0;
    // A known command returns true even when the selection does not suit it, so it is not offered
    // to the base as well.
    switch (id) {
        case 32817:
            if (root)
                tree.PlayAll();
            return true;
        case 32802:
            if (root)
                tree.AppendAll();
            return true;
        case 32803:
            if (root)
                tree.CloseAll();
            return true;
        case 32804:
            if (root)
                tree.Refresh();
            return true;
        case 32800:
        case 32816:
            if (camera == 0)
                return true;
            if (id == 32800)
                tree.PlayCamera(camera, true, false);
            else
                tree.AppendCamera(camera);
            // The item is looked up by camera again, because a handle taken before the call would
            // not survive a rebuild of the tree.
            if (HTREEITEM item = tree.FindCameraItem(camera))
                m_tree.SelectItem(item);
            ActivateCameraWindow(camera);
            return true;
        case 32801:
            if (camera != 0)
                tree.CloseCamera(camera);
            return true;
        default:
            return false;
    }
}

// Cameras of the local records are never being downloaded: any camera may be dragged.
LRESULT CDlgRightPBLocal::OnTreeClick() {
    CPoint screen;
    const HTREEITEM item = ItemAtCursor(&screen);
    if (item == nullptr)
        return 0;
    // DraggedCamera answers from the selection, so the item must be selected before the drag
    // starts.
    m_tree.SelectItem(item);
    if (m_treeLogic->IsCameraItem(item))
        StartDrag();
    return 1;
}

LRESULT CDlgRightPBLocal::OnTreeRightClick() {
    CPoint screen;
    const HTREEITEM item = ItemAtCursor(&screen);
    if (item == nullptr) {
        ShowLocalPlaybackBlankMenu(screen.x, screen.y, this);
        return 1;
    }
    // The menu's commands act on the selection and not on the cursor position; without this line
    // they would hit the item selected earlier.
    m_tree.SelectItem(item);
    if (m_treeLogic->IsRootItem(item))
        ShowLocalPlaybackRootMenu(screen.x, screen.y, this);
    else if (m_treeLogic->IsCameraItem(item))
        ShowLocalPlaybackCameraMenu(screen.x, screen.y, this, m_treeLogic->GetSelectedCamera());
    return 1;
}

LRESULT CDlgRightPBLocal::OnTreeDoubleClick() {
    CPoint screen;
    const HTREEITEM item = ItemAtCursor(&screen);
    if (item == nullptr)
        return 0;
    if (m_treeLogic->IsRootItem(item)) {
        m_treeLogic->PlayAll();
    } else if (m_treeLogic->IsCameraItem(item)) {
        // A camera item stores its camera number as item data, so the double click needs no
        // selection.
        const auto camera = static_cast<uint32_t>(m_tree.GetItemData(item));
        m_treeLogic->PlayCamera(camera, true, false);
        ActivateCameraWindow(camera);
    }
    return 1;
}

void CDlgRightPBLocal::OnTreeSelChanged() {
    const HTREEITEM item = m_tree.GetSelectedItem();
    // The new item can be null when the selection is cleared, and outside play mode a selection
    // leaves the windows alone.
    if (InPlayMode() && item != nullptr && m_treeLogic->IsCameraItem(item))
        ActivateCameraWindow(static_cast<uint32_t>(m_tree.GetItemData(item)));
}
