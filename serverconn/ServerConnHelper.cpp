/*
 * Keeps a set of competing connection attempts and tells which one to use. Each attempt is stored
 * twice, by connection and by rank, and changes go through Update or Detach so that the two maps
 * agree. Connect results mark or discard attempts, GetBest offers the first-ranked one once it is
 * connected and ready, and DropUnconnected clears the rest away. The set owns its connections and
 * destroys them unless Detach releases them first. The free functions choose the paths to try,
 * time the wait and start an attempt.
 */
#include "serverconn/ServerConnHelper.h"

#include <vector>

#include "network/NetworkInterface.h"
#include "serverconn/MediaConnFactory.h"

namespace ServerConn {

CServerConnHelper::~CServerConnHelper() {
    RemoveAll();
}

// A second attempt with the same rank takes over the rank entry, while the earlier one stays
// reachable by connection. Pass ready as true when nothing but the connect itself is awaited.
void CServerConnHelper::Add(INetConnection* connection, int rank, bool ready) {
    const Attempt attempt{connection, rank, false, ready};
    m_byConnection[connection] = attempt;
    m_byRank[rank] = attempt;
}

void CServerConnHelper::OnConnectResult(INetConnection* connection, int result) {
    if (result == 0) {
        MarkConnected(connection);
    } else {
        Discard(connection);
    }
}

void CServerConnHelper::OnClosed(INetConnection* connection, int /*reason*/) {
    Discard(connection);
}

template <class Change>
void CServerConnHelper::Update(INetConnection* connection, Change change) {
    const auto found = m_byConnection.find(connection);
    if (found == m_byConnection.end()) {
        return;
    }
    // Both maps hold copies of the attempt, so the change must be applied to each.
    change(found->second);
    const auto ranked = m_byRank.find(found->second.rank);
    // The rank may have been taken over by a later attempt; only its own entry changes.
    if (ranked != m_byRank.end() && ranked->second.connection == connection) {
        change(ranked->second);
    }
}

void CServerConnHelper::MarkConnected(INetConnection* connection) {
    Update(connection, [](Attempt& a) { a.connected = true; });
}

void CServerConnHelper::MarkReady(INetConnection* connection) {
    Update(connection, [](Attempt& a) { a.ready = true; });
}

INetConnection* CServerConnHelper::GetBest() const {
    if (m_byRank.empty()) {
        return nullptr;
    }
    // Looks at the first rank alone. While that attempt is pending the result is null, even if a
    // later rank is ready; the later one gets its turn when the first is discarded or detached.
    const Attempt& best = m_byRank.begin()->second;
    return best.connected && best.ready ? best.connection : nullptr;
}

// Forgets the connection without closing it, so the caller becomes responsible for destroying it.
void CServerConnHelper::Detach(INetConnection* connection) {
    const auto found = m_byConnection.find(connection);
    if (found == m_byConnection.end()) {
        return;
    }
    const auto ranked = m_byRank.find(found->second.rank);
    if (ranked != m_byRank.end() && ranked->second.connection == connection) {
        m_byRank.erase(ranked);
    }
    // Erasing the entry under the cursor would leave an invalid iterator. A walk in progress ends
    // here: the next call to Next returns null.
    if (m_cursor == found) {
        m_cursor = m_byConnection.end();
    }
    m_byConnection.erase(found);
}

void CServerConnHelper::Discard(INetConnection* connection) {
    // Makes a repeated discard harmless, which DropUnconnected relies on when a callback has
    // already removed a connection on its list.
    if (!Contains(connection)) {
        return;
    }
    // Out of both maps first, so that a callback raised by the disconnect finds it gone.
    Detach(connection);
    connection->Disconnect(0);
    NetworkDestroyConnection(connection);
}

void CServerConnHelper::DropUnconnected() {
    // Collected first: a disconnect may call back into the set and discard others.
    std::vector<INetConnection*> drop;
    for (const auto& [connection, attempt] : m_byConnection) {
        // An attempt that is connected but not yet ready is dropped too.
        if (!attempt.connected || !attempt.ready) {
            drop.push_back(connection);
        }
    }
    for (INetConnection* connection : drop) {
        Discard(connection);
    }
}

void CServerConnHelper::RemoveAll() {
    // Starts again from the beginning each time, because a discard may remove further entries
    // through callbacks.
    while (!m_byConnection.empty()) {
        Discard(m_byConnection.begin()->first);
    }
}

INetConnection* CServerConnHelper::GetByRank(int rank) const {
    const auto found = m_byRank.find(rank);
    return found == m_byRank.end() ? nullptr : found->second.connection;
}

int CServerConnHelper::GetRank(INetConnection* connection) const {
    const auto found = m_byConnection.find(connection);
    // Returns 0 for an unknown connection, so use Contains where 0 may be a real rank.
    return found == m_byConnection.end() ? 0 : found->second.rank;
}

bool CServerConnHelper::Contains(INetConnection* connection) const {
    return m_byConnection.count(connection) != 0;
}

bool CServerConnHelper::IsConnected(INetConnection* connection) const {
    const auto found = m_byConnection.find(connection);
    return found != m_byConnection.end() && found->second.connected;
}

bool CServerConnHelper::IsReady(INetConnection* connection) const {
    const auto found = m_byConnection.find(connection);
    return found != m_byConnection.end() && found->second.ready;
}

// The set has a single cursor, so a second walk started inside another one moves the outer walk as
// well.
INetConnection* CServerConnHelper::First() {
    m_cursor = m_byConnection.begin();
    return m_cursor == m_byConnection.end() ? nullptr : m_cursor->first;
}

INetConnection* CServerConnHelper::Next() {
    if (m_cursor == m_byConnection.end()) {
        return nullptr;
    }
    ++m_cursor;
    return m_cursor == m_byConnection.end() ? nullptr : m_cursor->first;
}

// Adds a wait equal to the time already spent, kept between 1 and 15 seconds: 500 gives 1500, 4000
// gives 8000 and 20000 gives 35000.
uint32_t BetterPathWaitPoint(uint32_t elapsedMs) {
    if (elapsedMs < 1000) {
        return elapsedMs + 1000;
    }
    if (elapsedMs > 15000) {
        return elapsedMs + 15000;
    }
    return 2 * elapsedMs;
}

// Policy 0 allows everything; otherwise 0x80 allows TCP, 0x100 UDP and 0x200 TCP on port 80. Port
// 8800 with policy 0x180 allows TCP and UDP but no port 80 attempt.
AllowedPaths GetAllowedPaths(uint16_t port, bool tryPort80, uint32_t policy) {
    AllowedPaths paths;
    const bool all = policy == 0;
    paths.tcp = all || (port == 80 ? (policy & 0x200) != 0 : (policy & 0x80) != 0);
    paths.udp = port != 80 && (all || (policy & 0x100) != 0);
    // Left out when the main port is already 80, where it would repeat the plain TCP attempt.
    paths.tcp80 = tryPort80 && port != 80 && (all || (policy & 0x200) != 0);
    return paths;
}

// Returns a connection the caller must keep or destroy. On null there is nothing to release, as a
// connection whose Connect fails at once is destroyed here.
INetConnection* StartMediaAttempt(bool udp, INetConnectionSink* sink, uint32_t ip, uint16_t port) {
    const MediaConnFactory& factory = MediaConnections();
    INetConnection* connection = udp ? factory.udp(sink) : factory.tcp(sink);
    if (connection == nullptr) {
        return nullptr;
    }
    if (connection->Connect(ip, port, udp ? 1 : 2, 0) != 0) {
        NetworkDestroyConnection(connection);
        return nullptr;
    }
    return connection;
}

}  // namespace ServerConn
