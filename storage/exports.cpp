// The QST_ functions: module start and stop, the create and delete functions of the interface
// objects, and the settings that apply to the whole library.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "storage/aviconverter.h"
#include "storage/comanager.h"
#include "storage/deleter.h"
#include "storage/diskmanager.h"
#include "storage/playback.h"
#include "storage/playbackproc.h"
#include "storage/recorder.h"
#include "storage/search.h"
#include "storage/searchfunc.h"
#include "storage/stat.h"
#include "storage/storvex.h"
#include "storage/timekeys.h"
#include "storage/trace.h"

using namespace Storvex;

namespace {

// Held for the whole of init and uninit, so that changing the count and the building or tearing
// down that follows from it are one step to other threads.
std::mutex g_moduleLock;
// Calls of QST_InitQSTModule not yet matched by QST_UninitQSTModule; it does not go below 0.
int32_t g_moduleCount = 0;

// Load notifications go to the trace hook: standard output belongs to the programs that load us.
__attribute__((constructor)) void OnLoad() {
    Trace("\nprocess attach of dll");
}
__attribute__((destructor)) void OnUnload() {
    Trace("\nprocess detach of dll");
}

// Passed to the ring of each camera in a player, so a player of four cameras asks for 8388608
// bytes in total.
constexpr uint32_t kPlaybackRingBytes = 2097152;

// Roots of a player or converter: none at all (null with count 0), or the valid ones of those
// given; false when roots were given and none is valid.
bool KeepRoots(const wchar_t* const* roots, int32_t count, std::vector<std::wstring>& kept) {
    // With null roots `kept` stays as it came in, empty for both callers, and the task runs
    // without roots. Null with any other count is refused.
    if (roots == nullptr) {
        return count == 0;
    }
    // Packing and unpacking again is what drops the invalid roots. An array with count 0 is
    // refused as well: having no roots must be said with null.
    kept = UnpackRoots(PackRoots(roots, count));
    return count > 0 && !kept.empty();
}

// Used by the delete functions of players, converters, stats and deleters. The id is read through
// the pointer, so the task must still exist. False also when there is no task manager, which is
// looked up and not created here.
bool RemoveTask(CTask* task) {
    CComManager* manager = CComManager::Existing();
    if (task == nullptr || manager == nullptr) {
        return false;
    }
    manager->RemoveTask(task->GetId());
    return true;
}

// Both limits are inclusive: QST_SetAsynTime takes 15 seconds before an event and turns down 16.
constexpr int32_t kMaxPreSeconds = 15;
constexpr int32_t kMaxPostSeconds = 180;

}  // namespace

extern "C" {

// Calls nest: the first one builds the shared objects and later ones just raise the count, so each
// needs its own QST_UninitQSTModule.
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
    // Taken before the count drops. After two inits the first uninit sees 2 and leaves the objects
    // alone; the second sees 1 and tears them down. A call at count 0 also runs the teardown,
    // which is why the manager is checked for null below.
    bool last = g_moduleCount <= 1;
    if (g_moduleCount > 0) {
        --g_moduleCount;
    }
    if (last) {
        // The task manager ends its work and goes first, while the search functions that readers
        // such as CGraber call are still there.
        if (CComManager* manager = CComManager::Existing()) {
            manager->Uninit();
        }
        CComManager::Destroy();
        CSearchFunc::ReleaseInstance();
        CDiskManager::Destroy();
    }
    return true;
}

// Returns null when an argument is unusable or the module is not started. One entry with camera id
// 0 refuses the whole call, whereas players and converters skip such ids.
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
    // Created after the last check, so no early return has anything to free. The task manager gets
    // both halves, and the caller ends the pair through QST_DelIRecord with the returned pointer.
    auto* recorder = new CRecord(sink, entries, count);
    auto* processor = new CRecordProc(entries, count);
    manager->AddTask(kTaskRecord, recorder, processor);
    return recorder;
}

