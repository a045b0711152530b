#pragma once
// The storage roots: which one new record files go to, room for each camera's next file above
// the root's reserve (deleting the oldest records when allowed), retention by keep hours, and
// per camera and root the count and bytes of its record files.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "storage/cfgfiles.h"
#include "storage/mytimer.h"
#include "storage/recovery.h"
#include "storage/searchfunc.h"
#include "storage/storvex.h"

namespace Storvex {

class CDiskCamera {
public:
    // A camera of a root this process writes on (`writes`), or one it only reads: then nothing on
    // the root is changed, its totals are not saved and empty folders are left where they are.
    CDiskCamera(const std::wstring& root, uint32_t camera, bool writes);
    virtual ~CDiskCamera();

    // Reads what the camera has here from its folders; true when it has records.
    bool Load();
    // True when the camera's oldest minute is out of its lists: removed here, found gone already,
    // or left on a writable disk that will not let it go (CDiskManager::LeaveOnDisk). On a disk
    // mounted read-only nothing is changed.
    bool RemoveOldestFile();
    // As RemoveOldestFile, for the lowest minute named later than `now`: one recorded before the
    // clock was set back.
    bool RemoveFileAfter(int64_t now);
    bool HasFiles() const { return !days_.empty(); }
    // From now on nothing of the camera's is changed on the root, its totals included: the root is
    // given up.
    void StopWriting() { writes_ = false; }
    void AddFile(const std::wstring& path);
    void ReleaseFile(uint64_t bytes);
    void SaveStatistics();
    int64_t Oldest() const { return oldest_; }
    int64_t Newest() const { return newest_; }
    uint32_t FileCount() const { return fileCount_; }
    uint64_t ByteTotal() const { return byteTotal_; }
    // The minute a writing camera keeps while it writes the next: its last closed one.
    uint64_t LastBytes() const { return lastBytes_; }

private:
    // The oldest day, hour and file sets from the folders, pruning hours and days without records.
    bool LoadOldest();
    // The hour's record files into the file set, less those left on the disk; true when the hour
    // holds any record file at all.
    bool ListHour(int64_t hour);
    // False when the file is still there on a disk mounted read-only; one found gone already has the
    // camera read again from its folders (`reloaded`).
    bool RemoveFile(const std::wstring& path, bool& reloaded);

    std::set<int64_t> hours_;
    std::set<int64_t> days_;
    std::set<std::wstring> files_;
    int64_t oldest_ = 0;
    int64_t newest_ = 0;
    std::wstring root_;
    uint32_t camera_;
    bool writes_;
    uint64_t byteTotal_ = 0;
    uint32_t fileCount_ = 0;
    uint64_t lastBytes_ = 0;
};

// The free space in MiB a root keeps before it takes a minute, however few minutes it reserves.
constexpr int64_t kFullBelowMB = 100;

class CDisk {
public:
    // Nothing is read or taken yet: a root is held only for writing (Hold) and read on demand.
    explicit CDisk(const std::wstring& root);
    virtual ~CDisk();
    CDisk(const CDisk&) = delete;
    CDisk& operator=(const CDisk&) = delete;

    // Takes the root for this process's writers unless another process holds it or its disk is not
    // there; its folder is made here when missing, on its own disk. The scan (which closes what an
    // interrupted writer left open) runs once the root is held. True when held.
    bool Hold();
    bool Held() const { return held_; }
    // Measured afresh: the root's disk is there, its folder too, and its volume answers.
    bool Usable() const;
    // The disk the root is on is not there: unplugged or not mounted (base/DiskPresence.h), or the
    // root now shows another file system than the one it was first taken on (the folder beneath a
    // disk pulled out). A disk mounted again where it was is the root's disk, whatever its device.
    bool Absent() const;
    // The last attempt to take the root (Hold) found its disk absent.
    bool FoundAbsent() const { return foundAbsent_; }
    // Lets the root go: nothing more is written there until it is usable and taken again.
    void GiveUp();
    // Another live process records on the root: it is read here, never written, scanned or chosen.
    bool HeldElsewhere() const { return heldElsewhere_; }
    // Counts the records of a root this process does not hold, once, changing nothing on it.
    void LoadForReading();

    // `now`: the minute the camera is about to write, 0 when not known.
    int CheckSpace(uint32_t camera, int32_t megabytes, int64_t now);
    // Deletes the root's record file that goes first among the cycling cameras' (a camera set not to
    // cycle keeps its minutes): one named later than `now` (recorded before the clock was set
    // back), else the oldest that may go. `owner` tells whose.
    bool RemoveOldest(uint32_t& owner, int64_t now);
    void RemoveOutOfDay(uint32_t camera, int64_t minuteKey);
    bool IsFull() const;
    // The whole disk is smaller than the minimum free space plus the reserve.
    bool IsTooSmall() const;
    bool AddFile(uint32_t camera, const std::wstring& path);
    void Recompute();
    void ClearReservations();
    void ReleaseReservation(uint32_t camera);
    void SetReserve(int32_t megabytes) { reserve_ = megabytes; }
    void SaveStatistics();

