#pragma once
// The public boundary of the recording storage library: the QST_ functions, the interfaces they
// hand out (slot order is part of the contract) and the records that cross the boundary. Every
// record is laid out with fixed-width fields so both sides agree on its bytes.
#include <cstddef>
#include <cstdint>

#include "storage/export.h"

// A storage time: seconds since 1970 and microseconds, broken down as UTC.
struct StorTime {
    int32_t sec;
    int32_t usec;
};
static_assert(sizeof(StorTime) == 8);

// One camera of a recorder: id (0 is invalid) and its UTF-8 name with terminator.
struct QSTCameraEntry {
    uint32_t cameraId;
    char name[40];
};
static_assert(sizeof(QSTCameraEntry) == 44);

// Parameter of IRecord::Start: mode, schedule or flags, rate figure.
struct QSTStartParam {
    int32_t mode;
    uint8_t schedule[168];
    int32_t rate;
};
static_assert(sizeof(QSTStartParam) == 176);

// Recording parameter block of IRecordEx::StartEx, copied unchanged into every writer.
// Mode 2: schedule[0] is the flag byte. Mode 3: schedule[weekday * 24 + hour] (Sunday is 0).
struct QSTRecordParam {
    int32_t mode;
    uint8_t schedule[168];
    uint8_t holiday[24];
    int32_t rate;
};
static_assert(sizeof(QSTRecordParam) == 200);
static_assert(offsetof(QSTRecordParam, holiday) == 172 && offsetof(QSTRecordParam, rate) == 196);

// Recording modes and the bits of a schedule flag byte.
enum : int32_t { QST_MODE_FLAGS = 2, QST_MODE_WEEKLY = 3 };
enum : uint8_t {
    QST_FLAG_RECORD_HOUR = 0x01,
    QST_FLAG_EVENTS = 0x5E,  // any of these records by event
    QST_FLAG_AUDIO = 0x20,
};

// One media packet handed to IRecord::InputData. The first bytes are not read by the library;
// the packet address sits on an 8-byte boundary so the layout is the same for every compiler.
struct QSTInputData {
    uint8_t reserved[16];
    const uint8_t* data;
    uint32_t length;
    int32_t sec;
    int32_t usec;
    uint32_t cameraId;
    uint32_t frameType;
    uint32_t reserved2;
};
static_assert(sizeof(QSTInputData) == 48);
static_assert(offsetof(QSTInputData, data) == 16 && offsetof(QSTInputData, frameType) == 40);

// Error and status record handed to sinks: a code followed by 64 further bytes (zero here).
struct QSTErrorInfo {
    int32_t code;
    uint8_t extra[64];
};
static_assert(sizeof(QSTErrorInfo) == 68);

// Status codes of a recorder.
enum : int32_t {
    QST_STATUS_FOLDER = 5,
    QST_STATUS_CREATE_FILE = 6,
    QST_STATUS_ALL_FULL = 12,
    // No root can be used: none set, missing, unplugged, its volume not answering, or held by another
    // process.
    QST_STATUS_NO_ROOT = 20,
    // Every root lies on a disk that is not there (unplugged, not mounted, or another one mounted in
    // its place): nothing is made or written beneath it, and recording goes on once it is back.
    QST_STATUS_DISK_ABSENT = 21,
    QST_STATUS_WRITE = 22,
    // The root's disk is mounted read-only: nothing can be written there, nor deleted to make room,
    // until it can be written again.
    QST_STATUS_READ_ONLY = 23,
    QST_STATUS_DISK_FULL = 24,
    // The root's disk itself cannot hold the free space kept beside the minutes its cameras write
    // at once, whatever else is on it; another program's files taking the room is DISK_FULL.
    QST_STATUS_DISK_TOO_SMALL = 25,
    QST_STATUS_MINUTE_KEPT = 26,  // the minute's recordings already take every name it has
    QST_STATUS_ADD_FILE = 27,
    QST_STATUS_RENAME = 28,
    QST_STATUS_HEADER = 29,
    QST_STATUS_UNSCHEDULED = 30,
    // Recording goes on after a pause (20, 21, 23, 24, 25, 26), or the disks are no longer full.
    QST_STATUS_NOT_FULL = 31,
    // No failure: a record file that could not be removed from a writable disk was left there, out
    // of the store's lists, and the next oldest removed in its place. Told once per file.
    QST_STATUS_MINUTE_LEFT = 32,
};

