// What the page may do with a camera: the user's rights and viewing time on its server, whether the
// camera can be steered or re-tuned, and its resolution codes in the page's numbering.
#include "platform/codepage.h"
#include "plovix/CameraChecks.h"
#include "plovix/Plovix.h"
#include "plovix/PlovixMan.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/server/ServerManage.h"

namespace plovix {

namespace {

// Privilege flags: the denied-rights mask is valid; the viewing-time limit is valid.
constexpr uint32_t kDeniedMaskValid = 1;
constexpr uint32_t kTimeLimitValid = 2;
// Denied-rights bits.
constexpr uint32_t kRightSnapshot = 4;
constexpr uint32_t kRightRecord = 8;
constexpr uint32_t kRightPTZ = 16;
constexpr uint32_t kRightQuality = 32;
constexpr uint32_t kRightTalk = 64;
constexpr uint32_t kRightAudio = 128;

// Gathers into one plain struct what the checks of CameraChecks.h look at. Both callers test
// IsListedCamera first, which also proves that the model behind the kernel reference exists.
CameraFacts FactsOf(IServerKernelMan& kernel, uint32_t camera) {
    ServerMan::ICameraManageEx* cameras = kernel.GetCameraManage();
    const uint32_t server = cameras->GetParentServerFromCamera(camera);
    CameraFacts facts;
    facts.serverType = kernel.GetServerManage()->GetServerType(server);
    // A parent key of 0 means that the camera's own server hangs under no other server.
    facts.topLevelServer = kernel.GetServerManage()->GetParentServerFromServer(server) == 0;
    facts.state = cameras->GetCameraState(camera);
    facts.kind = cameras->GetMSUserType(camera);
    facts.subKind = cameras->GetMSConnectMode(camera);
    facts.exInfo = cameras->GetCameraExInfo(camera);
    facts.msExInfo = cameras->GetCameraMSExInfo(camera);
    facts.capability = cameras->GetCameraCapability(camera);
    const wchar_t* serial = cameras->GetCameraSerial(camera);
    facts.serial = zplat::WideToUtf8(serial ? serial : L"");
    return facts;
}

}  // namespace

bool CPlovix::IsListedCamera(uint32_t camera) const {
    // The order matters: man_ is null outside the window's life, so it is tested before it is
    // dereferenced.
    return camera != 0 && man_ && man_->GetServerKernelMan()->GetCameraManage()->HasCamera(camera);
}

const ServerMan::ServerFlagInfo* CPlovix::GetCameraPrivilege(uint32_t camera) const {
    if (!man_) {
        return nullptr;
    }
    IServerKernelMan* kernel = man_->GetServerKernelMan();
    // The record comes from the top-level server, not from the camera's direct parent, so cameras
    // under a nested server follow the rights of the server at the top. A key of 0 gives null,
    // which IsRightAllowed takes as no restriction.
    const uint32_t top = kernel->GetCameraManage()->GetTopServerFromCamera(camera);
    return top != 0 ? kernel->GetServerManage()->GetServerFlagInfo(top) : nullptr;
}

// A set bit in words[1] forbids. With words[0] = 1 and words[1] = 20 (16 + 4), PTZ and snapshot
// are refused while recording (8) is allowed; with words[0] = 2 the same mask is ignored.
bool IsRightAllowed(const ServerMan::ServerFlagInfo* privilege, uint32_t bit) {
    return !privilege || (privilege->words[0] & kDeniedMaskValid) == 0 || (privilege->words[1] & bit) == 0;
}

// The limit counts only under its flag: words of 3, 0, 600 give 600, while 1, 0, 600 give 0.
uint32_t ViewingTimeLimit(const ServerMan::ServerFlagInfo* privilege) {
    return privilege && (privilege->words[0] & kTimeLimitValid) != 0 ? privilege->words[2] : 0;
}

uint32_t CPlovix::GetCameraTimeLimit(uint32_t camera) const {
    return ViewingTimeLimit(GetCameraPrivilege(camera));
}

bool CPlovix::IsCameraRightAllowed(uint32_t camera, uint32_t bit) const {
    return IsRightAllowed(GetCameraPrivilege(camera), bit);
}

bool CPlovix::CanSnapshot(uint32_t camera) const {
    return IsCameraRightAllowed(camera, kRightSnapshot);
}

bool CPlovix::CanRecord(uint32_t camera) const {
    return IsCameraRightAllowed(camera, kRightRecord);
}

bool CPlovix::CanTalk(uint32_t camera) const {
    return IsCameraRightAllowed(camera, kRightTalk);
}

bool CPlovix::IsAudioAllowed(uint32_t camera) const {
    return IsCameraRightAllowed(camera, kRightAudio);
}

bool CPlovix::CanPTZ(uint32_t camera) const {
    return IsCameraRightAllowed(camera, kRightPTZ);
}

bool CPlovix::CanSetQuality(uint32_t camera) const {
    return IsCameraRightAllowed(camera, kRightQuality);
}

bool CPlovix::IsPTZCapable(uint32_t camera) const {
    // The listing test must stay first: it stops the chain before man_ is dereferenced for
    // FactsOf. The right is tested next, so a refused user costs no collecting of facts.
    return IsListedCamera(camera) && CanPTZ(camera) &&
           IsPTZCapableCamera(FactsOf(*man_->GetServerKernelMan(), camera));
}

bool CPlovix::IsQualityChangeable(uint32_t camera) const {
    return IsListedCamera(camera) && CanSetQuality(camera) &&
           IsQualityChangeableCamera(FactsOf(*man_->GetServerKernelMan(), camera));
}

uint32_t CPlovix::ConvertCameraRES(uint32_t camera, uint32_t res) const {
    // The mask applies to the converted code and keeps its low byte, so 300 would come out as 44.
    // Without a model the answer is 0.
    return man_ ? man_->GetServerKernelMan()->GetCameraManage()->ConvertRES(camera, res) & 0xFF : 0;
}

}  // namespace plovix
