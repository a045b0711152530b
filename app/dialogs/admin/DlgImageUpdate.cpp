/*
 * Builds a form over a tree of cameras and turns it into one update request for the cameras ticked
 * there. Opening the dialog skins the controls, loads the remembered settings and creates the
 * helper, which works on the dialog's own tree and log controls. Ticking a camera or changing the
 * filter recomputes whether the update button is enabled, and pressing that button checks the
 * form, saves it and hands the request to the helper. Server names are shown to the user while
 * addresses are stored and sent, so both directions of that lookup occur here. The helper must be
 * released before the controls it points to.
 */
#include "app/dialogs/admin/DlgImageUpdate.h"

#include "app/core/InitializeMan.h"
#include "app/dialogs/admin/AdminDialogs.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/servers/IImageServerConfigMan.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/text/LangText.h"

namespace {

// These ids must match the controls of the dialog template, because DoDataExchange and OnCommand
// find the controls by them.
constexpr UINT kImageUpdateTemplateId = 167;
constexpr int kValidOnly = 2803;
constexpr int kCameraTree = 2553;
constexpr int kImageUpdateServerLabel = 2518;
constexpr int kImageUpdateServer = 2521;
constexpr int kImageUpdatePortLabel = 2526;
constexpr int kImageUpdatePort = 2527;
constexpr int kImageUpdateUserLabel = 2512;
constexpr int kImageUpdateUser = 2513;
constexpr int kImageUpdatePassLabel = 2514;
constexpr int kImageUpdatePass = 2515;
constexpr int kImageUpdateSavePass = 2801;
constexpr int kPathLabel = 2804;
constexpr int kPath = 2793;
constexpr int kLog = 2528;
constexpr int kUpdate = 2805;
// An image server whose port the list does not know is an FTP server on its usual port.
constexpr int kDefaultFTPPort = 21;
// Applied at run time in InitControls, before the tree has items: a tree view needs TVS_CHECKBOXES
// set after its creation and before it is filled.
constexpr DWORD kCameraTreeStyles =
    TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_CHECKBOXES | TVS_FULLROWSELECT;

// The dialog's own address groups its lists in the refresh manager. Registering, refreshing and
// unregistering must all use this same key, or the lists would not be found again.
uintptr_t Key(const CDlgImageUpdate* dialog) {
    return reinterpret_cast<uintptr_t>(dialog);
}

// The address the image-server list gives the name, else the text as typed.
std::wstring ImageServerAddress(const std::wstring& text) {
    // An empty result covers a missing manager as well as an unlisted name, so an address typed by
    // hand passes through unchanged.
    IImageServerConfigMan* servers = GetImageServerConfigMan();
    const std::wstring address =
        servers != nullptr ? servers->GetImageServerConfigUrlByName(text) : std::wstring();
    return address.empty() ? text : address;
}

}  // namespace

// The helper is not created here, because the controls it needs are bound only when the dialog
// window opens.
CDlgImageUpdate::CDlgImageUpdate(int scopeKind, uint32_t scopeId, CWnd* parent)
    : CDialogPopup(kImageUpdateTemplateId, parent), m_scopeKind(scopeKind), m_scopeId(scopeId) {}

// Normally OnDestroy has already released the helper and nothing is left to do. If it still
// exists, the tree is cleared in the body, while the control members are still alive.
CDlgImageUpdate::~CDlgImageUpdate() {
    if (m_helper)
        m_helper->ClearTree(true);
}

// Binds the members to the template's controls. They have no window before this runs, so skinning,
// limits and text must wait until the base OnInitDialog has returned.
void CDlgImageUpdate::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kCloseButtonId, m_close);
    DDX_Control(dx, kUpdate, m_update);
    DDX_Control(dx, kImageUpdateUser, m_user);
    DDX_Control(dx, kImageUpdateServerLabel, m_serverLabel);
    DDX_Control(dx, kImageUpdatePortLabel, m_portLabel);
    DDX_Control(dx, kImageUpdateUserLabel, m_userLabel);
    DDX_Control(dx, kImageUpdatePassLabel, m_passLabel);
    DDX_Control(dx, kPathLabel, m_pathLabel);
    DDX_Control(dx, kImageUpdateServer, m_server);
    DDX_Control(dx, kImageUpdatePort, m_port);
    DDX_Control(dx, kImageUpdatePass, m_pass);
    DDX_Control(dx, kValidOnly, m_validOnly);
    DDX_Control(dx, kImageUpdateSavePass, m_savePass);
    DDX_Control(dx, kCameraTree, m_cameraTree);
    DDX_Control(dx, kLog, m_log);
    DDX_Control(dx, kPath, m_path);
}

