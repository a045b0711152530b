// The front door: starting and stopping networking on a thread, the factories and the destroy
// functions with deferred deletion.
#include "network/NetMediaCon.h"
#include "network/NetTcpCon.h"
#include "network/NetUdpCon.h"
#include "network/NetUdpFCCon.h"
#include "network/NetTimer.h"
#include "network/NetworkInterface.h"
#include "network/NetworkRegistry.h"
#include "network/Reactor.h"
#include "network/TimerQueue.h"
#include "network/TransConManager.h"
#include "network/Transport.h"

namespace {

// Pause between the reaper's tries while a nested message loop is running. With a zero delay the
// nested loop would keep firing the reaper without a break.
constexpr uint32_t kReaperRetryMs = 12;

// Turns the value of GetType into the index of the counter that NetworkDestroyConnection lowers.
// It must name the counter the factory raised, or both counts stay off for good: kind 2 gives
// kCounterUdpCon, which CreateUdpCon raises.
int ConnectionCounter(int kind) {
    switch (kind) {
        case NET_CON_RAW_UDP:
            return kCounterRawUdpCon;
        case NET_CON_UDP:
            return kCounterUdpCon;
        case NET_CON_UDP_MEDIA:
            return kCounterUdpMediaCon;
        case NET_CON_RAW_TCP:
            return kCounterRawTcpCon;
        case NET_CON_TCP:
            return kCounterTcpCon;
        case NET_CON_TCP_MEDIA:
            return kCounterTcpMediaCon;
        default:
            return kCounterUnknownCon;
    }
}

// The same mapping for acceptors, used by NetworkDestroyAcceptor. A new acceptor kind needs a case
// here as well as a counter, or its release is booked on the unknown counter.
int AcceptorCounter(int kind) {
    switch (kind) {
        case NET_APT_RAW_UDP:
            return kCounterRawUdpAcceptor;
        case NET_APT_UDP:
            return kCounterUdpAcceptor;
        case NET_APT_UDP_MEDIA:
            return kCounterUdpMediaAcceptor;
        case NET_APT_RAW_TCP:
            return kCounterRawTcpAcceptor;
        case NET_APT_TCP:
            return kCounterTcpAcceptor;
        case NET_APT_TCP_MEDIA:
            return kCounterTcpMediaAcceptor;
        default:
            return kCounterUnknownAcceptor;
    }
}

// Deletes in rounds until a round finds all four lists empty. If a connection's destructor parks a
// tunnel, round 0 deletes the connection, round 1 the tunnel, and round 2 finds nothing and
// returns. The limit of 16 ends a chain in which destructors keep parking more; what is left then
// stays in the lists.
void DeleteParked(NetworkThreadBlock& block) {
    // Swap first: a destructor may release further objects into the lists.
    for (int round = 0; round < 16; ++round) {
        std::vector<INetConnection*> cons;
        std::vector<INetAcceptor*> apts;
        std::vector<INetTimer*> timers;
        std::vector<ITransport*> tunnels;
        cons.swap(block.parkedConnections);
        apts.swap(block.parkedAcceptors);
        timers.swap(block.parkedTimers);
        tunnels.swap(block.parkedHttpTransports);
        if (cons.empty() && apts.empty() && timers.empty() && tunnels.empty()) {
            return;
        }
        for (INetConnection* c : cons) {
            delete c;
        }
        for (INetAcceptor* a : apts) {
            delete a;
        }
        for (INetTimer* t : timers) {
            delete t;
        }
        for (ITransport* t : tunnels) {
            delete t;
        }
    }
}

// Parking happens inside callbacks that may still be on the stack: the objects are deleted from the
// reactor's next timer check, once those callbacks have returned.
void ScheduleReaper(NetworkThreadBlock& block) {
    // Without a reactor no timer can be set, and the objects just wait in their lists.
    if (block.reactor) {
        block.reactor->ScheduleTimer(&block.reaper, nullptr, CTimeValue::s_tvZero, 1);
    }
}

// Raises the counter and hands the same pointer back, so a factory can do both in its return
// statement. The matching decrement is in the destroy functions, not in the destructors: the
// counters show objects nobody has released yet, and a parked object no longer counts.
template <typename T>
T* Counted(T* object, int counter) {
    NetworkRegistry::Count(counter, 1);
    return object;
}

}  // namespace

// Takes ownership of the transport. Tunnels have no counter, so parking one leaves the registry's
// counts alone.
void ParkHttpTransport(ITransport* transport) {
    NetworkThreadBlock* block = NetworkRegistry::FindBlock();
    if (!block) {
        delete transport;  // networking is not running here, so none of its callbacks is on the stack
        return;
    }
    block->parkedHttpTransports.push_back(transport);
    ScheduleReaper(*block);
}

