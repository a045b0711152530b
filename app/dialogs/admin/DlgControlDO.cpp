/*
 * Asks one camera for its output state, fills the controls from the answer and sends the edited
 * values back on apply. The dialog listens to the online command kernel from OnInitDialog until
 * OnDestroy, and answers for other cameras are ignored.
 */
#include "app/dialogs/admin/DlgControlDO.h"

#include "app/core/InitializeMan.h"
#include "app/dialogs/admin/AdminDialogs.h"

namespace {

constexpr int kOn = 2837;
constexpr int kOnTime = 2838;
constexpr int kApply = 2839;

}  // namespace

CDlgControlDO::CDlgControlDO(uint32_t camera, CWnd* parent) : CDialog(kTemplate, parent), m_camera(camera) {}

// The controls wait for the camera's answer.
BOOL CDlgControlDO::OnInitDialog() {
    CDialog::OnInitDialog();
    IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan();
    // Registering comes before the query, so even an immediate answer finds its sink.
    zelk::RegisterSink<ICameraQueryControlDOSink>(online, this);
    if (online != nullptr)
        online->QueryControlDO(m_camera);
    // Without an answer apply stays disabled, so values never read from the camera can't be sent
    // to it.
    EnableControls(false);
    return TRUE;
}

void CDlgControlDO::EnableControls(bool enable) {
    for (int id : {kOn, kOnTime, kApply})
        GetDlgItem(id)->EnableWindow(enable);
}

void CDlgControlDO::OnCameraQueryControlDO(uint32_t camera, bool enable, int interval) {
    if (camera != m_camera)
        return;
    CheckDlgButton(kOn, enable ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(kOnTime, std::to_wstring(static_cast<uint32_t>(interval)));
    EnableControls(true);
}

BOOL CDlgControlDO::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kApply) {
        const std::wstring text = GetDlgItemText(kOnTime);
        IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan();
        // Text that HoldsNumber rejects sends nothing; the click still counts as handled and the
        // dialog stays open.
        if (HoldsNumber(text) && online != nullptr)
            online->SetControlDO(m_camera, IsDlgButtonChecked(kOn) == BST_CHECKED ? 1 : 0,
                                 static_cast<int>(ParseUnsignedText(text)));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgControlDO::OnDestroy() {
    zelk::UnregisterSink<ICameraQueryControlDOSink>(GetOnlineCmdKernelMan(), this);
    CDialog::OnDestroy();
}
