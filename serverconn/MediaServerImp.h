#pragma once
// The client side of one login with a media server or recorder: one command connection, and a
// media connection per camera. The direct and the directory-relayed clients derive from it and
// hand it every connection they establish; it logs in on each, sends the facades' requests and
// turns what the server sends into sink calls.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "network/NetworkInterface.h"
#include "serverconn/MSMediaBodies.h"
#include "serverconn/MediaData.h"
#include "serverconn/MediaServer.h"
#include "serverconn/MediaServerCompose.h"
#include "serverconn/ServerAddress.h"

namespace ServerConn {

// Request 39 as the caller describes it; null texts are sent empty.
struct MSImageUpdateRequest {
    const char* text1 = nullptr;
    const char* address = nullptr;
    uint16_t port = 0;
    const char* text2 = nullptr;
    const char* text3 = nullptr;
    const char* text4 = nullptr;
};

// The state of one camera's media connection.
struct MSMediaEntry {
    uint8_t transport = 0;  // 1 TCP, 2 UDP
    INetConnection* connection = nullptr;
    uint8_t serverMode = 0;
    uint8_t streamByte = 0;
    uint8_t loggedIn = 0;
    uint32_t session = 0;
    CMediaFragmentStore fragments;
    std::unique_ptr<CMediaServerCompose> compose;
};

class CMediaServerImp : public INetConnectionSink, public IMediaServerComposeSink {
public:
    explicit CMediaServerImp(const MSImpBlock& block);
    CMediaServerImp(const CMediaServerImp&) = delete;
    CMediaServerImp& operator=(const CMediaServerImp&) = delete;
    // Closes every connection without calling any sink.
    ~CMediaServerImp() override;

    // Network events: replies, media data and disconnects of every connection this object holds.
    void OnConnect(int result, INetConnection* connection) override = 0;
    void OnDisconnect(int reason, INetConnection* connection) override;
    void OnReceive(const uint8_t* data, int length, INetConnection* connection) override;
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t* data, int length, INetConnection* connection) override;
    void OnMessage(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                   INetConnection* connection) override;

    // What the implementations decide.
    virtual int32_t GetConnectMode() = 0;
    virtual bool OpenMedia(uint32_t cameraId, int32_t streamKind, uint8_t streamByte) = 0;
    virtual bool CloseMedia(uint32_t cameraId) = 0;
    virtual bool KeepMediaConnection(uint32_t, INetConnection*, uint8_t, uint32_t) { return false; }
    virtual bool IsSharedConnection(INetConnection*) { return false; }
    virtual void CloseSharedConnection() {}
    virtual uint8_t GetLoginKind() = 0;
    virtual int32_t GetExtraValue() = 0;
    // A connection is up: logs in on it (loggedIn 0) or takes it as logged in. `userClass` is
    // already mapped (UserClassOf) by whoever logged in on the connection.
    virtual void OnConnectionReady(INetConnection* connection, uint8_t loggedIn, uint16_t version,
                                   uint32_t userClass);
    virtual void OnResponse38(uint32_t value, int32_t status) = 0;
    virtual std::wstring GetUserName() = 0;
    virtual std::wstring GetPassword() = 0;
    virtual bool SetPassword(const wchar_t* password) = 0;

    // The facades' operations; true when the connection the request needs exists.
    virtual uint16_t GetProtocolVersion() { return m_version; }
    virtual int32_t GetUserType() { return m_userType; }
    virtual const ConnAddressInfo* GetPeerAddress();
    virtual const ConnAddressInfo* GetLocalAddress();
    virtual bool GetCameraList();
    virtual bool GetCameraQuality(uint32_t cameraId);
    virtual bool GetRecordQuality(uint32_t cameraId);
    virtual bool GetRecordTime(uint32_t count, const uint32_t* cameraIds);
    virtual bool GetRecordDate(uint32_t cameraId);
    virtual bool GetRecordHour(uint32_t cameraId, uint32_t day, uint32_t third);
    virtual bool GetRecordMinute(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth);
    virtual bool Request102(uint32_t value);
    virtual bool GetCameraMSExInfo(uint32_t count, const uint32_t* cameraIds);
    virtual bool Request106(uint32_t value);
    virtual bool Request43(uint32_t count, const MSWordPair* items);
    virtual bool UpdateImage(uint32_t first, uint32_t second, const MSImageUpdateRequest* record);
    virtual bool SetPresetSchedule(uint32_t cameraId, const MSPresetSchedule* record);
    virtual bool GetDeviceInfo();
    virtual bool GetCameraDebugInfo(uint32_t cameraId);
    bool SendOnlineCommand(uint32_t cameraId, uint32_t length, const uint8_t* data);
    bool SendIntraCommand(uint32_t word, uint32_t length, const uint8_t* data);

