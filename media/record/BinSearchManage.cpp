/*
 * Turns search and delete requests into calls on the storage library, and turns the library's
 * packed little-endian answers into events for the registered sinks. SetSearchPath must succeed
 * first: it creates the searcher and keeps the accepted folders, and without them searches and
 * deletions return false. An answer enters through the overload that takes the library's object,
 * is checked and decoded there, and leaves through the overload of the same name that calls
 * Notify. Camera answers also fill the name table that GetCameraName reads. Each deletion runs on
 * its own library object, listed until its final report or until Cancel.
 */
#include "media/record/BinSearchManage.h"

#include <cstring>
#include <new>

#include "base/TextConv.h"
#include "platform/byteorder.h"

namespace RecordMan {

namespace {

// Binds a sink method at compile time, so each raising method below names only the method and its
// arguments.
template <auto Method, class... Args>
using SearchEvent = zelk::COperator<IBinSearchManageSink, Method, Args...>;

// The one code sinks get for a failed search; the library's own status is not read.
constexpr int kSearchErrorCode = 17;
// A 4-byte camera number followed by a name field of 40 bytes.
constexpr size_t kCameraEntryBytes = 44;
// A 4-byte camera number followed by two 8-byte times, at offsets 4 and 12.
constexpr size_t kTimeEntryBytes = 20;
constexpr uint32_t kLastMinuteSeconds = 59;
constexpr int32_t kLastMinuteExtra = 999999;

// The high half is widened before the shift, so its bits are kept: the words 1 and 1 give
// 4294967297.
int64_t LoadLE64(const uint8_t* p) {
    return static_cast<int64_t>(zplat::LoadLE32(p) | static_cast<uint64_t>(zplat::LoadLE32(p + 4)) << 32);
}

}  // namespace

IBinSearchManage* CreateBinSearchManage() {
    return new (std::nothrow) CBinSearchManage();
}

// The interface has no virtual destructor, so the object is deleted through its concrete class.
// Null, or another implementation of the interface, gives false and is left alone.
bool ReleaseBinSearchManage(IBinSearchManage* manage) {
    auto* own = dynamic_cast<CBinSearchManage*>(manage);
    if (own == nullptr)
        return false;
    delete own;
    return true;
}

CBinSearchManage::CBinSearchManage() {
    InitStorage();
}

// The searcher and the deleters are released before the storage start made in the constructor is
// given back.
CBinSearchManage::~CBinSearchManage() {
    Cancel();
    UninitStorage();
}

// Returns to the state before SetSearchPath. Deletions still listed are released too, so setting a
// new path also drops them. The null searcher is what makes later requests return false.
void CBinSearchManage::Cancel() {
    m_folders.clear();
    m_names.clear();
    for (auto& [deleter, camera] : m_deleters)
        QST_DelIDelete(deleter);
    m_deleters.clear();
    if (m_searcher != nullptr) {
        QST_DelISearch(m_searcher);
        m_searcher = nullptr;
    }
}

bool CBinSearchManage::Register(IBinSearchManageSink* sink) {
    return zelk::IZelkObservable<IBinSearchManageSink>::Register(sink);
}

bool CBinSearchManage::Unregister(IBinSearchManageSink* sink) {
    return zelk::IZelkObservable<IBinSearchManageSink>::Unregister(sink);
}

bool CBinSearchManage::SetSearchPath(const wchar_t* const* folders, int count) {
    Cancel();
    m_searcher = QST_CreateISearch(this);
    if (m_searcher == nullptr)
        return false;
    // A folder the library would cut would name another one: MakeStorageRoot leaves it out.
    std::vector<std::wstring> kept = MakeStorageRoots(folders, count);
    if (!kept.empty()) {
        // Built from the strings in kept, so it lives in its own block and is gone before kept is
        // moved away.
        const RootArray roots(kept);
        if (!m_searcher->SetSearchPath(roots.Data(), roots.Count()))
            kept.clear();
    }
    m_folders = std::move(kept);
    // Reached both when no folder was usable and when the library refused them. Either way the
    // searcher goes, so a searcher exists exactly when m_folders is not empty.
    if (m_folders.empty()) {
        QST_DelISearch(m_searcher);
        m_searcher = nullptr;
        return false;
    }
    return true;
}

bool CBinSearchManage::SearchCamera() {
    if (m_searcher == nullptr)
        return false;
    // Old names go at once: until the answer refills the table, GetCameraName gives an empty
    // string.
    m_names.clear();
    return m_searcher->SearchCamera();
}

bool CBinSearchManage::SearchTime(uint32_t camera) {
    // The library takes a list of cameras here; a list of one is passed. Camera 0 is refused, just
    // as answers for camera 0 are dropped below.
    return m_searcher != nullptr && camera != 0 && m_searcher->SearchTime(&camera, 1);
}

bool CBinSearchManage::SearchDay(uint32_t camera) {
    return m_searcher != nullptr && camera != 0 && m_searcher->SearchDay(camera);
}

bool CBinSearchManage::SearchHour(uint32_t camera, uint32_t day) {
    return m_searcher != nullptr && camera != 0 && m_searcher->SearchHour(camera, day, 1);
}

bool CBinSearchManage::SearchMinu(uint32_t camera, uint32_t day, int hour) {
    return m_searcher != nullptr && camera != 0 && hour >= 0 && hour <= 23 &&
           m_searcher->SearchMinu(camera, day, hour, 1);
}

bool CBinSearchManage::SearchSize(uint32_t camera, uint32_t day) {
    return m_searcher != nullptr && camera != 0 && m_searcher->SearchSize(camera, day);
}

// Never null: an unknown camera gives the empty string. The pointer to a known name lasts only
// until the table is cleared by a camera search, its answer or a new search path.
const wchar_t* CBinSearchManage::GetCameraName(uint32_t camera) {
    auto it = m_names.find(camera);
    return it == m_names.end() ? m_empty.c_str() : it->second.c_str();
}

// True means only that the deletion has started; its outcome arrives through OnDeleterError.
// Missing or unconvertible times and a range that is out of order are refused before a library
// object is made.
bool CBinSearchManage::DeleteRecords(uint32_t camera, const TimeValue* from, const TimeValue* to) {
    uint32_t fromSeconds = 0, toSeconds = 0;
    if (m_searcher == nullptr || camera == 0 || from == nullptr || to == nullptr ||
        !TimeValueSeconds(*from, fromSeconds) || !TimeValueSeconds(*to, toSeconds) ||
        !IsOrderedRange(fromSeconds, from->extra, toSeconds, to->extra))
        return false;
    const StorTime begin{static_cast<int32_t>(fromSeconds), from->extra};
    const StorTime end{static_cast<int32_t>(toSeconds), to->extra};
    IDeleteEx* deleter = QST_CreateIDeleteEx(camera, &begin, &end, this);
    if (deleter == nullptr)
        return false;
    // Deletes below the same folders that are searched.
    const RootArray roots(m_folders);
    if (!deleter->SetDeletePath(roots.Data(), roots.Count()) || !deleter->Start()) {
        // Not yet in m_deleters, so Cancel would not find it: it has to be released here.
        QST_DelIDelete(deleter);
        return false;
    }
    m_deleters[deleter] = camera;
    return true;
}

void CBinSearchManage::OnSearchCamera(const uint32_t* cameras, int count) {
    Notify(SearchEvent<&IBinSearchManageSink::OnSearchCamera, const uint32_t*, int>(cameras, count));
}

void CBinSearchManage::OnSearchTime(uint32_t camera, const TimeValue* start, const TimeValue* end) {
    Notify(SearchEvent<&IBinSearchManageSink::OnSearchTime, uint32_t, const TimeValue*, const TimeValue*>(
        camera, start, end));
}

void CBinSearchManage::OnSearchDay(uint32_t camera, const uint32_t* days, int count) {
    Notify(
        SearchEvent<&IBinSearchManageSink::OnSearchDay, uint32_t, const uint32_t*, int>(camera, days, count));
}

void CBinSearchManage::OnSearchHour(uint32_t camera, uint32_t day, const uint8_t* hours) {
    Notify(SearchEvent<&IBinSearchManageSink::OnSearchHour, uint32_t, uint32_t, const uint8_t*>(camera, day,
                                                                                                hours));
}

void CBinSearchManage::OnSearchMinu(uint32_t camera, uint32_t day, int hour, const uint8_t* minutes) {
    Notify(SearchEvent<&IBinSearchManageSink::OnSearchMinu, uint32_t, uint32_t, int, const uint8_t*>(
        camera, day, hour, minutes));
}

void CBinSearchManage::OnSearchSize(uint32_t camera, uint32_t day, uint32_t size) {
    Notify(SearchEvent<&IBinSearchManageSink::OnSearchSize, uint32_t, uint32_t, uint32_t>(camera, day, size));
}

void CBinSearchManage::OnSearchError(int code) {
    Notify(SearchEvent<&IBinSearchManageSink::OnSearchError, int>(code));
}

void CBinSearchManage::OnDeleterError(uint32_t camera, int code) {
    Notify(SearchEvent<&IBinSearchManageSink::OnDeleterError, uint32_t, int>(camera, code));
}

// The answer is a count, then entries of 44 bytes from offset 4, so entry 2 starts at 92. The
// names are stored before the event is raised, so a sink can call GetCameraName from inside it. A
// camera listed twice is reported once, with its last name, and the numbers go out in ascending
// order. An empty answer is still reported, as null and 0.
void CBinSearchManage::OnSearchCamera(ISearch*, const uint8_t* result) {
    if (result == nullptr)
        return;
    m_names.clear();
    const uint32_t count = zplat::LoadLE32(result);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = result + 4 + i * kCameraEntryBytes;
        const uint32_t camera = zplat::LoadLE32(entry);
        if (camera == 0)
            continue;
        const char* name = reinterpret_cast<const char*>(entry + 4);
        // A name may fill its 40 bytes without a terminator, so its length is bounded by the
        // field.
        m_names[camera] = Utf8ToWide(std::string(name, strnlen(name, 40)));
    }
    std::vector<uint32_t> keys;
    for (const auto& [camera, name] : m_names)
        keys.push_back(camera);
    OnSearchCamera(keys.empty() ? nullptr : keys.data(), static_cast<int>(keys.size()));
}

