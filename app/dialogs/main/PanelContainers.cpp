/*
 * Side and bottom containers that hold one child panel per play mode or tab and show one of them
 * at a time. The base class registers for play mode changes and lays out again when the size
 * really changes; the derived classes create their panels in OnInitDialog and then place them and
 * pick the visible one. The panels of a container share one rectangle, so switching is just
 * showing and hiding. The tabbed container also remembers a tab for each play mode and restores it
 * when that mode returns.
 */
#include "app/dialogs/main/PanelContainers.h"

#include "app/core/InitializeMan.h"
#include "app/dialogs/media/PaneCommands.h"

namespace {

constexpr UINT kRightTemplate = 133;
constexpr UINT kBottomTemplate = 134;
constexpr UINT kRightBottomTemplate = 135;
constexpr int kPTZTab = 2643;
constexpr int kQualityTab = 2644;
constexpr int kBCHSTab = 2645;
constexpr COLORREF kPanelContainersWhite = 0xFFFFFF;

// Gives 0 when there is no manager. No panel or tab case matches 0, so ShowPanelOfMode then hides
// all three panels.
int PlayMode() {
    IPlayModeMan* playMode = GetPlayModeMan();
    return playMode != nullptr ? playMode->GetPlayMode() : 0;
}

// Shows the panel of the current play mode (1, 2, 4) and hides the others.
void ShowPanelOfMode(CWnd* live, CWnd* remote, CWnd* local) {
    const int mode = PlayMode();
    live->ShowWindow(mode == 1 ? SW_SHOW : SW_HIDE);
    remote->ShowWindow(mode == 2 ? SW_SHOW : SW_HIDE);
    local->ShowWindow(mode == 4 ? SW_SHOW : SW_HIDE);
}

// Hidden panels are sized along with the visible one, so a later switch needs no new layout.
void FillWith(const CRect& client, std::initializer_list<CWnd*> panels) {
    for (CWnd* panel : panels)
        panel->MoveWindow(client, TRUE);
}

}  // namespace

// Registration happens before the window exists, so a mode change can arrive early; the OnPlayMode
// overrides test m_hWnd for that reason.
CPanelContainer::CPanelContainer(UINT templateId, CWnd* parent) : CDialogChild(templateId, parent) {
    if (IPlayModeMan* playMode = GetPlayModeMan())
        playMode->zelk::IZelkObservable<IPlayModeSink>::Register(this);
}

CPanelContainer::~CPanelContainer() {
    if (IPlayModeMan* playMode = GetPlayModeMan())
        playMode->zelk::IZelkObservable<IPlayModeSink>::Unregister(this);
}

// Cancelling in a child panel, for example with Escape, must not close just that panel, so the
// base handler is not called and the request goes to the main window.
void CPanelContainer::OnCancel() {
    SendCloseToMainWindow();
}

void CPanelContainer::OnSize(UINT type, int cx, int cy) {
    CDialogChild::OnSize(type, cx, cy);
    CRect client;
    GetClientRect(&client);
    // The layout rectangle counts as empty until the first Layout, which keeps early size messages
    // from moving panels that are not created yet. An empty client area, as when minimized, and an
    // unchanged size are skipped as well.
    if (!client.IsRectEmpty() && !m_layoutRect.IsRectEmpty() &&
        !(client == static_cast<const RECT&>(m_layoutRect)))
        Layout();
}

CDlgRight::CDlgRight(CWnd* parent)
    : CPanelContainer(kRightTemplate, parent),
      m_realtime(std::make_unique<CDlgRightRealtime>(this)),
      m_remote(std::make_unique<CDlgRightPBTele>(this)),
      m_local(std::make_unique<CDlgRightPBLocal>(this)) {}

BOOL CDlgRight::OnInitDialog() {
    CPanelContainer::OnInitDialog();
    m_realtime->Create(138, this);
    m_remote->Create(139, this);
    m_local->Create(140, this);
    // The panels must be created first, since both this call and Layout act on their windows.
    OnPlayMode();
    Layout();
    return TRUE;
}

void CDlgRight::OnPlayMode() {
    if (m_hWnd != nullptr)
        ShowPanelOfMode(m_realtime.get(), m_remote.get(), m_local.get());
}

void CDlgRight::Layout() {
    GetClientRect(&m_layoutRect);
    FillWith(m_layoutRect, {m_realtime.get(), m_remote.get(), m_local.get()});
    Invalidate(FALSE);
}

CDlgBottom::CDlgBottom(CWnd* parent)
    : CPanelContainer(kBottomTemplate, parent),
      m_realtime(std::make_unique<CDlgBottomRealtime>(this)),
      m_remote(std::make_unique<CDlgBottomPBTele>(this)),
      m_local(std::make_unique<CDlgBottomPBLocal>(this)) {}

BOOL CDlgBottom::OnInitDialog() {
    CPanelContainer::OnInitDialog();
    m_realtime->Create(141, this);
    m_remote->Create(142, this);
    m_local->Create(143, this);
    OnPlayMode();
    Layout();
    return TRUE;
}

void CDlgBottom::OnPlayMode() {
    if (m_hWnd != nullptr)
        ShowPanelOfMode(m_realtime.get(), m_remote.get(), m_local.get());
}

// Locks the hidden panels together with the visible one, so that changing the play mode while
// locked does not bring up usable controls.
void CDlgBottom::SetLocked(bool locked) {
    m_realtime->LockControls(locked);
    m_remote->LockControls(locked);
    m_local->LockControls(locked);
}

void CDlgBottom::Layout() {
    GetClientRect(&m_layoutRect);
    FillWith(m_layoutRect, {m_realtime.get(), m_remote.get(), m_local.get()});
    Invalidate(FALSE);
}

