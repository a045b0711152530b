/*
 * Declares how callers send requests to media servers and hear back. CreateMediaServer takes the
 * sinks and gives an IMediaServer, whose facades accept requests keyed by a handle; a request's
 * return value tells only whether it was accepted, and replies come through sink methods that
 * carry the same handle. A handle begins with one of the Open calls and lasts until Close, a
 * disconnect, or a failed connect or login. Implementations are built from an MSImpBlock and
 * report connection progress to IServerConnectSink, which stands between them and the command
 * sink.
 */
#pragma once
// The server tree's view of one media server or recorder: four facades behind IMediaServer, any
// number of open logins under handles, and events fanned out to the sinks given at creation.
#include <cstdint>

#include "serverconn/DServer.h"
#include "serverconn/MSBodies.h"
#include "serverconn/MSRecordBodies.h"

namespace ServerConn {

// Records that the media-server client defines with the messages that carry them.
struct ConnAddressInfo;
struct DServerLoginInfo;
struct MediaFrameInfo;
struct MSImageUpdateRequest;
struct MSPlayRequest;
struct MSTime;
// The online-command and device-command facades and the sinks they serve.
class IMSOnlineCmd;
class IMSIntraCmd;
class IMSOnlineCmdSink;
class IMSIntraCmdSink;

// Camera list records as the command sink gets them; texts live until the sink returns.
struct MSGroupRecord {
    const wchar_t* name = nullptr;
    uint32_t groupId = 0;
    uint32_t parentId = 0;
    uint32_t word3 = 0;
};

// The name is wide text and the serial narrow, so they need different string types when copied.
// The record holds no storage for either, so keeping the struct alone does not keep the texts.
struct MSCameraRecord {
    uint32_t cameraId = 0;
    uint32_t groupId = 0;
    const wchar_t* name = nullptr;
    const char* serial = nullptr;
};

// Carries its own cameraId, so a sink can match it to an MSCameraRecord by id instead of relying
// on equal positions in the two arrays.
struct MSCameraDetail {
    uint32_t cameraId = 0;
    uint16_t qualityWord = 0;
    uint8_t quality1 = 0;
    uint8_t quality2 = 0;
    uint8_t state = 0;
};

// A camera's capabilities from reply 105: twelve 0/1 flags.
struct MSCameraExInfo {
    uint32_t cameraId = 0;
    uint8_t flags[12] = {};
};

// A directly reached server as the tree configures it; null texts count as empty.
struct MSServerRecord {
    // Open hands the record by reference to the implementation's constructor, so the texts must
    // last at least until Open returns.
    const wchar_t* address = nullptr;
    uint16_t port = 0;
    const wchar_t* userName = nullptr;
    const wchar_t* password = nullptr;
};

// How the media-server client hands replies of requests 32 and 121 to their facades.
class ICameraCommandSink {
public:
    // CMediaServer gives its online facade to the implementations as this sink, so a reply reaches
    // the facade before the sink that the caller supplied.
    virtual void OnCameraCommand(int32_t handle, uint32_t cameraId, const uint8_t* data, uint32_t length) = 0;

protected:
    // Protected and not virtual, so code holding this pointer cannot delete the object, which
    // stays its maker's to free. The other sink interfaces below do the same.
    ~ICameraCommandSink() = default;
};

class IIntraCommandSink {
public:
    // The length is 16 bits wide here but 32 in OnCameraCommand, so one call can carry at most
    // 65,535 bytes.
    virtual void OnIntraCommand(int32_t handle, uint32_t word, const uint8_t* data, uint16_t length) = 0;

protected:
    ~IIntraCommandSink() = default;
};

class CMediaServer;
class CMediaServerImp;

// Hears about the logins of one IMediaServer, told apart by the handle that comes first in each
// call. CMediaServer itself calls OnConnect, OnLogin and OnDisconnect; implementations also get
// this pointer in their MSImpBlock, so the other events need not pass through CMediaServer.
class IMSCommandSink {
public:
    // A result of 0 means connected, and the handle lives on. With any other value the handle has
    // already been removed, so a request made with it from inside this call gets 0.
    virtual void OnConnect(int32_t handle, int32_t result) = 0;
    // Follows the rule of OnConnect: nonzero means that the login failed and the handle is gone,
    // so there is nothing left to Close.
    virtual void OnLogin(int32_t handle, int32_t result) = 0;
    virtual void OnServerFlags(int32_t handle, int32_t status, const uint32_t* flags) = 0;
    // Comes after the handle was removed, whatever the reason. To reach the server again the
    // caller has to open it anew, under a new handle.
    virtual void OnDisconnect(int32_t handle, int32_t reason) = 0;
    // cameraCount is the one length given for both cameras and details, while groupCount covers
    // groups alone.
    virtual void OnCameraList(int32_t handle, int32_t status, uint32_t groupCount,
                              const MSGroupRecord* groups, uint32_t cameraCount,
                              const MSCameraRecord* cameras, const MSCameraDetail* details) = 0;
    virtual void OnCameraQuality(int32_t handle, int32_t status, uint32_t cameraId,
                                 const MSCameraStatus* record) = 0;
    virtual void OnRecordQuality(int32_t handle, int32_t status, uint32_t cameraId,
                                 const MSRecordQuality* record) = 0;
    // Has no cameraId parameter, as GetRecordTime asks for a list of cameras in one request.
    virtual void OnRecordTime(int32_t handle, int32_t status, uint32_t count,
                              const MSRecordSpan* records) = 0;
    virtual void OnRecordDate(int32_t handle, int32_t status, uint32_t cameraId, uint32_t count,
                              const uint32_t* days) = 0;
    virtual void OnRecordHour(int32_t handle, int32_t status, uint32_t cameraId, uint32_t word,
                              const uint8_t* hours) = 0;
    virtual void OnRecordMinute(int32_t handle, int32_t status, uint32_t cameraId, uint32_t first,
                                uint32_t second, const uint8_t* minutes) = 0;
    // Numbered callbacks pair with the request one lower: Request102 goes with OnResponse103,
    // Request106 with OnResponse107, Request43 with OnResponse44.
    virtual void OnResponse103(int32_t handle, int32_t status) = 0;
    virtual void OnAlarmMemo(int32_t handle, const MSAlarmMemo* record) = 0;
    virtual void OnNotice35(int32_t handle, const MSTextNotice* record) = 0;
    virtual void OnResponse107(int32_t handle, int32_t status) = 0;
    virtual void OnResponse44(int32_t handle, int32_t status, uint32_t count, const MSWordPair* records) = 0;
    virtual void OnLogItem(int32_t handle, uint32_t count, const MSLogItem* records) = 0;
    virtual void OnCameraMSExInfo(int32_t handle, int32_t status, uint32_t count,
                                  const MSCameraExInfo* records) = 0;
    virtual void OnUpdateImage(int32_t handle, int32_t status, uint32_t first, uint32_t second,
                               uint8_t result) = 0;
    // The cameraId comes before the status here, the reverse of OnCameraQuality. Both are 32-bit
    // integers, so swapped arguments would still compile.
    virtual void OnPresetSchedule(int32_t handle, uint32_t cameraId, int32_t status,
                                  const MSPresetSchedule* record) = 0;
    virtual void OnAnalyzeResult(int32_t handle, const MSWordPair* record) = 0;
    virtual void OnDeviceInfo(int32_t handle, int32_t status, const MSDeviceInfo* record) = 0;
    virtual void OnDeviceAlarm(int32_t handle, int32_t status, const MSDeviceAlarm* record) = 0;
    virtual void OnCameraDebugInfo(int32_t handle, int32_t status, uint32_t cameraId, const char* text) = 0;

protected:
    ~IMSCommandSink() = default;
};

class IMSMediaSink {
public:
    // Media events add a cameraId to the handle, since media is opened per camera on a login; the
    // two together say what the event is about.
    virtual void OnMediaConnect(int32_t handle, uint32_t cameraId, int32_t result) = 0;
    virtual void OnMediaDisconnect(int32_t handle, uint32_t cameraId, int32_t reason) = 0;
    virtual void OnResetBuffer(int32_t handle, uint32_t cameraId, uint32_t value, int32_t status) = 0;
    // The pairing by number holds here too: Request50 with OnResponse51, Request96 with
    // OnResponse97, and so on up to Request110 with OnResponse111.
    virtual void OnResponse51(int32_t handle, uint32_t cameraId, int32_t status) = 0;
    virtual void OnResponse97(int32_t handle, uint32_t cameraId, int32_t status) = 0;
    virtual void OnResponse99(int32_t handle, uint32_t cameraId, int32_t status) = 0;
    virtual void OnResponse53(int32_t handle, uint32_t cameraId, int32_t status) = 0;
    virtual void OnResponse55(int32_t handle, uint32_t cameraId, int32_t status) = 0;
    virtual void OnResponse57(int32_t handle, uint32_t cameraId, int32_t status) = 0;
    virtual void OnResponse67(int32_t handle, uint32_t cameraId, int32_t status) = 0;
    virtual void OnPlaybackFinish(int32_t handle, uint32_t cameraId) = 0;
    virtual void OnResponse59(int32_t handle, uint32_t cameraId, int32_t status) = 0;
    virtual void OnResponse111(int32_t handle, uint32_t cameraId, int32_t status) = 0;
    virtual void OnResponse61(int32_t handle, uint32_t cameraId, int32_t status) = 0;
    virtual void OnResponse63(int32_t handle, uint32_t cameraId, int32_t status) = 0;
    virtual void OnResponse109(int32_t handle, uint32_t cameraId, int32_t status) = 0;
    // The camera's media state as the tree keeps it (4, 5 and 6 are playback).
    virtual int32_t GetMediaState(int32_t handle, uint32_t cameraId) = 0;
    virtual void OnMediaData(int32_t handle, uint32_t cameraId, const MediaFrameInfo* frame) = 0;

protected:
    ~IMSMediaSink() = default;
};

// How an implementation reports connecting and logging in; CMediaServer drops a failed handle
// before it tells the command sink.
class IServerConnectSink {
public:
    // CMediaServer removes the handle inside this call, which destroys the implementation stored
    // under it. An implementation that reports its own end must not touch its members afterwards;
    // the same goes for a nonzero result in OnConnect or OnLogin.
    virtual void OnDisconnect(int32_t handle, int32_t reason) = 0;
    virtual void OnConnect(int32_t handle, int32_t result) = 0;
    // Ends in CMediaServer, which neither acts on the result nor passes the record to a sink.
    // OnNotice ends there as well.
    virtual void OnLoginInfo(int32_t handle, int32_t result, const DServerLoginInfo* info) = 0;
    virtual void OnLogin(int32_t handle, int32_t result) = 0;
    virtual void OnNotice(int32_t handle, uint32_t value, uint32_t code, const wchar_t* text) = 0;

protected:
    ~IServerConnectSink() = default;
};

// Requests on a login. Apart from the getters of plain values and the Open calls, CMSCommand
// answers 1 when the implementation accepted the request, and 0 when it refused or the handle is
// not open.
class IMSCommand {
public:
    // Answers 0xFFFF for a handle that is not open, unlike the next two getters, which answer 0.
    virtual uint16_t GetProtocolVersion(int32_t handle) = 0;
    virtual int32_t GetUserType(int32_t handle) = 0;
    virtual int32_t GetConnectMode(int32_t handle) = 0;
    // Null when the handle is not open; GetLocalAddress behaves the same way.
    virtual const ConnAddressInfo* GetPeerAddress(int32_t handle) = 0;
    virtual const ConnAddressInfo* GetLocalAddress(int32_t handle) = 0;
    // Despite the method's name, the text is set as the implementation's password.
    virtual int32_t SetExtraText(int32_t handle, const wchar_t* password) = 0;
    // Reach a media server that the directory server `dserver` (an object of CreateDServer)
    // lists, through its listener: one automatic path for a device or for a camera list, or a
    // direct and a relayed path to one camera raced. The handle, or 0; the outcome arrives
    // through the command sink.
    virtual int32_t OpenFromDServer3(const MSConnRequest* request, IDServer* dserver,
                                     MSConnPolicy policy) = 0;
    virtual int32_t OpenFromDServer2(const MSConnPairRequest* request, IDServer* dserver,
                                     MSConnPolicy policy) = 0;
    virtual int32_t OpenFromDServer(const MSConnRequest* request, IDServer* dserver, MSConnPolicy policy) = 0;
    // Dials the server itself; the outcome arrives through the command sink.
    virtual int32_t Open(const MSServerRecord* server, uint8_t tunnel, uint8_t mode, uint32_t policy) = 0;
    // Gives 1 when the handle was open and is now gone, else 0, so a second Close of the same
    // handle just gives 0.
    virtual int32_t Close(int32_t handle) = 0;
    virtual int32_t GetCameraList(int32_t handle) = 0;
    virtual int32_t GetCameraQuality(int32_t handle, uint32_t cameraId) = 0;
    virtual int32_t GetRecordQuality(int32_t handle, uint32_t cameraId) = 0;
    virtual int32_t GetRecordTime(int32_t handle, uint32_t count, const uint32_t* cameraIds) = 0;
    virtual int32_t GetRecordDate(int32_t handle, uint32_t cameraId) = 0;
    virtual int32_t GetRecordHour(int32_t handle, uint32_t cameraId, uint32_t day, uint32_t third) = 0;
    virtual int32_t GetRecordMinute(int32_t handle, uint32_t first, uint32_t second, uint32_t third,
                                    uint32_t fourth) = 0;
    virtual int32_t Request102(int32_t handle, uint32_t value) = 0;
    virtual int32_t GetCameraMSExInfo(int32_t handle, uint32_t count, const uint32_t* cameraIds) = 0;
    virtual int32_t Request106(int32_t handle, uint32_t value) = 0;
    virtual int32_t Request43(int32_t handle, uint32_t count, const MSWordPair* items) = 0;
    virtual int32_t UpdateImage(int32_t handle, uint32_t first, uint32_t second,
                                const MSImageUpdateRequest* record) = 0;
    virtual int32_t SetPresetSchedule(int32_t handle, uint32_t cameraId, const MSPresetSchedule* record) = 0;
    virtual int32_t GetDeviceInfo(int32_t handle) = 0;
    virtual int32_t GetCameraDebugInfo(int32_t handle, uint32_t cameraId) = 0;
    virtual ~IMSCommand() = default;
    // CMediaServer asks for the sink at each connect, login or disconnect event and leaves out the
    // call when it is null.
    virtual IMSCommandSink* GetSink() = 0;
};

class IMSMedia {
public:
    virtual const ConnAddressInfo* GetPeerAddress(int32_t handle, uint32_t cameraId) = 0;
    virtual const ConnAddressInfo* GetLocalAddress(int32_t handle, uint32_t cameraId) = 0;
    // Despite its name this opens: CMSMedia maps it to the implementation's OpenMedia.
    virtual int32_t CheckMedia(int32_t handle, uint32_t cameraId, int32_t streamKind, uint8_t streamByte) = 0;
    // The counterpart of CheckMedia, mapped to CloseMedia.
    virtual int32_t CheckMedia2(int32_t handle, uint32_t cameraId) = 0;
    virtual int32_t Request50(int32_t handle, uint32_t cameraId, const MSPlayRequest* play,
                              uint8_t addressFlag) = 0;
    // Does in CMSMedia exactly what Request50 does.
    virtual int32_t Request50Ex(int32_t handle, uint32_t cameraId, const MSPlayRequest* play,
                                uint8_t addressFlag) = 0;
    virtual int32_t Request96(int32_t handle, uint32_t cameraId, const MSPlayRequest* play,
                              const MSTime* third, uint8_t addressFlag) = 0;
    virtual int32_t Request98(int32_t handle, uint32_t cameraId, const uint32_t* values) = 0;
    virtual int32_t Request52(int32_t handle, uint32_t cameraId) = 0;
    virtual int32_t Request54(int32_t handle, uint32_t cameraId) = 0;
    virtual int32_t Request56(int32_t handle, uint32_t cameraId) = 0;
    virtual int32_t Request66(int32_t handle, uint32_t cameraId) = 0;
    virtual int32_t Request58(int32_t handle, uint32_t cameraId, uint32_t flag) = 0;
    virtual int32_t Request110(int32_t handle, uint32_t cameraId, uint32_t flag) = 0;
    virtual int32_t Request60(int32_t handle, uint32_t cameraId, uint32_t value) = 0;
    virtual int32_t Request62(int32_t handle, uint32_t cameraId, uint32_t value) = 0;
    virtual int32_t Request108(int32_t handle, uint32_t cameraId, uint32_t value) = 0;
    // Request68, Request48 and Request69 have no callback with the next number in IMSMediaSink.
    virtual int32_t Request68(int32_t handle, uint32_t cameraId, uint32_t value) = 0;
    virtual int32_t SendShortCommand(int32_t handle, uint32_t cameraId, const uint8_t* data,
                                     int32_t length) = 0;
    virtual int32_t Request48(int32_t handle, uint32_t cameraId, uint32_t value) = 0;
    virtual int32_t Request69(int32_t handle, uint32_t cameraId, uint8_t flag) = 0;
    virtual ~IMSMedia() = default;
    virtual IMSMediaSink* GetSink() = 0;
};

class IMediaServer {
public:
    // The facades belong to the server object and are destroyed with it, so callers only borrow
    // these pointers and must drop them before DestroyMediaServer.
    virtual IMSCommand* GetMSCommand() = 0;
    // The methods of IMSCommand and IMSMedia are not const, so making requests takes a server that
    // is not const.
    virtual const IMSCommand* GetMSCommand() const = 0;
    virtual IMSMedia* GetMSMedia() = 0;
    virtual const IMSMedia* GetMSMedia() const = 0;
    virtual IMSOnlineCmd* GetMSOnlineCmd() = 0;
    virtual const IMSOnlineCmd* GetMSOnlineCmd() const = 0;
    virtual IMSIntraCmd* GetMSIntraCmd() = 0;
    virtual const IMSIntraCmd* GetMSIntraCmd() const = 0;
    virtual ~IMediaServer() = default;
};

// What every implementation is built with, in this order.
struct MSImpBlock {
    // The number under which the implementation will be stored, and which it has to give back in
    // its reports so that they reach the right entry.
    int32_t handle = 0;
    // In a block filled by OpenImp, facade and connectSink are the same CMediaServer, once as the
    // owner and once as the receiver of connection events.
    CMediaServer* facade = nullptr;
    IServerConnectSink* connectSink = nullptr;
    // Filled from the command facade's GetSink without a null check, so it can be null when the
    // server was created without a sink.
    IMSCommandSink* commandSink = nullptr;
    IMSMediaSink* mediaSink = nullptr;
    ICameraCommandSink* onlineSink = nullptr;
    IIntraCommandSink* intraSink = nullptr;
};

// Gives null when building the server throws, so the result has to be checked before use.
IMediaServer* CreateMediaServer(IMSCommandSink* commandSink, IMSMediaSink* mediaSink,
                                IMSOnlineCmdSink* onlineSink, IMSIntraCmdSink* intraSink);
// True when `server` came from CreateMediaServer; it is gone afterwards.
bool DestroyMediaServer(IMediaServer* server);

}  // namespace ServerConn
