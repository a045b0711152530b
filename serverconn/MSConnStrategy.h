#pragma once
// The search for one logged-in media connection to a media server behind a directory server:
// every path that the directory's description allows is tried side by side, each attempt logs
// in, attempts are ranked by class (lower is better), and exactly one connection or a failure
// goes back to the owner.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "network/NetworkInterface.h"
#include "serverconn/DServer.h"
#include "serverconn/MediaServerCompose.h"

namespace ServerConn {

class IDServerMSConnImp {
public:
    virtual bool WantsCamera(uint32_t cameraId) = 0;
    virtual bool WantsDevice(uint32_t deviceId) = 0;
    virtual void AdoptInbound(INetConnection* connection, uint32_t flags) = 0;
    virtual void SetDeadline(uint32_t ms) = 0;
    virtual ~IDServerMSConnImp() = default;
    virtual bool CanFinishEmpty() = 0;
    virtual bool AcceptsInbound() = 0;
};

// Connections that must outlive their attempt without being used: kept unread until they fail or
// close, then destroyed.
class CDServerMSConnImpGargabe : public INetConnectionSink {
public:
    CDServerMSConnImpGargabe() = default;
    CDServerMSConnImpGargabe(const CDServerMSConnImpGargabe&) = delete;
    CDServerMSConnImpGargabe& operator=(const CDServerMSConnImpGargabe&) = delete;
    ~CDServerMSConnImpGargabe() override { Clear(); }

    void Adopt(INetConnection* connection);
    void Remove(INetConnection* connection);
    void Clear();
    size_t Size() const { return m_kept.size(); }

    void OnConnect(int result, INetConnection* connection) override;
    void OnDisconnect(int reason, INetConnection* connection) override;
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}

private:
    std::set<INetConnection*> m_kept;
};

struct MSConnAttemptKey {
    uint32_t cls = 0;
    uint32_t index = 0;
    bool operator<(const MSConnAttemptKey& other) const {
        return cls != other.cls ? cls < other.cls : index < other.index;
    }
};

struct MSConnAttempt {
    bool inbound = false;
    INetConnection* primary = nullptr;
    bool primaryToGraveyard = false;
    bool connected = false;
    bool loggedIn = false;
    uint32_t deadline = 0;
    uint32_t clockStart = 0;
    bool viaLocal = false;
    INetConnection* secondary = nullptr;
    bool secondaryToGraveyard = false;
    bool secondaryReady = false;
    bool secondaryConnected = false;
    bool reserved = false;
    bool hasSecondary = false;
    std::unique_ptr<CMediaServerCompose> assembler;
    uint16_t serverVersion = 0xFFFF;
    uint32_t userType = 0;
    uint32_t loginTick = 0;

    bool Complete() const {
        return connected && loggedIn && (!hasSecondary || (secondaryReady && secondaryConnected));
    }
};

// Addresses of a request in host order: the two local ones and the public one.
struct MSConnAddresses {
    uint32_t local1 = 0;
    uint32_t local2 = 0;
    uint32_t pub = 0;
};
MSConnAddresses ConvertEndpointAddresses(const MSConnEndpoint& endpoint);

// A variant's three letters: U or T, then P or L for the client's side, then for the server's.
struct MSConnVariantLetters {
    bool udp = false;
    bool sideP = false;
    bool endpointP = false;
};

enum class MSConnRequestKind { Camera = 1, Device = 2 };

