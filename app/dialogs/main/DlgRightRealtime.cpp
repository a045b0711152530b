#include "app/dialogs/main/DlgRightRealtime.h"

#include "app/core/ActiveWindow.h"
#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/core/PrivateMessages.h"
#include "app/core/TelvaneApp.h"
#include "app/dialogs/admin/DlgImageUpdate.h"
#include "app/dialogs/main/LocalGroupCommands.h"
#include "app/dialogs/main/PaneCommands.h"
#include "app/dialogs/media/VideoWindowHelper.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/ui/ContextMenu.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "platform/thread.h"

namespace {

constexpr int kSearchCloseId = 2666;
constexpr int kSearchId = 2595;
constexpr int kSearchEditId = 2589;
constexpr int kShowTypeId = 2928;
constexpr int kHideControlsId = 2753;
constexpr int kTitleId = 2551;
constexpr int kOnlineOnlyId = 2594;

constexpr UINT_PTR kSearchTimer = 1;
constexpr UINT kSearchPeriod = 500;
constexpr UINT_PTR kBlinkTimer = 3478;
constexpr UINT kBlinkPeriod = 1500;
constexpr COLORREF kWhite = 0xFFFFFF;

}  // namespace

CDlgRightRealtime::CDlgRightRealtime(CWnd* parent)
    : CTreePanel(kTemplate, parent,
                 Rules{1, WM_APP_LIVE_DRAG_QUERY, WM_APP_LIVE_DROP, kWhite,
                       &IConfigSettingMan::GetHideControl, &IConfigSettingMan::SetHideControl},
                 &m_tree),
      m_searchLogic(this,
                    CTreeSearch::Filter{&IPLaySettingMan::GetRTShowFilter, &IPLaySettingMan::SetRTShowFilter},
                    CTreeSearch::Controls{&m_showType, &m_search, &m_searchClose, &m_searchEdit}),
      m_realTime(std::make_unique<CRealTimeHelper>()) {
    m_treeLogic = std::make_unique<CRightRealTimeHelper>(&m_tree);
    m_tree.SetSink(m_treeLogic.get());
    zelk::RegisterSink<IRTShowTypeSink>(GetPlaySettingMan(), this);
    zelk::RegisterSink<IRTShowFilterSink>(GetPlaySettingMan(), this);
    zelk::RegisterSink<IAlarmPlatEnableSink>(GetConfigSettingMan(), this);
    zelk::RegisterSink<IAlarmMotionEnableSink>(GetConfigSettingMan(), this);
    zelk::RegisterSink<IHideControlSink>(GetConfigSettingMan(), this);
}

