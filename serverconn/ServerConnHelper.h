#pragma once
// A set of parallel connection attempts to one server, ranked by the owner's preference (lower
// rank first). It answers whether the most preferred remaining attempt is usable, and discards
// attempts, which disconnects and destroys their connections.
#include <cstdint>
#include <map>

class INetConnection;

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

}  // namespace ServerConn
