/*
 * Runs the local settings dialog: a frame with three tabs, each showing one pane, and the normal
 * pane itself. The frame creates the panes as its children when it opens, and ShowTab leaves one
 * of them visible. The normal pane fills its controls from the settings model once and holds edits
 * in the controls alone until OK. OnOK then calls Apply on one pane after another, stops at the
 * first that refuses and brings it to the front; the dialog ends with IDOK when none does.
 */
#include "app/dialogs/admin/LocalSettings.h"

#include "app/core/DialogFunctions.h"
#include "app/core/InitializeMan.h"
#include "app/dialogs/admin/AdminDialogs.h"
#include "app/dialogs/admin/AlarmSetting.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/text/LangText.h"
#include "app/util/FileTree.h"

namespace {

// The normal page (182).
constexpr int kBufferIds[] = {2530, 2531, 2533, 2532};  // none, small, middle, large
constexpr int kSnapManual = 2538, kSnapAuto = 2539;
constexpr int kCyclic = 2546, kStopWhenFull = 2547;
// The snapshot, recording and automatic-recording folders: edit, "<<" browse, "..." open, and the
// picker's title.
constexpr struct {
    // Rows pair with m_folders by index: a row's edit is bound to the folder of the same index,
    // which the settings code reaches as kSnap, kRecord or kAutoRecord. Reordering one side alone
    // would store a path under the wrong setting.
    int edit, browse, open;
    const wchar_t* title;
} kFolders[] = {{2535, 2536, 2711, L"IDS_SNAPSAVEPATH"},
                {2541, 2542, 2712, L"IDS_RECORDSAVEPATH"},
                {2549, 2550, 2713, L"IDS_AUTORECORDPATH"}};
constexpr int kReserveDay = 2544;
constexpr int kRecordAudio = 2548;
constexpr int kAutoPage = 2715;
constexpr int kConn80 = 2742;
constexpr int kVideoPTZ = 2745;
constexpr int kAutoRecordTime = 2716;
constexpr int kLocalSettingsLabelIds[] = {2529, 2534, 2537, 2540, 2543, 2545, 2714, 2717, 2718};

// The frame (129).
constexpr int kTabIds[] = {2875, 2876, 2877};
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Both bounds belong to the range.
bool InRange(uint32_t value, uint32_t low, uint32_t high) {
    return value >= low && value <= high;
}

}  // namespace

CDlgNormalSetting::CDlgNormalSetting(CWnd* parent) : CSettingPane(kTemplate, parent) {}

void CDlgNormalSetting::DoDataExchange(CDataExchange* dx) {
    CSettingPane::DoDataExchange(dx);
    // The position in the row is the buffer type that is stored, which is why the ids are listed
    // as 2533 before 2532 and not in numeric order.
    DDX_ControlRow(dx, kBufferIds, m_buffer);
    DDX_Control(dx, kSnapManual, m_snapMode[0]);
    DDX_Control(dx, kSnapAuto, m_snapMode[1]);
    DDX_Control(dx, kCyclic, m_policy[0]);
    DDX_Control(dx, kStopWhenFull, m_policy[1]);
    for (size_t i = 0; i < m_folders.size(); ++i) {
        DDX_Control(dx, kFolders[i].edit, m_folders[i].edit);
        DDX_Control(dx, kFolders[i].browse, m_folders[i].browse);
        DDX_Control(dx, kFolders[i].open, m_folders[i].open);
    }
    DDX_Control(dx, kReserveDay, m_reserveDay);
    DDX_Control(dx, kAutoPage, m_autoPage);
    DDX_Control(dx, kAutoRecordTime, m_autoRecordTime);
    DDX_Control(dx, kRecordAudio, m_recordAudio);
    DDX_Control(dx, kConn80, m_conn80);
    DDX_Control(dx, kVideoPTZ, m_videoPTZ);
    DDX_ControlRow(dx, kLocalSettingsLabelIds, m_labels);
}

