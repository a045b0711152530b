#pragma once
// The task manager: one worker thread serves every task's processor, woken by six auto-reset
// events; results return to the starting thread through a 20 ms window timer.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/wintypes.h"
#include "storage/mytimer.h"
#include "storage/ringbuffer.h"
#include "storage/task.h"

namespace Storvex {

class CRecordProc;

class CComManager : public IMyTimerSink {
public:
    static CComManager* Instance();
    // The instance, or null while none exists.
    static CComManager* Existing();
    static void Destroy();

    void OnMyTimer(uintptr_t timerId) override;
    virtual ~CComManager();

    bool Init();
    bool Uninit();
    bool AddTask(int32_t type, CTask* task, CTaskProc* processor);
    bool RemoveTask(int32_t id);
    bool PostMessage(std::unique_ptr<TaskMessage> message);
    bool PostResult(std::unique_ptr<ResultRecord> record);
    void AdjustRecordCameras(int32_t delta);
    bool SetAsynTime(int32_t preSeconds, int32_t postSeconds);
    bool SetHoliday(const uint16_t* list, int32_t count);

    // A player wants its rings topped up: the worker runs a fill pass before any other work.
    void WakePlayback();

    // Record input: the recorder pushes, then signals the worker.
    CRingBufferSafe& RecordInput() { return *recordInput_; }
    void SignalRecordInput();

    // The caller-side holiday set (starting thread).
    bool IsCallerHoliday(uint16_t monthDay) const { return callerHolidays_.count(monthDay) != 0; }

    // Read by the writers on the worker thread.
    static int32_t PreEventSeconds();
    static int32_t PostEventSeconds();
    static bool IsWorkerHoliday(uint16_t monthDay);

    size_t WaitingResults();
    // True while the worker waits with nothing queued for it: no message, record input, fill
    // request, minute tick or unfinished deletion.
    bool IsIdle();
    // True while the 100 ms tick runs: from a task's addition until the worker has taken it in.
    bool Ticking();
    uint32_t RecordInputCapacityCameras() const { return static_cast<uint32_t>(capacityCameras_); }

private:
    // A batch of waiting results to their tasks, on the starting thread.
    void DeliverResults();
    CComManager();
    static DWORD WorkerMain(LPVOID self);
    static void OnMinuteTimer(UINT timerId, UINT message, DWORD_PTR self, DWORD_PTR, DWORD_PTR);
    void WorkerLoop();
    bool DispatchMessage();
    bool DrainRecordInput();
    void DrainAllRecordInput();
    void FinishQueuedWork();
    void MinuteTick();
    void RunPlaybackFill();
    void RunDeleteSteps();
    bool DeletionUnfinished() const;
    bool TakeFillFlag();
    // True for a recorder whose input would be dropped now because its start has not come yet.
    bool AwaitsStart(int32_t taskId) const;
    void ApplyPendingTasks();
    // The tick timer; under the registration lock once the worker runs.
    void StartTick();
    void StopTick();
    CTaskProc* LookupProc(int32_t id, int32_t& type) const;

    enum { kEventStop, kEventFill, kEventMessage, kEventInput, kEventMinute, kEventTick, kEventCount };

    HANDLE thread_ = nullptr;
    uint32_t minuteTimer_ = 0;
    uint32_t tickTimer_ = 0;  // under the registration lock
    uintptr_t windowTimer_ = 0;
    bool deliveryWoken_ = false;     // a wake-up of the delivery is on its way; under the queue lock
    bool deliveryTicking_ = false;   // the delivery timer runs its period; on the starting thread
    std::atomic<bool> stop_{false};  // set by Uninit, read by the worker between steps
    int32_t nextTaskId_ = 1;
    HANDLE events_[kEventCount] = {};
    std::map<int32_t, std::pair<int32_t, CTask*>> tasks_;
    std::map<int32_t, std::pair<int32_t, CTaskProc*>> procs_;
    struct PendingAdd {
        int32_t type;
        int32_t id;
        CTaskProc* processor;
    };
    std::vector<PendingAdd> pendingAdds_;
    std::deque<std::unique_ptr<TaskMessage>> messages_;
    std::deque<std::unique_ptr<ResultRecord>> results_;
    CRingBufferSafe* recordInput_;
    int32_t recordingCameras_ = 0;
    int32_t capacityCameras_ = 10;
    std::mutex queueLock_;
    std::mutex registrationLock_;
    std::mutex flagLock_;
    bool playbackFill_ = false;
    std::atomic<bool> inTurn_{false};
    std::atomic<bool> minuteDue_{false};  // a minute tick the worker has not taken yet
    std::atomic<bool> deleting_{false};
    std::set<uint16_t> callerHolidays_;
    std::unique_ptr<uint8_t[]> inputBuffer_;
};

}  // namespace Storvex
