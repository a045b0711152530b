#pragma once
// One login with a media server, as the facades see it: every facade operation forwards here by
// handle. The direct and the directory-relayed clients derive from it.
#include <cstdint>

#include "serverconn/MediaServer.h"

namespace ServerConn {

class CMediaServerImp {
public:
    CMediaServerImp() = default;
    CMediaServerImp(const CMediaServerImp&) = delete;
    CMediaServerImp& operator=(const CMediaServerImp&) = delete;
    // Closes every connection without calling any sink.
    virtual ~CMediaServerImp() = default;

    virtual int32_t GetConnectMode() = 0;
    virtual uint16_t GetProtocolVersion() = 0;
    virtual int32_t GetUserType() = 0;
    virtual const ConnAddressInfo* GetPeerAddress() = 0;
    virtual const ConnAddressInfo* GetLocalAddress() = 0;
    virtual bool SetPassword(const wchar_t* password) = 0;

    virtual bool GetCameraList() = 0;
    virtual bool GetCameraQuality(uint32_t cameraId) = 0;
    virtual bool GetRecordQuality(uint32_t cameraId) = 0;
    virtual bool GetRecordTime(uint32_t count, const uint32_t* cameraIds) = 0;
    virtual bool GetRecordDate(uint32_t cameraId) = 0;
    virtual bool GetRecordHour(uint32_t cameraId, uint32_t day, uint32_t third) = 0;
    virtual bool GetRecordMinute(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth) = 0;
    virtual bool Request102(uint32_t value) = 0;
    virtual bool GetCameraMSExInfo(uint32_t count, const uint32_t* cameraIds) = 0;
    virtual bool Request106(uint32_t value) = 0;
    virtual bool Request43(uint32_t count, const MSWordPair* items) = 0;
    virtual bool UpdateImage(uint32_t first, uint32_t second, const MSImageUpdateRequest* record) = 0;
    virtual bool SetPresetSchedule(uint32_t cameraId, const MSPresetSchedule* record) = 0;
    virtual bool GetDeviceInfo() = 0;
    virtual bool GetCameraDebugInfo(uint32_t cameraId) = 0;

    virtual const ConnAddressInfo* GetMediaPeerAddress(uint32_t cameraId) = 0;
    virtual const ConnAddressInfo* GetMediaLocalAddress(uint32_t cameraId) = 0;
    virtual bool OpenMedia(uint32_t cameraId, int32_t streamKind, uint8_t streamByte) = 0;
    virtual bool CloseMedia(uint32_t cameraId) = 0;
    virtual bool Request50(uint32_t cameraId, const MSPlayRequest* play, uint8_t addressFlag) = 0;
    virtual bool Request96(uint32_t cameraId, const MSPlayRequest* play, const MSTime* third,
                           uint8_t addressFlag) = 0;
    virtual bool Request98(uint32_t cameraId, const uint32_t* values) = 0;
    virtual bool Request52(uint32_t cameraId) = 0;
    virtual bool Request54(uint32_t cameraId) = 0;
    virtual bool Request56(uint32_t cameraId) = 0;
    virtual bool Request66(uint32_t cameraId) = 0;
    virtual bool Request58(uint32_t cameraId, uint32_t flag) = 0;
    virtual bool Request110(uint32_t cameraId, uint32_t flag) = 0;
    virtual bool Request60(uint32_t cameraId, uint32_t value) = 0;
    virtual bool Request62(uint32_t cameraId, uint32_t value) = 0;
    virtual bool Request108(uint32_t cameraId, uint32_t value) = 0;
    virtual bool Request68(uint32_t cameraId, uint32_t value) = 0;
    virtual bool SendShortCommand(uint32_t cameraId, const uint8_t* data, int32_t length) = 0;
    virtual bool Request48(uint32_t cameraId, uint32_t value) = 0;
    virtual bool Request69(uint32_t cameraId, uint8_t flag) = 0;
};

}  // namespace ServerConn
