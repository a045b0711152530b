/*
 * Reads one camera's recorded packets back, forwards or backwards, across minute files that may
 * lie on several roots. Open sets the range and play type and must come before reading; Seek
 * places the stream, and the read functions take packets from there, calling OpenNextFile when a
 * file is used up. That walks cached lists of days, hours and files to the neighbouring recording.
 * Forward reads go through a file record by record, while backward reads follow its header index
 * down from cursor_. Files that are damaged or cannot be opened are queued in passedOver_, and
 * later reads report them one at a time as -1, so playback goes on past them.
 */
#include "storage/graber.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/byteorder.h"
#include "storage/mediapacket.h"
#include "storage/searchfunc.h"
#include "storage/storeaccess.h"
#include "storage/timekeys.h"

namespace Storvex {

namespace {

// Asks the descriptor, so the stream's position is not disturbed. On failure the length is 0,
// which makes ReadHeader drop all index entries.
int64_t FileLength(FILE* file) {
    struct stat info {};
    return fstat(fileno(file), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

// Files by minute, and the files of one minute (recorded again after a clock step back) in the order
// they were written: a minute's file takes the short name only when the name with its mask is taken.
bool PlaysBefore(const std::wstring& a, const std::wstring& b) {
    // The first 12 characters are the minute. Within one minute a 16-character name sorts after
    // the longer ones, and names of the same kind sort by text. The binary searches below depend
    // on the minute coming first.
    int minute = a.compare(0, 12, b, 0, 12);
    if (minute != 0) {
        return minute < 0;
    }
    bool aShort = a.size() == 16;
    bool bShort = b.size() == 16;
    return aShort != bShort ? bShort : a < b;
}

}  // namespace

// Keeps the pointer and not a copy: the root list must be non-null and outlive the reader.
CGraber::CGraber(uint32_t camera, const std::vector<std::wstring>* roots) : camera_(camera), roots_(roots) {}

CGraber::~CGraber() {
    CloseFile();
}

// Starts from an empty record so that no detail of an earlier error stays beside the new code.
void CGraber::SetError(int32_t code) {
    error_ = QSTErrorInfo{};
    error_.code = code;
}

// Queues a code without touching error_, so several lost files in a row are each reported by a
// read of their own.
void CGraber::PassOver(int32_t code) {
    passedOver_.push_back(code);
}

// Moves the oldest queued code into error_. After true a read must return -1, as that code has now
// left the queue.
bool CGraber::TakePassedOver() {
    if (passedOver_.empty()) {
        return false;
    }
    SetError(passedOver_.front());
    passedOver_.pop_front();
    return true;
}

// For a failed read of the stream. With the file closed, the next read finds file_ null and goes
// on to the next file. The -1 is there for the caller to return directly.
int32_t CGraber::FailFile() {
    SetError(QST_ERROR_READ);
    CloseFile();
    return -1;
}

// Leaves the current name and minute in place, since OpenNextFile steps on from them. Calling it
// twice does no harm.
void CGraber::CloseFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

// Built without a root, so that FindInRoots can try each root in front of it. Day and hour folders
// are the leading 8 and 10 digits of the minute: 20240102 and 2024010203 for 202401020304.
std::wstring CGraber::RelativePath(const std::wstring& name) const {
    return CameraFolderPath(L"", camera_) + L"/" + std::to_wstring(currentDay_) + L"/" +
           std::to_wstring(currentHour_) + L"/" + name;
}

// Record times are milliseconds from the start of the file's minute: 12345 gives 12 seconds and
// 345000 microseconds. currentMinute_ must therefore still belong to the open file.
StorTime CGraber::RecordTime(uint32_t milliseconds) const {
    return {static_cast<int32_t>(currentMinute_ + milliseconds / 1000),
            static_cast<int32_t>((milliseconds % 1000) * 1000)};
}

// Range, play type and speed are set before Seek because the search for a file reads them. False
// when no file could be opened from the position onwards.
bool CGraber::Open(int32_t playType, int32_t speed, StorTime start, StorTime end, StorTime position) {
    playType_ = playType;
    speed_ = speed;
    start_ = start;
    end_ = end;
    currentName_.clear();
    fresh_ = true;
    return Seek(position);
}

// The first root in list order that has the file wins. False when a listed file can no longer be
// reached on any root.
bool CGraber::FindInRoots(const std::wstring& relative) {
    for (const std::wstring& root : *roots_) {
        if (CSearchFunc::IsAccessible(root + relative)) {
            openPath_ = root + relative;
            return true;
        }
    }
    return false;
}

// Once filled, the list of days is reused; an empty one is asked for again on the next call.
bool CGraber::ListDays() {
    return !days_.empty() ||
           CSearchFunc::GetInstance()->ListFoldersOnRoots(*roots_, camera_, 0, kDayFolder, 1, days_);
}

// The cache is keyed by day alone and not by `mode`, so SetPlayType has to empty it when the mode
// may change. An empty list is read again.
void CGraber::ListHours(int64_t day, int mode) {
    if (hoursDay_ != day) {
        hours_.clear();
    }
    if (hours_.empty()) {
        CSearchFunc::GetInstance()->ListFoldersOnRoots(*roots_, camera_, day, kHourFolder, mode, hours_);
        hoursDay_ = day;
    }
}

// Cached by hour in the same way. The names are put into playing order, which the binary searches
// and TakeSameMinute rely on.
void CGraber::ListFiles(int64_t hour, int mode) {
    if (filesHour_ != hour) {
        files_.clear();
    }
    if (files_.empty()) {
        std::set<std::wstring> names;
        CSearchFunc::GetInstance()->ListHourFilesOnRoots(*roots_, camera_, hour, mode, names);
        files_.assign(names.begin(), names.end());
        std::sort(files_.begin(), files_.end(), PlaysBefore);
        filesHour_ = hour;
    }
}

// Takes the current file's neighbour in the list if it shares the same 12-digit minute, as when a
// minute was recorded twice. Without this step the move by 60 seconds in OpenNextFile would jump
// over it. It needs the cached list to be that of the current hour.
bool CGraber::TakeSameMinute() {
    if (currentName_.empty() || filesHour_ != currentHour_) {
        return false;
    }
    auto at = std::find(files_.begin(), files_.end(), currentName_);
    if (at == files_.end() || (Backwards() ? at == files_.begin() : at + 1 == files_.end())) {
        return false;
    }
    at += Backwards() ? -1 : 1;
    return at->compare(0, 12, currentName_, 0, 12) == 0 &&
           TakeFile(currentDay_, currentHour_, *at, currentMinute_);
}

// The position is stored first because RelativePath builds on it, and it stays even if no root has
// the file. Clearing fresh_ makes the next OpenNextFile step on from here.
bool CGraber::TakeFile(int64_t day, int64_t hour, const std::wstring& name, int64_t begins) {
    currentDay_ = day;
    currentHour_ = hour;
    currentName_ = name;
    currentMinute_ = begins;
    fresh_ = false;
    return FindInRoots(RelativePath(name));
}

// Looks for the first reachable file from currentMinute_, itself included, up to the end time.
bool CGraber::FindNextFile() {
    if (currentMinute_ > end_.sec) {
        return false;
    }
    int64_t key = SecondsToKey(currentMinute_);
    int64_t endKey = SecondsToKey(end_.sec);
    if (key == 0 || endKey == 0) {
        return false;
    }
    int mode = playType_ == 2 ? 2 : 1;
    std::wstring minuteText = std::to_wstring(key);
    if (!ListDays()) {
        return false;
    }
    // Keys shorten by division: 202401020304 / 10000 is the day 20240102, and / 100 is the hour
    // 2024010203. Starting at lower_bound passes over gaps in the recording.
    for (auto day = days_.lower_bound(key / 10000); day != days_.end() && *day <= endKey / 10000; ++day) {
        ListHours(*day, mode);
        for (auto hour = hours_.lower_bound(key / 100); hour != hours_.end() && *hour <= endKey / 100;
             ++hour) {
            ListFiles(*hour, mode);
            // In the first hour this skips files before the wanted minute; in later hours every
            // name qualifies and the scan starts at the first.
            auto first = std::partition_point(files_.begin(), files_.end(), [&](const std::wstring& name) {
                return name.compare(0, 12, minuteText) < 0;
            });
            for (auto name = first; name != files_.end(); ++name) {
                int64_t begins = static_cast<int64_t>(KeyToSeconds(*name));
                if (begins > end_.sec) {
                    return false;
                }
                // Never back: the walk ends because every file found lies later than the last.
                if (begins >= currentMinute_ && TakeFile(*day, *hour, *name, begins)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The mirror of FindNextFile: the last reachable file at or before currentMinute_, down to the
// minute of the start time. A start at 10:05:30 still admits the 10:05 file.
bool CGraber::FindPrevFile() {
    // The minute that holds the start time still belongs to the range.
    int64_t firstMinute = start_.sec - start_.sec % 60;
    if (currentMinute_ < firstMinute) {
        return false;
    }
    int64_t key = SecondsToKey(currentMinute_);
    int64_t startKey = SecondsToKey(firstMinute);
    if (key == 0 || startKey == 0) {
        return false;
    }
    int mode = playType_ == 2 ? 2 : 1;
    std::wstring minuteText = std::to_wstring(key);
    if (!ListDays()) {
        return false;
    }
    // upper_bound is one past the last day not after the key, so the reversed iterator begins on
    // that day. The hours below work alike.
    for (auto day = std::make_reverse_iterator(days_.upper_bound(key / 10000));
         day != days_.rend() && *day >= startKey / 10000; ++day) {
        ListHours(*day, mode);
        for (auto hour = std::make_reverse_iterator(hours_.upper_bound(key / 100));
             hour != hours_.rend() && *hour >= startKey / 100; ++hour) {
            ListFiles(*hour, mode);
            // Names begin with their 12-digit minute: every file up to that minute's last.
            auto after = std::partition_point(files_.begin(), files_.end(), [&](const std::wstring& name) {
                return name.compare(0, 12, minuteText) <= 0;
            });
            for (auto name = std::make_reverse_iterator(after); name != files_.rend(); ++name) {
                int64_t begins = static_cast<int64_t>(KeyToSeconds(*name));
                if (begins < firstMinute) {
                    return false;
                }
                if (begins <= currentMinute_ && TakeFile(*day, *hour, *name, begins)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// After a seek, fresh_ makes it look at currentMinute_ itself. Otherwise it tries another file of
// the same minute and then moves a minute on in the playing direction. On false no file is open,
// but codes may be queued, so callers look at TakePassedOver as well.
bool CGraber::OpenNextFile() {
    CloseFile();
    // Bounded by the listed files: each pass moves past one file.
    for (;;) {
        if (fresh_ || !TakeSameMinute()) {
            if (!fresh_) {
                currentMinute_ += Backwards() ? -60 : 60;
            }
            if (!(Backwards() ? FindPrevFile() : FindNextFile())) {
                return false;
            }
        }
        // A recorded minute that cannot be opened or whose header is damaged is lost to the reader:
        // it goes on with the next one, and the next read says so.
        file_ = OpenStoreStream(openPath_, StoreOpen::kRead);
        if (file_ != nullptr && ReadHeader()) {
            return true;
        }
        CloseFile();
        PassOver(QST_ERROR_READ);
    }
}

// The file starts with a 16-bit little-endian header length, the closed flag and the mask. A
// length of 4 means there is no more header and no index, and the records follow at once. Any
// length other than that or kRecordHeaderSize is refused.
bool CGraber::ReadHeader() {
    header_ = RecordHeader{};
    indexed_ = false;
    cursor_ = 0;
    uint8_t head[4];
    if (std::fread(head, 1, sizeof head, file_) != sizeof head) {
        return false;
    }
    uint16_t length = zplat::LoadLE16(head);
    header_.closed = head[2];
    header_.mask = head[3];
    if (length == 4) {
        return true;
    }
    if (length != kRecordHeaderSize) {
        return false;
    }
    uint8_t rest[kRecordHeaderSize - 4];
    size_t got = std::fread(rest, 1, sizeof rest, file_);
    if (got != sizeof rest) {
        return false;  // cut inside its header
    }
    // A file not marked closed keeps count 0 but still counts as indexed: forward reads start at
    // its first record, and backward reads find no entry and move on.
    if (header_.closed != 0) {
        // A damaged header may announce more entries than the header holds, or offsets outside
        // the file: only entries that point at a whole record head in the body are kept.
        uint32_t announced = std::min(zplat::LoadLE32(rest + 1), kMaxIndexEntries);
        int64_t size = FileLength(file_);
        // Entries are 8 bytes each and start at rest + 5, so entry 0 ends at byte 13 and entry 1
        // at byte 21. The second condition keeps the loop inside the bytes read.
        for (uint32_t i = 0; i < announced && 5 + 8 * (i + 1) <= got; ++i) {
            IndexEntry entry{zplat::LoadLE32(rest + 5 + 8 * i), zplat::LoadLE32(rest + 9 + 8 * i)};
            // The sum is made in 64 bits; in 32 bits an offset near 4294967295 would wrap round
            // and pass as small. Rejected entries leave no hole, so count can be lower than
            // announced.
            if (entry.offset >= kRecordHeaderSize && entry.offset + int64_t(kPacketRecordHead) <= size) {
                header_.entries[header_.count++] = entry;
            }
        }
    }
    // One past the last entry: ReadBackward decrements before use and so begins with the last one.
    cursor_ = static_cast<int32_t>(header_.count);
    indexed_ = true;
    return std::fseek(file_, kRecordHeaderSize, SEEK_SET) == 0;
}

// Forgets queued errors and the current one, then searches from the start of the minute holding
// `time`. If no file opens, the first queued code becomes the error.
bool CGraber::Seek(StorTime time) {
    CloseFile();
    SetError(0);
    passedOver_.clear();
    fresh_ = true;
    currentMinute_ = time.sec - time.sec % 60;
    if (!OpenNextFile()) {
        TakePassedOver();
        return false;
    }
    // Milliseconds into the minute: 42 seconds and 500000 microseconds give 42500.
    uint32_t target = static_cast<uint32_t>(time.usec / 1000 + (time.sec % 60) * 1000);
    if (indexed_) {
        if (header_.count > 0) {
            // Picks the last entry not after the target, or the first entry if all are later. With
            // entries at 0, 2000 and 4000, a target of 3100 picks 2000. cursor_ goes one past it,
            // so a backward read starts with that same record.
            uint32_t chosen = 0;
            for (uint32_t i = 0; i < header_.count; ++i) {
                if (header_.entries[i].milliseconds <= target) {
                    chosen = i;
                }
            }
            cursor_ = static_cast<int32_t>(chosen) + 1;
            return std::fseek(file_, header_.entries[chosen].offset, SEEK_SET) == 0;
        }
        return true;
    }
    // Without an index: stop in front of the first record at or after the target.
    for (;;) {
        // A record head holds the kind, the body length at byte 4 and the milliseconds at byte 8.
        // `at` remembers where the head began, since reading it moves the stream. A cut head still
        // counts as success: the next read meets the end and changes file.
        long at = std::ftell(file_);
        uint8_t head[kPacketRecordHead];
        if (std::fread(head, 1, sizeof head, file_) != sizeof head) {
            std::fseek(file_, at, SEEK_SET);
            return true;
        }
        if (zplat::LoadLE32(head) != kPacketRecordKind) {
            // As a read does: the rest of this minute cannot be trusted; the first read says so
            // and the next goes on with the next minute.
            PassOver(QST_ERROR_RECORD_KIND);
            return std::fseek(file_, 0, SEEK_END) == 0;
        }
        if (zplat::LoadLE32(head + 8) >= target) {
            return std::fseek(file_, at, SEEK_SET) == 0;
        }
        if (std::fseek(file_, zplat::LoadLE32(head + 4), SEEK_CUR) != 0) {
            return true;
        }
    }
}

// Forward reads do not move cursor_, so it is worked out again from the stream position. At
// position 60000 with entries at 50000 and 90000 it becomes 1, and a backward read starts with the
// entry at 50000.
bool CGraber::SetSpeed(int32_t speed) {
    speed_ = speed;
    if (file_ != nullptr && indexed_) {
        long at = std::ftell(file_);
        cursor_ = 0;
        for (uint32_t i = 0; i < header_.count; ++i) {
            if (header_.entries[i].offset <= at) {
                cursor_ = static_cast<int32_t>(i) + 1;
            }
        }
    }
    return true;
}

// Hour and file lists were made for the old type and are dropped; the list of days does not depend
// on it. An open file is read on, and the new type counts from the next search.
bool CGraber::SetPlayType(int32_t type) {
    if (type != playType_) {
        playType_ = type;
        hours_.clear();
        files_.clear();
        hoursDay_ = filesHour_ = -1;
    }
    return true;
}

// A body larger than the buffer is cut to fit and the rest skipped, so the stream stands at the
// next head: 3000 bytes into 2000 skips 1000. Reaching the end of the file is no failure; it shows
// as a smaller `got`.
bool CGraber::ReadBody(uint32_t length, uint8_t* buffer, uint32_t capacity, uint32_t& got) {
    uint32_t wanted = std::min(length, capacity);
    got = static_cast<uint32_t>(std::fread(buffer, 1, wanted, file_));
    if (length > wanted && got == wanted) {
        std::fseek(file_, length - wanted, SEEK_CUR);
    }
    return std::ferror(file_) == 0;
}

// Returns the packet's size, 0 when there is nothing more, or -1 with error_ set. newFile is
// raised here but not cleared, so the caller sets it to false first.
int32_t CGraber::ReadForwardPacket(uint8_t* buffer, uint32_t capacity, uint8_t& gap, StorTime& time,
                                   bool& newFile) {
    if (TakePassedOver()) {
        return -1;
    }
    if (file_ == nullptr && !OpenNextFile()) {
        return TakePassedOver() ? -1 : 0;
    }
    for (;;) {
        uint8_t head[kPacketRecordHead];
        size_t read = std::fread(head, 1, sizeof head, file_);
        // A short head is the normal end of a file; a wrong kind ends it early. The stream error
        // is checked first because it also causes a short read.
        if (read != sizeof head || zplat::LoadLE32(head) != kPacketRecordKind) {
            if (std::ferror(file_) != 0) {
                return FailFile();
            }
            if (read == sizeof head) {
                PassOver(QST_ERROR_RECORD_KIND);  // the rest of this file cannot be trusted
            }
            // The next file is opened before a queued code is reported, so the read after that -1
            // continues there.
            bool opened = OpenNextFile();
            if (TakePassedOver()) {
                return -1;
            }
            if (!opened) {
                return 0;
            }
            newFile = true;
            continue;
        }
        uint32_t got = 0;
        if (!ReadBody(zplat::LoadLE32(head + 4), buffer, capacity, got)) {
            return FailFile();
        }
        if (got == 0) {
            continue;  // an empty record, or the end of a cut file: the next read moves on
        }
        uint8_t type = buffer[0];
        if (!IsVideoPacketType(type) && !(audio_ && IsAudioPacketType(type))) {
            continue;
        }
        gap = 0;
        // The sequence number is big-endian in bytes 2 and 3. A jump from 10 to 12 sets the gap,
        // 10 to 11 does not, and neither does the wrap from 65535 to 0, whose difference is
        // negative.
        if (got >= 4) {
            uint16_t sequence = zplat::LoadBE16(buffer + 2);
            gap = sequenceSeen_ && static_cast<int32_t>(sequence) - static_cast<int32_t>(sequence_) > 1;
            sequence_ = sequence;
            sequenceSeen_ = true;
        }
        time = RecordTime(zplat::LoadLE32(head + 8));
        return static_cast<int32_t>(got);
    }
}

// Delivers one record for each index entry, from last to first, whatever its packet type; records
// without an entry are passed by.
int32_t CGraber::ReadBackward(uint8_t* buffer, uint32_t capacity, StorTime& time) {
    if (TakePassedOver()) {
        return -1;
    }
    if (file_ == nullptr && !OpenNextFile()) {
        return TakePassedOver() ? -1 : 0;
    }
    for (;;) {
        // A file without an index sets the error but does not end the read, which goes on with the
        // file before it. A newly opened file has cursor_ at its count, so the next pass takes its
        // last entry.
        if (!indexed_ || --cursor_ < 0) {
            if (!indexed_) {
                SetError(QST_ERROR_NO_INDEX);
            }
            bool opened = OpenNextFile();
            if (TakePassedOver()) {
                return -1;
            }
            if (!opened) {
                return 0;
            }
            continue;
        }
        const IndexEntry& entry = header_.entries[cursor_];
        uint8_t head[kPacketRecordHead];
        if (std::fseek(file_, entry.offset, SEEK_SET) != 0 ||
            std::fread(head, 1, sizeof head, file_) != sizeof head) {
            if (std::ferror(file_) != 0) {
                return FailFile();
            }
            continue;  // the file ends before this entry
        }
        if (zplat::LoadLE32(head) != kPacketRecordKind) {
            // As forwards: the rest of this file cannot be trusted, and it is reported once.
            PassOver(QST_ERROR_RECORD_KIND);
            // The next pass decrements this to -1 and so leaves the file, and the queued code is
            // returned there.
            cursor_ = 0;
            continue;
        }
        uint32_t got = 0;
        if (!ReadBody(zplat::LoadLE32(head + 4), buffer, capacity, got)) {
            return FailFile();
        }
        if (got == 0) {
            continue;
        }
        time = RecordTime(zplat::LoadLE32(head + 8));
        return static_cast<int32_t>(got);
    }
}

// Backwards, the gap is set before the read and whatever its outcome, as indexed records need not
// follow one another directly.
int32_t CGraber::ReadFrame(uint8_t* buffer, uint32_t capacity, uint8_t& gap, StorTime& time) {
    if (Backwards()) {
        gap = 1;
        return ReadBackward(buffer, capacity, time);
    }
    bool newFile = false;
    return ReadForwardPacket(buffer, capacity, gap, time, newFile);
}

// While playing backwards this returns 0, the same as at the end of the data, and sets no error.
int32_t CGraber::ReadForward(uint8_t* buffer, uint32_t capacity, StorTime& time, bool& newFile) {
    if (Backwards()) {
        return 0;
    }
    uint8_t gap = 0;
    return ReadForwardPacket(buffer, capacity, gap, time, newFile);
}

}  // namespace Storvex
