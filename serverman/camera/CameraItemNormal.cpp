/*
 * Answers connection questions by passing them to the media server item the camera is bound to,
 * with 0 or null when there is no such item. Changing the media type stops the running media and
 * records the new type, but starts nothing.
 */
#include "serverman/camera/CameraItemNormal.h"

#include "serverman/server/MediaServerItem.h"

namespace ServerMan {

CCameraItemNormal::CCameraItemNormal(uint32_t key, uint32_t cameraId, uint32_t cameraType,
                                     const wchar_t* name, const wchar_t* serial, CServerManInst* inst,
                                     ServerConn::IMediaServer* server, CMediaServerItem* serverItem)
    : CCameraItem(key, cameraId, cameraType, name, serial, inst),
      m_serverItem(serverItem),
      m_server(server) {}

CCameraItemNormal::~CCameraItemNormal() {
    m_serverItem = nullptr;
}

int32_t CCameraItemNormal::GetServerConnectKind() {
    return m_serverItem == nullptr ? 0 : m_serverItem->GetConnectKind();
}

const ServerAddressInfo* CCameraItemNormal::GetServerAddress() {
    return m_serverItem == nullptr ? nullptr : m_serverItem->GetServerAddress();
}

const ConnServerParam* CCameraItemNormal::GetConnServerParam() {
    return m_serverItem == nullptr ? nullptr : m_serverItem->GetConnServerParam();
}

bool CCameraItemNormal::SetMediaType(uint32_t type) {
    // Media is stopped while m_mediaType still holds the old type.
    StopMedia();
    m_mediaType = type;
    return true;
}

}  // namespace ServerMan
