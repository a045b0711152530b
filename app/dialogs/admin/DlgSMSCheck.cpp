/*
 * Runs a text-message code check in one modeless popup that is hidden and reused between checks.
 * StartCheck creates a sender for the server, OnGetCode makes it send, and OnOK tests the typed
 * code and reports to the owner. One timer polls the sending state, the other counts down until a
 * code may be requested again. A sender that is let go moves to releasingSenders and lives there
 * until it has finished sending. CreatePopup must come before StartCheck, which needs the window.
 */
#include "app/dialogs/admin/DlgSMSCheck.h"

#include <algorithm>

#include "app/core/DisplayNames.h"
#include "app/core/VideoRoads.h"
#include "app/dialogs/admin/AdminDialogs.h"
#include "app/text/LangText.h"
#include "app/text/SkinLookup.h"
#include "base/TextConv.h"

namespace {

constexpr UINT kSMSCheckTemplateId = 187;
constexpr int kCode = 2903;
constexpr int kGetCode = 2904;
constexpr int kCodeLabel = 2905;
constexpr int kStatus = 2906;
constexpr UINT kSecond = 1000;
constexpr COLORREF kStatusColour = RGB(200, 100, 100);

}  // namespace

CDlgSMSCheck::CDlgSMSCheck(CSMSCheckSink* owner, CWnd* parent)
    : CDialogPopup(kSMSCheckTemplateId, parent), checkOwner(owner) {}

// Destroys the senders still held, even those in the middle of sending, and then the window if it
// exists.
CDlgSMSCheck::~CDlgSMSCheck() {
    if (checkSender)
        releasingSenders.insert(std::move(checkSender));
    releasingSenders.clear();
    if (m_hWnd != nullptr)
        DestroyWindow();
}

void CDlgSMSCheck::CreatePopup() {
    Create(kSMSCheckTemplateId, nullptr);
}

void CDlgSMSCheck::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kCodeLabel, m_codeLabel);
    DDX_Control(dx, kStatus, m_status);
    DDX_Control(dx, kCode, m_code);
    DDX_Control(dx, kGetCode, m_getCode);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kCloseButtonId, m_close);
}

BOOL CDlgSMSCheck::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkButtonST* button : {&m_getCode, &m_ok, &m_cancel, &m_close})
        SkinButton(button, 4, 1);
    SkinStatic(&m_codeLabel);
    SkinStatic(&m_status);
    SkinEdit(&m_code);
    m_status.SetTextColor(kStatusColour);
    SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

