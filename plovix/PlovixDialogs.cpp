// IPlovix: the setting dialogs and the snapshot of the active camera with its preview.
#include "plovix/AVIRecordMan.h"
#include "plovix/DlgSetting.h"
#include "plovix/Plovix.h"
#include "plovix/PlovixMan.h"
#include "plovix/RegisterMan.h"
#include "plovix/VideoModel.h"

namespace plovix {

namespace {

// Runs the dialog; on OK the recorder takes the record folder the settings hold now.
template <class Dialog>
HRESULT RunSetting(CPlovix& control, CWnd* owner, bool recordFolder, LONG* plResult) {
    if (!plResult) {
        return E_POINTER;
    }
    Dialog dialog(*GetRegisterMan(), owner);
    if (dialog.DoModal() == IDOK && recordFolder && control.Man()) {
        control.Man()->GetAVIRecordMan()->SetRecordPath(GetRegisterMan()->GetRecordPath());
    }
    *plResult = 1;
    return S_OK;
}

}  // namespace

CWnd* CPlovix::DialogOwner() {
    CWnd* active = CWnd::FromHandle(::GetActiveWindow());
    return active ? active : this;
}

HRESULT CPlovix::RecordSetting(LONG* plResult) {
    return RunSetting<CDlgRecordSetting>(*this, DialogOwner(), true, plResult);
}

HRESULT CPlovix::SnapshotSetting(LONG* plResult) {
    return RunSetting<CDlgSnapshotSetting>(*this, DialogOwner(), false, plResult);
}

HRESULT CPlovix::ActiveXSetting(LONG* plResult) {
    return RunSetting<CDlgActiveXSetting>(*this, DialogOwner(), true, plResult);
}

HRESULT CPlovix::Snapshot(LONG* plResult) {
    if (!plResult) {
        return E_POINTER;
    }
    const uint32_t camera = man_ ? man_->GetVideoActiveMan()->GetActiveCamera() : 0;
    *plResult = MakeSnapshot(camera, true, true, std::wstring()).empty() ? 0 : 1;
    return S_OK;
}

}  // namespace plovix
