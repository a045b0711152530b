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
// or download), once per kind of failure. code: RecordMan::WriterErrorCode; `stopped` when the
// recording ended for it (a store that does not cycle without room), otherwise it waits or goes on
// with its next minute. What the disk answered for every camera (no root, no room, read-only) the
// record manager also tells once as a RecordNotice.
struct IRecordStorageErrorSink {
    virtual void OnRecordStorageError(uint32_t camera, int code, bool stopped) = 0;
};

// What recording did without the operator's hand, for the event log. Recording waits and goes on by
// itself; only a store that does not cycle ends it, for want of room.
enum RecordNotice : int {
    kRecordPausedFull = 1,      // other files fill the disk of a cycling store: recording waits for room
    kRecordGoesOn = 2,          // the store takes the minutes again: the recordings that waited go on
    kRecordPausedSmall = 3,     // the disk cannot hold a minute of every recorded camera at once
    kRecordPausedNoRoot = 4,    // the record folder cannot be used: recording waits until it can
    kRecordStoppedFull = 5,     // a store that does not cycle is full: its recording ended
    kRecordStoppedSmall = 6,    // ... or its disk cannot hold a minute of every recorded camera at once
    kRecordWaitsForLive = 7,    // Record is on and no live camera is open: recording waits for one
    kRecordGoesOnLive = 8,      // live cameras are open again and record
    kRecordPausedReadOnly = 9,  // the disk is read-only: recording waits until it can be written
    kRecordMinuteLeft = 10,     // a recorded minute the disk would not let go was left there, and the
                                // store removed the next oldest in its place
    kRecordMinuteKept = 11,     // the store names no more recordings of the minute: wait for the next
    kRecordPausedAbsent = 12,   // the record folder's disk is not there: recording waits until it is back
};

// Raised by the record manager once per RecordNotice as it happens.
struct IRecordNoticeSink {
    virtual void OnRecordNotice(int notice) = 0;
};
