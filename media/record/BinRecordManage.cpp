/*
 * Keeps one writer for each camera being recorded and hands it settings and frames, while
 * deletions and statistics run as storage requests of their own. A global setter stores its value
 * and pushes it to the present writers, and AddCamera gives the stored values to a writer before
 * starting it. A per-camera setter touches one writer and returns false for a camera without one.
 * The answer to a request comes back through a callback that drops the request and, with one
 * exception for the newest time, raises an event to the registered sinks. The single instance is
 * built on first use and ended by EndBinRecordManage.
 */
#include "media/record/BinRecordManage.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "base/DiskPresence.h"
#include "base/PathUtil.h"

namespace RecordMan {

namespace {

// The sink method is a template argument and the values are constructor arguments, so one alias
// serves all the Notify calls below.
template <auto Method, class... Args>
using RecordEvent = zelk::COperator<IBinRecordManageSink, Method, Args...>;

// A function static is built on first use. GetBinRecordManage uses it before registering the exit
// handler, so the lock is still alive when that handler runs.
std::mutex& ManageLock() {
    static std::mutex lock;
    return lock;
}
CBinRecordManage* g_manage = nullptr;
bool g_endsAtExit = false;

}  // namespace

// The caller gets a pointer it does not own, good until EndBinRecordManage. A call after that
// builds a fresh instance with default settings, no paths and no cameras.
IBinRecordManage* GetBinRecordManage() {
    std::lock_guard<std::mutex> guard(ManageLock());
    if (g_manage == nullptr) {
        g_manage = new CBinRecordManage();
        // Registered after the first construction, so that it runs before the statics that
        // construction made are torn down.
        if (!std::exchange(g_endsAtExit, true))
            std::atexit(EndBinRecordManage);
    }
    return g_manage;
}

// May be called by hand and again at exit: the second call finds a null pointer, and deleting null
// does nothing.
void EndBinRecordManage() {
    CBinRecordManage* manage = nullptr;
    {
        std::lock_guard<std::mutex> guard(ManageLock());
        // Only the pointer is taken under the lock. The destructor stops writers and may take
        // long, and a call to GetBinRecordManage from within it would deadlock on this
        // non-recursive mutex if it were still held.
        manage = std::exchange(g_manage, nullptr);
    }
    delete manage;
}

CBinRecordManage::CBinRecordManage() {
    RecordMan::InitStorage();
}

// The order matters: open requests hold this object as their sink and go first, then the writers
// with their recorders, and the storage is shut down only when nothing of the library is left in
// use here.
CBinRecordManage::~CBinRecordManage() {
    for (auto& [stat, camera] : m_stats)
        QST_DelIStat(stat);
    m_stats.clear();
    for (auto& [deleter, camera] : m_deleters)
        QST_DelIDelete(deleter);
    m_deleters.clear();
    RemoveAllCameras();
    RecordMan::UninitStorage();
}

void CBinRecordManage::InitStorage() {
    // The namespace qualifier is needed: a plain InitStorage() would find this member and call
    // itself without end.
    RecordMan::InitStorage();
}

void CBinRecordManage::UninitStorage() {
    RecordMan::UninitStorage();
}

bool CBinRecordManage::Register(Sink* sink) {
    return zelk::IZelkObservable<Sink>::Register(sink);
}

bool CBinRecordManage::Unregister(Sink* sink) {
    return zelk::IZelkObservable<Sink>::Unregister(sink);
}

// Replaces the whole list of roots. When no root can be kept it returns false before touching the
// store or m_paths, so the former roots stay in force.
bool CBinRecordManage::SetManagePath(const wchar_t* const* paths, int count) {
    if (paths == nullptr || count < 1)
        return false;
    std::vector<std::wstring> kept;
    // A folder whose disk is not there is given to the store unmade: the store makes it on that disk
    // once it is back, and records there by itself.
    for (const std::wstring& root : MakeStorageRoots(paths, count))
        if (CreateDirTreeW(root) || IsDiskAbsentW(root))
            kept.push_back(root);
    if (kept.empty())
        return false;
    const RootArray roots(kept);
    QST_SetManagePath(roots.Data(), roots.Count());
    m_paths = std::move(kept);
    return true;
}

int CBinRecordManage::GetManagePathCount() {
    return static_cast<int>(m_paths.size());
}

// The text lives in m_lastPath, so the pointer holds only until the next call. Copy it before
// asking for another index.
const wchar_t* CBinRecordManage::GetManagePath(int index) {
    if (index < 0 || index >= GetManagePathCount())
        return nullptr;
    m_lastPath = RemoveTrailingBackslashW(m_paths[static_cast<size_t>(index)]);
    return m_lastPath.c_str();
}

bool CBinRecordManage::SetReserveSize(int megabytes) {
    if (megabytes < 0)
        return false;
    QST_SetReserveSize(megabytes);
    m_reserve = megabytes;
    return true;
}

int CBinRecordManage::GetReserveSize() {
    return m_reserve;
}

CBinRecordWriter* CBinRecordManage::FindWriter(uint32_t camera) const {
    auto it = m_writers.find(camera);
    return it == m_writers.end() ? nullptr : it->second.get();
}

bool CBinRecordManage::SetCameraRecordFlags(uint32_t camera, int flags) {
    CBinRecordWriter* writer = FindWriter(camera);
    return writer != nullptr && writer->SetFlags(flags);
}

bool CBinRecordManage::SetRecordFlags(int flags) {
    // The mask keeps bits 1 to 4 and 6: 0xFF is stored as 0x5E, and 0x21 as 0. The writer applies
    // the same mask again.
    m_flags = flags & 0x5E;
    for (auto& [camera, writer] : m_writers)
        writer->SetFlags(m_flags);
    return true;
}

int CBinRecordManage::GetCameraRecordFlags(uint32_t camera) {
    CBinRecordWriter* writer = FindWriter(camera);
    return writer != nullptr ? writer->GetFlags() : 0;
}

int CBinRecordManage::GetRecordFlags() {
    return m_flags;
}

bool CBinRecordManage::SetCameraRecordAudio(uint32_t camera, bool audio) {
    CBinRecordWriter* writer = FindWriter(camera);
    return writer != nullptr && writer->SetAudio(audio);
}

bool CBinRecordManage::SetRecordAudio(bool audio) {
    m_audio = audio;
    for (auto& [camera, writer] : m_writers)
        writer->SetAudio(audio);
    return true;
}

bool CBinRecordManage::GetCameraRecordAudio(uint32_t camera) {
    CBinRecordWriter* writer = FindWriter(camera);
    return writer != nullptr && writer->GetAudio();
}

bool CBinRecordManage::GetRecordAudio() {
    return m_audio;
}

bool CBinRecordManage::SetCameraRecordPolicy(uint32_t camera, int policy) {
    CBinRecordWriter* writer = FindWriter(camera);
    return writer != nullptr && writer->SetPolicy(policy);
}

bool CBinRecordManage::SetRecordPolicy(int policy) {
    // Checked before anything is stored, so a bad value changes neither the default nor any
    // writer.
    if (!IsRecordPolicy(policy))
        return false;
    m_policy = policy;
    for (auto& [camera, writer] : m_writers)
        writer->SetPolicy(policy);
    return true;
}

int CBinRecordManage::GetCameraRecordPolicy(uint32_t camera) {
    CBinRecordWriter* writer = FindWriter(camera);
    return writer != nullptr ? writer->GetPolicy() : 0;
}

int CBinRecordManage::GetRecordPolicy() {
    return m_policy;
}

bool CBinRecordManage::SetCameraKeepHours(uint32_t camera, int hours) {
    CBinRecordWriter* writer = FindWriter(camera);
    return writer != nullptr && writer->SetKeepHours(hours);
}

bool CBinRecordManage::SetKeepHours(int hours) {
    // The same variable is input and output: 0 comes back as 720, and a refused value leaves
    // m_keepHours and the writers as they were.
    if (!NormalizeKeepHours(hours, hours))
        return false;
    m_keepHours = hours;
    for (auto& [camera, writer] : m_writers)
        writer->SetKeepHours(hours);
    return true;
}

int CBinRecordManage::GetCameraKeepHours(uint32_t camera) {
    CBinRecordWriter* writer = FindWriter(camera);
    // 0 can only mean an unknown camera, since AddCamera gives each writer a value from 1 to
    // 17520.
    return writer != nullptr ? writer->GetKeepHours() : 0;
}

int CBinRecordManage::GetKeepHours() {
    return m_keepHours;
}

void CBinRecordManage::RemoveCamera(uint32_t camera) {
    auto it = m_writers.find(camera);
    if (it == m_writers.end())
        return;
    // The writer leaves the map before it is stopped, so a lookup made while Stop runs no longer
    // finds the camera. The local pointer then destroys it on return.
    std::unique_ptr<CBinRecordWriter> writer = std::move(it->second);
    m_writers.erase(it);
    writer->Stop();
}

// Takes the first entry afresh each round, as RemoveCamera erases it and would leave a loop
// iterator invalid. The key is passed by value, so it outlives its entry.
void CBinRecordManage::RemoveAllCameras() {
    while (!m_writers.empty())
        RemoveCamera(m_writers.begin()->first);
}

bool CBinRecordManage::SetCameraName(uint32_t camera, const wchar_t* name) {
    CBinRecordWriter* writer = FindWriter(camera);
    if (writer == nullptr)
        return false;
    writer->SetName(name);
    return true;
}

// For a camera already present this also resets flags, audio, policy and keep hours to the global
// values, overwriting what the per-camera setters chose.
bool CBinRecordManage::AddCamera(uint32_t camera, const wchar_t* name) {
    CBinRecordWriter* writer = FindWriter(camera);
    std::unique_ptr<CBinRecordWriter> created;
    if (writer == nullptr) {
        if (camera == 0)
            return false;
        created = std::make_unique<CBinRecordWriter>(this, camera);
        writer = created.get();
    }
    writer->SetName(name);
    writer->SetFlags(m_flags);
    writer->SetAudio(m_audio);
    writer->SetPolicy(m_policy);
    writer->SetKeepHours(m_keepHours);
    // Start returns true at once if the recorder exists, and makes a new one if an earlier restart
    // failed and dropped it.
    if (!writer->Start()) {
        // A writer that cannot start is not kept: a known one is erased here, a new one dies with
        // `created`. The camera must then be added again.
        if (created == nullptr)
            m_writers.erase(camera);
        return false;
    }
    // Entered only after a successful start, so a failed new camera never shows up in the map.
    if (created != nullptr)
        m_writers[camera] = std::move(created);
    return true;
}

bool CBinRecordManage::IsCameraRecording(uint32_t camera) {
    CBinRecordWriter* writer = FindWriter(camera);
    return writer != nullptr && writer->IsRecording();
}

// The camera number in the frame picks the writer. A null frame and a frame of a camera that was
// not added are both refused.
bool CBinRecordManage::InputData(const BinFrame* frame, uint16_t rate) {
    CBinRecordWriter* writer = frame != nullptr ? FindWriter(frame->camera) : nullptr;
    return writer != nullptr && writer->InputData(frame, rate);
}

// True means only that the deletion was started. Its outcome arrives later in OnDeleterError,
// where code 0 stands for no error information.
bool CBinRecordManage::DeleteRecords(uint32_t camera, const TimeValue* from, const TimeValue* to) {
    uint32_t fromSeconds = 0, toSeconds = 0;
    if (camera == 0 || from == nullptr || to == nullptr || !TimeValueSeconds(*from, fromSeconds) ||
        !TimeValueSeconds(*to, toSeconds) || !IsOrderedRange(fromSeconds, from->extra, toSeconds, to->extra))
        return false;
    const StorTime begin{static_cast<int32_t>(fromSeconds), from->extra};
    const StorTime end{static_cast<int32_t>(toSeconds), to->extra};
    IDelete* deleter = QST_CreateIDelete(camera, &begin, &end, this);
    if (deleter == nullptr)
        return false;
    if (!deleter->Start()) {
        // A request that did not start is not in m_deleters, so the destructor would not find it
        // and it has to be deleted here.
        QST_DelIDelete(deleter);
        return false;
    }
    m_deleters[deleter] = camera;
    return true;
}

// The shared path of the three statistics, which differ only in the IStat method passed in as
// `request`. On success the object stays in m_stats until its answer or the destructor.
bool CBinRecordManage::StartStat(uint32_t camera, bool (IStat::*request)(uint32_t)) {
    if (camera == 0)
        return false;
    IStat* stat = QST_CreateIStat(this);
    if (stat == nullptr)
        return false;
    if (!(stat->*request)(camera)) {
        QST_DelIStat(stat);
        return false;
    }
    m_stats[stat] = camera;
    return true;
}

bool CBinRecordManage::StatTime(uint32_t camera) {
    return StartStat(camera, &IStat::StatTime);
}

bool CBinRecordManage::StatSize(uint32_t camera) {
    return StartStat(camera, &IStat::StatSize);
}

bool CBinRecordManage::StatNewestTime(uint32_t camera) {
    return StartStat(camera, &IStat::StatNewestTime);
}

// Gives back the camera number of the request, which OnStatError needs because the library's error
// call carries none.
uint32_t CBinRecordManage::ForgetStat(IStat* stat) {
    return ForgetRequest(m_stats, stat, QST_DelIStat);
}

void CBinRecordManage::NotifyWriterError(uint32_t camera, int code) {
    OnWriterError(camera, code);
}

void CBinRecordManage::OnWriterError(uint32_t camera, int code) {
    Notify(RecordEvent<&Sink::OnWriterError, uint32_t, int>(camera, code));
}

void CBinRecordManage::OnDeleterError(uint32_t camera, int code) {
    Notify(RecordEvent<&Sink::OnDeleterError, uint32_t, int>(camera, code));
}

void CBinRecordManage::OnStatError(uint32_t camera, int code) {
    Notify(RecordEvent<&Sink::OnStatError, uint32_t, int>(camera, code));
}

void CBinRecordManage::OnStatTime(uint32_t camera, int value) {
    Notify(RecordEvent<&Sink::OnStatTime, uint32_t, int>(camera, value));
}

void CBinRecordManage::OnStatSize(uint32_t camera, int value) {
    Notify(RecordEvent<&Sink::OnStatSize, uint32_t, int>(camera, value));
}

void CBinRecordManage::OnStatNewestTime(uint32_t camera, const TimeValue* newest) {
    Notify(RecordEvent<&Sink::OnStatNewestTime, uint32_t, const TimeValue*>(camera, newest));
}

void CBinRecordManage::OnDeleterError(IDelete* deleter, const QSTErrorInfo* result) {
    // Passed on: a deletion that left recordings behind must not read as done.
    OnDeleterError(ForgetRequest(m_deleters, deleter, QST_DelIDelete), result != nullptr ? result->code : 0);
}

// The library's answer, told apart from the event of the same name by its parameters. The request
// is dropped first, then the two-argument overload raises the event.
void CBinRecordManage::OnStatTime(IStat* stat, int32_t camera, int32_t minutes) {
    ForgetStat(stat);
    OnStatTime(static_cast<uint32_t>(camera), minutes);
}

void CBinRecordManage::OnStatSize(IStat* stat, int32_t camera, int32_t kilobytes) {
    ForgetStat(stat);
    OnStatSize(static_cast<uint32_t>(camera), kilobytes);
}

void CBinRecordManage::OnStatNewestTime(IStat* stat, int32_t camera, const StorTime* newest) {
    ForgetStat(stat);
    // An empty answer, null or zero seconds, raises no event at all, so a sink must not wait for
    // one.
    if (newest == nullptr || newest->sec == 0)
        return;
    TimeValue time;
    // The sign is tested before the cast, since -1 would turn into 4294967295 seconds. A time that
    // cannot be converted is reported as a statistics error with the same code 49 as a failed
    // request.
    if (newest->sec < 0 || !MakeTimeValue(static_cast<uint32_t>(newest->sec), newest->usec, time)) {
        OnStatError(static_cast<uint32_t>(camera), 49);
        return;
    }
    // The time is a local variable, so its address is good only while the event is being raised.
    OnStatNewestTime(static_cast<uint32_t>(camera), &time);
}

void CBinRecordManage::OnStatError(IStat* stat, const QSTErrorInfo*) {
    OnStatError(ForgetStat(stat), 49);
}

}  // namespace RecordMan
