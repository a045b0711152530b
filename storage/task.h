#pragma once
// The task frame: a caller-side task object paired with a worker-side processor. Requests
// travel to the worker as task messages, answers come back as result records.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "storage/storvex.h"

namespace Storvex {

enum TaskType : int32_t {
    kTaskRecord = 1,
    kTaskSearch = 2,
    kTaskPlayback = 3,
    kTaskAviConverter = 4,
    kTaskDelete = 5,
    kTaskStat = 6,
};

// Message codes of this library's tasks.
enum MessageCode : int32_t {
    kMsgPlay = 1,
    kMsgPlaySeek = 4,
    kMsgPlayStop = 5,
    kMsgPlayDirection = 6,
    kMsgPlayType = 7,
    kMsgPlayFlag = 8,
    kMsgSearchPath = 9,
    kMsgDeletePath = 9,
    kMsgSearchCamera = 10,
    kMsgSearchDay = 11,
    kMsgSearchHour = 12,
    kMsgSearchMinu = 13,
    kMsgSearchSize = 14,
    kMsgSearchTime = 15,
    kMsgKeepHours = 16,
    kMsgCycleRecord = 17,
    kMsgCameraList = 18,
    kMsgRecordStart = 19,
    kMsgRecordStop = 20,
    kMsgAsynTime = 21,
    kMsgHoliday = 22,
    kMsgConvertStart = 23,
    kMsgConvertStop = 24,
    kMsgConvertPause = 25,
    kMsgConvertResume = 26,
    kMsgDeleteStart = 27,
    kMsgStatTime = 28,
    kMsgStatSize = 29,
    kMsgStatNewestTime = 30,
    kMsgRemoveTask = 31,  // the worker's part of a task goes, after what was queued before it
};

struct TaskMessage {
    int32_t taskId = 0;
    int32_t code = 0;
    uint8_t params[200] = {};
    std::vector<uint8_t> extra;  // travels with the message and is freed with it

    int32_t Word(int index) const {
        int32_t value;
        std::memcpy(&value, params + 4 * index, sizeof value);
        return value;
    }
    void SetWord(int index, int32_t value) { std::memcpy(params + 4 * index, &value, sizeof value); }
    // A time in two words: seconds, then microseconds.
    StorTime Time(int index) const { return {Word(index), Word(index + 1)}; }
    void SetTime(int index, StorTime time) {
        SetWord(index, time.sec);
        SetWord(index + 1, time.usec);
    }
};

// Storage roots travel in a message's extra block as wide text, each closed by a zero character.
// Only roots that pass the root check are packed, each cut to 259 characters and ending with its
// separator (store paths are formed as root + "XBRQ...").
std::vector<uint8_t> PackRoots(const wchar_t* const* roots, int32_t count);
std::vector<std::wstring> UnpackRoots(const std::vector<uint8_t>& block);

struct ResultRecord {
    int32_t values[3] = {};
    std::vector<uint8_t> data;
    std::unique_ptr<TaskMessage> message;
    QSTErrorInfo error{};
    bool progress = false;  // a progress report; the only kind refused when results pile up
};

class CTask {
public:
    virtual ~CTask() = default;
    void SetId(int32_t id) { id_ = id; }
    int32_t GetId() const { return id_; }
    // Called on the starting thread with each result of the task's processor.
    virtual void OnTaskResult(const ResultRecord& record) = 0;

private:
    int32_t id_ = 0;
};

class CTaskProc {
public:
    virtual ~CTaskProc() = default;
    virtual void SetId(int32_t id) { id_ = id; }
    int32_t GetId() const { return id_; }
    // Takes over a message of its task; the manager has nothing more to do with it.
    virtual void OnMessage(std::unique_ptr<TaskMessage> message) = 0;
    // Posts a result with a fresh message of the given code and the value as its error code.
    bool Report(int32_t code, int32_t value);

private:
    int32_t id_ = 0;
};

}  // namespace Storvex