    virtual const ConnAddressInfo* GetMediaPeerAddress(uint32_t cameraId);
    virtual const ConnAddressInfo* GetMediaLocalAddress(uint32_t cameraId);
    virtual bool Request50(uint32_t cameraId, const MSPlayRequest* play, uint8_t addressFlag);
    virtual bool Request96(uint32_t cameraId, const MSPlayRequest* play, const MSTime* third,
                           uint8_t addressFlag);
    virtual bool Request98(uint32_t cameraId, const uint32_t* values);
    virtual bool Request52(uint32_t cameraId);
    virtual bool Request54(uint32_t cameraId);
    virtual bool Request56(uint32_t cameraId);
    virtual bool Request66(uint32_t cameraId);
    virtual bool Request58(uint32_t cameraId, uint32_t flag);
    virtual bool Request110(uint32_t cameraId, uint32_t flag);
    virtual bool Request60(uint32_t cameraId, uint32_t value);
    virtual bool Request62(uint32_t cameraId, uint32_t value);
    virtual bool Request108(uint32_t cameraId, uint32_t value);
    virtual bool Request68(uint32_t cameraId, uint32_t value);
    virtual bool SendShortCommand(uint32_t cameraId, const uint8_t* data, int32_t length);
    virtual bool Request48(uint32_t cameraId, uint32_t value);
    virtual bool Request69(uint32_t cameraId, uint8_t flag);

    // Connection bookkeeping for the implementations.
    void AttachCommandConnection(INetConnection* connection);
    // False, and the connection left to the caller, when the camera has a media connection already.
    bool AddMediaConnection(uint32_t cameraId, uint8_t transport, INetConnection* connection,
                            uint32_t session, uint8_t serverMode, uint8_t streamByte);
    void ReleaseMedia(uint32_t cameraId);
    void CloseAll();
    INetConnection* FindMediaConnection(uint32_t cameraId) const;
    uint32_t FindCameraOfConnection(INetConnection* connection) const;
    bool IsMediaLoggedIn(uint32_t cameraId) const;
    INetConnection* GetCommandConnection() const { return m_command; }

protected:
    int32_t Handle() const { return m_handle; }
    IServerConnectSink* ConnectSink() const { return m_connectSink; }
    IMSMediaSink* MediaSink() const { return m_mediaSink; }
    // Closes everything, then reports the failed login; the facade deletes this object inside.
    void FailLogin(int32_t code);
    void FailMediaLogin(INetConnection* connection, int32_t code);
    // The camera's media are logged in, on whichever connection carries them: marks its entry
    // and reports the media connected.
    void MediaLoggedIn(uint32_t cameraId);

private:
    using Handler = void (CMediaServerImp::*)(const MSCommandHeader&, const uint8_t*, int32_t,
                                              INetConnection*);

    void BuildReplyTable();
    MSMediaEntry* FindEntry(uint32_t cameraId);
    MSMediaEntry* EntryOfConnection(INetConnection* connection, uint32_t* cameraId = nullptr);
    bool SendCommand(uint8_t code);
    template <class Send>
    bool OnCommandConnection(Send&& send);
    template <class Send>
    bool OnMediaConnection(uint32_t cameraId, Send&& send);
    bool SendMediaRequest(uint32_t cameraId, uint8_t code);
    const ConnAddressInfo* QueryAddress(INetConnection* connection, bool peer,
                                        std::unique_ptr<ConnAddressInfo>& record);
    void DeliverMediaData(uint8_t* data, int32_t length, INetConnection* connection);
    void DeliverFrame(MediaPacket& packet, uint32_t cameraId);

    // Replies and notices.
    void OnChallenge(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnLoginResult(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnServerFlags(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnCameraList(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnDeviceInfo(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnDeviceAlarm(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnCameraQuality(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnCameraDebugInfo(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnRecordQuality(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnRecordTime(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnRecordDate(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnRecordHour(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnRecordMinute(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnNotice35(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnAlarmMemo(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnReply38(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnOnlineReply(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnIntraReply(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnPresetSchedule(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnResponse103(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnResponse44(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnLogItems(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnCameraMSExInfo(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnResponse107(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnUpdateImage(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnAnalyzeResult(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnResetBuffer(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);
    void OnMediaReply(const MSCommandHeader&, const uint8_t*, int32_t, INetConnection*);

    std::map<uint8_t, Handler> m_replies;
    int32_t m_handle;
    IServerConnectSink* m_connectSink;
    IMSCommandSink* m_commandSink;
    IMSMediaSink* m_mediaSink;
    ICameraCommandSink* m_onlineSink;
    IIntraCommandSink* m_intraSink;
    CMediaServerCompose m_compose;
    INetConnection* m_command = nullptr;
    std::map<INetConnection*, uint32_t> m_connectionToCamera;
    std::map<uint32_t, MSMediaEntry> m_media;
    uint16_t m_version = 0xFFFF;
    int32_t m_userType = 0;
    std::unique_ptr<ConnAddressInfo> m_commandAddress;
    std::unique_ptr<ConnAddressInfo> m_mediaAddress;
    // Cleared by the destructor: a sink may close the whole login while it holds a frame.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace ServerConn