class IRecord;

class IRecordSink {
public:
    virtual void OnRecordStatus(IRecord* recorder, const QSTErrorInfo* status) = 0;

protected:
    ~IRecordSink() = default;
};

class IRecord {
public:
    virtual bool SetCycleRecord(int32_t flag) = 0;
    virtual bool SetKeepHours(int32_t hours) = 0;
    virtual bool SetCameraList(const QSTCameraEntry* entries, int32_t count) = 0;
    virtual bool Start(const QSTStartParam* param) = 0;
    virtual bool Stop() = 0;
    virtual bool InputData(const QSTInputData* input) = 0;
    virtual ~IRecord() = default;
};

class IRecordEx : public IRecord {
public:
    virtual bool StartEx(const QSTRecordParam* param) = 0;
};

class ISearch;

// Results of a search, valid during the call only; numbers little-endian.
//   camera: u32 n, then n x (u32 id, 40 bytes name)     day: u32 camera, u32 n, n x u32 day key
//   hour: u32 camera, 24 bytes      minute: u32 camera, 60 bytes      size: u32 camera, u32 size
//   time: u32 n, then n x (u32 camera, i64 first, i64 last)
// The size of a day is the kilobytes (of 1,000 bytes) of its closed record files over the roots,
// as the day configuration files count them.
// An hour or minute byte is 0 (nothing), 1 (recorded) or event mask x 2 + 1.
class ISearchSink {
public:
    virtual void OnSearchCamera(ISearch* searcher, const uint8_t* result) = 0;
    virtual void OnSearchDay(ISearch* searcher, const uint8_t* result) = 0;
    virtual void OnSearchHour(ISearch* searcher, uint32_t day, const uint8_t* result) = 0;
    virtual void OnSearchMinu(ISearch* searcher, uint32_t day, int32_t hour, const uint8_t* result) = 0;
    virtual void OnSearchSize(ISearch* searcher, uint32_t day, const uint8_t* result) = 0;
    virtual void OnSearchTime(ISearch* searcher, const uint8_t* result) = 0;
    virtual void OnSearchError(ISearch* searcher, const QSTErrorInfo* status) = 0;

protected:
    ~ISearchSink() = default;
};

class ISearch {
public:
    virtual bool SetSearchPath(const wchar_t* const* roots, int32_t count) = 0;
    virtual bool SearchCamera() = 0;
    virtual bool SearchDay(uint32_t camera) = 0;
    virtual bool SearchHour(uint32_t camera, uint32_t day, int32_t selector) = 0;
    virtual bool SearchMinu(uint32_t camera, uint32_t day, int32_t hour, int32_t selector) = 0;
    virtual bool SearchSize(uint32_t camera, uint32_t day) = 0;
    virtual bool SearchTime(const uint32_t* cameras, int32_t count) = 0;
    virtual ~ISearch() = default;
};

// Play block of IPlayback::Play: play type (1 every record file, 2 event files only), speed
// (1-32 times real time, 33-256 a (speed - 32)th of it, 0 frame by frame, below 0 backwards through
// key frames) and the range.
struct QSTPlayParam {
    int32_t playType;
    int32_t speed;
    StorTime start;
    StorTime end;
};
static_assert(sizeof(QSTPlayParam) == 24);

// Play block of IPlaybackEx::PlayEx: also where to begin (start <= position <= end) and whether
// the first frame found is delivered (1) or delivery waits for a key frame (0).
struct QSTPlayParamEx {
    int32_t playType;
    int32_t speed;
    StorTime start;
    StorTime end;
    StorTime position;
    uint8_t exactStart;
    uint8_t reserved[3];
};
static_assert(sizeof(QSTPlayParamEx) == 36);

// One decoded frame of playback. For IPlayback::GetNextFrame the caller sets `packet` to a buffer
// of `packetCapacity` bytes; a stored frame longer than that is cut to it. The other fields are
// filled by the library: the packet as stored, its payload (the packet behind its 8-byte header),
// the header fields, the picture size and the recording time.
struct QSTFrame {
    uint8_t* packet;
    const uint8_t* payload;
    uint32_t packetCapacity;
    uint32_t packetLength;
    uint32_t payloadLength;
    uint32_t timestamp;
    int32_t frameType;
    int32_t width;
    int32_t height;
    int32_t sec;
    int32_t usec;
    uint16_t sequence;
    uint8_t frameFlag;  // video: 0 for a key frame
    uint8_t eventBits;
    uint8_t extended;
    uint8_t reserved[7];
};
static_assert(sizeof(QSTFrame) == 64);

