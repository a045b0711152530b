#pragma once
// Raised by the record manager when the AVI recording of a camera (live, playback or download)
// fails, once per failure: a recording that fails the same way again is not raised again until a
// frame was written.
#include <cstdint>

struct IRecordAVIErrorSink {
    // error: RecordMan::AVIRecordError, never 0.
    virtual void OnRecordAVIError(uint32_t camera, int error) = 0;
};

// Raised by the record manager when the storage library failed a camera's recording (live, playback
// or download), once per kind of failure. code: RecordMan::WriterErrorCode; on a full disk without
// cycling, or one below the store's minimum, the camera's storage-library recording has ended.
struct IRecordStorageErrorSink {
    virtual void OnRecordStorageError(uint32_t camera, int code) = 0;
};

// What recording did without the operator's hand, for the event log.
enum RecordNotice : int {
    kRecordPaused = 1,  // a cycling store is full: recording waits for room (said as the first camera waits)
    kRecordGoesOn = 2,  // there is room again: every camera that waited records again
    kRecordLiveLeft = 3,    // live view was left: live recording ended and Record went off
    kRecordLiveClosed = 4,  // every live camera was closed: live recording ended and Record went off
};

// Raised by the record manager once per RecordNotice as it happens.
struct IRecordNoticeSink {
    virtual void OnRecordNotice(int notice) = 0;
};
