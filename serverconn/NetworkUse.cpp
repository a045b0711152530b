/*
 * Keeps a use count per thread id in one mutex-guarded table, and starts or stops networking when
 * a thread's count leaves or returns to zero. NetworkInit and NetworkFini run on the calling
 * thread with the lock held, so they must not call back into the counting functions. The settings
 * functions store nothing: setters answer false and getters 0.
 */
#include "serverconn/NetworkUse.h"

#include <map>
#include <mutex>
#include <thread>

#include "network/NetworkInterface.h"
#include "platform/lasting.h"

namespace ServerConn {
namespace {

struct UseTable {
    std::mutex lock;
    std::map<std::thread::id, uint32_t> counts;
};

// Network threads start and stop here, also while the process exits.
UseTable& Uses() {
    static zplat::Lasting<UseTable> table;
    return *table;
}

}  // namespace

void NetworkThreadAddRef() {
    UseTable& table = Uses();
    std::lock_guard<std::mutex> guard(table.lock);
    // A missing entry starts at 0, so the first call on a thread yields 1.
    if (++table.counts[std::this_thread::get_id()] == 1) {
        NetworkInit();
    }
}

void NetworkThreadRelease() {
    UseTable& table = Uses();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto found = table.counts.find(std::this_thread::get_id());
    if (found == table.counts.end()) {
        return;
    }
    if (--found->second == 0) {
        // Erasing the entry keeps finished threads from piling up in the table, and a later
        // add-ref starts again from 1.
        table.counts.erase(found);
        NetworkFini();
    }
}

bool SetPrintOutput(uint32_t) {
    return false;
}
uint32_t GetPrintOutput() {
    return 0;
}
bool SetPrintType(uint32_t) {
    return false;
}
bool SetPrintContent(uint32_t) {
    return false;
}
bool SetConnectPolicy(uint32_t) {
    return false;
}
uint32_t GetConnectPolicy() {
    return 0;
}
bool SetNetworkHint(uint32_t) {
    return false;
}
uint32_t GetNetworkHint() {
    return 0;
}

}  // namespace ServerConn
