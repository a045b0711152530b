// The counted start and stop of the storage library: apart from the helpers the AVI recorder shares,
// so that what records AVI only does not need the library.
#include <mutex>

#include "media/record/RecordTypes.h"
#include "storage/storvex.h"

namespace RecordMan {

namespace {

std::mutex& ModuleLock() {
    static std::mutex lock;
    return lock;
}
int g_storageCount = 0;

}  // namespace

void InitStorage() {
    std::lock_guard<std::mutex> guard(ModuleLock());
    if (g_storageCount++ == 0)
        QST_InitQSTModule();
}

void UninitStorage() {
    std::lock_guard<std::mutex> guard(ModuleLock());
    if (g_storageCount > 0 && --g_storageCount > 0)
        return;
    QST_UninitQSTModule();
}

void EndStorage() {
    std::lock_guard<std::mutex> guard(ModuleLock());
    if (g_storageCount == 0)
        return;
    g_storageCount = 0;
    QST_UninitQSTModule();
}

int StorageCount() {
    std::lock_guard<std::mutex> guard(ModuleLock());
    return g_storageCount;
}

}  // namespace RecordMan
