/*
 * Runs one race of connections per camera and reports the outcome through OnMediaRouted. The
 * constructor builds the route lists once; StartMedia opens the connections, OnConnect starts the
 * login, and OnReceiveReliable feeds an assembler whose messages come back through OnMessage.
 * Decide then hands a connection over, fails the request or goes on waiting. m_attempts holds a
 * record per connection and m_pending the helper with a camera's connections, so an attempt that
 * ends has to leave both. The timer drops slow attempts and ends requests that reach their
 * deadline.
 */
#include "serverconn/MSMediaRouter.h"

#include <set>
#include <tuple>

#include "platform/clock.h"
#include "serverconn/DServerNet.h"
#include "serverconn/Login.h"
#include "serverconn/MSConnStrategy.h"
#include "serverconn/MSConnVariants.h"
#include "serverconn/MsgHeaders.h"

namespace ServerConn {
namespace {

constexpr uint8_t kTcp = 1;
constexpr uint8_t kUdp = 2;

uint32_t RouterSettle(uint32_t e) {
    return CDServerMSConnImp::SettleTime(e);
}

uint32_t RouterGrace(uint32_t e) {
    return CDServerMSConnImp::GraceTime(e);
}

// Derives the connect type from the transport, 2 for TCP and 1 for UDP, so the two can't disagree.
MSMediaRoute Route(uint32_t address, uint16_t port, uint8_t transport, uint8_t addressKind, uint8_t group) {
    MSMediaRoute route;
    route.address = address;
    route.port = port;
    route.transport = transport;
    route.connectType = transport == kTcp ? 2 : 1;
    route.addressKind = addressKind;
    route.portGroup = group;
    return route;
}

}  // namespace

// The order of the add calls matters: StartMedia walks the lists from the front and ranks the
// connections in that order. Local addresses come before the public one, and UDP before TCP within
// each.
CMSMediaRouter::CMSMediaRouter(IMediaRouteOwner* owner, const MSConnEndpoint& endpoint,
                               const MSConnSideInfo& side, MSConnPolicy policy)
    : m_owner(owner), m_policy(policy) {
    const MSConnAddresses a = ConvertEndpointAddresses(endpoint);
    const MSConnVariantLetters letters = ChooseVariant(side, endpoint);
    auto tcpPort = [&](int k) { return endpoint.ports[k].tcp; };
    auto udpPort = [&](int k) { return endpoint.ports[k].udp; };
    // Each TCP route goes into both lists, so m_tcp is m_mixed without its UDP routes, in the same
    // order.
    auto add = [&](const MSMediaRoute& route) {
        if (route.port == 80) {
            return;  // port 80 is reached through the tunnel routes below
        }
        m_mixed.push_back(route);
        if (route.transport == kTcp) {
            m_tcp.push_back(route);
        }
    };
    add(Route(a.local1, udpPort(1), kUdp, 1, 1));
    add(Route(a.local2, udpPort(1), kUdp, 1, 1));
    add(Route(a.local1, tcpPort(1), kTcp, 1, 1));
    add(Route(a.local2, tcpPort(1), kTcp, 1, 1));
    if (letters.udp) {
        add(Route(a.pub, udpPort(1), kUdp, 0, 1));
        add(Route(a.pub, udpPort(0), kUdp, 0, 0));
        add(Route(a.pub, udpPort(3), kUdp, 0, 1));
        add(Route(a.pub, udpPort(2), kUdp, 0, 0));
    }
    add(Route(a.pub, tcpPort(1), kTcp, 0, 1));
    add(Route(a.pub, tcpPort(0), kTcp, 0, 0));
    add(Route(a.pub, tcpPort(3), kTcp, 0, 1));
    add(Route(a.pub, tcpPort(2), kTcp, 0, 0));
    // Either of the two low bits is enough to add the tunnel routes. They skip `add`, which would
    // reject their port.
    if ((side.port80Bits & 3) != 0) {
        std::vector<MSMediaRoute> tunnels;
        const MSMediaRoute l1 = Route(a.local1, 80, kTcp, 1, 1);
        const MSMediaRoute l2 = Route(a.local2, 80, kTcp, 1, 1);
        const MSMediaRoute pub = Route(a.pub, 80, kTcp, 0, 1);
        // endpointP is tested first and so wins when both letters are set. With sideP alone only
        // the public address gets a tunnel.
        if (letters.endpointP) {
            tunnels = {pub, l1, l2};
        } else if (letters.sideP) {
            tunnels = {pub};
        } else {
            tunnels = {l1, l2, pub};
        }
        for (const MSMediaRoute& route : tunnels) {
            m_mixed.push_back(route);
            m_tcp.push_back(route);
        }
    }
    m_timer = CreateNetTimer(this);
    if (m_timer != nullptr) {
        m_timer->Cancel();
    }
}

CMSMediaRouter::~CMSMediaRouter() {
    // Has to come before the timer is destroyed, because CancelMedia still uses m_timer.
    CancelAll();
    if (m_timer != nullptr) {
        m_timer->Cancel();
        NetworkDestroyTimer(m_timer);
    }
}

// Policy 0 allows every route. Otherwise the address kind needs its bit first; a port 80 route
// then needs only kPolicyPort80, while others need both their group and their transport bit. A
// public UDP route of group B, for example, needs kPolicyPublic, kPolicyGroupB and kPolicyUdp.
bool CMSMediaRouter::Allowed(const MSMediaRoute& route) const {
    if (m_policy == 0) {
        return true;
    }
    if ((m_policy & (route.addressKind == 1 ? kPolicyLocal : kPolicyPublic)) == 0) {
        return false;
    }
    if (route.port == 80) {
        return (m_policy & kPolicyPort80) != 0;
    }
    return (m_policy & (route.portGroup == 1 ? kPolicyGroupA : kPolicyGroupB)) != 0 &&
           (m_policy & (route.transport == kTcp ? kPolicyTcp : kPolicyUdp)) != 0;
}

bool CMSMediaRouter::StartMedia(uint32_t cameraId, int routeKind, uint8_t streamByte) {
    const std::vector<MSMediaRoute>& list = routeKind == 1 ? m_tcp : m_mixed;
    if (list.empty()) {
        return false;
    }
    // A new request replaces a running one for the same camera without a call to the owner. The
    // old one is gone even if nothing can be started below; only an empty list leaves it running.
    CancelMedia(cameraId);
    auto attempts = std::make_unique<CServerConnHelper>();
    int rank = 1;
    // Stops the same target from being opened twice, for instance when both local addresses are
    // equal or two groups share a port. A key is entered only once Connect has succeeded, so a
    // failed start doesn't block a later equal route.
    std::set<std::tuple<uint8_t, uint32_t, uint16_t>> started;
    DServerNetFactory& net = DServerConnections();
    for (const MSMediaRoute& route : list) {
        const auto key = std::make_tuple(route.transport, route.address, route.port);
        if (route.address == 0 || route.port == 0 || (route.transport != kTcp && route.port == 80) ||
            started.count(key) != 0 || !Allowed(route)) {
            continue;
        }
        INetConnection* connection =
            route.transport == kTcp || route.port == 80 ? net.tcpMedia(this) : net.udpMedia(this, nullptr);
        if (connection == nullptr) {
            continue;
        }
        // The helper doesn't have this connection yet, so it must be destroyed here. Once added,
        // it is closed through the helper.
        if (connection->Connect(route.address, route.port, static_cast<int>(route.connectType), 0) != 0) {
            NetworkDestroyConnection(connection);
            continue;
        }
        started.insert(key);
        // The rank grows only for connections that started, so skipped routes leave no gaps.
        attempts->Add(connection, rank++, false);
        AttemptInfo& info = m_attempts[connection];
        info.cameraId = cameraId;
        info.route = route;
        info.assembler = std::make_unique<CMediaServerCompose>();
        info.assembler->SetSink(this);
        info.clockStart = GetTickCount();
    }
    if (attempts->IsEmpty()) {
        return false;
    }
    // One timer serves all requests, so it is scheduled only for the first; CancelMedia stops it
    // when the last one goes.
    if (m_pending.empty() && m_timer != nullptr) {
        m_timer->Schedule(1000, 0);
    }
    attempts->SetStartTime(GetTickCount());
    // The deadline counts from the start time. This is the upper limit, which the first login
    // usually shortens in OnMessage.
    attempts->SetDeadline(kLongestWait);
    m_pending[cameraId] = Pending{std::move(attempts), streamByte};
    return true;
}

// Returns a copy, so callers can erase from m_attempts through Forget while they loop over the
// result.
std::vector<INetConnection*> CMSMediaRouter::ConnectionsOf(uint32_t cameraId) const {
    std::vector<INetConnection*> connections;
    for (const auto& [connection, info] : m_attempts) {
        if (info.cameraId == cameraId) {
            connections.push_back(connection);
        }
    }
    return connections;
}

uint32_t CMSMediaRouter::TimeLimit(uint32_t cameraId) const {
    auto it = m_pending.find(cameraId);
    return it != m_pending.end() ? it->second.attempts->GetDeadline() : 0;
}

// Removes only the router's record and detaches the router from the assembler. The connection
// stays open, so the caller must discard it or hand it over.
void CMSMediaRouter::Forget(INetConnection* connection) {
    auto it = m_attempts.find(connection);
    if (it != m_attempts.end()) {
        if (it->second.assembler) {
            it->second.assembler->SetSink(nullptr);
        }
        m_attempts.erase(it);
    }
}

void CMSMediaRouter::CancelMedia(uint32_t cameraId) {
    auto it = m_pending.find(cameraId);
    if (it == m_pending.end()) {
        return;
    }
    // The records go before the connections are closed, so a callback that arrives during closing
    // finds no attempt and is ignored.
    for (INetConnection* connection : ConnectionsOf(cameraId)) {
        Forget(connection);
    }
    // The helper is moved out first, so m_pending no longer lists the camera while its connections
    // close.
    std::unique_ptr<CServerConnHelper> attempts = std::move(it->second.attempts);
    m_pending.erase(it);
    attempts.reset();  // closes every connection of the request
    if (m_pending.empty() && m_timer != nullptr) {
        m_timer->Cancel();
    }
}

void CMSMediaRouter::CancelAll() {
    while (!m_pending.empty()) {
        CancelMedia(m_pending.begin()->first);
    }
}

void CMSMediaRouter::OnConnect(int result, INetConnection* connection) {
    if (m_attempts.count(connection) == 0) {
        return;
    }
    if (result == 0) {
        OnAttemptConnected(connection);
    } else {
        DropAttempt(connection);
    }
}

void CMSMediaRouter::OnDisconnect(int, INetConnection* connection) {
    if (m_attempts.count(connection) != 0) {
        DropAttempt(connection);
    }
}

// The first connection to open puts the rest of the camera's attempts under time pressure. It gets
// a grace budget for its login, and the others a settle budget, both derived from the time spent
// so far and counted from now.
void CMSMediaRouter::OnAttemptConnected(INetConnection* connection) {
    AttemptInfo& info = m_attempts[connection];
    const uint32_t cameraId = info.cameraId;
    CServerConnHelper& attempts = *m_pending[cameraId].attempts;
    attempts.MarkConnected(connection);
    const uint32_t now = GetTickCount();
    info.budget = RouterGrace(ElapsedTicks(now, info.clockStart));
    info.clockStart = now;
    for (auto& [other, otherInfo] : m_attempts) {
        // A budget of 0 means no limit yet. Attempts that already have one keep it, so later
        // connects can't extend their time.
        if (other == connection || otherInfo.cameraId != cameraId || otherInfo.budget != 0 ||
            (attempts.IsConnected(other) && attempts.IsReady(other))) {
            continue;
        }
        otherInfo.budget = RouterSettle(ElapsedTicks(now, otherInfo.clockStart));
        otherInfo.clockStart = now;
    }
    MSLoginRequest body;
    BuildLoginRequest(body, m_owner->RouteUserName(), 2, cameraId, 0, 1);
    MSCommandHeader header;
    BuildMSCommandHeader(header, 1);
    SendLoginRequest(connection, header, body);
}

int CMSMediaRouter::OnReceiveReliable(const uint8_t* data, int length, INetConnection* connection) {
    auto it = m_attempts.find(connection);
    // Once an attempt has logged in, its further reliable data is ignored here.
    if (it == m_attempts.end() || m_pending[it->second.cameraId].attempts->IsReady(connection)) {
        return 0;
    }
    MSCommandHeader header;
    if (!ReadMSCommandHeader(data, length, header) || header.part > header.total) {
        return 0;
    }
    it->second.assembler->Input(header, data + kMSCommandHeaderSize, length - kMSCommandHeaderSize,
                                connection);
    return 0;
}

// Drives the login: request 1 is answered by challenge 2, digest 3 by result 4. A bad status or an
// unreadable body at either reply drops the attempt, which may end the whole request.
void CMSMediaRouter::OnMessage(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                               INetConnection* connection) {
    auto it = m_attempts.find(connection);
    if (it == m_attempts.end()) {
        return;
    }
    AttemptInfo& info = it->second;
    if (header.command == 2) {
        uint8_t challenge[16];
        if (header.status != 0 || !ReadLoginChallenge(body, length, challenge)) {
            DropAttempt(connection);
            return;
        }
        // Restarts the clock, so the budget applies anew to the wait for the result and not to the
        // login as a whole.
        info.clockStart = GetTickCount();
        std::string password = m_owner->RoutePassword();
        uint8_t digest[16];
        ComputeLoginDigest(digest, m_owner->RouteUserName(), password, challenge);
        // The local copy of the password is needed only for the digest, so it is wiped before
        // anything is sent.
        WipeSecret(password);
        MSCommandHeader answer;
        BuildMSCommandHeader(answer, 3);
        SendLoginDigest(connection, answer, digest);
        WipeSecret(digest, sizeof digest);
    } else if (header.command == 4) {
        MSLoginResult result;
        if (header.status != 0 || !ReadLoginResult(body, length, result)) {
            DropAttempt(connection);
            return;
        }
        const uint32_t now = GetTickCount();
        info.clockStart = now;
        info.session = result.session;
        CServerConnHelper& attempts = *m_pending[info.cameraId].attempts;
        attempts.MarkReady(connection);
        const uint64_t d = ElapsedTicks(now, attempts.GetStartTime());
        // Leaves better routes some time after a login, in proportion to how long it took. A login
        // after 1000 ticks gives a deadline of 5000, one after 10000 gives 20000 and one after
        // 20000 gives 36000, all counted from the start of the request.
        const uint64_t wait = d < 4000 ? d + 4000 : d <= 16000 ? 2 * d : d + 16000;
        // The deadline only ever shrinks: a login after 80000 ticks gives 96000, so the 90000 set
        // at the start stays.
        if (attempts.GetDeadline() == 0 || attempts.GetDeadline() > wait) {
            attempts.SetDeadline(static_cast<uint32_t>(wait));
        }
        Decide(info.cameraId);
    }
}

// Does nothing while the helper names no best connection but still holds attempts; a later event
// or the timer settles the request then.
void CMSMediaRouter::Decide(uint32_t cameraId) {
    auto pending = m_pending.find(cameraId);
    if (pending == m_pending.end()) {
        return;
    }
    CServerConnHelper& attempts = *pending->second.attempts;
    if (INetConnection* best = attempts.GetBest()) {
        // Must come before HandOver, whose CancelMedia closes every connection the helper still
        // holds.
        attempts.Detach(best);
        // Route and session are needed after the record is erased. The assembler moves along and
        // lives until this method returns.
        AttemptInfo info = std::move(m_attempts[best]);
        Forget(best);
        HandOver(cameraId, best, info);
    } else if (attempts.IsEmpty()) {
        Fail(cameraId);
    }
}

void CMSMediaRouter::HandOver(uint32_t cameraId, INetConnection* best, const AttemptInfo& info) {
    // Read before CancelMedia, which erases the entry. The owner is called last, when the camera
    // is no longer pending, so it can start a new request for it from the callback.
    const uint8_t streamByte = m_pending[cameraId].streamByte;
    CancelMedia(cameraId);
    m_owner->OnMediaRouted(cameraId, best, info.route.transport, info.route.addressKind, streamByte,
                           info.session);
}

void CMSMediaRouter::Fail(uint32_t cameraId) {
    const uint8_t streamByte = m_pending[cameraId].streamByte;
    CancelMedia(cameraId);
    m_owner->OnMediaRouted(cameraId, nullptr, 0, 0, streamByte, 0);
}

// The connection must have a record, which the callers check, since operator[] would create an
// empty one. Losing an attempt can settle the request, so Decide runs at the end.
void CMSMediaRouter::DropAttempt(INetConnection* connection) {
    const uint32_t cameraId = m_attempts[connection].cameraId;
    Forget(connection);
    auto pending = m_pending.find(cameraId);
    if (pending == m_pending.end()) {
        return;
    }
    pending->second.attempts->Discard(connection);
    Decide(cameraId);
}

void CMSMediaRouter::OnTimer(int, INetTimer*) {
    // The ids are copied because Decide and Fail erase entries and the owner may start or cancel
    // requests in its callback. For the same reason each id is looked up again below.
    std::vector<uint32_t> cameras;
    for (const auto& [cameraId, pending] : m_pending) {
        cameras.push_back(cameraId);
    }
    const uint32_t now = GetTickCount();
    for (uint32_t cameraId : cameras) {
        auto pending = m_pending.find(cameraId);
        if (pending == m_pending.end()) {
            continue;
        }
        CServerConnHelper& attempts = *pending->second.attempts;
        for (INetConnection* connection : ConnectionsOf(cameraId)) {
            const AttemptInfo& info = m_attempts[connection];
            // Attempts without a budget and those already logged in are left to the request's
            // deadline.
            if (info.budget != 0 && !(attempts.IsConnected(connection) && attempts.IsReady(connection)) &&
                ElapsedTicks(now, info.clockStart) >= info.budget) {
                Forget(connection);
                attempts.Discard(connection);
            }
        }
        if (ElapsedTicks(now, attempts.GetStartTime()) < attempts.GetDeadline()) {
            continue;
        }
        // Out of time: the best that logged in goes, or the request fails.
        for (INetConnection* connection : ConnectionsOf(cameraId)) {
            if (!(attempts.IsConnected(connection) && attempts.IsReady(connection))) {
                Forget(connection);
                attempts.Discard(connection);
            }
        }
        // Only logged-in attempts are left at this point, so a best one can be handed over at
        // once.
        if (attempts.GetBest() != nullptr) {
            Decide(cameraId);
        } else {
            Fail(cameraId);
        }
    }
}

}  // namespace ServerConn
