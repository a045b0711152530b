#include "storage/diskmanager.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "base/DiskPresence.h"
#include "base/PathUtil.h"
#include "storage/cfgfiles.h"
#include "storage/recovery.h"
#include "storage/searchfunc.h"
#include "storage/timekeys.h"
#include "storage/trace.h"

namespace Storvex {

namespace {

CDiskManager* g_diskManager = nullptr;
std::mutex g_managerLock;

// The manager while one exists: the entry points that may come without one never make it.
CDiskManager* ExistingManager() {
    std::lock_guard<std::mutex> guard(g_managerLock);
    return g_diskManager;
}

constexpr int32_t kDefaultKeepHours = 720;
constexpr int64_t kMiB = 1048576;
constexpr int kMaxDeletionsPerCheck = 100;
constexpr int kMaxOutOfDayDeletions = 10;
constexpr uint32_t kStatisticsPeriodMs = 60000;

int64_t LeadingNumber(const std::wstring& text, size_t digits) {
    int64_t value = 0;
    for (size_t i = 0; i < digits && i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
    }
    return value;
}

// The order in which FindMinute meets a camera's minutes.
enum class Walk { kOldestFirst, kNewestFirst };

// The first minute met, walking the camera's closed record files on the root in that order, that
// is named later than `after`, and its file's name; 0 when there is none.
int64_t FindMinute(const std::wstring& root, uint32_t camera, int64_t after, Walk order, std::wstring& name) {
    CSearchFunc* walker = CSearchFunc::GetInstance();
    // Until `visit` finds it, in the order asked.
    auto walk = [order](const auto& keys, auto&& visit) {
        return order == Walk::kNewestFirst ? std::any_of(keys.rbegin(), keys.rend(), visit)
                                           : std::any_of(keys.begin(), keys.end(), visit);
    };
    int64_t found = 0;
    walk(walker->ListFolders(root, camera, 0, kDayFolder), [&](int64_t day) {
        return day >= after / 10000 &&
               walk(walker->ListFolders(root, camera, day, kHourFolder), [&](int64_t hour) {
                   std::set<std::wstring> names;
                   if (hour < after / 100 || !walker->ListHourFiles(root, camera, hour, 1, names)) {
                       return false;
                   }
                   const std::wstring folder = HourFolderPath(root, camera, hour) + L"/";
                   return walk(names, [&](const std::wstring& file) {
                       const int64_t minute = LeadingNumber(file, 12);
                       if (minute <= after || CDiskManager::IsLeftOnDisk(folder + file)) {
                           return false;
                       }
                       found = minute;
                       name = file;
                       return true;
                   });
               });
    });
    return found;
}

// The camera's newest closed minute on the root and its file's name; 0 when it has none.
int64_t NewestMinute(const std::wstring& root, uint32_t camera, std::wstring& name) {
    return FindMinute(root, camera, 0, Walk::kNewestFirst, name);
}

// The camera's lowest closed minute on the root named later than `after`, and its file's name; 0
// when there is none.
int64_t FirstMinuteAfter(const std::wstring& root, uint32_t camera, int64_t after, std::wstring& name) {
    return FindMinute(root, camera, after, Walk::kOldestFirst, name);
}

// The folder's volume is mounted read-only: nothing on it can be written or removed.
bool IsReadOnlyVolume(const std::wstring& folder) {
    struct statvfs volume {};
    return ::statvfs(NativePath(folder).c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
}

}  // namespace

CDiskCamera::CDiskCamera(const std::wstring& root, uint32_t camera, bool writes)
    : root_(root), camera_(camera), writes_(writes) {}

CDiskCamera::~CDiskCamera() {
    SaveStatistics();
}

bool CDiskCamera::LoadOldest() {
    CSearchFunc* walker = CSearchFunc::GetInstance();
    days_ = walker->ListFolders(root_, camera_, 0, kDayFolder);
    hours_.clear();
    files_.clear();
    while (!days_.empty()) {
        int64_t day = *days_.begin();
        hours_ = walker->ListFolders(root_, camera_, day, kHourFolder);
        bool holdsLeft = false;  // record files left on the disk: their folders stay
        while (!hours_.empty()) {
            int64_t hour = *hours_.begin();
            const bool holdsRecords = ListHour(hour);
            if (!files_.empty()) {
                oldest_ = LeadingNumber(*files_.begin(), 12);
                return true;
            }
            holdsLeft = holdsLeft || holdsRecords;
            if (writes_ && !holdsRecords) {
                walker->RemoveFolder(root_, camera_, hour, kHourFolder, true);
            }
            hours_.erase(hour);
        }
        if (writes_ && !holdsLeft) {
            walker->RemoveFolder(root_, camera_, day * 100, kDayFolder, true);
        }
        days_.erase(day);
    }
    if (writes_) {
        walker->RemoveFolder(root_, camera_, 0, kCameraFolder, false);
    }
    return false;
}

bool CDiskCamera::ListHour(int64_t hour) {
    files_.clear();
    CSearchFunc::GetInstance()->ListHourFiles(root_, camera_, hour, 1, files_);
    const bool holdsRecords = !files_.empty();
    const std::wstring folder = HourFolderPath(root_, camera_, hour) + L"/";
    std::erase_if(files_,
                  [&](const std::wstring& name) { return CDiskManager::IsLeftOnDisk(folder + name); });
    return holdsRecords;
}

bool CDiskCamera::Load() {
    // First, as the walk below prunes hours without a closed file: a minute an interrupted writer
    // left open is closed and counted with the rest. A reader leaves it to the writer.
    RecordTally onDisk = writes_ ? CloseLeftoversAndCount(root_, camera_) : CountRecords(root_, camera_);
    oldest_ = newest_ = 0;
    lastBytes_ = 0;
    const bool found = LoadOldest();
    if (found) {
        // From the count rather than a walk that prunes: while another process records, the hour
        // it has just begun holds no closed file yet.
        newest_ = SecondsToKey(static_cast<int64_t>(onDisk.newestSeconds));
        std::wstring name;
        NewestMinute(root_, camera_, name);
        lastBytes_ =
            CSearchFunc::GetFileSize(HourFolderPath(root_, camera_, LeadingNumber(name, 10)) + L"/" + name);
    }
    byteTotal_ = onDisk.bytes;
    fileCount_ = onDisk.files;
    if (!writes_) {
        return found;
    }
    CCameraCfgParser config(root_, camera_);
    bool saved = config.TotalsValid() && config.TotalSize() == byteTotal_ && config.FileCount() == fileCount_;
    if (found && !saved) {
        // Totals from before a crash, torn, or never written: the closed files are what counts.
        Trace("CDiskCamera::Load, camera %x recounted: %u files, %llu bytes\n", camera_, fileCount_,
              static_cast<unsigned long long>(byteTotal_));
        config.SetTotals(byteTotal_, fileCount_);
    }
    return found;
}

bool CDiskCamera::RemoveFile(const std::wstring& path, bool& reloaded) {
    if (CSearchFunc::GetInstance()->RemoveRecordFile(path)) {
        Trace("Del File: %s\n", NativePath(path).c_str());
        return true;
    }
    if (CSearchFunc::IsAccessible(path)) {
        if (IsReadOnlyVolume(root_)) {
            // Nothing is forgotten: the deletion is tried again once the disk can be written.
            Trace("CDiskCamera: %s cannot be removed: the disk is read-only\n", NativePath(path).c_str());
            return false;
        }
        // This one file will not go (made immutable, say): kept, it would be tried again at every
        // check and the camera's minutes would never cycle. It stays on the disk, counted in the
        // totals but in no list, and the next oldest goes in its place.
        Trace("CDiskCamera: %s cannot be removed: left on the disk\n", NativePath(path).c_str());
        CDiskManager::LeaveOnDisk(path);
        return true;
    }
    // Gone already (deleted by another program or process): what is kept of the camera here is
    // read again from its folders, so its totals hold only what the disk does.
    Trace("CDiskCamera: %s is gone, camera %x read again\n", NativePath(path).c_str(), camera_);
    Load();
    reloaded = true;
    return true;
}

bool CDiskCamera::RemoveOldestFile() {
    if (days_.empty() || hours_.empty() || files_.empty()) {
        return false;
    }
    CSearchFunc* walker = CSearchFunc::GetInstance();
    int64_t day = *days_.begin();
    int64_t hour = *hours_.begin();
    std::wstring name = *files_.begin();
    bool reloaded = false;
    if (!RemoveFile(HourFolderPath(root_, camera_, hour) + L"/" + name, reloaded)) {
        return false;
    }
    if (reloaded) {
        return true;
    }
    files_.erase(name);
    while (files_.empty()) {
        walker->RemoveFolder(root_, camera_, hour, kHourFolder, false);
        hours_.erase(hour);
        while (hours_.empty()) {
            walker->RemoveFolder(root_, camera_, day * 100, kDayFolder, false);
            days_.erase(day);
            if (days_.empty()) {
                walker->RemoveFolder(root_, camera_, 0, kCameraFolder, false);
                return true;
            }
            day = *days_.begin();
            hours_ = walker->ListFolders(root_, camera_, day, kHourFolder);
        }
        hour = *hours_.begin();
        ListHour(hour);
    }
    oldest_ = LeadingNumber(*files_.begin(), 12);
    return true;
}

bool CDiskCamera::RemoveFileAfter(int64_t now) {
    std::wstring name;
    const int64_t minute = FirstMinuteAfter(root_, camera_, now, name);
    if (minute == 0) {
        newest_ = NewestMinute(root_, camera_, name);  // there was none: what is newest now
        return false;
    }
    bool reloaded = false;
    if (!RemoveFile(HourFolderPath(root_, camera_, minute / 100) + L"/" + name, reloaded)) {
        return false;
    }
    if (reloaded) {
        return true;
    }
    CSearchFunc* walker = CSearchFunc::GetInstance();
    walker->RemoveFolder(root_, camera_, minute / 100, kHourFolder, false);
    walker->RemoveFolder(root_, camera_, minute / 100, kDayFolder, false);
    // It may have been among the oldest ones held, and it may have been the newest.
    if (!LoadOldest()) {
        oldest_ = newest_ = 0;
        return true;
    }
    if (minute == newest_) {
        newest_ = NewestMinute(root_, camera_, name);
    }
    return true;
}

void CDiskCamera::AddFile(const std::wstring& path) {
    size_t slash = path.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const int64_t key = LeadingNumber(name, 12);
    const int64_t hour = key / 100;
    const int64_t day = hour / 100;
    newest_ = std::max(newest_, key);
    // Filed by its own day and hour, not by where it falls between the oldest and the newest
    // minute: after the clock was set back, a new minute may be the oldest there is.
    // Only the oldest day's hours and the oldest hour's files are held: a minute of an older day
    // or hour than those takes their place.
    days_.insert(day);
    if (day == *days_.begin()) {
        if (!hours_.empty() && *hours_.begin() / 100 != day) {
            hours_.clear();
        }
        hours_.insert(hour);
        if (hour == *hours_.begin()) {
            if (!files_.empty() && LeadingNumber(*files_.begin(), 10) != hour) {
                files_.clear();
            }
            files_.insert(name);
        }
    }
    if (!files_.empty()) {
        oldest_ = LeadingNumber(*files_.begin(), 12);
    }
    ++fileCount_;
    lastBytes_ = CSearchFunc::GetFileSize(path);
    byteTotal_ += lastBytes_;
}

void CDiskCamera::ReleaseFile(uint64_t bytes) {
    if (fileCount_ > 0) {
        --fileCount_;
    }
    byteTotal_ = bytes > byteTotal_ ? 0 : byteTotal_ - bytes;
    Trace("CDiskCamera::releasefile recordtime = %u, recordlenth = %llu", fileCount_,
          static_cast<unsigned long long>(byteTotal_));
}

void CDiskCamera::SaveStatistics() {
    if (!writes_ || !CSearchFunc::IsAccessible(CameraFolderPath(root_, camera_))) {
        return;
    }
    CCameraCfgParser config(root_, camera_);
    config.SetTotals(byteTotal_, fileCount_);
}

CDisk::CDisk(const std::wstring& root) : root_(root) {}

CDisk::~CDisk() {
    if (held_ && !Usable()) {
        GiveUp();  // nothing is saved into a folder that is no longer the store
    }
    // The cameras save their totals while the root is still held.
    cameras_.clear();
    if (holdFd_ >= 0) {
        ::close(holdFd_);
    }
}

bool CDisk::Hold() {
    if (held_) {
        return true;
    }
    // A name of the root's own, bound for as long as this process holds it: a second process
    // recording here too would take the minute the first one writes for a crash's leftover, and
    // both would keep totals of and delete for room among the same files. Readers never take it.
    // Nothing on the root's disk is held open by it, so the disk can be unmounted.
    heldElsewhere_ = false;
    // The program gives the root as it is, made or not: the store makes it once its disk is there,
    // so that recording goes on by itself when a disk absent at the start, or pulled, is back; never
    // beneath a disk that is not there, nor where a relative path happens to lead.
    const std::string native = NativePath(root_);
    foundAbsent_ = Absent();
    if (native.empty() || native[0] != '/' || foundAbsent_ || !CreateDirTreeW(root_) || !Usable()) {
        return false;  // taken up once it can be
    }
    struct stat folder {};
    if (::stat(native.c_str(), &folder) != 0) {
        return false;
    }
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    // Abstract: the first byte of the path is 0, and the name goes with the last socket bound to it.
    const int length = std::snprintf(
        name.sun_path + 1, sizeof name.sun_path - 1, "zelk-storvex-root-%llx-%llx",
        static_cast<unsigned long long>(folder.st_dev), static_cast<unsigned long long>(folder.st_ino));
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&name),
                          static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 +
                                                 static_cast<size_t>(length))) != 0) {
        // Any other failure leaves the root used as before.
        heldElsewhere_ = errno == EADDRINUSE;
        ::close(fd);
        fd = -1;
    }
    if (heldElsewhere_) {
        Trace("CDisk: %s is held by another process\n", native.c_str());
        return false;
    }
    holdFd_ = fd;
    held_ = true;
    if (takenOn_.empty()) {
        takenOn_ = GetMountPoint(native);
    }
    Scan(true);
    return true;
}

