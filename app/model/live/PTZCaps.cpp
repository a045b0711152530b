/*
 * Decides from the camera's type, its server and the operator's right which of pan, tilt and zoom
 * may be steered, and steps the speeds of a held movement. GetPTZCaps first asks IsPTZSteerable,
 * then combines the type tables with what the camera reports about itself. No result is kept here,
 * so a call reflects the present answers of the managers passed in.
 */
#include "app/model/live/PTZCaps.h"

#include <algorithm>
#include <array>

#include "app/core/CameraRights.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"

namespace {

// Clears bits 20 to 27, which tell the models of one family apart: 0x84100012 becomes 0x80000012.
constexpr uint32_t kFamilyMask = 0xF00FFFFF;
constexpr int kServerTypeDirect = 2;
constexpr int kServerTypeRecorder = 4;

// Families under the mask that pan, tilt and zoom.
constexpr std::array<uint32_t, 12> kZoomFamilies = {0x80000011, 0x80000013, 0x8000001A, 0x8000001B,
                                                    0x8000001C, 0x40000002, 0x40000003, 0x40000011,
                                                    0x40000013, 0x4000001A, 0x4000001B, 0x4000001C};
// Families 0x80000012 and 0x40000012 zoom too, but for these models of theirs.
constexpr std::array<uint32_t, 16> kFixedModels = {
    0x84000012, 0x84100012, 0x84200012, 0x84500012, 0x85000012, 0x85300012, 0x86100012, 0x87000012,
    0x44000012, 0x44100012, 0x44200012, 0x44500012, 0x45000012, 0x45300012, 0x46100012, 0x47000012};

template <size_t N>
bool Holds(const std::array<uint32_t, N>& list, uint32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool InRange(uint32_t type, uint32_t first, uint32_t last) {
    return type >= first && type <= last;
}

// Single-byte types that zoom.
bool IsZoomSmallType(uint32_t type) {
    return type == 0x12 || type == 0x13 || InRange(type, 0x83, 0x86) || InRange(type, 0xA2, 0xA7) ||
           InRange(type, 0xE1, 0xE4);
}

// Single-byte types that pan and tilt.
bool IsPTZSmallType(uint32_t type) {
    return IsZoomSmallType(type) || type == 0x10 || type == 0xA0 || type == 0xA8 || type == 0xB0 ||
           type == 0xB2;
}

}  // namespace

bool IsZoomCameraType(uint32_t type) {
    if (type == 0x81 || IsZoomSmallType(type))
        return true;
    const uint32_t family = type & kFamilyMask;
    if (Holds(kZoomFamilies, family))
        return true;
    // The exceptions are matched with the full type: 0x84000012 is listed and does not zoom, while
    // 0x84300012 falls into the same family and does.
    return (family == 0x80000012 || family == 0x40000012) && !Holds(kFixedModels, type);
}

bool IsPTZCameraType(uint32_t type) {
    return IsZoomCameraType(type) || IsPTZSmallType(type);
}

bool IsPTZSteerable(uint32_t camera, ICameraKernelMan* cameras, IServerKernelMan* servers,
                    ICameraExInfoMan* exInfo) {
    if (!HasPTZRight(camera))
        return false;
    const int serverType = servers->GetServerType(cameras->GetParentServerFromCamera(camera));
    if (serverType == kServerTypeRecorder)
        return exInfo->GetPTZExInfo(camera);
    if (serverType != kServerTypeDirect)
        return false;
    // The camera's kind on its media server: the user class of its command connection.
    const uint32_t kind = cameras->GetMSUserType(camera);
    // Kind 0 is steerable without asking further, 2 to 5 only if GetPTZExInfo confirms it, 1 and
    // anything above 5 not at all.
    return kind == 0 || (kind >= 2 && kind <= 5 && exInfo->GetPTZExInfo(camera));
}

uint32_t GetPTZCaps(uint32_t camera, ICameraKernelMan* cameras, IServerKernelMan* servers,
                    ICameraExInfoMan* exInfo) {
    if (!IsPTZSteerable(camera, cameras, servers, exInfo))
        return 0;
    const uint32_t type = cameras->GetCameraType(camera);
    uint32_t caps = 0;
    // Type 0x10 gets 3 from the tables alone, and 7 if zoom is reported for it; a type in no table
    // with only pan reported gets 1.
    if (IsPTZCameraType(type))
        caps = kPTZCapsPan | kPTZCapsTilt;
    else
        caps = (exInfo->GetPCapaInfo(camera) ? kPTZCapsPan : 0) |
               (exInfo->GetTCapaInfo(camera) ? kPTZCapsTilt : 0);
    if (IsZoomCameraType(type) || exInfo->GetZCapaInfo(camera))
        caps |= kPTZCapsZoom;
    return caps;
}

bool RampPTZSpeeds(ITelvaneMan* telvane, int& panSpeed, int& tiltSpeed) {
    // With a limit of 30 and a step of 15, a speed of 10 goes to 25, then to 30, and then stays. A
    // limit lowered meanwhile pulls the speed down in one call, and a step of 0 leaves a speed
    // below the limit where it is.
    const int pan = std::min<int>(static_cast<int>(telvane->GetPanSpeed()),
                                  panSpeed + static_cast<int>(telvane->GetPanStep()));
    const int tilt = std::min<int>(static_cast<int>(telvane->GetTiltSpeed()),
                                   tiltSpeed + static_cast<int>(telvane->GetTiltStep()));
    if (pan == panSpeed && tilt == tiltSpeed)
        return false;
    panSpeed = pan;
    tiltSpeed = tilt;
    return true;
}
