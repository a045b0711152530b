/*
 * Races up to three connections to one address, sends a media and a directory login over the
 * winner, and turns the replies into a single result code. Network and timer callbacks drive each
 * probe: while m_attempts is set it is choosing a path, and once m_chosen is set it is logging in,
 * with one timer serving both phases. Finish ends a started probe by freeing its network objects
 * and reporting to CServerType, which destroys the probe before calling the outer sink. Code in a
 * probe must therefore return after Finish without touching a member.
 */
#include "serverconn/ServerType.h"

#include "platform/clock.h"
#include "serverconn/Login.h"
#include "serverconn/NetworkUse.h"
#include "serverconn/ServerAddress.h"
#include "serverconn/TextCodec.h"

namespace ServerConn {
namespace {

// The wait restarts after the first pair of logins and after each challenge answer, so it bounds
// the silence after the last message, not the whole login.
constexpr uint32_t kReplyWaitMs = 60000;

// A secret's wire form, wiped when it goes.
class WireSecret {
public:
    explicit WireSecret(const std::wstring& text) : m_text(WideToAnsi(text)) {}
    ~WireSecret() { WipeSecret(m_text); }
    WireSecret(const WireSecret&) = delete;
    WireSecret& operator=(const WireSecret&) = delete;
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

}  // namespace

CServerTypeImp::CServerTypeImp(IServerTypeImpSink* sink, const std::wstring& address, uint16_t port,
                               const std::wstring& userName, const std::wstring& password, bool tryPort80,
                               uint32_t flags)
    : m_sink(sink),
      m_address(address),
      m_ip(ParseIPv4(WideToAnsi(address).c_str())),
      m_port(port),
      m_userName(userName),
      m_password(password) {
    if (m_ip == 0) {
        throw ipzero_exception();
    }
    const AllowedPaths paths = GetAllowedPaths(port, tryPort80, flags);
    // A lower rank is preferred: TCP to the given port beats UDP, which beats TCP to port 80.
    struct Try {
        bool allowed;
        bool udp;
        uint16_t port;
        int rank;
    } const tries[] = {
        {paths.tcp, false, port, 1},
        {paths.udp, true, port, 2},
        {paths.tcp80, false, 80, 3},
    };
    auto attempts = std::make_unique<CServerConnHelper>();
    for (const Try& t : tries) {
        if (!t.allowed) {
            continue;
        }
        if (INetConnection* connection = StartMediaAttempt(t.udp, this, m_ip, t.port)) {
            // Marked ready from the start, so here a path only has to connect to become eligible
            // for GetBest.
            attempts->Add(connection, t.rank, true);
        }
    }
    if (attempts->IsEmpty()) {
        throw connnull_exception();
    }
    attempts->SetStartTime(GetTickCount());
    m_attempts = std::move(attempts);
    m_timer = CreateNetTimer(this);
    if (m_timer == nullptr) {
        throw timernull_exception();
    }
}

CServerTypeImp::~CServerTypeImp() {
    Release();
    WipeSecret(m_password.data(), m_password.size() * sizeof(wchar_t));
}

// Runs twice for a finished probe, from Finish and again from the destructor, so each pointer is
// cleared once its object is released. m_chosen is cleared even before Disconnect, so that an
// OnDisconnect raised by that call no longer matches it and cannot finish the probe a second time.
void CServerTypeImp::Release() {
    if (m_chosen != nullptr) {
        INetConnection* chosen = m_chosen;
        m_chosen = nullptr;
        chosen->Disconnect(0);
        NetworkDestroyConnection(chosen);
    }
    if (m_timer != nullptr) {
        m_timer->Cancel();
        NetworkDestroyTimer(m_timer);
        m_timer = nullptr;
    }
    m_attempts.reset();
}

int32_t CServerTypeImp::LinkKind() const {
    if (m_chosen == nullptr) {
        return 0;
    }
    const int kind = m_chosen->GetType();
    return kind == NET_CON_UDP || kind == NET_CON_UDP_MEDIA ? kLinkUdp : kLinkTcp;
}

// linkKind has to be worked out by the caller, because Release clears the m_chosen that LinkKind
// reads.
void CServerTypeImp::Finish(int32_t result, int32_t linkKind) {
    Release();
    m_sink->OnProbeResult(this, result, result == kProbeNoConnection ? 0 : linkKind);
}

// ---- choosing the path ---------------------------------------------------------------------

void CServerTypeImp::OnConnect(int result, INetConnection* connection) {
    if (!m_attempts) {
        return;
    }
    // A failure can settle the race as well as a success: with UDP already up, a failed TCP
    // attempt leaves UDP as the most preferred one remaining, and it wins.
    m_attempts->OnConnectResult(connection, result);
    if (INetConnection* best = m_attempts->GetBest()) {
        Win(best);
        return;
    }
    if (m_attempts->IsEmpty()) {
        Finish(kProbeNoConnection, 0);
        return;
    }
    if (result != 0) {
        return;
    }
    // A less preferred path came up while a better one is pending: wait a while for it.
    const uint32_t elapsed = GetTickCount() - m_attempts->GetStartTime();
    const uint32_t point = BetterPathWaitPoint(elapsed);
    // A wait point of 0 means none is set, and only an earlier point replaces a pending one, so a
    // further path coming up never lengthens the wait. Points count from the start of the
    // attempts, so the timer gets the remainder: point 3000 at elapsed 1000 would schedule 2000
    // ms.
    if (m_waitPoint == 0 || point < m_waitPoint) {
        m_waitPoint = point;
        m_timer->Schedule(point - elapsed, 0);
    }
}

void CServerTypeImp::OnDisconnect(int reason, INetConnection* connection) {
    if (connection == m_chosen) {
        Finish(kProbeNoConnection, 0);
        return;
    }
    if (!m_attempts) {
        return;
    }
    m_attempts->OnClosed(connection, reason);
    Choose();
}

// Does nothing while a better path is still pending; a later connection callback or the timer then
// decides.
void CServerTypeImp::Choose() {
    if (INetConnection* best = m_attempts->GetBest()) {
        Win(best);
    } else if (m_attempts->IsEmpty()) {
        Finish(kProbeNoConnection, 0);
    }
}

void CServerTypeImp::Win(INetConnection* connection) {
    // The winner must be detached first, since destroying the set closes whatever it still holds.
    m_attempts->Detach(connection);
    m_attempts.reset();  // closes every other path
    m_chosen = connection;
    SendLogins();
}

void CServerTypeImp::OnTimer(int, INetTimer*) {
    if (m_attempts) {
        // The wait for a better path is over, so pending attempts are dropped and the best
        // connected one wins. None may be left if the path that started the wait has closed since.
        m_attempts->DropUnconnected();
        if (INetConnection* best = m_attempts->GetBest()) {
            Win(best);
        } else {
            Finish(kProbeNoConnection, 0);
        }
        return;
    }
    Finish(kProbeLoginFailed);  // no answer to the last login message
}

// ---- logins --------------------------------------------------------------------------------

void CServerTypeImp::ArmReplyTimer() {
    m_timer->Schedule(kReplyWaitMs, 0);
}

// The server's family is not known yet, so both logins go out on the same connection. When a
// builder returns false its login is still sent, but the flag makes the first reply of that family
// end the probe as wrong user, whatever it says.
void CServerTypeImp::SendLogins() {
    const std::string name = WideToAnsi(m_userName);
    MSLoginRequest media;
    m_mediaNameCut = !BuildLoginRequest(media, name, 1, 0, 0, 2);
    MSCommandHeader mediaHeader;
    BuildMSCommandHeader(mediaHeader, 1);
    SendLoginRequest(m_chosen, mediaHeader, media);

    uint8_t directory[kDServerNameWidth];
    m_directoryNameCut = !BuildDServerLoginName(directory, name);
    DServerHeader directoryHeader;
    BuildDServerHeader(directoryHeader, 65, static_cast<uint16_t>(kDServerNameWidth));
    SendDServerLogin(m_chosen, directoryHeader, directory);
    ArmReplyTimer();
}

int CServerTypeImp::OnReceiveReliable(const uint8_t* data, int length, INetConnection* connection) {
    // During the race m_chosen is null, so without the null check a null connection would match
    // it.
    if (connection == nullptr || connection != m_chosen) {
        return 0;
    }
    MSCommandHeader media;
    DServerHeader directory;
    // A message that fits neither header is ignored and leaves the reply timer running.
    if (ReadMSCommandHeader(data, length, media)) {
        OnMediaReply(data, length);
    } else if (ReadDServerHeader(data, length, directory)) {
        OnDirectoryReply(data, length);
    }
    return 0;
}

void CServerTypeImp::OnMediaReply(const uint8_t* data, int length) {
    MSCommandHeader header;
    ReadMSCommandHeader(data, length, header);
    const uint8_t* body = data + kMSCommandHeaderSize;
    const int32_t size = length - kMSCommandHeaderSize;
    if (m_mediaNameCut) {
        Finish(kProbeWrongUser);
        return;
    }
    // Command 2 brings the challenge and 4 the login result. Others are skipped without restarting
    // the timer, so they cannot prolong the wait.
    if (header.command != 2 && header.command != 4) {
        return;
    }
    if (header.command == 4) {
        MSLoginResult result;
        if (header.status == 2) {
            Finish(kProbeWrongPassword);
        } else if (header.status != 0 || !ReadLoginResult(body, size, result)) {
            // Status 0 alone is not enough: the result body must also be readable for the server
            // to count as a media server.
            Finish(kProbeLoginFailed);
        } else {
            Finish(kProbeMediaServer);
        }
        return;
    }
    if (header.status != 0) {
        Finish(header.status == 1 ? kProbeWrongUser : kProbeLoginFailed);
        return;
    }
    uint8_t challenge[16];
    if (!ReadLoginChallenge(body, size, challenge)) {
        Finish(kProbeLoginFailed);
        return;
    }
    // This is a local copy, so its wiping destructor still works when Finish has already destroyed
    // the probe and m_password.
    const WireSecret password(m_password);
    uint8_t digest[16];
    const bool fits = ComputeLoginDigest(digest, WideToAnsi(m_userName), password.Text(), challenge);
    if (!fits) {
        WipeSecret(digest, sizeof digest);
        Finish(kProbeWrongPassword);
        return;
    }
    MSCommandHeader reply;
    BuildMSCommandHeader(reply, 3);
    SendLoginDigest(m_chosen, reply, digest);
    WipeSecret(digest, sizeof digest);
    ArmReplyTimer();
}

void CServerTypeImp::OnDirectoryReply(const uint8_t* data, int length) {
    DServerHeader header;
    ReadDServerHeader(data, length, header);
    const uint8_t* body = data + kDServerHeaderSize;
    const int32_t size = length - kDServerHeaderSize;
    if (m_directoryNameCut) {
        Finish(kProbeWrongUser);
        return;
    }
    // Command 15 brings the challenge and 2 the login result, which is accepted even if no
    // challenge came before it.
    if (header.command != 15 && header.command != 2) {
        return;
    }
    if (header.command == 15) {
        uint8_t challenge[16];
        if (!ReadDServerChallenge(body, size, challenge)) {
            Finish(kProbeLoginFailed);
            return;
        }
        const WireSecret password(m_password);
        // The answer is computed from the hex form of the password's MD5 digest, not from the
        // password text.
        const CMD5Digest key(password.Text());
        uint8_t answer[16];
        ComputeDServerAnswer(answer, key.Hex(), challenge);
        DServerHeader reply;
        BuildDServerHeader(reply, 16, 16);
        SendDServerAnswer(m_chosen, reply, answer);
        ArmReplyTimer();
        return;
    }
    DServerLoginResult result;
    if (!ReadDServerLoginResult(body, size, result)) {
        Finish(kProbeLoginFailed);
        return;
    }
    switch (result.result) {
        case 0:
            Finish(kProbeDirectoryServer);
            break;
        case 1:
            Finish(kProbeWrongPassword);
            break;
        case 2:
            Finish(kProbeWrongUser);
            break;
        case 26:
            Finish(kProbeLocked);
            break;
        case 27:
            Finish(kProbeExpired);
            break;
        default:
            Finish(kProbeLoginFailed);
            break;
    }
}

// ---- facade --------------------------------------------------------------------------------

CServerType::CServerType(IServerTypeSink* sink) : m_sink(sink) {
    NetworkThreadAddRef();
}

CServerType::~CServerType() {
    // Cleared explicitly because members are destroyed only after this body, when the
    // network-thread reference would already be gone. Probes ended this way report nothing.
    m_probes.clear();
    NetworkThreadRelease();
}

void CServerType::GetServerType(const wchar_t* address, uint16_t port, const wchar_t* userName,
                                const wchar_t* password, bool tryPort80, uint32_t flags) {
    const std::wstring a = address != nullptr ? address : L"";
    const std::wstring u = userName != nullptr ? userName : L"";
    const std::wstring p = password != nullptr ? password : L"";
    std::unique_ptr<CServerTypeImp> probe;
    try {
        probe = std::make_unique<CServerTypeImp>(this, a, port, u, p, tryPort80, flags);
    } catch (...) {
        // Any failure to construct the probe is reported as no connection, before GetServerType
        // returns.
        if (m_sink != nullptr) {
            m_sink->OnServerType(a.c_str(), port, u.c_str(), p.c_str(), kProbeNoConnection, 0);
        }
        return;
    }
    CServerTypeImp* key = probe.get();
    // The probe's own address is the key, since OnProbeResult gets only that pointer to find it
    // by.
    m_probes.emplace(key, std::move(probe));
}

void CServerType::OnProbeResult(CServerTypeImp* probe, int32_t result, int32_t linkKind) {
    const auto found = m_probes.find(probe);
    if (found == m_probes.end()) {
        return;
    }
    // The probe leaves the map and its texts are copied before it is destroyed, so the sink's
    // pointers stay valid throughout its call. After that call only the local password is touched,
    // to wipe it.
    std::unique_ptr<CServerTypeImp> done = std::move(found->second);
    m_probes.erase(found);
    const std::wstring address = done->Address();
    const uint16_t port = done->Port();
    const std::wstring userName = done->UserName();
    std::wstring password = done->Password();
    done.reset();
    if (m_sink != nullptr) {
        m_sink->OnServerType(address.c_str(), port, userName.c_str(), password.c_str(), result, linkKind);
    }
    WipeSecret(password.data(), password.size() * sizeof(wchar_t));
}

IServerType* CreateServerType(IServerTypeSink* sink) {
    try {
        return new CServerType(sink);
    } catch (...) {
        return nullptr;
    }
}

bool DestroyServerType(IServerType* type) {
    CServerType* own = dynamic_cast<CServerType*>(type);
    if (own == nullptr) {
        return false;
    }
    delete own;
    return true;
}

}  // namespace ServerConn