// Error codes that sinks receive in QSTErrorInfo::code.
enum : int32_t {
    QST_ERROR_CREATE_FILE = 6,   // not one AVI file of a camera could be made in the destination
    QST_ERROR_READ = 8,          // a record file could not be read
    QST_ERROR_READER = 9,        // a camera's reader could not be made
    QST_ERROR_PARSE = 11,        // a packet too short to decode
    QST_ERROR_NO_INDEX = 16,     // backwards through a file without key-frame index
    QST_ERROR_NO_RECORD = 17,    // no record file in the range
    QST_ERROR_DELETE = 18,       // a record file of the range could not be removed
    QST_ERROR_RECORD_KIND = 19,  // a damaged packet record
    QST_ERROR_BAD_RANGE = 21,    // a conversion range that starts after it ends
    QST_ERROR_CONVERT = 23,      // a conversion failed (a file that could not be made or written, ...)
    QST_ERROR_DEST_FULL = 24,    // a conversion's destination drive is full
};

// Results of IPlayback::GetNextFrame and GetNextKeyFrame.
enum : int32_t {
    QST_FRAME_DELIVERED = 1,
    QST_FRAME_FINISHED = 0,    // the camera's recordings in the range are exhausted
    QST_FRAME_PENDING = -1,    // nothing buffered yet
    QST_FRAME_PUSH_MODE = -2,  // frames are pushed to the sink instead
    QST_FRAME_BAD_ARGUMENT = -3,
};

class IPlayback;

class IPlaybackSink {
public:
    virtual void OnPlaybackData(IPlayback* player, QSTFrame* frame) = 0;
    // The player has stopped itself and touches nothing after this call: the sink may delete it.
    virtual void OnPlaybackFinish(IPlayback* player) = 0;
    virtual void OnPlaybackError(IPlayback* player, const QSTErrorInfo* error) = 0;

protected:
    ~IPlaybackSink() = default;
};

class IPlayback {
public:
    virtual bool Play(const QSTPlayParam* param) = 0;
    virtual bool Stop() = 0;
    virtual bool Pause() = 0;
    virtual bool Resume() = 0;
    virtual bool Seek(const StorTime* time) = 0;
    virtual bool SetSpeed(int32_t speed) = 0;
    virtual bool SetPlayType(int32_t type) = 0;
    virtual bool SetPlayFlag(uint8_t flag) = 0;
    // 1: frames are pushed to the sink by the player's timer; 0: the caller pulls them.
    virtual bool SetDeliverMode(int32_t mode) = 0;
    virtual int32_t GetNextFrame(uint32_t camera, QSTFrame* frame) = 0;
    virtual int32_t GetNextKeyFrame(uint32_t camera, QSTFrame* frame) = 0;
    // Frame by frame (speed 0): one more step; the new number of pending steps.
    virtual int32_t NextFrame() = 0;
    virtual ~IPlayback() = default;
};

class IPlaybackEx : public IPlayback {
public:
    virtual bool PlayEx(const QSTPlayParamEx* param) = 0;
};

// Range of IAVIConverter::Start.
struct QSTTimeRange {
    StorTime start;
    StorTime end;
};
static_assert(sizeof(QSTTimeRange) == 16);

class IAVIConverter;

class IAVIConverterSink {
public:
    virtual void OnConvertFinish(IAVIConverter* converter) = 0;
    virtual void OnConvertProgress(IAVIConverter* converter, int32_t percent) = 0;
    virtual void OnConvertError(IAVIConverter* converter, const QSTErrorInfo* error) = 0;

protected:
    ~IAVIConverterSink() = default;
};

class IAVIConverter {
public:
    virtual bool Start(const QSTTimeRange* range) = 0;
    virtual bool Stop() = 0;
    virtual bool Pause() = 0;
    virtual bool Resume() = 0;
    virtual ~IAVIConverter() = default;
};

class IDelete;

class IDeleteSink {
public:
    // Once per started deletion, when it has ended; the code is 0.
    virtual void OnDeleterError(IDelete* deleter, const QSTErrorInfo* result) = 0;

protected:
    ~IDeleteSink() = default;
};

