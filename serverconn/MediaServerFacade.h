/*
 * Keeps a table of media-server connections, numbered by integer handles, and drives them through
 * small facade objects. CMSCommand and CMSMedia hold no connection state of their own, just a sink
 * and a pointer back to the CMediaServer that owns them, and calls on an existing connection name
 * it by handle. An open passes through OpenImp, which builds a CMediaServerImp and files it in
 * m_imps. The implementation later reports its outcome to CMediaServer through IServerConnectSink
 * under that same handle. A failed-connect report deletes the implementation during the call, so
 * its sender must not touch the object afterwards.
 */
#pragma once
// The object behind IMediaServer: the command and media facades, the handle table and the
// connect-sink fan-out.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "serverconn/MediaServer.h"
#include "serverconn/IntraCmd.h"
#include "serverconn/MediaServerImp.h"
#include "serverconn/OnlineCmd.h"

namespace ServerConn {

class CMSCommand : public IMSCommand {
public:
    CMSCommand(IMSCommandSink* sink, CMediaServer* owner) : m_sink(sink), m_owner(owner) {}

    uint16_t GetProtocolVersion(int32_t handle) override;
    int32_t GetUserType(int32_t handle) override;
    int32_t GetConnectMode(int32_t handle) override;
    const ConnAddressInfo* GetPeerAddress(int32_t handle) override;
    const ConnAddressInfo* GetLocalAddress(int32_t handle) override;
    int32_t SetExtraText(int32_t handle, const wchar_t* password) override;
    // For a request that names a device rather than cameras: deviceId must be nonzero and the
    // camera list is not read.
    int32_t OpenFromDServer3(const MSConnRequest* request, IDServer* dserver, MSConnPolicy policy) override;
    // Starts a direct and a relayed path to one camera, unless the connect policy rules one of
    // them out. The camera id must be nonzero.
    int32_t OpenFromDServer2(const MSConnPairRequest* request, IDServer* dserver,
                             MSConnPolicy policy) override;
    // Needs at least one nonzero id in the camera list. As with the other directory opens, a
    // nonzero return means only that the attempt has started; its success or failure is reported
    // through the connect sink.
    int32_t OpenFromDServer(const MSConnRequest* request, IDServer* dserver, MSConnPolicy policy) override;
    int32_t Open(const MSServerRecord* server, uint8_t tunnel, uint8_t mode, uint32_t policy) override;
    int32_t Close(int32_t handle) override;
    int32_t GetCameraList(int32_t handle) override;
    int32_t GetCameraQuality(int32_t handle, uint32_t cameraId) override;
    int32_t GetRecordQuality(int32_t handle, uint32_t cameraId) override;
    int32_t GetRecordTime(int32_t handle, uint32_t count, const uint32_t* cameraIds) override;
    int32_t GetRecordDate(int32_t handle, uint32_t cameraId) override;
    int32_t GetRecordHour(int32_t handle, uint32_t cameraId, uint32_t day, uint32_t third) override;
    int32_t GetRecordMinute(int32_t handle, uint32_t first, uint32_t second, uint32_t third,
                            uint32_t fourth) override;
    int32_t Request102(int32_t handle, uint32_t value) override;
    int32_t GetCameraMSExInfo(int32_t handle, uint32_t count, const uint32_t* cameraIds) override;
    int32_t Request106(int32_t handle, uint32_t value) override;
    int32_t Request43(int32_t handle, uint32_t count, const MSWordPair* items) override;
    int32_t UpdateImage(int32_t handle, uint32_t first, uint32_t second,
                        const MSImageUpdateRequest* record) override;
    int32_t SetPresetSchedule(int32_t handle, uint32_t cameraId, const MSPresetSchedule* record) override;
    int32_t GetDeviceInfo(int32_t handle) override;
    int32_t GetCameraDebugInfo(int32_t handle, uint32_t cameraId) override;
    IMSCommandSink* GetSink() override { return m_sink; }

private:
    template <class Call>
    int32_t Forward(int32_t handle, Call call);

    IMSCommandSink* m_sink;
    // Not owned. It stays valid because the CMediaServer holds this object in a unique_ptr member
    // and so outlives it.
    CMediaServer* m_owner;
};

class CMSMedia : public IMSMedia {
public:
    CMSMedia(IMSMediaSink* sink, CMediaServer* owner) : m_sink(sink), m_owner(owner) {}