BOOL CDlgNormalSetting::OnInitDialog() {
    CSettingPane::OnInitDialog();
    for (CExRadio* radio : {&m_buffer[0], &m_buffer[1], &m_buffer[2], &m_buffer[3], &m_snapMode[0],
                            &m_snapMode[1], &m_policy[0], &m_policy[1]})
        SkinRadio(radio, 4, 2);
    for (CExCheckBox* box : {&m_recordAudio, &m_conn80, &m_videoPTZ})
        SkinCheckBox(box, 4, 2);
    for (Folder& folder : m_folders) {
        SkinEdit(&folder.edit);
        // The path can be changed only through the browse button, so typed text never reaches the
        // settings.
        folder.edit.SetReadOnly(TRUE);
        SkinButton(&folder.browse, 4, 1);
        SkinButton(&folder.open, 4, 1);
        folder.browse.SetText(L"<<");
        folder.open.SetText(L"...");
    }
    // Shown state only: the recording follows the settings model's own flag.
    m_recordAudio.ShowWindow(SW_HIDE);
    for (CZkEditBase* edit : {&m_reserveDay, &m_autoPage, &m_autoRecordTime})
        SkinEdit(edit);
    for (CZkStaticText& label : m_labels)
        SkinStatic(&label);
    // The limits only bound the number of characters, three here and five below; Validate checks
    // the values themselves on OK.
    m_reserveDay.SetLimitText(3);
    m_autoPage.SetLimitText(5);
    m_autoRecordTime.SetLimitText(5);

    // Without a settings model the page still opens, skinned but with its fields unfilled.
    IConfigSettingMan* config = GetConfigSettingMan();
    if (config == nullptr)
        return TRUE;
    const int buffer = config->GetBufferType();
    // A stored type outside 0 to 3 leaves all four radios clear, and Apply would then store 0.
    for (int i = 0; i < 4; ++i)
        m_buffer[i].SetCheck(buffer == i ? 1 : 0);
    m_folders[kSnap].edit.SetWindowText(config->GetSnapShotPath(false));
    // The stored value runs against the index: the first radio, manual, stands for 1 and the
    // second, automatic, for 0. Apply has to use the same mapping.
    m_snapMode[0].SetCheck(config->GetSnapShotType() == 1 ? 1 : 0);
    m_snapMode[1].SetCheck(config->GetSnapShotType() == 0 ? 1 : 0);
    m_folders[kRecord].edit.SetWindowText(config->GetRecordPath(false));
    m_reserveDay.SetWindowText(std::to_wstring(config->GetRecordReserveDay()));
    // Cyclic recording is stored as 2 and stopping when full as 1; any other value leaves both
    // radios clear.
    m_policy[0].SetCheck(config->GetRecordPolicy() == 2 ? 1 : 0);
    m_policy[1].SetCheck(config->GetRecordPolicy() == 1 ? 1 : 0);
    m_recordAudio.SetCheck(config->GetRecordAudio() ? 1 : 0);
    m_autoPage.SetWindowText(std::to_wstring(config->GetAutoPageTime()));
    m_conn80.SetCheck(config->GetConn80Port() ? 1 : 0);
    m_videoPTZ.SetCheck(config->GetVideoPTZCtl() ? 1 : 0);
    m_folders[kAutoRecord].edit.SetWindowText(config->GetAutoRecordPath(false));
    m_autoRecordTime.SetWindowText(std::to_wstring(config->GetAutoRecordTime()));
    return TRUE;
}

// The radios draw themselves and know no group: the page keeps each group to one choice.
void CDlgNormalSetting::SelectRadio(int id) {
    for (CExRadio* group : {m_buffer, m_snapMode, m_policy}) {
        // The loop variable is a bare pointer, so the array length is lost and has to be given:
        // four radios for the buffer, two for the other groups.
        const size_t size = group == m_buffer ? std::size(m_buffer) : 2;
        bool inGroup = false;
        // Membership is settled before anything is changed. A click on 2539 sets the second
        // snapshot radio and clears the first, while the buffer and policy groups, which lack that
        // id, keep their choice.
        for (size_t i = 0; i < size; ++i)
            inGroup = inGroup || group[i].GetDlgCtrlID() == id;
        if (!inGroup)
            continue;
        for (size_t i = 0; i < size; ++i)
            group[i].SetCheck(group[i].GetDlgCtrlID() == id ? 1 : 0);
    }
}

// Nothing is stored before OK.
void CDlgNormalSetting::BrowseFolder(Folder& folder, const wchar_t* titleKey) {
    const std::wstring chosen =
        SelectFolderPath(GetSafeHwnd(), GetLangText(titleKey), 0, folder.edit.GetWindowText());
    // An empty result means no folder was chosen, and the old path stays.
    if (!chosen.empty())
        folder.edit.SetWindowText(chosen);
}

