#include "storage/comanager.h"

#include <atomic>
#include <cstring>

#include "platform/byteorder.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "storage/deleter.h"
#include "storage/playbackproc.h"
#include "storage/recorder.h"
#include "storage/searchfunc.h"
#include "platform/lasting.h"

namespace Storvex {

namespace {

CComManager* g_comManager = nullptr;

// Process-wide settings of event recording and the worker's holiday set; they survive a stop.
std::atomic<int32_t> g_preSeconds{5};
std::atomic<int32_t> g_postSeconds{55};
std::mutex g_holidayLock;
zplat::Lasting<std::set<uint16_t>> g_workerHolidays;

constexpr uint32_t kRecordInputBytes = 41943040;
constexpr uint32_t kInputGrowth = 20000000;
constexpr size_t kMaxWaitingResults = 500;
constexpr int kResultsPerTick = 50;
constexpr uint32_t kDeliveryPeriodMs = 20;

}  // namespace

std::vector<uint8_t> PackRoots(const wchar_t* const* roots, int32_t count) {
    constexpr size_t kMaxRootLength = 259;
    std::vector<uint8_t> block;
    for (int32_t i = 0; roots != nullptr && i < count; ++i) {
        if (roots[i] == nullptr || !CSearchFunc::IsValidRoot(roots[i])) {
            continue;
        }
        std::wstring root = std::wstring(roots[i]).substr(0, kMaxRootLength);
        if (root.back() != L'/' && root.back() != L'\\') {
            root.push_back(L'/');
        }
        root.push_back(L'\0');
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(root.data());
        block.insert(block.end(), bytes, bytes + root.size() * sizeof(wchar_t));
    }
    return block;
}

std::vector<std::wstring> UnpackRoots(const std::vector<uint8_t>& block) {
    std::wstring all(block.size() / sizeof(wchar_t), L'\0');
    if (!all.empty()) {
        std::memcpy(all.data(), block.data(), all.size() * sizeof(wchar_t));
    }
    std::vector<std::wstring> roots;
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find(L'\0', start);
        if (end == std::wstring::npos) {
            end = all.size();
        }
        if (end > start) {
            roots.push_back(all.substr(start, end - start));
        }
        start = end + 1;
    }
    return roots;
}

bool CTaskProc::Report(int32_t code, int32_t value) {
    auto record = std::make_unique<ResultRecord>();
    record->message = std::make_unique<TaskMessage>();
    record->message->taskId = GetId();
    record->message->code = code;
    record->error.code = value;
    CComManager* manager = CComManager::Existing();
    return manager != nullptr && manager->PostResult(std::move(record));
}

CComManager* CComManager::Instance() {
    if (g_comManager == nullptr) {
        g_comManager = new CComManager();
    }
    return g_comManager;
}

CComManager* CComManager::Existing() {
    return g_comManager;
}

void CComManager::Destroy() {
    delete g_comManager;
    g_comManager = nullptr;
}

int32_t CComManager::PreEventSeconds() {
    return g_preSeconds.load();
}
int32_t CComManager::PostEventSeconds() {
    return g_postSeconds.load();
}

bool CComManager::IsWorkerHoliday(uint16_t monthDay) {
    std::lock_guard<std::mutex> guard(g_holidayLock);
    return g_workerHolidays->count(monthDay) != 0;
}

CComManager::CComManager()
    : recordInput_(new CRingBufferSafe(kRecordInputBytes)), inputBuffer_(new uint8_t[kPopCapacity]) {}

CComManager::~CComManager() {
    for (HANDLE event : events_) {
        if (event != nullptr) {
            CloseHandle(event);
        }
    }
    if (thread_ != nullptr) {
        CloseHandle(thread_);
    }
    recordInput_->Release();
}

