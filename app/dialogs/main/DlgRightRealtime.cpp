/*
 * Drives the live-view panel: the camera tree, its show-type filter and name search, and the
 * periodic work for blinking, alarm sounds and the camera search. Controls and menus write the
 * play settings, and the sink handlers bring the check box and caption in line with them. The
 * alarm settings feed the same caption, because the alarm-only filter is named there only while an
 * alarm kind is enabled. Menu commands are tried on the tree first and otherwise passed to the
 * main window. The tree helper must be in place before the sinks are registered, and the base's
 * pointer to it is cleared before it is deleted.
 */
#include "app/dialogs/main/DlgRightRealtime.h"

#include "app/core/ActiveWindow.h"
#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/core/PrivateMessages.h"
#include "app/core/TelvaneApp.h"
#include "app/dialogs/admin/DlgImageUpdate.h"
#include "app/dialogs/main/LocalGroupCommands.h"
#include "app/dialogs/media/PaneCommands.h"
#include "app/dialogs/media/VideoWindowHelper.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/ui/ContextMenu.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "platform/thread.h"

namespace {

constexpr int kRightRealtimeSearchId = 2595;
constexpr int kRightRealtimeShowTypeId = 2928;
constexpr int kOnlineOnlyId = 2594;

constexpr UINT_PTR kSearchTimer = 1;
constexpr UINT kSearchPeriod = 500;
constexpr UINT_PTR kRightRealtimeBlinkTimer = 3478;
constexpr UINT kRightRealtimeBlinkPeriod = 1500;
constexpr COLORREF kRightRealtimeWhite = 0xFFFFFF;

}  // namespace

CDlgRightRealtime::CDlgRightRealtime(CWnd* parent)
    : CCameraTreePanel(
          kTemplate, parent,
          Rules{1, WM_APP_LIVE_DRAG_QUERY, WM_APP_LIVE_DROP, kRightRealtimeWhite,
                &IConfigSettingMan::GetHideControl, &IConfigSettingMan::SetHideControl},
          Menus{&ShowRealtimeBlankMenu, &ShowRealtimeServerItemMenu, &ShowRealtimeGroupItemMenu,
                &ShowRealtimeCameraItemMenu, &ShowRealtimeRootMenu, &ShowRealtimeGroupMenu},
          Ids{kRightRealtimeShowTypeId, kOnlineOnlyId},
          CTreeSearch::Filter{&IPLaySettingMan::GetRTShowFilter, &IPLaySettingMan::SetRTShowFilter}),
      m_realTime(std::make_unique<CRealTimeHelper>()) {
    m_treeLogic = std::make_unique<CRightRealTimeHelper>(&m_tree);
    SetTreeLogic(m_treeLogic.get());
    zelk::RegisterSink<IRTShowTypeSink>(GetPlaySettingMan(), this);
    zelk::RegisterSink<IRTShowFilterSink>(GetPlaySettingMan(), this);
    zelk::RegisterSink<IAlarmPlatEnableSink>(GetConfigSettingMan(), this);
    zelk::RegisterSink<IAlarmMotionEnableSink>(GetConfigSettingMan(), this);
    zelk::RegisterSink<IHideControlSink>(GetConfigSettingMan(), this);
}