bool CDisk::Usable() const {
    const std::string native = NativePath(root_);
    struct stat folder {};
    if (Absent() || ::stat(native.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        return false;
    }
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    return CSearchFunc::GetDiskBytes(root_, freeBytes, totalBytes) && totalBytes > 0;
}

bool CDisk::Absent() const {
    const std::string native = NativePath(root_);
    if (IsDiskAbsent(native)) {
        return true;
    }
    if (takenOn_.empty()) {
        return false;
    }
    const std::string now = GetMountPoint(native);
    return !now.empty() && now != takenOn_;
}

void CDisk::GiveUp() {
    Trace("CDisk: %s cannot be used, given up\n", NativePath(root_).c_str());
    // What its cameras hold is forgotten unsaved: the folder may now be the one beneath a mount
    // point. Taken again, the root is scanned afresh.
    for (auto& [id, camera] : cameras_) {
        camera->StopWriting();
    }
    cameras_.clear();
    reservations_.clear();
    reservedTotal_ = 0;
    oldest_ = newest_ = 0;
    loaded_ = false;
    held_ = false;
    if (holdFd_ >= 0) {
        ::close(holdFd_);
        holdFd_ = -1;
    }
}

void CDisk::LoadForReading() {
    if (!held_ && !loaded_) {
        Scan(false);
    }
}

void CDisk::Scan(bool writes) {
    cameras_.clear();
    loaded_ = true;
    for (uint32_t id : CSearchFunc::GetInstance()->ListCameraFolders(root_)) {
        auto camera = std::make_unique<CDiskCamera>(root_, id, writes);
        if (camera->Load()) {
            cameras_[id] = std::move(camera);
        }
    }
    Recompute();
}

CDiskCamera* CDisk::Camera(uint32_t camera) const {
    auto it = cameras_.find(camera);
    return it == cameras_.end() ? nullptr : it->second.get();
}

void CDisk::ReadSpace(int64_t& freeBytes, int64_t& totalBytes) const {
    uint64_t freeSpace = 0;
    uint64_t totalSpace = 0;
    // A volume that cannot be queried offers no room.
    CSearchFunc::GetDiskBytes(root_, freeSpace, totalSpace);
    freeBytes = static_cast<int64_t>(freeSpace);
    totalBytes = static_cast<int64_t>(totalSpace);
}

bool CDisk::IsFull() const {
    int64_t freeBytes = 0;
    int64_t totalBytes = 0;
    ReadSpace(freeBytes, totalBytes);
    return freeBytes / kMiB < kFullBelowMB;
}

// No file is ever admitted to such a disk, however much is deleted.
bool CDisk::IsTooSmall() const {
    int64_t freeBytes = 0;
    int64_t totalBytes = 0;
    ReadSpace(freeBytes, totalBytes);
    return totalBytes / kMiB < kFullBelowMB + reserve_;
}

int CDisk::CheckSpace(uint32_t camera, int32_t megabytes, int64_t now) {
    int64_t freeBytes = 0;
    int64_t totalBytes = 0;
    ReadSpace(freeBytes, totalBytes);
    if (totalBytes <= 0) {
        // A volume that does not answer is no disk of any size: the root cannot be used.
        return kAllocNoRoot;
    }
    if (IsReadOnlyVolume(root_)) {
        // Nothing can be written here, nor deleted to make room: every minute stays, and the
        // camera waits until the disk can be written again.
        return kAllocReadOnly;
    }
    auto old = reservations_.find(camera);
    if (old != reservations_.end()) {
        reservedTotal_ -= old->second;
    }
    reservations_[camera] = megabytes;
    reservedTotal_ += megabytes;
    int64_t need = std::max<int64_t>(reservedTotal_, kFullBelowMB);
    if (totalBytes / kMiB < need + reserve_) {
        return kAllocTooSmall;
    }
    const int64_t target = (need + reserve_) * kMiB;
    if (freeBytes >= target) {
        Recompute();
        return kAllocOk;
    }
    if (!CDiskManager::Instance()->GetCycleRecord(camera)) {
        Trace("Disk size if not enough, Full STOP, SPace = %dM\n", static_cast<int>(freeBytes / kMiB));
        return kAllocFullStop;
    }
    // Measured afresh at each deletion, from the volume and the records: they go only while
    // deleting every one that may go could still make the room. A disk another program has taken
    // keeps every record, and the camera waits for room.
    int deleted = 0;
    std::set<uint32_t> thinned;
    uint32_t from = 0;
    while (deleted < kMaxDeletionsPerCheck && freeBytes < target &&
           static_cast<int64_t>(DeletableBytes()) >= target - freeBytes && RemoveOldest(from, now)) {
        Trace("Disk size if not enough, free SPace = %dM\n", static_cast<int>(freeBytes / kMiB));
        ++deleted;
        thinned.insert(from);
        ReadSpace(freeBytes, totalBytes);
    }
    Recompute();
    // The saved totals follow the deletions, crash or not; a camera left without records saved
    // its own as it went.
    for (uint32_t id : thinned) {
        if (CDiskCamera* entry = Camera(id)) {
            entry->SaveStatistics();
        }
    }
    // Short after the most deletions one check may make, the file is admitted and the next check
    // goes on; short for any other reason, it is not.
    if (freeBytes >= target || deleted == kMaxDeletionsPerCheck) {
        return kAllocOk;
    }
    if (deleted == 0) {
        Trace("Disk size if not enough, records cannot free it, SPace = %dM\n",
              static_cast<int>(freeBytes / kMiB));
    }
    // Too small: the disk itself cannot hold the room kept free beside the minutes these cameras
    // keep while they write (the last one each closed, and the one open: for this camera the one it
    // asks room for, about as large as its last), whatever else is on it. Otherwise other files take
    // the room: full.
    const CDiskCamera* asking = Camera(camera);
    const uint64_t kept = OwnBytes() - DeletableBytes() + (asking != nullptr ? asking->LastBytes() : 0);
    if (totalBytes < target + static_cast<int64_t>(kept)) {
        return kAllocTooSmall;
    }
    return kAllocNothingToDelete;
}

bool CDisk::IsWritingOnlyFile(uint32_t camera, const CDiskCamera& entry) const {
    return entry.Oldest() == entry.Newest() && reservations_.count(camera) != 0;
}

uint64_t CDisk::OwnBytes() const {
    uint64_t bytes = OpenFileBlockBytes(root_);
    for (const auto& [id, camera] : cameras_) {
        bytes += camera->ByteTotal();
    }
    return bytes;
}

uint64_t CDisk::DeletableBytes() const {
    uint64_t bytes = 0;
    CDiskManager* disks = CDiskManager::Instance();
    for (const auto& [id, camera] : cameras_) {
        if (!disks->GetCycleRecord(id)) {
            continue;
        }
        // A camera writing here keeps its last closed minute: RemoveOldest passes it over once it
        // is the camera's only one.
        const uint64_t kept =
            (reservations_.count(id) != 0 ? camera->LastBytes() : 0) + CDiskManager::LeftBytes(root_, id);
        bytes += camera->ByteTotal() - std::min(kept, camera->ByteTotal());
    }
    return bytes;
}

bool CDisk::RemoveOldest(uint32_t& owner, int64_t now) {
    // A camera whose removal fails (a disk mounted read-only) is passed over for the others.
    std::set<uint32_t> refused;
    for (;;) {
        CDiskCamera* chosen = nullptr;
        uint32_t chosenId = 0;
        // Minutes named later than now were recorded before the clock was set back: a camera that
        // holds some gives them first, before any camera's oldest.
        bool chosenHoldsLaterMinutes = false;
        for (auto& [id, camera] : cameras_) {
            if (refused.count(id) != 0 || IsWritingOnlyFile(id, *camera) ||
                !CDiskManager::Instance()->GetCycleRecord(id)) {
                continue;
            }
            const bool holdsLaterMinutes = now > 0 && camera->Newest() > now;
            if (chosen == nullptr || (holdsLaterMinutes && !chosenHoldsLaterMinutes) ||
                (!holdsLaterMinutes && !chosenHoldsLaterMinutes && camera->Oldest() < chosen->Oldest())) {
                chosen = camera.get();
                chosenId = id;
                chosenHoldsLaterMinutes = holdsLaterMinutes;
            }
        }
        if (chosen == nullptr) {
            return false;
        }
        if (!chosenHoldsLaterMinutes && limit_ != -1 && chosen->Oldest() > limit_) {
            return false;
        }
        if (limit_ == -1) {
            CDiskManager::Instance()->SetAllFull(true);
        }
        if (!(chosenHoldsLaterMinutes ? chosen->RemoveFileAfter(now) : chosen->RemoveOldestFile())) {
            refused.insert(chosenId);
            continue;
        }
        owner = chosenId;
        if (!chosen->HasFiles()) {
            cameras_.erase(chosenId);
        }
        return true;
    }
}

void CDisk::RemoveOutOfDay(uint32_t camera, int64_t minuteKey) {
    auto it = cameras_.find(camera);
    if (it == cameras_.end()) {
        return;
    }
    int32_t keepHours = CDiskManager::Instance()->GetKeepHours(camera);
    int64_t cut =
        SecondsToKey(static_cast<int64_t>(MinuteKeyToSeconds(minuteKey)) - int64_t{keepHours} * 3600);
    int deleted = 0;
    for (; deleted < kMaxOutOfDayDeletions && it->second->Oldest() < cut; ++deleted) {
        Trace("RemoveOutOfDay, reserve hours = %d, delete time=%lld\n", keepHours,
              static_cast<long long>(cut));
        if (!it->second->RemoveOldestFile()) {
            break;  // tried again at the camera's next minute
        }
        if (!it->second->HasFiles()) {
            cameras_.erase(it);
            Recompute();
            return;
        }
    }
    if (deleted > 0) {
        it->second->SaveStatistics();
    }
    Recompute();
}

bool CDisk::AddFile(uint32_t camera, const std::wstring& path) {
    auto it = cameras_.find(camera);
    if (it == cameras_.end()) {
        // Loading counts the camera's closed files on the root, this one among them.
        auto fresh = std::make_unique<CDiskCamera>(root_, camera, held_);
        if (!fresh->Load()) {
            return false;
        }
        it = cameras_.emplace(camera, std::move(fresh)).first;
    } else {
        it->second->AddFile(path);
        // Saved at every close: a crash then loses no closed minute from the totals.
        it->second->SaveStatistics();
    }
    if (oldest_ == 0 || oldest_ > it->second->Oldest()) {
        oldest_ = it->second->Oldest();
    }
    newest_ = std::max(newest_, it->second->Newest());
    return true;
}

void CDisk::Recompute() {
    oldest_ = newest_ = 0;
    for (auto& [id, camera] : cameras_) {
        if (camera->Oldest() == 0 || camera->Newest() == 0) {
            continue;
        }
        if (oldest_ == 0 || oldest_ > camera->Oldest()) {
            oldest_ = camera->Oldest();
        }
        newest_ = std::max(newest_, camera->Newest());
    }
}

void CDisk::ClearReservations() {
    reservations_.clear();
    reservedTotal_ = 0;
}

void CDisk::ReleaseReservation(uint32_t camera) {
    auto it = reservations_.find(camera);
    if (it != reservations_.end()) {
        reservedTotal_ -= it->second;
        reservations_.erase(it);
    }
}

void CDisk::SaveStatistics() {
    if (!held_ || !Usable()) {
        return;
    }
    for (auto& [id, camera] : cameras_) {
        camera->SaveStatistics();
    }
}

CDiskManager* CDiskManager::Instance() {
    std::lock_guard<std::mutex> guard(g_managerLock);
    if (g_diskManager == nullptr) {
        g_diskManager = new CDiskManager();
    }
    return g_diskManager;
}

void CDiskManager::Destroy() {
    CDiskManager* manager = ExistingManager();
    // The manager stays reachable while its roots save their statistics.
    delete manager;
    std::lock_guard<std::mutex> guard(g_managerLock);
    g_diskManager = nullptr;
}

void CDiskManager::ReportFreed(const std::wstring& root, uint32_t camera, uint64_t bytes) {
    CDiskManager* manager = ExistingManager();
    if (manager != nullptr) {
        manager->ReleaseFile(root, camera, bytes);
    }
}

bool CDiskManager::HoldsRoot(const std::wstring& root) {
    CDiskManager* manager = ExistingManager();
    if (manager == nullptr) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(manager->lock_);
    const CDisk* disk = manager->FindDisk(root);
    return disk != nullptr && disk->Held();
}

void CDiskManager::LeaveOnDisk(const std::wstring& path) {
    CDiskManager* manager = ExistingManager();
    if (manager == nullptr) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(manager->lock_);
    if (manager->left_.emplace(NativePath(path), CSearchFunc::GetFileSize(path)).second) {
        ++manager->leftUntold_;
    }
}

bool CDiskManager::IsLeftOnDisk(const std::wstring& path) {
    CDiskManager* manager = ExistingManager();
    if (manager == nullptr) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(manager->lock_);
    return manager->left_.count(NativePath(path)) != 0;
}

uint64_t CDiskManager::LeftBytes(const std::wstring& root, uint32_t camera) {
    CDiskManager* manager = ExistingManager();
    if (manager == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(manager->lock_);
    const std::string folder = NativePath(CameraFolderPath(root, camera)) + "/";
    uint64_t bytes = 0;
    for (auto it = manager->left_.lower_bound(folder);
         it != manager->left_.end() && it->first.compare(0, folder.size(), folder) == 0; ++it) {
        bytes += it->second;
    }
    return bytes;
}

CDiskManager::CDiskManager() {
    timer_ = StartMyTimer(this, kStatisticsPeriodMs);
}

CDiskManager::~CDiskManager() {
    if (timer_ != 0) {
        StopMyTimer(timer_);
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    current_.reset();
    others_.clear();
}

void CDiskManager::OnMyTimer(uintptr_t timerId) {
    if (timerId == timer_) {
        SaveStatistics();
    }
}

std::vector<CDisk*> CDiskManager::AllDisks() const {
    std::vector<CDisk*> disks;
    if (current_) {
        disks.push_back(current_.get());
    }
    for (const auto& disk : others_) {
        disks.push_back(disk.get());
    }
    return disks;
}

void CDiskManager::SetManagePath(const std::vector<std::wstring>& paths) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto listed = [&](const std::wstring& root) {
        return std::find(paths.begin(), paths.end(), root) != paths.end();
    };
    if (current_ && !listed(current_->Root())) {
        current_.reset();
    }
    others_.remove_if([&](const std::unique_ptr<CDisk>& disk) { return !listed(disk->Root()); });
    for (const std::wstring& path : paths) {
        if (FindDisk(path) == nullptr) {
            others_.push_back(std::make_unique<CDisk>(path));
        }
    }
    // A root is chosen, and held, when a writer asks for one: a process that only reads never
    // keeps another from recording.
    if (current_) {
        current_->SetLimit(NewestElsewhere());
    }
}

int64_t CDiskManager::NewestElsewhere() {
    if (others_.empty()) {
        return -1;
    }
    int64_t newest = 0;
    for (const auto& disk : others_) {
        disk->LoadForReading();
        newest = std::max(newest, disk->Newest());
    }
    return newest;
}

void CDiskManager::UpdateAllFull() {
    bool full = !current_ || current_->IsFull();
    for (auto it = others_.begin(); full && it != others_.end(); ++it) {
        full = (*it)->IsFull();
    }
    allFull_ = full;
}

void CDiskManager::SelectDisk() {
    UpdateAllFull();
    auto latest = others_.end();
    auto earliest = others_.end();
    for (auto it = others_.begin(); it != others_.end(); ++it) {
        // Taken up here once the process that held it has ended, or its disk is back.
        if (!(*it)->Hold() || !(*it)->Usable() || ((*it)->IsFull() && (*it)->Oldest() == 0)) {
            continue;
        }
        if (latest == others_.end() || (*it)->Newest() > (*latest)->Newest()) {
            latest = it;
        }
        if (earliest == others_.end() || (*it)->Oldest() < (*earliest)->Oldest()) {
            earliest = it;
        }
    }
    if (latest == others_.end()) {
        if (current_) {
            current_->SetLimit(-1);
        }
        return;
    }
    if (!current_) {
        current_ = std::move(*latest);
        others_.erase(latest);
    } else {
        std::unique_ptr<CDisk> previous = std::move(current_);
        current_ = std::move(*earliest);
        others_.erase(earliest);
        others_.push_front(std::move(previous));
    }
    current_->SetLimit(NewestElsewhere());
    current_->ClearReservations();
}

void CDiskManager::SetReserveSize(int32_t megabytes) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (CDisk* disk : AllDisks()) {
        disk->SetReserve(megabytes);
    }
}

void CDiskManager::SetKeepHours(uint32_t camera, int32_t hours) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    settings_.try_emplace(camera, kDefaultKeepHours, true).first->second.first = hours;
}

