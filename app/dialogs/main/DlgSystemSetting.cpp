/*
 * Shows the stored system settings in the page's controls and writes them back in Apply.
 * OnInitDialog first skins the controls, fetches the keyboard manager and attaches the time edit,
 * because LoadSettings, which fills the page, uses all of them. After that OnCommand routes the
 * clicks. They change only the controls, except for the keyboard's Open and Close buttons, which
 * act on the port at once. The page keeps no copy of the settings, so Apply reads them from the
 * controls' own states.
 */
#include "app/dialogs/main/DlgSystemSetting.h"

#include "app/core/InitializeMan.h"
#include "app/core/TimeText.h"
#include "app/model/live/IPelcoPTZCtlMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "platform/serial.h"

namespace {

constexpr int kAutoRun = 2841;
constexpr int kPlanDaily = 2843;
constexpr int kPlanOnce = 2848;
constexpr int kTime = 2845;
constexpr int kAutoRunKeyboard = 2877;
constexpr int kPorts = 2879;
constexpr int kOpen = 2873;
constexpr int kClose = 2874;
constexpr int kRendererIds[] = {2919, 2920, 2921};  // DirectShow modes 1, 2 and 3
constexpr int kFillScreen = 2934;
constexpr int kFillWindow = 2935;
constexpr int kLabelIds[] = {2840, 2842, 2844, 2876, 2880, 2918};
constexpr int kDisplayLabel = 2933;
// The planned shutdown's modes.
constexpr int kPlanNone = 0, kPlanOnceMode = 1, kPlanDailyMode = 2;

}  // namespace

CDlgSystemSetting::CDlgSystemSetting(CWnd* parent) : CSettingPane(kTemplate, parent) {}

void CDlgSystemSetting::DoDataExchange(CDataExchange* dx) {
    CSettingPane::DoDataExchange(dx);
    DDX_Control(dx, kAutoRun, m_autoRun);
    DDX_Control(dx, kPlanDaily, m_planDaily);
    DDX_Control(dx, kPlanOnce, m_planOnce);
    DDX_Control(dx, kAutoRunKeyboard, m_autoRunKeyboard);
    DDX_Control(dx, kFillScreen, m_fillScreen);
    DDX_Control(dx, kFillWindow, m_fillWindow);
    DDX_ControlRow(dx, kRendererIds, m_renderers);
    DDX_Control(dx, kOpen, m_open);
    DDX_Control(dx, kClose, m_close);
    DDX_Control(dx, kPorts, m_ports);
    DDX_ControlRow(dx, kLabelIds, m_labels);
}

BOOL CDlgSystemSetting::OnInitDialog() {
    CSettingPane::OnInitDialog();
    // Must be set before LoadSettings: the port list and the port buttons both ask the keyboard
    // manager which port is open.
    m_keyboard = GetPelcoPTZCtlMan();
    for (CZkStaticText& label : m_labels)
        SkinStatic(&label);
    SkinStatic(GetDlgItem(kDisplayLabel));
    for (CExCheckBox* box :
         {&m_autoRun, &m_planDaily, &m_planOnce, &m_autoRunKeyboard, &m_fillScreen, &m_fillWindow})
        SkinCheckBox(box, 4, 2);
    for (CExRadio& radio : m_renderers)
        SkinRadio(&radio, 4, 2);
    SkinButton(&m_open, 4, 1);
    SkinButton(&m_close, 4, 1);
    SkinComboBox(&m_ports, 4, 1);
    // The edit must be attached before LoadSettings, which puts the stored shutdown time into it;
    // OnDestroy lets go of it again.
    m_time.Attach(GetDlgItem(kTime)->GetSafeHwnd(), FALSE);
    m_time.SetMode(0);
    LoadSettings();
    return TRUE;
}

// Without a settings manager the check boxes and the time keep their initial state, but the port
// list is still filled, since it depends mainly on the machine's ports.
void CDlgSystemSetting::LoadSettings() {
    IConfigSettingMan* config = GetConfigSettingMan();
    if (config != nullptr) {
        m_autoRun.SetCheck(config->GetAutoRun() ? 1 : 0);
        int mode = 0, time = 0;
        config->GetPlanShutdown(mode, time);
        // One stored mode drives both boxes, so at most one is checked; mode 0 leaves both clear.
        m_planDaily.SetCheck(mode == kPlanDailyMode ? 1 : 0);
        m_planOnce.SetCheck(mode == kPlanOnceMode ? 1 : 0);
        m_time.SetTime(MakeTodayTime(time));
        const int renderer = config->GetDirectShowMode();
        // Mode 2 picks kRendererIds[1], which is 2920. A value outside 1 to 3, such as 0 or 7,
        // falls back to the first radio, so one is always selected.
        SelectRenderer(renderer == 2 || renderer == 3 ? kRendererIds[renderer - 1] : kRendererIds[0]);
        m_fillScreen.SetCheck(config->GetSessionModeBit0() ? 1 : 0);
        m_fillWindow.SetCheck(config->GetSessionModeBit1() ? 1 : 0);
    }
    // The list comes first because the Open button depends on whether a port is selected.
    FillPortList();
    UpdatePortButtons();
}

void CDlgSystemSetting::FillPortList() {
    IConfigSettingMan* config = GetConfigSettingMan();
    bool autoRun = false;
    int stored = 0;
    if (config != nullptr)
        config->GetAutoRunPelco(autoRun, stored);
    m_autoRunKeyboard.SetCheck(autoRun ? 1 : 0);
    // The keyboard's own port cannot open a second time: it is listed as it is.
    const int open = m_keyboard != nullptr && m_keyboard->IsOpen() >= 0 ? m_keyboard->IsOpen() : -1;
    for (int number = 0; number < kPortCount; ++number) {
        if (number != open && !zplat::CommPortPresent(number))
            continue;
        // Absent ports are skipped, so a row's index is not its port number. With only COM3 and
        // COM5 present, rows 0 and 1 carry 3 and 5 as item data, which SelectedPort reads back.
        const int item = m_ports.AddString(L"COM" + std::to_wstring(number));
        m_ports.SetItemData(item, static_cast<DWORD_PTR>(number));
        if (number == open)
            m_ports.SetCurSel(item);
    }
}