void CDlgSMSCheck::StartCheck(uint32_t server, const ServerItemText& info) {
    // Retires the previous check's sender and stops its countdown, which is why the code button
    // can be enabled again below.
    EndCheck();
    checkServer = server;
    checkInfo = info;
    checkSender = std::make_unique<CSMSSendCheck>(info.value, info.text.c_str());
    SetTimer(kStatusTimer, kSecond);
    m_getCode.SetWindowText(GetLangText(L"IDS_GETSMSCHECKCODE"));
    m_getCode.EnableWindow(TRUE);
    m_code.SetWindowText(L"");
    SetTitle(GetControlText(kSMSCheckTemplateId, kTitleID) + L" - " + GetServerShowName(server));
    const RECT work = GetMainMonitorWorkRect();
    CRect place;
    GetWindowRect(&place);
    // Centres the popup in the work area: from 0 to 1920 with a width of 400 the left edge is 760.
    // SWP_NOZORDER makes the null handle irrelevant, so the popup keeps the topmost place it got
    // in OnInitDialog.
    SetWindowPos(static_cast<HWND>(nullptr), (work.left + work.right - place.Width()) / 2,
                 (work.top + work.bottom - place.Height()) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(SW_SHOW);
    SetForegroundWindow();
}

// Leaves the status timer running on purpose: StatusStep still has to free the sender handed over
// here, which may be sending. A checkServer of 0 means that no check is open.
void CDlgSMSCheck::EndCheck() {
    checkServer = 0;
    KillTimer(kCountdownTimer);
    if (m_hWnd != nullptr)
        ShowWindow(SW_HIDE);
    if (checkSender)
        releasingSenders.insert(std::move(checkSender));
}

void CDlgSMSCheck::OnGetCode() {
    // One more than the wait, because CountdownStep is called at once below and takes one off; the
    // button then starts at the full kCountdown.
    codeCountdown = kCountdown + 1;
    SetTimer(kCountdownTimer, kSecond);
    m_getCode.EnableWindow(FALSE);
    if (checkSender)
        checkSender->Send();
    CountdownStep();
}

void CDlgSMSCheck::CountdownStep() {
    --codeCountdown;
    if (codeCountdown > 0) {
        m_getCode.SetWindowText(
            FormatLangTextNum1(L"IDS_GETSMSCHECKCODE2", static_cast<uint32_t>(codeCountdown)));
        return;
    }
    KillTimer(kCountdownTimer);
    m_getCode.SetWindowText(GetLangText(L"IDS_GETSMSCHECKCODE"));
    // The button stays disabled if there is no sender to ask.
    m_getCode.EnableWindow(checkSender != nullptr);
}

// Shortens the wait after a failed send and never lengthens it. The result packs two codes: bits
// 16 to 23, which are looked at first, and the low 16 bits. 0x00020005 therefore takes the sender
// limit, and 0x00000005 the library limit.
int CDlgSMSCheck::WaitAfterResult(int countdown, uint32_t result) {
    if (((result >> 16) & 0xFF) != 0)
        return std::min(countdown, kSenderFailureWait);
    if ((result & 0xFFFF) != 0)
        return std::min(countdown, kLibraryFailureWait);
    return countdown;
}

void CDlgSMSCheck::StatusStep() {
    for (auto it = releasingSenders.begin(); it != releasingSenders.end();) {
        // Erasing destroys the sender, so it is done only when nothing is being sent any more.
        // erase returns the next iterator, hence no increment in this branch.
        if ((*it)->IsAnySending() <= 0)
            it = releasingSenders.erase(it);
        else
            ++it;
    }
    std::wstring status;
    if (!checkSender) {
        status = GetLangText(L"IDS_GETSMSCHECKCODEFAILED");
    } else if (const int sending = checkSender->IsLastSending(); sending < 0) {
        status = GetLangText(L"IDS_GETSMSCHECKCODE3");
    } else if (sending > 0) {
        status = GetLangText(L"IDS_SENDSMSCHECKCODE");
    } else if (const uint32_t result = static_cast<uint32_t>(checkSender->GetLastResult()); result == 0) {
        status = GetLangText(L"IDS_SENDSMSCHECKCODESUCC");
    } else {
        status = FormatLangTextNum2(L"IDS_SENDSMSFAILED", (result >> 16) & 0xFF, result & 0xFFFF);
        // Repeated at each poll while the failure stands. As it takes the smaller value, a
        // countdown already below the limit runs on and is not restarted.
        codeCountdown = WaitAfterResult(codeCountdown, result);
    }
    // The popup polls while it shows a check or a sender it let go of still sends; a new check
    // starts it again.
    if (!checkSender && releasingSenders.empty())
        KillTimer(kStatusTimer);
    if (IsWindowVisible()) {
        m_status.SetWindowText(L"");
        // Paints the blank text at once, so that it and the new status are not merged into one
        // repaint.
        m_status.UpdateWindow();
        m_status.SetWindowText(status);
    }
}

void CDlgSMSCheck::OnTimer(UINT_PTR id) {
    if (id == kStatusTimer)
        StatusStep();
    else if (id == kCountdownTimer)
        CountdownStep();
    else
        CDialogPopup::OnTimer(id);
}

void CDlgSMSCheck::EndAndReport(int cancelled) {
    // Kept before EndCheck sets it to 0. The popup is closed first, so the owner may start the
    // next check from within the callback; with no check open nothing is reported.
    const uint32_t server = checkServer;
    EndCheck();
    if (server != 0 && checkOwner != nullptr)
        checkOwner->OnSMSCheckDone(server, cancelled);
}

void CDlgSMSCheck::OnOK() {
    const std::string code = WideToAnsi(m_code.GetWindowText());
    // The base OnOK is not called, as this popup is only hidden. A wrong code leaves the check
    // open for another try.
    if (checkSender && checkSender->CheckCode(code.c_str())) {
        EndAndReport(0);
        return;
    }
    MessageBox(GetLangText(L"IDS_SMSCHECKFAILED"), GetControlText(kSMSCheckTemplateId, kTitleID), FALSE);
}

void CDlgSMSCheck::OnCancel() {
    // 1 tells the owner that the check was cancelled, 0 that the code was right. The close button
    // comes here too.
    EndAndReport(1);
}

BOOL CDlgSMSCheck::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kGetCode) {
        OnGetCode();
        return TRUE;
    }
    if (LOWORD(wParam) == kCloseButtonId) {
        OnCancel();
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}
