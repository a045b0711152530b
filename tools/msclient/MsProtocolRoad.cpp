#include "tools/msclient/MsClient.h"

#include <cstdlib>

#include "platform/winmsg.h"
#include "serverconn/TextCodec.h"

namespace MsClient {
namespace {

using namespace ServerConn;

// Probe flags and connection policies: which paths may be tried.
constexpr uint32_t kPathTcp = 0x80;
constexpr uint32_t kPathUdp = 0x100;
constexpr uint32_t kPathTunnel = 0x200;
// Stream kind of a live picture (UDP preferred when it is allowed).
constexpr int32_t kStreamLive = 2;
constexpr int32_t kMediaStateLive = 1;

uint32_t PathsOf(Transport transport) {
    switch (transport) {
        case Transport::kUdp:
            return kPathUdp;
        case Transport::kHttp:
            return kPathTunnel;
        case Transport::kTcp:
            break;
    }
    return kPathTcp;
}

bool IsAudioKind(uint8_t kind) {
    const uint8_t low = kind & 0x0F;
    const uint8_t high = kind & 0xF0;
    return (high == 0x20 || high == 0x40 || high == 0x80) && low >= 1 && low <= 4;
}

std::string ProbeFailure(int32_t result) {
    switch (result) {
        case kProbeNoConnection:
            return "no connection";
        case kProbeWrongUser:
            return "login failed: wrong user name";
        case kProbeWrongPassword:
            return "login failed: wrong password";
        case kProbeLocked:
            return "login failed: account locked";
        case kProbeExpired:
            return "login failed: account expired";
        default:
            return "login failed (probe result " + std::to_string(result) + ")";
    }
}

std::string LoginFailure(int32_t result) {
    switch (result) {
        case 2:
            return "login failed: wrong user name";
        case 3:
            return "login failed: wrong password";
        default:
            return "login failed (code " + std::to_string(result) + ")";
    }
}

bool ParseNumber(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    out = strtol(text, &end, 10);
    return end != text && *end == '\0' && out >= low && out <= high;
}

}  // namespace

bool ParseArguments(int argc, const char* const* argv, ClientOptions& options, std::string& error) {
    bool hasHost = false, hasPort = false, hasUser = false, hasPassword = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--directory") {
            options.directory = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        long number = 0;
        if (name == "--host") {
            options.host = value;
            hasHost = true;
        } else if (name == "--user") {
            options.user = value;
            hasUser = true;
        } else if (name == "--password") {
            options.password = value;
            hasPassword = true;
        } else if (name == "--port" && ParseNumber(value, 1, 65535, number)) {
            options.port = static_cast<uint16_t>(number);
            hasPort = true;
        } else if (name == "--camera" && ParseNumber(value, 1, 65535, number)) {
            options.camera = static_cast<int>(number);
        } else if (name == "--seconds" && ParseNumber(value, 1, 86400, number)) {
            options.seconds = static_cast<int>(number);
        } else if (name == "--timeout" && ParseNumber(value, 1, 3600, number)) {
            options.timeoutSeconds = static_cast<int>(number);
        } else if (name == "--transport") {
            const std::string t = value;
            if (t == "tcp") {
                options.transport = Transport::kTcp;
            } else if (t == "udp") {
                options.transport = Transport::kUdp;
            } else if (t == "http") {
                options.transport = Transport::kHttp;
            } else {
                error = "--transport takes tcp, udp or http";
                return false;
            }
        } else if (name == "--port" || name == "--camera" || name == "--seconds" || name == "--timeout") {
            error = "bad value for " + name + ": " + value;
            return false;
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    if (!hasHost || !hasPort || !hasUser || !hasPassword) {
        error = "--host, --port, --user and --password are required";
        return false;
    }
    return true;
}

CMsClient::CMsClient(ClientOptions options, FILE* out, FILE* err)
    : m_options(std::move(options)), m_out(out), m_err(err) {}

CMsClient::~CMsClient() {
    NetworkDestroyTimer(m_timer);
    // The media server may use the directory's listener: it goes first.
    if (m_server != nullptr) {
        DestroyMediaServer(m_server);
    }
    m_directory.reset();
    if (m_probe != nullptr) {
        DestroyServerType(m_probe);
    }
}

int CMsClient::Run() {
    m_timer = CreateNetTimer(this);
    m_probe = CreateServerType(this);
    if (m_timer == nullptr || m_probe == nullptr) {
        Fail("cannot start networking");
        return m_status;
    }
    m_timer->Schedule(1000, 0);
    const bool tunnel = m_options.transport == Transport::kHttp;
    if (m_options.directory) {
        StartDirectory();
    } else {
        m_probe->GetServerType(Utf8ToWide(m_options.host).c_str(), m_options.port,
                               Utf8ToWide(m_options.user).c_str(), Utf8ToWide(m_options.password).c_str(),
                               tunnel, PathsOf(m_options.transport));
    }
    if (m_step != Step::kDone) {
        m_looping = true;
        NetworkRunEventLoop();
        m_looping = false;
    }
    return m_status;
}

void CMsClient::OnServerType(const wchar_t*, uint16_t, const wchar_t*, const wchar_t*, int32_t result,
                             int32_t linkKind) {
    if (m_step != Step::kProbe) {
        return;
    }
    if (result == kProbeDirectoryServer) {
        Fail("the server is a directory server: use --directory");
        return;
    }
    if (result != kProbeMediaServer) {
        Fail(ProbeFailure(result));
        return;
    }
    fprintf(m_out, "server media link=%s\n", linkKind == 2 ? "udp" : "tcp");
    OpenServer();
}

void CMsClient::OpenServer() {
    m_step = Step::kLogin;
    m_stepSeconds = 0;
    m_server = CreateMediaServer(this, this, nullptr, nullptr);
    if (m_server == nullptr) {
        Fail("cannot create the media-server client");
        return;
    }
    const std::wstring address = Utf8ToWide(m_options.host);
    const std::wstring user = Utf8ToWide(m_options.user);
    const std::wstring password = Utf8ToWide(m_options.password);
    MSServerRecord record;
    record.address = address.c_str();
    record.port = m_options.port;
    record.userName = user.c_str();
    record.password = password.c_str();
    const bool tunnel = m_options.transport == Transport::kHttp;
    m_handle = m_server->GetMSCommand()->Open(&record, tunnel ? 1 : 0, 0, PathsOf(m_options.transport));
    if (m_handle == 0 && m_step != Step::kDone) {
        Fail("cannot open the media server at " + m_options.host);
    }
}

void CMsClient::OnConnect(int32_t handle, int32_t result) {
    if (handle == m_handle && result != 0) {
        m_handle = 0;  // the facade has dropped it
        Fail("no connection");
    }
}

void CMsClient::OnLogin(int32_t handle, int32_t result) {
    if (handle != m_handle || m_step != Step::kLogin) {
        return;
    }
    if (result != 0) {
        m_handle = 0;
        Fail(LoginFailure(result));
        return;
    }
    if (m_options.directory) {
        StartMedia();  // the directory has listed the cameras already
        return;
    }
    fprintf(m_out, "login ok\n");
    m_step = Step::kList;
    m_stepSeconds = 0;
    if (m_server->GetMSCommand()->GetCameraList(m_handle) == 0) {
        Fail("cannot ask for the camera list");
    }
}

void CMsClient::OnDisconnect(int32_t handle, int32_t) {
    if (handle == m_handle) {
        m_handle = 0;
        Fail("the server closed the connection");
    }
}

void CMsClient::OnCameraList(int32_t handle, int32_t status, uint32_t groupCount, const MSGroupRecord* groups,
                             uint32_t cameraCount, const MSCameraRecord* cameras,
                             const MSCameraDetail* details) {
    if (handle != m_handle || m_step != Step::kList) {
        return;
    }
    if (status != 0) {
        // The body, when it reads, follows in a second call; a failure alone ends the run below.
        Fail("the server refused the camera list (code " + std::to_string(status) + ")");
        return;
    }
    for (uint32_t g = 0; g < groupCount; ++g) {
        fprintf(m_out, "group %u %u %s\n", groups[g].groupId, groups[g].parentId,
                WideToUtf8(groups[g].name != nullptr ? groups[g].name : L"").c_str());
    }
    for (uint32_t c = 0; c < cameraCount; ++c) {
        fprintf(m_out, "camera %u %u %u %s\n", c + 1, cameras[c].cameraId, details[c].state,
                WideToUtf8(cameras[c].name != nullptr ? cameras[c].name : L"").c_str());
    }
    fflush(m_out);
    if (m_options.camera == 0) {
        End(0);
        return;
    }
    if (static_cast<uint32_t>(m_options.camera) > cameraCount) {
        Fail("no camera " + std::to_string(m_options.camera) + " on the server (it has " +
             std::to_string(cameraCount) + ")");
        return;
    }
    m_cameraId = cameras[m_options.camera - 1].cameraId;
    StartMedia();
}

void CMsClient::StartMedia() {
    m_step = Step::kMedia;
    m_stepSeconds = 0;
    if (m_server->GetMSMedia()->CheckMedia(m_handle, m_cameraId, kStreamLive, 0) == 0) {
        Fail("cannot open the media of camera " + std::to_string(m_options.camera));
    }
}

void CMsClient::StartDirectory() {
    DirectoryEvents events;
    events.fail = [this](const std::string& message) { Fail(message); };
    events.loggedIn = [this] {
        fprintf(m_out, "server directory\nlogin ok\n");
        m_step = Step::kList;
        m_stepSeconds = 0;
    };
    events.group = [this](uint32_t id, uint32_t parent, const std::wstring& name) {
        fprintf(m_out, "group %u %u %s\n", id, parent, WideToUtf8(name).c_str());
    };
    events.cameras = [this](const std::vector<DirectoryCamera>& cameras) { OnDirectoryCameras(cameras); };
    events.mediaServer = [this](const MSConnRequest& server) { OpenThroughDirectory(server); };
    m_directory = std::make_unique<CMsDirectory>(std::move(events));
    if (!m_directory->Connect(m_options.host, m_options.port, m_options.user, m_options.password)) {
        Fail("cannot open the directory server at " + m_options.host);
    }
}

void CMsClient::OnDirectoryCameras(const std::vector<DirectoryCamera>& cameras) {
    if (m_step != Step::kList) {
        return;
    }
    for (size_t c = 0; c < cameras.size(); ++c) {
        fprintf(m_out, "camera %zu %u 1 %s\n", c + 1, cameras[c].id, WideToUtf8(cameras[c].name).c_str());
    }
    fflush(m_out);
    if (m_options.camera == 0) {
        End(0);
        return;
    }
    if (static_cast<size_t>(m_options.camera) > cameras.size()) {
        Fail("no camera " + std::to_string(m_options.camera) + " on the server (it has " +
             std::to_string(cameras.size()) + ")");
        return;
    }
    m_cameraId = cameras[static_cast<size_t>(m_options.camera - 1)].id;
    m_step = Step::kLogin;
    m_stepSeconds = 0;
    if (!m_directory->FindMediaServer(cameras[static_cast<size_t>(m_options.camera - 1)].serial)) {
        Fail("cannot ask the directory server for the camera's media server");
    }
}

void CMsClient::OpenThroughDirectory(const MSConnRequest& server) {
    if (m_server != nullptr || m_step != Step::kLogin) {
        return;
    }
    m_server = CreateMediaServer(this, this, nullptr, nullptr);
    if (m_server == nullptr) {
        Fail("cannot create the media-server client");
        return;
    }
    // The record lives only during this call; the client copies what it keeps.
    m_handle = m_server->GetMSCommand()->OpenFromDServer(&server, m_directory->Server(), 0);
    if (m_handle == 0 && m_step != Step::kDone) {
        Fail("cannot open the media server the directory names");
    }
}

void CMsClient::OnMediaConnect(int32_t handle, uint32_t cameraId, int32_t result) {
    if (handle != m_handle || cameraId != m_cameraId || m_step != Step::kMedia) {
        return;
    }
    if (result != 0) {
        Fail("media connection failed (code " + std::to_string(result) + ")");
        return;
    }
    MSPlayRequest live;  // no times: the live picture
    if (m_server->GetMSMedia()->Request50(m_handle, m_cameraId, &live, 0) == 0) {
        Fail("cannot ask for the live picture");
    }
}

void CMsClient::OnMediaDisconnect(int32_t handle, uint32_t cameraId, int32_t) {
    if (handle == m_handle && cameraId == m_cameraId && m_step != Step::kDone) {
        Fail("the server closed the media connection");
    }
}

void CMsClient::OnResponse51(int32_t handle, uint32_t cameraId, int32_t status) {
    if (handle != m_handle || cameraId != m_cameraId || m_step != Step::kMedia) {
        return;
    }
    if (status != 0) {
        Fail("the server refused the live picture (code " + std::to_string(status) + ")");
        return;
    }
    m_step = Step::kPlaying;
    m_playedSeconds = 0;
    m_timer->Schedule(1000, 0);  // seconds of media count from here
}

int32_t CMsClient::GetMediaState(int32_t, uint32_t) {
    return kMediaStateLive;
}

void CMsClient::OnMediaData(int32_t handle, uint32_t cameraId, const MediaFrameInfo* frame) {
    if (handle != m_handle || cameraId != m_cameraId || m_step != Step::kPlaying || frame == nullptr ||
        frame->frameBlock == nullptr || frame->frameBlockLength == 0) {
        return;
    }
    MediaTotals* totals[] = {&m_second, &m_total};
    for (MediaTotals* t : totals) {
        if (IsAudioKind(frame->frameBlock[0])) {
            ++t->audio;
            continue;
        }
        ++t->frames;
        t->bytes += frame->payloadLength;
        t->codec = frame->codec;
        if (frame->width > 0 && frame->height > 0) {
            t->width = frame->width;
            t->height = frame->height;
        }
    }
}

void CMsClient::OnTimer(int, INetTimer*) {
    if (m_step == Step::kDone) {
        return;
    }
    if (m_step != Step::kPlaying) {
        if (++m_stepSeconds >= m_options.timeoutSeconds) {
            Fail("no answer within " + std::to_string(m_options.timeoutSeconds) + " s");
        }
        return;
    }
    ++m_playedSeconds;
    fprintf(m_out, "second %d frames=%llu bytes=%llu codec=%u width=%u height=%u audio=%llu\n",
            m_playedSeconds, static_cast<unsigned long long>(m_second.frames),
            static_cast<unsigned long long>(m_second.bytes), m_second.codec, m_second.width, m_second.height,
            static_cast<unsigned long long>(m_second.audio));
    fflush(m_out);
    m_second = MediaTotals{};
    if (m_playedSeconds >= m_options.seconds) {
        Finish();
    }
}

void CMsClient::Finish() {
    IMSMedia* media = m_server->GetMSMedia();
    media->Request52(m_handle, m_cameraId);
    media->CheckMedia2(m_handle, m_cameraId);
    fprintf(m_out, "summary frames=%llu bytes=%llu codec=%u width=%u height=%u audio=%llu\n",
            static_cast<unsigned long long>(m_total.frames), static_cast<unsigned long long>(m_total.bytes),
            m_total.codec, m_total.width, m_total.height, static_cast<unsigned long long>(m_total.audio));
    if (m_total.frames == 0) {
        Fail("no video frames arrived in " + std::to_string(m_options.seconds) + " s");
        return;
    }
    End(0);
}

void CMsClient::Fail(const std::string& message) {
    if (m_step == Step::kDone) {
        return;
    }
    fprintf(m_err, "msclient: %s:%u: %s\n", m_options.host.c_str(), m_options.port, message.c_str());
    End(1);
}

void CMsClient::End(int status) {
    m_status = status;
    m_step = Step::kDone;
    fflush(m_out);
    if (m_timer != nullptr) {
        m_timer->Cancel();
    }
    if (m_server != nullptr && m_handle != 0) {
        m_server->GetMSCommand()->Close(m_handle);
        m_handle = 0;
    }
    // A quit posted with no loop running would end the thread's next loop at once.
    if (m_looping) {
        PostQuitMessage(status);
    }
}

}  // namespace MsClient