BOOL CDlgNormalSetting::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Only clicks are handled here; other notifications, such as those from the edit fields, go
    // straight to the base class.
    if (HIWORD(wParam) != BN_CLICKED)
        return CSettingPane::OnCommand(wParam, lParam);
    const int id = LOWORD(wParam);
    for (size_t i = 0; i < m_folders.size(); ++i) {
        if (id == kFolders[i].browse) {
            BrowseFolder(m_folders[i], kFolders[i].title);
            return TRUE;
        }
        if (id == kFolders[i].open) {
            const std::wstring folder = m_folders[i].edit.GetWindowText();
            // Without a file manager the button would do nothing at all: say why.
            if (!folder.empty() && !ExploreFolderW(folder))
                MessageBox(FormatLangText1(L"IDS_OPENPATH_FAILED", folder), FALSE);
            return TRUE;
        }
    }
    // Reached by any click that is not on a folder button. An id that belongs to no radio group
    // changes nothing, so check boxes pass through unharmed.
    SelectRadio(id);
    return CSettingPane::OnCommand(wParam, lParam);
}

void CDlgNormalSetting::OnShowWindow(BOOL show, UINT status) {
    CSettingPane::OnShowWindow(show, status);
    // The tip points at a field of this page and would otherwise stay on screen after a change of
    // tab.
    if (!show)
        HideBalloonTip();
}

bool CDlgNormalSetting::Validate() {
    const struct {
        CZkEditBase* edit;
        uint32_t low, high;
        const wchar_t* key;
    } fields[] = {{&m_reserveDay, kReserveDayMin, kReserveDayMax, L"IDS_RESERVEDAY_INVALID"},
                  {&m_autoPage, kAutoPageMin, kAutoPageMax, L"IDS_AUTOPAGETTIME_INVALID"},
                  {&m_autoRecordTime, kAutoRecordMin, kAutoRecordMax, L"IDS_AUTORECORDTIME_INVALID"}};
    // Stops at the first field out of range, so one tip shows at a time, and its text names the
    // bounds that field must keep.
    for (const auto& field : fields) {
        if (!InRange(ParseUnsignedText(field.edit->GetWindowText()), field.low, field.high)) {
            ShowBalloonTip(field.edit, FormatLangTextNum2(field.key, field.low, field.high), TRUE);
            return false;
        }
    }
    return true;
}

bool CDlgNormalSetting::Apply() {
    // All fields are checked before the first is stored, so this page stores either everything or
    // nothing.
    if (!Validate())
        return false;
    IConfigSettingMan* config = GetConfigSettingMan();
    // Reports success when there is no settings model, as a refusal here would keep OK from ever
    // closing the dialog.
    if (config == nullptr)
        return true;
    // Type 0 is the starting value, so the loop begins at 1; with no radio checked the result is 0
    // too.
    int buffer = 0;
    for (int i = 1; i < 4; ++i)
        buffer = m_buffer[i].m_nCheck == 1 ? i : buffer;
    config->SetBufferType(buffer);
    config->SetSnapShotPath(m_folders[kSnap].edit.GetWindowText());
    config->SetSnapShotType(m_snapMode[0].m_nCheck == 1 ? 1 : 0);
    config->SetRecordPath(m_folders[kRecord].edit.GetWindowText());
    config->SetRecordReserveDay(static_cast<int>(ParseUnsignedText(m_reserveDay.GetWindowText())));
    // The counterpart of the mapping in OnInitDialog: cyclic gives 2, anything else 1.
    config->SetRecordPolicy(m_policy[0].m_nCheck == 1 ? 2 : 1);
    config->SetAutoPageTime(static_cast<int>(ParseUnsignedText(m_autoPage.GetWindowText())));
    config->SetConn80Port(m_conn80.m_nCheck == 1);
    config->SetVideoPTZCtl(m_videoPTZ.m_nCheck == 1);
    config->SetAutoRecordPath(m_folders[kAutoRecord].edit.GetWindowText());
    config->SetAutoRecordTime(static_cast<int>(ParseUnsignedText(m_autoRecordTime.GetWindowText())));
    return true;
}

