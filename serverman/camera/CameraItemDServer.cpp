/*
 * Ties a directory-listed camera to the media-server connection it currently uses. Choosing a
 * media type hands the camera to the owner's resolver, and closing media withdraws it again.
 * Attaching or detaching a connection changes the server pointer, the derived media type and the
 * connection parameters together. Changed flags or parameters are announced to the instance's sink
 * with just the camera key, so a listener has to read the new values back.
 */
#include "serverman/camera/CameraItemDServer.h"

#include "base/TextConv.h"
#include "serverman/ServerManInstImp.h"
#include "serverman/server/DServerItem.h"
#include "serverman/server/DServerResolver.h"

namespace ServerMan {

CCameraItemDServer2::CCameraItemDServer2(uint32_t key, uint32_t cameraId, const wchar_t* name,
                                         const wchar_t* serial, CServerManInst* inst, CDServerItem2* owner)
    : CCameraItem(key, cameraId, 0, name, serial, inst), m_owner(owner) {}

// The result reports only the directory request; what the base refresh returns is dropped.
bool CCameraItemDServer2::RefreshMSExInfo() {
    CCameraItem::RefreshMSExInfo();
    return m_owner->RequestCameraDSExInfo(WideToAnsi(m_serial));
}

bool CCameraItemDServer2::SetMediaType(uint32_t type) {
    CloseMedia();
    // Stored before AttachCamera receives this item, so the resolver can already read the new
    // type.
    m_mediaType = type;
    m_owner->Resolver()->AttachCamera(this);
    return true;
}

bool CCameraItemDServer2::CloseMedia() {
    StopMedia();
    SetCameraState(kCameraNone);
    m_owner->Resolver()->DetachCamera(m_cameraId);
    return true;
}

void CCameraItemDServer2::ApplyDirectoryFlags(const uint8_t* flags) {
    // Record byte n is flags[n - 8].
    static constexpr struct {
        // The bits do not simply follow the bytes: record byte 22 takes 0x800, which moves bytes
        // 19 to 21 up to 0x1000 to 0x4000. Bytes 23 and 24 are absent because they form the second
        // mask below.
        uint32_t byte;
        uint32_t bit;
    } kDS[] = {{8, 0x1},     {9, 0x2},     {10, 0x4},    {11, 0x8},   {12, 0x10},  {13, 0x20},
               {14, 0x40},   {15, 0x80},   {16, 0x100},  {17, 0x200}, {18, 0x400}, {22, 0x800},
               {19, 0x1000}, {20, 0x2000}, {21, 0x4000}, {25, 0x8000}};
    uint32_t ds = 0;
    for (auto m : kDS)
        if (flags[m.byte - 8] != 0)
            ds |= m.bit;
    // With flags[15] zero and flags[16] set, pri is 2.
    const uint32_t pri = (flags[23 - 8] != 0 ? 0x1u : 0u) | (flags[24 - 8] != 0 ? 0x2u : 0u);
    // Each mask is stored before its event is raised, and an unchanged mask raises nothing.
    if (ds != m_dsExInfo) {
        m_dsExInfo = ds;
        m_inst->Sink()->OnCameraDSExInfoChange(m_key);
    }
    if (pri != m_priExInfo) {
        m_priExInfo = pri;
        m_inst->Sink()->OnCameraPriExInfoChange(m_key);
    }
}

void CCameraItemDServer2::AttachMediaServer(int32_t kind, ServerConn::IMediaServer* server,
                                            const ConnServerParam* param) {
    // Leaves the former connection first. If that one held parameters, the sink hears of their
    // clearing before the new ones are applied.
    DetachMediaServer();
    m_server = server;
    // GetMediaTypeEx uses this value only while m_mediaType is 2. A kind without a case, such as
    // 4, gives 0.
    switch (kind) {
        case 0:
            m_derivedMediaType = 17;
            break;
        case 1:
            m_derivedMediaType = 2;
            break;
        case 2:
            m_derivedMediaType = 5;
            break;
        case 3:
            m_derivedMediaType = 4;
            break;
        case 5:
            m_derivedMediaType = 8;
            break;
        default:
            m_derivedMediaType = 0;
            break;
    }
    // m_server has to be set by now, because GetConnServerParam answers null without it, even to a
    // listener reacting to this event.
    SetConnServerParam(param);
}

void CCameraItemDServer2::DetachMediaServer() {
    if (HasCommandConn())
        DetachCommandHandle(kCameraNone);
    m_server = nullptr;
    m_derivedMediaType = 0;
    SetConnServerParam(nullptr);
}

// Null means clear. No event is raised when the parameters are the same or when there was nothing
// to clear.
void CCameraItemDServer2::SetConnServerParam(const ConnServerParam* param) {
    if (param != nullptr) {
        if (m_param.IsSame(param))
            return;
        m_param.SetFromParam(param);
    } else {
        if (m_param.GetParam() == nullptr)
            return;
        m_param.ResetParam();
    }
    m_inst->Sink()->OnCameraConnServerParam(m_key);
}

}  // namespace ServerMan
