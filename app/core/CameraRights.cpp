/*
 * Answers what the operator may do with a camera by finding its top server and testing that
 * server's privilege record. The named checks all go through HasCameraRight, which fetches the
 * record again on each call, so a changed record counts at once. The media kernels get the same
 * answers through one shared adapter object.
 */
#include "app/core/CameraRights.h"

#include "app/core/ICameraRightMan.h"
#include "app/core/InitializeMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"

namespace {

constexpr uint32_t kMaskValid = 1;
constexpr uint32_t kLimitValid = 2;

class CCameraRightMan : public ICameraRightMan {
public:
    // The leading :: is essential: without it the name would find this member again and the call
    // would recurse without end.
    bool HasAudioRight(uint32_t camera) override { return ::HasAudioRight(camera); }
    bool HasTalkRight(uint32_t camera) override { return ::HasTalkRight(camera); }
    bool HasRecordRight(uint32_t camera) override { return ::HasRecordRight(camera); }
};

}  // namespace

ServerPrivilegeInfo GetCameraPrivilege(uint32_t camera) {
    if (GetInitializeMan() == nullptr)
        return {};
    ICameraKernelMan* cameras = GetCameraKernelMan();
    IServerKernelMan* servers = GetServerKernelMan();
    if (cameras == nullptr || servers == nullptr)
        return {};
    return servers->GetServerPrivilege(cameras->GetTopServerFromCamera(camera));
}

bool HasCameraRight(uint32_t camera, uint32_t bit) {
    const ServerPrivilegeInfo privilege = GetCameraPrivilege(camera);
    // The mask lists what is denied. With flag 1 set, a mask of 10 (2 + 8) refuses playback and
    // recording but leaves snapshots (4) allowed.
    return (privilege.flags & kMaskValid) == 0 || (privilege.mask & bit) == 0;
}

uint32_t GetCameraViewTimeLimit(uint32_t camera) {
    const ServerPrivilegeInfo privilege = GetCameraPrivilege(camera);
    return (privilege.flags & kLimitValid) != 0 ? privilege.limit : 0;
}

bool HasPlaybackRight(uint32_t camera) {
    return HasCameraRight(camera, kPlaybackRight);
}
bool HasSnapshotRight(uint32_t camera) {
    return HasCameraRight(camera, kSnapshotRight);
}
bool HasRecordRight(uint32_t camera) {
    return HasCameraRight(camera, kRecordRight);
}
bool HasPTZRight(uint32_t camera) {
    return HasCameraRight(camera, kPTZRight);
}
bool HasQualityRight(uint32_t camera) {
    return HasCameraRight(camera, kQualityRight);
}
bool HasTalkRight(uint32_t camera) {
    return HasCameraRight(camera, kTalkRight);
}
bool HasAudioRight(uint32_t camera) {
    return HasCameraRight(camera, kAudioRight);
}

ICameraRightMan* GetCameraRightMan() {
    // Built on the first call and owned here; callers must not delete it.
    static CCameraRightMan rights;
    return &rights;
}
