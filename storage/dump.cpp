#include "storage/dump.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "base/FileSync.h"
#include "platform/byteorder.h"
#include "platform/clock.h"
#include "platform/lasting.h"
#include "storage/comanager.h"
#include "storage/diskmanager.h"
#include "storage/mediapacket.h"
#include "storage/searchfunc.h"
#include "storage/storeaccess.h"
#include "storage/timekeys.h"
#include "storage/trace.h"

namespace Storvex {

namespace {

constexpr uint32_t kPreEventBytes = 2097152;
constexpr uint32_t kIdleCloseMs = 120000;
// How often, in seconds of the stream, a writer looks at its root between minutes.
constexpr int64_t kRootCheckSeconds = 5;

// The header of a file with this library's header whose closed flag is set: complete, whatever
// its name. False for any other file.
bool ReadClosedHeader(int fd, RecordHeader& header) {
    uint8_t head[kRecordHeaderSize] = {};
    if (::pread(fd, head, sizeof head, 0) != sizeof head || zplat::LoadLE16(head) != kRecordHeaderSize ||
        head[2] != 1) {
        return false;
    }
    header.closed = head[2];
    header.mask = head[3];
    header.count = std::min(zplat::LoadLE32(head + 5), kMaxIndexEntries);
    for (uint32_t i = 0; i < header.count; ++i) {
        header.entries[i] = {zplat::LoadLE32(head + 9 + 8 * i), zplat::LoadLE32(head + 13 + 8 * i)};
    }
    return true;
}

bool IsClosedRecordFile(const std::wstring& path) {
    RecordHeader header;
    const int fd = OpenStoreFile(path, StoreOpen::kRead);
    const bool closed = fd >= 0 && ReadClosedHeader(fd, header);
    if (fd >= 0) {
        ::close(fd);
    }
    return closed;
}

// The minute each camera's writer last closed whole on a root as it stopped or went idle, by camera
// and root: the camera's next writer in this process goes on with it in that minute (the camera
// back in live view, a restarted recorder, a download going on). One per camera and root.
std::mutex g_closedLock;
zplat::Lasting<std::map<std::pair<uint32_t, std::wstring>, ClosedMinute>> g_closedMinutes;

bool IsUnchanged(const struct stat& now, const ClosedMinute& closed) {
    return now.st_dev == closed.device && now.st_ino == closed.inode && now.st_size == closed.size &&
           now.st_mtim.tv_sec == closed.modified.tv_sec && now.st_mtim.tv_nsec == closed.modified.tv_nsec;
}

}  // namespace

void EncodeRecordHeader(const RecordHeader& header, uint8_t (&out)[kRecordHeaderSize]) {
    std::memset(out, 0, sizeof out);
    zplat::StoreLE16(out, kRecordHeaderSize);
    out[2] = header.closed;
    out[3] = header.mask;
    out[4] = kRecordVersion;
    uint32_t count = std::min(header.count, kMaxIndexEntries);
    zplat::StoreLE32(out + 5, count);
    for (uint32_t i = 0; i < count; ++i) {
        zplat::StoreLE32(out + 9 + 8 * i, header.entries[i].milliseconds);
        zplat::StoreLE32(out + 13 + 8 * i, header.entries[i].offset);
    }
}

CDump::CDump(uint32_t camera, const std::string& name) : camera_(camera), name_(name.substr(0, 39)) {}

CDump::~CDump() {
    Stop();
}

bool CDump::Start(const QSTRecordParam& param) {
    if (started_) {
        return true;
    }
    started_ = true;
    rootAsked_ = INT64_MIN;  // a start looks at its root at its first picture
    rootStatus_ = 0;
    header_ = RecordHeader();
    param_ = param;
    sizeEstimate_ = std::max<int32_t>(1, param.rate * 60 / 4096);
    return true;
}

bool CDump::Stop() {
    if (!started_) {
        return true;
    }
    started_ = false;
    preEvent_.reset();
    eventActive_ = false;
    const bool open = file_ != nullptr;
    bool closed = CloseFile();
    if (open && closed) {
        OfferClosed();
    }
    if (CDiskManager* disks = CDiskManager::Instance()) {
        disks->ReleaseCamera(camera_, root_);
    }
    return closed;
}

bool CDump::ScheduledFlags(StorTime time, uint8_t& flags) const {
    if (param_.mode == QST_MODE_FLAGS) {
        flags = param_.schedule[0];
        return true;
    }
    std::tm fields{};
    if (!SecondsToTm(time.sec, fields)) {
        return false;
    }
    uint16_t monthDay = static_cast<uint16_t>(fields.tm_mon * 100 + fields.tm_mday);
    uint8_t holiday = param_.holiday[fields.tm_hour];
    if (CComManager::IsWorkerHoliday(monthDay) && (holiday & QST_FLAG_RECORD_HOUR) != 0) {
        flags = holiday;
        return true;
    }
    flags = param_.schedule[fields.tm_wday * 24 + fields.tm_hour];
    return (flags & QST_FLAG_RECORD_HOUR) != 0;
}

bool CDump::InputData(const uint8_t* packet, uint32_t length, StorTime time) {
    if (!started_ || packet == nullptr || length == 0) {
        return false;
    }
    if (param_.mode != QST_MODE_FLAGS && param_.mode != QST_MODE_WEEKLY) {
        return false;
    }
    uint8_t flags = 0;
    if (!ScheduledFlags(time, flags)) {
        return true;  // outside the schedule: dropped by design
    }
    if ((flags & QST_FLAG_EVENTS) == 0) {
        return WritePacket(packet, length, time);
    }

    bool eventPacket = (PacketEventBits(packet[0]) & flags & QST_FLAG_EVENTS) != 0;
    if (!eventActive_ && !eventPacket) {
        if (!preEvent_) {
            preEvent_ = std::make_unique<CRingBufferMotionRecord>(kPreEventBytes);
        }
        // In 64 bits: a camera's time near the start of the 32-bit range must not wrap the cut
        // around to the far future, which would empty the buffer.
        int64_t cutSeconds = std::max<int64_t>(INT32_MIN, int64_t{time.sec} - CComManager::PreEventSeconds());
        StorTime cut{static_cast<int32_t>(cutSeconds), time.usec};
        preEvent_->DropOlderThan(cut);
        if (preEvent_->FreeLess(length + 13)) {
            preEvent_->DropBytes(length + 13);
        }
        // Drops from the head stop only at an entry flagged 0: key frames carry 0, so what is kept
        // always begins with a picture a player can start from.
        preEvent_->Push(packet, length, IsKeyFramePacket(packet, length) ? 0 : 1, time);
        return true;
    }
    if (!eventActive_) {
        eventActive_ = true;
        lastEventTick_ = timeGetTime();
        if (preEvent_) {
            std::vector<uint8_t> transfer(kPopCapacity);
            uint8_t flag = 0;
            StorTime buffered{};
            uint32_t n;
            while ((n = preEvent_->Pop(transfer.data(), kPopCapacity, flag, buffered)) > 0) {
                if (!WritePacket(transfer.data(), n, buffered)) {
                    return false;
                }
            }
        }
    }
    if (eventPacket) {
        lastEventTick_ = timeGetTime();
    }
    uint32_t post = static_cast<uint32_t>(CComManager::PostEventSeconds()) * 1000u;
    if (timeGetTime() - lastEventTick_ <= post) {
        return WritePacket(packet, length, time);
    }
    eventActive_ = false;
    return true;
}

bool CDump::WritePacket(const uint8_t* packet, uint32_t length, StorTime time) {
    if (IsVideoPacketType(packet[0]) && (rootAsked_ == INT64_MIN || time.sec / 60 != rootAsked_ / 60 ||
                                         std::llabs(time.sec - rootAsked_) >= kRootCheckSeconds)) {
        // At each new minute and every few seconds between: a writer without a root (none was left,
        // its disk is not there, or another process records on it) asks again, and takes up a root
        // that was set, let go or plugged in since, the rest of the minute included; one whose root
        // cannot be used any more (its folder gone, its disk unplugged) leaves it for the next.
        // Pictures a little out of order make no look each.
        rootAsked_ = time.sec;
        CDiskManager* disks = CDiskManager::Instance();
        if (root_.empty() || !disks->IsUsableRoot(root_)) {
            LeaveRoot();
            root_ = disks->GetCurrentRoot();
            minute_ = hour_ = day_ = minuteStart_ = -1;
            if (root_.empty()) {
                rootStatus_ = disks->NoRootStatus();
            }
        }
    }
    if (root_.empty() || !CSearchFunc::IsAccessible(root_)) {
        // Without a root, why as found at the look: measured again, a disk plugged in since would
        // read as a root that cannot be used until the next look takes it up. Sound before the first
        // picture since the start has no minute to go to, whatever the root (pictures look first).
        if (!root_.empty()) {
            error_ = CDiskManager::Instance()->NoRootStatus();
        } else {
            error_ = rootStatus_ != 0 ? rootStatus_ : QST_STATUS_WRITE;
        }
        return false;
    }
    idleStart_ = 0;
    if (IsVideoPacketType(packet[0])) {
        std::tm fields{};
        if (!SecondsToTm(time.sec, fields)) {
            return false;
        }
        int64_t day = int64_t{fields.tm_year} * 10000 + fields.tm_mon * 100 + fields.tm_mday;
        int64_t hour = day * 100 + fields.tm_hour;
        int64_t minute = hour * 100 + fields.tm_min;
        if (minute != minute_) {
            if (!CloseAndAdmit(minute)) {
                return false;
            }
            if (root_.empty()) {
                error_ = rootStatus_;
                return false;
            }
            if (hour != hour_) {
                if (!CSearchFunc::GetInstance()->MakeFolders(root_, camera_, hour, kHourFolder)) {
                    error_ = QST_STATUS_FOLDER;
                    return false;
                }
                dayCfg_.SetDay(camera_, root_, day);
                dayCfg_.LoadHour(hour);
            }
        }
        if (blockedBy_ != 0) {
            // Said again for every packet refused: a sound packet in between may have left another.
            error_ = blockedBy_;
            minute_ = minute;
            minuteStart_ = time.sec - time.sec % 60;
            return false;
        }
        if (day != day_) {
            UpdateCameraName(root_, camera_, name_);
        }
        if (file_ == nullptr && !ReopenClosed(minute, int64_t{time.sec} * 1000 + time.usec / 1000) &&
            !OpenFile(minute, hour)) {
            return false;
        }
        minute_ = minute;
        minuteStart_ = time.sec - time.sec % 60;
        hour_ = hour;
        day_ = day;
    }
    // Files change minute at video frames only: an audio frame of the next minute that comes first
    // goes to the open file after its minute's end (read back as the open minute plus the offset),
    // and a late one of the minute before to the file's start.
    uint32_t milliseconds =
        static_cast<uint32_t>(time.sec % 60) * 1000u + static_cast<uint32_t>(time.usec) / 1000u;
    if (minuteStart_ >= 0) {
        milliseconds = time.sec < minuteStart_ ? 0u
                                               : static_cast<uint32_t>(time.sec - minuteStart_) * 1000u +
                                                     static_cast<uint32_t>(time.usec) / 1000u;
    }
    if (!InsertPacket(packet, length, milliseconds)) {
        error_ = QST_STATUS_WRITE;
        return false;
    }
    latest_ = std::max(latest_, int64_t{time.sec} * 1000 + time.usec / 1000);
    return true;
}

bool CDump::OpenFile(int64_t minute, int64_t hour) {
    wchar_t name[32];
    std::swprintf(name, 32, L"%lld00_.bin", static_cast<long long>(minute));
    path_ = HourFolderPath(root_, camera_, hour) + L"/" + name;
    CSearchFunc* walker = CSearchFunc::GetInstance();
    // A complete recording of the minute is never given up for another one: not one left under
    // the open name by a failed rename, and none for want of a name at this file's close.
    const bool kept = CSearchFunc::IsAccessible(ShortRecordPath(path_)) || IsClosedRecordFile(path_);
    bool refused = kept;
    // A leftover of an interrupted write of this minute is replaced.
    if (!refused && CSearchFunc::IsAccessible(path_)) {
        refused = !walker->RemoveRecordFile(path_);
    }
    if (refused) {
        Trace("CDump::OpenFile: %s cannot be made without losing a recording\n", NativePath(path_).c_str());
    } else {
        // Its folders first: a deletion for room may have taken the hour's or the day's since the
        // hour began. The file is written through the descriptor that created it: the name may
        // change before a second open.
        if (walker->MakeFolders(root_, camera_, hour, kHourFolder)) {
            file_ = OpenStoreStream(path_, StoreOpen::kCreate);
        }
    }
    if (file_ == nullptr) {
        error_ = kept ? QST_STATUS_MINUTE_KEPT : QST_STATUS_CREATE_FILE;
        blockedBy_ = error_;
        return false;
    }
    // Unbuffered: a failed write then leaves nothing behind in the stream to be written later.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    MarkFileOpen(path_, true);
    mask_ = 0;
    header_ = RecordHeader();
    WriteHeader(false);
    end_ = kRecordHeaderSize;
    admitted_ = 0;
    return true;
}

// A camera whose stream goes on in the minute its last writer closed as it stopped or went idle
// (live view left and come back to, every live camera closed and opened again, a download resumed
// after an outage, a recorder restarted for a new rate) continues that minute's file: a new file
// each time would split the minute, and the store names only two of one minute, so a third return
// would lose the rest of it. Only a file this process closed whole is taken back, and only as it
// was left: checked on the descriptor that then writes it.
bool CDump::ReopenClosed(int64_t minute, int64_t at) {
    ClosedMinute closed;
    {
        std::lock_guard<std::mutex> guard(g_closedLock);
        auto it = g_closedMinutes->find({camera_, root_});
        if (it == g_closedMinutes->end() || it->second.minute != minute || at < it->second.latest) {
            return false;
        }
        closed = std::move(it->second);
        g_closedMinutes->erase(it);
    }
    CSearchFunc* walker = CSearchFunc::GetInstance();
    const int fd = OpenStoreFile(closed.closedPath, StoreOpen::kResume);
    struct stat now {};
    RecordHeader header;
    if (fd < 0 || ::fstat(fd, &now) != 0 || !IsUnchanged(now, closed) || !ReadClosedHeader(fd, header) ||
        !walker->RenameFile(closed.closedPath, closed.openPath)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    file_ = ::fdopen(fd, "r+b");
    if (file_ == nullptr) {
        ::close(fd);
        walker->RenameFile(closed.openPath, closed.closedPath);
        return false;
    }
    path_ = closed.openPath;
    std::setvbuf(file_, nullptr, _IONBF, 0);
    MarkFileOpen(path_, true);
    const uint64_t size = static_cast<uint64_t>(closed.size);
    // Counted again when it closes.
    CDiskManager::Instance()->ReleaseFile(root_, camera_, size);
    end_ = admitted_ = size;
    latest_ = closed.latest;
    header_ = header;
    mask_ = header.mask;
    WriteHeader(false);
    return true;
}

void CDump::OfferClosed() {
    if (closed_.closedPath.empty()) {
        return;
    }
    std::lock_guard<std::mutex> guard(g_closedLock);
    (*g_closedMinutes)[{camera_, closed_.root}] = closed_;
}

bool CDump::InsertPacket(const uint8_t* packet, uint32_t length, uint32_t milliseconds) {
    if (file_ == nullptr) {
        return false;
    }
    const uint64_t start = end_;
    uint8_t head[kPacketRecordHead];
    zplat::StoreLE32(head, kPacketRecordKind);
    zplat::StoreLE32(head + 4, length);
    zplat::StoreLE32(head + 8, milliseconds);
    // One write per record at the end the writer keeps: no seek, no second call.
    iovec parts[2] = {{head, sizeof head}, {const_cast<uint8_t*>(packet), length}};
    if (::pwritev(fileno(file_), parts, 2, static_cast<off_t>(start)) !=
        static_cast<ssize_t>(sizeof head + length)) {
        // A torn record would make every reader stop here: cut the file back to where it began.
        ::ftruncate(fileno(file_), static_cast<off_t>(start));
        return false;
    }
    end_ = start + sizeof head + length;
    if (IsVideoPacketType(packet[0])) {
        mask_ |= PacketFileMask(packet[0]);
        if (IsKeyFramePacket(packet, length)) {
            if (header_.count >= kMaxIndexEntries) {
                Trace("CDump::InsertPacket: too Much I Frame!!");
            } else {
                header_.entries[header_.count++] = {milliseconds, static_cast<uint32_t>(start)};
            }
        }
    }
    return true;
}

bool CDump::WriteHeader(bool closed) {
    if (file_ == nullptr) {
        return false;
    }
    header_.closed = closed ? 1 : 0;
    header_.mask = mask_;
    uint8_t bytes[kRecordHeaderSize];
    EncodeRecordHeader(header_, bytes);
    bool ok = std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(bytes, 1, sizeof bytes, file_) == sizeof bytes && std::fflush(file_) == 0;
    std::fseek(file_, 0, SEEK_END);
    return ok;
}

bool CDump::CloseFile() {
    if (file_ == nullptr) {
        return true;
    }
    closed_ = ClosedMinute();
    if (!CDiskManager::Instance()->MayCloseOn(root_)) {
        // Nothing is saved or renamed into what may now be the folder beneath a disk pulled out:
        // the minute is closed with the rest of what was left open when the root is taken again.
        LeaveRoot();
        return true;
    }
    bool ok = true;
    if (!WriteHeader(true)) {
        error_ = QST_STATUS_HEADER;
        ok = false;
    }
    std::fseek(file_, 0, SEEK_END);
    long size = std::ftell(file_);
    // On the disk before its closed name says the minute is complete: a power cut then loses at
    // most the minute still open.
    if (!SyncFileData(fileno(file_)) && ok) {
        error_ = QST_STATUS_HEADER;
        ok = false;
    }
    // What a writer that goes on with it checks it against.
    struct stat left {};
    const bool known = ::fstat(fileno(file_), &left) == 0;
    std::fclose(file_);
    file_ = nullptr;
    MarkFileOpen(path_, false);
    const int64_t latest = std::exchange(latest_, INT64_MIN);
    const uint64_t bytes = size > 0 ? static_cast<uint64_t>(size) : 0;
    dayCfg_.AddFile(mask_, bytes > admitted_ ? bytes - admitted_ : 0);

    std::wstring finalPath = ClosedRecordPath(path_, mask_);
    if (finalPath.empty() || !CSearchFunc::GetInstance()->RenameFile(path_, finalPath)) {
        error_ = QST_STATUS_RENAME;
        return false;
    }
    // The new name itself.
    if (!SyncStoreParent(finalPath) && ok) {
        error_ = QST_STATUS_HEADER;
        ok = false;
    }
    if (!CDiskManager::Instance()->AddFile(camera_, finalPath)) {
        error_ = QST_STATUS_ADD_FILE;
        return false;
    }
    if (ok && known) {
        closed_ = {minute_,     root_,        path_,        finalPath, left.st_dev,
                   left.st_ino, left.st_size, left.st_mtim, latest};
    }
    return ok;
}

bool CDump::CloseAndAdmit(int64_t next) {
    bool closed = CloseFile();
    CDiskManager* disks = CDiskManager::Instance();
    disks->RemoveOutOfDay(camera_, minute_);
    int admitted = disks->AllocSpace(camera_, sizeEstimate_, next);
    // Every refusal leaves a code for the recorder to report: without one a camera that stops
    // recording for want of room would do so silently.
    if (admitted == kAllocNoRoot) {
        error_ = disks->NoRootStatus();
    } else if (admitted == kAllocTooSmall) {
        // Not full: nothing that is deleted, here or elsewhere, ever makes such a disk take a file.
        error_ = QST_STATUS_DISK_TOO_SMALL;
    } else if (admitted == kAllocReadOnly) {
        error_ = QST_STATUS_READ_ONLY;
    } else if (admitted != kAllocOk) {
        error_ = QST_STATUS_DISK_FULL;
    }
    blockedBy_ = admitted == kAllocOk ? 0 : error_;
    std::wstring root = disks->GetCurrentRoot();
    if (root.empty()) {
        rootStatus_ = disks->NoRootStatus();
    }
    if (root != root_) {
        root_ = root;
        mask_ = 0;
        minute_ = hour_ = day_ = minuteStart_ = -1;
    }
    return closed;
}

void CDump::CheckIdle() {
    if (file_ == nullptr) {
        return;
    }
    uint32_t now = GetTickCount();
    if (idleStart_ == 0) {
        idleStart_ = now == 0 ? 1 : now;
    } else if (now - idleStart_ > kIdleCloseMs) {
        idleStart_ = 0;
        if (CloseAndAdmit(minute_)) {
            OfferClosed();
        }
    }
}

void CDump::LeaveRoot() {
    if (file_ == nullptr) {
        return;
    }
    // Closed where it is, nothing else touched: below the root's path may now be another disk's
    // folder. The minute is closed with the rest of what was left open when the root is taken
    // again.
    Trace("CDump::LeaveRoot: %s left open\n", NativePath(path_).c_str());
    std::fclose(file_);
    file_ = nullptr;
    MarkFileOpen(path_, false);
    latest_ = INT64_MIN;
}

bool CDump::SetCameraName(const std::string& name) {
    name_ = name.substr(0, 39);
    // Otherwise written when the writer takes a root up: never into the folder beneath a disk
    // pulled out.
    if (root_.empty() || !CDiskManager::Instance()->IsUsableRoot(root_)) {
        return true;
    }
    return UpdateCameraName(root_, camera_, name_);
}

}  // namespace Storvex
