/*
 * Runs the main window: it creates the panes and the windows that host the video, keeps them laid
 * out, and turns buttons, menu items, system commands and hot keys into actions. OnInitDialog sets
 * the order of the start, from child windows through layout, server logins and the startup preset
 * to the posted messages that size, unlock or fill the screen. Most actions meet in OnCommand,
 * which hot keys reach by sending the same command as the menu. LayoutPanels moves the panes by
 * the change since the rectangle it last laid out, so that rectangle must stay in step with the
 * window. Changes of play mode and of the control-hiding settings arrive as notifications, for
 * which the constructor registers and the destructor unregisters.
 */
#include "app/dialogs/main/TelvaneDlg.h"

#include "app/core/InitializeMan.h"
#include "app/core/LangID.h"
#include "app/core/PrivateMessages.h"
#include "app/core/TelvaneApp.h"
#include "app/dialogs/main/DlgSystemSetting.h"
#include "app/core/ActiveWindow.h"
#include "app/core/VideoRoads.h"
#include "app/dialogs/admin/DlgAutoLogin.h"
#include "app/dialogs/admin/DlgCameraSearch.h"
#include "app/dialogs/admin/DlgHotKey.h"
#include "app/dialogs/admin/DlgImageUpdate.h"
#include "app/dialogs/admin/DlgConnectSetting.h"
#include "app/dialogs/admin/DlgDebugPrint.h"
#include "app/dialogs/admin/DlgLogin.h"
#include "app/dialogs/admin/DlgMediaStat.h"
#include "app/dialogs/admin/DlgTmalCtl.h"
#include "app/dialogs/admin/DlgPTZPos.h"
#include "app/dialogs/admin/DlgPrivateSetting.h"
#include "app/dialogs/admin/LocalSettings.h"
#include "app/dialogs/admin/UserDialogs.h"
#include "app/dialogs/main/CloseButton.h"
#include "app/dialogs/media/RefreshHelper.h"
#include "app/dialogs/main/DlgAbout.h"
#include "app/dialogs/main/DlgScreen.h"
#include "app/dialogs/main/DlgSelLang.h"
#include "app/skin/ui/ContextMenu.h"
#include "app/dialogs/main/DlgFullScreen.h"
#include "app/dialogs/main/DlgSingleton.h"
#include "app/dialogs/main/DlgVideo.h"
#include "app/skin/SkinPicture.h"
#include "app/dialogs/media/DlgAVIConvert.h"
#include "app/dialogs/media/DlgDownloadManage.h"
#include "app/dialogs/media/DlgPresetLayout.h"
#include "app/dialogs/media/DlgRecordSearch.h"
#include "app/dialogs/main/PanelContainers.h"
#include "app/model/live/IPelcoPTZCtlMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/servers/IServerSettingMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "base/TextConv.h"
#include "platform/dynlib.h"
#include "platform/serial.h"
#include "platform/ui/menu.h"

