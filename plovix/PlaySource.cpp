/*
 * Works out which source a camera's playback opens from. QueryPlaySource gathers the parent
 * server's type and the camera's two information words, OfferedPlaySources turns them into flags,
 * and ChoosePlaySource lets the operator's answer or DefaultPlaySource's fixed order decide.
 */
#include "plovix/PlaySource.h"

#include "plovix/DlgPlaySourceQuery.h"
#include "plovix/ServerKernelMan.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/server/ServerManage.h"

namespace plovix {

namespace {

bool All(uint32_t word, uint32_t bits) {
    // Every bit asked for must be set: exInfo 0x10 alone does not offer the server, 0x30 does.
    return (word & bits) == bits;
}

}  // namespace

PlaySources OfferedPlaySources(int32_t serverType, uint32_t exInfo, uint32_t msExInfo) {
    PlaySources offered;
    if (serverType == 4) {
        offered.server = All(exInfo, 0x10 | 0x20);
        offered.backup = All(exInfo, 0x1000 | 0x2000 | 0x4000);
        offered.sdCard = All(exInfo, 0x40 | 0x01);
        offered.nas = All(exInfo, 0x100 | 0x200 | 0x01);
    } else if (serverType == 2) {
        offered.server = All(msExInfo, 0x400 | 0x800);
        offered.sdCard = All(msExInfo, 0x08 | 0x01);
        offered.nas = All(msExInfo, 0x20 | 0x40 | 0x01);
        // The recorder flag is no source of its own: DefaultPlaySource ignores it, so a type 2
        // server with no bits set still answers kPlaySourceAny.
        offered.recorder = true;
    }
    return offered;
}

uint32_t DefaultPlaySource(const PlaySources& offered) {
    if (offered.server) {
        return kPlaySourceServer;
    }
    if (offered.backup) {
        return kPlaySourceBackup;
    }
    if (offered.sdCard) {
        return kPlaySourceSDCard;
    }
    if (offered.nas) {
        return kPlaySourceNAS;
    }
    return kPlaySourceAny;
}

uint32_t QueryPlaySource(IServerKernelMan& kernel, uint32_t camera, bool ask) {
    ServerMan::ICameraManageEx* cameras = kernel.GetCameraManage();
    const uint32_t server = cameras->GetParentServerFromCamera(camera);
    return ChoosePlaySource(
        OfferedPlaySources(kernel.GetServerManage()->GetServerType(server), cameras->GetCameraExInfo(camera),
                           cameras->GetCameraMSExInfo(camera)),
        ask);
}

uint32_t ChoosePlaySource(const PlaySources& offered, bool ask) {
    if (ask) {
        CDlgPlaySourceQuery query(offered, CWnd::FromHandle(::GetActiveWindow()));
        // A cancelled or invalid query falls through to the default order.
        if (query.IsValid() && query.DoModal() == IDOK) {
            return query.GetSelected();
        }
    }
    return DefaultPlaySource(offered);
}

}  // namespace plovix
