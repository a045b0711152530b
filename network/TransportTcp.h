#pragma once
// Non-blocking TCP stream driven by the reactor. Received bytes go up as data blocks; what the
// socket does not take at once waits in a queue of up to 24 blocks, flushed on FD_WRITE and every
// 100 ms while anything is pending.
#include "network/MessageBlock.h"
#include "network/NetworkInterface.h"
#include "network/Socket.h"
#include "network/Transport.h"

class CNetTimer;
struct NetworkThreadBlock;

class CTransportTcp : public CTransportBase, public INetTimerSink {
public:
    static constexpr int kPendingBuffers = 24;
    static constexpr uint32_t kRetryMs = 100;
    static constexpr int kReadsPerTurn = 4;
    // A message the socket did not take is copied into its pending buffer this much at a time, the
    // socket offered what waits between pieces: a large copy would otherwise leave it idle.
    static constexpr uint32_t kCopyPiece = 64 * 1024;
    // SO_SNDBUF and SO_RCVBUF of every connected socket.
    static constexpr int kSocketBufferSize = 65535;

    explicit CTransportTcp(CReactor* reactor);
    ~CTransportTcp() override;

    // ITransport
    int Open(ITransportSink* sink) override;
    int Disconnect(int reason) override;
    void ChangeSink(ITransportSink* sink) override { m_pSink = sink; }
    int SendData(CDataBlk& blk) override { return SendWithBody(blk, nullptr, 0); }
    int SendWithBody(CDataBlk& blk, const uint8_t* body, uint32_t bodyLen) override;
    int IoControl(int code, void* arg) override;

    // CEventHandlerBase
    CM_HANDLE GetHandle() const override { return m_Socket.GetHandle(); }
    int OnInput(CM_HANDLE handle) override;
    int OnOutput(CM_HANDLE handle) override;

    int OnOpen() override;
    int Close(int reason) override;
    int Recv(void* buf, int len);
    int Send(const void* buf, int len);

    // INetTimerSink: the retry timer.
    void OnTimer(int arg, INetTimer* timer) override;

    CSocketTcp& GetSocket() { return m_Socket; }
    // Bytes of memory the pending buffers hold, in use or kept for the next message.
    uint32_t GetPendingStorage() const;

private:
    // A message's bytes in two places, or what is left of them.
    struct Parts {
        const uint8_t* head;
        uint32_t headLen;
        const uint8_t* body;
        uint32_t bodyLen;
        uint32_t Length() const { return headLen + bodyLen; }
        Parts After(uint32_t n) const;
    };
    // Offers parts until the socket refuses or has taken all: the bytes taken, or -1.
    int SendAll(const Parts& parts);

    int Flush();
    // Puts the message, from byte `taken` on, in the empty buffer at `slot` (the first empty place
    // in the order), feeding the socket between pieces.
    void Queue(int slot, const Parts& message, uint32_t taken);
    // Offers the socket the buffers queued ahead of buf, then what buf holds so far; buf stays where
    // it is, as it is still being filled. True when the socket took all of them.
    bool Feed(CMessageBlock* buf);
    // Sends from the first pending buffer; a buffer sent whole moves to the end of the order.
    // Returns what Send returned.
    int SendFirst();
    bool QueueFull() const;
    // The empty buffer for len bytes, swapped into `slot` (the first empty place in the order): the
    // smallest that has the room already, else the largest, so memory once grown is used again;
    // the thread's spare storage is drawn on when none of the transport's own has the room.
    CMessageBlock* EmptyBuffer(int slot, uint32_t len);
    // The queue drained or the transport goes: its grown empty buffers go to the thread's spares,
    // in place of smaller ones.
    void LeaveStorage();
    // Nothing is pending any more: no retries, and the grown buffers are left to the thread.
    void Drained();
    void StartRetry();
    // Up to kReadsPerTurn reads, each handed to the sink; stops once `gone` is set.
    int ReadTurn(NetworkThreadBlock& block, const bool& gone);

    CMessageBlock m_Buffers[kPendingBuffers];
    CMessageBlock* m_Order[kPendingBuffers];
    CNetTimer* m_pRetryTimer;
    bool* m_pGone = nullptr;  // set when deleted during OnInput
    bool m_bRefused = false;  // a message was refused and OnSend has not followed yet
    CSocketTcp m_Socket;
};