namespace {

constexpr UINT kTelvaneDlgTemplateId = 102;
constexpr UINT kIconId = 300;
constexpr COLORREF kTelvaneDlgWhite = 0xFFFFFF;

// The buttons in member order, with their skin pictures (columns x rows).
struct ButtonInfo {
    int id;
    int columns;
    int rows;
};
// The position in this table is also the index into m_buttons, both when the controls are bound
// and when they are skinned. A new button needs its place here, in the member array and in the
// loops that count to 13.
constexpr ButtonInfo kButtons[13] = {{2848, 4, 1}, {2847, 4, 1}, {2846, 4, 1}, {2501, 4, 2}, {2502, 4, 2},
                                     {2503, 4, 2}, {2504, 4, 2}, {2505, 4, 2}, {2506, 4, 1}, {2508, 4, 1},
                                     {2507, 4, 1}, {2509, 4, 1}, {2510, 4, 1}};
constexpr int kLogin = 2501;
constexpr int kLive = 2502;
constexpr int kRemote = 2503;
constexpr int kLocal = 2504;
constexpr int kConfig = 2505;
constexpr int kAbout = 2506;
constexpr int kMinimize = 2507;
constexpr int kMaximize = 2508;
constexpr int kRestore = 2509;
constexpr int kLock = 2846;
constexpr int kUnlock = 2847;
constexpr int kLanguage = 2848;
// Buttons anchored to the right edge.
constexpr int kRightButtons[] = {kAbout,         kMinimize, kMaximize, kRestore,
                                 kCloseButtonId, kLock,     kUnlock,   kLanguage};

constexpr UINT kSysAbout = 16;
constexpr UINT kSysMoveScreen = 17;
constexpr int kCmdAVIConvert = 32785;
constexpr int kCmdRecordSearch = 32786;
constexpr int kCmdDownloadManage = 32818;
constexpr int kCmdPresetLayout = 32850;
constexpr int kCmdLogin = 32796;
constexpr int kCmdLogoutAll = 32839;
constexpr int kCmdClearHandleMaps = 40006;
constexpr int kCmdUserConfig = 40001;
constexpr int kCmdLocalSetting = 32784;
constexpr int kCmdHotKey = 32844;
constexpr int kCmdAutoLogin = 32787;
constexpr int kCmdImageUpdate = 32832;
constexpr int kCmdCameraSearch = 32824;

// The Config-menu command each hot-key type (1 to 9) runs.
constexpr int kHotKeyCommands[10] = {0,
                                     kCmdLogin,
                                     kCmdLocalSetting,
                                     kCmdAutoLogin,
                                     kCmdCameraSearch,
                                     kCmdDownloadManage,
                                     kCmdImageUpdate,
                                     kCmdHotKey,
                                     kCmdAVIConvert,
                                     kCmdRecordSearch};
constexpr int kCmdPrivateSetting = 32823;
constexpr int kCmdDebugPrint = 32831;
constexpr int kCmdConnectSetting = 32836;
constexpr int kCmdPTZPos = 40074;
constexpr int kCmdMediaStat = 32822;
constexpr int kCmdTmalCtl = 40106;

constexpr wchar_t kSingletonCaption[] = L"Optivra-11-Singleton-Window-2011-05-19-Dorvel";

std::wstring Title() {
    ITelvaneMan* telvane = GetTelvaneMan();
    return telvane != nullptr ? telvane->GetTitle() : std::wstring();
}

// 1 is live view, 2 remote and 4 local playback, as the three mode buttons set them. Without a
// manager the answer is 0, which matches no mode.
int TelvanePlayMode() {
    IPlayModeMan* playMode = GetPlayModeMan();
    return playMode != nullptr ? playMode->GetPlayMode() : 0;
}

// Hot-key types 1 to 5 and 7 to 9 always act, 6 (firmware update) only in live view.
bool IsHotKeyTypeAllowed(int type) {
    // The range test below also protects the lookup in kHotKeyCommands, which has ten entries, 0
    // to 9.
    if (type == 6)
        return TelvanePlayMode() == 1;
    return type >= 1 && type <= 9;
}

}  // namespace

// The panes are made here as objects only; their windows follow in CreateChildren. Notifications
// can therefore arrive before there is a window, which OnHideControl allows for.
CTelvaneDlg::CTelvaneDlg(CWnd* parent)
    : CDialogPopup(kTelvaneDlgTemplateId, parent),
      m_right(std::make_unique<CDlgRight>(this)),
      m_bottom(std::make_unique<CDlgBottom>(this)),
      m_rightBottom(std::make_unique<CDlgRightBottom>(this)),
      m_video(std::make_unique<CDlgVideo>(this)),
      m_singleton(std::make_unique<CDlgSingleton>(this)),
      m_fullHost(std::make_unique<CDlgFullScreen>(this)),
      m_videoHost(std::make_unique<CDlgFullScreen>(this)),
      m_previewHost(std::make_unique<CDlgFullScreen>(this)),
      m_icon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconId))) {
    if (IPlayModeMan* playMode = GetPlayModeMan())
        playMode->zelk::IZelkObservable<IPlayModeSink>::Register(this);
    if (ITelvaneMan* telvane = GetTelvaneMan()) {
        // The manager can be observed for more than one kind of event, so the base has to be named
        // to say which list this window joins.
        telvane->zelk::IZelkObservable<IVideoFullSink>::Register(this);
        telvane->zelk::IZelkObservable<ISessionFullSink>::Register(this);
    }
    if (IConfigSettingMan* config = GetConfigSettingMan())
        config->zelk::IZelkObservable<IHideControlSink>::Register(this);
    if (IHotKeyMan* hotKeys = GetHotKeyMan())
        hotKeys->Register(static_cast<IHotKeySink*>(this));
    m_refresh = std::make_unique<CRefreshHelper>();
}

// The refresh helper goes first and the registrations next, so no notification comes in while the
// windows are being taken down. The window itself is destroyed before the pane objects, which
// until then still stand behind its child windows.
CTelvaneDlg::~CTelvaneDlg() {
    m_refresh.reset();
    if (IPlayModeMan* playMode = GetPlayModeMan())
        playMode->zelk::IZelkObservable<IPlayModeSink>::Unregister(this);
    if (ITelvaneMan* telvane = GetTelvaneMan()) {
        telvane->zelk::IZelkObservable<IVideoFullSink>::Unregister(this);
        telvane->zelk::IZelkObservable<ISessionFullSink>::Unregister(this);
    }
    if (IConfigSettingMan* config = GetConfigSettingMan())
        config->zelk::IZelkObservable<IHideControlSink>::Unregister(this);
    if (IHotKeyMan* hotKeys = GetHotKeyMan())
        hotKeys->Unregister(static_cast<IHotKeySink*>(this));
    if (m_hWnd != nullptr)
        DestroyWindow();
    m_right.reset();
    m_bottom.reset();
    m_rightBottom.reset();
    m_video.reset();
    m_singleton.reset();
    m_fullHost.reset();
    m_videoHost.reset();
    m_previewHost.reset();
}