BOOL CDlgImageUpdate::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    InitControls();
    LoadSettings();
    // The helper keeps working on these two controls, so it is created after they are bound and
    // given their columns and styles.
    m_helper = std::make_unique<CImageUpdateHelper>(&m_cameraTree, &m_log);
    IConfigSettingMan* config = GetConfigSettingMan();
    // The filter comes from the same setting that LoadSettings used for the check box, so box and
    // tree agree at the start. Without a settings manager the tree is filled unfiltered.
    m_helper->FillTree(HelperKind(), m_scopeId, config != nullptr && config->GetImageUpdateShowCameraValid());
    // Must follow FillTree, since the button depends on which cameras are ticked in the tree.
    UpdateButtonState();
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        refresh->RegisterList(Key(this), &m_cameraTree);
        refresh->RegisterList(Key(this), &m_log);
    }
    return TRUE;
}

void CDlgImageUpdate::InitControls() {
    SkinButton(&m_close, 4, 1);
    SkinButton(&m_update, 4, 1);
    for (CZkEditBase* edit : {&m_user, &m_port, &m_pass, &m_path})
        SkinEdit(edit);
    for (CZkStaticText* label : {&m_serverLabel, &m_portLabel, &m_userLabel, &m_passLabel, &m_pathLabel})
        SkinStatic(label);
    SkinControl(&m_cameraTree);
    SkinControl(&m_log);
    SkinCheckBox(&m_validOnly, 4, 2);
    SkinCheckBox(&m_savePass, 4, 2);
    SkinComboBox(&m_server, 4, 1);
    m_user.SetLimitText(40);
    m_pass.SetLimitText(32);
    // Five characters are enough for 65535 but also admit 99999, so OnUpdate still has to check
    // the range.
    m_port.SetLimitText(5);
    m_server.SendMessage(CB_LIMITTEXT, 64);

    m_cameraTree.GetTreeCtrl().ModifyStyle(0, kCameraTreeStyles);
    CRect area;
    m_cameraTree.GetWindowRect(&area);
    // Multiplying before dividing keeps the integer result useful: a width of 305 gives 2135 / 10
    // = 213, whereas 7 / 10 on its own would be 0. The second column gets the full width, so the
    // two together are wider than the control.
    m_cameraTree.InsertColumn(0, GetLangText(L"IDS_KEY"), LVCFMT_LEFT, area.Width() * 7 / 10);
    m_cameraTree.InsertColumn(1, GetLangText(L"IDS_CAMERA_VERSION"), LVCFMT_LEFT, area.Width());
    m_cameraTree.SetFirstColumnMinWidth(16);
    if (ITelvaneMan* telvane = GetTelvaneMan())
        m_cameraTree.GetTreeCtrl().SetImageList(CImageList::FromHandle(telvane->GetImageList()),
                                                TVSIL_NORMAL);
}

void CDlgImageUpdate::LoadSettings() {
    IImageServerConfigMan* servers = GetImageServerConfigMan();
    if (servers != nullptr) {
        const int count = servers->GetImageServerConfigCount();
        // Inserting at -1 appends each name, which keeps the order of the configuration list even
        // in a combo box that sorts on AddString.
        for (int i = 0; i < count; ++i)
            m_server.InsertString(-1, servers->GetImageServerConfigName(i));
    }
    IConfigSettingMan* config = GetConfigSettingMan();
    // The server names are already in the list at this point; only the remembered values are left
    // out when there is no settings manager.
    if (config == nullptr)
        return;
    m_user.SetWindowText(config->GetImageFTPUser());
    m_pass.SetWindowText(config->GetImageFTPPass());
    m_savePass.SetCheck(config->GetImageFTPSavePass() ? 1 : 0);
    const std::wstring address = config->GetImageFTPServer();
    // The reverse of ImageServerAddress: the setting holds an address, and its listed name is
    // shown if there is one. An unlisted address is shown as it is.
    const std::wstring name =
        servers != nullptr ? servers->GetImageServerConfigNameByUrl(address) : std::wstring();
    m_server.SetWindowText(name.empty() ? address : name);
    m_port.SetWindowText(std::to_wstring(static_cast<uint32_t>(config->GetImageFTPPort())));
    m_path.SetWindowText(config->GetImageFTPPath());
    m_validOnly.SetCheck(config->GetImageUpdateShowCameraValid() ? 1 : 0);
}

// The update runner names its scopes in another order: 0 server, 1 group, 2 camera.
int CDlgImageUpdate::HelperKind() const {
    switch (m_scopeKind) {
        case 0:
            return 2;
        case 1:
            return 0;
        case 2:
            return 1;
        // Kinds 3 and 4 mean the same to the helper and pass through unchanged.
        default:
            return m_scopeKind;
    }
}

// Enables the button only while at least one camera below the root is ticked. Call it after every
// step that can change the ticks or the tree's content.
void CDlgImageUpdate::UpdateButtonState() {
    m_update.EnableWindow(m_helper != nullptr && m_helper->HasCheckedCamera(TVI_ROOT));
}

