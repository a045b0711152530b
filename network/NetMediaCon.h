#pragma once
// The outer layer of every media connection: stamps outgoing media with the sender's clock and, on
// the receiving side, holds video and audio in two queues and releases them paced by their stamps,
// so network bursts are smoothed, a backlog plays out slightly faster and audio follows the video.
// Also the TCP media acceptor, which wraps every accepted framed TCP connection in such a buffer.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "network/NetworkInterface.h"

class CNetTimer;
class CNetTcpAcceptor;

class CNetJitterBufferCon : public INetConnectionBase, public INetConnectionSink, public INetTimerSink {
public:
    static constexpr uint32_t kTickMs = 20;
    static constexpr int kStampLen = 6;  // seconds (32 bits) and milliseconds (16 bits)

    // Takes ownership of inner; the caller makes this object the inner connection's sink.
    CNetJitterBufferCon(INetConnectionSink* sink, INetConnection* inner);
    ~CNetJitterBufferCon() override;

    int Connect(uint32_t ip, uint16_t port, int connectType, intptr_t extra) override;
    void Disconnect(int reason) override;
    void SetSink(INetConnectionSink* sink) override { m_pSink = sink; }
    int SendData(const uint8_t* data, int len) override;
    int SendReliable(const uint8_t* data, int len) override;
    int SendMediaData(const uint8_t* head, int headLen, const uint8_t* body, int bodyLen, int mediaKind,
                      int frameClass, int frameNo) override;
    int SendTo(const uint8_t* data, int len, uint32_t ip, uint16_t port) override;
    int SetOption(int code, void* value) override;
    int GetOption(int code, void* value) override;
    int GetType() override;
    void ResetSink() override { m_pSink = nullptr; }

    // INetConnectionSink of the inner connection
    void OnConnect(int result, INetConnection* con) override;
    void OnDisconnect(int reason, INetConnection* con) override;
    void OnReceive(const uint8_t* data, int len, INetConnection* con) override;
    void OnSend(INetConnection* con) override;
    int OnReceiveReliable(const uint8_t* data, int len, INetConnection* con) override;

    // INetTimerSink: the delay query and a release step.
    void OnTimer(int arg, INetTimer* timer) override;

    INetConnection* GetInner() { return m_pInner; }
    // Bytes of storage the copies of held media and the spare keep.
    size_t GetHeldStorage() const;

private:
    struct Stamp {
        uint32_t sec = 0;
        uint16_t ms = 0;
    };
    struct Item {
        // While the call that brought the media runs, the payload stays in the caller's buffer
        // (`borrowed`); what is still held when that call returns is copied into `payload`.
        const uint8_t* borrowed = nullptr;
        size_t borrowedLength = 0;
        std::vector<uint8_t> payload;
        Stamp stamp;
        uint32_t arrival = 0;
        uint32_t interval = 0;
    };
    struct Queue {
        std::deque<Item> items;
        uint32_t duration = 0;     // sum of the items' intervals, ms
        uint32_t lastRelease = 0;  // timeGetTime of the last release; 0 never
        Stamp lastStamp;           // of the last released item
        int32_t credit = 0;
        size_t bytes = 0;      // payload held
        bool started = false;  // video only
    };

    void Reset();
    // Runs the tick only while it has work: the delay query or media waiting in a queue.
    void PaceTick();
    void Enqueue(Queue& q, const uint8_t* p, int len);
    // Copies what the queues still hold of the caller's buffer before that buffer goes back.
    void KeepBorrowed();
    void ReleaseStep();
    void ReleaseWaiting();
    void ReleaseVideo(uint32_t now);
    void ReleaseAudio(uint32_t now);
    // Holds so much that it lets go at once.
    static bool Overfull(const Queue& q);
    // again: a further head in the same release step.
    bool VideoMayRelease(uint32_t now, bool again);
    bool AudioMayRelease(uint32_t now);
    void ReleaseHead(Queue& q, uint32_t now);
    int SpeedUpFactor() const;

    INetConnectionSink* m_pSink;
    INetConnection* m_pInner;
    CNetTimer* m_pTimer;
    Queue m_Audio;
    Queue m_Video;
    // The storage of the last copied payload released, for the next item that must be copied
    // when it is not far larger than that item.
    std::vector<uint8_t> m_spare;
    int m_bDelayKnown = 0;
    int m_nPlayMode = 1;
    int m_bAudioOwnClock = 0;
    bool m_bTicking = false;
};

// Kind 134: a framed TCP acceptor in media mode whose connections come wrapped in jitter buffers.
class CNetTcpMeidaApt : public INetAcceptorBase, public INetAcceptorSink {
public:
    explicit CNetTcpMeidaApt(INetAcceptorSink* sink);
    ~CNetTcpMeidaApt() override;

    int Open(uint16_t port, uint32_t ip) override;
    int Close() override;
    int GetType() override { return NET_APT_TCP_MEDIA; }
    void ResetSink() override { m_pSink = nullptr; }

    int OnAccept(INetConnection* con, INetAcceptor* acceptor) override;

private:
    INetAcceptorSink* m_pSink;
    CNetTcpAcceptor* m_pAcceptor;
};