IRecord* QST_CreateIRecord(const QSTCameraEntry* entries, int32_t count, IRecordSink* sink) {
    return QST_CreateIRecordEx(entries, count, sink);
}

// The cast is unchecked: the pointer must come from QST_CreateIRecord or QST_CreateIRecordEx.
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

// Returns null unless at least one nonzero camera id, acceptable roots, a sink and a started
// module are there.
IPlaybackEx* QST_CreateIPlaybackEx(const wchar_t* const* roots, int32_t rootCount, const uint32_t* cameras,
                                   int32_t cameraCount, IPlaybackSink* sink) {
    CComManager* manager = CComManager::Existing();
    if (cameras == nullptr || cameraCount <= 0 || sink == nullptr || manager == nullptr) {
        return nullptr;
    }
    // Zero ids and repeats are dropped and the order of first appearance is kept: {5, 0, 5, 7}
    // becomes {5, 7}. Each camera thus gets one ring.
    std::vector<uint32_t> kept;
    for (int32_t i = 0; i < cameraCount; ++i) {
        if (cameras[i] != 0 && std::find(kept.begin(), kept.end(), cameras[i]) == kept.end()) {
            kept.push_back(cameras[i]);
        }
    }
    std::vector<std::wstring> keptRoots;
    if (kept.empty() || !KeepRoots(roots, rootCount, keptRoots)) {
        return nullptr;
    }
    auto* rings = new CRingBufferManager();
    for (uint32_t camera : kept) {
        auto* ring = new CRingBufferSafe(kPlaybackRingBytes);
        rings->AddBuffer(camera, ring);
        ring->Release();  // the manager holds the only reference
    }
    // Both halves share one ring manager. Its first reference passes to the player, so it must not
    // be released here.
    auto* processor = new CPlaybackProc(keptRoots, kept, rings);
    auto* player = new CPlayback(sink, kept, rings);  // takes over the manager's first reference
    manager->AddTask(kTaskPlayback, player, processor);
    return player;
}

IPlayback* QST_CreateIPlayback(const wchar_t* const* roots, int32_t rootCount, const uint32_t* cameras,
                               int32_t cameraCount, IPlaybackSink* sink) {
    return QST_CreateIPlaybackEx(roots, rootCount, cameras, cameraCount, sink);
}

bool QST_DelIPlayback(IPlayback* player) {
    return player != nullptr && RemoveTask(static_cast<CPlayback*>(player));
}

// The unnamed int32_t between standardAvi and splitMinutes is accepted and ignored. Split and size
// limits are passed on unchecked.
IAVIConverter* QST_CreateCommonAVIConverter(const wchar_t* const* roots, int32_t rootCount,
                                            const wchar_t* destination, const uint32_t* cameras,
                                            const char* const* names, int32_t cameraCount,
                                            IAVIConverterSink* sink, uint8_t standardAvi, int32_t,
                                            int32_t splitMinutes, int32_t maxSizeMB) {
    CComManager* manager = CComManager::Existing();
    if (destination == nullptr || cameras == nullptr || cameraCount <= 0 || sink == nullptr ||
        manager == nullptr) {
        return nullptr;
    }
    // Names are matched by the caller's index, so a skipped zero id does not shift them: cameras
    // {3, 0, 4} with names {"a", "b", "c"} give (3, "a") and (4, "c"). A missing name becomes an
    // empty one. Repeated cameras stay, unlike in a player.
    std::vector<std::pair<uint32_t, std::string>> kept;
    for (int32_t i = 0; i < cameraCount; ++i) {
        if (cameras[i] != 0) {
            const char* name = names != nullptr ? names[i] : nullptr;
            kept.emplace_back(cameras[i], name != nullptr ? name : "");
        }
    }
    std::vector<std::wstring> keptRoots;
    if (kept.empty() || !KeepRoots(roots, rootCount, keptRoots) || !CSearchFunc::IsLocalRoot(destination)) {
        return nullptr;
    }
    ConvertSettings settings;
    settings.destination = destination;
    settings.standard = standardAvi;
    settings.splitMinutes = splitMinutes;
    settings.maxSizeMB = maxSizeMB;
    auto* converter = new CAVIConverter(sink);
    manager->AddTask(kTaskAviConverter, converter,
                     new CAVIConverterProc(keptRoots, kept, std::move(settings)));
    return converter;
}