void CDiskManager::SetCycleRecord(uint32_t camera, bool cycle) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    settings_.try_emplace(camera, kDefaultKeepHours, true).first->second.second = cycle;
}

int32_t CDiskManager::GetKeepHours(uint32_t camera) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto it = settings_.find(camera);
    return it == settings_.end() ? kDefaultKeepHours : it->second.first;
}

bool CDiskManager::GetCycleRecord(uint32_t camera) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto it = settings_.find(camera);
    return it == settings_.end() || it->second.second;
}

void CDiskManager::LeaveUnusableRoot() {
    if (current_ && !current_->Usable()) {
        current_->GiveUp();
        others_.push_back(std::move(current_));
        SelectDisk();
    }
}

std::wstring CDiskManager::GetCurrentRoot() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    LeaveUnusableRoot();
    if (!current_) {
        SelectDisk();
    }
    return current_ ? current_->Root() : std::wstring();
}

bool CDiskManager::IsUsableRoot(const std::wstring& root) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const CDisk* disk = FindDisk(root);
    return disk != nullptr && disk->Usable();
}

bool CDiskManager::MayCloseOn(const std::wstring& root) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const CDisk* disk = FindDisk(root);
    return disk != nullptr ? disk->Usable() : !IsDiskAbsentW(root);
}