CDlgRightRealtime::~CDlgRightRealtime() {
    zelk::UnregisterSink<IRTShowTypeSink>(GetPlaySettingMan(), this);
    zelk::UnregisterSink<IRTShowFilterSink>(GetPlaySettingMan(), this);
    zelk::UnregisterSink<IAlarmPlatEnableSink>(GetConfigSettingMan(), this);
    zelk::UnregisterSink<IAlarmMotionEnableSink>(GetConfigSettingMan(), this);
    zelk::UnregisterSink<IHideControlSink>(GetConfigSettingMan(), this);
    m_tree.SetSink(nullptr);
    m_treeLogic.reset();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

void CDlgRightRealtime::DoDataExchange(CDataExchange* dx) {
    CTreePanel::DoDataExchange(dx);
    DDX_Control(dx, kSearchCloseId, m_searchClose);
    DDX_Control(dx, kSearchId, m_search);
    DDX_Control(dx, kSearchEditId, m_searchEdit);
    DDX_Control(dx, kShowTypeId, m_showType);
    DDX_Control(dx, kHideControlsId, m_hideControls);
    DDX_Control(dx, kTitleId, m_title);
    DDX_Control(dx, kOnlineOnlyId, m_onlineOnly);
    DDX_Control(dx, kTreeId, m_tree);
}

BOOL CDlgRightRealtime::OnInitDialog() {
    CTreePanel::OnInitDialog();
    SkinButton(&m_hideControls, 4, 2);
    for (CZkButtonST* button : {&m_showType, &m_search, &m_searchClose})
        SkinButton(button, 4, 1);
    SkinEdit(&m_searchEdit);
    SkinStatic(&m_title);
    SkinCheckBox(&m_onlineOnly, 4, 2);
    SkinControl(&m_tree);
    m_title.SetTextColor(kWhite);
    m_onlineOnly.ShowWindow(SW_HIDE);
    m_searchEdit.ShowWindow(SW_HIDE);
    m_searchClose.ShowWindow(SW_HIDE);
    m_showType.SetToolTipText(GetLangText(IDS_SHOWCAMERATYPE), TRUE);
    m_searchLogic.Init();

    OnRTShowType();
    OnRTShowFilter();
    m_searchLogic.Leave();
    OnHideControl();
    m_tree.EnableToolTips(TRUE);
    m_treeLogic->Init();

    FinishInit();
    SetTimer(kSearchTimer, kSearchPeriod);
    SetTimer(kBlinkTimer, kBlinkPeriod);
    return TRUE;
}

void CDlgRightRealtime::OnTimer(UINT_PTR id) {
    if (id == kSearchTimer) {
        if (ICameraSearchMan* search = GetCameraSearchMan())
            search->CheckSearchTimeout();
    } else if (id == kBlinkTimer) {
        m_treeLogic->OnBlinkCameras();
        m_treeLogic->OnBlinkServers();
        m_treeLogic->UpdateCameraAlarmSounds();
        m_treeLogic->UpdateServerAlarmSound();
    }
    CTreePanel::OnTimer(id);
}

// --- the filter and hide-controls mirrors ---

void CDlgRightRealtime::OnRTShowType() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    IConfigSettingMan* config = GetConfigSettingMan();
    if (settings == nullptr || m_hWnd == nullptr)
        return;
    int type = settings->GetRTShowType();
    m_onlineOnly.SetCheck(type == 1 ? 1 : 0);
    if (type == 4 && (config == nullptr || (config->GetAlarmMotion() == 0 && config->GetAlarmPlat() == 0)))
        type = 0;
    static const std::wstring* const kCaptions[] = {
        &IDS_ALLCAMERALIST, &IDS_ONLINECAMONLY, &IDS_OFLINECAMONLY, &IDS_DCTIVECAMONLY, &IDS_ALARMCAMONLY};
    const std::wstring& key = type >= 0 && type <= 4 ? *kCaptions[type] : IDS_ALLCAMERALIST;
    m_showType.SetText(GetLangText(key));
}

void CDlgRightRealtime::OnRTShowFilter() {
    m_searchLogic.ShowFilter();
}

void CDlgRightRealtime::OnAlarmPlatEnable() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    if (settings != nullptr && settings->GetRTShowType() == 4)
        OnRTShowType();
}

void CDlgRightRealtime::OnAlarmMotionEnable() {
    OnAlarmPlatEnable();
}

void CDlgRightRealtime::OnHideControl() {
    ShowHideControl(m_hideControls);
}

// --- buttons, edit and menu commands ---

