/*
 * Drives the remote-playback panel, with the play settings as the one place where the show type
 * and recording source are kept. Buttons and menu commands write a setting, and the matching sink
 * handler then reads it back and updates the controls. Commands from controls and from menus part
 * in OnCommand; the menu ones go through OnTreeCommand, which applies them to the selected server,
 * group or camera. The tree helper is owned here but also lent to the base class, so it must be
 * handed over after its creation and withdrawn before its end.
 */
#include "app/dialogs/main/DlgRightPBTele.h"

#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/core/PrivateMessages.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/servers/ILocalServerMan.h"
#include "app/skin/ui/ContextMenu.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"

namespace {

constexpr int kRightPBTeleSearchId = 2595;
constexpr int kValidOnlyId = 2596;
constexpr int kShowTypeId = 2930;
// The source buttons and the source codes they choose.
constexpr int kSourceIds[5] = {2707, 2708, 2885, 2709, 2710};
// Both arrays and m_sources run in parallel: button 2885 at index 2 chooses code 8. A further
// source needs an entry in each of them, and the loops' count of 5 raised.
constexpr int kSourceCodes[5] = {2, 4, 8, 5, 6};

constexpr UINT_PTR kBlinkTimer = 3478;
constexpr UINT kBlinkPeriod = 1500;
constexpr COLORREF kRed = RGB(255, 0, 0);

}  // namespace

CDlgRightPBTele::CDlgRightPBTele(CWnd* parent)
    : CCameraTreePanel(
          kTemplate, parent,
          Rules{2, WM_APP_REMOTE_DRAG_QUERY, WM_APP_REMOTE_DROP, kRed,
                &IConfigSettingMan::GetHideControlPBTele, &IConfigSettingMan::SetHideControlPBTele},
          Menus{&ShowPlaybackBlankMenu, &ShowPlaybackServerItemMenu, &ShowPlaybackGroupItemMenu,
                &ShowPlaybackCameraItemMenu, &ShowPlaybackRootMenu, &ShowPlaybackGroupMenu},
          Ids{kShowTypeId, kValidOnlyId},
          CTreeSearch::Filter{&IPLaySettingMan::GetPBShowFilter, &IPLaySettingMan::SetPBShowFilter}),
      m_playback(std::make_unique<CPlaybackHelper>()),
      m_downloads(std::make_unique<CPBDownHelper>()) {
    // Created ahead of the registrations, so the base and the handlers have a tree helper when the
    // first event comes.
    m_treeLogic = std::make_unique<CRightPlaybackHelper>(&m_tree);
    SetTreeLogic(m_treeLogic.get());
    zelk::RegisterSink<IPBShowTypeSink>(GetPlaySettingMan(), this);
    zelk::RegisterSink<IPBShowFilterSink>(GetPlaySettingMan(), this);
    zelk::RegisterSink<IPBPlaySourceSink>(GetPlaySettingMan(), this);
    zelk::RegisterSink<IHideControlSink>(GetConfigSettingMan(), this);
}

CDlgRightPBTele::~CDlgRightPBTele() {
    zelk::UnregisterSink<IPBShowTypeSink>(GetPlaySettingMan(), this);
    zelk::UnregisterSink<IPBShowFilterSink>(GetPlaySettingMan(), this);
    zelk::UnregisterSink<IPBPlaySourceSink>(GetPlaySettingMan(), this);
    zelk::UnregisterSink<IHideControlSink>(GetConfigSettingMan(), this);
    // The base holds only a plain pointer, which is cleared before the owner deletes the object,
    // so that it never dangles.
    SetTreeLogic(nullptr);
    m_treeLogic.reset();
    m_playback.reset();
    m_downloads.reset();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

void CDlgRightPBTele::DoDataExchange(CDataExchange* dx) {
    CCameraTreePanel::DoDataExchange(dx);
    DDX_ControlRow(dx, kSourceIds, m_sources);
}

BOOL CDlgRightPBTele::OnInitDialog() {
    CCameraTreePanel::OnInitDialog();
    for (CZkButtonST& button : m_sources)
        SkinButton(&button, 4, 2);

    // The sink handlers are called directly here to bring the new controls to the stored settings.
    OnPBShowType();
    OnPBPlaySource();
    OnPBShowFilter();
    m_searchLogic.Leave();
    OnHideControl();
    m_tree.EnableToolTips(TRUE);
    m_treeLogic->Init();
    FinishInit();
    RefreshWhileShown(kBlinkTimer, kBlinkPeriod);
    return TRUE;
}

void CDlgRightPBTele::OnTimer(UINT_PTR id) {
    if (id == kBlinkTimer) {
        m_treeLogic->RefreshCameraImages();
        m_treeLogic->BlinkServerImages();
    }
    CCameraTreePanel::OnTimer(id);
}

// --- the settings mirrors ---

void CDlgRightPBTele::OnPBShowType() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    // The sinks are registered in the constructor, before the window exists, so an event can
    // arrive while there are no controls to update. OnInitDialog catches up later.
    if (settings == nullptr || m_hWnd == nullptr)
        return;
    const int type = settings->GetPBShowType();
    // The box can express only types 0 and 1. With type 2 it is clear and the caption tells the
    // difference; ticking it then stores 1, and clearing it stores 0.
    m_showOnly.SetCheck(type == 1 ? 1 : 0);
    const std::wstring& key = type == 1   ? IDS_ACTIVECAMONLY
                              : type == 2 ? IDS_DCTIVECAMONLY
                                          : IDS_ALLCAMERALIST;
    m_showType.SetText(GetLangText(key));
}