bool CDiskManager::RootHeldElsewhere() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<CDisk*> disks = AllDisks();
    return !current_ &&
           std::any_of(disks.begin(), disks.end(), [](const CDisk* disk) { return disk->HeldElsewhere(); });
}

int32_t CDiskManager::NoRootStatus() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<CDisk*> disks = AllDisks();
    // A root not held is told as the attempt to take it found it: measured again, a disk plugged in
    // meanwhile would read as a root that cannot be used.
    if (!disks.empty() && std::all_of(disks.begin(), disks.end(), [](const CDisk* disk) {
            return disk->Held() ? disk->Absent() : disk->FoundAbsent();
        })) {
        return QST_STATUS_DISK_ABSENT;
    }
    bool full = !disks.empty() && std::all_of(disks.begin(), disks.end(), [](const CDisk* disk) {
        return !disk->HeldElsewhere() && disk->Usable() && disk->IsFull();
    });
    if (!full) {
        return QST_STATUS_NO_ROOT;
    }
    bool small =
        std::all_of(disks.begin(), disks.end(), [](const CDisk* disk) { return disk->IsTooSmall(); });
    // Not the every-root-full notice of a cycling store, which goes on recording: this writer has
    // no room for its next file, and records nothing until there is.
    return small ? QST_STATUS_DISK_TOO_SMALL : QST_STATUS_DISK_FULL;
}

