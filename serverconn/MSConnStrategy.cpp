/*
 * Races several connection attempts to one media server and reports the best one that logs in. The
 * Try functions put permitted attempts into m_attempts under a class and an index; the
 * connections' callbacks then carry each through commands 1 to 4 and, for a camera request, 16 and
 * 17. Logins, dropped attempts and timer ticks lead to Evaluate, which finishes once the first
 * class in the table has a complete attempt or the time is up. m_state is 0 while the search runs,
 * and Finish sets it to 1 or 2 before it reports the result. Losing connections are destroyed, or
 * parked in the graveyard when so marked.
 */
#include "serverconn/MSConnStrategy.h"

#include <algorithm>

#include "platform/clock.h"
#include "serverconn/DServerNet.h"
#include "serverconn/Login.h"
#include "serverconn/MSBodies.h"
#include "serverconn/MsgBuffer.h"
#include "serverconn/ServerAddress.h"

namespace ServerConn {
namespace {

// A login text of the directory's record: exactly its counted bytes, up to a zero byte, since the
// media server keeps its names and passwords as C texts.
std::string LoginText(const char* text, uint32_t length) {
    if (text == nullptr || length == 0) {
        return {};
    }
    const std::string_view counted(text, length);
    // Without a zero byte find gives npos and the whole counted text stays; nine bytes "admin",
    // zero, "xyz" give "admin".
    return std::string(counted.substr(0, counted.find('\0')));
}

}  // namespace

// Takes over the connection. With the sink redirected, its later events come here and no longer
// reach the strategy that gave it up.
void CDServerMSConnImpGargabe::Adopt(INetConnection* connection) {
    if (connection == nullptr) {
        return;
    }
    connection->SetSink(this);
    m_kept.insert(connection);
}

void CDServerMSConnImpGargabe::Remove(INetConnection* connection) {
    // Erased before it is destroyed, and destroyed only if it was still held, so a second Remove
    // for the same connection does nothing.
    if (m_kept.erase(connection) != 0) {
        DisconnectAndDestroy(connection);
    }
}

void CDServerMSConnImpGargabe::Clear() {
    // Starts again from begin() each time, because Remove erases the element and would invalidate
    // a running iterator.
    while (!m_kept.empty()) {
        Remove(*m_kept.begin());
    }
}

void CDServerMSConnImpGargabe::OnConnect(int result, INetConnection* connection) {
    // A parked connection that does connect is kept; it goes on a later disconnect or on Clear.
    if (result != 0) {
        Remove(connection);
    }
}

void CDServerMSConnImpGargabe::OnDisconnect(int, INetConnection* connection) {
    Remove(connection);
}

MSConnAddresses ConvertEndpointAddresses(const MSConnEndpoint& endpoint) {
    MSConnAddresses addresses;
    if (endpoint.localAddresses != nullptr) {
        // At most the first two local addresses are used; further ones are ignored, and missing
        // ones keep their default.
        if (endpoint.localCount >= 1) {
            addresses.local1 = ParseIPv4(endpoint.localAddresses[0]);
        }
        if (endpoint.localCount >= 2) {
            addresses.local2 = ParseIPv4(endpoint.localAddresses[1]);
        }
    }
    addresses.pub = ParseIPv4(endpoint.publicAddress);
    return addresses;
}

CDServerMSConnImp::CDServerMSConnImp(uint32_t handle, IDServerMSConnSink* sink, const MSConnRequest& request,
                                     MSConnPolicy policy, MSConnRequestKind kind)
    : m_handle(handle), m_kind(kind), m_policy(policy), m_sink(sink), m_created(GetTickCount()) {
    if (kind == MSConnRequestKind::Camera) {
        // A null camera array counts as an empty one and ends in the same exception.
        for (uint32_t i = 0; request.cameras != nullptr && i < request.cameraCount; ++i) {
            m_cameras.insert(request.cameras[i].cameraId);
        }
        if (m_cameras.empty()) {
            throw camempty_exception();
        }
    } else {
        m_deviceId = request.deviceId;
        if (m_deviceId == 0) {
            throw camempty_exception();
        }
    }
    const MSConnEndpoint& endpoint = request.endpoint;
    m_userName = LoginText(endpoint.userName, endpoint.userNameLength);
    m_password = LoginText(endpoint.password, endpoint.passwordLength);
    m_addresses = ConvertEndpointAddresses(endpoint);
    std::copy(std::begin(endpoint.ports), std::end(endpoint.ports), m_ports);
    m_port80Bits = request.side.port80Bits;
    m_graveyard = std::make_unique<CDServerMSConnImpGargabe>();
    m_timer = CreateNetTimer(this);
    if (m_timer == nullptr) {
        // A constructor that throws does not run its class's destructor, so the password has to be
        // wiped here.
        WipeSecret(m_password);
        throw timernull_exception();
    }
    // The ticks let time limits take effect even when no connection reports anything.
    m_timer->Schedule(1000, 0);
}

CDServerMSConnImp::~CDServerMSConnImp() {
    // Must come before the graveyard is reset, since StopAll may still park connections in it.
    StopAll();
    m_graveyard.reset();
    WipeSecret(m_password);
}

// Time allowed to the attempts that lag behind, from the e milliseconds searched so far: 1000
// gives 5000, 10000 gives 20000 and 20000 gives 36000, before the cap at kLongestSearch. The
// pieces meet at 4000 and 16000, so there are no jumps, and the 64-bit sums cannot wrap.
uint32_t CDServerMSConnImp::SettleTime(uint32_t e) {
    const uint64_t d = e < 4000 ? e + 4000ull : e <= 16000 ? 2ull * e : e + 16000ull;
    return static_cast<uint32_t>(std::min<uint64_t>(d, kLongestSearch));
}

// Same shape as SettleTime with wider bounds: 3000 gives 13000, 30000 gives 60000 and 100000 gives
// 160000, before the cap.
uint32_t CDServerMSConnImp::GraceTime(uint32_t e) {
    const uint64_t d = e < 10000 ? e + 10000ull : e <= 60000 ? 2ull * e : e + 60000ull;
    return static_cast<uint32_t>(std::min<uint64_t>(d, kLongestSearch));
}

uint32_t CDServerMSConnImp::Elapsed() const {
    return ElapsedTicks(GetTickCount(), m_created);
}

bool CDServerMSConnImp::WantsCamera(uint32_t cameraId) {
    return m_kind == MSConnRequestKind::Camera && AcceptsInbound() && m_cameras.count(cameraId) != 0;
}

bool CDServerMSConnImp::WantsDevice(uint32_t deviceId) {
    return m_kind == MSConnRequestKind::Device && AcceptsInbound() && m_deviceId == deviceId;
}

// Takes no inbound connection: it is destroyed at once, so the caller must not use it afterwards.
void CDServerMSConnImp::AdoptInbound(INetConnection* connection, uint32_t) {
    Refuse(connection);
}

void CDServerMSConnImp::Refuse(INetConnection* connection) {
    DisconnectAndDestroy(connection);
}

// Arms the extra limit or shortens it, but does not lengthen it. With 10000 armed and 4000 passed,
// 6000 remain: a call with 5000 restarts the limit at 5000 from now, a call with 8000 changes
// nothing. A limit that has already run out stays run out.
void CDServerMSConnImp::SetDeadline(uint32_t ms) {
    const uint32_t now = GetTickCount();
    if (m_extraArmed) {
        const uint32_t passed = ElapsedTicks(now, m_extraStart);
        if (passed < m_extraLength && m_extraLength - passed > ms) {
            m_extraArmed = false;
        }
    }
    if (!m_extraArmed) {
        m_extraArmed = true;
        m_extraStart = now;
        m_extraLength = ms;
    }
}

bool CDServerMSConnImp::OverallExpired() const {
    // m_overallLimit counts from the creation of this object, the extra limit from the SetDeadline
    // call that armed it.
    if (Elapsed() > m_overallLimit) {
        return true;
    }
    return m_extraArmed && ElapsedTicks(GetTickCount(), m_extraStart) >= m_extraLength;
}

void CDServerMSConnImp::TightenLimit() {
    // Here the grace time is a total since creation, not a span from now. A login after 3000 ms
    // brings the limit down to 13000; a second one after 5000 would allow 15000 and so changes
    // nothing.
    m_overallLimit = std::min(m_overallLimit, GraceTime(Elapsed()));
}

// --- attempt creators ---

bool CDServerMSConnImp::Create(bool udp, INetAcceptor* acceptor, uint32_t ip, uint16_t port, uint32_t cls,
                               uint32_t index, bool viaLocal, bool toGraveyard) {
    // The true returned on every path says that the policy allowed the try, not that a connection
    // came of it. RequireAttempts is what tells whether the table holds anything.
    DServerNetFactory& net = DServerConnections();
    INetConnection* connection = udp ? net.udpMedia(this, acceptor) : net.tcpMedia(this);
    if (connection == nullptr) {
        return true;
    }
    if (connection->Connect(ip, port, udp ? 1 : 2, 0) != 0) {
        // The connection has not reached the table yet, so it must be destroyed here.
        NetworkDestroyConnection(connection);
        return true;
    }
    Entry entry;
    entry.cls = cls;
    entry.index = index;
    entry.primary = connection;
    entry.primaryToGraveyard = toGraveyard;
    entry.viaLocal = viaLocal;
    AddAttempt(entry);
    return true;
}

bool CDServerMSConnImp::TryUdpLocal(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index) {
    // Port 80 is turned away by the UDP and TCP creators alike; the two tunnel creators take that
    // port and no other, under a policy bit of their own.
    if (ip == 0 || port == 0 || port == 80 ||
        !Allowed(kPolicyOwnSockets | kPolicyUdp | kPolicyLocal | kPolicyGroupA)) {
        return false;
    }
    return Create(true, nullptr, ip, port, cls, index, true, false);
}

bool CDServerMSConnImp::TryTcpLocal(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index) {
    if (ip == 0 || port == 0 || port == 80 ||
        !Allowed(kPolicyOwnSockets | kPolicyTcp | kPolicyLocal | kPolicyGroupA)) {
        return false;
    }
    return Create(false, nullptr, ip, port, cls, index, true, false);
}

bool CDServerMSConnImp::TryUdpPublicA(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index,
                                      INetAcceptor* acceptor) {
    // Sending through the acceptor needs a different permission from opening an own socket. Such a
    // connection is also marked for the graveyard, so it is parked and not destroyed when its
    // attempt is given up without force.
    const uint32_t socketBit = acceptor != nullptr ? kPolicyAcceptorSend : kPolicyOwnSockets;
    if (ip == 0 || port == 0 || port == 80 ||
        !Allowed(kPolicyUdp | kPolicyPublic | kPolicyGroupA | socketBit)) {
        return false;
    }
    return Create(true, acceptor, ip, port, cls, index, false, acceptor != nullptr);
}

bool CDServerMSConnImp::TryUdpPublicB(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index,
                                      INetAcceptor* acceptor) {
    // Differs from TryUdpPublicA only in the group bit, which lets the policy switch the two sets
    // of public attempts separately.
    const uint32_t socketBit = acceptor != nullptr ? kPolicyAcceptorSend : kPolicyOwnSockets;
    if (ip == 0 || port == 0 || port == 80 ||
        !Allowed(kPolicyUdp | kPolicyPublic | kPolicyGroupB | socketBit)) {
        return false;
    }
    return Create(true, acceptor, ip, port, cls, index, false, acceptor != nullptr);
}

bool CDServerMSConnImp::TryTcpPublicA(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index) {
    if (ip == 0 || port == 0 || port == 80 ||
        !Allowed(kPolicyOwnSockets | kPolicyTcp | kPolicyPublic | kPolicyGroupA)) {
        return false;
    }
    return Create(false, nullptr, ip, port, cls, index, false, false);
}

bool CDServerMSConnImp::TryTcpPublicB(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index) {
    if (ip == 0 || port == 0 || port == 80 ||
        !Allowed(kPolicyOwnSockets | kPolicyTcp | kPolicyPublic | kPolicyGroupB)) {
        return false;
    }
    return Create(false, nullptr, ip, port, cls, index, false, false);
}

bool CDServerMSConnImp::TryTunnelLocal(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index) {
    // A tunnel is a TCP connection, but it is permitted by the port 80 bit alone; neither the TCP
    // bit nor a group bit is asked for.
    if (ip == 0 || port != 80 || !Allowed(kPolicyOwnSockets | kPolicyPort80 | kPolicyLocal)) {
        return false;
    }
    return Create(false, nullptr, ip, port, cls, index, true, false);
}

bool CDServerMSConnImp::TryTunnelPublic(uint32_t ip, uint16_t port, uint32_t cls, uint32_t index) {
    if (ip == 0 || port != 80 || !Allowed(kPolicyOwnSockets | kPolicyPort80 | kPolicyPublic)) {
        return false;
    }
    return Create(false, nullptr, ip, port, cls, index, false, false);
}

void CDServerMSConnImp::RequireAttempts() {
    if (m_attempts.empty()) {
        throw connnull_exception();
    }
}

// --- the table ---

void CDServerMSConnImp::AddAttempt(const Entry& entry) {
    // An entry of class 0, or one that comes after the search has ended, is not stored, yet its
    // connections are owned here and must be disposed of.
    if (entry.cls == 0 || m_state != 0) {
        // In state 2 Finish has already emptied the graveyard, so nothing may be parked there any
        // more.
        const bool parkable = m_state == 0 || m_state == 1;
        for (auto [connection, toGraveyard] : {std::pair{entry.primary, entry.primaryToGraveyard},
                                               std::pair{entry.secondary, entry.secondaryToGraveyard}}) {
            if (connection == nullptr) {
                continue;
            }
            if (toGraveyard && parkable) {
                m_graveyard->Adopt(connection);
            } else {
                DisconnectAndDestroy(connection);
            }
        }
        return;
    }
    MSConnAttempt attempt;
    attempt.inbound = entry.inbound;
    attempt.primary = entry.primary;
    attempt.primaryToGraveyard = entry.primaryToGraveyard;
    attempt.connected = entry.connected;
    attempt.viaLocal = entry.viaLocal;
    attempt.secondary = entry.secondary;
    attempt.secondaryReady = entry.secondaryReady;
    attempt.reserved = entry.reserved;
    attempt.hasSecondary = entry.secondary != nullptr;
    attempt.secondaryConnected = entry.inbound && entry.secondary != nullptr;
    attempt.assembler = std::make_unique<CMediaServerCompose>();
    attempt.assembler->SetSink(this);
    // An inbound connection is already up and gets no OnConnect, so its time limit and its login
    // request start here.
    if (entry.inbound) {
        attempt.deadline = GraceTime(Elapsed());
        attempt.clockStart = GetTickCount();
    }
    INetConnection* primary = entry.primary;
    m_attempts.emplace(MSConnAttemptKey{entry.cls, entry.index}, std::move(attempt));
    if (entry.inbound) {
        // Runs after the new attempt is in the table; that one already has a deadline and keeps
        // it, while those without one now get the settle time.
        ArmSettleDeadlines();
        MSCommandHeader header;
        BuildMSCommandHeader(header, 1);
        MSLoginRequest body;
        BuildLoginRequest(body, m_userName, 1, 0, 0, 1, 0);
        SendLoginRequest(primary, header, body);
    }
}

// For replies, which are taken from an attempt's primary connection only; connect and disconnect
// events go through FindEither.
CDServerMSConnImp::Table::iterator CDServerMSConnImp::FindPrimary(INetConnection* connection) {
    return std::find_if(m_attempts.begin(), m_attempts.end(),
                        [connection](const auto& item) { return item.second.primary == connection; });
}

CDServerMSConnImp::Table::iterator CDServerMSConnImp::FindEither(INetConnection* connection) {
    return std::find_if(m_attempts.begin(), m_attempts.end(), [connection](const auto& item) {
        return item.second.primary == connection || item.second.secondary == connection;
    });
}

// With forced set, connections marked for the graveyard are destroyed too; the connect-failure and
// disconnect callbacks use that, since such a connection is of no more use.
void CDServerMSConnImp::ReleaseAttempt(MSConnAttempt& attempt, bool forced) {
    for (auto [connection, toGraveyard] : {std::pair{attempt.primary, attempt.primaryToGraveyard},
                                           std::pair{attempt.secondary, attempt.secondaryToGraveyard}}) {
        if (connection == nullptr) {
            continue;
        }
        if (!forced && toGraveyard) {
            m_graveyard->Adopt(connection);
        } else {
            DisconnectAndDestroy(connection);
        }
    }
    attempt.primary = nullptr;
    attempt.secondary = nullptr;
    if (attempt.assembler) {
        attempt.assembler->Clear();
        attempt.assembler->SetSink(nullptr);
        attempt.assembler.reset();
    }
}

void CDServerMSConnImp::DropAttempt(INetConnection* connection, bool forced) {
    auto it = FindEither(connection);
    if (it == m_attempts.end()) {
        return;  // not ours any more: nothing to report
    }
    // Moved out and erased before its connections are released, so an event raised by the release
    // no longer finds the attempt.
    MSConnAttempt attempt = std::move(it->second);
    m_attempts.erase(it);
    ReleaseAttempt(attempt, forced);
    // Losing an attempt can make the next class the best one, or empty the table, so the search is
    // judged again. This may finish it; callers must not touch the attempt after DropAttempt.
    Evaluate();
}

void CDServerMSConnImp::ArmSettleDeadlines() {
    const uint32_t now = GetTickCount();
    const uint32_t settle = SettleTime(Elapsed());
    for (auto& [key, attempt] : m_attempts) {
        // A deadline of 0 means no limit yet. Attempts that have one are left alone, so later
        // connections do not keep extending the wait.
        if (attempt.deadline == 0 && !(attempt.connected && attempt.loggedIn)) {
            attempt.deadline = settle;
            attempt.clockStart = now;
        }
    }
}

void CDServerMSConnImp::ExpireAttempts() {
    const uint32_t now = GetTickCount();
    for (auto it = m_attempts.begin(); it != m_attempts.end();) {
        MSConnAttempt& attempt = it->second;
        // The deadline is a length counted from clockStart, not a point in time. A logged-in
        // attempt does not expire here.
        if (attempt.deadline != 0 && !(attempt.connected && attempt.loggedIn) &&
            ElapsedTicks(now, attempt.clockStart) >= attempt.deadline) {
            MSConnAttempt expired = std::move(attempt);
            it = m_attempts.erase(it);
            ReleaseAttempt(expired, false);
        } else {
            ++it;
        }
    }
}

// Takes the class of the first table entry as the best and looks no further. If class 1 is still
// trying and class 2 is complete, the answer is false until the last class 1 attempt is gone. This
// relies on the table being ordered by class.
bool CDServerMSConnImp::BestClassComplete() {
    if (m_attempts.empty()) {
        return CanFinishEmpty();
    }
    const uint32_t best = m_attempts.begin()->first.cls;
    for (auto it = m_attempts.begin(); it != m_attempts.end() && it->first.cls == best; ++it) {
        if (it->second.Complete()) {
            return true;
        }
    }
    return false;
}

void CDServerMSConnImp::Evaluate() {
    if (m_state != 0) {
        return;
    }
    if (BestClassComplete()) {
        Finish();
    } else if (OverallExpired()) {
        PruneAndFinish();
    }
}

void CDServerMSConnImp::PruneAndFinish() {
    // Gives up attempts from the front until the leading class has a complete one. With two
    // unfinished attempts of class 1 and a complete one of class 2, both of class 1 are dropped
    // and class 2 wins; if none is complete, the table ends up empty.
    while (!m_attempts.empty() && !BestClassComplete()) {
        MSConnAttempt first = std::move(m_attempts.begin()->second);
        m_attempts.erase(m_attempts.begin());
        ReleaseAttempt(first, false);
    }
    Finish();
}

void CDServerMSConnImp::Finish() {
    if (m_state != 0) {
        return;
    }
    auto winner = std::find_if(m_attempts.begin(), m_attempts.end(),
                               [](const auto& item) { return item.second.Complete(); });
    if (winner == m_attempts.end()) {
        StopAll();
        // Set before the sink is called, so that a call back into Evaluate or Finish stops at the
        // state check.
        m_state = 2;
        // Has to follow StopAll, which may just have parked more connections.
        m_graveyard->Clear();
        if (m_sink != nullptr) {
            // Failure is told by the two null connections; 0xFFFF stands where a success passes
            // the server version.
            m_sink->OnConnResult(m_handle, nullptr, nullptr, 0, 0, 0, 0xFFFF, 0, 0);
        }
        return;
    }
    // Taken out of the table first, because StopAll releases whatever is still in it, the winner's
    // connections included.
    MSConnAttempt won = std::move(winner->second);
    m_attempts.erase(winner);
    won.assembler.reset();
    StopAll();
    const bool parked = (won.primary != nullptr && won.primaryToGraveyard) ||
                        (won.secondary != nullptr && won.secondaryToGraveyard);
    // State 1 means that the winner uses a connection of the kind marked for the graveyard; the
    // parked connections are then kept instead of cleared.
    m_state = parked ? 1 : 2;
    if (!parked) {
        m_graveyard->Clear();
    }
    if (m_sink != nullptr) {
        // The receiver sets its own sink on the connections; nothing here touches them again.
        m_sink->OnConnResult(m_handle, won.primary, won.secondary, won.inbound, won.viaLocal, won.reserved,
                             won.serverVersion, won.userType, won.loginTick);
    } else {
        // Without a sink nobody takes over the winning connections, so they are destroyed here.
        DisconnectAndDestroy(won.primary);
        DisconnectAndDestroy(won.secondary);
    }
}

void CDServerMSConnImp::StopAll() {
    // The pointer is set to null afterwards, so the destructor can call this again after Finish
    // has done so.
    if (m_timer != nullptr) {
        m_timer->Cancel();
        NetworkDestroyTimer(m_timer);
        m_timer = nullptr;
    }
    while (!m_attempts.empty()) {
        MSConnAttempt first = std::move(m_attempts.begin()->second);
        m_attempts.erase(m_attempts.begin());
        ReleaseAttempt(first, false);
    }
}

// --- callbacks ---

void CDServerMSConnImp::OnConnect(int result, INetConnection* connection) {
    if (result == 0) {
        OnAttemptConnected(connection);
    } else {
        DropAttempt(connection, true);
    }
}

void CDServerMSConnImp::OnDisconnect(int, INetConnection* connection) {
    DropAttempt(connection, true);
}

void CDServerMSConnImp::OnAttemptConnected(INetConnection* connection) {
    auto it = FindEither(connection);
    if (it == m_attempts.end()) {
        return;
    }
    MSConnAttempt& attempt = it->second;
    // No login goes out on a secondary connection; it is only marked as up, and the search is
    // judged again.
    if (attempt.primary != connection) {
        attempt.secondaryReady = true;
        attempt.secondaryConnected = true;
        Evaluate();
        return;
    }
    attempt.connected = true;
    // A connected attempt gets the longer grace time from now on, in place of any settle time it
    // had; the call below then puts the others without a deadline under the settle time.
    attempt.deadline = GraceTime(Elapsed());
    attempt.clockStart = GetTickCount();
    ArmSettleDeadlines();
    MSCommandHeader header;
    BuildMSCommandHeader(header, 1);
    MSLoginRequest body;
    BuildLoginRequest(body, m_userName, 1, 0, 0, 1, 0);
    SendLoginRequest(connection, header, body);
}

int CDServerMSConnImp::OnReceiveReliable(const uint8_t* data, int length, INetConnection* connection) {
    auto it = FindPrimary(connection);
    // After the login is complete further data is ignored. For a camera request that is not before
    // the camera list, so reply 17 still gets through.
    if (it == m_attempts.end() || it->second.loggedIn) {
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

void CDServerMSConnImp::LoggedIn(MSConnAttempt& attempt) {
    attempt.loginTick = GetTickCount();
    attempt.loggedIn = true;
    // Tightened before Evaluate: if a better class is still trying, it has only this shortened
    // time left to win.
    TightenLimit();
    Evaluate();
}

void CDServerMSConnImp::OnMessage(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                  INetConnection* connection) {
    auto it = FindPrimary(connection);
    if (it == m_attempts.end()) {
        return;
    }
    MSConnAttempt& attempt = it->second;
    switch (header.command) {
        case 2: {
            uint8_t challenge[16];
            if (header.status != 0 || !ReadLoginChallenge(body, length, challenge)) {
                DropAttempt(connection, false);
                // The attempt reference is dead after the drop, so nothing may follow but the
                // return.
                return;
            }
            // Each answered login step restarts the clock, so the deadline limits the silence
            // between steps and not the whole login.
            attempt.clockStart = GetTickCount();
            uint8_t digest[16];
            ComputeLoginDigest(digest, m_userName, m_password, challenge);
            MSCommandHeader answer;
            BuildMSCommandHeader(answer, 3);
            SendLoginDigest(connection, answer, digest);
            // The digest is derived from the password, so it is not left on the stack.
            WipeSecret(digest, sizeof digest);
            return;
        }
        case 4: {
            MSLoginResult result;
            if (header.status != 0 || !ReadLoginResult(body, length, result)) {
                DropAttempt(connection, false);
                return;
            }
            attempt.serverVersion = header.version;
            attempt.userType = static_cast<uint32_t>(UserClassOf(result.userType));
            // A device request is complete with the login itself; a camera request goes on to ask
            // for the camera list.
            if (m_kind == MSConnRequestKind::Device) {
                LoggedIn(attempt);
                return;
            }
            attempt.clockStart = GetTickCount();
            MSCommandHeader request;
            BuildMSCommandHeader(request, 16);
            SendMSRequest(connection, request);
            return;
        }
        case 17: {
            if (m_kind != MSConnRequestKind::Camera) {
                return;
            }
            MSCameraList list;
            if (header.status != 0 || !ReadMSCameraList(body, length, list)) {
                DropAttempt(connection, false);
                return;
            }
            // One of the wanted cameras is enough. A server that accepts the login but lists none
            // of them is dropped like a failed one.
            const bool listed =
                std::any_of(list.cameras.begin(), list.cameras.end(),
                            [this](const auto& camera) { return m_cameras.count(camera.cameraId) != 0; });
            if (listed) {
                LoggedIn(attempt);
            } else {
                DropAttempt(connection, false);
            }
            return;
        }
        default:
            return;
    }
}

void CDServerMSConnImp::OnTimer(int, INetTimer*) {
    // Expiry comes first, so that Evaluate already sees the table without the attempts that ran
    // out.
    ExpireAttempts();
    Evaluate();
}

}  // namespace ServerConn