    const std::wstring& Root() const { return root_; }
    int64_t Oldest() const { return oldest_; }
    int64_t Newest() const { return newest_; }
    void SetLimit(int64_t limit) { limit_ = limit; }
    CDiskCamera* Camera(uint32_t camera) const;

private:
    void Scan(bool writes);
    void ReadSpace(int64_t& freeBytes, int64_t& totalBytes) const;
    // A camera writing the only file it has here: its records are not deleted for room.
    bool IsWritingOnlyFile(uint32_t camera, const CDiskCamera& entry) const;
    // What deleting every record here that may be deleted would free: the cycling cameras' minutes,
    // but for the last closed one of each camera writing here and those left on the disk.
    uint64_t DeletableBytes() const;
    // What the store's record files here take, closed and open.
    uint64_t OwnBytes() const;

    std::wstring root_;
    int64_t oldest_ = 0;
    int64_t newest_ = 0;
    int64_t limit_ = 0;
    std::map<uint32_t, std::unique_ptr<CDiskCamera>> cameras_;
    std::map<uint32_t, int32_t> reservations_;
    int32_t reservedTotal_ = 0;
    int32_t reserve_ = 0;
    int holdFd_ = -1;  // the hold's name, not a file of the root: the disk can be unmounted
    bool held_ = false;
    std::string takenOn_;  // the mount point of the file system the root was first taken on
    bool heldElsewhere_ = false;
    bool foundAbsent_ = false;
    bool loaded_ = false;
};

// AllocSpace results.
enum : int {
    kAllocOk = 0,
    kAllocTooSmall = -1,
    kAllocFullStop = -2,
    kAllocNothingToDelete = -3,
    kAllocNoRoot = -5,
    kAllocReadOnly = -6,  // the disk is mounted read-only: nothing can be written or deleted
};

class CDiskManager : public IMyTimerSink {
public:
    static CDiskManager* Instance();
    static void Destroy();
    // RemoveRecordFile's report of freed bytes; ignored while no manager exists.
    static void ReportFreed(const std::wstring& root, uint32_t camera, uint64_t bytes);
    // Whether this process holds the root; false while no manager exists.
    static bool HoldsRoot(const std::wstring& root);
    // A record file that a writable disk will not let go (made immutable, say): it stays there, in
    // the totals, but out of every camera's lists, and is told once (TakeLeftOnDisk).
    static void LeaveOnDisk(const std::wstring& path);
    static bool IsLeftOnDisk(const std::wstring& path);
    // What the files left on the disk of the camera on the root take.
    static uint64_t LeftBytes(const std::wstring& root, uint32_t camera);

    void OnMyTimer(uintptr_t timerId) override;
    virtual ~CDiskManager();

    void SetManagePath(const std::vector<std::wstring>& paths);
    void SetReserveSize(int32_t megabytes);
    void SetKeepHours(uint32_t camera, int32_t hours);
    void SetCycleRecord(uint32_t camera, bool cycle);
    int32_t GetKeepHours(uint32_t camera);
    bool GetCycleRecord(uint32_t camera);
    // The writers' root. Asked while there is none, it takes up the roots that no other process
    // holds and chooses among them: only a process that writes holds a root.
    std::wstring GetCurrentRoot();
    // The status of a writer left without a root: the disk absent when every root's is, disk full
    // when every root is (a store that has never recorded is not taken on a full volume at all), or
    // none usable (missing, or held by another process).
    int32_t NoRootStatus();
    // Without a current root, one is held by another process: the writers wait for it.
    bool RootHeldElsewhere();
    // `now`: the minute the camera is about to write (0: not known); minutes named later than it
    // are deleted first.
    int AllocSpace(uint32_t camera, int32_t megabytes, int64_t now = 0);
    // A root a writer may go on with: known here and usable.
    bool IsUsableRoot(const std::wstring& root);
    // Whether a writer's open minute may be closed and counted on the root: a root known here when it
    // is usable; one let go since (another folder chosen) when its disk is there.
    bool MayCloseOn(const std::wstring& root);
    void RemoveOutOfDay(uint32_t camera, int64_t minuteKey);
    bool AddFile(uint32_t camera, const std::wstring& path);
    void ReleaseCamera(uint32_t camera, const std::wstring& root);
    void ReleaseFile(const std::wstring& root, uint32_t camera, uint64_t bytes);
    bool IsAllFull();
    void SetAllFull(bool full);
    // How many files were left on the disk since the last call.
    int TakeLeftOnDisk();
    // How many times a writer's next minute was refused for want of room or of a usable root. A
    // camera set not to cycle that stops when full does not count: it does not wait.
    uint64_t Refusals();
    void GetRoots(std::vector<std::wstring>& roots);
    int32_t StatTime(uint32_t camera);
    int32_t StatSize(uint32_t camera);
    StorTime StatNewestTime(uint32_t camera);
    void SaveStatistics();

private:
    CDiskManager();
    void SelectDisk();
    // The current root is given up when it cannot be used any more, and the next one chosen.
    void LeaveUnusableRoot();
    void UpdateAllFull();
    int64_t NewestElsewhere();
    CDisk* FindDisk(const std::wstring& root) const;
    std::vector<CDisk*> AllDisks() const;

    std::recursive_mutex lock_;
    std::list<std::unique_ptr<CDisk>> others_;
    std::unique_ptr<CDisk> current_;
    std::map<uint32_t, std::pair<int32_t, bool>> settings_;
    uintptr_t timer_ = 0;
    bool allFull_ = false;
    std::map<std::string, uint64_t> left_;  // files left on the disk (native paths) and their bytes
    int leftUntold_ = 0;
    uint64_t refusals_ = 0;
};

}  // namespace Storvex
