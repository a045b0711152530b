#pragma once
// The searcher: which cameras, days, hours and minutes the record store holds, and the first and
// last recorded minute of cameras. Requests are walked on the worker thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/storvex.h"
#include "storage/task.h"

namespace Storvex {

class CSearch : public ISearch, public CTask {
public:
    explicit CSearch(ISearchSink* sink) : sink_(sink) {}

    bool SetSearchPath(const wchar_t* const* roots, int32_t count) override;
    bool SearchCamera() override;
    bool SearchDay(uint32_t camera) override;
    bool SearchHour(uint32_t camera, uint32_t day, int32_t selector) override;
    bool SearchMinu(uint32_t camera, uint32_t day, int32_t hour, int32_t selector) override;
    bool SearchSize(uint32_t camera, uint32_t day) override;
    bool SearchTime(const uint32_t* cameras, int32_t count) override;
    void OnTaskResult(const ResultRecord& record) override;

private:
    bool Post(int32_t code, std::initializer_list<int32_t> words, std::vector<uint8_t> extra = {});

    ISearchSink* sink_;
};

class CSearchProc : public CTaskProc {
public:
    // Starts with the disk manager's roots, current root first.
    CSearchProc();

    void OnMessage(std::unique_ptr<TaskMessage> message) override;

private:
    std::vector<uint8_t> Cameras() const;
    std::vector<uint8_t> Days(uint32_t camera) const;
    std::vector<uint8_t> Hours(uint32_t camera, int64_t day) const;
    std::vector<uint8_t> Minutes(uint32_t camera, int64_t day, int32_t hour) const;
    std::vector<uint8_t> Size(uint32_t camera, int64_t day) const;
    std::vector<uint8_t> Times(const std::vector<uint8_t>& cameras) const;

    std::vector<std::wstring> roots_;
};

}  // namespace Storvex
