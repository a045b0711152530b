/*
 * Turns a request for a media connection into one of eight search strategies and starts its
 * outgoing attempts. The factories check the request, derive three letters from the flags of both
 * sides and construct the matching class. Each constructor lets the base take what it needs from
 * the request, then has StartAttempts walk one column of a shared table from the best class to the
 * worst. Three of the variants can also take connections that arrive from the server side, and
 * enter them in the same attempt table under a class that their own column leaves free. Attempts
 * therefore have to be started before a constructor decides whether an empty search is acceptable.
 */
#include "serverconn/MSConnVariants.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "serverconn/MsgBuffer.h"

namespace ServerConn {
namespace {

// Selects the Try method that StartAttempts calls for a row.
enum class Creator {
    UdpLocal,
    TcpLocal,
    UdpPublicA,
    UdpPublicB,
    TcpPublicA,
    TcpPublicB,
    TunnelLocal,
    TunnelPublic
};
enum class Address { L1, L2, Pub };
// Part of the key that recognises repeated targets. UDP from an own socket and UDP from the
// listener's acceptor are kept apart, so the same address and port may be tried once in each way.
enum class Transport { UdpOwn, UdpAcceptor, Tcp };

// One possible outgoing attempt, with its rank in each variant. Both arrays are indexed by the
// result of Column, so their order and that function must change together.
struct Row {
    Creator creator;
    Address address;
    char portKind;  // 'U', 'T' or '8' (port 80)
    // Index into the four port pairs of the request, so it must stay within 0 to 3; port 80 rows
    // ignore it.
    int pair;
    // Set only on rows whose class is nonzero in the ULL column alone, which matches the one
    // constructor that can pass an acceptor.
    bool fromAcceptor;
    // (class, index) per column: TLL, TPP/TLP, TPL, ULL, UPP/ULP, UPL; class 0: not made.
    uint8_t cls[6];
    uint8_t index[6];
};

// clang-format off
constexpr Row kProgramme[] = {
    {Creator::UdpLocal, Address::L1, 'U', 1, false, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
    {Creator::UdpLocal, Address::L2, 'U', 1, false, {1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2}},
    {Creator::TcpLocal, Address::L1, 'T', 1, false, {3, 3, 3, 3, 3, 3}, {1, 1, 1, 1, 1, 1}},
    {Creator::TcpLocal, Address::L2, 'T', 1, false, {3, 3, 3, 3, 3, 3}, {2, 2, 2, 2, 2, 2}},
    {Creator::UdpPublicA, Address::Pub, 'U', 1, false, {0, 0, 0, 5, 5, 5}, {0, 0, 0, 1, 1, 1}},
    {Creator::UdpPublicA, Address::Pub, 'U', 3, false, {0, 0, 0, 5, 5, 5}, {0, 0, 0, 2, 2, 2}},
    {Creator::UdpPublicB, Address::Pub, 'U', 0, false, {0, 0, 0, 5, 5, 5}, {0, 0, 0, 3, 3, 3}},
    {Creator::UdpPublicB, Address::Pub, 'U', 2, false, {0, 0, 0, 5, 5, 5}, {0, 0, 0, 4, 4, 4}},
    {Creator::UdpPublicA, Address::Pub, 'U', 1, true, {0, 0, 0, 7, 0, 0}, {0, 0, 0, 1, 0, 0}},
    {Creator::UdpPublicB, Address::Pub, 'U', 0, true, {0, 0, 0, 7, 0, 0}, {0, 0, 0, 2, 0, 0}},
    {Creator::TcpPublicA, Address::Pub, 'T', 1, false, {5, 5, 5, 9, 7, 7}, {1, 1, 1, 1, 1, 1}},
    {Creator::TcpPublicA, Address::Pub, 'T', 3, false, {5, 5, 5, 9, 7, 7}, {2, 2, 2, 2, 2, 2}},
    {Creator::TcpPublicB, Address::Pub, 'T', 0, false, {5, 5, 5, 9, 7, 7}, {3, 3, 3, 3, 3, 3}},
    {Creator::TcpPublicB, Address::Pub, 'T', 2, false, {5, 5, 5, 9, 7, 7}, {4, 4, 4, 4, 4, 4}},
    {Creator::TunnelLocal, Address::L1, '8', 0, false, {7, 9, 0, 15, 11, 0}, {1, 1, 0, 1, 1, 0}},
    {Creator::TunnelLocal, Address::L2, '8', 0, false, {7, 9, 0, 15, 11, 0}, {2, 2, 0, 2, 2, 0}},
    {Creator::TunnelPublic, Address::Pub, '8', 0, false, {9, 7, 11, 17, 9, 13}, {1, 1, 1, 1, 1, 1}},
};
// clang-format on

int Column(const MSConnVariantLetters& letters) {
    // TCP variants use columns 0 to 2 and UDP variants 3 to 5. Once the server's letter is P the
    // client's letter no longer matters, which is why TPP and TLP share column 1. For UPL the
    // result is 3 + 2 = 5.
    const int base = letters.udp ? 3 : 0;
    if (letters.endpointP) {
        return base + 1;
    }
    return base + (letters.sideP ? 2 : 0);
}

// Port 80 rows count as TCP too, so a tunnel and a plain TCP attempt to the same address on port
// 80 are treated as one target.
Transport TransportOf(const Row& row) {
    if (row.portKind != 'U') {
        return Transport::Tcp;
    }
    return row.fromAcceptor ? Transport::UdpAcceptor : Transport::UdpOwn;
}

}  // namespace

// UDP needs bit 2 on both sides, while bit 1 sets the P letter of each side separately. With side
// flags 3 and endpoint flags 2 the result is U, P, L; with endpoint flags 1 instead it is T, P, P.
MSConnVariantLetters ChooseVariant(const MSConnSideInfo& side, const MSConnEndpoint& endpoint) {
    MSConnVariantLetters letters;
    letters.udp = (side.flags & 2) != 0 && (endpoint.flags & 2) != 0;
    letters.sideP = (side.flags & 1) != 0;
    letters.endpointP = (endpoint.flags & 1) != 0;
    return letters;
}

// Filters the table to the variant's column, sorts it by rank and makes one attempt per distinct
// target. It reads the addresses, ports and port 80 bits stored in the base, so the base
// constructor must have run first.
void CDServerMSConnImp::StartAttempts(const MSConnVariantLetters& letters, INetAcceptor* acceptor) {
    const int column = Column(letters);
    std::vector<const Row*> rows;
    for (const Row& row : kProgramme) {
        if (row.cls[column] != 0) {
            rows.push_back(&row);
        }
    }
    // Table order is not rank order. In column 1 the public tunnel is the last row but has class
    // 7, so it must come before the local tunnels with class 9. Because better ranks go first, a
    // repeated target keeps its best class.
    std::stable_sort(rows.begin(), rows.end(), [column](const Row* a, const Row* b) {
        return std::tie(a->cls[column], a->index[column]) < std::tie(b->cls[column], b->index[column]);
    });
    // UDP variants require bit 2 before they use port 80, whereas TCP variants accept either of
    // the two low bits. With bits equal to 1, a TCP variant tries its tunnels and a UDP variant
    // skips them.
    const uint16_t port80Mask = letters.udp ? 2 : 3;
    const bool port80 = (m_port80Bits & port80Mask) != 0;
    // Policy 0 means no restriction; any other policy must name the acceptor use explicitly.
    const bool acceptorRows = acceptor != nullptr && (Policy() == 0 || (Policy() & kPolicyAcceptorUse) != 0);
    std::set<std::tuple<Transport, uint32_t, uint16_t>> made;
    for (const Row* row : rows) {
        if ((row->portKind == '8' && !port80) || (row->fromAcceptor && !acceptorRows)) {
            continue;
        }
        const uint32_t ip = row->address == Address::L1   ? m_addresses.local1
                            : row->address == Address::L2 ? m_addresses.local2
                                                          : m_addresses.pub;
        const uint16_t port = row->portKind == '8'   ? 80
                              : row->portKind == 'T' ? m_ports[row->pair].tcp
                                                     : m_ports[row->pair].udp;
        // Class and creator are left out of the key on purpose: if pairs 1 and 3 hold the same
        // public TCP port, the second row would only repeat the first connection.
        const auto key = std::make_tuple(TransportOf(*row), ip, port);
        if (made.count(key) != 0) {
            continue;
        }
        const uint32_t cls = row->cls[column];
        const uint32_t index = row->index[column];
        INetAcceptor* from = row->fromAcceptor ? acceptor : nullptr;
        bool ok = false;
        switch (row->creator) {
            case Creator::UdpLocal:
                ok = TryUdpLocal(ip, port, cls, index);
                break;
            case Creator::TcpLocal:
                ok = TryTcpLocal(ip, port, cls, index);
                break;
            case Creator::UdpPublicA:
                ok = TryUdpPublicA(ip, port, cls, index, from);
                break;
            case Creator::UdpPublicB:
                ok = TryUdpPublicB(ip, port, cls, index, from);
                break;
            case Creator::TcpPublicA:
                ok = TryTcpPublicA(ip, port, cls, index);
                break;
            case Creator::TcpPublicB:
                ok = TryTcpPublicB(ip, port, cls, index);
                break;
            case Creator::TunnelLocal:
                ok = TryTunnelLocal(ip, port, cls, index);
                break;
            case Creator::TunnelPublic:
                ok = TryTunnelPublic(ip, port, cls, index);
                break;
        }
        // Only a successful start claims the target. After a failed one, a later row with the same
        // address and port may still try it through another creator or under a worse class.
        if (ok) {
            made.insert(key);
        }
    }
}

// --- the five variants without inbound connections ---

#define ZELK_PLAIN_VARIANT(Name, Udp, SideP, EndpointP)                                                      \
    Name::Name(uint32_t handle, IDServerMSConnSink* sink, const MSConnRequest& request, MSConnPolicy policy, \
               MSConnRequestKind kind)                                                                       \
        : CDServerMSConnImp(handle, sink, request, policy, kind) {                                           \
        StartAttempts({Udp, SideP, EndpointP}, nullptr);                                                     \
        RequireAttempts();                                                                                   \
    }

// These five take no inbound connections, so their outgoing attempts are all they have, and
// RequireAttempts follows the programme unconditionally.
ZELK_PLAIN_VARIANT(CDServerMSConnTLLImp, false, false, false)
ZELK_PLAIN_VARIANT(CDServerMSConnTPPImp, false, true, true)
ZELK_PLAIN_VARIANT(CDServerMSConnTLPImp, false, false, true)
ZELK_PLAIN_VARIANT(CDServerMSConnUPPImp, true, true, true)
ZELK_PLAIN_VARIANT(CDServerMSConnULPImp, true, false, true)
#undef ZELK_PLAIN_VARIANT

// --- TPL: inbound TCP, in pairs for a camera request ---

CDServerMSConnTPLImp::CDServerMSConnTPLImp(uint32_t handle, IDServerMSConnSink* sink,
                                           const MSConnRequest& request, MSConnPolicy policy,
                                           MSConnRequestKind kind)
    : CDServerMSConnImp(handle, sink, request, policy, kind) {
    StartAttempts({false, true, false}, nullptr);
    // With inbound connections allowed, an empty attempt table can still be filled later, so
    // RequireAttempts is called only when the policy rules them out.
    m_acceptsInbound = PolicyInboundAllowed();
    if (m_acceptsInbound) {
        m_heldSink = std::make_unique<CInNetSink>(this);
    } else {
        RequireAttempts();
    }
}

// The held connection is not yet in the attempt table, so it has to be released here. This runs
// before the members are destroyed, while the sink it reports to still exists.
CDServerMSConnTPLImp::~CDServerMSConnTPLImp() {
    DropHeld();
}

void CDServerMSConnTPLImp::DropHeld() {
    if (m_held != nullptr) {
        // The member is cleared before Disconnect, so that a disconnect callback arriving during
        // the call no longer matches it and cannot destroy the connection a second time.
        INetConnection* held = m_held;
        m_held = nullptr;
        held->Disconnect(0);
        NetworkDestroyConnection(held);
    }
}

// Watches a connection that is still waiting for its partner. Once it has been paired, m_held no
// longer points to it and the strategy itself is its sink.
void CDServerMSConnTPLImp::CInNetSink::OnDisconnect(int, INetConnection* connection) {
    if (connection == m_owner->m_held) {
        m_owner->DropHeld();
    }
}

// Takes TCP connections with at least one of the two low flag bits set and refuses the rest. A
// device request makes an attempt from each connection, a camera request from every two.
void CDServerMSConnTPLImp::AdoptInbound(INetConnection* connection, uint32_t flags) {
    const int type = connection != nullptr ? connection->GetType() : 0;
    if (!m_acceptsInbound || (type != NET_CON_TCP && type != NET_CON_TCP_MEDIA) || (flags & 3) == 0) {
        Refuse(connection);
        return;
    }
    Entry entry;
    entry.index = m_nextInbound;
    // Class 7 is unused by the outgoing rows of this column and ranks between direct public TCP
    // (5) and the public tunnel (11). From index 11 on, entries get class 0.
    entry.cls = m_nextInbound < 11 ? 7 : 0;
    entry.inbound = true;
    entry.connected = true;
    if (Kind() == MSConnRequestKind::Camera) {
        // The first of a pair is only parked: it neither uses up an index nor counts as received
        // until the second arrives. It then becomes the primary and the newcomer the secondary.
        if (m_held == nullptr) {
            connection->SetSink(m_heldSink.get());
            m_held = connection;
            return;
        }
        entry.primary = m_held;
        m_held = nullptr;
        entry.primary->SetSink(this);
        entry.secondary = connection;
        entry.secondaryReady = true;
    } else {
        entry.primary = connection;
    }
    connection->SetSink(this);
    m_inboundReceived = true;
    ++m_nextInbound;
    AddAttempt(entry);
}

// --- ULL and UPL: inbound UDP ---

CDServerMSConnUdpInbound::CDServerMSConnUdpInbound(uint32_t handle, IDServerMSConnSink* sink,
                                                   const MSConnRequest& request, MSConnPolicy policy,
                                                   MSConnRequestKind kind, uint32_t inboundClass)
    : CDServerMSConnImp(handle, sink, request, policy, kind),
      m_inboundClass(inboundClass),
      m_nextInbound(inboundClass) {}

// Must follow StartAttempts, since RequireAttempts concerns the attempts that the programme has
// made.
void CDServerMSConnUdpInbound::FinishProgramme() {
    m_acceptsInbound = PolicyInboundAllowed();
    if (!m_acceptsInbound) {
        RequireAttempts();
    }
}

// Unlike the TCP variant, each accepted connection is an attempt of its own, even for a camera
// request.
void CDServerMSConnUdpInbound::AdoptInbound(INetConnection* connection, uint32_t flags) {
    const int type = connection != nullptr ? connection->GetType() : 0;
    if (!m_acceptsInbound || (type != NET_CON_UDP && type != NET_CON_UDP_MEDIA) || (flags & 3) == 0) {
        Refuse(connection);
        return;
    }
    connection->SetSink(this);
    m_inboundReceived = true;
    Entry entry;
    entry.index = m_nextInbound;
    // Four inbound connections at most; later ones are parked with the others of the socket.
    entry.cls = m_nextInbound < m_inboundClass + 4 ? m_inboundClass : 0;
    // The counter starts at the class number and stops four higher. For ULL, with class 11, the
    // indexes 11 to 14 are ranked, and every later connection gets class 0 with index 15.
    if (m_nextInbound < m_inboundClass + 4) {
        ++m_nextInbound;
    }
    entry.inbound = true;
    entry.primary = connection;
    // Marks the connection to be handed to the graveyard, which keeps it unread until it closes,
    // rather than destroyed with its attempt.
    entry.primaryToGraveyard = true;
    entry.connected = true;
    AddAttempt(entry);
}

CDServerMSConnULLImp::CDServerMSConnULLImp(uint32_t handle, IDServerMSConnSink* sink,
                                           const MSConnRequest& request, MSConnPolicy policy,
                                           MSConnRequestKind kind, IDServerMSConnection* listener)
    : CDServerMSConnUdpInbound(handle, sink, request, policy, kind, 11), m_listener(listener) {
    // Without a listener there is no acceptor, and the two class 7 rows of this column are
    // skipped.
    StartAttempts({true, false, false}, m_listener != nullptr ? m_listener->GetUdpAcceptor() : nullptr);
    FinishProgramme();
}

CDServerMSConnUPLImp::CDServerMSConnUPLImp(uint32_t handle, IDServerMSConnSink* sink,
                                           const MSConnRequest& request, MSConnPolicy policy,
                                           MSConnRequestKind kind)
    : CDServerMSConnUdpInbound(handle, sink, request, policy, kind, 9) {
    StartAttempts({true, true, false}, nullptr);
    FinishProgramme();
}

// --- factories ---

namespace {

// Rejects a request without a single usable address before anything is built. The result comes
// from a plain new, so the caller must delete it.
IDServerMSConnImp* CreateStrategy(uint32_t handle, IDServerMSConnSink* sink, IDServerMSConnection* listener,
                                  const MSConnRequest& request, MSConnPolicy policy, MSConnRequestKind kind) {
    const MSConnAddresses addresses = ConvertEndpointAddresses(request.endpoint);
    if (addresses.local1 == 0 && addresses.local2 == 0 && addresses.pub == 0) {
        throw connnull_exception();
    }
    const MSConnVariantLetters letters = ChooseVariant(request.side, request.endpoint);
    if (!letters.udp) {
        if (letters.endpointP) {
            if (letters.sideP) {
                return new CDServerMSConnTPPImp(handle, sink, request, policy, kind);
            }
            return new CDServerMSConnTLPImp(handle, sink, request, policy, kind);
        }
        if (letters.sideP) {
            return new CDServerMSConnTPLImp(handle, sink, request, policy, kind);
        }
        return new CDServerMSConnTLLImp(handle, sink, request, policy, kind);
    }
    if (letters.endpointP) {
        if (letters.sideP) {
            return new CDServerMSConnUPPImp(handle, sink, request, policy, kind);
        }
        return new CDServerMSConnULPImp(handle, sink, request, policy, kind);
    }
    if (letters.sideP) {
        return new CDServerMSConnUPLImp(handle, sink, request, policy, kind);
    }
    // The only variant that is given the listener, because its column alone has rows that send
    // from the acceptor.
    return new CDServerMSConnULLImp(handle, sink, request, policy, kind, listener);
}

}  // namespace

IDServerMSConnImp* CreateCameraConnStrategy(uint32_t handle, IDServerMSConnSink* sink,
                                            IDServerMSConnection* listener, const MSConnRequest& request,
                                            MSConnPolicy policy) {
    // Checked before the addresses, so a request lacking both cameras and addresses fails with
    // camnull_exception. The device factory makes no such check.
    if (request.cameraCount == 0 || request.cameras == nullptr) {
        throw camnull_exception();
    }
    return CreateStrategy(handle, sink, listener, request, policy, MSConnRequestKind::Camera);
}

IDServerMSConnImp* CreateDeviceConnStrategy(uint32_t handle, IDServerMSConnSink* sink,
                                            IDServerMSConnection* listener, const MSConnRequest& request,
                                            MSConnPolicy policy) {
    return CreateStrategy(handle, sink, listener, request, policy, MSConnRequestKind::Device);
}

}  // namespace ServerConn