class CDServerMSConnImp : public IDServerMSConnImp,
                          public INetConnectionSink,
                          public INetTimerSink,
                          public IMediaServerComposeSink {
public:
    static constexpr uint32_t kLongestSearch = 90000;

    CDServerMSConnImp(const CDServerMSConnImp&) = delete;
    CDServerMSConnImp& operator=(const CDServerMSConnImp&) = delete;
    ~CDServerMSConnImp() override;

    bool WantsCamera(uint32_t cameraId) override;
    bool WantsDevice(uint32_t deviceId) override;
    void AdoptInbound(INetConnection* connection, uint32_t flags) override;
    void SetDeadline(uint32_t ms) override;
    bool CanFinishEmpty() override { return true; }
    bool AcceptsInbound() override { return false; }

    void OnConnect(int result, INetConnection* connection) override;
    void OnDisconnect(int reason, INetConnection* connection) override;
    void OnReceive(const uint8_t*, int, INetConnection*) override {}
    void OnSend(INetConnection*) override {}
    int OnReceiveReliable(const uint8_t* data, int length, INetConnection* connection) override;
    void OnTimer(int arg, INetTimer* timer) override;
    void OnMessage(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                   INetConnection* connection) override;

    // Durations from the time e since creation: the wait given to pending attempts once one
    // connects, and the wait for better attempts once one logs in. Both stop at 90 s.
    static uint32_t SettleTime(uint32_t e);
    static uint32_t GraceTime(uint32_t e);

    int State() const { return m_state; }
    uint32_t OverallLimit() const { return m_overallLimit; }
    size_t AttemptCount() const { return m_attempts.size(); }
    const std::multimap<MSConnAttemptKey, MSConnAttempt>& Attempts() const { return m_attempts; }
    size_t GraveyardSize() const { return m_graveyard ? m_graveyard->Size() : 0; }

protected:
    CDServerMSConnImp(uint32_t handle, IDServerMSConnSink* sink, const MSConnRequest& request,
                      MSConnPolicy policy, MSConnRequestKind kind);

    // The variant's programme of outgoing attempts; its constructor runs it last.
    // acceptor: the listener's UDP media acceptor for the variant that sends from it, else null.
    void StartAttempts(const MSConnVariantLetters& letters, INetAcceptor* acceptor);
    void RequireAttempts();

    bool TryUdpLocal(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index);
    bool TryTcpLocal(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index);
    bool TryUdpPublicA(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index, INetAcceptor* acceptor);
    bool TryUdpPublicB(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index, INetAcceptor* acceptor);
    bool TryTcpPublicA(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index);
    bool TryTcpPublicB(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index);
    bool TryTunnelLocal(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index);
    bool TryTunnelPublic(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index);

    struct Entry {
        uint32_t cls = 0;
        uint32_t index = 0;
        bool inbound = false;
        INetConnection* primary = nullptr;
        bool primaryToGraveyard = false;
        bool connected = false;
        bool viaLocal = false;
        INetConnection* secondary = nullptr;
        bool secondaryToGraveyard = false;
        bool secondaryReady = false;
        bool reserved = false;
    };
    void AddAttempt(const Entry& entry);
    void Refuse(INetConnection* connection);

    MSConnRequestKind Kind() const { return m_kind; }
    MSConnPolicy Policy() const { return m_policy; }
    bool PolicyInboundAllowed() const { return m_policy == 0 || (m_policy & kPolicyInbound) != 0; }

private:
    using Table = std::multimap<MSConnAttemptKey, MSConnAttempt>;

    bool Allowed(uint32_t bits) const { return m_policy == 0 || (m_policy & bits) == bits; }
    bool Create(bool udp, INetAcceptor* acceptor, uint32_t ip, uint16_t port, uint32_t cls, uint32_t index,
                bool viaLocal, bool toGraveyard);
    uint32_t Elapsed() const;
    bool OverallExpired() const;
    void TightenLimit();
    void ArmSettleDeadlines();
    void ExpireAttempts();
    bool BestClassComplete();
    void Evaluate();
    void PruneAndFinish();
    void Finish();
    void StopAll();
    void DropAttempt(INetConnection* connection, bool forced);
    void ReleaseAttempt(MSConnAttempt& attempt, bool forced);
    void OnAttemptConnected(INetConnection* connection);
    void LoggedIn(MSConnAttempt& attempt);
    Table::iterator FindPrimary(INetConnection* connection);
    Table::iterator FindEither(INetConnection* connection);

    int m_state = 0;
    uint32_t m_handle = 0;
    uint32_t m_deviceId = 0;
    MSConnRequestKind m_kind;
    MSConnPolicy m_policy = 0;
    IDServerMSConnSink* m_sink = nullptr;
    uint32_t m_created = 0;
    uint32_t m_overallLimit = kLongestSearch;
    bool m_extraArmed = false;
    uint32_t m_extraStart = 0;
    uint32_t m_extraLength = 0;
    std::set<uint32_t> m_cameras;
    std::string m_userName;
    std::string m_password;
    INetTimer* m_timer = nullptr;
    Table m_attempts;
    std::unique_ptr<CDServerMSConnImpGargabe> m_graveyard;
    // What the programme needs of the request, whose texts belong to the caller.
    MSConnAddresses m_addresses;
    MSConnPortPair m_ports[4] = {};
    uint16_t m_port80Bits = 0;
};

}  // namespace ServerConn