bool CComManager::Init() {
    for (HANDLE& event : events_) {
        event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    minuteTimer_ = timeSetEvent(60000, 1000, &CComManager::OnMinuteTimer, reinterpret_cast<DWORD_PTR>(this),
                                TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    StartTick();
    windowTimer_ = StartMyTimer(this, kDeliveryPeriodMs);
    deliveryTicking_ = true;
    thread_ = CreateThread(nullptr, 0, &CComManager::WorkerMain, this, 0, nullptr);
    if (thread_ != nullptr) {
        SetThreadPriority(thread_, THREAD_PRIORITY_ABOVE_NORMAL);
    }
    return thread_ != nullptr;
}

bool CComManager::Uninit() {
    uintptr_t windowTimer = 0;
    {
        // The worker wakes the delivery under this lock: after it, it no longer reaches the timer.
        std::lock_guard<std::mutex> guard(queueLock_);
        std::swap(windowTimer, windowTimer_);
    }
    if (windowTimer != 0) {
        StopMyTimer(windowTimer);
    }
    stop_ = true;
    if (events_[kEventStop] != nullptr) {
        SetEvent(events_[kEventStop]);
    }
    if (minuteTimer_ != 0) {
        timeKillEvent(minuteTimer_);
        minuteTimer_ = 0;
    }
    {
        std::lock_guard<std::mutex> guard(registrationLock_);
        StopTick();
    }
    if (thread_ != nullptr && WaitForSingleObject(thread_, INFINITE) == WAIT_OBJECT_0) {
        for (auto& entry : tasks_) {
            delete entry.second.second;
        }
        tasks_.clear();
        for (auto& entry : procs_) {
            delete entry.second.second;
        }
        procs_.clear();
        for (PendingAdd& pending : pendingAdds_) {
            delete pending.processor;
        }
        pendingAdds_.clear();
        std::lock_guard<std::mutex> guard(queueLock_);
        messages_.clear();
        results_.clear();
    }
    return true;
}

DWORD CComManager::WorkerMain(LPVOID self) {
    static_cast<CComManager*>(self)->WorkerLoop();
    return 0;
}

void CComManager::WorkerLoop() {
    for (;;) {
        DWORD woke = WaitForMultipleObjects(kEventCount, events_, FALSE, INFINITE);
        for (int event : {kEventInput, kEventMessage, kEventFill, kEventTick}) {
            ResetEvent(events_[event]);
        }
        if (woke == WAIT_OBJECT_0 + kEventStop) {
            FinishQueuedWork();
            return;
        }
        inTurn_ = true;
        // A wait reports only the lowest signalled event: under steady record input the minute
        // event would never be the one reported, so the minute's flag is looked at on every wake.
        if (minuteDue_.exchange(false)) {
            MinuteTick();
        }
        // One turn: while messages, record input and deletions all wait, ten messages, five
        // record-input drains and one deletion step in turn, so neither heavy recording nor a
        // large deletion starves commands; a kind of work that waits alone is served until done.
        int m = 0;
        int d = 0;
        int k = 0;
        for (;;) {
            if (stop_) {
                FinishQueuedWork();
                return;
            }
            if (TakeFillFlag()) {
                ApplyPendingTasks();
                RunPlaybackFill();
                continue;
            }
            // Input first: a recorder's start is queued before its first input, so input seen here
            // finds its start among the messages looked at next, and waits for it instead of being
            // dropped; and the tasks of both were added before, so they are taken up after.
            bool haveInput = !recordInput_->IsEmpty();
            bool haveMessages;
            {
                std::lock_guard<std::mutex> guard(queueLock_);
                haveMessages = !messages_.empty();
            }
            ApplyPendingTasks();
            bool deleting = DeletionUnfinished();
            deleting_ = deleting;
            int bigM = m / 10;
            int bigD = d / 5;
            if (haveMessages && ((bigM <= bigD && bigM <= k) || (!haveInput && !deleting))) {
                DispatchMessage();
                ++m;
                continue;
            }
            if (haveInput && ((bigD <= bigM && bigD <= k) || (!haveMessages && !deleting))) {
                // Input taken ahead of its recorder's queued start would be dropped.
                int32_t task = 0;
                if (haveMessages && recordInput_->PeekTaskId(task) && AwaitsStart(task)) {
                    DispatchMessage();
                    ++m;
                } else {
                    DrainRecordInput();
                    ++d;
                }
                continue;
            }
            if (deleting && ((k <= bigD && k <= bigM) || (!haveMessages && !haveInput))) {
                RunDeleteSteps();
                ++k;
                continue;
            }
            if (!haveMessages && !haveInput && !deleting) {
                // Every other kind of work signals its own event: the tick only has to bring in
                // the tasks that were added without one.
                std::lock_guard<std::mutex> guard(registrationLock_);
                if (pendingAdds_.empty()) {
                    StopTick();
                }
            }
            inTurn_ = false;
            break;
        }
    }
}

void CComManager::OnMinuteTimer(UINT, UINT, DWORD_PTR self, DWORD_PTR, DWORD_PTR) {
    auto* manager = reinterpret_cast<CComManager*>(self);
    manager->minuteDue_ = true;
    SetEvent(manager->events_[kEventMinute]);
}

bool CComManager::IsIdle() {
    // Queued work first, the worker's turn last: the worker enters its turn before it takes any
    // work, so work seen gone was either finished or is still under way in a turn seen here.
    if (minuteDue_ || !recordInput_->IsEmpty()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(flagLock_);
        if (playbackFill_) {
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        if (!messages_.empty()) {
            return false;
        }
    }
    return !inTurn_ && !deleting_;
}

bool CComManager::AwaitsStart(int32_t taskId) const {
    int32_t type = 0;
    CTaskProc* processor = LookupProc(taskId, type);
    return processor != nullptr && type == kTaskRecord && !static_cast<CRecordProc*>(processor)->Started();
}

bool CComManager::TakeFillFlag() {
    std::lock_guard<std::mutex> guard(flagLock_);
    bool set = playbackFill_;
    playbackFill_ = false;
    return set;
}

void CComManager::WakePlayback() {
    {
        std::lock_guard<std::mutex> guard(flagLock_);
        playbackFill_ = true;
    }
    SetEvent(events_[kEventFill]);
}

void CComManager::RunPlaybackFill() {
    for (auto& [id, entry] : procs_) {
        if (entry.first == kTaskPlayback) {
            static_cast<CPlaybackProc*>(entry.second)->FillPass();
        }
    }
}

bool CComManager::DeletionUnfinished() const {
    for (const auto& [id, entry] : procs_) {
        if (entry.first == kTaskDelete && !static_cast<CDeleteProc*>(entry.second)->IsIdle()) {
            return true;
        }
    }
    return false;
}

void CComManager::RunDeleteSteps() {
    for (auto& [id, entry] : procs_) {
        if (entry.first == kTaskDelete) {
            auto* deleter = static_cast<CDeleteProc*>(entry.second);
            if (!deleter->IsIdle()) {
                deleter->DeleteNextPart();
            }
        }
    }
}

void CComManager::StartTick() {
    tickTimer_ = timeSetEvent(100, 30, reinterpret_cast<LPTIMECALLBACK>(events_[kEventTick]),
                              reinterpret_cast<DWORD_PTR>(events_[kEventTick]),
                              TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
}

void CComManager::StopTick() {
    if (tickTimer_ != 0) {
        timeKillEvent(tickTimer_);
        tickTimer_ = 0;
    }
}

bool CComManager::Ticking() {
    std::lock_guard<std::mutex> guard(registrationLock_);
    return tickTimer_ != 0;
}

void CComManager::ApplyPendingTasks() {
    std::lock_guard<std::mutex> guard(registrationLock_);
    for (PendingAdd& pending : pendingAdds_) {
        procs_[pending.id] = {pending.type, pending.processor};
    }
    pendingAdds_.clear();
}

void CComManager::DrainAllRecordInput() {
    ApplyPendingTasks();
    // A recorder's start queued behind the message being served comes after this drain: its input
    // waits for it rather than being dropped. Nothing behind that input can belong to the task
    // that stops or goes, which accepts no input after queuing its message.
    int32_t task = 0;
    while (recordInput_->PeekTaskId(task) && !AwaitsStart(task)) {
        DrainRecordInput();
    }
}

// At stop, what the callers handed over before it still happens: queued commands run and accepted
// record input is written, so the last frames before a recorder stops are not lost.
void CComManager::FinishQueuedWork() {
    for (;;) {
        ApplyPendingTasks();
        if (DispatchMessage()) {
            continue;
        }
        if (recordInput_->IsEmpty()) {
            return;
        }
        DrainRecordInput();
    }
}

CTaskProc* CComManager::LookupProc(int32_t id, int32_t& type) const {
    auto it = procs_.find(id);
    if (it == procs_.end()) {
        return nullptr;
    }
    type = it->second.first;
    return it->second.second;
}

bool CComManager::DispatchMessage() {
    std::unique_ptr<TaskMessage> message;
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        if (messages_.empty()) {
            return false;
        }
        message = std::move(messages_.front());
        messages_.pop_front();
    }
    if (message->code == kMsgAsynTime && message->taskId == 0) {
        g_preSeconds = message->Word(0);
        g_postSeconds = message->Word(1);
        return true;
    }
    if (message->code == kMsgHoliday && message->taskId == 0) {
        std::lock_guard<std::mutex> guard(g_holidayLock);
        g_workerHolidays->clear();
        for (size_t i = 0; i + 1 < message->extra.size(); i += 2) {
            g_workerHolidays->insert(zplat::LoadLE16(message->extra.data() + i));
        }
        return true;
    }
    // Input accepted before a recorder stops or goes belongs to it: write it first.
    if (message->code == kMsgRecordStop || message->code == kMsgRemoveTask) {
        DrainAllRecordInput();
    }
    int32_t type = 0;
    CTaskProc* processor = LookupProc(message->taskId, type);
    if (message->code == kMsgRemoveTask) {
        if (processor != nullptr) {
            procs_.erase(message->taskId);
            delete processor;
        }
        return true;
    }
    if (processor != nullptr) {
        processor->OnMessage(std::move(message));
    }
    return true;
}

bool CComManager::DrainRecordInput() {
    bool first = true;
    int32_t firstId = 0;
    CRecordProc* recorder = nullptr;
    int32_t next = 0;
    while (recordInput_->PeekTaskId(next)) {
        if (first) {
            first = false;
            firstId = next;
            int32_t type = 0;
            CTaskProc* processor = LookupProc(next, type);
            recorder = type == kTaskRecord ? static_cast<CRecordProc*>(processor) : nullptr;
        } else if (next != firstId) {
            return false;
        }
        recordInput_->TakeRecordInput(
            inputBuffer_.get(), kPopCapacity,
            [recorder](const uint8_t* packet, uint32_t length, StorTime time, uint32_t camera, int32_t) {
                if (length > 0 && recorder != nullptr) {
                    recorder->InputData(packet, length, time, camera);
                }
            });
    }
    return true;
}

void CComManager::MinuteTick() {
    for (auto& [id, entry] : procs_) {
        if (entry.first == kTaskRecord) {
            static_cast<CRecordProc*>(entry.second)->OnMinute();
        }
    }
}

bool CComManager::AddTask(int32_t type, CTask* task, CTaskProc* processor) {
    int32_t id = nextTaskId_;
    nextTaskId_ = id == INT32_MAX ? 0 : id + 1;
    if (id == 0) {
        id = 1;
        nextTaskId_ = 2;
    }
    task->SetId(id);
    processor->SetId(id);
    tasks_[id] = {type, task};
    std::lock_guard<std::mutex> guard(registrationLock_);
    pendingAdds_.push_back({type, id, processor});
    if (tickTimer_ == 0 && !stop_) {
        StartTick();
    }
    return true;
}

bool CComManager::RemoveTask(int32_t id) {
    auto it = tasks_.find(id);
    if (it != tasks_.end()) {
        CTask* task = it->second.second;
        tasks_.erase(it);
        delete task;
    }
    // In order with the task's messages, so that what it queued before going still happens.
    auto message = std::make_unique<TaskMessage>();
    message->taskId = id;
    message->code = kMsgRemoveTask;
    return PostMessage(std::move(message));
}

bool CComManager::PostMessage(std::unique_ptr<TaskMessage> message) {
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        messages_.push_back(std::move(message));
    }
    SetEvent(events_[kEventMessage]);
    return true;
}

bool CComManager::PostResult(std::unique_ptr<ResultRecord> record) {
    std::lock_guard<std::mutex> guard(queueLock_);
    // Beyond the limit only progress answers are refused: an end or error answer is the one
    // report its caller waits for, so it is always kept.
    if (results_.size() > kMaxWaitingResults && record->progress) {
        return false;
    }
    results_.push_back(std::move(record));
    // The caller's thread delivers at once instead of at its next 20 ms tick.
    if (!deliveryWoken_ && windowTimer_ != 0) {
        deliveryWoken_ = true;
        WakeMyTimer(windowTimer_);
    }
    return true;
}

size_t CComManager::WaitingResults() {
    std::lock_guard<std::mutex> guard(queueLock_);
    return results_.size();
}

// While results wait, the 20 ms tick delivers them a batch at a time; with none waiting nothing
// ticks, and the next result wakes the delivery itself: an idle program is not woken 50 times a second.
void CComManager::OnMyTimer(uintptr_t) {
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        deliveryWoken_ = false;
    }
    DeliverResults();
    bool waiting = false;
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        waiting = !results_.empty();
    }
    if (windowTimer_ != 0 && waiting != deliveryTicking_) {
        deliveryTicking_ = waiting;
        PaceMyTimer(windowTimer_, waiting ? kDeliveryPeriodMs : 0);
    }
}

