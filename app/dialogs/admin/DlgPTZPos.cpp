/*
 * Shows the active camera's position and sends it to a new one, with a single window timer driving
 * the reads. OnTimer sends a query and arms itself again; the answer comes back through
 * OnCameraGetPTZPos, which fills the edits and stops the timer. OnOK sends the ticked axes as a
 * move and starts the timer again. The active camera is looked up anew at each step, while the
 * capability mask is fixed when the dialog opens.
 */
#include "app/dialogs/admin/DlgPTZPos.h"

#include "app/core/ActiveWindow.h"
#include "app/core/InitializeMan.h"
#include "app/dialogs/admin/AdminDialogs.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraExInfoMan.h"

namespace {

// Per axis: its validity bit, its box and its edit.
constexpr struct {
    uint32_t bit;
    int box, edit;
} kAxes[] = {{1, 2908, 2907}, {2, 2910, 2909}, {4, 2912, 2911}};
// The three axis bits together: 1 | 2 | 4.
constexpr int kAllAxes = 7;
constexpr int kQuery = 1;
constexpr int kMove = 2;

// Returns a reference, so the same helper reads from a const position and writes into a target. A
// bit other than 1 or 2 selects zoom.
template <class Position>
auto& AxisValue(Position& position, uint32_t bit) {
    return bit == 1 ? position.pan : bit == 2 ? position.tilt : position.zoom;
}

}  // namespace

int GetActivePTZCapability() {
    const uint32_t camera = ActiveCamera();
    ICameraExInfoMan* info = GetCameraExInfoMan();
    if (camera == 0 || info == nullptr)
        return 0;
    // A camera that reports pan and zoom but no tilt gives 1 | 4 = 5.
    return (info->GetPCapaInfo(camera) ? 1 : 0) | (info->GetTCapaInfo(camera) ? 2 : 0) |
           (info->GetZCapaInfo(camera) ? 4 : 0);
}

CDlgPTZPos::CDlgPTZPos(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CDlgPTZPos::OnInitDialog() {
    CDialog::OnInitDialog();
    m_capability = GetActivePTZCapability();
    // Zero also stands for no active camera or no information about it, so all three axes are
    // offered then.
    if (m_capability == 0)
        m_capability = kAllAxes;
    for (const auto& axis : kAxes) {
        CheckDlgButton(axis.box, BST_UNCHECKED);
        GetDlgItem(axis.box)->EnableWindow((m_capability & axis.bit) != 0);
        // The edits start locked whatever the capability; OnCommand opens one when its box is
        // ticked.
        GetDlgItem(axis.edit)->EnableWindow(FALSE);
    }
    SetTimer(kPollTimer, kFirstPollMs, nullptr);
    zelk::RegisterSink<ICameraGetPTZPosSink>(GetOnlineCmdKernelMan(), this);
    return TRUE;
}

void CDlgPTZPos::OnTimer(UINT_PTR id) {
    if (id != kPollTimer) {
        CDialog::OnTimer(id);
        return;
    }
    const uint32_t camera = ActiveCamera();
    IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan();
    if (camera != 0 && online != nullptr) {
        PTZPosInfo query;
        query.mask = static_cast<uint32_t>(m_capability);
        online->PTZPosControl(camera, kQuery, &query);
    }
    // Setting a timer under an id in use replaces its interval, so the short first wait, or the
    // one after a move, turns into the regular 5 s.
    SetTimer(kPollTimer, kPollMs, nullptr);
}

// The polling ends once a position has arrived.
void CDlgPTZPos::OnCameraGetPTZPos(uint32_t camera, const PTZPosInfo* position) {
    // A reply for a camera that is no longer the active one is ignored and leaves the polling
    // running.
    if (position == nullptr || camera == 0 || camera != ActiveCamera())
        return;
    for (const auto& axis : kAxes) {
        if ((position->mask & axis.bit) == 0)
            continue;
        const uint32_t value = static_cast<uint32_t>(AxisValue(*position, axis.bit));
        const std::wstring shown = GetDlgItemText(axis.edit);
        // An edit that already holds the value is not rewritten. HoldsNumber is asked as well, so
        // that an edit without a number is filled even when the value is 0.
        if (!HoldsNumber(shown) || ParseUnsignedText(shown) != value)
            SetDlgItemText(axis.edit, std::to_wstring(value));
    }
    KillTimer(kPollTimer);
}

BOOL CDlgPTZPos::OnCommand(WPARAM wParam, LPARAM lParam) {
    const BOOL handled = CDialog::OnCommand(wParam, lParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        for (const auto& axis : kAxes) {
            if (LOWORD(wParam) == axis.box)
                GetDlgItem(axis.edit)->EnableWindow(IsDlgButtonChecked(axis.box) == BST_CHECKED);
        }
    }
    return handled;
}

// With a camera the dialog stays open and reads the position again 2 s after the move.
void CDlgPTZPos::OnOK() {
    const uint32_t camera = ActiveCamera();
    if (camera == 0) {
        CDialog::OnOK();
        return;
    }
    PTZPosInfo target;
    for (const auto& axis : kAxes) {
        if (IsDlgButtonChecked(axis.box) != BST_CHECKED)
            continue;
        AxisValue(target, axis.bit) = static_cast<int>(ParseUnsignedText(GetDlgItemText(axis.edit)));
        // The mask tells which fields of the target count: pan and zoom ticked give 5, and tilt is
        // left out of the move.
        target.mask |= axis.bit;
    }
    IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan();
    // With no axis ticked nothing is sent, and the dialog stays open.
    if (target.mask == 0 || online == nullptr)
        return;
    online->PTZPosControl(camera, kMove, &target);
    SetTimer(kPollTimer, kAfterMoveMs, nullptr);
}

void CDlgPTZPos::OnDestroy() {
    zelk::UnregisterSink<ICameraGetPTZPosSink>(GetOnlineCmdKernelMan(), this);
    CDialog::OnDestroy();
}
