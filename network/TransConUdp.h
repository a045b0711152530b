#pragma once
// Transport connections over datagrams: a three-way handshake, keep-alives and an orderly
// disconnect, without acknowledgement of data. The client owns a socket connected to its server;
// the server side is one acceptor with one socket that serves many peers, one connection per peer.
//
// A server connection is bound to the source address whose request opened it: the address fields
// that peers write into every head are carried as before, but never select a connection, so a
// third party cannot inject into a session or redirect its replies. A peer whose source address
// changes opens a new connection with a new request.
#include <cstdint>
#include <deque>
#include <vector>

#include "network/ClientSocketUdp.h"
#include "network/InetAddr.h"
#include "network/TransCon.h"
#include "network/TransConPdu.h"

class CKeepAliveTimer;
class CTransConUdpAcceptor;

// Shared by both sides: the keep-alive rule and frame writing.
class CUdpTransConBase : public ITransCon {
public:
    enum State : uint16_t {
        STATE_NEW = 1,
        STATE_ANSWERING = 2,
        STATE_IDLE = 3,
        STATE_CONNECTING = 4,
        STATE_CONNECTED = 5,
        STATE_CLOSED = 6,
        STATE_OPEN_FAILED = 7,
    };
    static constexpr uint32_t kKeepAliveMs = 10000;
    static constexpr int kSilentTicks = 8;
    static constexpr int kHandshakeTries = 9;

    uint16_t GetState() const { return m_wState; }

    // Data frames carry the same head on both sides; only the way out differs.
    int SendData(CDataBlk& blk) override;
    void SetSink(ITransConSink* sink) override { m_pSink = sink; }
    int SetOption(int, void*) override { return -1; }

protected:
    // Builds a frame of the given type with an optional six-byte address body.
    CDataBlk* MakeFrame(uint8_t type, uint16_t seq, const CInetAddr* body) const;
    static void ReadBody(CDataBlk& blk, uint32_t& ip, uint16_t& port);
    // One keep-alive tick; false when the peer has been silent too long.
    bool KeepAliveTick();
    void ScheduleTimer(uint32_t ms);
    void DropTimer();
    // Last action of a failure: tell the sink, or hand an orphan to the thread's manager.
    void ReportDisconnect(int reason);

    virtual int SendFrame(CDataBlk& blk) = 0;

    ITransConSink* m_pSink = nullptr;
    CKeepAliveTimer* m_pTimer = nullptr;
    uint16_t m_wSeq;
    uint16_t m_wState;
    uint16_t m_wTicks = 0;
    int m_bReceived = 0;
    int m_bSent = 0;
    uint32_t m_dwHeadAddr = 0;  // host order
    uint16_t m_wHeadPort = 0;

    CUdpTransConBase(uint16_t state);
};

class CUdpConTransCon : public CUdpTransConBase, public IClientSocketUDPSink {
public:
    explicit CUdpConTransCon(ITransConSink* sink);
    ~CUdpConTransCon() override;
    int Init();

    int Connect(const char* ip, uint16_t port, void* extra, int connectType) override;
    int Disconnect(int reason) override;
    void OnKeepAliveTimer() override;
    int Close() override;
    int GetOption(int code, void* arg) override;

    void OnReceive(CDataBlk& blk, const CInetAddr& from) override;
    void OnClose(int error) override;
    void OnRefused() override;

protected:
    int SendFrame(CDataBlk& blk) override;

private:
    CInetAddr m_ServerAddr;
    CInetAddr m_ServerAddrCopy;
    CClientSocketUDP m_Socket;
};

class CUdpReactiveTransCon : public CUdpTransConBase {
public:
    CUdpReactiveTransCon(CTransConUdpAcceptor* acceptor, const CInetAddr& key);
    ~CUdpReactiveTransCon() override;

    int Connect(const char*, uint16_t, void*, int) override { return -1; }
    int Disconnect(int reason) override;
    void OnKeepAliveTimer() override;
    int Close() override;
    int GetOption(int code, void* arg) override;

    // Used by the acceptor.
    void Handle(const CTransConPduUdpBase& head, CDataBlk& blk);
    void DisconnectWith(int reason);
    const CInetAddr& GetKey() const { return m_Key; }

protected:
    int SendFrame(CDataBlk& blk) override;

private:
    void CompleteHandshake();
    void SendHandshake(uint8_t type);
    void StartAnswering();
    bool HalfOpen() const { return m_wState == STATE_NEW || m_wState == STATE_ANSWERING; }

    CInetAddr m_Key;
    CInetAddr m_ReplyCopy;
    CTransConUdpAcceptor* m_pAcceptor;
    // Bytes the peer sent that are not yet answered, while its handshake is open: whoever forges
    // a source address gets back no more than it sent.
    uint32_t m_dwUnanswered = 0;
};

class CTransConUdpAcceptor : public ITransConAcceptor, public IClientSocketUDPSink {
public:
    static constexpr int kBuckets = 2048;
    static constexpr int kBufferSize = CClientSocketUDP::kMaxBuffer;
    // Peers whose handshake is open at once; beyond it the oldest is forgotten.
    static constexpr size_t kMaxHalfOpen = 1024;

    // The transport type is the factory's choice; a UDP acceptor serves every type alike.
    CTransConUdpAcceptor(ITransConAcceptorSink* sink, int /*type*/) : m_pSink(sink), m_Socket(this) {}
    ~CTransConUdpAcceptor() override;
    int Init() { return 0; }

    int Listen(const char* ip, uint16_t port, int tryFollowing) override;
    int StopListen(int reason) override;
    void CloseAll();
    int SendTo(CDataBlk& blk, const CInetAddr& to);
    void DropPeer(const CInetAddr& peer);
    int GetLocalAddr(CInetAddr& addr) const;

    void OnReceive(CDataBlk& blk, const CInetAddr& from) override;
    void OnClose(int error) override;

    // Called by a connection that closes.
    void Detach(CUdpReactiveTransCon* con);
    // Called by a connection whose handshake is over: it no longer counts as half-open.
    void EndHandshake(CUdpReactiveTransCon* con);
    ITransConAcceptorSink* GetSink() const { return m_pSink; }

private:
    CUdpReactiveTransCon* Find(const CInetAddr& key) const;
    static int Bucket(const CInetAddr& key);

    ITransConAcceptorSink* m_pSink;
    CClientSocketUDP m_Socket;
    std::vector<CUdpReactiveTransCon*> m_Table[kBuckets];
    std::deque<CUdpReactiveTransCon*> m_HalfOpen;  // oldest first
    CInetAddr m_LocalAddr;
};
