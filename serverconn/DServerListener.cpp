/*
 * Opens two media acceptors and brings together strategies and the connections that media servers
 * open to us, in whichever order they appear. A new strategy goes into m_running and is offered
 * the parked connections; an accepted connection is parked in m_inbound until its announcement
 * names a camera some strategy wants. When a strategy reports, it moves to m_finished and the
 * caller's sink receives the result, after which the caller closes the handle. Parked connections
 * that wait too long are removed by Sweep, run from the timer and after disconnects.
 */
#include "serverconn/DServerListener.h"

#include <random>

#include "platform/byteorder.h"
#include "platform/clock.h"
#include "serverconn/DServerNet.h"
#include "serverconn/MSConnVariants.h"

namespace ServerConn {
namespace {

bool IsMediaKind(int type) {
    return type == NET_CON_TCP || type == NET_CON_TCP_MEDIA || type == NET_CON_UDP ||
           type == NET_CON_UDP_MEDIA;
}

}  // namespace

// Accepts exactly 20 bytes starting with 'P' and 12; the null and length tests come first so that
// no byte is read from a short message. On false the caller's announce is unchanged.
bool ReadInboundAnnounce(const uint8_t* data, int32_t length, MSInboundAnnounce& announce) {
    if (data == nullptr || length != 20 || data[0] != 'P' || data[1] != 12) {
        return false;
    }
    announce.flags = zplat::LoadBE32(data + 4);
    announce.cameraId = zplat::LoadBE32(data + 12);
    return true;
}

uint16_t OpenRandomMediaPort(INetAcceptor* acceptor) {
    // The ports are where unauthenticated peers may connect: not guessable from the start time.
    std::random_device source;
    std::uniform_int_distribution<int> draw(5000, 14999);
    for (int i = 0; i < 25; ++i) {
        const int port = draw(source);
        // Success means that Open returns the very port asked for; another result uses up one of
        // the 25 draws. Draws are independent, so a port may be tried twice.
        if (acceptor->Open(static_cast<uint16_t>(port), 0) == port) {
            return static_cast<uint16_t>(port);
        }
    }
    return 0;
}

CDServerMSConnection::CDServerMSConnection() {
    DServerNetFactory& net = DServerConnections();
    // Each protocol is set up on its own, so a failure with TCP leaves UDP usable and the other
    // way round.
    for (auto [acceptor, port, create] : {std::tuple{&m_tcpAcceptor, &m_tcpPort, net.tcpMediaAcceptor},
                                          std::tuple{&m_udpAcceptor, &m_udpPort, net.udpMediaAcceptor}}) {
        *acceptor = create(this);
        if (*acceptor == nullptr) {
            continue;
        }
        *port = OpenRandomMediaPort(*acceptor);
        if (*port == 0) {
            // An acceptor without a port is given up, which keeps the pair consistent: a null
            // acceptor goes with port 0.
            NetworkDestroyAcceptor(*acceptor);
            *acceptor = nullptr;
        }
    }
    m_timer = CreateNetTimer(this);
    // Without a timer the listener still works, but old inbound connections are then swept only
    // when OnDisconnect runs.
    if (m_timer != nullptr) {
        m_timer->Schedule(5000, 0);
    }
}

// Acceptors go first so that no new connection is parked while the maps are being emptied, and the
// timer next so that no sweep runs in between.
CDServerMSConnection::~CDServerMSConnection() {
    for (INetAcceptor** acceptor : {&m_tcpAcceptor, &m_udpAcceptor}) {
        if (*acceptor != nullptr) {
            (*acceptor)->Close();
            NetworkDestroyAcceptor(*acceptor);
            *acceptor = nullptr;
        }
    }
    if (m_timer != nullptr) {
        m_timer->Cancel();
        NetworkDestroyTimer(m_timer);
        m_timer = nullptr;
    }
    m_finished.clear();
    while (!m_running.empty()) {
        CloseHandle(m_running.begin()->first);
    }
    m_retired.clear();
    while (!m_inbound.empty()) {
        INetConnection* connection = m_inbound.begin()->first;
        // Erased before the disconnect, so an OnDisconnect for this connection finds no entry and
        // does not destroy it a second time.
        m_inbound.erase(m_inbound.begin());
        DisconnectAndDestroy(connection);
    }
}

// Returns 0 for a missing argument or a factory that throws. Handles start at 1, and a failed
// factory call still uses up its number.
template <class Factory>
uint32_t CDServerMSConnection::Open(Factory factory, const MSConnRequest* request, IDServerMSConnSink* sink,
                                    MSConnPolicy policy) {
    if (sink == nullptr || request == nullptr) {
        return 0;
    }
    const uint32_t handle = ++m_lastHandle;
    IDServerMSConnImp* strategy = nullptr;
    try {
        strategy = factory(handle, this, this, *request, policy);
    } catch (...) {
        return 0;
    }
    m_running[handle].reset(strategy);
    m_sinks[handle] = sink;
    // Comes after both map entries are made, because adopting a connection may lead straight to
    // OnConnResult, which looks the handle up in them. The sink can thus be called before the
    // handle has been returned.
    OfferPendingInbound(strategy);
    return handle;
}

uint32_t CDServerMSConnection::OpenDeviceConnection(const MSConnRequest* request, IDServerMSConnSink* sink,
                                                    MSConnPolicy policy) {
    return Open(&CreateDeviceConnStrategy, request, sink, policy);
}

uint32_t CDServerMSConnection::OpenCameraConnection(const MSConnRequest* request, IDServerMSConnSink* sink,
                                                    MSConnPolicy policy) {
    return Open(&CreateCameraConnStrategy, request, sink, policy);
}

// While a report is running, the strategy may still be on the call stack, so it is parked.
// Otherwise the parameter goes out of scope and deletes it.
void CDServerMSConnection::Retire(std::unique_ptr<IDServerMSConnImp> strategy) {
    if (m_reporting > 0) {
        m_retired.push_back(std::move(strategy));
    }
}

// Works for finished and running strategies alike; an unknown or already closed handle gives
// false.
bool CDServerMSConnection::CloseConnection(uint32_t handle) {
    auto finished = m_finished.find(handle);
    if (finished != m_finished.end()) {
        std::unique_ptr<IDServerMSConnImp> strategy = std::move(finished->second);
        m_finished.erase(finished);
        Retire(std::move(strategy));
        return true;
    }
    if (m_running.count(handle) != 0) {
        CloseHandle(handle);
        return true;
    }
    return false;
}

void CDServerMSConnection::CloseHandle(uint32_t handle) {
    auto it = m_running.find(handle);
    if (it != m_running.end()) {
        std::unique_ptr<IDServerMSConnImp> strategy = std::move(it->second);
        m_running.erase(it);
        // Dropping the sink as well ensures that a late result for this handle reaches nobody and
        // its connections are destroyed in OnConnResult.
        m_sinks.erase(handle);
        Retire(std::move(strategy));
    }
}

bool CDServerMSConnection::SetDeadline(uint32_t handle, uint32_t ms) {
    auto it = m_running.find(handle);
    if (it == m_running.end()) {
        return false;
    }
    it->second->SetDeadline(ms);
    return true;
}

void CDServerMSConnection::OfferPendingInbound(IDServerMSConnImp* strategy) {
    for (auto it = m_inbound.begin(); it != m_inbound.end();) {
        // Camera id 0 marks a connection that has not announced itself yet; it stays parked.
        if (it->second.cameraId != 0 && strategy->WantsCamera(it->second.cameraId)) {
            INetConnection* connection = it->first;
            const uint32_t flags = it->second.flags;
            it = m_inbound.erase(it);
            strategy->AdoptInbound(connection, flags);
        } else {
            ++it;
        }
    }
}

bool CDServerMSConnection::AnyWaitsForInbound() const {
    for (const auto& [handle, strategy] : m_running) {
        if (strategy->AcceptsInbound()) {
            return true;
        }
    }
    return false;
}

int CDServerMSConnection::OnAccept(INetConnection* connection, INetAcceptor*) {
    // Nobody logs in on these connections before a strategy takes them: take them only while a
    // strategy waits for one, and only so many at a time.
    if (!IsMediaKind(connection->GetType()) || !AnyWaitsForInbound() || m_inbound.size() >= kMaxInbound) {
        DisconnectAndDestroy(connection);
        return 0;
    }
    m_inbound[connection] = InboundEntry{0, GetTickCount(), 0};
    // The entry already exists at this point, so a message delivered as soon as the sink is set
    // finds it.
    connection->SetSink(this);
    return 0;
}

int CDServerMSConnection::OnReceiveReliable(const uint8_t* data, int length, INetConnection* connection) {
    auto entry = m_inbound.find(connection);
    MSInboundAnnounce announce;
    if (entry == m_inbound.end() || !ReadInboundAnnounce(data, length, announce)) {
        return 0;
    }
    // Running strategies are asked before finished ones, in handle order, so the lowest running
    // handle wins when two want the same camera.
    for (Strategies* group : {&m_running, &m_finished}) {
        for (auto& [handle, strategy] : *group) {
            if (strategy->WantsCamera(announce.cameraId)) {
                m_inbound.erase(entry);
                strategy->AdoptInbound(connection, announce.flags);
                // Leaves at once, because adopting may change the maps that both loops walk.
                return 0;
            }
        }
    }
    // Storing the announcement restarts the wait: accepted at tick 1000 and announced at 50000,
    // the connection expires at 140000 instead of 91000.
    entry->second = InboundEntry{announce.flags, GetTickCount(), announce.cameraId};
    return 0;
}

void CDServerMSConnection::OnDisconnect(int, INetConnection* connection) {
    // A connection already handed to a strategy has no entry here and is left to its new owner.
    if (m_inbound.erase(connection) != 0) {
        DisconnectAndDestroy(connection);
    }
    Sweep();
}

void CDServerMSConnection::OnTimer(int, INetTimer*) {
    Sweep();
}

void CDServerMSConnection::Sweep() {
    const uint32_t now = GetTickCount();
    for (auto it = m_inbound.begin(); it != m_inbound.end();) {
        if (ElapsedTicks(now, it->second.clockStart) >= kInboundWait) {
            INetConnection* connection = it->first;
            it = m_inbound.erase(it);
            DisconnectAndDestroy(connection);
        } else {
            ++it;
        }
    }
}

void CDServerMSConnection::OnConnResult(uint32_t handle, INetConnection* primary, INetConnection* secondary,
                                        uint8_t inbound, uint8_t viaLocal, uint8_t reserved,
                                        uint16_t serverVersion, uint32_t userType, uint32_t loginTick) {
    ++m_reporting;
    auto sink = m_sinks.find(handle);
    if (sink == m_sinks.end()) {
        CloseHandle(handle);
        DisconnectAndDestroy(primary);
        DisconnectAndDestroy(secondary);
    } else {
        IDServerMSConnSink* receiver = sink->second;
        // Removed before the call, so a second result for the handle takes the branch above. The
        // strategy moves to m_finished first as well, which lets the receiver call CloseConnection
        // from inside its callback.
        m_sinks.erase(sink);
        auto running = m_running.find(handle);
        if (running != m_running.end()) {
            m_finished[handle] = std::move(running->second);
            m_running.erase(running);
        }
        receiver->OnConnResult(handle, primary, secondary, inbound, viaLocal, reserved, serverVersion,
                               userType, loginTick);
    }
    // Reports can nest; parked strategies are deleted when the outermost one returns.
    if (--m_reporting == 0) {
        m_retired.clear();
    }
}

}  // namespace ServerConn
