#pragma once
// The record-file reader: one camera's recorded packets between two times, forwards packet by
// packet or backwards key frame by key frame, across the minute files of several storage roots.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "storage/recordfile.h"
#include "storage/storvex.h"

namespace Storvex {

class CGraber {
public:
    // The roots are borrowed; each ends with a path separator.
    CGraber(uint32_t camera, const std::vector<std::wstring>* roots);
    virtual ~CGraber();
    CGraber(const CGraber&) = delete;
    CGraber& operator=(const CGraber&) = delete;

    // True when a file was found and positioned at `position`.
    bool Open(int32_t playType, int32_t speed, StorTime start, StorTime end, StorTime position);
    // Lands on the last key frame at or before the time within the minute found (the first one
    // when none is earlier).
    bool Seek(StorTime time);
    bool SetSpeed(int32_t speed);
    bool SetPlayType(int32_t type);
    void SetAudio(bool include) { audio_ = include; }
    // Moves the end of an open range: reading goes on into the minute files up to the new end.
    void SetEnd(StorTime end) { end_ = end; }
    // Packet length, 0 at the end of the range, -1 on a read error. A minute that cannot be read
    // (or whose records are damaged) gives -1 once, with its code in GetError, and the next read goes
    // on behind it; several such minutes give one -1 each. Backwards (speed below 0) only key
    // frames, each with gap flag 1.
    int32_t ReadFrame(uint8_t* buffer, uint32_t capacity, uint8_t& gap, StorTime& time);
    // Forwards only; `newFile` is set when the packet comes from a file opened by this call.
    int32_t ReadForward(uint8_t* buffer, uint32_t capacity, StorTime& time, bool& newFile);
    const QSTErrorInfo& GetError() const { return error_; }
    // The next minute passed over and not yet reported, its code into GetError; false when none is
    // left. A failed Open or Seek reports the first itself.
    bool TakePassedOver();

private:
    bool Backwards() const { return speed_ < 0; }
    bool FindNextFile();
    bool FindPrevFile();
    // The walk lists days once, and the hours of a day and the files of an hour while it stays
    // there.
    bool ListDays();
    void ListHours(int64_t day, int mode);
    void ListFiles(int64_t hour, int mode);
    // Makes the named minute file the current one; true when a root holds it.
    bool TakeFile(int64_t day, int64_t hour, const std::wstring& name, int64_t begins);
    // The current minute's next file in the direction of play, when the minute was recorded into
    // more than one; false when there is none.
    bool TakeSameMinute();
    bool FindInRoots(const std::wstring& relative);
    bool OpenNextFile();
    bool ReadHeader();
    void CloseFile();
    void SetError(int32_t code);
    // A minute passed over because it cannot be read: a read reports it, each minute once.
    void PassOver(int32_t code);
    // A read error in the open file: reported, and the file is left for the next one.
    int32_t FailFile();
    // Reads the body of a packet record whose head was just read; false on a read error.
    bool ReadBody(uint32_t length, uint8_t* buffer, uint32_t capacity, uint32_t& got);
    int32_t ReadForwardPacket(uint8_t* buffer, uint32_t capacity, uint8_t& gap, StorTime& time,
                              bool& newFile);
    int32_t ReadBackward(uint8_t* buffer, uint32_t capacity, StorTime& time);
    StorTime RecordTime(uint32_t milliseconds) const;
    std::wstring RelativePath(const std::wstring& name) const;

    uint32_t camera_;
    int32_t playType_ = 1;
    int32_t speed_ = 1;
    bool audio_ = false;
    StorTime start_{0, 0};
    StorTime end_{0, 0};
    FILE* file_ = nullptr;
    RecordHeader header_{};
    // Backwards, the index entries below the cursor are still to be read.
    int32_t cursor_ = 0;
    bool indexed_ = false;
    std::set<int64_t> days_;
    std::set<int64_t> hours_;
    int64_t hoursDay_ = -1;
    // The hour's files, each minute's in the order they were written.
    std::vector<std::wstring> files_;
    int64_t filesHour_ = -1;
    int64_t currentDay_ = 0;
    int64_t currentHour_ = 0;
    std::wstring currentName_;
    int64_t currentMinute_ = 0;
    std::wstring openPath_;
    bool fresh_ = false;
    QSTErrorInfo error_{};
    std::deque<int32_t> passedOver_;
    const std::vector<std::wstring>* roots_;
    uint16_t sequence_ = 0;
    bool sequenceSeen_ = false;
};

}  // namespace Storvex
