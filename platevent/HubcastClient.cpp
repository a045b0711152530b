/*
 * Keeps the host's sessions in a map by handle and passes their reports on to the registered
 * callbacks. Calls from the host go down to one item, or to all of them when the handle is 0;
 * states and serials come back up through the OnItem methods, which raise a callback only while
 * the handle is still in the map. One timer serves all sessions and drives their login steps. The
 * items share two buffers owned here, which relies on everything running on one thread.
 */
#include "platevent/HubcastClient.h"

#include <vector>

#include "platevent/HubcastNet.h"

namespace hubcast {

HubcastClientImp::HubcastClientImp()
    : m_Registry({HUBCAST_CLIENT_STATE, HUBCAST_CLIENT_ADDSERIAL, HUBCAST_CLIENT_DELSERIAL}) {}

HubcastClientImp::~HubcastClientImp() = default;

// Closes the sessions with an empty registry swapped in, so that the host hears nothing while they
// go down. The second swap brings its registrations back for later use.
int HubcastClientImp::Stop() {
    CallbackRegistry registry = m_Registry.Empty();
    std::swap(registry, m_Registry);
    Disconnect(0);
    UpdateCheckTimer();
    std::swap(registry, m_Registry);
    return 1;
}

int HubcastClientImp::Register(PlatEventCallback callback, void* context, int kind) {
    return m_Registry.Register(callback, context, kind);
}

int HubcastClientImp::Connect(uint32_t ip, uint16_t port, const char* name) {
    if (ip == 0 || ip == 0xFFFFFFFFu || port == 0) {
        return -1;
    }
    // Counts up from 1, since 0 stands for all sessions in the other calls.
    const int handle = m_NextHandle++;
    Session& session = m_Sessions[handle];
    session.handle = handle;
    session.ip = ip;
    session.port = port;
    session.name = name ? name : "";
    session.item =
        std::make_unique<HubcastClientItem>(this, handle, ip, port, session.name, m_Body, m_Message);
    UpdateCheckTimer();
    return handle;
}

int HubcastClientImp::Disconnect(int handle) {
    int result = 1;
    if (handle == 0) {
        result = 0;
        while (!m_Sessions.empty()) {
            // The item leaves the map before it is destroyed at the end of the scope, so its
            // handle is already unknown while its connections are dropped.
            std::unique_ptr<HubcastClientItem> item = std::move(m_Sessions.begin()->second.item);
            m_Sessions.erase(m_Sessions.begin());
            ++result;
        }
    } else {
        auto it = m_Sessions.find(handle);
        if (it == m_Sessions.end()) {
            return -1;
        }
        std::unique_ptr<HubcastClientItem> item = std::move(it->second.item);
        m_Sessions.erase(it);
    }
    UpdateCheckTimer();
    return result;
}

int HubcastClientImp::Reconnect(int handle) {
    if (handle == 0) {
        for (auto& [h, session] : m_Sessions) {
            session.item->Reconnect();
        }
        return int(m_Sessions.size());
    }
    auto it = m_Sessions.find(handle);
    if (it == m_Sessions.end()) {
        return -1;
    }
    return it->second.item->Reconnect();
}

int HubcastClientImp::Event(int handle, int eventCode, const char* serial, const char* text) {
    const std::string key = serial ? serial : "";
    const std::string value = text ? text : "";
    if (key.empty()) {
        return -1;
    }
    // Only a 1 from an item counts: with three sessions, one not logged in and one lacking the
    // serial, the result is 1.
    if (handle == 0) {
        int sent = 0;
        for (auto& [h, session] : m_Sessions) {
            if (session.item->SendEvent(eventCode, key, value) == 1) {
                ++sent;
            }
        }
        return sent;
    }
    auto it = m_Sessions.find(handle);
    if (it == m_Sessions.end()) {
        return -1;
    }
    return it->second.item->SendEvent(eventCode, key, value);
}

void HubcastClientImp::OnItemState(int handle, int state) {
    if (m_Sessions.count(handle)) {
        m_Registry.Raise<HubcastClientStateCallback>(HUBCAST_CLIENT_STATE, handle, state);
    }
}

void HubcastClientImp::OnItemAddSerial(int handle, const std::string& serial, const std::string& text) {
    if (m_Sessions.count(handle)) {
        m_Registry.Raise<HubcastClientAddSerialCallback>(HUBCAST_CLIENT_ADDSERIAL, handle, serial.c_str(),
                                                         text.c_str());
    }
}

void HubcastClientImp::OnItemDelSerial(int handle, const std::string& serial) {
    if (m_Sessions.count(handle)) {
        m_Registry.Raise<HubcastClientDelSerialCallback>(HUBCAST_CLIENT_DELSERIAL, handle, serial.c_str());
    }
}

void HubcastClientImp::OnTimer(int, INetTimer*) {
    // A callback may close sessions: walk the handles, not the map's iterators.
    std::vector<int> handles;
    for (const auto& [handle, session] : m_Sessions) {
        handles.push_back(handle);
    }
    for (int handle : handles) {
        // Looked up anew, as an earlier callback may have closed this session; the lookup then
        // gives null and the handle is skipped.
        if (HubcastClientItem* item = Item(handle)) {
            item->CheckSlots();
        }
    }
}

HubcastClientItem* HubcastClientImp::Item(int handle) {
    auto it = m_Sessions.find(handle);
    return it == m_Sessions.end() ? nullptr : it->second.item.get();
}

// Keeps the timer in step with the map: created with the first session, dropped with the last. If
// creation gives null, the next Connect tries again.
void HubcastClientImp::UpdateCheckTimer() {
    if (!m_Sessions.empty() && !m_pCheckTimer) {
        m_pCheckTimer = CreateNetTimer(this);
        if (m_pCheckTimer) {
            m_pCheckTimer->Schedule(kCheckMs, 0);
        }
    } else if (m_Sessions.empty()) {
        DropTimer(m_pCheckTimer);
    }
}

}  // namespace hubcast
