#pragma once
// The camera item of a camera that a directory server lists. Its media and commands go through
// the media-server connection it is attached to, which the directory negotiates on demand.
#include <memory>

#include "serverman/camera/CameraItem.h"
#include "serverman/server/ConnServerParam.h"

namespace ServerMan {

class CDServerItem2;

class CCameraItemDServer2 : public CCameraItem {
public:
    CCameraItemDServer2(uint32_t key, uint32_t cameraId, const wchar_t* name, const wchar_t* serial,
                        CServerManInst* inst, CDServerItem2* owner);

    bool RefreshMSExInfo() override;
    int32_t GetServerConnectKind() override { return 2; }
    const ServerAddressInfo* GetServerAddress() override { return nullptr; }
    const ConnServerParam* GetConnServerParam() override {
        return m_server == nullptr ? nullptr : m_param.GetParam();
    }
    bool SetMediaType(uint32_t type) override;
    bool CloseMedia() override;
    uint32_t GetMediaTypeEx() override { return m_mediaType == 2 ? m_derivedMediaType : m_mediaType; }
    ServerConn::IMediaServer* GetMediaServer() override { return m_server; }

    // The directory's capability flags of the camera (18 bytes; bytes 8 to 25 of its record).
    void ApplyDirectoryFlags(const uint8_t* flags);
    // Joining and leaving a media-server connection of the given directory kind.
    void AttachMediaServer(int32_t kind, ServerConn::IMediaServer* server, const ConnServerParam* param);
    void DetachMediaServer();
    void SetConnServerParam(const ConnServerParam* param);

private:
    CDServerItem2* m_owner;
    ServerConn::IMediaServer* m_server = nullptr;
    CConnDServerParamHelper m_param;
    uint32_t m_derivedMediaType = 0;
};

}  // namespace ServerMan