int CDiskManager::AllocSpace(uint32_t camera, int32_t megabytes, int64_t now) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    LeaveUnusableRoot();
    if (!current_) {
        SelectDisk();
    }
    int admitted = current_ ? current_->CheckSpace(camera, megabytes, now) : kAllocNoRoot;
    if (current_ && admitted != kAllocOk) {
        SelectDisk();
        admitted = current_->CheckSpace(camera, megabytes, now);
    }
    if (admitted != kAllocOk && admitted != kAllocFullStop) {
        ++refusals_;
    }
    return admitted;
}

void CDiskManager::RemoveOutOfDay(uint32_t camera, int64_t minuteKey) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (CDisk* disk : AllDisks()) {
        // Another process's records are its own to keep or delete; a root that cannot be used
        // now may be the folder beneath a disk pulled out.
        if (disk->Held() && disk->Usable()) {
            disk->RemoveOutOfDay(camera, minuteKey);
        }
    }
}

bool CDiskManager::AddFile(uint32_t camera, const std::wstring& path) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Counted on the root that holds it: another camera's check may have made another root
    // current while this minute was still open.
    std::wstring root;
    uint32_t owner = 0;
    CDisk* disk =
        CSearchFunc::ParseRecordPath(path, root, owner) && owner == camera ? FindDisk(root) : nullptr;
    return disk != nullptr && disk->Held() && disk->AddFile(camera, path);
}

