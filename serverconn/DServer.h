#pragma once
// The server tree's view of directory servers: one IDServer facade for any number of directory
// connections under handles, the records its replies become, and the listener interface through
// which media servers behind the directory are reached.
#include <cstdint>

class INetAcceptor;
class INetConnection;

namespace ServerConn {

struct ConnAddressInfo;

// One camera of replies 35 and 67, and the camera entries of a camera-list connection request.
struct DServerCameraItem {
    uint32_t cameraId = 0;
    const wchar_t* name = nullptr;
    const char* serial = nullptr;
};

// One entry of reply 113.
struct DServerCameraEntry {
    uint32_t wireId = 0;
    uint32_t cameraId = 0;
    const char* serial = nullptr;
    const wchar_t* name = nullptr;
    uint8_t flag = 0;
};

struct DServerCameraState {
    uint32_t cameraId = 0;
    const char* serial = nullptr;
    uint32_t state = 0;
};

constexpr int kDServerCapsFlags = 18;

struct DServerCameraCaps {
    uint32_t cameraId = 0;
    const char* serial = nullptr;
    uint8_t flags[kDServerCapsFlags] = {};
};

struct DServerTextItem {
    const wchar_t* text = nullptr;
    uint32_t first = 0;
    uint32_t second = 0;
};

struct DServerValuePair {
    uint32_t first = 0;
    uint32_t second = 0;
};

// How one media-server end can be reached. Texts are dotted IPv4 addresses or login texts.
struct MSConnPortPair {
    uint16_t tcp = 0;
    uint16_t udp = 0;
};

struct MSConnEndpoint {
    const char* publicAddress = nullptr;
    uint16_t localCount = 0;
    const char* const* localAddresses = nullptr;
    MSConnPortPair ports[4] = {};
    uint16_t flags = 0;  // bit 0: P/L of the last letter; bit 1: part of the U/T choice
    uint32_t userNameLength = 0;
    const char* userName = nullptr;
    uint32_t passwordLength = 0;
    const char* password = nullptr;  // may hold zero bytes: its length counts
};

// The client's own addressing on the directory connection the record came from.
struct MSConnSideInfo {
    const char* observedAddress = nullptr;
    uint16_t localCount = 0;
    const char* const* localAddresses = nullptr;
    uint16_t clientTcpPort = 0;
    uint16_t clientUdpPort = 0;
    uint16_t listenerTcpPort = 0;
    uint16_t listenerUdpPort = 0;
    uint16_t flags = 0;       // bit 0: P/L of the middle letter; bit 1: part of the U/T choice
    uint16_t port80Bits = 0;  // bit 0: the tunnel flag; bit 1: try port 80
};

// A camera-list request names cameras; a device request names its device id instead.
struct MSConnRequest {
    uint32_t requestId = 0;
    MSConnEndpoint endpoint;
    MSConnSideInfo side;
    uint32_t cameraCount = 0;
    const DServerCameraItem* cameras = nullptr;
    uint32_t deviceId = 0;
};

// One camera with a direct and a relayed way to its media server.
struct MSConnPairRequest {
    uint32_t requestId = 0;
    MSConnEndpoint direct;
    MSConnEndpoint relayed;
    MSConnSideInfo side;
    uint32_t cameraId = 0;
};

// A record of replies 122 and 123.
struct DServerCameraPath {
    MSConnPairRequest request;
    const wchar_t* name = nullptr;
    const char* serial = nullptr;
};

// Bits of the policy word given to a media-connection strategy; 0 allows everything.
enum MSConnPolicyBits : uint32_t {
    kPolicyLocal = 0x0001,
    kPolicyPublic = 0x0002,
    kPolicyTcp = 0x0004,
    kPolicyUdp = 0x0008,
    kPolicyPort80 = 0x0010,
    kPolicyAcceptorUse = 0x0040,
    kPolicyGroupA = 0x0400,
    kPolicyGroupB = 0x0800,
    kPolicyInbound = 0x1000,
    kPolicyOwnSockets = 0x2000,
    kPolicyAcceptorSend = 0x4000,
    kPolicyRelayedWithDirect = 0x80000000u,
};
using MSConnPolicy = uint32_t;

// What a directory login reported; each field is valid when the mask has its bit.
struct DServerLoginInfo {
    uint32_t mask = 0;
    uint32_t observedAddress = 0;  // 0x01
    uint16_t observedPort = 0;     // 0x01
    uint32_t flagBit0 = 0;         // 0x02
    uint32_t flagBit15 = 0;        // 0x04
    uint32_t verifyValue = 0;      // 0x08
    uint16_t verifyCode = 0;       // 0x08
    const char* verifyText = nullptr;
    const char* serverText = nullptr;  // 0x10
    uint32_t extra1 = 0;               // 0x20
    uint32_t extra2 = 0;               // 0x40
};

constexpr uint16_t kDServerVerifyCode = 3571;

class IDServerSink {
public:
    virtual void OnConnect(uint32_t handle, int32_t result) = 0;
    virtual void OnLogin(uint32_t handle, int32_t result, const DServerLoginInfo* info) = 0;
    virtual void OnDisconnect(uint32_t handle, int32_t reason) = 0;
    // The login waits for IDServer::ContinueLogin; the caller decides whether to go on.
    virtual void OnVerifyRequest(uint32_t handle, uint32_t value, uint16_t code, const wchar_t* text) = 0;
    virtual void OnResponse113(uint32_t handle, int32_t status, uint32_t total, uint32_t start,
                               uint32_t count, const DServerCameraEntry* entries) = 0;
    virtual void OnResponse67(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                              const DServerCameraItem* items) = 0;
    virtual void OnResponse35(uint32_t handle, int32_t status, int32_t kind, uint32_t total, uint32_t start,
                              uint32_t count, const MSConnRequest* servers) = 0;
    virtual void OnResponse122(uint32_t handle, int32_t status, int32_t kind, uint32_t total, uint32_t start,
                               uint32_t count, const DServerCameraPath* cameras) = 0;
    virtual void OnResponse118(uint32_t handle, int32_t status, int32_t kind, uint32_t count,
                               const DServerCameraState* states) = 0;
    virtual void OnResponse110(uint32_t handle, int32_t status, uint32_t total, uint32_t start,
                               uint32_t count, const MSConnRequest* devices) = 0;
    virtual void OnResponse88(uint32_t handle, int32_t status, uint32_t total, uint32_t start, uint32_t count,
                              const DServerCameraCaps* caps) = 0;
    virtual void OnResponse100(uint32_t handle, int32_t status, uint32_t total, uint32_t start,
                               uint32_t count, const DServerTextItem* items, const uint32_t* extra) = 0;
    virtual void OnResponse102(uint32_t handle, int32_t status, uint32_t total, uint32_t start,
                               uint32_t count, const DServerValuePair* pairs) = 0;

protected:
    ~IDServerSink() = default;
};

// The result of a media-connection search. On success the receiver owns both connections and
// sets its own sink on them; on failure: (handle, null, null, 0, 0, 0, 0xFFFF, 0, 0).
class IDServerMSConnSink {
public:
    virtual void OnConnResult(uint32_t handle, INetConnection* primary, INetConnection* secondary,
                              uint8_t inbound, uint8_t viaLocal, uint8_t reserved, uint16_t serverVersion,
                              uint32_t userType, uint32_t loginTick) = 0;

protected:
    ~IDServerMSConnSink() = default;
};

class IDServerMSConnection {
public:
    virtual uint32_t OpenDeviceConnection(const MSConnRequest* request, IDServerMSConnSink* sink,
                                          MSConnPolicy policy) = 0;
    virtual uint32_t OpenCameraConnection(const MSConnRequest* request, IDServerMSConnSink* sink,
                                          MSConnPolicy policy) = 0;
    virtual bool CloseConnection(uint32_t handle) = 0;
    virtual bool SetDeadline(uint32_t handle, uint32_t ms) = 0;
    virtual uint16_t GetTcpPort() = 0;
    virtual uint16_t GetUdpPort() = 0;
    virtual INetAcceptor* GetUdpAcceptor() = 0;
    virtual INetAcceptor* GetTcpAcceptor() = 0;
    virtual ~IDServerMSConnection() = default;
};

class IDServer {
public:
    virtual uint8_t GetReplyNibble2(uint32_t handle) = 0;
    virtual uint8_t GetReplyNibble3(uint32_t handle) = 0;
    virtual const ConnAddressInfo* GetPeerAddress(uint32_t handle) = 0;
    virtual const ConnAddressInfo* GetLocalAddress(uint32_t handle) = 0;
    // host: a dotted IPv4 address. Answers the new handle or 0; the outcome arrives at the sink.
    virtual uint32_t Connect(const char* host, uint16_t port, const char* user, const char* password,
                             uint8_t tryPort80, uint32_t policy) = 0;
    virtual bool Disconnect(uint32_t handle) = 0;
    virtual bool ContinueLogin(uint32_t handle, uint8_t proceed) = 0;
    virtual bool Request112(uint32_t handle) = 0;
    virtual bool Request66(uint32_t handle) = 0;
    virtual bool Request32(uint32_t handle, int32_t kind, uint32_t count, const char* const* texts) = 0;
    virtual bool Request109(uint32_t handle, uint32_t count, const uint32_t* values) = 0;
    virtual bool Request87(uint32_t handle, uint32_t count, const char* const* texts) = 0;
    virtual bool Request99(uint32_t handle) = 0;
    virtual bool Request101(uint32_t handle) = 0;
    virtual ~IDServer() = default;
};

class IDServerCDServerTemp : public IDServer {
public:
    virtual bool RemoveConnection(uint32_t handle) = 0;
};

IDServer* CreateDServer(IDServerSink* sink);
// True when `server` came from CreateDServer; it is gone afterwards.
bool DestroyDServer(IDServer* server);

}  // namespace ServerConn
