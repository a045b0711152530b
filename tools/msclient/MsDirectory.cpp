/*
 * Runs one session with a directory server as a chain of requests, each sent from the callback
 * that handled the step before. A login leads to the group list, and the first group reply to the
 * camera list, which is gathered over several replies and handed on whole. FindMediaServer is a
 * separate request for one camera and needs the session that Connect opened. Results and failures
 * go out through the DirectoryEvents callbacks. m_handle marks the current session: replies for
 * another handle are ignored, and it becomes 0 when the connection or login fails.
 */
#include "tools/msclient/MsDirectory.h"

namespace MsClient {
namespace {

using namespace ServerConn;

// The request kind that asks for the media servers of cameras as a list of servers (reply 35).
constexpr int32_t kKindServerList = 1;

std::string DirectoryLoginFailure(int32_t result) {
    switch (result) {
        case 2:
            return "login failed: wrong user name";
        case 3:
            return "login failed: wrong password";
        case 9:
            return "login failed: account locked";
        case 10:
            return "login failed: account expired";
        default:
            return "login failed (code " + std::to_string(result) + ")";
    }
}

}  // namespace

CMsDirectory::CMsDirectory(DirectoryEvents events) : m_events(std::move(events)) {}

CMsDirectory::~CMsDirectory() {
    // Null when Connect was not called or could not create the server object.
    if (m_server != nullptr) {
        DestroyDServer(m_server);
    }
}

bool CMsDirectory::Connect(const std::string& host, uint16_t port, const std::string& user,
                           const std::string& password) {
    // The server object calls back into this one, so this one must live until the destructor
    // destroys it.
    m_server = CreateDServer(this);
    if (m_server == nullptr) {
        return false;
    }
    m_handle = m_server->Connect(host.c_str(), port, user.c_str(), password.c_str(), 0, 0);
    // True only means that the attempt has started; OnConnect and OnLogin bring the outcome.
    return m_handle != 0;
}

bool CMsDirectory::FindMediaServer(const std::string& serial) {
    const char* texts[] = {serial.c_str()};
    return m_server->Request32(m_handle, kKindServerList, 1, texts);
}

void CMsDirectory::OnConnect(uint32_t handle, int32_t result) {
    if (handle == m_handle && result != 0) {
        // Cleared before the failure is reported, so a disconnect that follows for the same handle
        // is not reported as a second one.
        m_handle = 0;
        m_events.fail("no connection");
    }
}

void CMsDirectory::OnLogin(uint32_t handle, int32_t result, const DServerLoginInfo*) {
    if (handle != m_handle) {
        return;
    }
    if (result != 0) {
        m_handle = 0;
        m_events.fail(DirectoryLoginFailure(result));
        return;
    }
    // Reported before the next request goes out, so the listener hears of the login ahead of any
    // group.
    m_events.loggedIn();
    m_server->Request99(m_handle);
}

void CMsDirectory::OnDisconnect(uint32_t handle, int32_t) {
    if (handle == m_handle) {
        m_handle = 0;
        m_events.fail("the directory server closed the connection");
    }
}

void CMsDirectory::OnVerifyRequest(uint32_t handle, uint32_t, uint16_t, const wchar_t*) {
    m_server->ContinueLogin(handle, 1);
}

void CMsDirectory::OnResponse100(uint32_t handle, int32_t status, uint32_t, uint32_t, uint32_t count,
                                 const DServerTextItem* items, const uint32_t*) {
    // Only the first group reply counts. Another would request the camera list again, and its
    // cameras would be added to m_cameras twice.
    if (handle != m_handle || m_groupsDone) {
        return;
    }
    m_groupsDone = true;
    // A status other than 0 skips the groups but not the camera request below, so the session goes
    // on without them.
    for (uint32_t i = 0; status == 0 && i < count; ++i) {
        m_events.group(items[i].first, items[i].second, items[i].text != nullptr ? items[i].text : L"");
    }
    m_server->Request66(m_handle);
}

void CMsDirectory::OnResponse67(uint32_t handle, int32_t status, uint32_t total, uint32_t start,
                                uint32_t count, const DServerCameraItem* items) {
    if (handle != m_handle) {
        return;
    }
    if (status != 0) {
        m_events.fail("the directory server refused the camera list (code " + std::to_string(status) + ")");
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        m_cameras.push_back({items[i].cameraId, items[i].name != nullptr ? items[i].name : L"",
                             items[i].serial != nullptr ? items[i].serial : ""});
    }
    // The list may come in parts; it is whole when this part reaches its total.
    if (count == 0 || start + count >= total) {
        // With a total of 120 in parts of 50, the parts at 0 and 50 reach 50 and 100 and wait; the
        // part at 100 brings 20, reaches 120 and reports. An empty part also ends the list, so an
        // account without cameras still gets the event.
        m_events.cameras(m_cameras);
    }
}

void CMsDirectory::OnResponse35(uint32_t handle, int32_t status, int32_t, uint32_t, uint32_t, uint32_t count,
                                const MSConnRequest* servers) {
    if (handle != m_handle) {
        return;
    }
    if (status != 0 || count == 0) {
        m_events.fail("the directory server names no media server for the camera");
        return;
    }
    // Only the first server is used when the reply names several.
    m_events.mediaServer(servers[0]);
}

void CMsDirectory::OnResponse118(uint32_t handle, int32_t, int32_t, uint32_t count,
                                 const DServerCameraState*) {
    // A reply that lists no cameras is ignored.
    if (handle == m_handle && count > 0) {
        m_events.fail("the directory server has no media server for the camera");
    }
}

}  // namespace MsClient
