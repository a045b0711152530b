#include "storage/recorder.h"

#include <cstring>

#include "storage/comanager.h"
#include "storage/diskmanager.h"
#include "storage/mediapacket.h"
#include "storage/timekeys.h"

namespace Storvex {

namespace {

std::string EntryName(const QSTCameraEntry& entry) {
    return std::string(entry.name, strnlen(entry.name, 40));
}

constexpr int32_t kMaxRate = 6000;
constexpr int32_t kFailureReportGapSeconds = 10;
constexpr int64_t kQuietSeconds = 60;

// A writer that records nothing for want of a root, of room or of a writable disk, or of a name for
// its minute (the store holds every recording of the minute it can name): it asks again (for a root
// within seconds, for room at each new minute) and records by itself once it can.
bool IsPause(int32_t status) {
    return status == QST_STATUS_NO_ROOT || status == QST_STATUS_DISK_ABSENT ||
           status == QST_STATUS_READ_ONLY || status == QST_STATUS_DISK_FULL ||
           status == QST_STATUS_DISK_TOO_SMALL || status == QST_STATUS_MINUTE_KEPT;
}

}  // namespace

CRecord::CRecord(IRecordSink* sink, const QSTCameraEntry* entries, int32_t count)
    : sink_(sink), count_(count) {
    for (int32_t i = 0; i < count; ++i) {
        cameras_.insert(entries[i].cameraId);
    }
}

CRecord::~CRecord() {
    if (started_) {
        Stop();
    }
}

bool CRecord::PostWord(int32_t code, int32_t value) {
    auto message = std::make_unique<TaskMessage>();
    message->taskId = GetId();
    message->code = code;
    message->SetWord(0, value);
    return CComManager::Instance()->PostMessage(std::move(message));
}

bool CRecord::SetCycleRecord(int32_t flag) {
    return PostWord(kMsgCycleRecord, flag);
}

bool CRecord::SetKeepHours(int32_t hours) {
    return PostWord(kMsgKeepHours, hours);
}

bool CRecord::SetCameraList(const QSTCameraEntry* entries, int32_t count) {
    if (entries == nullptr || count <= 0) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i].cameraId == 0) {
            return false;
        }
    }
    auto message = std::make_unique<TaskMessage>();
    message->taskId = GetId();
    message->code = kMsgCameraList;
    message->SetWord(0, count);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(entries);
    message->extra.assign(bytes, bytes + sizeof(QSTCameraEntry) * static_cast<size_t>(count));
    return CComManager::Instance()->PostMessage(std::move(message));
}

bool CRecord::Start(const QSTStartParam* param) {
    if (param == nullptr) {
        return false;
    }
    QSTRecordParam block{};
    block.mode = param->mode;
    std::memcpy(block.schedule, param->schedule, sizeof block.schedule);
    block.rate = param->rate;
    return StartEx(&block);
}

bool CRecord::StartEx(const QSTRecordParam* param) {
    if (param == nullptr || started_ || param->mode < 1 || param->rate < 1 || param->rate > kMaxRate) {
        return false;
    }
    started_ = true;
    param_ = *param;
    lastMinute_ = 0;
    scheduledNow_ = false;
    recordAudio_ = (param_.mode == QST_MODE_FLAGS || param_.mode == QST_MODE_WEEKLY) &&
                   (param_.schedule[0] & QST_FLAG_AUDIO) != 0;
    CComManager* manager = CComManager::Instance();
    manager->AdjustRecordCameras(count_);
    auto message = std::make_unique<TaskMessage>();
    message->taskId = GetId();
    message->code = kMsgRecordStart;
    static_assert(sizeof(QSTRecordParam) <= sizeof(message->params));
    std::memcpy(message->params, &param_, sizeof param_);
    return manager->PostMessage(std::move(message));
}

bool CRecord::Stop() {
    if (!started_) {
        return false;
    }
    started_ = false;
    auto message = std::make_unique<TaskMessage>();
    message->taskId = GetId();
    message->code = kMsgRecordStop;
    CComManager* manager = CComManager::Instance();
    manager->PostMessage(std::move(message));
    manager->AdjustRecordCameras(-count_);
    return true;
}

