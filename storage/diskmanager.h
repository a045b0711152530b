#pragma once
// The storage roots: which one new record files go to, room for each camera's next file above
// the root's reserve (deleting the oldest records when allowed), retention by keep hours, and
// per camera and root the count and bytes of its record files.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "storage/mytimer.h"
#include "storage/searchfunc.h"
#include "storage/storvex.h"

namespace Storvex {

class CDiskCamera {
public:
    CDiskCamera(const std::wstring& root, uint32_t camera);
    virtual ~CDiskCamera();

    bool Load();
    // True when a file was removed and the camera still has files.
    bool RemoveOldestFile();
    void AddFile(const std::wstring& path);
    void ReleaseFile(uint64_t bytes);
    void SaveStatistics();
    int64_t Oldest() const { return oldest_; }
    int64_t Newest() const { return newest_; }
    uint32_t FileCount() const { return fileCount_; }
    uint64_t ByteTotal() const { return byteTotal_; }

private:
    std::set<int64_t> hours_;
    std::set<int64_t> days_;
    std::set<std::wstring> files_;
    int64_t oldest_ = 0;
    int64_t newest_ = 0;
    std::wstring root_;
    uint32_t camera_;
    uint64_t byteTotal_ = 0;
    uint32_t fileCount_ = 0;
};

class CDisk {
public:
    explicit CDisk(const std::wstring& root);
    virtual ~CDisk();
    CDisk(const CDisk&) = delete;
    CDisk& operator=(const CDisk&) = delete;

    // Takes the root for this process unless another one holds it; the scan (which closes what
    // an interrupted writer left open) runs only once the root is held. True when held.
    bool Hold();
    // Another live process records on the root: it is read here, never written, scanned or chosen.
    bool HeldElsewhere() const { return heldElsewhere_; }
    bool Held() const { return scanned_; }

    int CheckSpace(uint32_t camera, int32_t megabytes);
    bool RemoveOldest();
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
    // A record file of the root was removed (or taken back to be written on): its room is free.
    void ReleaseOwnBytes(uint64_t bytes) { ownBytes_ -= static_cast<int64_t>(WholeBlocks(bytes)); }

    const std::wstring& Root() const { return root_; }
    int64_t Oldest() const { return oldest_; }
    int64_t Newest() const { return newest_; }
    void SetLimit(int64_t limit) { limit_ = limit; }
    CDiskCamera* Camera(uint32_t camera) const;

private:
    void Scan();
    void ReadSpace(int64_t& freeBytes, int64_t& totalMB) const;
    // This store's record files here, closed and open, in whole blocks; counted from 0 at open.
    int64_t OwnBytes() const;
    // What this store wrote here since the root last had room, less what deletion for room has
    // freed beyond what the store wrote before: the most it may delete now.
    int64_t OwnCredit() const { return OwnBytes() - room_->creditBase; }
    void MarkRoom(int64_t freeBytes);
    // A camera writing the only file it has here: its records are not deleted for room.
    bool IsWritingOnlyFile(uint32_t camera, const CDiskCamera& entry) const;
    // What deleting every record here that may be deleted would free.
    uint64_t DeletableBytes() const;

    std::wstring root_;
    int64_t oldest_ = 0;
    int64_t newest_ = 0;
    int64_t limit_ = 0;
    std::map<uint32_t, std::unique_ptr<CDiskCamera>> cameras_;
    std::map<uint32_t, int32_t> reservations_;
    int32_t reservedTotal_ = 0;
    int32_t reserve_ = 0;
    int holdFd_ = -1;
    bool heldElsewhere_ = false;
    bool scanned_ = false;
    int64_t ownBytes_ = 0;
    // When the root last had room: its free bytes and OwnBytes, and the base of OwnCredit, which
    // only rises: what deletion for room freed beyond what was written stays owed.
    struct RoomMark {
        int64_t freeBytes;
        int64_t ownBytes;
        int64_t creditBase;
    };
    std::optional<RoomMark> room_;
};

// AllocSpace results.
enum : int {
    kAllocOk = 0,
    kAllocTooSmall = -1,
    kAllocFullStop = -2,
    kAllocNothingToDelete = -3,
    kAllocNoRoot = -5,
};

class CDiskManager : public IMyTimerSink {
public:
    static CDiskManager* Instance();
    static void Destroy();
    // RemoveRecordFile's report of freed bytes; ignored while no manager exists.
    static void ReportFreed(const std::wstring& root, uint32_t camera, uint64_t bytes);
    // Whether this process holds the root; false while no manager exists.
    static bool HoldsRoot(const std::wstring& root);

    void OnMyTimer(uintptr_t timerId) override;
    virtual ~CDiskManager();

    void SetManagePath(const std::vector<std::wstring>& paths);
    void SetReserveSize(int32_t megabytes);
    void SetKeepHours(uint32_t camera, int32_t hours);
    void SetCycleRecord(uint32_t camera, bool cycle);
    int32_t GetKeepHours(uint32_t camera);
    bool GetCycleRecord(uint32_t camera);
    std::wstring GetCurrentRoot();
    // The status of a writer left without a root: every root full (a store that has never recorded
    // is not taken on a full volume at all), or none usable (missing, or held by another process).
    int32_t NoRootStatus();
    int AllocSpace(uint32_t camera, int32_t megabytes);
    void RemoveOutOfDay(uint32_t camera, int64_t minuteKey);
    bool AddFile(uint32_t camera, const std::wstring& path);
    void ReleaseCamera(uint32_t camera, const std::wstring& root);
    void ReleaseFile(const std::wstring& root, uint32_t camera, uint64_t bytes);
    bool IsAllFull();
    void SetAllFull(bool full);
    void GetRoots(std::vector<std::wstring>& roots);
    int32_t StatTime(uint32_t camera);
    int32_t StatSize(uint32_t camera);
    StorTime StatNewestTime(uint32_t camera);
    void SaveStatistics();

private:
    CDiskManager();
    void SelectDisk();
    void UpdateAllFull();
    int64_t NewestElsewhere() const;
    CDisk* FindDisk(const std::wstring& root) const;
    std::vector<CDisk*> AllDisks() const;

    std::recursive_mutex lock_;
    std::list<std::unique_ptr<CDisk>> others_;
    std::unique_ptr<CDisk> current_;
    std::map<uint32_t, std::pair<int32_t, bool>> settings_;
    uintptr_t timer_ = 0;
    bool allFull_ = false;
};

}  // namespace Storvex