void CTelvaneDlg::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    for (int i = 0; i < 13; ++i)
        DDX_Control(dx, kButtons[i].id, m_buttons[i]);
}

// The order counts: the children must exist before the titles, the mode buttons and the layout
// touch them, and the design size is taken before the first layout. What has to wait until the
// dialog is up is posted rather than called.
BOOL CTelvaneDlg::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    CenterInScreenRect();
    CreateChildren();
    InitTitlesAndSystemMenu();
    UpdateModeButtons();
    GetClientRect(&m_designRect);
    // Starting from the same rectangle makes the first LayoutPanels move nothing; it just places
    // the video between the panes. Until m_designRect is set, OnSize leaves sizes alone.
    m_layoutRect = m_designRect;
    LayoutPanels();
    // The panes start with the controls shown, so only a setting that hides them needs acting on.
    if (IsHideControls())
        OnHideControl();
    if (ICameraKernelMan* cameras = GetCameraKernelMan())
        cameras->StartPlatEvent();
    AutoLoginServers();
    ApplyStartupPresetLayout();
    m_refresh->Start();
    OpenPTZKeyboard();
    ShowSizeButtons();
    IConfigSettingMan* config = GetConfigSettingMan();
    // Arrives in OnSysCommand after initialization and goes through OnMaximize or OnRestore like a
    // click.
    PostMessage(WM_SYSCOMMAND, config != nullptr && config->GetMaximize() ? SC_MAXIMIZE : SC_RESTORE, 0);
    PostMessage(WM_APP_FRONT, 0, 0);
    SetLocked(true);
    // The window starts locked. Posted messages are handled in order: a full-screen start without
    // a local user unlocks first and then fills the screen; with a local user no unlock is posted.
    // A normal start posts the unlock alone.
    if (config != nullptr && config->GetFullScreen()) {
        if (!HasLocalUser())
            PostMessage(WM_APP_UNLOCK, 0, 0);
        PostMessage(WM_APP_FULL_SCREEN, 0, 0);
    } else {
        PostMessage(WM_APP_UNLOCK, 0, 0);
    }
    // The focus rests on the window itself until the operator acts (a click or Tab): a caret
    // blinking in the first PTZ speed box would repaint it twice a second while the program idles.
    SetFocus();
    // FALSE tells the dialog code that the focus is already set and must not be moved to the first
    // control.
    return FALSE;
}

