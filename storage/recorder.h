#pragma once
// The recorder: the caller-side object filters packets by recording policy and queues them;
// its processor owns one writer per camera on the worker thread.
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "storage/dump.h"
#include "storage/storvex.h"
#include "storage/task.h"

namespace Storvex {

class CRecord : public IRecordEx, public CTask {
public:
    CRecord(IRecordSink* sink, const QSTCameraEntry* entries, int32_t count);
    ~CRecord() override;

    bool SetCycleRecord(int32_t flag) override;
    bool SetKeepHours(int32_t hours) override;
    bool SetCameraList(const QSTCameraEntry* entries, int32_t count) override;
    bool Start(const QSTStartParam* param) override;
    bool Stop() override;
    bool InputData(const QSTInputData* input) override;
    bool StartEx(const QSTRecordParam* param) override;
    void OnTaskResult(const ResultRecord& record) override;

private:
    bool PostWord(int32_t code, int32_t value);
    bool IsScheduled(int32_t seconds) const;

    IRecordSink* sink_;
    std::set<uint32_t> cameras_;
    bool started_ = false;
    QSTRecordParam param_{};
    int64_t lastMinute_ = 0;
    int32_t count_;
    bool scheduledNow_ = false;
    bool recordAudio_ = false;
};

class CRecordProc : public CTaskProc {
public:
    CRecordProc(const QSTCameraEntry* entries, int32_t count);
    ~CRecordProc() override = default;

    void OnMessage(std::unique_ptr<TaskMessage> message) override;
    void InputData(const uint8_t* packet, uint32_t length, StorTime time, uint32_t camera);
    // The one-minute tick: idle files are closed.
    void OnMinute();
    bool Started() const { return state_ == kStarted; }

private:
    enum { kStopped = 20, kStarted = 19 };

    // The camera's writer records nothing until there is a root or room (`status` says which).
    void Pause(uint32_t camera, int32_t status);
    // A packet of that time was written and no camera waits: says once that recording goes on.
    void GoOn(StorTime time);

    std::map<uint32_t, std::unique_ptr<CDump>> writers_;
    int32_t state_ = kStopped;
    int64_t lastFailure_ = 0;
    bool fullReported_ = false;
    std::map<uint32_t, int32_t> paused_;  // camera → why its writer records nothing for now
    std::set<int32_t> pauseSaid_;         // the reasons reported while the cameras in paused_ wait
    bool goesOnOwed_ = false;             // a pause was reported, and recording was not said to go on
    // Since the packet time `quietSince_` (seconds; -1: not yet) the store refused no writer's minute:
    // its count of refusals then.
    int64_t quietSince_ = -1;
    uint64_t quietRefusals_ = 0;
    std::set<uint32_t> sent_;  // the cameras that sent a packet since the last tick
};

}  // namespace Storvex
