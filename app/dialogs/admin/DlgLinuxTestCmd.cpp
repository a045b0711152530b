/*
 * Runs a two-stage console in which a password edit and a command edit share one place on the
 * dialog. Enter is routed by the lock flag and the focus: while locked it checks the typed text,
 * and afterwards it packs the command into a fixed-size record and sends it. Answers arrive
 * through the camera sink and join the sent commands in the transcript. Each opening starts locked
 * again.
 */
#include "app/dialogs/admin/DlgLinuxTestCmd.h"

#include <algorithm>

#include "app/config/ZelkRegister.h"
#include "app/core/InitializeMan.h"
#include "base/TextConv.h"
#include "serverconn/IntraCmd.h"

namespace {

constexpr UINT kLinuxTestCmdTemplateId = 201;
constexpr int kTranscript = 2528;
constexpr int kPassword = 2515;
constexpr int kCommand = 3003;

// The unlock text: a setting under the program's machine key, the service text by default. It is
// compared only; never traced or shown.
std::wstring UnlockText() {
    std::wstring text = L"qarm5203lun";
    zelk::CZelkRegister(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-11")
        .ReadString(L"TestCommandUnlock", text);
    return text;
}

}  // namespace

// The length counts bytes of the converted text, not characters, and no terminator is included.
ServerConn::IntraTestCommand MakeTestCommand(const std::wstring& text) {
    ServerConn::IntraTestCommand command;
    std::string bytes = WideToMultiByteText(text, kCodePageAnsi);
    if (bytes.size() > ServerConn::kIntraTestTextSize) {
        // Whole characters only: convert them one by one until the next would not fit.
        bytes.clear();
        for (const wchar_t c : text) {
            const std::string one = WideToMultiByteText(std::wstring(1, c), kCodePageAnsi);
            // With a limit of 1024, 1023 single-byte characters followed by a two-byte one make
            // 1025 bytes; the loop stops at 1023 instead of sending half a character.
            if (bytes.size() + one.size() > ServerConn::kIntraTestTextSize)
                break;
            bytes += one;
        }
    }
    command.length = static_cast<uint32_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), command.text.begin());
    return command;
}

CDlgLinuxTestCmd::CDlgLinuxTestCmd(uint32_t camera, CWnd* parent)
    : CDialog(kLinuxTestCmdTemplateId, parent), m_camera(camera) {}

void CDlgLinuxTestCmd::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kTranscript, m_transcript);
    DDX_Control(dx, kPassword, m_password);
    DDX_Control(dx, kCommand, m_command);
}

BOOL CDlgLinuxTestCmd::OnInitDialog() {
    CDialog::OnInitDialog();
    CRect place;
    m_command.GetWindowRect(&place);
    // GetWindowRect gives screen coordinates, but MoveWindow on a child expects those of the
    // parent's client area. Without the conversion the edit would be displaced by the dialog's
    // position on the screen.
    ScreenToClient(&place);
    m_password.MoveWindow(place);
    m_command.ShowWindow(SW_HIDE);
    m_password.ShowWindow(SW_SHOW);
    m_locked = true;
    m_password.SetFocus();
    zelk::RegisterSink<ICameraGetLinuxTestCmdSink>(GetCameraKernelMan(), this);
    // FALSE tells the dialog manager that the focus has been set already; TRUE would move it to
    // the first control in the tab order.
    return FALSE;
}

void CDlgLinuxTestCmd::AddLine(const std::wstring& line) {
    // Selecting the new line scrolls it into view, so the transcript follows the latest entry.
    if (HTREEITEM item = m_transcript.InsertItem(line.c_str(), TVI_ROOT, TVI_LAST))
        m_transcript.SelectItem(item);
}

// The base OnOK is not called, so Enter does not close the dialog. With the focus anywhere else it
// does nothing.
void CDlgLinuxTestCmd::OnOK() {
    CWnd* focus = CWnd::GetFocus();
    if (m_locked && focus == &m_password)
        Unlock();
    else if (!m_locked && focus == &m_command)
        SendCommand();
}

// Leaves the lock in place for an empty or a wrong text; only an exact, case-sensitive match swaps
// the two edits.
void CDlgLinuxTestCmd::Unlock() {
    const std::wstring typed = m_password.GetWindowText();
    if (typed.empty()) {
        AddLine(L"请输入密码解锁");
    } else if (typed != UnlockText()) {
        AddLine(L"解锁密码错误,请重新输入");
    } else {
        AddLine(L"密码正确解锁成功");
        m_locked = false;
        m_password.ShowWindow(SW_HIDE);
        m_command.ShowWindow(SW_SHOW);
        m_command.SetFocus();
    }
    // Both edits are emptied on every outcome, so the typed password does not stay in its field
    // and the command edit starts blank.
    m_password.SetWindowText(L"");
    m_command.SetWindowText(L"");
}

void CDlgLinuxTestCmd::SendCommand() {
    const std::wstring text = m_command.GetWindowText();
    if (text.empty())
        return;
    const ServerConn::IntraTestCommand command = MakeTestCommand(text);
    if (ICameraKernelMan* cameras = GetCameraKernelMan())
        cameras->SendLinuxTestCmd(m_camera, &command);
    // The transcript shows the text as typed, even where the record holds only its first part.
    AddLine(L"Put: " + text);
    m_command.SetWindowText(L"");
}

void CDlgLinuxTestCmd::OnCameraGetLinuxTestCmd(uint32_t camera, const void* record) {
    const auto* answer = static_cast<const ServerConn::IntraTestCommand*>(record);
    // The sink hears of other cameras' answers too; these and empty answers are skipped.
    if (camera != m_camera || answer == nullptr || answer->length == 0)
        return;
    // The length comes with the answer and is capped at the size of the array: a stated 5000 reads
    // 1024 bytes at most. The text is built from this length, so it needs no terminator.
    const size_t length = std::min<size_t>(answer->length, answer->text.size());
    const std::string bytes(reinterpret_cast<const char*>(answer->text.data()), length);
    AddLine(L"Get: " + MultiByteToWideText(bytes, kCodePageAnsi));
}

BOOL CDlgLinuxTestCmd::PreTranslateMessage(MSG* msg) {
    // Caught before the dialog manager can turn the key into IDCANCEL.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

// Withdrawn before the base call, so that no answer is written to a destroyed transcript.
void CDlgLinuxTestCmd::OnDestroy() {
    zelk::UnregisterSink<ICameraGetLinuxTestCmdSink>(GetCameraKernelMan(), this);
    CDialog::OnDestroy();
}
