#pragma once
// The library's one UDP endpoint: bound to a local address to talk to many peers ("listen" mode),
// or connected to one peer. Each received datagram goes up as one data block with its source.
#include <functional>

#include "network/EventHandler.h"
#include "network/InetAddr.h"
#include "network/Socket.h"

class CDataBlk;
struct NetworkThreadBlock;

class IClientSocketUDPSink {
public:
    virtual void OnReceive(CDataBlk& blk, const CInetAddr& from) = 0;
    virtual void OnClose(int error) = 0;
    // The peer's host reported that nothing listens at its port (a connected socket only). The
    // sink may close or delete the socket inside the call.
    virtual void OnRefused() {}
    virtual ~IClientSocketUDPSink() = default;
};

class CClientSocketUDP : public CEventHandlerBase {
public:
    enum { CLOSED = 0, CONNECT = 1, LISTEN = 2 };
    static constexpr int kMinBuffer = 8191;
    static constexpr int kMaxBuffer = 4194303;

    // Datagrams read in one turn of the reactor at most.
    static constexpr int kReadsPerTurn = 16;

    explicit CClientSocketUDP(IClientSocketUDPSink* sink) : m_pSink(sink) {}
    ~CClientSocketUDP() override;

    int SetBufferSize(int size);
    int Listen(const CInetAddr& local, int bufferSize);
    int Connect(const CInetAddr& peer, int bufferSize);
    int Send(CDataBlk& blk);
    int SendTo(CDataBlk& blk, const CInetAddr& to);
    int Close();

    int GetBufferSize() const { return m_nBufferSize; }
    int GetMode() const { return m_dwFlag; }
    CSocketUdp& GetSocket() { return m_Socket; }
    const CSocketUdp& GetSocket() const { return m_Socket; }

    CM_HANDLE GetHandle() const override { return m_Socket.GetHandle(); }
    int OnInput(CM_HANDLE handle) override;
    int OnClose(CM_HANDLE handle, int mask) override;

private:
    int SendOne(const uint8_t* data, int len, const CInetAddr* to);
    // Up to kReadsPerTurn datagrams, each handed to the sink; stops once `gone` is set.
    void ReadTurn(NetworkThreadBlock& block, const bool& gone);

    CSocketUdp m_Socket;
    IClientSocketUDPSink* m_pSink;
    int m_nBufferSize = 0;
    int m_dwFlag = CLOSED;
    bool* m_pGone = nullptr;  // set when deleted during OnInput
};

// Test seam: decides the fate of every datagram that a UDP socket of this process sends, so that
// loss, duplication and reordering are reproduced on loopback. Without a filter everything passes.
enum class UdpSendFate {
    Pass,
    Drop,
    Duplicate,
    Hold,  // kept back and sent right after the next datagram that passes
};
using UdpSendFilter = std::function<UdpSendFate(const uint8_t* data, int len)>;
void SetUdpSendFilter(UdpSendFilter filter);