// Fills the other fields from the server picked in the list, replacing what was typed there.
void CDlgImageUpdate::OnServerChange() {
    IImageServerConfigMan* servers = GetImageServerConfigMan();
    std::wstring name;
    // The name is read from the selected list entry, because a combo box's edit text is not yet
    // updated when CBN_SELCHANGE arrives.
    if (servers == nullptr || !m_server.GetItemText(m_server.GetCurSel(), name))
        return;
    const std::wstring address = servers->GetImageServerConfigUrlByName(name);
    const int port = servers->GetImageServerConfigPort(address);
    m_port.SetWindowText(std::to_wstring(port != 0 ? port : kDefaultFTPPort));
    m_user.SetWindowText(servers->GetImageServerConfigUser(address));
    m_path.SetWindowText(servers->GetImageServerConfigImage(address));
    // The password belonged to the previously chosen server and the list supplies none here, so it
    // must be typed again.
    m_pass.SetWindowText(L"");
}

void CDlgImageUpdate::OnShowValidOnly() {
    IConfigSettingMan* config = GetConfigSettingMan();
    if (config == nullptr || m_helper == nullptr)
        return;
    // The choice is stored first and then read back for the helper, so the tree follows the
    // setting that the next opening will load.
    config->SetImageUpdateShowCameraValid(m_validOnly.m_nCheck == 1);
    m_helper->SetShowValidOnly(HelperKind(), m_scopeId, config->GetImageUpdateShowCameraValid());
    UpdateButtonState();
}

void CDlgImageUpdate::OnUpdate() {
    // A port is 16 bits: 65536 would reach the camera as port 0.
    if (!CheckServerAndPort(this, &m_server, &m_port, kPortMin, kPortMax))
        return;
    HideBalloonTip();
    ImageUpdateParam request;
    request.server = ImageServerAddress(m_server.GetWindowText());
    // The range check above makes this narrowing lossless; the largest accepted value, 65535, just
    // fits.
    request.port = static_cast<uint16_t>(ParseUnsignedText(m_port.GetWindowText()));
    request.ftpUser = m_user.GetWindowText();
    request.ftpPassword = m_pass.GetWindowText();
    request.imagePath = m_path.GetWindowText();
    const bool savePass = m_savePass.m_nCheck == 1;
    if (IConfigSettingMan* config = GetConfigSettingMan()) {
        config->SetImageFTPServer(request.server);
        config->SetImageFTPPort(request.port);
        config->SetImageFTPPath(request.imagePath);
        config->SetImageFTPUser(request.ftpUser);
        // Without the save box an empty password is stored, which also wipes one remembered
        // earlier. The request itself still carries the typed password.
        config->SetImageFTPPass(savePass ? request.ftpPassword : std::wstring());
        config->SetImageFTPSavePass(savePass);
    }
    // Starting does not depend on the settings manager: without one the form is not remembered,
    // but the update still runs.
    if (m_helper)
        m_helper->StartUpdateAll(request);
}

BOOL CDlgImageUpdate::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // The check boxes change their state before the dialog hears the click.
    const BOOL handled = CDialogPopup::OnCommand(wParam, lParam);
    switch (id) {
        case kUpdate:
            OnUpdate();
            return TRUE;
        case kValidOnly:
            if (code == BN_CLICKED)
                OnShowValidOnly();
            return TRUE;
        case kImageUpdateServer:
            if (code == CBN_SELCHANGE)
                OnServerChange();
            return TRUE;
        case kCloseButtonId:
            OnCancel();
            return TRUE;
        default:
            return handled;
    }
}

BOOL CDlgImageUpdate::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Clicks that arrive before the helper exists, or after it is released, go to the base class.
    if (header != nullptr && header->idFrom == kCameraTree && header->code == NM_CLICK && m_helper) {
        m_helper->OnTreeClick(result);
        // The click may have changed a tick, so the button is re-evaluated after the helper has
        // handled it.
        UpdateButtonState();
        return TRUE;
    }
    return CDialogPopup::OnNotify(wParam, lParam, result);
}

void CDlgImageUpdate::OnMove(int x, int y) {
    CDialogPopup::OnMove(x, y);
    if (IListRefreshMan* refresh = GetListRefreshMan())
        refresh->RequestRefresh(Key(this));
}

// Undoes OnInitDialog while the control windows still exist: the lists leave the refresh manager,
// then the helper clears its tree and is released, and the base class comes last.
void CDlgImageUpdate::OnDestroy() {
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        refresh->UnregisterList(Key(this), &m_cameraTree);
        refresh->UnregisterList(Key(this), &m_log);
    }
    if (m_helper) {
        m_helper->ClearTree(true);
        m_helper.reset();
    }
    HideBalloonTip();
    CDialogPopup::OnDestroy();
}