CDlgRightRealtime::~CDlgRightRealtime() {
    // Unregistering comes first so that no event reaches a half-destroyed panel. m_realTime is not
    // reset here and therefore outlives the window, going with the other members after this body.
    zelk::UnregisterSink<IRTShowTypeSink>(GetPlaySettingMan(), this);
    zelk::UnregisterSink<IRTShowFilterSink>(GetPlaySettingMan(), this);
    zelk::UnregisterSink<IAlarmPlatEnableSink>(GetConfigSettingMan(), this);
    zelk::UnregisterSink<IAlarmMotionEnableSink>(GetConfigSettingMan(), this);
    zelk::UnregisterSink<IHideControlSink>(GetConfigSettingMan(), this);
    SetTreeLogic(nullptr);
    m_treeLogic.reset();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CDlgRightRealtime::OnInitDialog() {
    CCameraTreePanel::OnInitDialog();

    // Called directly so the controls start from the stored settings and do not wait for the first
    // change.
    OnRTShowType();
    OnRTShowFilter();
    m_searchLogic.Leave();
    OnHideControl();
    m_tree.EnableToolTips(TRUE);
    m_treeLogic->Init();

    FinishInit();
    // Plain timers keep running while the panel is hidden, so the search timeout and the alarm
    // sounds are still attended to. At 500 ms a timeout is noticed about half a second late at
    // most.
    SetTimer(kSearchTimer, kSearchPeriod);
    SetTimer(kRightRealtimeBlinkTimer, kRightRealtimeBlinkPeriod);
    return TRUE;
}

void CDlgRightRealtime::OnTimer(UINT_PTR id) {
    if (id == kSearchTimer) {
        if (ICameraSearchMan* search = GetCameraSearchMan())
            search->CheckSearchTimeout();
    } else if (id == kRightRealtimeBlinkTimer) {
        // The images and the sounds share the 1500 ms beat.
        m_treeLogic->OnBlinkCameras();
        m_treeLogic->OnBlinkServers();
        m_treeLogic->UpdateCameraAlarmSounds();
        m_treeLogic->UpdateServerAlarmSound();
    }
    CCameraTreePanel::OnTimer(id);
}

// --- the filter and hide-controls mirrors ---

void CDlgRightRealtime::OnRTShowType() {
    IPLaySettingMan* settings = GetPlaySettingMan();
    IConfigSettingMan* config = GetConfigSettingMan();
    // An event can come before the window is created, as the sinks are registered in the
    // constructor.
    if (settings == nullptr || m_hWnd == nullptr)
        return;
    int type = settings->GetRTShowType();
    m_showOnly.SetCheck(type == 1 ? 1 : 0);
    // With neither alarm kind enabled, or no settings to ask, type 4 is captioned as the full
    // list. Only the local copy changes: the stored type remains 4, and the alarm caption returns
    // once motion or platform alarms are switched on.
    if (type == 4 && (config == nullptr || (config->GetAlarmMotion() == 0 && config->GetAlarmPlat() == 0)))
        type = 0;
    // The show type is the index, so the order is fixed: 0 is the full list and 4 the alarm
    // cameras. A value outside 0 to 4 falls back to the full list's caption.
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
    // Type 4 is the one caption that depends on the alarm settings; for the others there is
    // nothing to redo.
    if (settings != nullptr && settings->GetRTShowType() == 4)
        OnRTShowType();
}

void CDlgRightRealtime::OnAlarmMotionEnable() {
    // The caption weighs both alarm settings together, so either change needs the same update.
    OnAlarmPlatEnable();
}

void CDlgRightRealtime::OnHideControl() {
    ShowHideControl(m_hideControls);
}

// --- buttons, edit and menu commands ---

BOOL CDlgRightRealtime::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (lParam != 0) {
        if (OnSharedControl(id, HIWORD(wParam)))
            return TRUE;
        switch (id) {
            case kOnlineOnlyId:
                // The box stores 1 or 0, so using it also leaves types 2 to 4, which come only
                // from the menu.
                if (IPLaySettingMan* settings = GetPlaySettingMan())
                    settings->SetRTShowType(m_showOnly.m_nCheck == 1 ? 1 : 0);
                return TRUE;
            case kRightRealtimeShowTypeId:
                PopUpUnder(&m_showType, &ShowRealtimeFilterMenu);
                return TRUE;
            case kRightRealtimeSearchId:
                PopUpUnder(&m_search, &ShowRealtimeSearchMenu);
                return TRUE;
            default:
                return CCameraTreePanel::OnCommand(wParam, lParam);
        }
    }
    // The tree must be asked first, since whatever it declines is sent to the main window and
    // reported as handled. The base gets a menu command only when there is no main window.
    if (OnTreeCommand(id))
        return TRUE;
    // The blank-area menu's commands belong to the main window.
    if (HWND main = GetProgramMainWindow()) {
        ::SendMessageW(main, WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return CCameraTreePanel::OnCommand(wParam, lParam);
}

// The firmware update of what the tree has selected: a camera, a server, a group or the local
// servers' root; nothing without a selection.
void CDlgRightRealtime::OnImageUpdate(uint32_t server, uint32_t group, uint32_t camera) {
    const HTREEITEM selected = m_tree.GetSelectedItem();
    if (selected == nullptr)
        return;
    // kind says what key refers to: 0 a camera, 1 a server, 2 a group, 4 the local servers' root,
    // which has no key. The tests run from the narrowest choice outwards, so a camera wins over a
    // server given with it.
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
    // The shared commands are tried before the panel's own, so an id known to both would be taken
    // by the base.
    if (OnSharedTreeCommand(id))
        return true;
    const uint32_t camera = m_treeLogic->GetSelectedCamera();
    IPLaySettingMan* settings = GetPlaySettingMan();
    switch (id) {
        case 40111:
            if (camera != 0)
                m_treeLogic->ShowCameraDebugInfo(camera);
            return true;
        case 32829:
            OnLocalServerRefresh();
            return true;
        case 32832:
            OnImageUpdate(m_treeLogic->GetSelectedServer(), m_treeLogic->GetSelectedGroup(), camera);
            return true;
        case 40083:
        case 40084:
        case 40085:
        case 40095:
        case 40100:
            // These ids are not consecutive, so each is mapped by hand: 40085 gives 2, but 40095
            // gives 3 and 40100 gives 4.
            if (settings != nullptr)
                settings->SetRTShowType(id == 40083   ? 0
                                        : id == 40084 ? 1
                                        : id == 40085 ? 2
                                        : id == 40095 ? 3
                                                      : 4);
            return true;
        case 40089:
        case 40090:
            // The argument picks the search mode, 0 for 40089 and 1 for 40090.
            m_searchLogic.Enter(id == 40089 ? 0 : 1);
            return true;
        case 40093:
            m_searchLogic.Clear();
            return true;
        default:
            return false;
    }
}

void CDlgRightRealtime::OnLocalServerRefresh() {
    ICameraSearchMan* search = GetCameraSearchMan();
    // A refresh restarts the search only where searching is enabled; it does not switch a disabled
    // search on. The setting is read before the stop, so stopping cannot influence the decision.
    if (search != nullptr && search->GetSearchEnabled()) {
        search->StopSearch();
        search->StartSearch();
    }
}
