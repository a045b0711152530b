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
    QST_STATUS_NO_ROOT = 20,
    QST_STATUS_WRITE = 22,
    QST_STATUS_DISK_FULL = 24,
    QST_STATUS_ADD_FILE = 27,
    QST_STATUS_RENAME = 28,
    QST_STATUS_HEADER = 29,
    QST_STATUS_UNSCHEDULED = 30,
    QST_STATUS_NOT_FULL = 31,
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

extern "C" {
ZSTOR_API bool QST_InitQSTModule();
ZSTOR_API bool QST_UninitQSTModule();
ZSTOR_API IRecord* QST_CreateIRecord(const QSTCameraEntry* entries, int32_t count, IRecordSink* sink);
ZSTOR_API IRecordEx* QST_CreateIRecordEx(const QSTCameraEntry* entries, int32_t count, IRecordSink* sink);
ZSTOR_API bool QST_DelIRecord(IRecord* recorder);
ZSTOR_API ISearch* QST_CreateISearch(ISearchSink* sink);
ZSTOR_API bool QST_DelISearch(ISearch* searcher);
ZSTOR_API void QST_SetManagePath(const wchar_t* const* roots, int32_t count);
ZSTOR_API void QST_SetAsynTime(int32_t preSeconds, int32_t postSeconds);
ZSTOR_API void QST_SetReserveSize(int32_t megabytes);
ZSTOR_API void QST_DiskState(const wchar_t* path, uint32_t* freeMB, uint32_t* totalMB);
ZSTOR_API void QST_AppCamsForSpaceAjust();
ZSTOR_API void QST_DelCamsForSpaceAjust();
ZSTOR_API void QST_SetHoliday(const uint16_t* holidays, int32_t count);
}
