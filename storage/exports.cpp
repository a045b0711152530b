// The QST_ functions: module start and stop, the create and delete functions of the recorder and
// the searcher, and the settings that apply to the whole library.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "storage/comanager.h"
#include "storage/diskmanager.h"
#include "storage/recorder.h"
#include "storage/search.h"
#include "storage/searchfunc.h"
#include "storage/storvex.h"
#include "storage/trace.h"

using namespace Storvex;

namespace {

std::mutex g_moduleLock;
int32_t g_moduleCount = 0;

// Load notifications go to the trace hook: standard output belongs to the programs that load us.
__attribute__((constructor)) void OnLoad() {
    Trace("\nprocess attach of dll");
}
__attribute__((destructor)) void OnUnload() {
    Trace("\nprocess detach of dll");
}

constexpr int32_t kMaxPreSeconds = 15;
constexpr int32_t kMaxPostSeconds = 180;

}  // namespace

extern "C" {

bool QST_InitQSTModule() {
    std::lock_guard<std::mutex> guard(g_moduleLock);
    if (++g_moduleCount == 1) {
        CComManager::Instance()->Init();
        CSearchFunc::GetInstance();
        CDiskManager::Instance();
    }
    return true;
}

bool QST_UninitQSTModule() {
    std::lock_guard<std::mutex> guard(g_moduleLock);
    bool last = g_moduleCount <= 1;
    if (g_moduleCount > 0) {
        --g_moduleCount;
    }
    if (last) {
        if (CComManager* manager = CComManager::Existing()) {
            manager->Uninit();
        }
        CComManager::Destroy();
        CSearchFunc::ReleaseInstance();
        CDiskManager::Destroy();
    }
    return true;
}

IRecordEx* QST_CreateIRecordEx(const QSTCameraEntry* entries, int32_t count, IRecordSink* sink) {
    CComManager* manager = CComManager::Existing();
    if (entries == nullptr || sink == nullptr || count <= 0 || manager == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i].cameraId == 0) {
            return nullptr;
        }
    }
    auto* recorder = new CRecord(sink, entries, count);
    auto* processor = new CRecordProc(entries, count);
    manager->AddTask(kTaskRecord, recorder, processor);
    return recorder;
}

IRecord* QST_CreateIRecord(const QSTCameraEntry* entries, int32_t count, IRecordSink* sink) {
    return QST_CreateIRecordEx(entries, count, sink);
}

bool QST_DelIRecord(IRecord* recorder) {
    CComManager* manager = CComManager::Existing();
    if (recorder == nullptr || manager == nullptr) {
        return false;
    }
    manager->RemoveTask(static_cast<CRecord*>(recorder)->GetId());
    return true;
}

ISearch* QST_CreateISearch(ISearchSink* sink) {
    CComManager* manager = CComManager::Existing();
    if (sink == nullptr || manager == nullptr) {
        return nullptr;
    }
    auto* searcher = new CSearch(sink);
    manager->AddTask(kTaskSearch, searcher, new CSearchProc());
    return searcher;
}

bool QST_DelISearch(ISearch* searcher) {
    CComManager* manager = CComManager::Existing();
    if (searcher == nullptr || manager == nullptr) {
        return false;
    }
    manager->RemoveTask(static_cast<CSearch*>(searcher)->GetId());
    return true;
}

void QST_SetManagePath(const wchar_t* const* roots, int32_t count) {
    std::vector<std::wstring> kept;
    for (int32_t i = 0; roots != nullptr && i < count; ++i) {
        if (roots[i] == nullptr || !CSearchFunc::IsLocalRoot(roots[i])) {
            continue;
        }
        std::wstring root = roots[i];
        // Store paths are formed as root + "XBRQ...": a root ends with its separator.
        if (root.back() != L'/') {
            root += L'/';
        }
        kept.push_back(root);
    }
    CDiskManager::Instance()->SetManagePath(kept);
}

void QST_SetAsynTime(int32_t preSeconds, int32_t postSeconds) {
    CComManager* manager = CComManager::Existing();
    if (manager == nullptr || preSeconds < 0 || preSeconds > kMaxPreSeconds || postSeconds < 0 ||
        postSeconds > kMaxPostSeconds) {
        return;
    }
    manager->SetAsynTime(preSeconds, postSeconds);
}

void QST_SetReserveSize(int32_t megabytes) {
    if (megabytes >= 0) {
        CDiskManager::Instance()->SetReserveSize(megabytes);
    }
}

void QST_DiskState(const wchar_t* path, uint32_t* freeMB, uint32_t* totalMB) {
    uint64_t freeSpace = 0;
    uint64_t totalSpace = 0;
    if (path != nullptr && CSearchFunc::IsLocalRoot(path)) {
        CSearchFunc::GetDiskSpace(path, freeSpace, totalSpace);
    }
    if (freeMB != nullptr) {
        *freeMB = static_cast<uint32_t>(freeSpace);
    }
    if (totalMB != nullptr) {
        *totalMB = static_cast<uint32_t>(totalSpace);
    }
}

void QST_AppCamsForSpaceAjust() {}

void QST_DelCamsForSpaceAjust() {}

void QST_SetHoliday(const uint16_t* holidays, int32_t count) {
    CComManager* manager = CComManager::Existing();
    if (manager == nullptr || (count > 0 && holidays == nullptr)) {
        return;
    }
    manager->SetHoliday(count > 0 ? holidays : nullptr, count > 0 ? count : 0);
}

}  // extern "C"
