#pragma once
// Per-thread state of the library and the process-wide registry that lists the threads and counts
// live objects. Every entry point finds the calling thread's block here.
#include <cstdint>
#include <vector>

#include "network/EventHandler.h"
#include "network/InetAddr.h"
#include "network/MessageBlock.h"
#include "network/TimeValue.h"

class CDataBlk;

class CReactor;
class CTransConManager;
class INetConnection;
class INetAcceptor;
class INetTimer;
class ITransport;

// Object counters, in the order of the unload report.
enum NetworkCounter {
    kCounterRawUdpAcceptor = 0,
    kCounterUdpAcceptor,
    kCounterUdpMediaAcceptor,
    kCounterRawTcpAcceptor,
    kCounterTcpAcceptor,
    kCounterTcpMediaAcceptor,
    kCounterUnknownAcceptor,
    kCounterRawUdpCon,
    kCounterUdpCon,
    kCounterUdpMediaCon,
    kCounterRawTcpCon,
    kCounterTcpCon,
    kCounterTcpMediaCon,
    kCounterUnknownCon,
    kCounterNetTimer,
    kCounterCount
};

struct NetworkThreadBlock;

// Deletes what the destroy functions parked, from the timer check after the current callback.
class CParkedReaper : public CEventHandlerBase {
public:
    explicit CParkedReaper(NetworkThreadBlock& block) : m_Block(block) {}
    int OnTimeout(const CTimeValue& now, void* arg) override;

private:
    NetworkThreadBlock& m_Block;
};

// Grown storage of TCP send queues, handed between the thread's transports: a queue that drains or
// closes leaves its largest buffers here, and the next burst on any connection of the thread takes
// them back instead of faulting in fresh pages. Storage left unused for a whole period goes back to
// the system; the rest goes with the thread block.
class CSpareSends : public CEventHandlerBase {
public:
    static constexpr int kCount = 24;
    static constexpr uint32_t kIdleMs = 10000;

    CMessageBlock& operator[](int i) { return m_Blocks[i]; }
    // Storage was taken or left: it stays for another period at least.
    void Used(CReactor* reactor);
    // Bytes of storage held.
    uint32_t GetStorage() const;
    // The idle check.
    int OnTimeout(const CTimeValue& now, void* arg) override;

private:
    CMessageBlock m_Blocks[kCount];
    CReactor* m_pReactor = nullptr;  // that runs the idle check, while one is due
    bool m_bUsed = false;
};

struct NetworkThreadBlock {
    static constexpr uint32_t kRecvBufferSize = 65536;

    NetworkThreadBlock() : reaper(*this) {}
    ~NetworkThreadBlock();
    NetworkThreadBlock(const NetworkThreadBlock&) = delete;
    NetworkThreadBlock& operator=(const NetworkThreadBlock&) = delete;

    CReactor* reactor = nullptr;         // owned facade
    CReactor* currentReactor = nullptr;  // what objects made on this thread register with
    int32_t useCount = 1;

    // Released objects wait here until the callbacks that may still be on the stack have returned.
    std::vector<INetConnection*> parkedConnections;
    std::vector<INetAcceptor*> parkedAcceptors;
    std::vector<INetTimer*> parkedTimers;
    std::vector<ITransport*> parkedHttpTransports;  // the tunnel's own deferred slot
    CParkedReaper reaper;

    CTransConManager* transConManager = nullptr;

    // The block a socket of the thread reads into and hands up as it is: a fresh one of
    // kRecvBufferSize bytes unless nobody kept the last one.
    CDataBlk* ReadBlock();
    CInetAddr peerAddr;  // answer of the peer-address option, per thread

    CSpareSends spareSends;

    NetworkThreadBlock* next = nullptr;
    NetworkThreadBlock* prev = nullptr;

private:
    CDataBlk* m_pReadBlock = nullptr;
};

// Tells a socket's read loop that the socket was deleted inside a sink's call: its destructor sets
// the flag the slot points at. A loop nested in a sink's message loop passes the news to the outer one.
class DeletionWatch {
public:
    explicit DeletionWatch(bool*& slot) : m_slot(slot), m_outer(slot) { m_slot = &m_gone; }
    ~DeletionWatch() {
        if (!m_gone) {
            m_slot = m_outer;  // the socket still exists
        } else if (m_outer) {
            *m_outer = true;
        }
    }
    DeletionWatch(const DeletionWatch&) = delete;
    DeletionWatch& operator=(const DeletionWatch&) = delete;

    const bool& Gone() const { return m_gone; }

private:
    bool*& m_slot;
    bool* const m_outer;
    bool m_gone = false;
};

// A disconnected HTTP tunnel waits here, like the released objects, until the callbacks that may
// still be on the stack have returned.
void ParkHttpTransport(ITransport* transport);

namespace NetworkRegistry {
// The calling thread's block, or null before NetworkInit.
NetworkThreadBlock* FindBlock();
NetworkThreadBlock* AddBlock();
void RemoveBlock(NetworkThreadBlock* block);
// Raises or lowers a counter; an index outside the table is ignored.
void Count(int index, int delta);
int GetCount(int index);
// The calling thread's clock anchor.
NetworkClockState& ThreadClock();
// Formats the report of objects still counted, one line per non-zero counter; run at unload.
void WriteUnloadReport();
}  // namespace NetworkRegistry