// Camera, count, then 4-byte days from offset 8: day 3 is read at offset 20. A camera without days
// is still reported, with null and 0.
void CBinSearchManage::OnSearchDay(ISearch*, const uint8_t* result) {
    if (result == nullptr)
        return;
    const uint32_t camera = zplat::LoadLE32(result);
    const uint32_t count = zplat::LoadLE32(result + 4);
    if (camera == 0)
        return;
    std::vector<uint32_t> days(count);
    for (uint32_t i = 0; i < count; ++i)
        days[i] = zplat::LoadLE32(result + 8 + 4 * i);
    OnSearchDay(camera, days.empty() ? nullptr : days.data(), static_cast<int>(count));
}

void CBinSearchManage::OnSearchHour(ISearch*, uint32_t day, const uint8_t* result) {
    if (result == nullptr || day == 0 || zplat::LoadLE32(result) == 0)
        return;
    // The sinks get a pointer into the library's answer, just past the camera number; nothing is
    // copied.
    OnSearchHour(zplat::LoadLE32(result), day, result + 4);
}

void CBinSearchManage::OnSearchMinu(ISearch*, uint32_t day, int32_t hour, const uint8_t* result) {
    if (result == nullptr || hour < 0 || hour > 23 || day == 0 || zplat::LoadLE32(result) == 0)
        return;
    OnSearchMinu(zplat::LoadLE32(result), day, hour, result + 4);
}