void CDlgRightPBTele::OnPBShowFilter() {
    m_searchLogic.ShowFilter();
}

void CDlgRightPBTele::OnPBPlaySource() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    if (settings == nullptr || m_hWnd == nullptr)
        return;
    // The buttons act as one group: the one whose code equals the setting is lit, and a code
    // outside the table leaves them all unlit.
    const uint32_t source = settings->GetPBPlaySource();
    for (int i = 0; i < 5; ++i)
        m_sources[i].SetState(source == uint32_t(kSourceCodes[i]) ? 1 : 0);
}

void CDlgRightPBTele::OnHideControl() {
    ShowHideControl(m_hideControls);
}

// --- buttons, edit and menu commands ---

BOOL CDlgRightPBTele::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    IPLaySettingMan* settings = GetPlaySettingMan();
    // A nonzero lParam marks a control's notification. Control ids and menu ids are looked up
    // separately for that reason.
    if (lParam != 0) {
        // The controls handled by the base class are tried first; the notification code is passed
        // too, since an edit box reports several events under one id.
        if (OnSharedControl(id, HIWORD(wParam)))
            return TRUE;
        for (int i = 0; i < 5; ++i) {
            if (int(id) == kSourceIds[i]) {
                // Only the setting changes here; the button lights up when the sink calls
                // OnPBPlaySource.
                if (settings != nullptr)
                    settings->SetPBPlaySource(kSourceCodes[i]);
                return TRUE;
            }
        }
        switch (id) {
            case kValidOnlyId:
                if (settings != nullptr)
                    settings->SetPBShowType(m_showOnly.m_nCheck == 1 ? 1 : 0);
                return TRUE;
            case kShowTypeId:
                PopUpUnder(&m_showType, &ShowPlaybackFilterMenu);
                return TRUE;
            case kRightPBTeleSearchId:
                PopUpUnder(&m_search, &ShowPlaybackSearchMenu);
                return TRUE;
            default:
                return CCameraTreePanel::OnCommand(wParam, lParam);
        }
    }
    if (OnTreeCommand(id))
        return TRUE;
    return CCameraTreePanel::OnCommand(wParam, lParam);
}

bool CDlgRightPBTele::OnTreeCommand(UINT id) {
    CRightPlaybackHelper& tree = *m_treeLogic;
    // Zero means that nothing of that kind is selected. The commands check the value they need and
    // still count as handled when it is zero.
    const uint32_t server = tree.GetSelectedServer();
    const uint32_t group = tree.GetSelectedGroup();
    const uint32_t camera = tree.GetSelectedCamera();
    const uint32_t localGroup = tree.GetSelectedLocalGroup();
    IPLaySettingMan* settings = GetPlaySettingMan();
    IVideoCameraMan* windows = GetVideoCameraMan();
    switch (id) {
        case 40099:
            if (server != 0)
                tree.DownloadServer(server);
            return true;
        case 40096:
            if (group != 0)
                tree.DownloadGroup(group);
            return true;
        case 40098:
            if (localGroup != 0)
                tree.DownloadLocalGroup(localGroup);
            return true;
        case 40097:
            tree.DownloadLocalTree();
            return true;
        case 32812:
            // Only a camera shown in no window is downloaded.
            if (camera != 0 && windows != nullptr && windows->GetIndex(camera) < 0)
                tree.DownloadCamera(camera);
            return true;
        case 32801:
            // A camera being downloaded keeps its window.
            if (camera != 0 && !IsCameraDownloading(camera))
                tree.CloseCamera(camera);
            return true;
        case 32829:
            tree.RefreshLocal();
            return true;
        case 32837:
        case 32845:
            // One routine serves both commands: 32837 adds the logins, 32845 removes them.
            SetLocalAutoLogins(id == 32837);
            return true;
        case 40086:
        case 40087:
        case 40088:
            // The three ids are consecutive and in the order of the show types, so 40088 gives 2.
            // Renumbering them would break the subtraction.
            if (settings != nullptr)
                settings->SetPBShowType(int(id) - 40086);
            return true;
        case 40091:
        case 40092:
            // The argument picks the search mode, 0 for 40091 and 1 for 40092.
            m_searchLogic.Enter(id == 40091 ? 0 : 1);
            return true;
        case 40094:
            m_searchLogic.Clear();
            return true;
        default:
            return OnSharedTreeCommand(id);
    }
}

void CDlgRightPBTele::SetLocalAutoLogins(bool add) {
    ILocalServerMan* locals = GetLocalServerMan();
    if (locals == nullptr)
        return;
    // Server number 0 ends the walk, and also means an empty list when it comes first.
    for (uint32_t server = locals->GetFirstLocalServer(); server != 0;
         server = locals->GetNextLocalServer(server)) {
        // Servers already in the wanted state are passed over, so adding makes no second entry and
        // removing touches only stored ones.
        const bool stored = FindServerSettingOfServer(server) != 0;
        if (add && !stored)
            m_treeLogic->AddAutoLogin(server);
        else if (!add && stored)
            m_treeLogic->RemoveAutoLogin(server);
    }
}