// The plain form: without a name array each camera's name is empty, standardAvi is 0, and -1 is
// handed on for both the split and the size limit.
IAVIConverter* QST_CreateIAVIConverter(const wchar_t* const* roots, int32_t rootCount,
                                       const wchar_t* destination, const uint32_t* cameras,
                                       int32_t cameraCount, IAVIConverterSink* sink) {
    return QST_CreateCommonAVIConverter(roots, rootCount, destination, cameras, nullptr, cameraCount, sink, 0,
                                        0, -1, -1);
}

bool QST_DelIAVIConverter(IAVIConverter* converter) {
    return converter != nullptr && RemoveTask(static_cast<CAVIConverter*>(converter));
}

IStat* QST_CreateIStat(IStatSink* sink) {
    CComManager* manager = CComManager::Existing();
    if (sink == nullptr || manager == nullptr) {
        return nullptr;
    }
    auto* stat = new CStat(sink);
    manager->AddTask(kTaskStat, stat, new CStatProc());
    return stat;
}

bool QST_DelIStat(IStat* stat) {
    return stat != nullptr && RemoveTask(static_cast<CStat*>(stat));
}

// Refuses camera 0 and a range whose begin is later than its end. Both halves of the task are
// given the same camera and range.
IDeleteEx* QST_CreateIDeleteEx(uint32_t camera, const StorTime* begin, const StorTime* end,
                               IDeleteSink* sink) {
    CComManager* manager = CComManager::Existing();
    if (camera == 0 || begin == nullptr || end == nullptr || sink == nullptr || manager == nullptr ||
        TimeGreater(*begin, *end)) {
        return nullptr;
    }
    auto* deleter = new CDelete(camera, *begin, *end, sink);
    manager->AddTask(kTaskDelete, deleter, new CDeleteProc(camera, *begin, *end));
    return deleter;
}

IDelete* QST_CreateIDelete(uint32_t camera, const StorTime* begin, const StorTime* end, IDeleteSink* sink) {
    return QST_CreateIDeleteEx(camera, begin, end, sink);
}

bool QST_DelIDelete(IDelete* deleter) {
    return deleter != nullptr && RemoveTask(static_cast<CDelete*>(deleter));
}

// Unusable roots are left out one by one without a report. The list is handed over even when
// nothing is left in it. This goes straight to the disk manager and does not ask for a running
// task manager.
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

// Both values are applied together or not at all: 10 and 200 changes nothing, because 200 is over
// the limit for the time after an event. The caller is not told.
void QST_SetAsynTime(int32_t preSeconds, int32_t postSeconds) {
    CComManager* manager = CComManager::Existing();
    if (manager == nullptr || preSeconds < 0 || preSeconds > kMaxPreSeconds || postSeconds < 0 ||
        postSeconds > kMaxPostSeconds) {
        return;
    }
    manager->SetAsynTime(preSeconds, postSeconds);
}

// Zero is a valid size; a negative one leaves the setting as it was.
void QST_SetReserveSize(int32_t megabytes) {
    if (megabytes >= 0) {
        CDiskManager::Instance()->SetReserveSize(megabytes);
    }
}

// Both figures start at 0, which is what a null path or one that is not a local root reports.
// Either output pointer may be null. The values are merely narrowed to 32 bits, so their unit is
// the one GetDiskSpace delivers.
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
    // A count of 0 or less is passed on as null with 0, so the manager never sees a negative count
    // or a stray pointer beside an empty list.
    manager->SetHoliday(count > 0 ? holidays : nullptr, count > 0 ? count : 0);
}

}  // extern "C"