int CDlgSystemSetting::SelectedPort() const {
    const int item = m_ports.GetCurSel();
    return item >= 0 ? static_cast<int>(m_ports.GetItemData(item)) : 0;
}

// Has to run after anything that changes the keyboard's state or the selected port; loading, a new
// selection, opening and closing all end with it.
void CDlgSystemSetting::UpdatePortButtons() {
    const int open = m_keyboard != nullptr ? m_keyboard->IsOpen() : -1;
    m_open.EnableWindow(open < 0 && m_ports.GetCurSel() >= 0 ? TRUE : FALSE);
    m_close.EnableWindow(open > 0 ? TRUE : FALSE);
}

// The other box is cleared only when this one ends up checked. Unchecking it leaves both clear,
// which Apply stores as no planned shutdown.
void CDlgSystemSetting::OnPlanOnce() {
    if (m_planOnce.m_nCheck == 1)
        m_planDaily.SetCheck(0);
}

void CDlgSystemSetting::OnPlanDaily() {
    if (m_planDaily.m_nCheck == 1)
        m_planOnce.SetCheck(0);
}

// Sets every radio, not just the chosen one, so the previous choice is cleared in the same pass.
void CDlgSystemSetting::SelectRenderer(int id) {
    for (CExRadio& radio : m_renderers)
        radio.SetCheck(radio.GetDlgCtrlID() == id ? 1 : 0);
}

void CDlgSystemSetting::OnOpenKeyboard() {
    if (m_keyboard != nullptr && !m_keyboard->Open(SelectedPort()))
        MessageBox(GetLangText(IDS_ERROR_PELCO), FALSE);  // under the program's title
    // Refreshed after a failed open too, because the buttons follow what IsOpen reports and not
    // the result of Open.
    UpdatePortButtons();
}

void CDlgSystemSetting::OnCloseKeyboard() {
    if (m_keyboard != nullptr)
        m_keyboard->Close();
    UpdatePortButtons();
}

BOOL CDlgSystemSetting::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == kPorts && code == CBN_SELCHANGE) {
        UpdatePortButtons();
        return TRUE;
    }
    // The port list's selection change is handled above because codes other than a click go
    // straight to the base class from here.
    if (code != BN_CLICKED)
        return CSettingPane::OnCommand(wParam, lParam);
    switch (id) {
        case kPlanOnce:
            OnPlanOnce();
            return TRUE;
        case kPlanDaily:
            OnPlanDaily();
            return TRUE;
        case kOpen:
            OnOpenKeyboard();
            return TRUE;
        case kClose:
            OnCloseKeyboard();
            return TRUE;
        default:
            break;
    }
    for (int renderer : kRendererIds) {
        if (id == renderer) {
            SelectRenderer(id);
            return TRUE;
        }
    }
    return CSettingPane::OnCommand(wParam, lParam);
}

void CDlgSystemSetting::OnShowWindow(BOOL show, UINT status) {
    CSettingPane::OnShowWindow(show, status);
    // Hides the balloon tip along with the page, so that it is not left over whichever page comes
    // next.
    if (!show)
        HideBalloonTip();
}

void CDlgSystemSetting::OnDestroy() {
    CSettingPane::OnDestroy();
    m_time.Detach();
}

// With no settings manager there is nowhere to store anything, and the page still reports success
// so as not to hold up the frame.
bool CDlgSystemSetting::Apply() {
    IConfigSettingMan* config = GetConfigSettingMan();
    if (config == nullptr)
        return true;
    config->SetAutoRun(m_autoRun.m_nCheck == 1);
    // If both boxes were ever checked, the single shutdown would win over the daily one.
    const int mode = m_planOnce.m_nCheck == 1    ? kPlanOnceMode
                     : m_planDaily.m_nCheck == 1 ? kPlanDailyMode
                                                 : kPlanNone;
    SYSTEMTIME time{};
    m_time.GetTime(&time);
    config->SetPlanShutdown(mode, GetSecondsOfDay(time));
    config->SetAutoRunPelco(m_autoRunKeyboard.m_nCheck == 1, SelectedPort());
    for (size_t i = 0; i < m_renderers.size(); ++i) {
        if (m_renderers[i].m_nCheck == 1) {
            // The position in the row gives the mode: index 0 is stored as 1 and index 2 as 3, the
            // reverse of LoadSettings. With no radio checked the stored mode is left alone.
            config->SetDirectShowMode(static_cast<int>(i) + 1);
            break;
        }
    }
    config->SetSessionModeBit0(m_fillScreen.m_nCheck == 1);
    config->SetSessionModeBit1(m_fillWindow.m_nCheck == 1);
    return true;
}

// The time edit gets a black frame one pixel wide.
void CDlgSystemSetting::DrawContent(CDC* dc) {
    CWnd* edit = GetDlgItem(kTime);
    if (edit == nullptr)
        return;
    CRect frame = GetControlRect(edit);
    // The frame is a filled rectangle one pixel larger on each side than the edit, whose own
    // window covers the middle. An edit spanning 100 to 180 gets a fill from 99 to 181.
    frame.InflateRect(1, 1);
    dc->FillSolidRect(&frame, RGB(0, 0, 0));
}