void CBinSearchManage::OnSearchSize(ISearch*, uint32_t day, const uint8_t* result) {
    if (result == nullptr || day == 0 || zplat::LoadLE32(result) == 0)
        return;
    OnSearchSize(zplat::LoadLE32(result), day, zplat::LoadLE32(result + 4));
}

// Raises one event per usable entry; a bad entry is skipped and the rest still go out.
void CBinSearchManage::OnSearchTime(ISearch*, const uint8_t* result) {
    if (result == nullptr)
        return;
    const uint32_t count = zplat::LoadLE32(result);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = result + 4 + i * kTimeEntryBytes;
        const uint32_t camera = zplat::LoadLE32(entry);
        const int64_t first = LoadLE64(entry + 4);
        const int64_t last = LoadLE64(entry + 12);
        // The library names the first and last recorded minutes: the range ends with the last
        // minute's final second so that the newest minute plays too.
        if (camera == 0 || first <= 0 || last < first || last > INT32_MAX - kLastMinuteSeconds)
            continue;
        TimeValue start, end;
        if (!MakeTimeValue(static_cast<uint32_t>(first), 0, start) ||
            !MakeTimeValue(static_cast<uint32_t>(last) + kLastMinuteSeconds, kLastMinuteExtra, end))
            continue;
        OnSearchTime(camera, &start, &end);
    }
}

void CBinSearchManage::OnSearchError(ISearch*, const QSTErrorInfo*) {
    OnSearchError(kSearchErrorCode);
}

void CBinSearchManage::OnDeleterError(IDelete* deleter, const QSTErrorInfo* result) {
    // Passed on: a deletion that left recordings behind must not read as done.
    OnDeleterError(ForgetRequest(m_deleters, deleter, QST_DelIDelete), result != nullptr ? result->code : 0);
}

}  // namespace RecordMan
