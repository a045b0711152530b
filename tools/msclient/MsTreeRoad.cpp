/*
 * Plays a camera through the server tree, which does the probing and connecting itself and reports
 * by events. Start registers for the events and logs in; once the server is connected and its
 * camera list received, a short timer calls ListCameras. That prints the tree, picks the camera
 * and opens its live stream, and OnMediaData counts the frames. Items are named by nonzero keys,
 * separate from the ids that are printed.
 */
#include "tools/msclient/MsTreeRoad.h"

#include <algorithm>
#include <string>

#include "serverconn/TextCodec.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/group/GroupManage.h"
#include "serverman/media/MediaManage.h"
#include "serverman/server/ServerManage.h"

namespace MsClient {
namespace {

using namespace ServerMan;
using ServerConn::Utf8ToWide;
using ServerConn::WideToUtf8;

// Media type of a live stream.
constexpr uint32_t kMediaLive = 17;
// Bounds every walk of the tree, so that a damaged tree cannot keep the client walking.
constexpr size_t kMaxItems = 100000;

// A chain of siblings from its first item, bounded.
template <class Next>
std::vector<uint32_t> Siblings(uint32_t first, Next next) {
    std::vector<uint32_t> keys;
    // Key 0 ends the chain. The size test also stops a chain that loops back on itself, after
    // 100000 keys.
    for (uint32_t key = first; key != 0 && keys.size() < kMaxItems; key = next(key)) {
        keys.push_back(key);
    }
    return keys;
}

}  // namespace

// An empty text means that the state is no failure, and the caller then goes on waiting.
std::string StateFailure(int32_t state, const std::string& host) {
    switch (state) {
        case kServerConnectFailed:
            return "no connection";
        case kServerWrongUser:
            return "login failed: wrong user name";
        case kServerWrongPassword:
            return "login failed: wrong password";
        case kServerLocked:
            return "login failed: account locked";
        case kServerExpired:
            return "login failed: account expired";
        case kServerLoginFailed:
            return "login failed";
        case kServerSMSCheckFailed:
            return "login failed: verification refused";
        case kServerResolveFailed:
            return "cannot resolve " + host;
        case kServerDisconnected:
            return "the server closed the connection";
        case kServerOffline:
            return "the server is offline";
        default:
            return "";
    }
}

CMsTreeRoad::~CMsTreeRoad() {
    // Destroyed first, so that no late tick can call ListCameras on a tree that has been released.
    NetworkDestroyTimer(m_listTimer);
    // Release raises the removal events while this sink still stands; the run has ended by then.
    if (m_inst != nullptr) {
        ReleaseServerManInst(m_inst);
    }
}

void CMsTreeRoad::Start() {
    m_inst = CreateServerManInst();
    if (m_inst == nullptr) {
        Fail("cannot create the server tree");
        return;
    }
    // Set before the timer exists, since the timer's callback goes through this pointer.
    m_list.road = this;
    m_listTimer = CreateNetTimer(&m_list);
    if (m_listTimer == nullptr) {
        Fail("cannot start networking");
        return;
    }
    // Registered before Login, so that no event of the login is missed.
    m_inst->GetServerManage()->Register(this);
    if (!m_options.ddnsUrl.empty()) {
        m_inst->GetServerManage()->SetDDNSURL(Utf8ToWide(m_options.ddnsUrl).c_str());
    }
    m_inst->GetMediaManage()->Register(this);
    const std::wstring host = Utf8ToWide(m_options.host);
    const std::wstring user = Utf8ToWide(m_options.user);
    const std::wstring password = Utf8ToWide(m_options.password);
    // The parameter holds bare pointers into the strings above, which therefore stay in scope
    // until Login has returned.
    const ServerLoginParam login{host.c_str(), m_options.port, user.c_str(), password.c_str()};
    SetStep(Step::kLogin);
    // A probe first: an address may lead to a media server or a directory server.
    m_server = m_inst->GetServerManage()->Login(&login, 0);
    if (m_server == 0) {
        Fail("cannot log in to " + m_options.host);
    }
}

// Returns true when it has ended the run, so that the caller stops there. The type is known only
// after the tree's probe, which is why both the type event and the state event ask.
bool CMsTreeRoad::RefuseDirectory() {
    if (m_inst->GetServerManage()->GetServerType(m_server) != kServerTypeDirectory) {
        return false;
    }
    Fail("the server is a directory server: use --directory");
    return true;
}

void CMsTreeRoad::OnServerTypeChange(uint32_t key) {
    if (key == m_server && m_step != Step::kDone) {
        RefuseDirectory();
    }
}

void CMsTreeRoad::OnServerStateChange(uint32_t key) {
    if (key != m_server || m_step == Step::kDone || RefuseDirectory()) {
        return;
    }
    IServerManageEx* servers = m_inst->GetServerManage();
    const int32_t state = servers->GetServerState(key);
    // The step test lets the login be announced once; SetStep then moves the run on to waiting for
    // the list.
    if (state == kServerConnected && m_step == Step::kLogin) {
        const ServerConnAddress* peer = servers->GetServerPeerAddress(key);
        fprintf(m_out, "server media link=%s\n", peer != nullptr && peer->linkKind == 2 ? "udp" : "tcp");
        fprintf(m_out, "login ok\n");
        SetStep(Step::kList);
        // The list may have come before this event. OnServerCameraList ignored it then, because
        // the step was still kLogin, so the listing is scheduled here.
        if (servers->IsServerCameraListReceived(key)) {
            m_listTimer->Schedule(1, 0);
        }
        return;
    }
    // The tree would try again later; a command-line run ends with the reason instead.
    const std::string failure = StateFailure(state, m_options.host);
    // States on the way to a connection give an empty text and are passed over; the time limit
    // deals with a login that gets no further.
    if (!failure.empty()) {
        Fail(failure);
    }
}

void CMsTreeRoad::OnServerCameraList(uint32_t key) {
    // The tree announces the list before it places the groups and cameras: list them once this
    // event has returned.
    if (key == m_server && m_step == Step::kList) {
        m_listTimer->Schedule(1, 0);
    }
}

// Walks with a stack of its own instead of recursion, so a deep tree cannot exhaust the call
// stack.
std::vector<uint32_t> CMsTreeRoad::GroupsInTreeOrder() {
    IGroupManageEx* groups = m_inst->GetGroupManage();
    auto next = [groups](uint32_t g) { return groups->GetNextSibGroup(g); };
    std::vector<uint32_t> order;
    // Depth first, parents before their children, siblings in the tree's order.
    std::vector<uint32_t> pending =
        Siblings(m_inst->GetServerManage()->GetFirstChildGroupFromServer(m_server), next);
    // The last entry is taken next, so siblings go in reversed to come out in order. With roots A
    // and B, and A1 and A2 under A, the stack is B, A; taking A leaves B, A2, A1, and the result
    // is A, A1, A2, B.
    std::reverse(pending.begin(), pending.end());
    // Siblings bounds one chain; this bounds the whole walk, should a group turn up again among
    // its own descendants.
    while (!pending.empty() && order.size() < kMaxItems) {
        const uint32_t group = pending.back();
        pending.pop_back();
        order.push_back(group);
        std::vector<uint32_t> children = Siblings(groups->GetFirstChildGroupFromGroup(group), next);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return order;
}

void CMsTreeRoad::CListLater::OnTimer(int, INetTimer* timer) {
    // Makes the timer fire once per Schedule; it would otherwise tick on every millisecond.
    timer->Cancel();
    road->ListCameras();
}

void CMsTreeRoad::ListCameras() {
    // Lets the listing happen once, even if both events scheduled it: by its end the step is
    // kMedia or kDone.
    if (m_step != Step::kList) {
        return;
    }
    IGroupManageEx* groups = m_inst->GetGroupManage();
    ICameraManageEx* cameras = m_inst->GetCameraManage();
    auto nextCamera = [cameras](uint32_t c) { return cameras->GetNextSibCamera(c); };
    const std::vector<uint32_t> groupOrder = GroupsInTreeOrder();
    std::vector<uint32_t> cameraOrder;
    for (uint32_t group : groupOrder) {
        const uint32_t parent = groups->GetParentGroupFromGroup(group);
        fprintf(m_out, "group %u %u %s\n", groups->GetGroupID(group),
                parent == 0 ? 0 : groups->GetGroupID(parent),
                WideToUtf8(groups->GetGroupName(group)).c_str());
        const std::vector<uint32_t> inGroup =
            Siblings(groups->GetFirstChildCameraFromGroup(group), nextCamera);
        // Gathered in the order of the printed groups, because a camera's place in this list is
        // the number the user chooses it by.
        cameraOrder.insert(cameraOrder.end(), inGroup.begin(), inGroup.end());
    }
    // Cameras that hang directly on the server come after those of all groups: with 4 cameras in
    // groups, the first of these is number 5.
    const std::vector<uint32_t> atServer =
        Siblings(m_inst->GetServerManage()->GetFirstChildCameraFromServer(m_server), nextCamera);
    cameraOrder.insert(cameraOrder.end(), atServer.begin(), atServer.end());
    for (size_t n = 0; n < cameraOrder.size(); ++n) {
        const uint32_t camera = cameraOrder[n];
        fprintf(m_out, "camera %zu %u %u %s\n", n + 1, cameras->GetCameraID(camera),
                cameras->GetCameraState(camera), WideToUtf8(cameras->GetCameraName(camera)).c_str());
    }
    if (!ChooseCamera(cameraOrder.size())) {
        return;
    }
    // The position is 1-based and checked by ChooseCamera. The key is stored before the stream is
    // opened, since OnMediaData drops frames of any other camera.
    m_camera = cameraOrder[static_cast<size_t>(m_options.camera - 1)];
    SetStep(Step::kMedia);
    IMediaManageEx* media = m_inst->GetMediaManage();
    // Unbuffered live view: frames are counted as they arrive, without the one-second start-up
    // gathering of the buffered mode.
    if (!media->AddMediaCamera(m_camera, kMediaLive) || !media->GetRealTime()->StartRealTimeEx(m_camera, 1)) {
        Fail("cannot open the live stream of camera " + std::to_string(m_options.camera));
    }
}

// Expects a frame record that is not null. Empty blocks are dropped because the first byte is read
// to tell audio from video.
void CMsTreeRoad::OnMediaData(uint32_t key, const MediaFrameRecord* frame) {
    if (key != m_camera || frame->frameBlock == nullptr || frame->frameBlockLength == 0) {
        return;
    }
    if (m_step == Step::kMedia) {
        StartPlaying();  // seconds of media count from the first frame
    }
    // Comes after StartPlaying, because CountFrame ignores frames outside kPlaying and the first
    // frame would be lost.
    CountFrame(IsAudioKind(frame->frameBlock[0]), frame->payloadLength, frame->codec, frame->width,
               frame->height);
    // The tap sees audio and video alike, but no frame that arrives after the run has ended.
    if (m_tap && m_step == Step::kPlaying)
        m_tap(*frame);
}

}  // namespace MsClient
