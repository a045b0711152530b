/*
 * Deletes one camera's recordings between two times, in parts of about half an hour so that the
 * worker thread can serve messages and record input in between. The caller's side only queues the
 * roots and the start. The processor then lists the recorded hours in the range, removes the first
 * part at once and leaves the rest to the worker's turns. When no hour remains, one result goes
 * back through the manager to the sink.
 */
#include "storage/deleter.h"

#include "storage/comanager.h"
#include "storage/diskmanager.h"
#include "storage/searchfunc.h"
#include "storage/timekeys.h"
#include "storage/trace.h"

namespace Storvex {

namespace {

constexpr int32_t kHalfHour = 30;

}  // namespace

bool CDelete::Start() {
    auto message = std::make_unique<TaskMessage>();
    message->taskId = GetId();
    message->code = kMsgDeleteStart;
    message->SetWord(0, static_cast<int32_t>(camera_));
    message->SetTime(1, begin_);
    message->SetTime(3, end_);
    return CComManager::Instance()->PostMessage(std::move(message));
}

// Messages are served in order, so the roots must be set before Start to apply to that deletion.
// PackRoots leaves out invalid roots; with none left the processor keeps those it had.
bool CDelete::SetDeletePath(const wchar_t* const* roots, int32_t count) {
    std::vector<uint8_t> extra = PackRoots(roots, count);
    if (extra.empty()) {
        return false;
    }
    auto message = std::make_unique<TaskMessage>();
    message->taskId = GetId();
    message->code = kMsgDeletePath;
    message->extra = std::move(extra);
    return CComManager::Instance()->PostMessage(std::move(message));
}

void CDelete::OnTaskResult(const ResultRecord& record) {
    if (sink_ != nullptr) {
        // Reached on success too, with code 0. The record is destroyed after delivery, so the
        // pointer holds only during this call.
        sink_->OnDeleterError(this, &record.error);
    }
}

void CDeleteProc::OnMessage(std::unique_ptr<TaskMessage> message) {
    if (message->code == kMsgDeletePath) {
        roots_ = UnpackRoots(message->extra);
    } else if (message->code == kMsgDeleteStart) {
        DeleteRecordedFile(std::move(message));
    }
}

void CDeleteProc::DeleteRecordedFile(std::unique_ptr<TaskMessage> message) {
    Trace("CDeleteProc::DeleteRecordedFile, camid=%x\n", camera_);
    current_ = std::move(message);
    int64_t startKey = SecondsToKey(begin_.sec);
    int64_t endKey = SecondsToKey(end_.sec);
    kept_ = false;
    // A time that has no key ends the deletion here with result 0 and nothing removed.
    if (begin_.sec < 0 || end_.sec < 0 || startKey == 0 || endKey == 0) {
        Finish(0);
        return;
    }
    // A key ending in 0845 gives an hour key ending in 08 and minute 45; dividing the hour key by
    // 100 again gives the day.
    startHour_ = startKey / 100;
    endHour_ = endKey / 100;
    startMinute_ = static_cast<uint8_t>(startKey % 100);
    endMinute_ = static_cast<uint8_t>(endKey % 100);
    fromMinute_ = startMinute_;
    // No hour equals -1, so the first part always sets its own first minute: 0 when the first hour
    // found lies after the start hour.
    fromHour_ = -1;
    idle_ = false;
    hours_.clear();
    // A copy, so that a path message served between two parts leaves the running deletion on its
    // own roots.
    activeRoots_ = roots_;
    if (activeRoots_.empty()) {
        CDiskManager::Instance()->GetRoots(activeRoots_);
    }
    CSearchFunc* walker = CSearchFunc::GetInstance();
    for (const std::wstring& root : activeRoots_) {
        for (int64_t day : walker->ListFolders(root, camera_, 0, kDayFolder)) {
            if (day < startHour_ / 100 || day > endHour_ / 100) {
                continue;
            }
            for (int64_t hour : walker->ListFolders(root, camera_, day, kHourFolder)) {
                if (hour >= startHour_ && hour <= endHour_) {
                    hours_.insert(hour);
                }
            }
        }
    }
    DeleteNextPart();
}

void CDeleteProc::DeleteNextPart() {
    CSearchFunc* walker = CSearchFunc::GetInstance();
    Trace("CDeleteProc::DeleteRecordedFile, camid=%x, remain hour=%d\n", camera_,
          static_cast<int>(hours_.size()));
    if (!hours_.empty()) {
        int64_t hour = *hours_.begin();
        if (hour != fromHour_) {
            // Only the start hour begins inside the hour; any later one from its first minute.
            fromHour_ = hour;
            fromMinute_ = hour == startHour_ ? startMinute_ : 0;
        }
        int32_t toMinute = hour == endHour_ ? endMinute_ : 59;
        // From minute 10 to 59, the first part covers 10 to 30 and the second 30 to 59; from
        // minute 45 a single part goes to 59.
        if (toMinute >= fromMinute_ + kHalfHour) {
            toMinute = kHalfHour;
        }
        walker->RemoveHourFiles(activeRoots_, camera_, hour, static_cast<uint8_t>(fromMinute_),
                                static_cast<uint8_t>(toMinute < 0 ? 0 : toMinute), true);
        // Checked in the same step: the recorder runs on this thread, so no minute closed meanwhile.
        kept_ = kept_ || HoldsMinutes(hour, fromMinute_, toMinute);
        if (fromMinute_ < kHalfHour) {
            fromMinute_ = kHalfHour;
        } else {
            for (const std::wstring& root : activeRoots_) {
                walker->RemoveFolder(root, camera_, hour, kDayFolder, false);
            }
            hours_.erase(hour);
            fromMinute_ = 0;
        }
        if (!hours_.empty()) {
            return;
        }
    }
    for (const std::wstring& root : activeRoots_) {
        walker->RemoveFolder(root, camera_, 0, kCameraFolder, false);
    }
    Finish(kept_ ? QST_ERROR_DELETE : 0);
}

bool CDeleteProc::HoldsMinutes(int64_t hour, int32_t first, int32_t last) const {
    CSearchFunc* walker = CSearchFunc::GetInstance();
    std::set<std::wstring> names;
    walker->ListHourFilesOnRoots(activeRoots_, camera_, hour, 1, names);
    // A minute another process is still recording stays too; this process's own is no record yet.
    for (const std::wstring& root : activeRoots_) {
        std::set<std::wstring> open = walker->ListLeftoverFiles(root, camera_, hour);
        names.insert(open.begin(), open.end());
    }
    for (const std::wstring& name : names) {
        // A name at 5400 seconds is minute 90, so minute 30 of its hour; both limits are included.
        int32_t minute = static_cast<int32_t>(KeyToSeconds(name) / 60 % 60);
        if (minute >= first && minute <= last) {
            return true;
        }
    }
    return false;
}

void CDeleteProc::Finish(int32_t result) {
    idle_ = true;
    auto record = std::make_unique<ResultRecord>();
    record->message = std::move(current_);
    // DeliverResults finds the task by the message's id and drops a record without a message, so
    // one is made when none is held.
    if (!record->message) {
        record->message = std::make_unique<TaskMessage>();
        record->message->taskId = GetId();
        record->message->code = kMsgDeleteStart;
    }
    record->error.code = result;
    CComManager::Instance()->PostResult(std::move(record));
}

}  // namespace Storvex
