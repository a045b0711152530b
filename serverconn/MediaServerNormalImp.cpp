/*
 * Races several network paths to one media server and keeps the best, once for the command
 * connection and once per camera for media. The constructor starts the command race, and its sink
 * ends it by calling HandOverCommand with the winner or null. With a command connection in place,
 * OpenMedia starts a camera's race, which ends in HandOverMedia. Winners are attached through the
 * base class, which is then told that they are ready. A hand-over can destroy the sink that made
 * it, so winners are detached first and the hand-over comes last.
 */
#include "serverconn/MediaServerNormalImp.h"

#include <vector>

#include "platform/clock.h"
#include "serverconn/Login.h"
#include "serverconn/TextCodec.h"

namespace ServerConn {
namespace {

// Counted from the start of a camera's race, not an absolute tick. Decide shortens it once some
// path has connected.
constexpr uint32_t kMediaDeadlineMs = 60000;
constexpr uint32_t kMediaCheckMs = 1000;

// Null counts as empty text, since building a std::wstring from a null pointer is undefined.
std::wstring TextOf(const wchar_t* text) {
    return text != nullptr ? std::wstring(text) : std::wstring();
}

}  // namespace

CMediaServerNormalImp::CMediaServerNormalImp(const MSImpBlock& block, const MSServerRecord& server,
                                             uint8_t tunnel, uint8_t serverMode, uint32_t policy)
    : CMediaServerImp(block),
      m_userName(TextOf(server.userName)),
      m_password(TextOf(server.password)),
      m_ip(ParseIPv4(WideToAnsi(TextOf(server.address)).c_str())),
      m_port(server.port),
      m_tunnel(tunnel),
      m_serverMode(serverMode),
      m_policy(policy) {
    if (m_ip == 0) {
        throw ipzero_exception();
    }
    // Built in the body because the command sink reads the address, port, tunnel and policy while
    // it is being constructed.
    m_commandAttempts = std::make_unique<CNCCommandSink>(this);
    m_mediaAttempts = std::make_unique<CNCMediaSink>(this);
}

// The sinks go first: they point back to this object and still close their attempts while being
// destroyed.
CMediaServerNormalImp::~CMediaServerNormalImp() {
    m_commandAttempts.reset();
    m_mediaAttempts.reset();
    WipeSecret(m_password.data(), m_password.size() * sizeof(wchar_t));
}

bool CMediaServerNormalImp::SetPassword(const wchar_t* password) {
    // Wiped before the assignment, which may free the old buffer with the text still in it.
    WipeSecret(m_password.data(), m_password.size() * sizeof(wchar_t));
    m_password = TextOf(password);
    return true;
}

// True means only that a race has started; its outcome arrives later through OnMediaConnect.
bool CMediaServerNormalImp::OpenMedia(uint32_t cameraId, int32_t streamKind, uint8_t streamByte) {
    if (cameraId == 0 || GetCommandConnection() == nullptr) {
        return false;
    }
    // Ends a race still running for this camera as well as an established connection, so Start
    // finds no leftovers.
    CloseMedia(cameraId);
    return m_mediaAttempts->Start(cameraId, streamKind == 1 ? 1 : 2, streamByte);
}

// Cancelling a race that had not finished still returns false; true means an established
// connection was released.
bool CMediaServerNormalImp::CloseMedia(uint32_t cameraId) {
    if (cameraId == 0) {
        return false;
    }
    m_mediaAttempts->Cancel(cameraId);
    if (FindMediaConnection(cameraId) == nullptr) {
        return false;
    }
    // Sent while the camera still has its connection, so it has to precede the release.
    Request52(cameraId);
    ReleaseMedia(cameraId);
    return true;
}

// The winner was detached from the race beforehand, so destroying the sink closes only the losing
// attempts.
void CMediaServerNormalImp::HandOverCommand(INetConnection* connection) {
    m_commandAttempts.reset();  // the caller is this object: it returns without touching itself
    if (connection != nullptr) {
        AttachCommandConnection(connection);
        OnConnectionReady(connection, 0, 0xFFFF, 0);
        return;
    }
    CloseAll();
    ConnectSink()->OnConnect(Handle(), 1);  // the facade deletes this object inside
}

void CMediaServerNormalImp::HandOverMedia(uint32_t cameraId, INetConnection* connection, uint8_t transport,
                                          uint8_t streamByte) {
    if (connection != nullptr &&
        AddMediaConnection(cameraId, transport, connection, 0, m_serverMode, streamByte)) {
        OnConnectionReady(connection, 0, 0xFFFF, 0);
        return;
    }
    // The base class did not take the connection and the race has already let go of it, so it must
    // be closed here.
    if (connection != nullptr) {
        connection->Disconnect(0);
        NetworkDestroyConnection(connection);
    }
    if (MediaSink() != nullptr) {
        MediaSink()->OnMediaConnect(Handle(), cameraId, 1);
    }
}

// ---- command attempts ----------------------------------------------------------------------

CMediaServerNormalImp::CNCCommandSink::CNCCommandSink(CMediaServerNormalImp* imp) : m_imp(imp) {
    // All permitted paths start at once; rank 1 is the preferred one, here TCP on the server's own
    // port.
    const AllowedPaths paths = GetAllowedPaths(imp->m_port, imp->m_tunnel != 0, imp->m_policy);
    struct Try {
        bool allowed;
        bool udp;
        uint16_t port;
        int rank;
    } const tries[] = {
        {paths.tcp, false, imp->m_port, 1},
        {paths.udp, true, imp->m_port, 2},
        {paths.tcp80, false, 80, 3},
    };
    for (const Try& t : tries) {
        if (!t.allowed) {
            continue;
        }
        if (INetConnection* connection = StartMediaAttempt(t.udp, this, imp->m_ip, t.port)) {
            m_attempts.Add(connection, t.rank, true);
        }
    }
    // Thrown before the timer exists, so there is no timer to release; the exception also ends the
    // construction of the outer object.
    if (m_attempts.IsEmpty()) {
        throw connnull_exception();
    }
    m_attempts.SetStartTime(GetTickCount());
    m_timer = CreateNetTimer(this);
}

CMediaServerNormalImp::CNCCommandSink::~CNCCommandSink() {
    if (m_timer != nullptr) {
        m_timer->Cancel();
        NetworkDestroyTimer(m_timer);
    }
}

void CMediaServerNormalImp::CNCCommandSink::OnConnect(int result, INetConnection* connection) {
    m_attempts.OnConnectResult(connection, result);
    Decide(result == 0);
}

void CMediaServerNormalImp::CNCCommandSink::OnDisconnect(int reason, INetConnection* connection) {
    m_attempts.OnClosed(connection, reason);
    Decide(false);
}

// Ends the race with a winner, ends it with null when no attempt is left, or keeps waiting. The
// hand-over deletes this sink, so each one is followed by a return that touches no member.
void CMediaServerNormalImp::CNCCommandSink::Decide(bool waitForBetter) {
    if (INetConnection* best = m_attempts.GetBest()) {
        m_attempts.Detach(best);
        m_imp->HandOverCommand(best);
        return;
    }
    if (m_attempts.IsEmpty()) {
        m_imp->HandOverCommand(nullptr);
        return;
    }
    if (!waitForBetter) {
        return;
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // gives 0x200, or 512 ms.
    const uint32_t elapsed = GetTickCount() - m_attempts.GetStartTime();
    const uint32_t point = BetterPathWaitPoint(elapsed);
    // Zero means no wait is set yet. Only an earlier point replaces the current one, so a later
    // connection cannot prolong the wait.
    if (m_waitPoint != 0 && point >= m_waitPoint) {
        return;
    }
    m_waitPoint = point;
    if (m_timer != nullptr) {
        // The point counts from the start of the race but the timer from now: point 1000 at
        // elapsed 400 leaves 600.
        m_timer->Schedule(point - elapsed, 0);
    }
}

// The wait for a better path is over: unfinished attempts are dropped, so the best one already
// connected wins, or null is handed over.
void CMediaServerNormalImp::CNCCommandSink::OnTimer(int, INetTimer*) {
    m_attempts.DropUnconnected();
    INetConnection* best = m_attempts.GetBest();
    if (best != nullptr) {
        m_attempts.Detach(best);
    } else {
        m_attempts.RemoveAll();
    }
    m_imp->HandOverCommand(best);
}

// ---- media attempts ------------------------------------------------------------------------

CMediaServerNormalImp::CNCMediaSink::CNCMediaSink(CMediaServerNormalImp* imp)
    : m_imp(imp), m_timer(CreateNetTimer(this)) {}

// Clearing the shared flag tells an OnTimer still on the stack that its object is gone.
CMediaServerNormalImp::CNCMediaSink::~CNCMediaSink() {
    *m_alive = false;
    while (!m_cameras.empty()) {
        Cancel(m_cameras.begin()->first);
    }
    if (m_timer != nullptr) {
        m_timer->Cancel();
        NetworkDestroyTimer(m_timer);
    }
}

// The camera must have no race running, which OpenMedia ensures by closing it first.
bool CMediaServerNormalImp::CNCMediaSink::Start(uint32_t cameraId, int32_t streamKind, uint8_t streamByte) {
    const AllowedPaths paths = GetAllowedPaths(m_imp->m_port, m_imp->m_tunnel != 0, m_imp->m_policy);
    auto attempts = std::make_unique<CServerConnHelper>();
    struct Try {
        bool allowed;
        bool udp;
        uint16_t port;
        int rank;
    } const tries[] = {
        {streamKind == 2 && paths.udp, true, m_imp->m_port, 1},
        {paths.tcp, false, m_imp->m_port, 2},
        {paths.tcp80, false, 80, 3},
    };
    for (const Try& t : tries) {
        if (!t.allowed) {
            continue;
        }
        if (INetConnection* connection = StartMediaAttempt(t.udp, this, m_imp->m_ip, t.port)) {
            attempts->Add(connection, t.rank, true);
            // Remembers the transport for the hand-over: 2 for UDP, 1 for TCP, including port 80.
            m_connections[connection] = {cameraId, static_cast<uint8_t>(t.udp ? 2 : 1)};
        }
    }
    if (attempts->IsEmpty()) {
        return false;
    }
    // Only the first pending camera arms the timer, so this test must precede the insertion below.
    if (m_cameras.empty() && m_timer != nullptr) {
        m_timer->Schedule(kMediaCheckMs, 0);
    }
    attempts->SetStartTime(GetTickCount());
    attempts->SetDeadline(kMediaDeadlineMs);
    m_cameras[cameraId] = {std::move(attempts), streamByte};
    return true;
}

void CMediaServerNormalImp::CNCMediaSink::Cancel(uint32_t cameraId) {
    const auto found = m_cameras.find(cameraId);
    if (found == m_cameras.end()) {
        return;
    }
    // The race leaves both maps before its attempts are closed, so an event raised by the closing
    // finds nothing to act on.
    std::unique_ptr<CServerConnHelper> attempts = std::move(found->second.attempts);
    m_cameras.erase(found);
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        it = it->second.cameraId == cameraId ? m_connections.erase(it) : std::next(it);
    }
    attempts.reset();  // disconnects and releases every attempt left
    if (m_cameras.empty() && m_timer != nullptr) {
        m_timer->Cancel();
    }
}

void CMediaServerNormalImp::CNCMediaSink::OnConnect(int result, INetConnection* connection) {
    const auto pending = m_connections.find(connection);
    if (pending == m_connections.end()) {
        return;
    }
    const uint32_t cameraId = pending->second.cameraId;
    // A failed attempt is forgotten now; a successful one stays, because Decide still needs its
    // transport.
    if (result != 0) {
        m_connections.erase(pending);
    }
    const auto camera = m_cameras.find(cameraId);
    if (camera == m_cameras.end()) {
        return;
    }
    camera->second.attempts->OnConnectResult(connection, result);
    Decide(cameraId, result == 0);
}

void CMediaServerNormalImp::CNCMediaSink::OnDisconnect(int reason, INetConnection* connection) {
    const auto pending = m_connections.find(connection);
    if (pending == m_connections.end()) {
        return;
    }
    const uint32_t cameraId = pending->second.cameraId;
    m_connections.erase(pending);
    const auto camera = m_cameras.find(cameraId);
    if (camera == m_cameras.end()) {
        return;
    }
    camera->second.attempts->OnClosed(connection, reason);
    Decide(cameraId, false);
}

void CMediaServerNormalImp::CNCMediaSink::Decide(uint32_t cameraId, bool connected) {
    // Both callers have just found this camera, so the lookup cannot throw.
    PendingCamera& camera = m_cameras.at(cameraId);
    CServerConnHelper& attempts = *camera.attempts;
    // Copied because Cancel destroys the entry that the references point into.
    const uint8_t streamByte = camera.streamByte;
    if (INetConnection* best = attempts.GetBest()) {
        const uint8_t transport = m_connections[best].transport;
        m_connections.erase(best);
        // Must come before Cancel, which would otherwise close the winner together with the rest.
        attempts.Detach(best);
        Cancel(cameraId);
        m_imp->HandOverMedia(cameraId, best, transport, streamByte);
        return;
    }
    if (attempts.IsEmpty()) {
        Cancel(cameraId);
        m_imp->HandOverMedia(cameraId, nullptr, 0, streamByte);
        return;
    }
    if (!connected) {
        return;
    }
    const uint32_t elapsed = GetTickCount() - attempts.GetStartTime();
    const uint32_t point = BetterPathWaitPoint(elapsed);
    // The deadline only moves forward in time: a point of 3000 replaces 60000, but not an earlier
    // 2000.
    if (attempts.GetDeadline() == 0 || point < attempts.GetDeadline()) {
        attempts.SetDeadline(point);
    }
}

void CMediaServerNormalImp::CNCMediaSink::OnTimer(int, INetTimer*) {
    const uint32_t now = GetTickCount();
    // Collected first, because the hand-overs below change m_cameras and would break the
    // iteration.
    std::vector<uint32_t> due;
    for (const auto& [cameraId, camera] : m_cameras) {
        if (now - camera.attempts->GetStartTime() >= camera.attempts->GetDeadline()) {
            due.push_back(cameraId);
        }
    }
    // This copy outlives the object, so it can still be read after a sink call has deleted
    // everything else.
    const std::shared_ptr<bool> alive = m_alive;
    for (const uint32_t cameraId : due) {
        const auto camera = m_cameras.find(cameraId);
        if (camera == m_cameras.end()) {
            continue;  // closed or reopened by a sink call on the way
        }
        CServerConnHelper& attempts = *camera->second.attempts;
        const uint8_t streamByte = camera->second.streamByte;
        attempts.DropUnconnected();
        INetConnection* best = attempts.GetBest();
        uint8_t transport = 0;
        if (best != nullptr) {
            transport = m_connections[best].transport;
            m_connections.erase(best);
            attempts.Detach(best);
        }
        Cancel(cameraId);
        m_imp->HandOverMedia(cameraId, best, transport, streamByte);
        if (!*alive) {
            return;  // the sink closed the whole server
        }
    }
}

}  // namespace ServerConn
