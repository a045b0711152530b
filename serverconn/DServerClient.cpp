/*
 * Runs the client side of directory-server connections. For one handle, a CDServerImp races the
 * allowed UDP and TCP paths, keeps one connection, logs in over it, then sends requests and passes
 * replies to the sink. The login goes user name, challenge, answer, login reply and registration,
 * with a pause before registration when the server asks for verification. CDServer owns these
 * objects in a map by handle, along with the listener and the local address list they share.
 * Lifecycle events go through CDServer, which deletes the object on failure or disconnect, so code
 * that reports one must touch no member afterwards.
 */
#include "serverconn/DServerClient.h"

#include <algorithm>

#include "platform/clock.h"
#include "serverconn/DServerListener.h"
#include "serverconn/DServerMessages.h"
#include "serverconn/DServerNet.h"
#include "serverconn/Login.h"
#include "serverconn/MsgBuffer.h"
#include "serverconn/NetworkUse.h"
#include "serverconn/TextCodec.h"

namespace ServerConn {
namespace {

// Login results as the tree knows them.
constexpr int32_t kLoginOk = 0;
constexpr int32_t kLoginBadUser = 2;
constexpr int32_t kLoginBadPassword = 3;
constexpr int32_t kLoginFailed = 4;
constexpr int32_t kLoginDeclined = 8;
constexpr int32_t kLoginLocked = 9;
constexpr int32_t kLoginExpired = 10;

// Request bodies state their own length when written; the login messages carry it here.
DServerHeader RequestHeader(uint8_t command, uint16_t bodyLength = 0) {
    DServerHeader header;
    BuildDServerHeader(header, command, bodyLength);
    return header;
}

// A null array gives an empty list whatever the count says. A null entry becomes an empty string,
// so the entries after it keep their positions.
std::vector<std::string> Texts(uint32_t count, const char* const* texts) {
    std::vector<std::string> out;
    for (uint32_t i = 0; texts != nullptr && i < count; ++i) {
        out.emplace_back(texts[i] != nullptr ? texts[i] : "");
    }
    return out;
}

bool IsUdpConnection(INetConnection* connection) {
    const int type = connection->GetType();
    return type == NET_CON_UDP || type == NET_CON_UDP_MEDIA;
}

}  // namespace

// --- one directory connection ---

CDServerImp::CDServerImp(DServerImpParams params) : m_params(std::move(params)) {
    // Zero means the host gave no usable address. The password is wiped here by hand because the
    // destructor does not run for an object whose constructor throws.
    m_serverAddress = ParseIPv4(m_params.host.c_str());
    if (m_serverAddress == 0) {
        WipeSecret(m_params.password);
        throw ipzero_exception();
    }
    DServerNetFactory& net = DServerConnections();
    const AllowedPaths paths = GetAllowedPaths(m_params.port, m_params.tryPort80 != 0, m_params.policy);
    // Indexed by rank. A slot stays null when its path is not allowed or could not be started.
    INetConnection* byRank[5] = {};
    auto start = [&](int rank, INetConnection* connection, uint16_t port, int type) {
        if (connection == nullptr) {
            return;
        }
        // A nonzero answer means the attempt failed at once. The connection is still owned here at
        // that point, so it is destroyed here and never reaches the helper.
        if (connection->Connect(m_serverAddress, port, type, 0) != 0) {
            NetworkDestroyConnection(connection);
            return;
        }
        byRank[rank] = connection;
    };
    if (paths.udp) {
        // UDP can be tried twice at the same time: once without an acceptor, and once through the
        // listener's acceptor when there is one.
        start(kRankUdpOwn, net.udpMedia(this, nullptr), m_params.port, 1);
        if (m_params.udpAcceptor != nullptr) {
            start(kRankUdpShared, net.udpMedia(this, m_params.udpAcceptor), m_params.port, 1);
        }
    }
    if (paths.tcp) {
        start(kRankTcp, net.tcp(this), m_params.port, 2);
    }
    if (paths.tcp80) {
        start(kRankTcp80, net.tcp(this), 80, 2);
    }
    m_attempts = std::make_unique<CServerConnHelper>();
    // The bounds take kRankUdpShared as the lowest rank and kRankTcp80 as the highest; a new rank
    // outside them would be started but never added to the helper.
    for (int rank = kRankUdpShared; rank <= kRankTcp80; ++rank) {
        if (byRank[rank] != nullptr) {
            m_attempts->Add(byRank[rank], rank, true);
        }
    }
    // With nothing started, no callback could ever report an outcome. Throwing makes
    // CDServer::Connect answer 0 instead of a handle.
    if (m_attempts->IsEmpty()) {
        m_attempts.reset();
        WipeSecret(m_params.password);
        throw connnull_exception();
    }
    // The deadline is a span counted from this start time, not a tick value. AfterAttemptChange
    // compares its own limit with it on the same scale.
    m_attempts->SetStartTime(GetTickCount());
    m_attempts->SetDeadline(kLongestWait);
    m_timer = CreateNetTimer(this);
}

CDServerImp::~CDServerImp() {
    Close();
    WipeSecret(m_params.password);
}

// Releases the timer, the attempts and the chosen connection, and reports nothing; telling the
// facade is left to the callers. Each part is cleared once released, so a second call, such as the
// destructor's after Fail, finds nothing to do.
void CDServerImp::Close() {
    if (m_timer != nullptr) {
        m_timer->Cancel();
        NetworkDestroyTimer(m_timer);
        m_timer = nullptr;
    }
    m_attempts.reset();
    if (m_active != nullptr) {
        INetConnection* active = m_active;
        // Cleared before Disconnect, so that a callback arriving during that call no longer
        // matches m_active and is not taken for a lost connection.
        m_active = nullptr;
        active->Disconnect(0);
        NetworkDestroyConnection(active);
    }
    m_addressCache.reset();
}

// The callers pass nonzero results, for which the facade removes this object from its map. On
// return the object no longer exists, so callers must return at once.
void CDServerImp::Fail(int32_t result) {
    Close();
    m_params.facade->OnLoginInfo(static_cast<int32_t>(m_params.handle), result, nullptr);
}

void CDServerImp::OnConnect(int result, INetConnection* connection) {
    // A result for a connection that has left the race, or that comes after the race is over, is
    // ignored.
    if (!m_attempts || !m_attempts->Contains(connection)) {
        return;
    }
    m_attempts->OnConnectResult(connection, result);
    AfterAttemptChange(result, connection);
}

// Decides how the race goes on after one attempt succeeded, failed or closed. A best path named by
// the helper is taken at once; an empty helper ends in failure, and the facade then deletes this
// object; otherwise the remaining attempts run on, possibly under a shorter deadline.
void CDServerImp::AfterAttemptChange(int result, INetConnection* connection) {
    if (INetConnection* best = m_attempts->GetBest()) {
        Choose(best);
        return;
    }
    if (m_attempts->IsEmpty()) {
        Close();
        m_params.facade->OnConnect(static_cast<int32_t>(m_params.handle), 1);
        return;
    }
    // Only a path that has just come up may shorten the wait. Failures, and closings reported by
    // OnDisconnect as (1, null), leave the deadline as it is.
    if (result != 0 || connection == nullptr) {
        return;
    }
    // A worse path is up: wait a while for a better one.
    const uint32_t elapsed = ElapsedTicks(GetTickCount(), m_attempts->GetStartTime());
    // The limit counts from the start of the race. For a path that is not UDP it is at least 15000
    // ms, which gives UDP more time. With TCP up after 2000 ms and a wait point of 15000 or less,
    // the limit is 15000 and the timer is set to 15000 - 2000 = 13000 ms from now.
    uint32_t limit = BetterPathWaitPoint(elapsed);
    if (!IsUdpConnection(connection) && limit <= 15000) {
        limit = 15000;
    }
    const uint32_t deadline = m_attempts->GetDeadline();
    // The deadline is only moved earlier, never later, so further paths coming up cannot prolong
    // the race. Zero counts as no deadline set.
    if (deadline == 0 || limit < deadline) {
        m_attempts->SetDeadline(limit);
        if (m_timer != nullptr) {
            m_timer->Schedule(limit - elapsed, 0);
        }
    }
}

void CDServerImp::OnDisconnect(int, INetConnection* connection) {
    // The loss of the chosen connection ends the whole handle, and the facade deletes this object
    // in its OnDisconnect. The null test keeps a null connection from matching an empty m_active.
    if (connection == m_active && m_active != nullptr) {
        Close();
        m_params.facade->OnDisconnect(static_cast<int32_t>(m_params.handle), 0);
        return;
    }
    if (!m_attempts || !m_attempts->Contains(connection)) {
        return;
    }
    // A path lost during the race only leaves the helper. The result 1 says that nothing new came
    // up, so no wait is started for it.
    m_attempts->OnClosed(connection, 0);
    AfterAttemptChange(1, nullptr);
}

void CDServerImp::OnTimer(int, INetTimer*) {
    if (!m_attempts) {
        return;
    }
    // Time is up: attempts still unconnected are dropped first, so that GetBest no longer has a
    // pending better path to wait for. If it still names none, the connect has failed.
    m_attempts->DropUnconnected();
    if (INetConnection* best = m_attempts->GetBest()) {
        Choose(best);
        return;
    }
    Close();
    m_params.facade->OnConnect(static_cast<int32_t>(m_params.handle), 1);
}

// Ends the race with this connection as the winner and starts the login on it. The rank has to be
// read before Detach, while the helper still knows the connection.
void CDServerImp::Choose(INetConnection* connection) {
    const int rank = m_attempts->GetRank(connection);
    if (rank == kRankTcp80) {
        m_tunnel = 1;
    } else if (rank == kRankTcp) {
        // Plain TCP counts as the tunnel only when the server's own port is 80: port 8000 gives 0,
        // port 80 gives 1. The separate port 80 attempt sets it in any case, and UDP leaves it
        // unchanged.
        m_tunnel = m_params.port == 80 ? 1 : 0;
    }
    // Detaching must come before the reset below, which gets rid of the losing attempts; the
    // winner would otherwise go with them.
    m_attempts->Detach(connection);
    if (m_timer != nullptr) {
        m_timer->Cancel();
        NetworkDestroyTimer(m_timer);
        m_timer = nullptr;
    }
    m_attempts.reset();
    m_active = connection;
    // On false, Fail has already run: the sink got OnLogin with an error and no OnConnect, and
    // this object is deleted.
    if (!SendLogin()) {
        return;  // reported and gone
    }
    // Kept as the last step, because the sink may call Disconnect from inside the callback and so
    // delete this object.
    m_params.facade->OnConnect(static_cast<int32_t>(m_params.handle), 0);
}

// Opens the login with the user name alone; the password comes into play only when the server
// sends its challenge. A name that does not fit the message is reported as a bad user without
// asking the server.
bool CDServerImp::SendLogin() {
    uint8_t name[kDServerNameWidth];
    if (!BuildDServerLoginName(name, m_params.user)) {
        Fail(kLoginBadUser);
        return false;
    }
    SendDServerLogin(m_active, RequestHeader(65, kDServerNameWidth), name);
    return true;
}

int CDServerImp::OnReceiveReliable(const uint8_t* data, int length, INetConnection* connection) {
    // Only the chosen connection is listened to. Messages with an unreadable header are dropped,
    // and the connection stays open.
    if (connection != m_active || m_active == nullptr) {
        return 0;
    }
    DServerHeader header;
    if (!ReadDServerHeader(data, length, header)) {
        return 0;
    }
    Dispatch(header, data + kDServerHeaderSize, length - kDServerHeaderSize);
    return 0;
}

// The two login messages are handled here, while replies to requests go straight to the sink
// without passing the facade. Other commands are ignored.
void CDServerImp::Dispatch(const DServerHeader& header, const uint8_t* body, int32_t length) {
    if (header.command == 2) {
        OnLoginReply(header, body, length);
    } else if (header.command == 15) {
        OnChallenge(body, length);
    } else if (IsDServerResponse(header.command)) {
        DispatchDServerResponse(m_params.sink, m_params.handle, SideState(), header.command, body, length);
    }
}

// Handles the server's verdict: an error is mapped and ends the handle, a success fills
// m_loginInfo. After that the login either pauses for the caller's decision or goes straight on to
// registration.
void CDServerImp::OnLoginReply(const DServerHeader& header, const uint8_t* body, int32_t length) {
    // 255 marks a value not set yet. While either one is unset both are taken from this reply;
    // later login replies leave them alone.
    if (m_nibble2 == 255 || m_nibble3 == 255) {
        m_nibble2 = header.nibble2;
        m_nibble3 = header.nibble3;
    }
    DServerLoginResult reply;
    if (!ReadDServerLoginResult(body, length, reply)) {
        Fail(kLoginFailed);
        return;
    }
    // The server's numbers are not the tree's. For example, the server's 1 becomes
    // kLoginBadPassword (3), while its 2 is kLoginBadUser (2). A number without a case of its own
    // becomes kLoginFailed.
    switch (reply.result) {
        case 0:
            break;
        case 1:
            Fail(kLoginBadPassword);
            return;
        case 2:
            Fail(kLoginBadUser);
            return;
        case 26:
            Fail(kLoginLocked);
            return;
        case 27:
            Fail(kLoginExpired);
            return;
        default:
            Fail(kLoginFailed);
            return;
    }
    // Starts from an empty record, so no mask bit or text pointer survives from an earlier reply.
    m_loginInfo = DServerLoginInfo{};
    m_clientId = reply.clientId;
    m_observedAddress = reply.observedAddress;
    m_observedPort = reply.observedPort;
    m_loginInfo.mask = 0x01 | 0x02 | 0x04;
    m_loginInfo.observedAddress = reply.observedAddress;
    m_loginInfo.observedPort = reply.observedPort;
    m_loginInfo.flagBit0 = reply.flags & 1u;
    // Bits 0 and 15 of the flags are handed on as 0 or 1: flags of 0x8001 set both fields to 1,
    // 0x8000 only this one.
    m_loginInfo.flagBit15 = (reply.flags >> 15) & 1u;
    m_verifyPending = reply.hasVerify ? reply.verifyRequired : 0;
    if (m_verifyPending != 0) {
        m_verifyText = reply.verifyText;
        m_loginInfo.mask |= 0x08;
        m_loginInfo.verifyValue = reply.verifyValue;
        m_loginInfo.verifyCode = kDServerVerifyCode;
        // Points into m_verifyText, as serverText below points into m_serverText. The record is
        // therefore valid only while this object lives and these strings stay unchanged; the
        // facade makes its own copy.
        m_loginInfo.verifyText = m_verifyText.c_str();
    }
    if (reply.hasServerText) {
        m_serverText = reply.serverText;
        m_loginInfo.mask |= 0x10;
        m_loginInfo.serverText = m_serverText.c_str();
    }
    if (reply.hasTail) {
        m_loginInfo.mask |= 0x20;
        m_loginInfo.extra1 = reply.word83;
        // The second extra value has a mask bit of its own, set only for a nonzero value, so a
        // zero reads as not reported.
        if (reply.word87 != 0) {
            m_loginInfo.mask |= 0x40;
            m_loginInfo.extra2 = reply.word87;
        }
    }
    if (m_verifyPending != 0) {
        // The caller decides: the login goes on only through ContinueLogin.
        const std::wstring text = AnsiToWide(m_verifyText);
        // The sink may answer from inside this call and, by declining, delete this object. The
        // text is a local copy, so it outlives that, and nothing is touched afterwards.
        m_params.facade->OnNotice(static_cast<int32_t>(m_params.handle), reply.verifyValue,
                                  kDServerVerifyCode, text.c_str());
        return;
    }
    // SendRegistration does nothing unless a decision is pending, so one is marked here and
    // answered with yes at once.
    m_verifyPending = 1;
    SendRegistration(1);
}

// Completes a login that waits for a decision, whether it comes from the caller or from
// OnLoginReply. It returns false when none is waiting, so a second ContinueLogin has no effect. A
// refusal is reported as kLoginDeclined, upon which the facade deletes this object.
bool CDServerImp::SendRegistration(uint8_t proceed) {
    if (m_verifyPending == 0) {
        return false;
    }
    if (proceed == 0) {
        m_params.facade->OnLoginInfo(static_cast<int32_t>(m_params.handle), kLoginDeclined, nullptr);
        return true;  // gone
    }
    m_verifyPending = 0;
    // Must run before the body is built, since it sets the registration port and the client flags
    // that go into it.
    PrepareRegistration();
    const std::vector<uint32_t>& locals = *m_params.localAddresses;
    DServerRegistration body;
    if (BuildDServerRegistration(body, m_registrationTcpPort, m_observedPort, m_params.listenerUdpPort,
                                 static_cast<uint16_t>(locals.size()), locals.data(), m_clientFlags)) {
        // The body is 10 fixed bytes and 4 for each address, so three addresses make 22.
        const auto length = static_cast<uint16_t>(10 + 4 * body.addresses.size());
        SendDServerRegistration(m_active, RequestHeader(3, length), body);
    }
    m_params.facade->OnLoginInfo(static_cast<int32_t>(m_params.handle), kLoginOk, &m_loginInfo);
    return true;
}

// Works out how this client is reachable, from the address and port the server saw; the login
// reply must have been read before.
void CDServerImp::PrepareRegistration() {
    const bool udp = m_active != nullptr && IsUdpConnection(m_active);
    const std::vector<uint32_t>& locals = *m_params.localAddresses;
    // True when the server saw one of this machine's own addresses, so no address translation took
    // place on the way.
    const bool local =
        m_observedAddress != 0 && std::find(locals.begin(), locals.end(), m_observedAddress) != locals.end();
    // Bit 0 is a local address, bit 1 is UDP: a UDP login seen from a local address gives 3, a TCP
    // login seen from a foreign one gives 0.
    m_clientFlags |= (local ? 1 : 0) | (udp ? 2 : 0);
    // The observed port belongs to the protocol in use, and the listener's port fills in for the
    // other one. Seen over TCP as port 50000 with a UDP listener on 6000, the client has TCP port
    // 50000 and UDP port 6000.
    if (udp) {
        m_clientUdpPort = m_observedPort;
        m_clientTcpPort = m_params.listenerTcpPort;
    } else {
        m_clientUdpPort = m_params.listenerUdpPort;
        m_clientTcpPort = m_observedPort;
    }
    m_registrationTcpPort = m_params.listenerTcpPort;
}

void CDServerImp::OnChallenge(const uint8_t* body, int32_t length) {
    uint8_t challenge[16];
    if (!ReadDServerChallenge(body, length, challenge)) {
        Fail(kLoginFailed);
        return;
    }
    // The answer is computed from the hex text of the password's MD5 digest and the server's 16
    // challenge bytes, so the password itself is not sent. The answer is wiped from the stack once
    // handed over.
    const CMD5Digest key(m_params.password);
    uint8_t answer[16];
    ComputeDServerAnswer(answer, key.Hex(), challenge);
    SendDServerAnswer(m_active, RequestHeader(16, sizeof answer), answer);
    WipeSecret(answer, sizeof answer);
}

// A snapshot made anew for each response, so that records built from it carry the current
// addressing. The client ports and flags are meaningful only after PrepareRegistration has run.
DServerSideState CDServerImp::SideState() const {
    DServerSideState side;
    side.observedAddress = m_observedAddress;
    side.localAddresses = *m_params.localAddresses;
    side.clientTcpPort = m_clientTcpPort;
    side.clientUdpPort = m_clientUdpPort;
    side.listenerTcpPort = m_params.listenerTcpPort;
    side.listenerUdpPort = m_params.listenerUdpPort;
    side.flags = m_clientFlags;
    // Bit 0 tells that the tunnel is in use, bit 1 that port 80 may be tried; with both the value
    // is 3.
    side.port80Bits = static_cast<uint16_t>((m_tunnel != 0 ? 1 : 0) | (m_params.tryPort80 != 0 ? 2 : 0));
    return side;
}

// Sends the requests that have no body. True means that the request was handed to the connection;
// the outcome arrives at the sink later. A command without a case here is refused.
bool CDServerImp::SendRequest(uint8_t command) {
    if (m_active == nullptr) {
        return false;
    }
    const DServerHeader header = RequestHeader(command);
    switch (command) {
        case 112:
            SendDServerRequest112(m_active, header);
            break;
        case 99:
            SendDServerRequest99(m_active, header);
            break;
        case 101:
            SendDServerRequest101(m_active, header);
            break;
        default:
            return false;
    }
    return true;
}

bool CDServerImp::Request66() {
    if (m_active == nullptr) {
        return false;
    }
    // The client id comes from the login reply, as it does in Request32, so these two make sense
    // only after a successful login.
    SendDServerRequest66(m_active, RequestHeader(66), m_clientId);
    return true;
}

bool CDServerImp::Request32(int32_t kind, uint32_t count, const char* const* texts) {
    DServerRequest32 body;
    // False covers both a missing connection and a body that the builder refuses; nothing is sent
    // in either case.
    if (m_active == nullptr ||
        !BuildDServerRequest32(body, m_clientId, DServerKindToWire(kind), Texts(count, texts))) {
        return false;
    }
    SendDServerRequest32(m_active, RequestHeader(32), body);
    return true;
}

bool CDServerImp::Request109(uint32_t count, const uint32_t* values) {
    DServerRequest109 body;
    // A null array counts as an empty list, whatever the count says.
    const std::vector<uint32_t> list =
        values != nullptr ? std::vector<uint32_t>(values, values + count) : std::vector<uint32_t>{};
    if (m_active == nullptr || !BuildDServerRequest109(body, list)) {
        return false;
    }
    SendDServerRequest109(m_active, RequestHeader(109), body);
    return true;
}

bool CDServerImp::Request87(uint32_t count, const char* const* texts) {
    DServerRequest87 body;
    if (m_active == nullptr || !BuildDServerRequest87(body, Texts(count, texts))) {
        return false;
    }
    SendDServerRequest87(m_active, RequestHeader(87), body);
    return true;
}

// The result lives in a cache shared with LocalAddress. The next call of either method overwrites
// it and Close frees it, so callers must copy what they want to keep.
const ConnAddressInfo* CDServerImp::PeerAddress() {
    if (m_active == nullptr) {
        return nullptr;
    }
    if (!m_addressCache) {
        m_addressCache = std::make_unique<ConnAddressInfo>();
    }
    return GetConnPeerAddress(m_active, *m_addressCache) ? m_addressCache.get() : nullptr;
}

const ConnAddressInfo* CDServerImp::LocalAddress() {
    if (m_active == nullptr) {
        return nullptr;
    }
    if (!m_addressCache) {
        m_addressCache = std::make_unique<ConnAddressInfo>();
    }
    return GetConnLocalAddress(m_active, *m_addressCache) ? m_addressCache.get() : nullptr;
}

// --- the facade ---

CDServer::CDServer(IDServerSink* sink) : m_sink(sink) {
    // Keeps the network thread running for the listener and the connections; the matching release
    // is the destructor's last step.
    NetworkThreadAddRef();
    m_listener = std::make_unique<CDServerMSConnection>();
    std::vector<std::string> texts;
    // Without a list the addresses stay empty, and logins are then never marked as coming from a
    // local address.
    if (GetLocalAddresses(texts)) {
        for (const std::string& text : texts) {
            m_localAddresses.push_back(ParseIPv4(text.c_str()));
        }
    }
}

// The order matters: connections may use the listener's UDP acceptor, so they go first, then the
// listener, and the network thread is released when nothing uses it any more.
CDServer::~CDServer() {
    while (!m_connections.empty()) {
        m_connections.erase(m_connections.begin());
    }
    m_listener.reset();
    NetworkThreadRelease();
}

CDServerImp* CDServer::Find(uint32_t handle) {
    auto it = m_connections.find(handle);
    return it != m_connections.end() ? it->second.get() : nullptr;
}

uint8_t CDServer::GetReplyNibble2(uint32_t handle) {
    CDServerImp* imp = Find(handle);
    return imp != nullptr ? imp->ReplyNibble2() : 0;
}

uint8_t CDServer::GetReplyNibble3(uint32_t handle) {
    CDServerImp* imp = Find(handle);
    return imp != nullptr ? imp->ReplyNibble3() : 0;
}

const ConnAddressInfo* CDServer::GetPeerAddress(uint32_t handle) {
    CDServerImp* imp = Find(handle);
    return imp != nullptr ? imp->PeerAddress() : nullptr;
}

const ConnAddressInfo* CDServer::GetLocalAddress(uint32_t handle) {
    CDServerImp* imp = Find(handle);
    return imp != nullptr ? imp->LocalAddress() : nullptr;
}

uint32_t CDServer::Connect(const char* host, uint16_t port, const char* user, const char* password,
                           uint8_t tryPort80, uint32_t policy) {
    // The number is used up even if the connect fails, so a later connection does not get the
    // handle of a failed one.
    const uint32_t handle = ++m_lastHandle;
    DServerImpParams params;
    params.handle = handle;
    params.host = host != nullptr ? host : "";
    params.port = port;
    params.user = user != nullptr ? user : "";
    params.password = password != nullptr ? password : "";
    params.tryPort80 = tryPort80;
    params.policy = policy;
    params.listenerTcpPort = GetTcpPort();
    params.listenerUdpPort = GetUdpPort();
    params.udpAcceptor = GetUdpAcceptor();
    // A pointer to this facade's own list, not a copy; the list must outlive the connections.
    params.localAddresses = &m_localAddresses;
    params.facade = this;
    params.sink = m_sink;
    try {
        // The constructor already starts the attempts. Since C++17 the right side of an assignment
        // is evaluated first, so when it throws, no empty entry is left in the map.
        m_connections[handle] = std::make_unique<CDServerImp>(std::move(params));
    } catch (const serverconn_exception&) {
        return 0;
    }
    return handle;
}

bool CDServer::Disconnect(uint32_t handle) {
    return RemoveConnection(handle);
}

// Often called from inside the very object it deletes, by way of OnConnect, OnDisconnect or
// OnLoginInfo.
bool CDServer::RemoveConnection(uint32_t handle) {
    auto it = m_connections.find(handle);
    if (it == m_connections.end()) {
        return false;
    }
    // Taken out of the map before it is destroyed, so that a call made during the destruction no
    // longer finds the handle. The object dies when this function returns.
    std::unique_ptr<CDServerImp> imp = std::move(it->second);
    m_connections.erase(it);
    return true;
}

bool CDServer::ContinueLogin(uint32_t handle, uint8_t proceed) {
    CDServerImp* imp = Find(handle);
    return imp != nullptr && imp->SendRegistration(proceed);
}

bool CDServer::Request112(uint32_t handle) {
    CDServerImp* imp = Find(handle);
    return imp != nullptr && imp->SendRequest(112);
}

bool CDServer::Request66(uint32_t handle) {
    CDServerImp* imp = Find(handle);
    return imp != nullptr && imp->Request66();
}

bool CDServer::Request32(uint32_t handle, int32_t kind, uint32_t count, const char* const* texts) {
    CDServerImp* imp = Find(handle);
    return imp != nullptr && imp->Request32(kind, count, texts);
}

bool CDServer::Request109(uint32_t handle, uint32_t count, const uint32_t* values) {
    CDServerImp* imp = Find(handle);
    return imp != nullptr && imp->Request109(count, values);
}

bool CDServer::Request87(uint32_t handle, uint32_t count, const char* const* texts) {
    CDServerImp* imp = Find(handle);
    return imp != nullptr && imp->Request87(count, texts);
}

bool CDServer::Request99(uint32_t handle) {
    CDServerImp* imp = Find(handle);
    return imp != nullptr && imp->SendRequest(99);
}

bool CDServer::Request101(uint32_t handle) {
    CDServerImp* imp = Find(handle);
    return imp != nullptr && imp->SendRequest(101);
}

// The connection is removed before the sink hears of it, so the handle is already invalid inside
// the callback. The sink is given 0 as the reason, whatever was passed in.
void CDServer::OnDisconnect(int32_t handle, int32_t) {
    RemoveConnection(static_cast<uint32_t>(handle));
    if (m_sink != nullptr) {
        m_sink->OnDisconnect(static_cast<uint32_t>(handle), 0);
    }
}

void CDServer::OnConnect(int32_t handle, int32_t result) {
    // Result 1 is the failed connect; with 0 the connection stays, since its login is still under
    // way.
    if (result == 1) {
        RemoveConnection(static_cast<uint32_t>(handle));
    }
    if (m_sink != nullptr) {
        m_sink->OnConnect(static_cast<uint32_t>(handle), result);
    }
}

// Copies the record and its texts before anything can delete the connection they belong to, be it
// the removal below or the sink calling Disconnect. The copy is shared by all handles and
// overwritten by the next successful login, so the sink must not keep the pointer.
void CDServer::OnLoginInfo(int32_t handle, int32_t result, const DServerLoginInfo* info) {
    if (info != nullptr) {
        m_loginCopy = *info;
        m_verifyTextCopy = info->verifyText != nullptr ? info->verifyText : "";
        m_serverTextCopy = info->serverText != nullptr ? info->serverText : "";
        // The struct copy still points to the connection's strings, so both pointers are turned to
        // the copies here. A null stays null, which keeps a missing text apart from an empty one.
        m_loginCopy.verifyText = info->verifyText != nullptr ? m_verifyTextCopy.c_str() : nullptr;
        m_loginCopy.serverText = info->serverText != nullptr ? m_serverTextCopy.c_str() : nullptr;
    }
    if (result != 0) {
        RemoveConnection(static_cast<uint32_t>(handle));
    }
    if (m_sink != nullptr) {
        m_sink->OnLogin(static_cast<uint32_t>(handle), result,
                        result == 0 && info != nullptr ? &m_loginCopy : nullptr);
    }
}

void CDServer::OnNotice(int32_t handle, uint32_t value, uint32_t code, const wchar_t* text) {
    if (m_sink != nullptr) {
        m_sink->OnVerifyRequest(static_cast<uint32_t>(handle), value, static_cast<uint16_t>(code), text);
    }
}

// This and the media-connection calls below, down to GetTcpAcceptor, go to the one listener shared
// by the directory connections. Without a listener they answer 0, false or null.
uint32_t CDServer::OpenDeviceConnection(const MSConnRequest* request, IDServerMSConnSink* sink,
                                        MSConnPolicy policy) {
    return m_listener ? m_listener->OpenDeviceConnection(request, sink, policy) : 0;
}

uint32_t CDServer::OpenCameraConnection(const MSConnRequest* request, IDServerMSConnSink* sink,
                                        MSConnPolicy policy) {
    return m_listener ? m_listener->OpenCameraConnection(request, sink, policy) : 0;
}

bool CDServer::CloseConnection(uint32_t handle) {
    return m_listener && m_listener->CloseConnection(handle);
}

bool CDServer::SetDeadline(uint32_t handle, uint32_t ms) {
    return m_listener && m_listener->SetDeadline(handle, ms);
}

uint16_t CDServer::GetTcpPort() {
    return m_listener ? m_listener->GetTcpPort() : 0;
}

uint16_t CDServer::GetUdpPort() {
    return m_listener ? m_listener->GetUdpPort() : 0;
}

INetAcceptor* CDServer::GetUdpAcceptor() {
    return m_listener ? m_listener->GetUdpAcceptor() : nullptr;
}

INetAcceptor* CDServer::GetTcpAcceptor() {
    return m_listener ? m_listener->GetTcpAcceptor() : nullptr;
}

IDServer* CreateDServer(IDServerSink* sink) {
    // The cast fixes the base through which the IDServer pointer is made. That pointer need not
    // equal the CDServer's address, which is why DestroyDServer uses a dynamic cast to get back.
    return static_cast<IDServerCDServerTemp*>(new CDServer(sink));
}

bool DestroyDServer(IDServer* server) {
    // Null, or an IDServer of another class, gives a null here and is left untouched.
    auto* facade = dynamic_cast<CDServer*>(server);
    if (facade == nullptr) {
        return false;
    }
    delete facade;
    return true;
}

}  // namespace ServerConn
