/*
 * Logs in to a media server through a directory server's listener, then provides media connections
 * for its cameras. A constructor starts one or two searches whose results arrive in OnConnResult.
 * OnPathReady installs the winning connection for commands and keeps a possible second one as the
 * spare. OpenMedia serves a camera over the command connection, over the spare or through the
 * current router, which answers in OnMediaRouted. Connections that wait here have m_holder as
 * their sink, so their loss reaches OnCandidateDisconnect. The functions at the end create these
 * objects through the facade's OpenImp.
 */
#include "serverconn/MediaServerFromDServer.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "serverconn/DServerNet.h"
#include "serverconn/Login.h"
#include "serverconn/MSBodies.h"
#include "serverconn/MediaServerFacade.h"
#include "serverconn/MsgBuffer.h"
#include "serverconn/NetworkUse.h"
#include "serverconn/TextCodec.h"

namespace ServerConn {
namespace {

// A login text as the media server compares it: up to its first zero byte.
std::string LoginText(const std::string& text) {
    // Without a zero byte, find gives npos and substr keeps the whole text. Counted texts may
    // contain zeros, so five bytes "ab", zero, "cd" are cut to "ab".
    return text.substr(0, text.find('\0'));
}

bool IsUdp(INetConnection* connection) {
    const int type = connection->GetType();
    return type == NET_CON_UDP || type == NET_CON_UDP_MEDIA;
}

}  // namespace

std::string MakeCountedText(int64_t length, const char* text) {
    if (text == nullptr || length == 0) {
        return {};
    }
    if (length < 0) {
        return std::string(text);
    }
    // Zero bytes inside the count are copied too, and `text` must really have `length` readable
    // bytes.
    return std::string(text, static_cast<size_t>(length));
}

IDServerMSConnection* CMediaServerFromDServerImp::ListenerOf(IDServer* dserver) {
    // A null `dserver` ends in the exception as well, since dynamic_cast turns a null pointer into
    // null.
    auto* listener = dynamic_cast<IDServerMSConnection*>(dserver);
    if (listener == nullptr) {
        throw serverconn_exception("m_pmsconn==0");
    }
    return listener;
}

// Input is checked before the listener opens anything. A constructor that throws doesn't run its
// own destructor, and that destructor is what closes the listener handles.
CMediaServerFromDServerImp::CMediaServerFromDServerImp(const MSImpBlock& block, const MSConnRequest& request,
                                                       IDServer* dserver, MSConnPolicy policy,
                                                       bool deviceRequest)
    : CMediaServerImp(block), m_requestId(request.requestId), m_extraValue(request.requestId) {
    m_userName = MakeCountedText(request.endpoint.userNameLength, request.endpoint.userName);
    m_password = MakeCountedText(request.endpoint.passwordLength, request.endpoint.password);
    if (deviceRequest) {
        // A device request leaves m_cameras empty and m_connectionCamera 0. OpenMedia takes the
        // empty set to mean that any nonzero camera is allowed.
        m_extraValue = request.deviceId;
        if (request.deviceId == 0) {
            throw camnull_exception();
        }
    } else {
        for (uint32_t i = 0; request.cameras != nullptr && i < request.cameraCount; ++i) {
            if (request.cameras[i].cameraId != 0) {
                m_cameras.insert(request.cameras[i].cameraId);
            }
        }
        // The set is sorted and free of duplicates, so the connection camera is the lowest listed
        // id: 7, 0, 3, 7 gives the set {3, 7} and camera 3.
        m_connectionCamera = m_cameras.empty() ? 0 : *m_cameras.begin();
        if (m_connectionCamera == 0) {
            throw camnull_exception();
        }
    }
    m_listener = ListenerOf(dserver);
    m_autoHandle = deviceRequest ? m_listener->OpenDeviceConnection(&request, this, policy)
                                 : m_listener->OpenCameraConnection(&request, this, policy);
    if (m_autoHandle == 0) {
        throw serverconn_exception("m_ulMSConnHandleAuto==0");
    }
    m_autoRouter = std::make_unique<CNCSink>(this, request.endpoint, request.side, policy);
    m_currentRouter = m_autoRouter.get();
    // With a single path there is nothing to choose, and a nonzero m_chosenHandle makes ChoosePath
    // return at once.
    m_chosenHandle = m_autoHandle;
    Finish();
}

// The connect mode stays 0 while the race is open and becomes 2 for the direct path or 3 for the
// relayed one. The single-path constructor leaves it at 1.
CMediaServerFromDServerImp::CMediaServerFromDServerImp(const MSImpBlock& block,
                                                       const MSConnPairRequest& request, IDServer* dserver,
                                                       MSConnPolicy policy)
    : CMediaServerImp(block),
      m_connectMode(0),
      m_requestId(request.requestId),
      m_extraValue(request.requestId) {
    if (request.cameraId != 0) {
        m_cameras.insert(request.cameraId);
    }
    m_connectionCamera = request.cameraId;
    if (m_connectionCamera == 0) {
        throw camnull_exception();
    }
    m_listener = ListenerOf(dserver);
    const DServerCameraItem camera{request.cameraId, nullptr, nullptr};
    MSConnRequest single;
    single.requestId = request.requestId;
    single.endpoint = request.direct;
    single.side = request.side;
    single.cameraCount = 1;
    single.cameras = &camera;
    // Bit 0x20000 leaves out the direct path and bit 0x40000 the relayed one. With both set no
    // handle is opened and the constructor throws.
    const uint32_t connectPolicy = GetConnectPolicy();
    if ((connectPolicy & 0x20000) == 0) {
        m_directHandle = m_listener->OpenCameraConnection(&single, this, policy);
    }
    single.endpoint = request.relayed;
    if ((connectPolicy & 0x40000) == 0) {
        MSConnPolicy relayedPolicy = policy;
        // A policy of 0 is widened to all bits before the inbound bit is cleared, because clearing
        // a bit of 0 would change nothing.
        if (m_directHandle != 0) {
            // The direct path waits for inbound connections; the relayed one must not take them.
            relayedPolicy =
                ((policy == 0 ? 0xFFFFFFFFu : policy) & ~uint32_t{kPolicyInbound}) | kPolicyRelayedWithDirect;
        }
        m_relayedHandle = m_listener->OpenCameraConnection(&single, this, relayedPolicy);
    }
    if (m_directHandle == 0 && m_relayedHandle == 0) {
        throw serverconn_exception("m_ulMSConnHandleDirect==0 && m_ulMSConnHandleRelay==0");
    }
    auto texts = [](const MSConnEndpoint& e, std::string& user, std::string& password) {
        user = MakeCountedText(e.userNameLength, e.userName);
        password = MakeCountedText(e.passwordLength, e.password);
    };
    // Just one path was opened, so there is no race. Its handle moves to m_autoHandle, which sends
    // its result straight to OnPathReady, and the other two are zeroed so that the destructor
    // closes it once.
    if (m_relayedHandle == 0 || m_directHandle == 0) {
        const bool direct = m_directHandle != 0;
        const MSConnEndpoint& endpoint = direct ? request.direct : request.relayed;
        m_autoHandle = direct ? m_directHandle : m_relayedHandle;
        m_directHandle = m_relayedHandle = 0;
        m_autoRouter = std::make_unique<CNCSink>(this, endpoint, request.side, policy);
        m_currentRouter = m_autoRouter.get();
        m_chosenHandle = m_autoHandle;
        m_connectMode = direct ? 2 : 3;
        texts(endpoint, m_userName, m_password);
    } else {
        m_directRouter = std::make_unique<CNCSink>(this, request.direct, request.side, policy);
        m_relayedRouter = std::make_unique<CNCSink>(this, request.relayed, request.side, policy);
        // Both candidates get the same start tick; ChoosePath measures the relayed login time and
        // the direct path's grace from it.
        const uint32_t now = GetTickCount();
        for (auto [candidate, mode, endpoint] :
             {std::tuple{&m_direct, 2, &request.direct}, std::tuple{&m_relayed, 3, &request.relayed}}) {
            candidate->active = 1;
            candidate->startTick = now;
            candidate->connectMode = mode;
            texts(*endpoint, candidate->userName, candidate->password);
        }
    }
    Finish();
}

void CMediaServerFromDServerImp::Finish() {
    // If no timer can be created, later code skips it and the wait for the media reply has no time
    // limit.
    m_mediaWaitTimer = CreateNetTimer(this);
    if (m_mediaWaitTimer != nullptr) {
        m_mediaWaitTimer->Cancel();
    }
    // Needed before a connection can wait here: candidates and the spare get this object as their
    // sink.
    m_holder = std::make_unique<CConnectSink>(this);
}

CMediaServerFromDServerImp::~CMediaServerFromDServerImp() {
    for (INetTimer** timer : {&m_mediaWaitTimer, &m_choiceTimer}) {
        if (*timer != nullptr) {
            (*timer)->Cancel();
            NetworkDestroyTimer(*timer);
            *timer = nullptr;
        }
    }
    // OnConnResult compares against these handles, so once they are zero a late result matches
    // none of them and its connections are destroyed.
    for (uint32_t* handle : {&m_autoHandle, &m_directHandle, &m_relayedHandle}) {
        if (*handle != 0) {
            m_listener->CloseConnection(*handle);
            *handle = 0;
        }
    }
    m_chosenHandle = 0;
    // Candidates, spare and routers are released before the base closes its connections.
    // m_currentRouter merely points at one of the three routers and is cleared before they are
    // deleted.
    ReleaseCandidates();
    CloseSharedConnection();
    m_currentRouter = nullptr;
    for (std::unique_ptr<CNCSink>* router : {&m_autoRouter, &m_directRouter, &m_relayedRouter}) {
        if (*router) {
            (*router)->CancelAll();
            router->reset();
        }
    }
    // The base closes the command and media connections; the texts go with it.
    CloseAll();
    WipeSecret(m_password);
    WipeSecret(m_direct.password);
    WipeSecret(m_relayed.password);
}

void CMediaServerFromDServerImp::ReleaseCandidates() {
    for (MSPathCandidate* candidate : {&m_direct, &m_relayed}) {
        // Connections exist only where a result has arrived. ChoosePath clears the pointers of the
        // pair it hands over, so the command connection in use is not destroyed here, while the
        // pair of the losing path is.
        if (candidate->active != 0 && candidate->resultArrived != 0) {
            DisconnectAndDestroy(candidate->primary);
            DisconnectAndDestroy(candidate->secondary);
            candidate->primary = candidate->secondary = nullptr;
            candidate->hasConnection = 0;
        }
    }
}

std::wstring CMediaServerFromDServerImp::GetUserName() {
    return AnsiToWide(LoginText(m_userName));
}

std::wstring CMediaServerFromDServerImp::GetPassword() {
    return AnsiToWide(LoginText(m_password));
}

std::string CMediaServerFromDServerImp::RouteUserName() {
    return LoginText(m_userName);
}

std::string CMediaServerFromDServerImp::RoutePassword() {
    return LoginText(m_password);
}

// --- the path ---

void CMediaServerFromDServerImp::OnConnResult(uint32_t handle, INetConnection* primary,
                                              INetConnection* secondary, uint8_t inbound, uint8_t viaLocal,
                                              uint8_t reserved, uint16_t serverVersion, uint32_t userType,
                                              uint32_t loginTick) {
    // The single path has no competitor, so its result skips the candidate record and goes
    // straight on.
    if (handle != 0 && handle == m_autoHandle) {
        OnPathReady(primary, secondary, viaLocal, reserved, serverVersion, userType);
        return;
    }
    MSPathCandidate* candidate = handle == m_directHandle    ? &m_direct
                                 : handle == m_relayedHandle ? &m_relayed
                                                             : nullptr;
    // A handle that fits no candidate, or a second result for the same path, is refused. The
    // connections were handed to this method, so it has to destroy them.
    if (handle == 0 || candidate == nullptr || candidate->resultArrived != 0) {
        DisconnectAndDestroy(primary);
        DisconnectAndDestroy(secondary);
        return;
    }
    candidate->resultArrived = 1;
    candidate->hasConnection = primary != nullptr ? 1 : 0;
    candidate->loginTick = loginTick;
    candidate->resultTick = GetTickCount();
    candidate->primary = primary;
    candidate->secondary = secondary;
    candidate->inbound = inbound;
    candidate->viaLocal = viaLocal;
    candidate->reserved = reserved;
    candidate->serverVersion = serverVersion;
    candidate->userType = userType;
    // From here a loss has to reach OnCandidateDisconnect, or the candidate would keep a pointer
    // to a dead connection.
    for (INetConnection* connection : {primary, secondary}) {
        if (connection != nullptr) {
            connection->SetSink(m_holder.get());
        }
    }
    // Keep this last: if both paths failed, the object is deleted inside. A result that comes
    // after the choice is filed but changes nothing, and its connections wait for the destructor.
    ChoosePath();
}

// Runs after each result, after the loss of a candidate and when the choice timer fires. It either
// picks a path or leaves the race open.
void CMediaServerFromDServerImp::ChoosePath() {
    if (m_chosenHandle != 0) {
        if (m_choiceTimer != nullptr) {
            m_choiceTimer->Cancel();
            NetworkDestroyTimer(m_choiceTimer);
            m_choiceTimer = nullptr;
        }
        return;
    }
    MSPathCandidate* chosen = nullptr;
    if (m_direct.resultArrived != 0) {
        if (m_relayed.resultArrived != 0) {
            // With both results in, the direct path wins whenever it has a connection. If neither
            // has one, the direct candidate is chosen with no connection, and OnPathReady then
            // reports the failure.
            chosen = m_direct.hasConnection != 0 || m_relayed.hasConnection == 0 ? &m_direct : &m_relayed;
        } else if (m_direct.hasConnection != 0) {
            chosen = &m_direct;
        }
    } else if (m_relayed.resultArrived != 0 && m_relayed.hasConnection != 0) {
        // The relayed path works: give the direct one a little longer, then take what there is.
        const int64_t e = ElapsedTicks(GetTickCount(), m_relayed.startTick);
        const int64_t g = ElapsedTicks(m_relayed.loginTick, m_relayed.startTick);
        // The direct path gets as long again as the relayed login took, held between 3 and 15
        // seconds, less the time since that login. With login after 2000 ms and now at 2500 ms,
        // 3000 - 500 leaves 2500 ms. With login and now both at 12000 ms, 12000 + 12000 passes the
        // 16000 limit, so just 1000 ms is given.
        int64_t grace = std::clamp<int64_t>(g, 3000, 15000) - std::max<int64_t>(0, e - g);
        if (grace < 1000 || e + grace >= 16000) {
            grace = 1000;
        }
        m_listener->SetDeadline(m_directHandle, static_cast<uint32_t>(grace));
    }
    // Still undecided: the direct path is pending, or it failed and the relayed one is pending or
    // has no connection yet. The timer is created once and calls this method again after a second.
    if (chosen == nullptr) {
        if (m_choiceTimer == nullptr) {
            m_choiceTimer = CreateNetTimer(this);
            if (m_choiceTimer != nullptr) {
                m_choiceTimer->Cancel();
                m_choiceTimer->Schedule(1000, 0);
            }
        }
        return;
    }
    const bool direct = chosen == &m_direct;
    m_chosenHandle = direct ? m_directHandle : m_relayedHandle;
    m_currentRouter = direct ? m_directRouter.get() : m_relayedRouter.get();
    m_connectMode = chosen->connectMode;
    // The router asks for these texts through RouteUserName and RoutePassword, so they must belong
    // to the path whose router was just made current.
    m_userName = chosen->userName;
    m_password = chosen->password;
    if (m_choiceTimer != nullptr) {
        m_choiceTimer->Cancel();
        NetworkDestroyTimer(m_choiceTimer);
        m_choiceTimer = nullptr;
    }
    INetConnection* primary = nullptr;
    INetConnection* secondary = nullptr;
    // Ownership moves out of the candidate. Clearing its pointers keeps ReleaseCandidates and
    // OnCandidateDisconnect away from connections now in use.
    if (chosen->hasConnection != 0) {
        primary = chosen->primary;
        secondary = chosen->secondary;
        chosen->primary = chosen->secondary = nullptr;
        chosen->hasConnection = 0;
    }
    OnPathReady(primary, secondary, chosen->viaLocal, chosen->reserved, chosen->serverVersion,
                chosen->userType);
}

// Takes over the connections of the chosen path. A null `primary` means that the path failed, and
// a secondary without a primary is of no use and is destroyed.
void CMediaServerFromDServerImp::OnPathReady(INetConnection* primary, INetConnection* secondary,
                                             uint8_t viaLocal, uint8_t reserved, uint16_t version,
                                             uint32_t userType) {
    if (primary == nullptr) {
        DisconnectAndDestroy(secondary);
        m_primaryViaLocal = 0;
        m_secondaryMode = 0;
        ConnectSink()->OnConnect(Handle(), 1);  // the facade deletes this object inside
        return;
    }
    m_primaryViaLocal = viaLocal;
    // The mode describes the secondary connection, so it is kept only when there is one; UseSpare
    // passes it on as the server mode.
    m_secondaryMode = secondary != nullptr ? reserved : 0;
    AttachCommandConnection(primary);
    if (secondary != nullptr) {
        // m_spare says the connection is free for use now. m_expectedSecondary goes on naming it
        // while it carries media, so that KeepMediaConnection can recognise it and take it back.
        m_spare = m_expectedSecondary = secondary;
        m_spareLoggedIn = 0;
        secondary->SetSink(m_holder.get());
    }
    // Called after the spare is filed, so a media open made from within this call would already
    // find it.
    OnConnectionReady(primary, 1, version, userType);
}

void CMediaServerFromDServerImp::OnCandidateDisconnect(INetConnection* connection, int reason) {
    // Losing the unused spare ends the whole login, not just one camera. The base is therefore
    // told of it with the command connection as the one that went.
    if (connection != nullptr && connection == m_spare) {
        CloseSharedConnection();
        CMediaServerImp::OnDisconnect(reason, GetCommandConnection());  // the whole login is lost
        return;
    }
    bool changed = false;
    for (MSPathCandidate* candidate : {&m_direct, &m_relayed}) {
        if (candidate->active == 0 || candidate->resultArrived == 0) {
            continue;
        }
        // The pointer is cleared before the connection is destroyed below, so ReleaseCandidates
        // can't destroy it again. Losing either connection of the pair counts as losing the
        // candidate's connection.
        if (candidate->primary == connection) {
            candidate->primary = nullptr;
            candidate->hasConnection = 0;
            changed = true;
        } else if (candidate->secondary == connection) {
            candidate->secondary = nullptr;
            candidate->hasConnection = 0;
            changed = true;
        }
    }
    DisconnectAndDestroy(connection);
    if (changed) {
        // The loss may change the outcome, for example by leaving the other path as the one that
        // works. Nothing may follow this call, as it can delete the object.
        ChoosePath();
    }
}

// The null checks matter because both timer members may be null, and a null argument would
// otherwise match them.
void CMediaServerFromDServerImp::OnTimer(int, INetTimer* timer) {
    if (timer != nullptr && timer == m_mediaWaitTimer) {
        OnMediaWaitExpired();
    } else if (timer != nullptr && timer == m_choiceTimer) {
        ChoosePath();
    }
}

// --- media ---

bool CMediaServerFromDServerImp::OpenMedia(uint32_t cameraId, int32_t streamKind, uint8_t streamByte) {
    INetConnection* command = GetCommandConnection();
    // Needs a command connection and, when the request listed cameras, one of those. An empty set
    // allows any nonzero id.
    if (cameraId == 0 || command == nullptr || (!m_cameras.empty() && m_cameras.count(cameraId) == 0)) {
        return false;
    }
    // Opening a camera again starts afresh: a route under way or an existing media connection is
    // dropped first.
    CloseMedia(cameraId);
    const int routeKind = streamKind == 1 ? 1 : 2;
    if (cameraId == m_connectionCamera) {
        // On UDP the command connection can carry this camera's media itself. It is filed as the
        // media connection too, command 37 names the camera, and OnResponse38 or the 60-second
        // timer ends the wait.
        if (routeKind == 2 && IsUdp(command)) {
            AddMediaConnection(cameraId, 2, command, 0, m_primaryViaLocal, streamByte);
            m_waitingFor38 = 1;
            if (m_mediaWaitTimer != nullptr) {
                m_mediaWaitTimer->Schedule(60000, 0);
            }
            SendCameraOverCommand();
            return true;
        }
        // The spare came with the login, so using it saves a new search. It serves the connection
        // camera only, whatever kind of stream was asked for.
        if (m_spare != nullptr) {
            return UseSpare(cameraId, streamByte);
        }
    }
    // True means just that the search has started; OnMediaRouted receives the outcome.
    return m_currentRouter != nullptr && m_currentRouter->StartMedia(cameraId, routeKind, streamByte);
}

bool CMediaServerFromDServerImp::UseSpare(uint32_t cameraId, uint8_t streamByte) {
    INetConnection* spare = m_spare;
    if (!AddMediaConnection(cameraId, 1, spare, m_spareSession, m_secondaryMode, streamByte)) {
        return false;
    }
    // Cleared only after the base has accepted the connection, so a refusal leaves the spare in
    // place. From here on a loss is no longer handled as the loss of a waiting spare.
    m_spare = nullptr;
    OnConnectionReady(spare, m_spareLoggedIn, 0xFFFF, 0);
    return true;
}

// Always names the connection camera, the one camera that is served over the command connection.
void CMediaServerFromDServerImp::SendCameraOverCommand() {
    MSCommandHeader header;
    BuildMSCommandHeader(header, 37);
    SendMSRequestWord(GetCommandConnection(), header, m_connectionCamera);
}

// The return value tells whether a media connection existed. Cancelling a route that was still
// searching gives false.
bool CMediaServerFromDServerImp::CloseMedia(uint32_t cameraId) {
    if (cameraId == 0) {
        return false;
    }
    if (m_currentRouter != nullptr) {
        m_currentRouter->CancelMedia(cameraId);
    }
    const bool existed = FindMediaConnection(cameraId) != nullptr;
    if (existed) {
        // Sent while the camera's media connection is still filed; ReleaseMedia then gives it up.
        Request52(cameraId);
        ReleaseMedia(cameraId);
    }
    // Ends the wait as well, so that a late reply or the timer can't report on a camera that is
    // already closed.
    if (cameraId == m_connectionCamera) {
        m_waitingFor38 = 0;
        if (m_mediaWaitTimer != nullptr) {
            m_mediaWaitTimer->Cancel();
        }
    }
    return existed;
}

void CMediaServerFromDServerImp::OnResponse38(uint32_t value, int32_t status) {
    // A failure without a body names no camera; only the connection camera ever waits for this
    // reply, so it is that camera's failure.
    if (value == 0 && status != 0) {
        value = m_connectionCamera;
    }
    INetConnection* command = GetCommandConnection();
    // Ignores replies for another camera, replies nobody waits for, and those that arrive when the
    // command connection no longer carries this camera.
    if (value != m_connectionCamera || m_waitingFor38 == 0 || command == nullptr ||
        FindMediaConnection(m_connectionCamera) != command) {
        return;
    }
    if (m_mediaWaitTimer != nullptr) {
        m_mediaWaitTimer->Cancel();
    }
    // Cleared before the outcome is reported, so a repeated reply is ignored and a sink that opens
    // the camera again starts a new wait that stays intact.
    m_waitingFor38 = 0;
    if (status == 0) {
        MediaLoggedIn(m_connectionCamera);
    } else if (MediaSink() != nullptr) {
        MediaSink()->OnMediaConnect(Handle(), m_connectionCamera, 1);
    }
}

void CMediaServerFromDServerImp::OnMediaWaitExpired() {
    if (m_mediaWaitTimer != nullptr) {
        m_mediaWaitTimer->Cancel();
    }
    INetConnection* command = GetCommandConnection();
    // Reports a failure only if the camera is still served by the command connection; otherwise
    // the wait belongs to an arrangement that has ended.
    if (command != nullptr && FindMediaConnection(m_connectionCamera) == command) {
        m_waitingFor38 = 0;
        if (MediaSink() != nullptr) {
            MediaSink()->OnMediaConnect(Handle(), m_connectionCamera, 1);
        }
    }
}

// Takes the secondary connection back as the spare when its media use ends. False means that it
// isn't that connection and is not kept here.
bool CMediaServerFromDServerImp::KeepMediaConnection(uint32_t, INetConnection* connection, uint8_t loggedIn,
                                                     uint32_t session) {
    if (connection == nullptr || connection != m_expectedSecondary) {
        return false;
    }
    m_spare = connection;
    // The first login state and session are kept: once the spare is logged in, later values don't
    // replace them, and the next UseSpare passes the same session on.
    if (m_spareLoggedIn == 0) {
        m_spareLoggedIn = loggedIn;
        m_spareSession = session;
    }
    connection->SetSink(m_holder.get());
    return true;
}

// Stays true while the secondary carries media, because m_expectedSecondary is not cleared by
// UseSpare.
bool CMediaServerFromDServerImp::IsSharedConnection(INetConnection* connection) {
    return connection != nullptr && connection == m_expectedSecondary;
}

void CMediaServerFromDServerImp::CloseSharedConnection() {
    // Both members are cleared before the connection is destroyed, so nothing called from there
    // can find it as the spare. If it is carrying media, m_spare is null and it is only forgotten
    // here.
    INetConnection* spare = m_spare;
    m_spare = nullptr;
    m_expectedSecondary = nullptr;
    DisconnectAndDestroy(spare);
}

void CMediaServerFromDServerImp::OnMediaRouted(uint32_t cameraId, INetConnection* connection,
                                               uint8_t transport, uint8_t serverMode, uint8_t streamByte,
                                               uint32_t session) {
    if (connection != nullptr) {
        // A refused connection has no other owner at this point, so it must be destroyed here.
        if (!AddMediaConnection(cameraId, transport, connection, session, serverMode, streamByte)) {
            DisconnectAndDestroy(connection);
            return;
        }
        OnConnectionReady(connection, 1, 0xFFFF, 0);
        return;
    }
    // The search failed, but a spare may have become free since OpenMedia looked. It is tried for
    // the connection camera before a failure is reported.
    if (cameraId == m_connectionCamera && m_spare != nullptr && UseSpare(cameraId, streamByte)) {
        return;
    }
    if (MediaSink() != nullptr) {
        MediaSink()->OnMediaConnect(Handle(), cameraId, 1);
    }
}

// --- the facade's directory operations ---

namespace {

// Shared by the three opens. `make` captures its arguments by reference, which works because
// OpenImp builds the implementation before it returns.
template <class Make>
int32_t OpenThroughFacade(IMediaServer* server, Make make) {
    auto* facade = dynamic_cast<CMediaServer*>(server);
    if (facade == nullptr) {
        return 0;
    }
    return facade->OpenImp([&](const MSImpBlock& block) -> CMediaServerImp* { return make(block); });
}

}  // namespace

int32_t OpenFromDServer(IMediaServer* server, const MSConnRequest* request, IDServer* dserver,
                        MSConnPolicy policy) {
    // Checked before the lambda dereferences the request. Other bad input makes the constructor
    // throw, which OpenImp also turns into 0.
    if (request == nullptr) {
        return 0;
    }
    return OpenThroughFacade(server, [&](const MSImpBlock& block) {
        return new CMediaServerFromDServerImp(block, *request, dserver, policy, false);
    });
}

int32_t OpenFromDServer2(IMediaServer* server, const MSConnPairRequest* request, IDServer* dserver,
                         MSConnPolicy policy) {
    if (request == nullptr) {
        return 0;
    }
    // No device flag is passed here: the pair request selects the constructor that races two
    // paths.
    return OpenThroughFacade(server, [&](const MSImpBlock& block) {
        return new CMediaServerFromDServerImp(block, *request, dserver, policy);
    });
}

int32_t OpenFromDServer3(IMediaServer* server, const MSConnRequest* request, IDServer* dserver,
                         MSConnPolicy policy) {
    if (request == nullptr) {
        return 0;
    }
    return OpenThroughFacade(server, [&](const MSImpBlock& block) {
        // The final `true` makes the constructor read deviceId instead of the camera list.
        return new CMediaServerFromDServerImp(block, *request, dserver, policy, true);
    });
}

}  // namespace ServerConn
