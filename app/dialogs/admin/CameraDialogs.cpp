/*
 * Runs three small dialogs. The first offers a fixed list of durations and passes the chosen
 * seconds on for one camera or for all of them; the second does its whole work while opening, by
 * sending two commands; the third unpacks a date and time into a time control and copies the
 * edited time back on OK.
 */
#include "app/dialogs/admin/CameraDialogs.h"

#include "app/core/InitializeMan.h"
#include "app/dialogs/admin/AdminDialogs.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/text/LangText.h"

namespace {

constexpr UINT kRestrainTemplate = 202;
constexpr int kDuration = 2656;
constexpr int kAllCameras = 3008;
constexpr int kDurationLabel = 2695;

constexpr UINT kLEDTemplate = 203;

constexpr UINT kSeekTemplate = 174;
constexpr int kSeekDate = 2655;
constexpr int kSeekTime = 2686;

}  // namespace

CDlgAudioRestrain::CDlgAudioRestrain(uint32_t camera, CWnd* parent)
    : CDialogPopup(kRestrainTemplate, parent), m_camera(camera) {}

void CDlgAudioRestrain::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kDuration, m_duration);
    DDX_Control(dx, kAllCameras, m_allCameras);
    DDX_Control(dx, kDurationLabel, m_label);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kCloseButtonId, m_close);
}

BOOL CDlgAudioRestrain::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkButtonST* button : {&m_ok, &m_cancel, &m_close})
        SkinButton(button, 4, 1);
    SkinStatic(&m_label);
    SkinComboBox(&m_duration, 4, 1);
    SkinCheckBox(&m_allCameras, 4, 2);
    m_allCameras.SetCheck(0);

    const std::wstring second = GetLangText(L"IDS_SECOND");
    const std::wstring minute = GetLangText(L"IDS_MINUTE");
    // The seconds travel as item data, set at the index AddString returned, so OnOK needs neither
    // this table nor the translated text.
    const struct {
        std::wstring text;
        uint32_t seconds;
    } entries[] = {{GetLangText(L"IDS_UNRESTRAIN"), 0},
                   {L"30 " + second, 30},
                   {L"1 " + minute, 60},
                   {L"2 " + minute, 120},
                   {L"5 " + minute, 300},
                   {L"10 " + minute, 600},
                   {L"30 " + minute, 1800}};
    for (const auto& entry : entries) {
        const int index = m_duration.AddString(entry.text);
        m_duration.SetItemData(index, entry.seconds);
    }
    m_duration.SetCurSel(0);
    return TRUE;
}

void CDlgAudioRestrain::OnOK() {
    const int index = m_duration.GetCurSel();
    // With nothing selected the dialog stays open.
    if (index < 0)
        return;
    const uint32_t seconds = static_cast<uint32_t>(m_duration.GetItemData(index));
    ICameraExInfoMan* exInfo = GetCameraExInfoMan();
    ICameraKernelMan* cameras = GetCameraKernelMan();
    if (exInfo != nullptr) {
        // The all-cameras tick takes precedence over m_camera. A single camera is looked up first,
        // as it may have gone while the dialog was open; the dialog then still closes with OK.
        if (m_allCameras.GetCheck() != 0)
            exInfo->SetAlarmAckAll(seconds);
        else if (cameras != nullptr && cameras->HasCamera(m_camera))
            exInfo->SetAlarmAck(m_camera, seconds);
    }
    EndDialog(IDOK);
}

BOOL CDlgAudioRestrain::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kCloseButtonId) {
        OnCloseButton(this);
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

CDlgLED::CDlgLED(uint32_t camera, CWnd* parent) : CDialog(kLEDTemplate, parent), m_camera(camera) {}

BOOL CDlgLED::OnInitDialog() {
    CDialog::OnInitDialog();
    // Without the online manager nothing is sent, and the dialog opens all the same.
    if (IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan()) {
        for (const uint32_t code : {kFirstCommand, kSecondCommand}) {
            OnlineCommandParam command;
            command.cls = code;
            online->SendOnlineCommand(m_camera, &command);
        }
    }
    return TRUE;
}

CDlgSeek::CDlgSeek(CWnd* parent) : CDialog(kSeekTemplate, parent) {}

BOOL CDlgSeek::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(kSeekDate, std::to_wstring(m_date));
    // The time control wraps the template's existing window and must be attached before its mode
    // and time are set; OnDestroy detaches it.
    m_time.Attach(GetDlgItem(kSeekTime)->m_hWnd, 1);
    m_time.SetMode(0);
    SYSTEMTIME time{};
    // Unpacks YYYYMMDD: 20240315 gives year 2024, then 315 / 100 gives month 3, and the last two
    // digits give day 15.
    time.wYear = static_cast<WORD>(m_date % 100000000 / 10000);
    time.wMonth = static_cast<WORD>(m_date % 10000 / 100);
    time.wDay = static_cast<WORD>(m_date % 100);
    time.wHour = m_hour;
    time.wMinute = m_minute;
    time.wSecond = m_second;
    m_time.SetTime(time);
    return TRUE;
}

// Copies back only the time of day, so m_date stays as the caller set it. Cancelling leaves the
// members untouched.
void CDlgSeek::OnOK() {
    SYSTEMTIME time{};
    m_time.GetTime(&time);
    m_hour = time.wHour;
    m_minute = time.wMinute;
    m_second = time.wSecond;
    CDialog::OnOK();
}

void CDlgSeek::OnDestroy() {
    // Detached before the base class handles the destruction, while the control's window still
    // exists.
    m_time.Detach();
    CDialog::OnDestroy();
}