void CComManager::DeliverResults() {
    for (int i = 0; i < kResultsPerTick; ++i) {
        std::unique_ptr<ResultRecord> record;
        {
            std::lock_guard<std::mutex> guard(queueLock_);
            if (results_.empty()) {
                return;
            }
            record = std::move(results_.front());
            results_.pop_front();
        }
        auto it = record->message ? tasks_.find(record->message->taskId) : tasks_.end();
        if (it == tasks_.end()) {
            return;
        }
        it->second.second->OnTaskResult(*record);
    }
}

void CComManager::SignalRecordInput() {
    SetEvent(events_[kEventInput]);
}

void CComManager::AdjustRecordCameras(int32_t delta) {
    recordingCameras_ += delta;
    if (recordingCameras_ > capacityCameras_) {
        int32_t steps = (recordingCameras_ - capacityCameras_ + 9) / 10;
        recordInput_->Grow(static_cast<uint32_t>(steps) * kInputGrowth);
        capacityCameras_ += 10 * steps;
    }
}

bool CComManager::SetAsynTime(int32_t preSeconds, int32_t postSeconds) {
    auto message = std::make_unique<TaskMessage>();
    message->code = kMsgAsynTime;
    message->SetWord(0, preSeconds);
    message->SetWord(1, postSeconds);
    return PostMessage(std::move(message));
}

bool CComManager::SetHoliday(const uint16_t* list, int32_t count) {
    auto message = std::make_unique<TaskMessage>();
    message->code = kMsgHoliday;
    message->SetWord(0, count);
    callerHolidays_.clear();
    for (int32_t i = 0; i < count && list != nullptr; ++i) {
        callerHolidays_.insert(list[i]);
        message->extra.push_back(static_cast<uint8_t>(list[i]));
        message->extra.push_back(static_cast<uint8_t>(list[i] >> 8));
    }
    return PostMessage(std::move(message));
}

}  // namespace Storvex
