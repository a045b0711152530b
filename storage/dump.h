#pragma once
// The record-file writer of one camera: one open file per minute, closed at the next minute, on
// idle or on stop, then renamed with its event mask and handed to the disk manager.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "storage/cfgfiles.h"
#include "storage/recordfile.h"
#include "storage/ringbuffer.h"
#include "storage/storvex.h"

namespace Storvex {

class CDump {
public:
    CDump(uint32_t camera, const std::string& name);
    virtual ~CDump();
    CDump(const CDump&) = delete;
    CDump& operator=(const CDump&) = delete;

    bool Start(const QSTRecordParam& param);
    bool Stop();
    // Applies the recording policy (schedule, events, pre- and post-event time), then writes.
    bool InputData(const uint8_t* packet, uint32_t length, StorTime time);
    bool WritePacket(const uint8_t* packet, uint32_t length, StorTime time);
    bool CloseFile();
    void CheckIdle();
    bool SetCameraName(const std::string& name);

    void SetRoot(const std::wstring& root) { root_ = root; }
    const std::wstring& Root() const { return root_; }
    int32_t Error() const { return error_; }
    bool HasOpenFile() const { return file_ != nullptr; }

private:
    bool InsertPacket(const uint8_t* packet, uint32_t length, uint32_t milliseconds);
    bool WriteHeader(bool closed);
    // `next`: the minute the writer goes on with.
    bool CloseAndAdmit(int64_t next);
    // The root cannot be used any more: the open file is let go as it is.
    void LeaveRoot();
    bool OpenFile(int64_t minute, int64_t hour);
    bool ReopenClosed();
    // The flag byte that governs a packet at this time; false when the schedule is off.
    bool ScheduledFlags(StorTime time, uint8_t& flags) const;

    uint32_t camera_;
    std::string name_;
    std::wstring root_;
    int32_t error_ = 0;
    int64_t minute_ = -1;
    int64_t minuteStart_ = -1;  // seconds at the start of the open file's minute
    int64_t hour_ = -1;
    int64_t day_ = -1;
    CDumpHelperDayCfg dayCfg_;
    std::wstring path_;
    uint8_t mask_ = 0;
    FILE* file_ = nullptr;
    uint64_t end_ = 0;  // of the open file: where its next record goes
    RecordHeader header_;
    QSTRecordParam param_{};
    std::unique_ptr<CRingBufferMotionRecord> preEvent_;
    bool eventActive_ = false;
    uint32_t lastEventTick_ = 0;
    bool started_ = false;
    bool blocked_ = false;
    int32_t sizeEstimate_ = 1;
    uint32_t idleStart_ = 0;
    std::wstring closedPath_;  // where the last close put its file
    bool resumable_ = false;   // that file was closed for idleness or a stop, in the open minute
    uint64_t admitted_ = 0;    // bytes of the open file the day configuration already counts
    // The packet time (seconds) at which the writer last looked at its root, and why it found none
    // (0: it has not looked since it started).
    int64_t rootAsked_ = INT64_MIN;
    int32_t rootStatus_ = 0;
};

}  // namespace Storvex
