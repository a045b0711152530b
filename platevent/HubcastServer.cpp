/*
 * Accepts media connections on one port over TCP and UDP, authenticates each and turns it into a
 * session that is given serials and reports events. A new connection waits in m_Pending while a
 * challenge is exchanged; success moves it to m_Sessions, where a HubcastServerItem serves it, and
 * repeated failure, timeout or disconnection drops it. The serial list is kept apart from the
 * sessions, so it reaches present and later clients alike. Host callbacks run synchronously inside
 * these methods, so the maps are brought up to date before a login or logout is raised.
 */
#include "platevent/HubcastServer.h"

#include <netinet/in.h>

#include "platevent/HubcastAuth.h"
#include "platevent/HubcastNet.h"
#include "platform/clock.h"

namespace hubcast {

HubcastServerImp::HubcastServerImp()
    : m_Registry({HUBCAST_SERVER_STATE, HUBCAST_SERVER_LOGIN, HUBCAST_SERVER_LOGOUT, HUBCAST_SERVER_EVENT}) {}

HubcastServerImp::~HubcastServerImp() = default;

int HubcastServerImp::Stop() {
    // Closing is silent towards the host, and the serial list and port survive for the next start.
    CallbackRegistry registry = m_Registry.Empty();
    std::map<std::string, std::string> serials;
    std::swap(registry, m_Registry);
    std::swap(serials, m_Serials);
    CloseAll();
    std::swap(registry, m_Registry);
    std::swap(serials, m_Serials);
    return 1;
}

int HubcastServerImp::Register(PlatEventCallback callback, void* context, int kind) {
    return m_Registry.Register(callback, context, kind);
}

int HubcastServerImp::Listen(uint16_t port) {
    // A changed port closes the sessions too; the same port only makes OpenListen try whichever
    // acceptor is missing.
    if (port != m_Port) {
        CloseAll();
    }
    m_Port = port;
    OpenListen();
    // Port 0 means not listening and counts as success; otherwise one open acceptor, state 3, is
    // enough.
    return port != 0 && m_State != 3 ? -1 : 1;
}

int HubcastServerImp::Addserial(const char* serial, const char* text) {
    const std::string key = serial ? serial : "";
    const std::string value = text ? text : "";
    if (key.empty()) {
        return -1;
    }
    // Stored for clients that log in later; a known serial has its text replaced and is passed to
    // the sessions again.
    m_Serials[key] = value;
    for (auto& [id, session] : m_Sessions) {
        session.item->AddSerial(key, value);
    }
    return 1;
}

int HubcastServerImp::Delserial(const char* serial) {
    const std::string key = serial ? serial : "";
    if (key.empty()) {
        return -1;
    }
    if (!m_Serials.count(key)) {
        return 0;
    }
    for (auto& [id, session] : m_Sessions) {
        session.item->DelSerial(key);
    }
    m_Serials.erase(key);
    return 1;
}

void HubcastServerImp::SetState(int state) {
    if (state != m_State) {
        // Stored before the callback runs, so a call the host makes from inside it already meets
        // the new state.
        m_State = state;
        m_Registry.Raise<HubcastServerStateCallback>(HUBCAST_SERVER_STATE, state);
    }
}

void HubcastServerImp::OpenListen() {
    if (m_Port == 0) {
        return;
    }
    auto open = [this](INetAcceptor*& acceptor, INetAcceptor* (*make)(INetAcceptorSink*)) {
        if (acceptor) {
            return;
        }
        acceptor = make(this);
        // Opening counts as successful only when the requested port comes back. A failed acceptor
        // is dropped, so the pointer is null again and the next attempt makes a new one.
        if (acceptor && acceptor->Open(m_Port, 0) != int(m_Port)) {
            DropAcceptor(acceptor);
        }
    };
    open(m_pTcpAcceptor, CreateTcpMediaAcceptor);
    open(m_pUdpAcceptor, CreateUdpMediaAcceptor);
    // The retry timer is kept until both acceptors are open, so a server already in state 3
    // through one transport still has it for the other.
    if (m_pTcpAcceptor && m_pUdpAcceptor) {
        DropTimer(m_pRetryTimer);
    } else if (!m_pRetryTimer) {
        m_pRetryTimer = CreateNetTimer(this);
        if (m_pRetryTimer) {
            m_pRetryTimer->Schedule(kListenRetryMs, kListenRetry);
        }
    }
    SetState(m_pTcpAcceptor || m_pUdpAcceptor ? 3 : 1);
}

void HubcastServerImp::CloseAll() {
    while (!m_Pending.empty()) {
        DropPending(m_Pending.begin()->first);
    }
    DropTimer(m_pAuthTimer);
    while (!m_Sessions.empty()) {
        // The session leaves the map before its item is destroyed and logout is raised, so an
        // OnItemClosed for the same id finds nothing and the host gets one logout per session.
        const uint32_t id = m_Sessions.begin()->first;
        std::unique_ptr<HubcastServerItem> item = std::move(m_Sessions.begin()->second.item);
        m_Sessions.erase(m_Sessions.begin());
        item.reset();
        m_Registry.Raise<HubcastServerLogoutCallback>(HUBCAST_SERVER_LOGOUT, int(id));
    }
    DropTimer(m_pRetryTimer);
    DropAcceptor(m_pUdpAcceptor);
    DropAcceptor(m_pTcpAcceptor);
    SetState(0);
}

int HubcastServerImp::OnAccept(INetConnection* con, INetAcceptor*) {
    con->SetSink(this);
    PendingRecord record;
    record.clientId = m_NextClientId++;
    record.acceptedTick = GetTickCount();
    // The digest is worked out before the record is stored, so each pending entry starts with an
    // answer to compare against; without a challenge the connection is given up.
    if (!Rechallenge(record)) {
        INetConnection* dropped = con;
        DropConnection(dropped);
        return 0;
    }
    m_Pending.emplace(con, record);
    UpdateAuthTimer();
    return 0;
}

bool HubcastServerImp::Rechallenge(PendingRecord& record) {
    if (!NewChallenge(record.challenge)) {
        return false;
    }
    record.digest = ChallengeDigest(record.challenge, SharedMark());
    return true;
}

int HubcastServerImp::OnReceiveReliable(const uint8_t* data, int length, INetConnection* con) {
    auto it = m_Pending.find(con);
    if (it == m_Pending.end()) {
        return 0;
    }
    PE_Command_Header header;
    if (!ReadHeader(data, length, header)) {
        Trace("ClientItem:PE_Command_Header Error");
        return 0;
    }
    PendingRecord& record = it->second;
    // The command has to be the one this record waits for: a Challenge_Result (3) arriving while 1
    // is expected gets a report naming 3, and the record stays as it was.
    if (header.Command == PE_Command_Authenticate_Request::kCommand && record.expected == header.Command) {
        return OnAuthenticateRequest(con, record, header);
    }
    if (header.Command == PE_Command_Challenge_Result::kCommand && record.expected == header.Command) {
        return OnChallengeResult(con, record, header);
    }
    PE_Command_Wrongcommand_Report report;
    Clear(report);
    report.Command = header.Command;
    SendMessage(con, m_Body, m_Message, report, ReplyTo{header.Sequence, header.Tag, PE_Status_Ok});
    Trace("ServerInst:PE_Command_Wrongcommand_Report Send");
    return 1;
}

int HubcastServerImp::OnAuthenticateRequest(INetConnection* con, PendingRecord& record,
                                            const PE_Command_Header& header) {
    Trace("ServerInst:PE_Command_Authenticate_Request recv");
    PE_Command_Authenticate_Request request;
    Clear(request);
    uint16_t status = PE_Status_Ok;
    if (!ReadBody(header, request)) {
        status = PE_Status_ShortBody;
    } else if (request.Version != kProtocolVersion) {
        status = PE_Status_WrongVersion;
    } else if (request.SharedMark != SharedMark()) {
        status = PE_Status_WrongMark;
    } else {
        // Only success moves the record on to wait for the digest; otherwise expected still names
        // the authenticate request, which the client has to send again.
        record.name = request.Name;
        record.expected = PE_Command_Challenge_Result::kCommand;
    }
    PE_Command_Challenge_Request reply;
    Clear(reply);
    reply.ClientId = record.clientId;
    reply.Mode = kChallengeMode;
    // Goes out with an error status too, but CountFailure then replaces it or drops the
    // connection, so only the challenge from a successful reply can be answered.
    reply.Challenge = record.challenge;
    const std::optional<int> sent =
        SendMessage(con, m_Body, m_Message, reply, ReplyTo{header.Sequence, header.Tag, status});
    Trace("ServerInst:PE_Command_Challenge_Request send");
    if (status != PE_Status_Ok) {
        // Comes after the reply, since it may drop the connection and erase the record; neither is
        // used afterwards.
        CountFailure(con, record);
    }
    return sent.value_or(0);
}

int HubcastServerImp::OnChallengeResult(INetConnection* con, PendingRecord& record,
                                        const PE_Command_Header& header) {
    Trace("ServerInst:PE_Command_Challenge_Result recv");
    PE_Command_Challenge_Result request;
    Clear(request);
    uint16_t status = PE_Status_Ok;
    if (!ReadBody(header, request)) {
        status = PE_Status_ShortBody;
    } else if (request.ClientId != record.clientId) {
        status = PE_Status_WrongClientId;
    } else if (request.Digest != record.digest) {
        status = PE_Status_WrongDigest;
    }
    // Copied because the record is erased before the id is last used.
    const uint32_t clientId = record.clientId;
    if (status == PE_Status_Ok) {
        Login(con, record);
    }
    PE_Command_Authenticate_Result reply;
    Clear(reply);
    reply.ClientId = clientId;
    const std::optional<int> sent =
        SendMessage(con, m_Body, m_Message, reply, ReplyTo{header.Sequence, header.Tag, status});
    Trace("ServerInst:PE_Command_Authenticate_Result send");
    if (status != PE_Status_Ok) {
        // A wrong answer is never tried again on the same challenge: the client starts over.
        if (!CountFailure(con, record)) {
            record.expected = PE_Command_Authenticate_Request::kCommand;
        }
        return sent.value_or(0);
    }
    auto session = m_Sessions.find(clientId);
    // Local copies keep the callback's arguments valid even if the host stops the server from
    // inside it, which erases the session.
    const std::string name = session->second.name;
    const uint32_t ip = session->second.ip;
    const uint16_t port = session->second.port;
    // Erased without DropConnection, because the session now uses this connection.
    m_Pending.erase(con);
    UpdateAuthTimer();
    for (const auto& [serial, text] : m_Serials) {
        session->second.item->AddSerial(serial, text);
    }
    m_Registry.Raise<HubcastServerLoginCallback>(HUBCAST_SERVER_LOGIN, int(clientId), ip, int(port),
                                                 name.c_str());
    return sent.value_or(0);
}

void HubcastServerImp::Login(INetConnection* con, PendingRecord& record) {
    Session session;
    session.clientId = record.clientId;
    session.con = con;
    session.name = record.name;
    session.item = std::make_unique<HubcastServerItem>(this, record.clientId, con, m_Body, m_Message);
    const sockaddr_in* peer = nullptr;
    if (con->GetOption(NET_OPT_PEER_ADDR, &peer) == 0 && peer) {
        session.ip = ntohl(peer->sin_addr.s_addr);
        session.port = ntohs(peer->sin_port);
    }
    m_Sessions[record.clientId] = std::move(session);
}

// Answers true when the connection was dropped, after which record is a dangling reference.
// Otherwise a fresh challenge and digest have replaced the used ones.
bool HubcastServerImp::CountFailure(INetConnection* con, PendingRecord& record) {
    if (++record.failures >= kMaxAuthFailures) {
        DropPending(con);
        return true;
    }
    if (!Rechallenge(record)) {
        DropPending(con);
        return true;
    }
    return false;
}

void HubcastServerImp::DropPending(INetConnection* con) {
    m_Pending.erase(con);
    DropConnection(con);
    UpdateAuthTimer();
}

void HubcastServerImp::OnDisconnect(int, INetConnection* con) {
    DropPending(con);
}

void HubcastServerImp::UpdateAuthTimer() {
    // One timer serves all pending connections and is kept only while there are some; if it can't
    // be made, the pointer stays null and the next update tries again.
    if (m_Pending.empty()) {
        DropTimer(m_pAuthTimer);
    } else if (!m_pAuthTimer) {
        m_pAuthTimer = CreateNetTimer(this);
        if (m_pAuthTimer) {
            m_pAuthTimer->Schedule(kAuthCheckMs, kAuthCheck);
        }
    }
}

void HubcastServerImp::ExpirePending() {
    const uint32_t now = GetTickCount();
    for (auto it = m_Pending.begin(); it != m_Pending.end();) {
        INetConnection* con = it->first;
        // Unsigned subtraction keeps the age right when the tick count wraps: accepted at
        // 0xFFFFFF00 and checked at 0x100 gives 0x200, or 512 ms.
        const bool expired = now - it->second.acceptedTick >= kAuthTimeoutMs;
        // Advanced before DropPending erases the entry, which would invalidate the iterator.
        ++it;
        if (expired) {
            DropPending(con);
        }
    }
}

void HubcastServerImp::OnTimer(int arg, INetTimer*) {
    if (arg == kAuthCheck) {
        ExpirePending();
    } else {
        // Any argument but kAuthCheck is taken as the listen retry, which opens whatever is still
        // missing.
        OpenListen();
    }
}

int HubcastServerImp::OnItemEvent(uint32_t clientId, int eventCode, const std::string& serial,
                                  const std::string& text) {
    // An event from a session that has already left the map is not passed to the host.
    if (m_Sessions.count(clientId)) {
        m_Registry.Raise<HubcastServerEventCallback>(HUBCAST_SERVER_EVENT, int(clientId), eventCode,
                                                     serial.c_str(), text.c_str());
    }
    return 0;
}

void HubcastServerImp::OnItemClosed(uint32_t clientId) {
    auto it = m_Sessions.find(clientId);
    // A second report for the same id ends here without another logout.
    if (it == m_Sessions.end()) {
        return;
    }
    std::unique_ptr<HubcastServerItem> item = std::move(it->second.item);
    m_Sessions.erase(it);
    item.reset();
    m_Registry.Raise<HubcastServerLogoutCallback>(HUBCAST_SERVER_LOGOUT, int(clientId));
}

}  // namespace hubcast
