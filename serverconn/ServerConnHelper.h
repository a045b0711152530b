#pragma once
// A set of parallel connection attempts to one server, ranked by the owner's preference (lower
// rank first). It answers whether the most preferred remaining attempt is usable, and discards
// attempts, which disconnects and destroys their connections.
#include <cstdint>
#include <map>

class INetConnection;
class INetConnectionSink;

namespace ServerConn {

class CServerConnHelper {
public:
    CServerConnHelper() = default;
    CServerConnHelper(const CServerConnHelper&) = delete;
    CServerConnHelper& operator=(const CServerConnHelper&) = delete;
    virtual ~CServerConnHelper();

    void Add(INetConnection* connection, int rank, bool ready);
    void OnConnectResult(INetConnection* connection, int result);
    void OnClosed(INetConnection* connection, int reason);
    void MarkConnected(INetConnection* connection);
    void MarkReady(INetConnection* connection);
    // The most preferred remaining attempt when it is connected and ready; else null.
    INetConnection* GetBest() const;
    // Takes the attempt out; the caller owns its connection from now on.
    void Detach(INetConnection* connection);
    // Takes the attempt out, then disconnects and destroys its connection.
    void Discard(INetConnection* connection);
    void DropUnconnected();
    void RemoveAll();
    INetConnection* GetByRank(int rank) const;
    int GetRank(INetConnection* connection) const;
    bool Contains(INetConnection* connection) const;
    bool IsConnected(INetConnection* connection) const;
    bool IsReady(INetConnection* connection) const;
    INetConnection* First();
    INetConnection* Next();
    bool IsEmpty() const { return m_byConnection.empty(); }

    uint32_t GetStartTime() const { return m_startTime; }
    void SetStartTime(uint32_t ms) { m_startTime = ms; }
    uint32_t GetDeadline() const { return m_deadline; }
    void SetDeadline(uint32_t ms) { m_deadline = ms; }

private:
    struct Attempt {
        INetConnection* connection = nullptr;
        int rank = 0;
        bool connected = false;
        bool ready = false;
    };

    template <class Change>
    void Update(INetConnection* connection, Change change);

    std::map<INetConnection*, Attempt> m_byConnection;
    std::map<int, Attempt> m_byRank;
    std::map<INetConnection*, Attempt>::iterator m_cursor = m_byConnection.end();
    uint32_t m_startTime = 0;
    uint32_t m_deadline = 0;
};

// How long a less preferred attempt that came up waits for a better one, as a point in time since
// the attempts started (ms).
uint32_t BetterPathWaitPoint(uint32_t elapsedMs);

// The paths to a server that a connection policy allows (bits 0x80 TCP to the server's port, 0x100
// UDP, 0x200 TCP to port 80; 0 allows all). A server on port 80 gets only its TCP path, under 0x200.
struct AllowedPaths {
    bool tcp = false;
    bool udp = false;
    bool tcp80 = false;
};
AllowedPaths GetAllowedPaths(uint16_t port, bool tryPort80, uint32_t policy);

// Creates a media connection and starts connecting it (UDP: connect type 1, TCP: 2). Null when it
// cannot start; the connection is released then.
INetConnection* StartMediaAttempt(bool udp, INetConnectionSink* sink, uint32_t ip, uint16_t port);

}  // namespace ServerConn
