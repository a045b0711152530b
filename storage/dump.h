#pragma once
// The record-file writer of one camera: one open file per minute, closed at the next minute, on
// idle or on stop, then renamed with its event mask and handed to the disk manager.
#include <sys/types.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "storage/cfgfiles.h"
#include "storage/recordfile.h"
#include "storage/ringbuffer.h"
#include "storage/storvex.h"

namespace Storvex {

// A minute's file as its writer closed it whole: where it went and what it was then.
struct ClosedMinute {
    int64_t minute = -1;
    std::wstring root;
    std::wstring openPath;    // its name while it was written
    std::wstring closedPath;  // the name it took
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    int64_t latest = 0;  // its latest packet's time, in milliseconds since 1970
};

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
    // Goes on with the minute's file that a writer of this camera closed whole on this root as it
    // stopped or went idle, when the file is still as it left it and the packet (`at`, in
    // milliseconds since 1970) comes after all it holds.
    bool ReopenClosed(int64_t minute, int64_t at);
    // The file just closed may be gone on with by the camera's next writer in its minute.
    void OfferClosed();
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
    int32_t blockedBy_ = 0;  // the status that keeps the writer from recording until it is admitted again
    int32_t sizeEstimate_ = 1;
    uint32_t idleStart_ = 0;
    int64_t latest_ = INT64_MIN;  // the open file's latest packet time, in milliseconds since 1970
    ClosedMinute closed_;         // what the last close left; no path when it failed
    uint64_t admitted_ = 0;       // bytes of the open file the day configuration already counts
    // The packet time (seconds) at which the writer last looked at its root, and why it found none
    // (0: it has not looked since it started).
    int64_t rootAsked_ = INT64_MIN;
    int32_t rootStatus_ = 0;
};

}  // namespace Storvex
