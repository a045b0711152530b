#pragma once
// The record manager: storage roots, recording settings, one writer per recorded camera, and the
// statistics and deletions that go to the storage library.
#include <cstdint>

#include "media/record/RecordTypes.h"

namespace RecordMan {

// Codes of IBinRecordManageSink::OnWriterError: what the storage library said of a recording.
enum WriterErrorCode : int {
    kWriterFailed = 1,        // a folder, a file or a write the store could not make, or any other status
    kWriterStorageFull = 2,   // the disk is full (on a cycling store, with other programs' files)
    kWriterNoRoot = 3,        // no storage root can be used: none is set, or it is gone or unreadable
    kWriterDiskTooSmall = 4,  // the disk itself cannot hold the minutes its cameras write at once
    kWriterMinuteKept = 5,    // the store already holds as many recordings of the minute as it can name
    kWriterResumed = 6,       // no failure: there is room again, and a recording that waited for it goes on
    kWriterDiskAbsent = 7,    // the record folder's disk is not there: recording waits until it is back
    kWriterReadOnly = 8,      // the disk is read-only: nothing can be written or deleted until it can be
    kWriterMinuteLeft = 9,    // no failure: a recorded minute that the disk would not let go was left there,
                              // and the next oldest removed in its place
};

// Record policies (SetRecordPolicy): the store keeps what it holds and takes no more minutes once
// the disk is full, or records in a cycle, deleting its oldest minutes to make room.
enum RecordPolicy : int {
    kRecordPolicyKeep = 1,
    kRecordPolicyCycle = 2,
};

class IBinRecordManageSink {
public:
    // code: a WriterErrorCode.
    virtual void OnWriterError(uint32_t camera, int code) = 0;
    // At a deletion's end: 0 when every recording of the range is gone, else the library's code.
    virtual void OnDeleterError(uint32_t camera, int code) = 0;
    virtual void OnStatError(uint32_t camera, int code) = 0;
    virtual void OnStatTime(uint32_t camera, int value) = 0;
    virtual void OnStatSize(uint32_t camera, int value) = 0;
    virtual void OnStatNewestTime(uint32_t camera, const TimeValue* newest) = 0;
};

class IBinRecordManage {
public:
    virtual void InitStorage() = 0;
    virtual void UninitStorage() = 0;
    virtual bool Register(IBinRecordManageSink* sink) = 0;
    virtual bool Unregister(IBinRecordManageSink* sink) = 0;
    virtual bool SetManagePath(const wchar_t* const* paths, int count) = 0;
    virtual int GetManagePathCount() = 0;
    // Valid until the next call; null for an index out of range.
    virtual const wchar_t* GetManagePath(int index) = 0;
    virtual bool SetReserveSize(int megabytes) = 0;
    virtual int GetReserveSize() = 0;
    virtual bool SetCameraRecordFlags(uint32_t camera, int flags) = 0;
    virtual bool SetRecordFlags(int flags) = 0;
    virtual int GetCameraRecordFlags(uint32_t camera) = 0;
    virtual int GetRecordFlags() = 0;
    virtual bool SetCameraRecordAudio(uint32_t camera, bool audio) = 0;
    virtual bool SetRecordAudio(bool audio) = 0;
    virtual bool GetCameraRecordAudio(uint32_t camera) = 0;
    virtual bool GetRecordAudio() = 0;
    virtual bool SetCameraRecordPolicy(uint32_t camera, int policy) = 0;
    virtual bool SetRecordPolicy(int policy) = 0;
    virtual int GetCameraRecordPolicy(uint32_t camera) = 0;
    virtual int GetRecordPolicy() = 0;
    virtual bool SetCameraKeepHours(uint32_t camera, int hours) = 0;
    virtual bool SetKeepHours(int hours) = 0;
    virtual int GetCameraKeepHours(uint32_t camera) = 0;
    virtual int GetKeepHours() = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    virtual void RemoveAllCameras() = 0;
    virtual bool SetCameraName(uint32_t camera, const wchar_t* name) = 0;
    virtual bool AddCamera(uint32_t camera, const wchar_t* name) = 0;
    virtual bool IsCameraRecording(uint32_t camera) = 0;
    virtual bool InputData(const BinFrame* frame, uint16_t rate) = 0;
    virtual bool DeleteRecords(uint32_t camera, const TimeValue* from, const TimeValue* to) = 0;
    virtual bool StatTime(uint32_t camera) = 0;
    virtual bool StatSize(uint32_t camera) = 0;
    virtual bool StatNewestTime(uint32_t camera) = 0;
};

// The process-wide record manager, built once on first use, from whichever thread asks first, and
// destroyed at exit.
IBinRecordManage* GetBinRecordManage();
// Destroys it now, as at exit: every recording is closed, and the storage library has written and
// closed its minutes once the last start of it is stopped; the next use builds it anew. Only where
// nothing of it runs: never from inside one of its calls or events (a process that ends from
// inside its loop stops the library instead, `EndStorage`).
void EndBinRecordManage();

}  // namespace RecordMan