bool CRecord::IsScheduled(int32_t seconds) const {
    std::tm fields{};
    if (!SecondsToTm(seconds, fields)) {
        return false;
    }
    uint16_t monthDay = static_cast<uint16_t>(fields.tm_mon * 100 + fields.tm_mday);
    uint8_t holiday = param_.holiday[fields.tm_hour];
    if (CComManager::Instance()->IsCallerHoliday(monthDay) && (holiday & QST_FLAG_RECORD_HOUR) != 0) {
        return true;
    }
    return (param_.schedule[fields.tm_wday * 24 + fields.tm_hour] & QST_FLAG_RECORD_HOUR) != 0;
}

bool CRecord::InputData(const QSTInputData* input) {
    if (!started_ || input == nullptr || (input->data == nullptr && input->length != 0)) {
        return false;
    }
    bool video = IsVideoFrameType(input->frameType);
    bool audio = IsAudioFrameType(input->frameType);
    if ((!video && !audio) || cameras_.count(input->cameraId) == 0) {
        return false;
    }
    if (param_.mode == QST_MODE_WEEKLY) {
        int64_t minute = input->sec / 60;
        if (minute != lastMinute_) {
            scheduledNow_ = IsScheduled(input->sec);
            lastMinute_ = minute;
            if (!scheduledNow_ && sink_ != nullptr) {
                QSTErrorInfo status{};
                status.code = QST_STATUS_UNSCHEDULED;
                sink_->OnRecordStatus(this, &status);
            }
        }
    }
    bool pass = false;
    if (param_.mode == QST_MODE_FLAGS) {
        pass = video || recordAudio_;
    } else if (param_.mode == QST_MODE_WEEKLY) {
        pass = scheduledNow_ && (video || recordAudio_);
    }
    if (!pass) {
        return false;
    }
    CComManager* manager = CComManager::Instance();
    if (!manager->RecordInput().PushRecordInput(input->data, input->length, StorTime{input->sec, input->usec},
                                                input->cameraId, GetId())) {
        return false;
    }
    manager->SignalRecordInput();
    return true;
}

void CRecord::OnTaskResult(const ResultRecord& record) {
    if (record.error.code != 0 && sink_ != nullptr) {
        sink_->OnRecordStatus(this, &record.error);
    }
}

CRecordProc::CRecordProc(const QSTCameraEntry* entries, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        writers_.try_emplace(entries[i].cameraId,
                             std::make_unique<CDump>(entries[i].cameraId, EntryName(entries[i])));
    }
}

void CRecordProc::OnMessage(std::unique_ptr<TaskMessage> message) {
    CDiskManager* disks = CDiskManager::Instance();
    switch (message->code) {
        case kMsgKeepHours:
            for (auto& entry : writers_) {
                disks->SetKeepHours(entry.first, message->Word(0));
            }
            break;
        case kMsgCycleRecord:
            for (auto& entry : writers_) {
                disks->SetCycleRecord(entry.first, message->Word(0) != 0);
            }
            break;
        case kMsgCameraList: {
            size_t count = message->extra.size() / sizeof(QSTCameraEntry);
            for (size_t i = 0; i < count; ++i) {
                QSTCameraEntry entry;
                std::memcpy(&entry, message->extra.data() + i * sizeof entry, sizeof entry);
                auto writer = writers_.find(entry.cameraId);
                if (writer != writers_.end()) {
                    writer->second->SetCameraName(EntryName(entry));
                }
            }
            break;
        }
        case kMsgRecordStart: {
            if (state_ == kStarted) {
                break;
            }
            // Started without a root too (every root full, its disk not there, none set yet, or one
            // another process records on): the writers ask again within seconds.
            std::wstring root = disks->GetCurrentRoot();
            if (root.empty()) {
                const int32_t status = disks->NoRootStatus();
                for (auto& entry : writers_) {
                    Pause(entry.first, status);
                }
            }
            QSTRecordParam param;
            std::memcpy(&param, message->params, sizeof param);
            state_ = kStarted;
            for (auto& entry : writers_) {
                entry.second->SetRoot(root);
                entry.second->Start(param);
            }
            break;
        }
        case kMsgRecordStop: {
            if (state_ == kStopped) {
                break;
            }
            state_ = kStopped;
            // What was said of a pause stays said: a recorder restarted while it waits (for a new
            // rate) still waits as far as its sink knows, and says once that recording goes on.
            paused_.clear();
            quietSince_ = -1;
            sent_.clear();
            // Every writer closes its file; the first failure is the one reported.
            int32_t failure = 0;
            for (auto& entry : writers_) {
                if (!entry.second->Stop() && failure == 0) {
                    failure = entry.second->Error();
                }
            }
            if (failure != 0) {
                Report(0, failure);
            }
            break;
        }
        default:
            break;
    }
}