CDlgRightBottom::CDlgRightBottom(CWnd* parent)
    : CPanelContainer(kRightBottomTemplate, parent),
      m_ptz(std::make_unique<CDlgPTZ>(this)),
      m_quality(std::make_unique<CDlgQuality>(this)),
      m_bchs(std::make_unique<CDlgBCHS>(this)) {}

void CDlgRightBottom::DoDataExchange(CDataExchange* dx) {
    CPanelContainer::DoDataExchange(dx);
    DDX_Control(dx, kQualityTab, m_qualityButton);
    DDX_Control(dx, kPTZTab, m_ptzButton);
    DDX_Control(dx, kBCHSTab, m_bchsButton);
}

BOOL CDlgRightBottom::OnInitDialog() {
    CPanelContainer::OnInitDialog();
    // The buttons are attached in DoDataExchange, which the base OnInitDialog runs, so skinning
    // them has to come after that call.
    for (CZkButtonST* button : {&m_ptzButton, &m_qualityButton, &m_bchsButton}) {
        SkinButton(button, 4, 2);
        button->SetTextColor(kPanelContainersWhite, 0);
    }
    m_ptz->Create(CDlgPTZ::kTemplate, this);
    m_quality->Create(CDlgQuality::kTemplate, this);
    m_bchs->Create(CDlgBCHS::kTemplate, this);
    Layout();
    OnPlayMode();
    return TRUE;
}

// Tab clicks are fully handled here; other commands go on to the base class.
BOOL CDlgRightBottom::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case kPTZTab:
            OnTab(1);
            return TRUE;
        case kQualityTab:
            OnTab(2);
            return TRUE;
        case kBCHSTab:
            OnTab(3);
            return TRUE;
        default:
            return CPanelContainer::OnCommand(wParam, lParam);
    }
}

void CDlgRightBottom::SelectTab(int tab) {
    // Numbers outside 1 to 3 are ignored and leave the current tab in place. TabPanel would
    // otherwise map them to its default panel.
    if (tab >= 1 && tab <= 3)
        OnTab(tab);
}

CWnd* CDlgRightBottom::TabPanel(int tab) {
    switch (tab) {
        case 1:
            return m_ptz.get();
        case 2:
            return m_quality.get();
        default:
            return m_bchs.get();
    }
}

void CDlgRightBottom::OnTab(int tab) {
    // A click on the current tab ends here, so the panels are not shown and hidden again for
    // nothing.
    if (tab == m_currentTab)
        return;
    m_currentTab = tab;
    m_ptzButton.SetState(tab == 1 ? 1 : 0);
    m_qualityButton.SetState(tab == 2 ? 1 : 0);
    m_bchsButton.SetState(tab == 3 ? 1 : 0);
    for (int t = 1; t <= 3; ++t)
        TabPanel(t)->ShowWindow(t == tab ? SW_SHOW : SW_HIDE);
    // The choice is stored for the current mode only. Picking tab 2 in mode 1 and then switching
    // to mode 4 brings up the tab kept for mode 4, and going back to mode 1 restores 2.
    switch (PlayMode()) {
        case 1:
            m_liveTab = tab;
            break;
        case 2:
            m_remoteTab = tab;
            break;
        case 4:
            m_localTab = tab;
            break;
        default:
            break;
    }
}

void CDlgRightBottom::OnPlayMode() {
    if (m_hWnd == nullptr)
        return;
    int tab = 0;
    // Each mode allows fewer tabs than the one before: all three in mode 1, the second and third
    // in mode 2, only the third in mode 4. Any other mode returns with the buttons and the tab
    // unchanged.
    switch (PlayMode()) {
        case 1:
            m_ptzButton.EnableWindow(TRUE);
            m_qualityButton.EnableWindow(TRUE);
            m_bchsButton.EnableWindow(TRUE);
            tab = m_liveTab;
            break;
        case 2:
            m_ptzButton.EnableWindow(FALSE);
            m_qualityButton.EnableWindow(TRUE);
            m_bchsButton.EnableWindow(TRUE);
            tab = m_remoteTab;
            break;
        case 4:
            m_ptzButton.EnableWindow(FALSE);
            m_qualityButton.EnableWindow(FALSE);
            m_bchsButton.EnableWindow(TRUE);
            tab = m_localTab;
            break;
        default:
            return;
    }
    SelectTab(tab);
}

void CDlgRightBottom::Layout() {
    GetClientRect(&m_layoutRect);
    const int width = m_layoutRect.Width();
    int left = m_layoutRect.left;
    int bottom = m_layoutRect.top;
    CZkButtonST* buttons[] = {&m_ptzButton, &m_qualityButton, &m_bchsButton};
    for (int i = 0; i < 3; ++i) {
        // The pixels left over by the division go to the first buttons, so the row fills the width
        // exactly. A width of 200 gives 66 with 2 left over, so the buttons get 67, 67 and 66.
        const int w = width / 3 + (i < width % 3 ? 1 : 0);
        const CRect r = GetControlRect(buttons[i]);
        // Only the left edge and width change; top and height stay as the button has them, so
        // repeated layouts do not shift the row.
        buttons[i]->MoveWindow(left, r.top, w, r.Height(), TRUE);
        left += w;
        bottom = std::max(bottom, static_cast<int>(r.bottom));
    }
    // The panels begin below the lowest button. With a client area of 200 by 300 and buttons
    // ending at 24, they get the area from 24 down to 300.
    const CRect area(m_layoutRect.left, bottom, m_layoutRect.right, m_layoutRect.bottom);
    FillWith(area, {m_ptz.get(), m_quality.get(), m_bchs.get()});
    Invalidate(FALSE);
}
