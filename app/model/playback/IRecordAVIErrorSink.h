#pragma once
// Raised by the record manager when the AVI recording of a camera (live, playback or download)
// fails, once per failure: a recording that fails the same way again is not raised again until a
// frame was written.
#include <cstdint>

struct IRecordAVIErrorSink {
    // error: RecordMan::AVIRecordError, never 0.
    virtual void OnRecordAVIError(uint32_t camera, int error) = 0;
};

// Raised by the record manager when the storage library stopped recording a camera (live, playback
// or download) because the disk is full: the camera's storage-library recording has ended.
struct IRecordStorageFullSink {
    virtual void OnRecordStorageFull(uint32_t camera) = 0;
};
