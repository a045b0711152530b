#pragma once
// The operator's rights on a camera, as the privilege record of the server through which the
// camera is reached grants them. The client only hides what is refused; the server enforces.
#include <cstdint>

#include "app/model/servers/ServerRecords.h"

class ICameraRightMan;

// Bit values of the denied-rights mask.
enum CameraRightBit : uint32_t {
    kPlaybackRight = 2,
    kSnapshotRight = 4,
    kRecordRight = 8,
    kPTZRight = 16,
    kQualityRight = 32,
    kTalkRight = 64,
    kAudioRight = 128,
};

// The record of the camera's top server; all zero when there is none.
ServerPrivilegeInfo GetCameraPrivilege(uint32_t camera);
// True when the record's mask is not valid (flag value 1) or does not hold the bit.
bool HasCameraRight(uint32_t camera, uint32_t bit);
// The viewing-time limit when the record says it is valid (flag value 2), else 0.
uint32_t GetCameraViewTimeLimit(uint32_t camera);
bool HasPlaybackRight(uint32_t camera);
bool HasSnapshotRight(uint32_t camera);
bool HasRecordRight(uint32_t camera);
bool HasPTZRight(uint32_t camera);
bool HasQualityRight(uint32_t camera);
bool HasTalkRight(uint32_t camera);
bool HasAudioRight(uint32_t camera);

// The rights above as the media kernels take them; it keeps no state and lives for the process.
ICameraRightMan* GetCameraRightMan();
