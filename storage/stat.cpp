/*
 * Turns a statistics request for a camera into a task message and hands the answer to the sink.
 * The request side posts a code with the camera in word 0; CStatProc looks the figure up in the
 * disk manager and posts a result that carries the message back, so OnTaskResult can pick the sink
 * call by the same code.
 */
#include "storage/stat.h"

#include "storage/comanager.h"
#include "storage/diskmanager.h"

namespace Storvex {

bool CStat::Post(int32_t code, uint32_t camera) {
    auto message = std::make_unique<TaskMessage>();
    message->taskId = GetId();
    message->code = code;
    message->SetWord(0, static_cast<int32_t>(camera));
    // The returned bool is only PostMessage's answer; the figure itself arrives later through the
    // sink.
    return CComManager::Instance()->PostMessage(std::move(message));
}

bool CStat::StatTime(uint32_t camera) {
    return Post(kMsgStatTime, camera);
}

bool CStat::StatSize(uint32_t camera) {
    return Post(kMsgStatSize, camera);
}

bool CStat::StatNewestTime(uint32_t camera) {
    return Post(kMsgStatNewestTime, camera);
}

void CStat::OnTaskResult(const ResultRecord& record) {
    if (sink_ == nullptr || !record.message) {
        return;
    }
    // An error replaces the figure: the sink gets OnStatError and none of the values.
    if (record.error.code != 0) {
        sink_->OnStatError(this, &record.error);
        return;
    }
    switch (record.message->code) {
        case kMsgStatTime:
            sink_->OnStatTime(this, record.values[0], record.values[1]);
            break;
        case kMsgStatSize:
            sink_->OnStatSize(this, record.values[0], record.values[1]);
            break;
        case kMsgStatNewestTime: {
            StorTime newest{record.values[1], record.values[2]};
            // The sink gets a pointer to a local, valid only during this call.
            sink_->OnStatNewestTime(this, record.values[0], &newest);
            break;
        }
        default:
            break;
    }
}

void CStatProc::OnMessage(std::unique_ptr<TaskMessage> message) {
    uint32_t camera = static_cast<uint32_t>(message->Word(0));
    auto record = std::make_unique<ResultRecord>();
    // Camera ids cross as signed words: 4294967295 travels as -1.
    record->values[0] = static_cast<int32_t>(camera);
    CDiskManager* disks = CDiskManager::Instance();
    switch (message->code) {
        case kMsgStatTime:
            record->values[1] = disks->StatTime(camera);
            break;
        case kMsgStatSize:
            record->values[1] = disks->StatSize(camera);
            break;
        case kMsgStatNewestTime: {
            StorTime newest = disks->StatNewestTime(camera);
            record->values[1] = newest.sec;
            record->values[2] = newest.usec;
            break;
        }
        default:
            // An unknown code posts no result.
            return;
    }
    // Moved only now, because the switch above still reads the code.
    record->message = std::move(message);
    CComManager::Instance()->PostResult(std::move(record));
}

}  // namespace Storvex