BOOL CDlgRightRealtime::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (lParam != 0) {
        switch (id) {
            case kOnlineOnlyId:
                if (IPLaySettingMan* settings = GetPlaySettingMan())
                    settings->SetRTShowType(m_onlineOnly.m_nCheck == 1 ? 1 : 0);
                return TRUE;
            case kShowTypeId:
                PopUpUnder(&m_showType, &ShowRealtimeFilterMenu);
                return TRUE;
            case kSearchId:
                PopUpUnder(&m_search, &ShowRealtimeSearchMenu);
                return TRUE;
            case kSearchCloseId:
                m_searchLogic.Leave();
                return TRUE;
            case kHideControlsId:
                OnHideControlButton(m_hideControls);
                return TRUE;
            case kSearchEditId:
                if (code == EN_CHANGE)
                    m_searchLogic.OnTextChange();
                return TRUE;
            default:
                return CTreePanel::OnCommand(wParam, lParam);
        }
    }
    if (OnTreeCommand(id))
        return TRUE;
    // The blank-area menu's commands belong to the main window.
    if (HWND main = GetProgramMainWindow()) {
        ::SendMessageW(main, WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return CTreePanel::OnCommand(wParam, lParam);
}

// The firmware update of what the tree has selected: a camera, a server, a group or the local
// servers' root; nothing without a selection.
void CDlgRightRealtime::OnImageUpdate(uint32_t server, uint32_t group, uint32_t camera) {
    const HTREEITEM selected = m_tree.GetSelectedItem();
    if (selected == nullptr)
        return;
    int kind = 0;
    uint32_t key = 0;
    if (camera != 0) {
        key = camera;
    } else if (server != 0) {
        kind = 1;
        key = server;
    } else if (group != 0) {
        kind = 2;
        key = group;
    } else if (selected == m_treeLogic->m_localRoot) {
        kind = 4;
    }
    CDlgImageUpdate dialog(kind, key, nullptr);
    DoModalDialog(&dialog);
}

bool CDlgRightRealtime::OnTreeCommand(UINT id) {
    CRightRealTimeHelper& tree = *m_treeLogic;
    const uint32_t server = tree.GetSelectedServer();
    const uint32_t group = tree.GetSelectedGroup();
    const uint32_t camera = tree.GetSelectedCamera();
    const uint32_t localGroup = tree.GetSelectedLocalGroup();
    IPLaySettingMan* settings = GetPlaySettingMan();
    // Commands on a selected key do nothing without one.
    auto onServer = [server](auto action) {
        if (server != 0)
            action(server);
    };
    auto onGroup = [group](auto action) {
        if (group != 0)
            action(group);
    };
    auto onCamera = [camera](auto action) {
        if (camera != 0)
            action(camera);
    };
    auto onLocalGroup = [localGroup](auto action) {
        if (localGroup != 0)
            action(localGroup);
    };
    switch (id) {
        case 32814:
            onServer([&](uint32_t s) { tree.PlayServer(s, true); });
            return true;
        case 32791:
            onServer([&](uint32_t s) { tree.AppendServer(s); });
            return true;
        case 32792:
            onServer([&](uint32_t s) { tree.ReplaceServer(s); });
            return true;
        case 32793:
            onServer([&](uint32_t s) { tree.CloseServer(s); });
            return true;
        case 32794:
            onServer([&](uint32_t s) { tree.RefreshServer(s); });
            return true;
        case 32795:
            onServer([&](uint32_t s) { tree.LogoutServer(s); });
            return true;
        case 32821:
            onServer([&](uint32_t s) { tree.ShowServerInfo(s); });
            return true;
        case 32847:
            onServer([&](uint32_t s) { tree.AddAutoLogin(s); });
            return true;
        case 32848:
            onServer([&](uint32_t s) { tree.RemoveAutoLogin(s); });
            return true;
        case 32815:
            onGroup([&](uint32_t g) { tree.PlayGroup(g, true); });
            return true;
        case 32797:
            onGroup([&](uint32_t g) { tree.AppendGroup(g); });
            return true;
        case 32798:
            onGroup([&](uint32_t g) { tree.ReplaceGroup(g); });
            return true;
        case 32799:
            onGroup([&](uint32_t g) { tree.CloseGroup(g); });
            return true;
        case 32800:
            OnCameraPlayCommand(false);
            return true;
        case 32816:
            OnCameraPlayCommand(true);
            return true;
        case 32801:
            onCamera([&](uint32_t c) { tree.CloseCamera(c); });
            return true;
        case 40073:
            onCamera([&](uint32_t c) { tree.LogoutLocalCamera(c); });
            return true;
        case 32813:
            onCamera([&](uint32_t c) { tree.ShowCameraInfo(c); });
            return true;
        case 40111:
            onCamera([&](uint32_t c) { tree.ShowCameraDebugInfo(c); });
            return true;
        case 40076:
            MoveCameraToLocalGroup(this, *m_treeLogic);
            return true;
        case 32825:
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
        case 32829:
            OnLocalServerRefresh();
            return true;
        case 32830:
            tree.LogoutLocal();
            return true;
        case 40075:
            AppendLocalGroup(this);
            return true;
        case 40077:
            onLocalGroup([&](uint32_t g) { tree.PlayLocalGroup(g, true); });
            return true;
        case 40078:
            onLocalGroup([&](uint32_t g) { tree.AppendLocalGroup(g); });
            return true;
        case 40079:
            onLocalGroup([&](uint32_t g) { tree.ReplaceLocalGroup(g); });
            return true;
        case 40080:
            onLocalGroup([&](uint32_t g) { tree.CloseLocalGroup(g); });
            return true;
        case 40081:
            RemoveLocalGroup(this, *m_treeLogic);
            return true;
        case 40082:
            RenameLocalGroup(this, *m_treeLogic);
            return true;
        case 32832:
            OnImageUpdate(server, group, camera);
            return true;
        case 40083:
        case 40084:
        case 40085:
        case 40095:
        case 40100:
            if (settings != nullptr)
                settings->SetRTShowType(id == 40083   ? 0
                                        : id == 40084 ? 1
                                        : id == 40085 ? 2
                                        : id == 40095 ? 3
                                                      : 4);
            return true;
        case 40089:
        case 40090:
            m_searchLogic.Enter(id == 40089 ? 0 : 1);
            return true;
        case 40093:
            m_searchLogic.Clear();
            return true;
        default:
            return false;
    }
}

void CDlgRightRealtime::OnCameraPlayCommand(bool append) {
    const uint32_t camera = m_treeLogic->GetSelectedCamera();
    if (camera == 0 || IsCameraDownloading(camera))
        return;
    if (append)
        m_treeLogic->AppendCamera(camera);
    else
        m_treeLogic->PlayCamera(camera, true, false);
    ActivateCameraWindow(camera);
}

void CDlgRightRealtime::OnLocalServerRefresh() {
    ICameraSearchMan* search = GetCameraSearchMan();
    if (search != nullptr && search->GetSearchEnabled()) {
        search->StopSearch();
        search->StartSearch();
    }
}

// --- the tree's gestures ---

BOOL CDlgRightRealtime::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr || header->idFrom != kTreeId)
        return CTreePanel::OnNotify(wParam, lParam, result);
    switch (header->code) {
        case NM_CLICK:
            *result = OnTreeClick();
            return TRUE;
        case NM_RCLICK:
            *result = OnTreeRightClick();
            return TRUE;
        case NM_DBLCLK:
            *result = OnTreeDoubleClick();
            return TRUE;
        case TVN_SELCHANGED:
            *result = OnTreeSelChanged();
            return TRUE;
        default:
            return CTreePanel::OnNotify(wParam, lParam, result);
    }
}

