#pragma once
// The eight media-connection strategies. The letters say how the search runs: U also tries UDP
// to the public address (and, in ULL, from the listener's UDP media socket), T only TCP; the
// second and third letters (P or L) follow the client's and the media server's flags. TPL, ULL
// and UPL also take connections that the media server opens towards the client.
#include <cstdint>
#include <memory>

#include "serverconn/MSConnStrategy.h"

namespace ServerConn {

class CDServerMSConnTLLImp : public CDServerMSConnImp {
public:
    CDServerMSConnTLLImp(uint32_t handle, IDServerMSConnSink* sink, const MSConnRequest& request,
                         MSConnPolicy policy, MSConnRequestKind kind);
};

class CDServerMSConnTPPImp : public CDServerMSConnImp {
public:
    CDServerMSConnTPPImp(uint32_t handle, IDServerMSConnSink* sink, const MSConnRequest& request,
                         MSConnPolicy policy, MSConnRequestKind kind);
};

class CDServerMSConnTLPImp : public CDServerMSConnImp {
public:
    CDServerMSConnTLPImp(uint32_t handle, IDServerMSConnSink* sink, const MSConnRequest& request,
                         MSConnPolicy policy, MSConnRequestKind kind);
};

class CDServerMSConnUPPImp : public CDServerMSConnImp {
public:
    CDServerMSConnUPPImp(uint32_t handle, IDServerMSConnSink* sink, const MSConnRequest& request,
                         MSConnPolicy policy, MSConnRequestKind kind);
};

class CDServerMSConnULPImp : public CDServerMSConnImp {
public:
    CDServerMSConnULPImp(uint32_t handle, IDServerMSConnSink* sink, const MSConnRequest& request,
                         MSConnPolicy policy, MSConnRequestKind kind);
};

class CDServerMSConnTPLImp : public CDServerMSConnImp {
public:
    CDServerMSConnTPLImp(uint32_t handle, IDServerMSConnSink* sink, const MSConnRequest& request,
                         MSConnPolicy policy, MSConnRequestKind kind);
    ~CDServerMSConnTPLImp() override;

    void AdoptInbound(INetConnection* connection, uint32_t flags) override;
    bool CanFinishEmpty() override { return m_acceptsInbound ? m_inboundReceived : true; }
    bool AcceptsInbound() override { return m_acceptsInbound; }

    // Sink of the first connection of an inbound pair while its partner is awaited.
    class CInNetSink : public INetConnectionSink {
    public:
        explicit CInNetSink(CDServerMSConnTPLImp* owner) : m_owner(owner) {}
        void OnConnect(int, INetConnection*) override {}
        void OnDisconnect(int reason, INetConnection* connection) override;
        void OnReceive(const uint8_t*, int, INetConnection*) override {}
        void OnSend(INetConnection*) override {}

    private:
        CDServerMSConnTPLImp* m_owner;
    };

private:
    void DropHeld();

    bool m_inboundReceived = false;
    bool m_acceptsInbound = false;
    uint32_t m_nextInbound = 7;
    INetConnection* m_held = nullptr;
    std::unique_ptr<CInNetSink> m_heldSink;
};

// ULL and UPL take inbound UDP connections.
class CDServerMSConnUdpInbound : public CDServerMSConnImp {
public:
    void AdoptInbound(INetConnection* connection, uint32_t flags) override;
    bool CanFinishEmpty() override { return m_inboundReceived; }
    bool AcceptsInbound() override { return m_acceptsInbound; }

protected:
    CDServerMSConnUdpInbound(uint32_t handle, IDServerMSConnSink* sink, const MSConnRequest& request,
                             MSConnPolicy policy, MSConnRequestKind kind, uint32_t inboundClass);
    void FinishProgramme();

private:
    bool m_inboundReceived = false;
    bool m_acceptsInbound = false;
    uint32_t m_inboundClass;
    uint32_t m_nextInbound;
};

class CDServerMSConnULLImp : public CDServerMSConnUdpInbound {
public:
    CDServerMSConnULLImp(uint32_t handle, IDServerMSConnSink* sink, const MSConnRequest& request,
                         MSConnPolicy policy, MSConnRequestKind kind, IDServerMSConnection* listener);

private:
    IDServerMSConnection* m_listener;
};

class CDServerMSConnUPLImp : public CDServerMSConnUdpInbound {
public:
    CDServerMSConnUPLImp(uint32_t handle, IDServerMSConnSink* sink, const MSConnRequest& request,
                         MSConnPolicy policy, MSConnRequestKind kind);
};

// The variant's three letters from the two flag words.
MSConnVariantLetters ChooseVariant(const MSConnSideInfo& side, const MSConnEndpoint& endpoint);

// The listener's factories. They throw camnull_exception (camera request without cameras),
// connnull_exception (no address at all, or nothing to try) and what the constructors throw.
IDServerMSConnImp* CreateCameraConnStrategy(uint32_t handle, IDServerMSConnSink* sink,
                                            IDServerMSConnection* listener, const MSConnRequest& request,
                                            MSConnPolicy policy);
IDServerMSConnImp* CreateDeviceConnStrategy(uint32_t handle, IDServerMSConnSink* sink,
                                            IDServerMSConnection* listener, const MSConnRequest& request,
                                            MSConnPolicy policy);

}  // namespace ServerConn