void CDiskManager::ReleaseCamera(uint32_t camera, const std::wstring& root) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (current_ && current_->Root() == root) {
        current_->ReleaseReservation(camera);
    }
}

CDisk* CDiskManager::FindDisk(const std::wstring& root) const {
    for (CDisk* disk : AllDisks()) {
        if (disk->Root() == root) {
            return disk;
        }
    }
    return nullptr;
}

void CDiskManager::ReleaseFile(const std::wstring& root, uint32_t camera, uint64_t bytes) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    CDisk* disk = FindDisk(root);
    if (disk == nullptr) {
        return;
    }
    if (CDiskCamera* entry = disk->Camera(camera)) {
        entry->ReleaseFile(bytes);
    }
}

bool CDiskManager::IsAllFull() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return allFull_;
}

void CDiskManager::SetAllFull(bool full) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    allFull_ = full;
}

int CDiskManager::TakeLeftOnDisk() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return std::exchange(leftUntold_, 0);
}

uint64_t CDiskManager::Refusals() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return refusals_;
}

void CDiskManager::GetRoots(std::vector<std::wstring>& roots) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (CDisk* disk : AllDisks()) {
        roots.push_back(disk->Root());
    }
}

int32_t CDiskManager::StatTime(uint32_t camera) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    int64_t count = 0;
    for (CDisk* disk : AllDisks()) {
        disk->LoadForReading();
        if (CDiskCamera* entry = disk->Camera(camera)) {
            count += entry->FileCount();
        }
    }
    return static_cast<int32_t>(count);
}

int32_t CDiskManager::StatSize(uint32_t camera) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    int64_t kilobytes = 0;
    for (CDisk* disk : AllDisks()) {
        disk->LoadForReading();
        if (CDiskCamera* entry = disk->Camera(camera)) {
            kilobytes += static_cast<int64_t>(entry->ByteTotal() / 1000);
        }
    }
    return static_cast<int32_t>(kilobytes);
}

StorTime CDiskManager::StatNewestTime(uint32_t camera) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    int64_t newest = 0;
    for (CDisk* disk : AllDisks()) {
        disk->LoadForReading();
        if (CDiskCamera* entry = disk->Camera(camera)) {
            newest = std::max(newest, entry->Newest());
        }
    }
    return StorTime{newest == 0 ? 0 : static_cast<int32_t>(MinuteKeyToSeconds(newest)), 0};
}

void CDiskManager::SaveStatistics() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (CDisk* disk : AllDisks()) {
        disk->SaveStatistics();
    }
}

}  // namespace Storvex
