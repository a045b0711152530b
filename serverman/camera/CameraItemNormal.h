#pragma once
// The camera item of a camera that a media server lists, bound to that server's item and its
// protocol object.
#include "serverman/camera/CameraItem.h"

namespace ServerMan {

class CMediaServerItem;

class CCameraItemNormal : public CCameraItem {
public:
    CCameraItemNormal(uint32_t key, uint32_t cameraId, uint32_t cameraType, const wchar_t* name,
                      const wchar_t* serial, CServerManInst* inst, ServerConn::IMediaServer* server,
                      CMediaServerItem* serverItem);
    ~CCameraItemNormal() override;

    // A camera of a media server carries no directory extra information.
    uint32_t GetCameraExInfo() override { return 0; }
    int32_t GetServerConnectKind() override;
    const ServerAddressInfo* GetServerAddress() override;
    const ConnServerParam* GetConnServerParam() override;
    bool SetMediaType(uint32_t type) override;
    bool CloseMedia() override { return StopMedia(); }
    uint32_t GetMediaTypeEx() override { return m_mediaType; }
    ServerConn::IMediaServer* GetMediaServer() override { return m_server; }

private:
    CMediaServerItem* m_serverItem;
    ServerConn::IMediaServer* m_server;
};

}  // namespace ServerMan
