/*
 * Drives one run over the protocol layer as a chain of callbacks, with m_step deciding which of
 * them still count. Without the directory option the path is probe, media-server login, camera
 * list, media connection, live picture. With it, the directory lists the cameras first and then
 * names the media server, so that login leads straight to the media. Callbacks that move the run
 * check handle, camera or step before they act. Failures go to Fail, which runs Stop through End.
 */
#include "tools/msclient/MsProtocolRoad.h"

#include "serverconn/TextCodec.h"

namespace MsClient {
namespace {

using namespace ServerConn;

// Probe flags and connection policies: which paths may be tried.
constexpr uint32_t kPathTcp = 0x80;
// The path values are separate bits of one mask; the probe and Open both take it.
constexpr uint32_t kPathUdp = 0x100;
constexpr uint32_t kPathTunnel = 0x200;
// Stream kind of a live picture (UDP preferred when it is allowed).
constexpr int32_t kStreamLive = 2;
constexpr int32_t kMediaStateLive = 1;

// Gives exactly one path bit, so the chosen transport is the sole one offered: kHttp yields 0x200,
// kUdp 0x100. The return after the switch serves kTcp.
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

// Words a probe result for the user. A result without a case of its own keeps its number in the
// text, so that it can still be told apart.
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

// Login results are numbered apart from the probe results, so the two need separate tables: here 2
// is a wrong user name and 3 a wrong password.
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

}  // namespace

CMsProtocolRoad::~CMsProtocolRoad() {
    // The media server may use the directory's listener: it goes first.
    if (m_server != nullptr) {
        DestroyMediaServer(m_server);
    }
    // Reset by hand, because the member's own destruction would come after this body and so after
    // the probe is destroyed below.
    m_directory.reset();
    if (m_probe != nullptr) {
        DestroyServerType(m_probe);
    }
}

void CMsProtocolRoad::Start() {
    m_probe = CreateServerType(this);
    if (m_probe == nullptr) {
        Fail("cannot start networking");
        return;
    }
    // The directory road makes no probe. The step stays kProbe until the directory reports the
    // login, so one time limit covers connecting and logging in.
    if (m_options.directory) {
        StartDirectory();
        return;
    }
    // The web tunnel is asked for twice, by the flag and by the path bit: kHttp passes true and
    // 0x200, kTcp passes false and 0x80.
    m_probe->GetServerType(Utf8ToWide(m_options.host).c_str(), m_options.port,
                           Utf8ToWide(m_options.user).c_str(), Utf8ToWide(m_options.password).c_str(),
                           m_options.transport == Transport::kHttp, PathsOf(m_options.transport));
}

void CMsProtocolRoad::OnServerType(const wchar_t*, uint16_t, const wchar_t*, const wchar_t*, int32_t result,
                                   int32_t linkKind) {
    // A second or late result is dropped: OpenServer has moved the step to kLogin by then, or a
    // failure has moved it to kDone.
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

void CMsProtocolRoad::OpenServer() {
    // The new step restarts the time limit for the login, and OnLogin accepts a result in this
    // step alone.
    SetStep(Step::kLogin);
    m_server = CreateMediaServer(this, this, nullptr, nullptr);
    if (m_server == nullptr) {
        Fail("cannot create the media-server client");
        return;
    }
    // The record holds bare pointers into these three strings, so they must stay in scope until
    // Open has returned.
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
    // The step is tested too because a callback may have ended the run, with its own reason,
    // before Open returned.
    if (m_handle == 0 && m_step != Step::kDone) {
        Fail("cannot open the media server at " + m_options.host);
    }
}

// A good result needs no action, as OnLogin carries the run on. On a bad one the handle is cleared
// before Fail: Fail reaches Stop through End, and Stop would otherwise close a handle that is
// gone.
void CMsProtocolRoad::OnConnect(int32_t handle, int32_t result) {
    if (handle == m_handle && result != 0) {
        m_handle = 0;  // the facade has dropped it
        Fail("no connection");
    }
}

void CMsProtocolRoad::OnLogin(int32_t handle, int32_t result) {
    if (handle != m_handle || m_step != Step::kLogin) {
        return;
    }
    // As in OnConnect, the handle is cleared before Fail so that Stop leaves it alone.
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
    SetStep(Step::kList);
    if (m_server->GetMSCommand()->GetCameraList(m_handle) == 0) {
        Fail("cannot ask for the camera list");
    }
}

// No step test is needed. If the event comes while Stop is closing the connection, the step is
// already kDone and Fail does nothing.
void CMsProtocolRoad::OnDisconnect(int32_t handle, int32_t) {
    if (handle == m_handle) {
        m_handle = 0;
        Fail("the server closed the connection");
    }
}

void CMsProtocolRoad::OnCameraList(int32_t handle, int32_t status, uint32_t groupCount,
                                   const MSGroupRecord* groups, uint32_t cameraCount,
                                   const MSCameraRecord* cameras, const MSCameraDetail* details) {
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
    // The printed number c + 1 is what the camera option refers to. The details array runs
    // parallel to cameras, so both take the same index.
    for (uint32_t c = 0; c < cameraCount; ++c) {
        fprintf(m_out, "camera %u %u %u %s\n", c + 1, cameras[c].cameraId, details[c].state,
                WideToUtf8(cameras[c].name != nullptr ? cameras[c].name : L"").c_str());
    }
    if (!ChooseCamera(cameraCount)) {
        return;
    }
    // ChooseCamera has checked that the option lies between 1 and cameraCount, so the index is in
    // range: camera 3 reads cameras[2].
    m_cameraId = cameras[m_options.camera - 1].cameraId;
    StartMedia();
}

// Both roads meet here, with m_handle logged in and m_cameraId chosen. The open flag tells Stop to
// end the media before it closes the command connection; the next move comes from OnMediaConnect.
void CMsProtocolRoad::StartMedia() {
    SetStep(Step::kMedia);
    m_mediaOpen = m_server->GetMSMedia()->CheckMedia(m_handle, m_cameraId, kStreamLive, 0) != 0;
    if (!m_mediaOpen) {
        Fail("cannot open the media of camera " + std::to_string(m_options.camera));
    }
}

// The callbacks capture this, which holds because the road owns m_directory and resets it in its
// own destructor. They are set before Connect, so no report can find them empty.
void CMsProtocolRoad::StartDirectory() {
    DirectoryEvents events;
    events.fail = [this](const std::string& message) { Fail(message); };
    events.loggedIn = [this] {
        fprintf(m_out, "server directory\nlogin ok\n");
        SetStep(Step::kList);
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

void CMsProtocolRoad::OnDirectoryCameras(const std::vector<DirectoryCamera>& cameras) {
    if (m_step != Step::kList) {
        return;
    }
    for (size_t c = 0; c < cameras.size(); ++c) {
        // DirectoryCamera carries no state, so the state column that the media-server list fills
        // from its details is a fixed 1 here.
        fprintf(m_out, "camera %zu %u 1 %s\n", c + 1, cameras[c].id, WideToUtf8(cameras[c].name).c_str());
    }
    if (!ChooseCamera(cameras.size())) {
        return;
    }
    m_cameraId = cameras[static_cast<size_t>(m_options.camera - 1)].id;
    // Set before the question is sent, because OpenThroughDirectory ignores an answer in any other
    // step. The same step then covers the media-server login.
    SetStep(Step::kLogin);
    if (!m_directory->FindMediaServer(cameras[static_cast<size_t>(m_options.camera - 1)].serial)) {
        Fail("cannot ask the directory server for the camera's media server");
    }
}

void CMsProtocolRoad::OpenThroughDirectory(const MSConnRequest& server) {
    // One media server is opened per run; a repeated answer finds m_server set and is dropped.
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

// Asks for the live picture once the media connection stands. An event for another handle or
// camera, or one that comes after the run has ended, changes nothing.
void CMsProtocolRoad::OnMediaConnect(int32_t handle, uint32_t cameraId, int32_t result) {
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

void CMsProtocolRoad::OnMediaDisconnect(int32_t handle, uint32_t cameraId, int32_t) {
    if (handle == m_handle && cameraId == m_cameraId && m_step != Step::kDone) {
        Fail("the server closed the media connection");
    }
}

void CMsProtocolRoad::OnResponse51(int32_t handle, uint32_t cameraId, int32_t status) {
    if (handle != m_handle || cameraId != m_cameraId || m_step != Step::kMedia) {
        return;
    }
    if (status != 0) {
        Fail("the server refused the live picture (code " + std::to_string(status) + ")");
        return;
    }
    // The seconds of media count from this acceptance, not from the first frame. OnMediaData drops
    // frames that come before it.
    StartPlaying();
}

// The same answer for each handle and camera, since this road plays nothing but the live picture.
int32_t CMsProtocolRoad::GetMediaState(int32_t, uint32_t) {
    return kMediaStateLive;
}

// The block must hold at least one byte, because its first byte tells audio from video. The byte
// count takes the payload length, not the length of the whole block.
void CMsProtocolRoad::OnMediaData(int32_t handle, uint32_t cameraId, const MediaFrameInfo* frame) {
    if (handle != m_handle || cameraId != m_cameraId || m_step != Step::kPlaying || frame == nullptr ||
        frame->frameBlock == nullptr || frame->frameBlockLength == 0) {
        return;
    }
    CountFrame(IsAudioKind(frame->frameBlock[0]), frame->payloadLength, frame->codec, frame->width,
               frame->height);
}

// Ends the media first, while the command handle is still valid, and then closes the handle. A
// handle of 0 means there is nothing to close. The client object stays until the destructor, since
// Stop can run inside one of its callbacks.
void CMsProtocolRoad::Stop() {
    if (m_server == nullptr || m_handle == 0) {
        return;
    }
    if (m_mediaOpen) {
        IMSMedia* media = m_server->GetMSMedia();
        media->Request52(m_handle, m_cameraId);
        media->CheckMedia2(m_handle, m_cameraId);
    }
    m_server->GetMSCommand()->Close(m_handle);
    m_handle = 0;
}

}  // namespace MsClient