    const ConnAddressInfo* GetPeerAddress(int32_t handle, uint32_t cameraId) override;
    const ConnAddressInfo* GetLocalAddress(int32_t handle, uint32_t cameraId) override;
    int32_t CheckMedia(int32_t handle, uint32_t cameraId, int32_t streamKind, uint8_t streamByte) override;
    int32_t CheckMedia2(int32_t handle, uint32_t cameraId) override;
    int32_t Request50(int32_t handle, uint32_t cameraId, const MSPlayRequest* play,
                      uint8_t addressFlag) override;
    int32_t Request50Ex(int32_t handle, uint32_t cameraId, const MSPlayRequest* play,
                        uint8_t addressFlag) override;
    int32_t Request96(int32_t handle, uint32_t cameraId, const MSPlayRequest* play, const MSTime* third,
                      uint8_t addressFlag) override;
    int32_t Request98(int32_t handle, uint32_t cameraId, const uint32_t* values) override;
    int32_t Request52(int32_t handle, uint32_t cameraId) override;
    int32_t Request54(int32_t handle, uint32_t cameraId) override;
    int32_t Request56(int32_t handle, uint32_t cameraId) override;
    int32_t Request66(int32_t handle, uint32_t cameraId) override;
    int32_t Request58(int32_t handle, uint32_t cameraId, uint32_t flag) override;
    int32_t Request110(int32_t handle, uint32_t cameraId, uint32_t flag) override;
    int32_t Request60(int32_t handle, uint32_t cameraId, uint32_t value) override;
    int32_t Request62(int32_t handle, uint32_t cameraId, uint32_t value) override;
    int32_t Request108(int32_t handle, uint32_t cameraId, uint32_t value) override;
    int32_t Request68(int32_t handle, uint32_t cameraId, uint32_t value) override;
    int32_t SendShortCommand(int32_t handle, uint32_t cameraId, const uint8_t* data, int32_t length) override;
    int32_t Request48(int32_t handle, uint32_t cameraId, uint32_t value) override;
    int32_t Request69(int32_t handle, uint32_t cameraId, uint8_t flag) override;
    IMSMediaSink* GetSink() override { return m_sink; }

private:
    template <class Call>
    int32_t Forward(int32_t handle, Call call);

    IMSMediaSink* m_sink;
    CMediaServer* m_owner;
};

// Callers see this object as IMediaServer, implementations as IServerConnectSink. The openers in
// MediaServerFromDServer.cpp get back to this class with dynamic_cast, so another kind of
// IMediaServer makes them return 0.
class CMediaServer : public IMediaServer, public IServerConnectSink {
public:
    CMediaServer(IMSCommandSink* commandSink, IMSMediaSink* mediaSink, IMSOnlineCmdSink* onlineSink,
                 IMSIntraCmdSink* intraSink);
    ~CMediaServer() override;
    // The command and media facades store the address of their owner, so those of a copied object
    // would act on the wrong table.
    CMediaServer(const CMediaServer&) = delete;
    CMediaServer& operator=(const CMediaServer&) = delete;

    // The facade object stays owned by this class: callers must not delete it or use it after the
    // CMediaServer is gone.
    IMSCommand* GetMSCommand() override { return m_command.get(); }
    const IMSCommand* GetMSCommand() const override { return m_command.get(); }
    IMSMedia* GetMSMedia() override { return m_media.get(); }
    const IMSMedia* GetMSMedia() const override { return m_media.get(); }
    IMSOnlineCmd* GetMSOnlineCmd() override { return m_online.get(); }
    const IMSOnlineCmd* GetMSOnlineCmd() const override { return m_online.get(); }
    IMSIntraCmd* GetMSIntraCmd() override { return m_intra.get(); }
    const IMSIntraCmd* GetMSIntraCmd() const override { return m_intra.get(); }

    void OnDisconnect(int32_t handle, int32_t reason) override;
    // A directory login that finds no working path sends result 1 here, and its implementation is
    // deleted before this call returns.
    void OnConnect(int32_t handle, int32_t result) override;
    void OnLoginInfo(int32_t handle, int32_t result, const DServerLoginInfo* info) override;
    void OnLogin(int32_t handle, int32_t result) override;
    void OnNotice(int32_t handle, uint32_t value, uint32_t code, const wchar_t* text) override;

    // The common path of every open: takes the next handle, builds the implementation with
    // `make` (which starts its connection attempts) and files it. Returns the handle, or 0 when
    // the build throws or gives nothing; the handle number stays used either way.
    int32_t OpenImp(const std::function<CMediaServerImp*(const MSImpBlock&)>& make);
    // The table keeps ownership. Don't hold the pointer across a call that may report a failed
    // connect, because that can delete the object.
    CMediaServerImp* FindImp(int32_t handle);
    void RemoveImp(int32_t handle);
    // Ownership of `imp` passes to the table, so the caller must not delete it.
    void AddImp(int32_t handle, CMediaServerImp* imp);

private:
    std::unique_ptr<CMSCommand> m_command;
    std::unique_ptr<CMSMedia> m_media;
    std::unique_ptr<CMSOnlineCmd> m_online;
    std::unique_ptr<CMSIntraCmd> m_intra;
    // Declared after the facades, so entries still present at destruction go before them: members
    // are destroyed in reverse order.
    std::map<int32_t, std::unique_ptr<CMediaServerImp>> m_imps;
    // Starts at 0, the value OpenImp returns for failure, so a valid handle must never be 0.
    int32_t m_lastHandle = 0;
};

}  // namespace ServerConn
