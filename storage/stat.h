#pragma once
// The statistics task: recorded minutes, kilobytes and newest minute of a camera over all roots,
// read from the disk manager's bookkeeping on the worker thread.
#include <cstdint>
#include <memory>

#include "storage/storvex.h"
#include "storage/task.h"

namespace Storvex {

class CStat : public IStat, public CTask {
public:
    explicit CStat(IStatSink* sink) : sink_(sink) {}

    bool StatTime(uint32_t camera) override;
    bool StatSize(uint32_t camera) override;
    bool StatNewestTime(uint32_t camera) override;
    void OnTaskResult(const ResultRecord& record) override;

private:
    bool Post(int32_t code, uint32_t camera);

    IStatSink* sink_;
};

class CStatProc : public CTaskProc {
public:
    void OnMessage(std::unique_ptr<TaskMessage> message) override;
};

}  // namespace Storvex
