/*
 * Works as a small request and reply monitor for one camera. Opening the dialog registers it with
 * the two kernel managers, each button then sends one query and logs it, and the answers come back
 * through the sink methods as further log lines. Mail and NTP queries have calls of their own,
 * while the other two share the online command channel and are told apart by their command class.
 * The registrations must be withdrawn before the dialog goes away.
 */
#include "app/dialogs/admin/DlgIntranetTunnel.h"

#include "app/core/InitializeMan.h"

namespace {

constexpr int kMail = 2971;
constexpr int kNTP = 2972;
constexpr int kExtendCap = 2974;
constexpr int kLEDInfo = 2975;
constexpr int kIntranetTunnelLog = 2528;
// This query is answered under a different class, 0x80002000, so sending and recognising need
// separate constants. The LED Info command uses 0x80000800 in both directions.
constexpr uint32_t kExtendCapQuery = 0x80001000;
constexpr uint32_t kExtendCapReply = 0x80002000;
constexpr uint32_t kLEDInfoCommand = 0x80000800;

}  // namespace

CDlgIntranetTunnel::CDlgIntranetTunnel(uint32_t camera, CWnd* parent)
    : CDialog(kTemplate, parent), m_camera(camera) {}

void CDlgIntranetTunnel::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kIntranetTunnelLog, m_log);
}

// The sinks are registered after the base call, when the log control is bound, because a reply may
// add a line from then on.
BOOL CDlgIntranetTunnel::OnInitDialog() {
    CDialog::OnInitDialog();
    ICameraKernelMan* cameras = GetCameraKernelMan();
    zelk::RegisterSink<ICameraGetMailInfoSink>(cameras, this);
    zelk::RegisterSink<ICameraGetNTPInfoSink>(cameras, this);
    zelk::RegisterSink<ICameraOnlineCommandSink>(GetOnlineCmdKernelMan(), this);
    return TRUE;
}

// Appends at the end of the root level, so the log reads in the order in which queries were sent
// and replies arrived.
void CDlgIntranetTunnel::AddLine(const wchar_t* text) {
    m_log.InsertItem(text, TVI_ROOT, TVI_LAST);
}

BOOL CDlgIntranetTunnel::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Only clicks are handled here. Enter and Esc reach the dialog as IDOK and IDCANCEL with the
    // same zero code, match no case and are passed on to the base class, which closes the dialog.
    if (HIWORD(wParam) != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    ICameraKernelMan* cameras = GetCameraKernelMan();
    IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan();
    OnlineCommandParam command;
    switch (LOWORD(wParam)) {
        case kMail:
            if (cameras != nullptr)
                cameras->QueryMailInfo(m_camera);
            AddLine(L"发送查询邮件设定指令(0x19)");
            return TRUE;
        case kNTP:
            if (cameras != nullptr)
                cameras->QueryNTPInfo(m_camera);
            AddLine(L"发送查询NTP设定指令(0x1C)");
            return TRUE;
        case kExtendCap:
            command.cls = kExtendCapQuery;
            if (online != nullptr)
                online->SendOnlineCommand(m_camera, &command);
            AddLine(L"发送查询Extend Cap指令(0x80001000)");
            return TRUE;
        case kLEDInfo:
            command.cls = kLEDInfoCommand;
            if (online != nullptr)
                online->SendOnlineCommand(m_camera, &command);
            AddLine(L"发送查询LED Info指令(0x80000800)");
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

// In the logged codes a reply is the query plus 0x80: 0x19 becomes 0x99 here, and 0x1C becomes
// 0x9C for NTP. The record's content is not read.
void CDlgIntranetTunnel::OnCameraGetMailInfo(uint32_t, const void*) {
    AddLine(L"收到查询邮件设定指令回应(0x99)");
}

void CDlgIntranetTunnel::OnCameraGetNTPInfo(uint32_t, const void*) {
    AddLine(L"收到查询NTP设定指令回应(0x9C)");
}

// Any online command answer can arrive here, so those of other classes are dropped without a line.
void CDlgIntranetTunnel::OnCameraOnlineCommand(uint32_t, const OnlineCommandParam* answer) {
    if (answer == nullptr)
        return;
    if (answer->cls == kExtendCapReply)
        AddLine(L"收到查询Extend Cap指令回应(0x80002000)");
    else if (answer->cls == kLEDInfoCommand)
        AddLine(L"收到查询LED Info指令回应(0x80000800)");
}

// Mirrors OnInitDialog and runs before the base call, so no reply is delivered to a dialog whose
// log is already gone.
void CDlgIntranetTunnel::OnDestroy() {
    ICameraKernelMan* cameras = GetCameraKernelMan();
    zelk::UnregisterSink<ICameraGetMailInfoSink>(cameras, this);
    zelk::UnregisterSink<ICameraGetNTPInfoSink>(cameras, this);
    zelk::UnregisterSink<ICameraOnlineCommandSink>(GetOnlineCmdKernelMan(), this);
    CDialog::OnDestroy();
}
