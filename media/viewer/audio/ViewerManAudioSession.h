#pragma once
// Plays one camera's audio stream (live or playback) on the speakers.
#include <cstdint>

namespace ViewerMan {

struct IAudioSession {
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // A player exists.
    virtual bool IsReady() = 0;
    // Stream types 1, 2, 3 (8 kHz GSM, AAC, PCM) and 17, 18, 19 (the same at 16 kHz); a change of
    // type reopens the player for the new format.
    virtual bool InputAudioData(int type, const uint8_t* data, uint32_t length) = 0;
    virtual uint32_t GetMinVolume() = 0;
    virtual uint32_t GetMaxVolume() = 0;
    virtual uint32_t GetVolume() = 0;
    virtual bool SetVolume(uint32_t volume) = 0;
};

// The session stream type of a live audio frame type (1, 4, 6, 33, 36, 38 give 1, 2, 3, 17, 18, 19);
// 0 for any other.
int LiveAudioStreamType(uint32_t frameType);
// The same for played-back audio frame types (the live ones plus 16).
int PlaybackAudioStreamType(uint32_t frameType);

IAudioSession* CreateAudioSession();
bool ReleaseAudioSession(IAudioSession* session);

}  // namespace ViewerMan