// Centres the window in the chosen screen. With a screen from x 1920 that is 1920 wide and a
// window 1024 wide, x becomes 1920 + 448 = 2368. A window larger than the screen starts at the
// screen's left or top edge, so its title stays reachable. An empty rectangle leaves the window
// where it is.
void CTelvaneDlg::CenterInScreenRect() {
    if (m_screenRect.IsRectEmpty())
        return;
    CRect client;
    GetClientRect(&client);
    int x = m_screenRect.left;
    int y = m_screenRect.top;
    if (m_screenRect.Width() > client.Width())
        x += (m_screenRect.Width() - client.Width()) / 2;
    if (m_screenRect.Height() > client.Height())
        y += (m_screenRect.Height() - client.Height()) / 2;
    SetWindowPos(static_cast<HWND>(nullptr), x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTelvaneDlg::CreateChildren() {
    m_right->Create(133, this);
    m_bottom->Create(134, this);
    m_rightBottom->Create(135, this);
    m_video->Create(136, this);
    m_singleton->Create();
    // Three separate hosts are made from one template: for full screen, for the normal video area
    // and for the preview.
    m_fullHost->Create(162, this);
    m_videoHost->Create(162, this);
    m_previewHost->Create(162, this);
    for (CWnd* shown : std::initializer_list<CWnd*>{m_right.get(), m_bottom.get(), m_rightBottom.get(),
                                                    m_video.get(), m_videoHost.get()})
        shown->ShowWindow(SW_SHOW);
    for (CWnd* hidden :
         std::initializer_list<CWnd*>{m_singleton.get(), m_fullHost.get(), m_previewHost.get()})
        hidden->ShowWindow(SW_HIDE);
    // Must agree with what is shown: OnHideControl compares against it to decide whether the right
    // pane has to grow or shrink.
    m_rightBottomHidden = false;
    // The preview session draws into the host's window, so it can be created only once that window
    // exists.
    if (IVideoSessionMan* sessions = GetVideoSessionMan()) {
        CRect preview;
        m_previewHost->GetClientRect(&preview);
        sessions->CreatePreviewSession(m_previewHost->m_hWnd, preview);
    }
    m_singleton->SetWindowText(kSingletonCaption);
    for (int i = 0; i < 13; ++i) {
        SkinButton(&m_buttons[i], kButtons[i].columns, kButtons[i].rows);
        // The five large buttons, from login to config, carry white text; the ids between kLogin
        // and kConfig must stay consecutive for this test.
        if (kButtons[i].id >= kLogin && kButtons[i].id <= kConfig)
            m_buttons[i].SetTextColor(kTelvaneDlgWhite, 0);
    }
    GetDlgItem(kLanguage)->ShowWindow(IsLangIDFromCmdLine() ? SW_HIDE : SW_SHOW);
    static_cast<CZkButtonST*>(GetDlgItem(kAbout))
        ->SetToolTipText(FormatLangText1(IDS_TITLE_ABOUT, Title()), TRUE);
    m_videoHost->SetWindowText(Title());
    // The windows that locking deals with. They are collected last because GetDlgItem and the pane
    // pointers must already lead to real windows. The loop goes by id, so the range from kLogin to
    // kCloseButtonId decides which buttons belong.
    m_lockSet = {m_videoHost.get(), m_video.get(), m_right.get(), m_rightBottom.get()};
    for (int id = kLogin; id <= kCloseButtonId; ++id)
        m_lockSet.push_back(GetDlgItem(id));
}

void CTelvaneDlg::InitTitlesAndSystemMenu() {
    const std::wstring title = Title();
    SetWindowText(title);
    m_videoHost->SetWindowText(title);
    m_fullHost->SetWindowText(title);
    // The style is set before the menu is fetched, as a window without WS_SYSMENU has no system
    // menu.
    ModifyStyle(0, WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    if (CMenu* menu = CMenu::FromHandle(::GetSystemMenu(m_hWnd, FALSE))) {
        // The size item goes, since OnSize holds the window at its design size unless it is
        // maximized or minimized.
        menu->DeleteMenu(SC_SIZE, MF_BYCOMMAND);
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, kSysMoveScreen, GetLangText(IDS_MOVE_SCREEN).c_str());
        menu->AppendMenu(MF_STRING, kSysAbout, FormatLangText1(IDS_TITLE_ABOUT, title).c_str());
    }
}

// At most one of the three buttons is lit; in any other mode all three are off.
void CTelvaneDlg::UpdateModeButtons() {
    const int mode = TelvanePlayMode();
    static_cast<CZkButtonST*>(GetDlgItem(kLive))->SetState(mode == 1 ? 1 : 0);
    static_cast<CZkButtonST*>(GetDlgItem(kRemote))->SetState(mode == 2 ? 1 : 0);
    static_cast<CZkButtonST*>(GetDlgItem(kLocal))->SetState(mode == 4 ? 1 : 0);
}

void CTelvaneDlg::LayoutPanels() {
    CRect client;
    GetClientRect(&client);
    // Controls are moved by the difference from the last layout. Going from 1024 to 1920 wide
    // gives dx = 896, so the right-hand buttons move 896 pixels. Storing the new rectangle at once
    // keeps a second call from moving them again.
    const int dx = client.right - m_layoutRect.right;
    const int dy = client.bottom - m_layoutRect.bottom;
    m_layoutRect = client;
    for (int id : kRightButtons)
        OffsetControl(static_cast<UINT>(id), dx, 0);
    // The right pane keeps its width and grows downwards, the bottom pane keeps its height and
    // grows sideways, and the corner pane keeps its size and just moves.
    InflateControl(m_right.get(), 0, 0, 0, dy);
    OffsetControl(m_right.get(), dx, 0);
    OffsetControl(m_bottom.get(), 0, dy);
    InflateControl(m_bottom.get(), 0, 0, dx, 0);
    OffsetControl(m_rightBottom.get(), dx, dy);
    ITelvaneMan* telvane = GetTelvaneMan();
    // In full screen the video sits elsewhere and is left alone. Otherwise its area is what the
    // panes leave free: from the bottom pane's left edge to the right pane, and from the right
    // pane's top down to the bottom pane. The rectangles are read after the moves above.
    if (telvane == nullptr || !telvane->IsFullScreen()) {
        const CRect right = GetControlRect(m_right.get());
        const CRect bottom = GetControlRect(m_bottom.get());
        const CRect area(bottom.left, right.top, right.left, bottom.top);
        m_videoHost->MoveWindow(area, TRUE);
        m_video->ShowWindow(SW_SHOW);
        // The video may have been under another host, so it is put back under this one before it
        // is placed; its coordinates count from the new parent.
        m_video->SetParent(m_videoHost.get());
        m_video->MoveWindow(0, 0, area.Width(), area.Height(), TRUE);
        m_video->Invalidate(FALSE);
    }
    SetTitleRect(client);
    SetRoundRegion();
    Invalidate(FALSE);
}

void CTelvaneDlg::ShowSizeButtons() {
    const bool zoomed = IsZoomed() != FALSE;
    GetDlgItem(kMaximize)->ShowWindow(zoomed ? SW_HIDE : SW_SHOW);
    GetDlgItem(kRestore)->ShowWindow(zoomed ? SW_SHOW : SW_HIDE);
}

// Keeps the window at its design size unless it is minimized or maximized. With a design of 1024 x
// 768, a change to 1100 x 768 is set back to 1024 x 768. The panes are then laid out if the client
// area really differs from the last layout.
void CTelvaneDlg::OnSize(UINT type, int cx, int cy) {
    if (m_designRect.IsRectEmpty()) {
        CDialogPopup::OnSize(type, cx, cy);
        return;
    }
    if (type == SIZE_MINIMIZED || type == SIZE_MAXIMIZED ||
        (cx == m_designRect.Width() && cy == m_designRect.Height())) {
        CDialogPopup::OnSize(type, cx, cy);
    } else {
        SetWindowPos(static_cast<HWND>(nullptr), 0, 0, m_designRect.Width(), m_designRect.Height(),
                     SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
    }
    CRect client;
    GetClientRect(&client);
    // An empty client area, as a minimized window can have, would squeeze the panes to nothing, so
    // the last layout is kept. The comparison also stops a repeat layout when setting the size
    // back has led to a nested call.
    if (!client.IsRectEmpty() && !(client == static_cast<const RECT&>(m_layoutRect)))
        LayoutPanels();
    ShowSizeButtons();
    // OnInitDialog reads this setting to choose between maximizing and restoring.
    if (IConfigSettingMan* config = GetConfigSettingMan())
        config->SetMaximize(IsZoomed() != FALSE);
}

void CTelvaneDlg::OnMove(int x, int y) {
    CDialogPopup::OnMove(x, y);
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RequestRefresh(reinterpret_cast<uintptr_t>(m_hWnd));
}

// The skin's picture as a frame stretched around the panes: the band above them and thin edges;
// white without a picture.
// The picture is a frame: a top band as high as the space above the right pane, stretched across,
// 3-pixel side and bottom borders stretched along, corners and band ends as drawn. The panes cover
// the inside.
void CTelvaneDlg::DrawBackground(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    HBITMAP bitmap = GetBackgroundBitmap();
    if (bitmap == nullptr) {
        dc->FillSolidRect(&client, kTelvaneDlgWhite);
        return;
    }
    CSkinPicture picture;
    picture.ShareBitmap(bitmap);
    SIZE size{};
    picture.GetSize(&size);
    const int W = client.Width();
    const int H = client.Height();
    const int w = size.cx;
    const int h = size.cy;
    // Before the right pane has a window the top band has no height, and the side borders then
    // start at the very top.
    int p = 0;
    if (m_right != nullptr && m_right->m_hWnd != nullptr)
        p = GetControlRect(m_right.get()).top;
    constexpr int b = 3;
    dc->SetStretchBltMode(HALFTONE);
    // Picture and window use the same band height, so the band is stretched sideways only. With a
    // picture 1024 wide and a window 1920 wide, columns 3 to 1021 are spread over 3 to 1917.
    picture.StretchRect(dc, CRect(b, 0, W - b, p), CRect(b, 0, w - b, p));
    picture.StretchRect(dc, CRect(0, p, b, H - b), CRect(0, p, b, h - b));
    picture.StretchRect(dc, CRect(W - b, p, W, H - b), CRect(w - b, p, w, h - b));
    picture.StretchRect(dc, CRect(b, H - b, W - b, H), CRect(0, h - b, w - 2 * b, h));
    // The four corners are copied one to one; stretching them would distort their shape.
    picture.DrawRect(dc, CRect(0, 0, b, p), CPoint(0, 0));
    picture.DrawRect(dc, CRect(W - b, 0, W, p), CPoint(w - b, 0));
    picture.DrawRect(dc, CRect(0, H - b, b, H), CPoint(0, h - b));
    picture.DrawRect(dc, CRect(W - b, H - b, W, H), CPoint(w - b, h - b));
}

// A locked window cannot be dragged by its title.
bool CTelvaneDlg::IsInDragArea(CPoint point) {
    return !m_locked && CDialogPopup::IsInDragArea(point);
}

// Each mode has its own setting for hiding the controls, so a change of mode may also have to show
// or hide the corner pane.
void CTelvaneDlg::OnPlayMode() {
    UpdateModeButtons();
    OnHideControl();
}

bool CTelvaneDlg::IsHideControls() const {
    IConfigSettingMan* config = GetConfigSettingMan();
    if (config == nullptr)
        return false;
    switch (TelvanePlayMode()) {
        case 1:
            return config->GetHideControl();
        case 2:
            return config->GetHideControlPBTele();
        case 4:
            return config->GetHideControlPBLocal();
        default:
            return false;
    }
}

// Hides or shows the corner pane and gives its height to the right pane or takes it back: a corner
// 200 high makes the right pane 200 longer. The comparison matters, because acting twice on the
// same state would add the height twice.
void CTelvaneDlg::OnHideControl() {
    if (m_hWnd == nullptr)
        return;
    const bool hide = IsHideControls();
    if (hide == m_rightBottomHidden)
        return;
    const int height = GetControlRect(m_rightBottom.get()).Height();
    m_rightBottomHidden = hide;
    m_rightBottom->ShowWindow(hide ? SW_HIDE : SW_SHOW);
    InflateControl(m_right.get(), 0, 0, 0, hide ? height : -height);
}

void CTelvaneDlg::OnHotKey(int type) {
    if (m_locked || !IsHotKeyTypeAllowed(type))
        return;
    // The window is brought forward first, and the checks that follow look at the result. The key
    // is dropped if another window is in front, a popup of this window is open, the mouse is
    // captured by a window here, or hot keys are suspended.
    BringToFront();
    IHotKeyMan* hotKeys = GetHotKeyMan();
    if (GetEnabledPopup() != this || ::GetForegroundWindow() != m_hWnd || ::GetCapture() != nullptr ||
        (hotKeys != nullptr && hotKeys->IsHotKeySuspended()))
        return;
    // Sent as the menu command, so a hot key and a menu choice run the same code: type 6 becomes
    // kCmdImageUpdate and ends in OnImageUpdate.
    if (const int command = kHotKeyCommands[type]; command != 0)
        SendMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
}

// Never answers null: without an enabled popup it is the window itself, which is what OnHotKey
// compares with.
CWnd* CTelvaneDlg::GetEnabledPopup() {
    CWnd* popup = GetWindow(GW_ENABLEDPOPUP);
    return popup != nullptr ? popup : this;
}

// Walks the stored servers until id 0 and logs in those with flag A. Flag C picks 2 instead of 1
// as the second argument and also turns the last one on, whatever flag B says.
void CTelvaneDlg::AutoLoginServers() {
    IServerSettingMan* stored = GetServerSettingMan();
    IServerKernelMan* servers = GetServerKernelMan();
    if (stored == nullptr || servers == nullptr)
        return;
    for (int id = stored->GetFirstServerSetting(); id != 0; id = stored->GetNextServerSetting(id)) {
        if (!stored->GetServerSettingFlagA(id))
            continue;
        const bool third = stored->GetServerSettingFlagC(id);
        servers->Login(stored->GetServerSettingInfo(id), third ? 2 : 1,
                       stored->GetServerSettingFlagB(id) || third);
    }
}

// The first checked preset in the list wins and later ones are not looked at. Live view is
// switched on before the preset is selected, because its layout is meant for that mode.
void CTelvaneDlg::ApplyStartupPresetLayout() {
    IPresetLayoutMan* presets = GetPresetLayoutMan();
    if (presets == nullptr)
        return;
    for (int number = presets->GetFirstPresetLayout(); number != 0;
         number = presets->GetNextPresetLayout(number)) {
        PresetLayoutInfo info;
        if (!presets->GetPresetLayout(info, number).check)
            continue;
        IPlayModeMan* playMode = GetPlayModeMan();
        if (playMode != nullptr && playMode->GetPlayMode() != 1)
            playMode->SetPlayMode(1);
        presets->SelectPresetLayout(number);
        return;
    }
}

void CTelvaneDlg::OpenPTZKeyboard() {
    IConfigSettingMan* config = GetConfigSettingMan();
    IPelcoPTZCtlMan* keyboard = GetPelcoPTZCtlMan();
    if (config == nullptr || keyboard == nullptr)
        return;
    // If no port is stored, it stays 0 and is refused: as an unsigned number 0 - 1 wraps to the
    // largest value. Port 15 gives 14 and passes, 16 gives 15 and does not.
    bool on = false;
    int port = 0;
    config->GetAutoRunPelco(on, port);
    // COM1 to COM15; a negative stored number counts as out of range.
    if (static_cast<unsigned>(port) - 1 >= 15)
        return;
    // A keyboard on another device (a USB adapter, say) is named in the settings.
    const std::wstring device = config->GetComDevice();
    // The device is named before the port is opened, and also when the keyboard is not started
    // here, so a later open of the same port finds it.
    if (!device.empty())
        zplat::SetCommDevice(port, WideToUtf8(device));
    if (on)
        keyboard->Open(port);
}

// The meeting point for buttons, menu items and hot keys. TRUE marks the command as handled; ids
// not listed go to the base class, which must keep getting them for the dialog's standard
// commands.
BOOL CTelvaneDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case kLive:
        case kRemote:
        case kLocal:
            if (IPlayModeMan* playMode = GetPlayModeMan())
                playMode->SetPlayMode(LOWORD(wParam) == kLive ? 1 : LOWORD(wParam) == kRemote ? 2 : 4);
            return TRUE;
        case kMinimize:
            OnMinimize();
            return TRUE;
        case kMaximize:
            OnMaximize();
            return TRUE;
        case kRestore:
            OnRestore();
            return TRUE;
        case kCloseButtonId:
            OnCloseButton(this);
            return TRUE;
        case kLock:
            OnLock();
            return TRUE;
        case kUnlock:
            OnUnlock();
            return TRUE;
        case kCmdAVIConvert:
            OnAVIConvert();
            return TRUE;
        case kCmdDownloadManage:
            OnDownloadManage();
            return TRUE;
        case kCmdPresetLayout:
            OnPresetLayout();
            return TRUE;
        case kCmdRecordSearch:
            OnRecordSearch();
            return TRUE;
        case kCmdLogoutAll:
            OnLogoutAll();
            return TRUE;
        case kConfig:
            OnConfigMenu();
            return TRUE;
        case kAbout:
            OnAbout();
            return TRUE;
        case kLanguage:
            OnSelectLanguage();
            return TRUE;
        case kLogin:
        case kCmdLogin:
            OnLogin();
            return TRUE;
        case kCmdUserConfig:
            OnUserConfig();
            return TRUE;
        case kCmdLocalSetting:
            OnLocalSetting();
            return TRUE;
        case kCmdHotKey:
            OnHotKeySettings();
            return TRUE;
        case kCmdAutoLogin:
            OnAutoLogin();
            return TRUE;
        case kCmdImageUpdate:
            OnImageUpdate();
            return TRUE;
        case kCmdPrivateSetting:
        case kCmdDebugPrint:
        case kCmdConnectSetting:
        case kCmdPTZPos:
        case kCmdMediaStat:
        case kCmdTmalCtl:
            OnEngineeringDialog(LOWORD(wParam));
            return TRUE;
        case kCmdCameraSearch:
            OnCameraSearch();
            return TRUE;
        case kCmdClearHandleMaps:
            // The layer keeps no temporary handle maps.
            return TRUE;
        default:
            return CDialogPopup::OnCommand(wParam, lParam);
    }
}

void CTelvaneDlg::OnSysCommand(UINT id, LPARAM lParam) {
    // The window's own ids are compared whole, before the mask: 17 & 0xFFF0 is 16, so after it the
    // two items could not be told apart. For the standard commands the mask is needed, as the
    // system uses the low four bits itself.
    if (id == kSysAbout) {
        OnAbout();
        return;
    }
    if (id == kSysMoveScreen) {
        OnMoveToScreen();
        return;
    }
    switch (id & 0xFFF0) {
        case SC_MINIMIZE:
            OnMinimize();
            break;
        case SC_MAXIMIZE:
            OnMaximize();
            break;
        case SC_CLOSE:
            OnCancel();
            break;
        case SC_RESTORE:
            OnRestore();
            break;
        default:
            CDialogPopup::DefWindowProc(WM_SYSCOMMAND, id, lParam);
            break;
    }
}

// Together with ReturnFullScreenAfterAction this frames actions that need the normal window.
// Leaving full screen comes first, then the unlock.
void CTelvaneDlg::LeaveFullScreenForAction() {
    ExitVideoFullScreen();
    UnlockMainWindow(true);
}

void CTelvaneDlg::ReturnFullScreenAfterAction() {
    ITelvaneMan* telvane = GetTelvaneMan();
    // Locks again only when the program is out of full screen and the manager says full screen is
    // to be restored; otherwise the window stays as the action left it.
    if (telvane != nullptr && !telvane->IsFullScreen() && telvane->GetFullScreenRestore())
        LockMainWindow();
}

void CTelvaneDlg::OnMaximize() {
    LeaveFullScreenForAction();
    if (!IsZoomed())
        ShowWindow(SW_SHOWMAXIMIZED);
    ReturnFullScreenAfterAction();
}

void CTelvaneDlg::OnRestore() {
    LeaveFullScreenForAction();
    // Serves both ways back, from maximized and from minimized. A window already at its normal
    // size is left alone.
    if (IsZoomed() || IsIconic())
        ShowWindow(SW_RESTORE);
    ReturnFullScreenAfterAction();
}

void CTelvaneDlg::OnMinimize() {
    LeaveFullScreenForAction();
    if (!IsIconic())
        ShowWindow(SW_MINIMIZE);
    ReturnFullScreenAfterAction();
}

void CTelvaneDlg::OnAbout() {
    LeaveFullScreenForAction();
    CDlgAbout about(nullptr);
    // Full screen is restored only if the dialog could be run.
    if (DoModalDialog(&about))
        ReturnFullScreenAfterAction();
}

void CTelvaneDlg::OnMoveToScreen() {
    CDlgScreen choice(FALSE, 1, this);
    choice.DoModal();
    if (choice.GetResult() != 1)
        return;
    const RECT rect = choice.GetChosenRect();
    // The rectangle lives on this stack frame and travels as a pointer, so the message must be
    // sent, not posted: the receiver has finished with it before this method returns.
    SendMessage(WM_APP_MOVE_TO_RECT, reinterpret_cast<WPARAM>(&rect), 0);
}

void CTelvaneDlg::OnSelectLanguage() {
    CDlgSelLang language(nullptr);
    DoModalDialog(&language);
}

void CTelvaneDlg::OnLogin() {
    CDlgLogin login(nullptr);
    DoModalDialog(&login);
}

void CTelvaneDlg::OnUserConfig() {
    CDlgUserConfig users(nullptr);
    DoModalDialog(&users);
}

void CTelvaneDlg::OnLocalSetting() {
    // The settings dialog takes over the system page through the unique_ptr and deletes it with
    // itself.
    CDlgLocalSetting settings(nullptr, std::make_unique<CDlgSystemSetting>(nullptr));
    DoModalDialog(&settings);
}

void CTelvaneDlg::OnHotKeySettings() {
    CDlgHotKey dialog(nullptr);
    DoModalDialog(&dialog);
}

void CTelvaneDlg::OnAutoLogin() {
    CDlgAutoLogin dialog(nullptr);
    DoModalDialog(&dialog);
}

void CTelvaneDlg::OnImageUpdate() {
    CDlgImageUpdate dialog(3, 0, nullptr);
    DoModalDialog(&dialog);
}

// The engineering commands are off the Config menu but still act when they arrive; the PTZ point
// runs without the guard against a second modal dialog.
void CTelvaneDlg::OnEngineeringDialog(int command) {
    switch (command) {
        case kCmdPrivateSetting: {
            CDlgPrivateSetting dialog(nullptr);
            DoModalDialog(&dialog);
            break;
        }
        case kCmdDebugPrint: {
            CDlgDebugPrint dialog(nullptr);
            DoModalDialog(&dialog);
            break;
        }
        case kCmdConnectSetting: {
            CDlgConnectSetting dialog(nullptr);
            DoModalDialog(&dialog);
            break;
        }
        case kCmdPTZPos: {
            CDlgPTZPos dialog(nullptr);
            dialog.DoModal();
            break;
        }
        case kCmdMediaStat: {
            CDlgMediaStat dialog(nullptr);
            DoModalDialog(&dialog);
            break;
        }
        // This dialog, too, is run directly and not through DoModalDialog.
        case kCmdTmalCtl: {
            CDlgTmalCtl dialog(nullptr);
            dialog.DoModal();
            break;
        }
        default:
            break;
    }
}

void CTelvaneDlg::OnCameraSearch() {
    CDlgCameraSearch dialog(nullptr);
    DoModalDialog(&dialog);
}

void CTelvaneDlg::OnConfigMenu() {
    CRect button;
    // The menu is opened at the button's lower left corner, in screen coordinates.
    GetDlgItem(kConfig)->GetWindowRect(&button);
    ShowMainToolsMenu(button.left, button.bottom, this);
}

void CTelvaneDlg::OnAVIConvert() {
    CDlgAVIConvert dialog(nullptr);
    DoModalDialog(&dialog);
}

void CTelvaneDlg::OnDownloadManage() {
    CDlgDownloadManage dialog(nullptr);
    DoModalDialog(&dialog);
}

void CTelvaneDlg::OnPresetLayout() {
    CDlgPresetLayout dialog(nullptr);
    DoModalDialog(&dialog);
}

// The folders searched last are offered again; the first time the record folder.
void CTelvaneDlg::OnRecordSearch() {
    IConfigSettingMan* config = GetConfigSettingMan();
    if (m_recordSearchFolders.empty() && config != nullptr) {
        const std::wstring folder = config->GetRecordPath(false);
        if (!folder.empty())
            m_recordSearchFolders.push_back(folder);
    }
    CDlgRecordSearch dialog(m_recordSearchFolders, nullptr);
    DoModalDialog(&dialog);
    // The dialog object outlives its modal run, so its paths can still be read here. They are
    // taken over however it was closed.
    m_recordSearchFolders = dialog.GetSearchPaths();
}

void CTelvaneDlg::OnLogoutAll() {
    IServerKernelMan* servers = GetServerKernelMan();
    if (servers == nullptr)
        return;
    for (uint32_t server = servers->GetFirstChildServerFromServer(0); server != 0;) {
        // The next server is fetched before the logout, since logging out may take the current one
        // from the list and leave nothing to step on from.
        const uint32_t next = servers->GetNextSibServer(server);
        servers->Logout(server);
        server = next;
    }
}
