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
// or download), once per kind of failure. code: RecordMan::WriterErrorCode; on a full disk, or one
// below the store's minimum, the camera's storage-library recording has ended.
struct IRecordStorageErrorSink {
    virtual void OnRecordStorageError(uint32_t camera, int code) = 0;
};