void CRecordProc::InputData(const uint8_t* packet, uint32_t length, StorTime time, uint32_t camera) {
    if (state_ != kStarted) {
        return;
    }
    auto writer = writers_.find(camera);
    if (writer == writers_.end()) {
        return;
    }
    sent_.insert(camera);
    const bool written = writer->second->InputData(packet, length, time);
    CDiskManager* disks = CDiskManager::Instance();
    // Whichever writer's check left them, each is told once.
    for (int left = disks->TakeLeftOnDisk(); left > 0; --left) {
        Report(0, QST_STATUS_MINUTE_LEFT);
    }
    if (!written) {
        // Sound with no open minute to go to (before the camera's first picture, or after an idle
        // close) is dropped: a minute begins at a picture, and nothing recorded failed.
        if (writer->second->Error() == QST_STATUS_WRITE && !writer->second->HasOpenFile() && length > 0 &&
            !IsVideoPacketType(packet[0])) {
            return;
        }
        if (IsPause(writer->second->Error())) {
            Pause(camera, writer->second->Error());
        } else if (time.sec > lastFailure_ + kFailureReportGapSeconds) {
            Report(0, writer->second->Error());
            lastFailure_ = time.sec;
        }
        return;
    }
    paused_.erase(camera);
    if (paused_.empty() && goesOnOwed_) {
        GoOn(time);
    }
    bool full = disks->IsAllFull();
    if (full != fullReported_) {
        fullReported_ = full;
        Report(0, full ? QST_STATUS_ALL_FULL : QST_STATUS_NOT_FULL);
    }
}

void CRecordProc::Pause(uint32_t camera, int32_t status) {
    paused_[camera] = status;
    quietSince_ = -1;
    // Each reason once per pause, not at every minute the writers ask again.
    if (pauseSaid_.insert(status).second) {
        Report(0, status);
        goesOnOwed_ = true;
    }
}

// Recording goes on, whatever the pause said: once, when no camera waits any more and the store
// has refused no writer's minute (this recorder's or another's) for a whole minute of packets, in
// which every writer met the start of a minute. A disk that holds not quite every camera's minutes
// refuses them in turn: one camera recording again while the next one is refused is no end of the
// pause.
void CRecordProc::GoOn(StorTime time) {
    const uint64_t refusals = CDiskManager::Instance()->Refusals();
    if (quietSince_ < 0 || refusals != quietRefusals_) {
        quietSince_ = time.sec;
        quietRefusals_ = refusals;
        return;
    }
    // Not yet, unless the clock was set back.
    if (time.sec >= quietSince_ && time.sec - quietSince_ < kQuietSeconds) {
        return;
    }
    Report(0, QST_STATUS_NOT_FULL);
    pauseSaid_.clear();
    goesOnOwed_ = false;
    quietSince_ = -1;
}

void CRecordProc::OnMinute() {
    for (auto& entry : writers_) {
        entry.second->CheckIdle();
    }
    // A camera that sent nothing since the last tick (offline) waits for nothing. Once none waits,
    // one that waits again (back online, still without room) is told again; that recording goes on
    // is still owed.
    std::erase_if(paused_, [this](const auto& entry) { return sent_.count(entry.first) == 0; });
    if (paused_.empty()) {
        pauseSaid_.clear();
    }
    sent_.clear();
}

}  // namespace Storvex
