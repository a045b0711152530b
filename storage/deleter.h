#pragma once
// The deletion task: removes one camera's recordings over a time range from every storage root,
// half an hour of one hour folder per step so recording keeps its share of the worker.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "storage/storvex.h"
#include "storage/task.h"

namespace Storvex {

class CDelete : public IDeleteEx, public CTask {
public:
    CDelete(uint32_t camera, StorTime begin, StorTime end, IDeleteSink* sink)
        : sink_(sink), camera_(camera), begin_(begin), end_(end) {}

    bool Start() override;
    bool SetDeletePath(const wchar_t* const* roots, int32_t count) override;
    void OnTaskResult(const ResultRecord& record) override;

private:
    IDeleteSink* sink_;
    uint32_t camera_;
    StorTime begin_;
    StorTime end_;
};

class CDeleteProc : public CTaskProc {
public:
    CDeleteProc(uint32_t camera, StorTime begin, StorTime end) : camera_(camera), begin_(begin), end_(end) {}

    void OnMessage(std::unique_ptr<TaskMessage> message) override;
    bool IsIdle() const { return idle_; }
    // One step: up to half an hour of the earliest hour left, or the end of the deletion.
    void DeleteNextPart();

private:
    void DeleteRecordedFile(std::unique_ptr<TaskMessage> message);
    // Whether a record file of the hour with its minute in first..last is still on a root, or a
    // file of such a minute that a writer of another process may still be recording.
    bool HoldsMinutes(int64_t hour, int32_t first, int32_t last) const;
    void Finish(int32_t result);

    int32_t fromMinute_ = 0;
    int64_t fromHour_ = -1;  // the hour fromMinute_ belongs to
    int64_t startHour_ = 0;
    int64_t endHour_ = 0;
    uint8_t startMinute_ = 0;
    uint8_t endMinute_ = 0;
    bool idle_ = true;
    bool kept_ = false;  // a minute of the range stayed: its removal was refused
    uint32_t camera_;
    StorTime begin_;
    StorTime end_;
    std::unique_ptr<TaskMessage> current_;
    std::set<int64_t> hours_;
    std::vector<std::wstring> roots_;
    std::vector<std::wstring> activeRoots_;
};

}  // namespace Storvex