LRESULT CDlgRightRealtime::OnTreeClick() {
    CPoint screen;
    const HTREEITEM item = ItemAtCursor(&screen);
    if (item == nullptr)
        return 0;
    m_tree.SelectItem(item);
    if (m_treeLogic->IsCameraItem(item) && !IsCameraDownloading(m_treeLogic->GetSelectedCamera())) {
        StartDrag();
    }
    return 1;
}

LRESULT CDlgRightRealtime::OnTreeRightClick() {
    CPoint screen;
    const HTREEITEM item = ItemAtCursor(&screen);
    if (item == nullptr) {
        ShowRealtimeBlankMenu(screen.x, screen.y, this);
        return 1;
    }
    m_tree.SelectItem(item);
    CRightRealTimeHelper& tree = *m_treeLogic;
    if (tree.IsServerItem(item))
        ShowRealtimeServerItemMenu(screen.x, screen.y, this, tree.GetSelectedServer());
    else if (tree.IsGroupItem(item))
        ShowRealtimeGroupItemMenu(screen.x, screen.y, this, tree.GetSelectedGroup());
    else if (tree.IsCameraItem(item))
        ShowRealtimeCameraItemMenu(screen.x, screen.y, this, tree.GetSelectedCamera());
    else if (item == tree.m_localRoot)
        ShowRealtimeRootMenu(screen.x, screen.y, this);
    else if (tree.IsLocalGroupItem(item))
        ShowRealtimeGroupMenu(screen.x, screen.y, this, tree.GetSelectedLocalGroup());
    return 1;
}

LRESULT CDlgRightRealtime::OnTreeDoubleClick() {
    CPoint screen;
    const HTREEITEM item = ItemAtCursor(&screen);
    if (item == nullptr)
        return 0;
    CRightRealTimeHelper& tree = *m_treeLogic;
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

LRESULT CDlgRightRealtime::OnTreeSelChanged() {
    IPlayModeMan* playMode = GetPlayModeMan();
    const HTREEITEM item = m_tree.GetSelectedItem();
    if (playMode == nullptr || playMode->GetPlayMode() != 1 || item == nullptr ||
        !m_treeLogic->IsCameraItem(item))
        return 0;
    const auto camera = static_cast<uint32_t>(m_tree.GetItemData(item));
    if (!IsCameraDownloading(camera))
        ActivateCameraWindow(camera);
    return 0;
}