// A depth of 1 is the dispatch that runs this timeout itself; anything above means an outer
// callback has not returned. The reaper then sets itself again every kReaperRetryMs until the
// depth is back to 1, and the lists stay untouched meanwhile.
int CParkedReaper::OnTimeout(const CTimeValue&, void*) {
    // Inside a message loop that a callback runs, that callback's object is still on the stack
    // below us: wait for the outermost dispatch.
    if (m_Block.reactor && m_Block.reactor->GetDispatchDepth() > 1) {
        m_Block.reactor->ScheduleTimer(this, nullptr, CTimeValue::FromMilliseconds(kReaperRetryMs), 1);
        return 0;
    }
    DeleteParked(m_Block);
    return 0;
}

extern "C" {

// Starts are counted per thread. A new block begins with a use count of 1 and each further call
// adds one, so two calls need two calls of NetworkFini. If Open fails the block stays registered,
// and NetworkFini is still needed to remove it.
int NetworkInit() {
    if (NetworkThreadBlock* block = NetworkRegistry::FindBlock()) {
        ++block->useCount;
        return 1;
    }
    // The block comes first, because FindBlock has to return it to whatever the steps below set
    // up.
    NetworkThreadBlock* block = NetworkRegistry::AddBlock();
    CTransConManager::Instance();
    block->reactor = new CReactor;
    CReactor::SetInstance(block->reactor);
    return block->reactor->Open();
}

// Only the call that brings the use count to 0 tears down. The parked objects go while the reactor
// still exists, since their destructors may use it; the reactor goes next and the block, which
// holds the timer handlers, last. The lists are emptied here without the reaper's depth check, so
// the last call belongs outside any callback of a parked object.
void NetworkFini() {
    NetworkThreadBlock* block = NetworkRegistry::FindBlock();
    if (!block) {
        return;
    }
    if (block->useCount > 0) {
        --block->useCount;
    }
    if (block->useCount > 0) {
        return;
    }
    CTransConManager::DestroyInstance();
    if (block->reactor) {
        // The reaper is a member of the block, so its timer must not outlive it. Its work is done
        // directly by the next step.
        block->reactor->CancelTimer(&block->reaper);
    }
    DeleteParked(*block);
    if (block->reactor) {
        // Deletions that were waiting for the next timer check run now, or they would be lost.
        if (CTimerQueueOrderedList* queue = block->reactor->GetTimerQueue()) {
            queue->RunDeferred();
        }
        block->reactor->CancelTimer(&block->spareSends);  // the transports that leave storage are gone
        block->reactor->StopEventLoop();
        block->reactor->Close();
        delete block->reactor;
        block->reactor = nullptr;
        block->currentReactor = nullptr;
    }
    NetworkRegistry::RemoveBlock(block);
}

// Returns only after the loop has ended. The result 0 also covers a thread where networking was
// not started; -1 means the reactor has no implementation to run.
int NetworkRunEventLoop() {
    NetworkThreadBlock* block = NetworkRegistry::FindBlock();
    if (!block || !block->reactor) {
        return 0;
    }
    if (!block->reactor->HasImplementation()) {
        return -1;
    }
    block->reactor->RunEventLoop();
    return 0;
}

// Must run on a thread with a block, normally the one that made the object: elsewhere it returns
// without lowering the count or deleting. Disconnect runs while the sink is still set, and
// ResetSink then cuts it off, so the caller may delete the sink afterwards. Call it once per
// object, as a second call would park the same pointer again.
void NetworkDestroyConnection(INetConnection* con) {
    NetworkThreadBlock* block = NetworkRegistry::FindBlock();
    if (!con || !block) {
        return;
    }
    NetworkRegistry::Count(ConnectionCounter(con->GetType()), -1);
    con->Disconnect(0);
    if (auto* base = dynamic_cast<INetConnectionBase*>(con)) {
        base->ResetSink();
    }
    block->parkedConnections.push_back(con);
    ScheduleReaper(*block);
}

// Close runs at once and only the deletion waits, so an acceptor may be released from inside its
// own OnAccept.
void NetworkDestroyAcceptor(INetAcceptor* acceptor) {
    NetworkThreadBlock* block = NetworkRegistry::FindBlock();
    if (!acceptor || !block) {
        return;
    }
    NetworkRegistry::Count(AcceptorCounter(acceptor->GetType()), -1);
    acceptor->Close();
    if (auto* base = dynamic_cast<INetAcceptorBase*>(acceptor)) {
        base->ResetSink();
    }
    block->parkedAcceptors.push_back(acceptor);
    ScheduleReaper(*block);
}

// A sink may release its timer from within OnTimer: the timer is cancelled now, but its memory
// stays valid until that callback has returned.
void NetworkDestroyTimer(INetTimer* timer) {
    NetworkThreadBlock* block = NetworkRegistry::FindBlock();
    if (!timer || !block) {
        return;
    }
    NetworkRegistry::Count(kCounterNetTimer, -1);
    timer->Cancel();
    if (auto* base = dynamic_cast<INetTimerBase*>(timer)) {
        base->ResetSink();
    }
    block->parkedTimers.push_back(timer);
    ScheduleReaper(*block);
}

// Like the other factories, it gives null for a null sink or on a thread without networking, and
// nothing is counted then. The timer does not run until Schedule is called.
INetTimer* CreateNetTimer(INetTimerSink* sink) {
    if (!sink || !NetworkRegistry::FindBlock()) {
        return nullptr;
    }
    return Counted(new CNetTimer(sink), kCounterNetTimer);
}

INetConnection* CreateTcpCon(INetConnectionSink* sink) {
    if (!sink || !NetworkRegistry::FindBlock()) {
        return nullptr;
    }
    return Counted(new CNetTcpConnection(sink, 0), kCounterTcpCon);
}

INetConnection* CreateRawTcpCon(INetConnectionSink* sink) {
    if (!sink || !NetworkRegistry::FindBlock()) {
        return nullptr;
    }
    return Counted(new CNetRawTcpConnection(sink), kCounterRawTcpCon);
}

INetAcceptor* CreateRawTcpAcceptor(INetAcceptorSink* sink) {
    if (!sink || !NetworkRegistry::FindBlock()) {
        return nullptr;
    }
    return Counted(new CNetRawTcpAcceptor(sink), kCounterRawTcpAcceptor);
}

INetAcceptor* CreateTcpAcceptor(INetAcceptorSink* sink) {
    if (!sink || !NetworkRegistry::FindBlock()) {
        return nullptr;
    }
    return Counted(new CNetTcpAcceptor(sink, 0), kCounterTcpAcceptor);
}

// The two objects need each other: the jitter buffer takes the inner connection in its
// constructor, and the inner one reports to the jitter buffer. So the inner one starts without a
// sink and gets it once the jitter buffer exists. Only the outer object is counted and returned.
INetConnection* CreateTcpMediaCon(INetConnectionSink* sink) {
    if (!sink || !NetworkRegistry::FindBlock()) {
        return nullptr;
    }
    auto* inner = new CNetTcpConnection(static_cast<INetConnectionSink*>(nullptr), 1);
    auto* jitter = new CNetJitterBufferCon(sink, inner);
    inner->SetSink(jitter);
    return Counted(jitter, kCounterTcpMediaCon);
}

INetAcceptor* CreateTcpMediaAcceptor(INetAcceptorSink* sink) {
    if (!sink || !NetworkRegistry::FindBlock()) {
        return nullptr;
    }
    return Counted(new CNetTcpMeidaApt(sink), kCounterTcpMediaAcceptor);
}

// Builds three layers: the UDP connection, the paced sender and receiver above it, and the jitter
// buffer on top. Received data climbs through them in that order to the caller's sink. Only the
// jitter buffer is counted, and it is what the caller must release.
INetConnection* CreateUdpMediaCon(INetConnectionSink* sink, INetAcceptor* acceptor) {
    if (!sink || !NetworkRegistry::FindBlock()) {
        return nullptr;
    }
    CNetUdpConnection* udp = nullptr;
    if (acceptor) {
        // Both the class and the reported kind must match. The check comes before the first
        // allocation, so a refusal leaves nothing to free.
        auto* media = dynamic_cast<CNetUdpFCApt*>(acceptor);
        if (!media || acceptor->GetType() != NET_APT_UDP_MEDIA) {
            return nullptr;
        }
        udp = new CNetUdpConnection(nullptr, media->GetUdpAcceptor());
    } else {
        udp = new CNetUdpConnection(static_cast<INetConnectionSink*>(nullptr));
    }
    // From here fcCon owns udp and is its sink.
    auto* fcCon = new CNetUdpFCCon(udp);
    auto* jitter = new CNetJitterBufferCon(sink, fcCon);
    fcCon->SetSink(jitter);
    return Counted(jitter, kCounterUdpMediaCon);
}

INetAcceptor* CreateUdpMediaAcceptor(INetAcceptorSink* sink) {
    if (!sink || !NetworkRegistry::FindBlock()) {
        return nullptr;
    }
    return Counted(new CNetUdpFCApt(sink), kCounterUdpMediaAcceptor);
}

INetConnection* CreateUdpCon(INetConnectionSink* sink) {
    if (!sink || !NetworkRegistry::FindBlock()) {
        return nullptr;
    }
    return Counted(new CNetUdpConnection(sink), kCounterUdpCon);
}

INetConnection* CreateRawUdpCon(INetConnectionSink* sink, uint32_t localIp, uint16_t localPort) {
    if (!sink || !NetworkRegistry::FindBlock()) {
        return nullptr;
    }
    return Counted(new CNetRawUdpConnection(sink, localIp, localPort), kCounterRawUdpCon);
}

// An acceptor made here cannot be passed to CreateUdpMediaCon, which accepts only those of
// CreateUdpMediaAcceptor.
INetAcceptor* CreateUdpAcceptor(INetAcceptorSink* sink) {
    if (!sink || !NetworkRegistry::FindBlock()) {
        return nullptr;
    }
    return Counted(new CNetUdpAcceptor(sink, 0), kCounterUdpAcceptor);
}

}  // extern "C"