class IDelete {
public:
    virtual bool Start() = 0;
    virtual ~IDelete() = default;
};

class IDeleteEx : public IDelete {
public:
    virtual bool SetDeletePath(const wchar_t* const* roots, int32_t count) = 0;
};

class IStat;

class IStatSink {
public:
    virtual void OnStatTime(IStat* stat, int32_t camera, int32_t minutes) = 0;
    virtual void OnStatSize(IStat* stat, int32_t camera, int32_t kilobytes) = 0;  // of 1,000 bytes
    virtual void OnStatNewestTime(IStat* stat, int32_t camera, const StorTime* newest) = 0;
    virtual void OnStatError(IStat* stat, const QSTErrorInfo* error) = 0;

protected:
    ~IStatSink() = default;
};

// Destroyed only through QST_DelIStat.
class IStat {
public:
    virtual bool StatTime(uint32_t camera) = 0;
    virtual bool StatSize(uint32_t camera) = 0;
    virtual bool StatNewestTime(uint32_t camera) = 0;

protected:
    ~IStat() = default;
};

extern "C" {
ZSTOR_API bool QST_InitQSTModule();
ZSTOR_API bool QST_UninitQSTModule();
ZSTOR_API IRecord* QST_CreateIRecord(const QSTCameraEntry* entries, int32_t count, IRecordSink* sink);
ZSTOR_API IRecordEx* QST_CreateIRecordEx(const QSTCameraEntry* entries, int32_t count, IRecordSink* sink);
ZSTOR_API bool QST_DelIRecord(IRecord* recorder);
ZSTOR_API ISearch* QST_CreateISearch(ISearchSink* sink);
ZSTOR_API bool QST_DelISearch(ISearch* searcher);
ZSTOR_API IPlayback* QST_CreateIPlayback(const wchar_t* const* roots, int32_t rootCount,
                                         const uint32_t* cameras, int32_t cameraCount, IPlaybackSink* sink);
ZSTOR_API IPlaybackEx* QST_CreateIPlaybackEx(const wchar_t* const* roots, int32_t rootCount,
                                             const uint32_t* cameras, int32_t cameraCount,
                                             IPlaybackSink* sink);
ZSTOR_API bool QST_DelIPlayback(IPlayback* player);
ZSTOR_API IAVIConverter* QST_CreateIAVIConverter(const wchar_t* const* roots, int32_t rootCount,
                                                 const wchar_t* destination, const uint32_t* cameras,
                                                 int32_t cameraCount, IAVIConverterSink* sink);
// names: UTF-8 camera names beside the ids (the array or entries may be null); splitMinutes and
// maxSizeMB below 0: no limit given.
ZSTOR_API IAVIConverter* QST_CreateCommonAVIConverter(const wchar_t* const* roots, int32_t rootCount,
                                                      const wchar_t* destination, const uint32_t* cameras,
                                                      const char* const* names, int32_t cameraCount,
                                                      IAVIConverterSink* sink, uint8_t standardAvi,
                                                      int32_t unused, int32_t splitMinutes,
                                                      int32_t maxSizeMB);
ZSTOR_API bool QST_DelIAVIConverter(IAVIConverter* converter);
ZSTOR_API IStat* QST_CreateIStat(IStatSink* sink);
ZSTOR_API bool QST_DelIStat(IStat* stat);
ZSTOR_API IDelete* QST_CreateIDelete(uint32_t camera, const StorTime* begin, const StorTime* end,
                                     IDeleteSink* sink);
ZSTOR_API IDeleteEx* QST_CreateIDeleteEx(uint32_t camera, const StorTime* begin, const StorTime* end,
                                         IDeleteSink* sink);
ZSTOR_API bool QST_DelIDelete(IDelete* deleter);
ZSTOR_API void QST_SetManagePath(const wchar_t* const* roots, int32_t count);
ZSTOR_API void QST_SetAsynTime(int32_t preSeconds, int32_t postSeconds);
ZSTOR_API void QST_SetReserveSize(int32_t megabytes);
ZSTOR_API void QST_DiskState(const wchar_t* path, uint32_t* freeMB, uint32_t* totalMB);
ZSTOR_API void QST_AppCamsForSpaceAjust();
ZSTOR_API void QST_DelCamsForSpaceAjust();
ZSTOR_API void QST_SetHoliday(const uint16_t* holidays, int32_t count);
}