// The system pane is made by the caller and owned by the frame from here on. It may be null, in
// which case its tab has no page behind it.
CDlgLocalSetting::CDlgLocalSetting(CWnd* parent, std::unique_ptr<CSettingPane> systemPane)
    : CDialogPopup(kTemplate, parent) {
    m_panes[kSystem] = std::move(systemPane);
}

CDlgLocalSetting::~CDlgLocalSetting() = default;

void CDlgLocalSetting::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_ControlRow(dx, kTabIds, m_tabs);
    DDX_Control(dx, IDOK, m_buttons[0]);
    DDX_Control(dx, IDCANCEL, m_buttons[1]);
    DDX_Control(dx, kCloseButtonId, m_buttons[2]);
}

BOOL CDlgLocalSetting::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkButtonST& tab : m_tabs) {
        SkinButton(&tab, 4, 2);
        for (int state = 0; state < 4; ++state)
            tab.SetTextColor(kWhite, state);
    }
    for (CZkButtonST& button : m_buttons)
        SkinButton(&button, 4, 1);

    // Made here and not in the constructor, unlike the system pane, and owned by m_panes just the
    // same.
    m_panes[kNormal] = std::make_unique<CDlgNormalSetting>(this);
    m_panes[kAlarm] = std::make_unique<CDlgAlarmSetting>(this);
    CRect tab;
    m_tabs[kNormal].GetWindowRect(&tab);
    // GetWindowRect gives screen coordinates, while child windows are placed in the parent's
    // client area. After the conversion, tab.bottom is the height at which the panes start.
    ScreenToClient(&tab);
    for (size_t i = 0; i < m_panes.size(); ++i) {
        // A pane that is absent or cannot be created is dropped, and the others still work. Every
        // later use of m_panes therefore has to test for null.
        if (m_panes[i] == nullptr || !m_panes[i]->Create(m_panes[i]->GetTemplateId(), this)) {
            m_panes[i].reset();
            continue;
        }
        m_panes[i]->SetWindowPos(static_cast<const CWnd*>(nullptr), 0, tab.bottom, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The panes reach down behind the frame's buttons: keep those in front.
    for (CZkButtonST& button : m_buttons)
        button.SetWindowPos(static_cast<const CWnd*>(nullptr), 0, 0, 0, 0,
                            SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowTab(kNormal);
    return TRUE;
}

// Tabs and panes share one index, so the same number selects both. Hiding the other panes also
// makes the normal page take down its balloon tip.
void CDlgLocalSetting::ShowTab(Tab tab) {
    m_tab = tab;
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (i != size_t(tab) && m_panes[i] != nullptr)
            m_panes[i]->ShowWindow(SW_HIDE);
        m_tabs[i].SetState(i == size_t(tab) ? 1 : 0);
    }
    if (m_panes[tab] != nullptr)
        m_panes[tab]->ShowWindow(SW_SHOW);
}

// A page applied before a later one fails keeps what it stored.
void CDlgLocalSetting::OnOK() {
    for (Tab tab : {kNormal, kSystem, kAlarm}) {
        CSettingPane* pane = m_panes[tab].get();
        // A missing pane counts as applied; otherwise OK could not close a dialog that lacks one.
        if (pane == nullptr || pane->Apply())
            continue;
        // Once more on the shown page, so that its balloon tip points at a visible field.
        ShowTab(tab);
        pane->Apply();
        return;
    }
    // Reached only when no pane refused, so a failed check keeps the dialog open with the entries
    // intact.
    EndDialog(IDOK);
}

BOOL CDlgLocalSetting::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        for (size_t i = 0; i < m_tabs.size(); ++i) {
            if (id == kTabIds[i]) {
                ShowTab(static_cast<Tab>(i));
                return TRUE;
            }
        }
        if (id == kCloseButtonId) {
            // The close button acts as cancel, so edits on the normal page are dropped.
            OnCancel();
            return TRUE;
        }
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

void CDlgLocalSetting::OnDestroy() {
    CDialogPopup::OnDestroy();
    for (Tab tab : {kSystem, kNormal, kAlarm}) {
        // A pane's window may already have gone with the frame's, so it is destroyed only if it
        // still exists. The pane object is freed either way, including the system pane, which
        // OnInitDialog does not make again.
        if (m_panes[tab] != nullptr && m_panes[tab]->GetSafeHwnd() != nullptr)
            m_panes[tab]->DestroyWindow();
        m_panes[tab].reset();
    }
}
