/*
 * Keeps one state block for each thread that runs networking, reached through a thread-local
 * pointer, and one process-wide registry that links these blocks and counts live objects. AddBlock
 * sets the pointer for the calling thread, and RemoveBlock clears only the caller's, so both
 * belong on the same thread. The list and the counters have a lock each, while a block's contents
 * are used without one by their own thread. Those contents include a receive buffer and spare send
 * storage that are reused between calls. At unload the counters that are not zero go to the debug
 * output.
 */
#include "network/NetworkRegistry.h"

#include <cstdio>
#include <mutex>

#include "network/DataBlk.h"
#include "network/Reactor.h"
#include "platform/dynlib.h"
#include "platform/trace.h"

namespace {

// Indexed by NetworkCounter, so the order must follow that enum. A counter added there without a
// name here would leave a null pointer for the report to print.
const char* const kCounterNames[kCounterCount] = {
    "RawUdpAcceptor",   "UdpAcceptor",     "UdpMediaAcceptor", "RawTcpAcceptor", "TcpAcceptor",
    "TcpMediaAcceptor", "UnknownAcceptor", "RawUdpCon",        "UdpCon",         "UdpMediaCon",
    "RawTcpCon",        "TcpCon",          "TcpMediaCon",      "UnknownCon",     "NetTimer"};

struct Registry {
    std::mutex listLock;
    NetworkThreadBlock* head = nullptr;
    std::mutex counterLock;
    int32_t counters[kCounterCount] = {};
};

// Deleted only by the unload below: under exit() the other threads run on and may still start,
// stop and count.
Registry* g_pRegistry = nullptr;

// Made on first use, which the language keeps to one thread. The copy in g_pRegistry lets the
// unload see whether a registry exists without creating one.
Registry& TheRegistry() {
    static Registry* registry = g_pRegistry = new Registry;
    return *registry;
}

thread_local NetworkThreadBlock* t_pBlock = nullptr;

// The library's unload writes the report. Under FreeLibrary it also frees the blocks still listed
// (their contents are not torn down) and the registry; under exit() they stay, as their threads
// still run. Made before the objects of the library that carries this code, so that it comes after
// their own end.
struct RegistryEnd {
    ~RegistryEnd() {
        if (g_pRegistry == nullptr) {
            return;  // never used
        }
        NetworkRegistry::WriteUnloadReport();
        if (!zplat::LibraryUnloading()) {
            return;
        }
        Registry& r = *g_pRegistry;
        while (NetworkThreadBlock* b = r.head) {
            r.head = b->next;
            delete b;
        }
        t_pBlock = nullptr;
        delete &r;
    }
};
// 101 is the earliest priority open to user code, and what is constructed first is destroyed last.
__attribute__((init_priority(101))) RegistryEnd g_RegistryEnd;

thread_local NetworkClockState t_Clock;

}  // namespace

NetworkThreadBlock::~NetworkThreadBlock() {
    if (m_pReadBlock) {
        m_pReadBlock->Release();
    }
}

// The block keeps its own reference to the buffer it returns; whoever wants the bytes beyond the
// current read must add one. A buffer still shared is given up rather than reset, since the next
// read would overwrite what its holder has.
CDataBlk* NetworkThreadBlock::ReadBlock() {
    if (m_pReadBlock && m_pReadBlock->IsShared()) {
        m_pReadBlock->Release();  // its holder keeps it
        m_pReadBlock = nullptr;
    }
    if (m_pReadBlock) {
        m_pReadBlock->Reset(kRecvBufferSize, 0);
    } else {
        m_pReadBlock = new CDataBlk(kRecvBufferSize, 0);
    }
    return m_pReadBlock;
}

// m_pReactor is set only when the timer was accepted, so a check is scheduled once and a failed
// attempt is repeated at the next use.
void CSpareSends::Used(CReactor* reactor) {
    m_bUsed = true;
    if (!m_pReactor && reactor &&
        reactor->ScheduleTimer(this, nullptr, CTimeValue::FromMilliseconds(kIdleMs), 1) == 0) {
        m_pReactor = reactor;
    }
}

uint32_t CSpareSends::GetStorage() const {
    uint32_t total = 0;
    for (const CMessageBlock& block : m_Blocks) {
        total += block.GetCapacity();
    }
    return total;
}

// Storage is freed only after a full period without use. Used once at 0 s, the check at 10 s
// clears the flag and waits again, and the one at 20 s frees it.
int CSpareSends::OnTimeout(const CTimeValue&, void*) {
    if (m_bUsed) {
        m_bUsed = false;
        m_pReactor->ScheduleTimer(this, nullptr, CTimeValue::FromMilliseconds(kIdleMs), 1);
        return 0;
    }
    for (CMessageBlock& block : m_Blocks) {
        CMessageBlock empty;
        // The old storage moves into the temporary and is released with it at the end of each
        // pass.
        block.Swap(empty);
    }
    // Lets the next call of Used start a new check.
    m_pReactor = nullptr;
    return 0;
}

namespace NetworkRegistry {

NetworkThreadBlock* FindBlock() {
    return t_pBlock;
}

NetworkThreadBlock* AddBlock() {
    Registry& r = TheRegistry();
    auto* block = new NetworkThreadBlock;
    {
        std::lock_guard<std::mutex> lock(r.listLock);
        block->next = r.head;
        if (r.head) {
            r.head->prev = block;
        }
        r.head = block;
    }
    t_pBlock = block;
    return block;
}

// Unlinks under the lock but deletes after it is released. The thread's pointer is cleared first,
// so destructors that ask for the block find none.
void RemoveBlock(NetworkThreadBlock* block) {
    if (!block) {
        return;
    }
    Registry& r = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(r.listLock);
        if (block->prev) {
            block->prev->next = block->next;
        } else if (r.head == block) {
            r.head = block->next;
        }
        if (block->next) {
            block->next->prev = block->prev;
        }
    }
    if (t_pBlock == block) {
        t_pBlock = nullptr;
    }
    delete block;
}

void Count(int index, int delta) {
    if (index < 0 || index >= kCounterCount) {
        return;
    }
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.counterLock);
    r.counters[index] += delta;
}

int GetCount(int index) {
    if (index < 0 || index >= kCounterCount) {
        return 0;
    }
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.counterLock);
    return r.counters[index];
}

NetworkClockState& ThreadClock() {
    return t_Clock;
}

// The lock covers only the copy of each value, not the output. Two TCP connections never released
// give "TcpCon TSLINDEX count=2".
void WriteUnloadReport() {
    Registry& r = TheRegistry();
    for (int i = 0; i < kCounterCount; ++i) {
        int32_t value;
        {
            std::lock_guard<std::mutex> lock(r.counterLock);
            value = r.counters[i];
        }
        if (value != 0) {
            char line[128];
            std::snprintf(line, sizeof(line), "%s TSLINDEX count=%d\n", kCounterNames[i], value);
            OutputDebugStringA(line);
        }
    }
}

}  // namespace NetworkRegistry
