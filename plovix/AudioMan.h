#pragma once
// The control's sound: the speaker with one decoding session for live and one for played-back audio,
// and the microphone whose capture runs while talk-back is on.
#include <cstdint>

#include "media/viewer/audio/AudioParts.h"

namespace plovix {

class CPlovix;

class CAudioVolumeMan final : public ViewerMan::IAudioVolumeSink {
public:
    explicit CAudioVolumeMan(CPlovix& control, const ViewerMan::AudioParts& parts = {});
    ~CAudioVolumeMan();
    CAudioVolumeMan(const CAudioVolumeMan&) = delete;
    CAudioVolumeMan& operator=(const CAudioVolumeMan&) = delete;

    // Another camera's sound starts from fresh sessions.
    void OnActiveCamera(uint32_t camera);
    // True at once for the current volume.
    bool SetVolume(uint32_t volume);
    uint32_t GetVolume();
    bool OpenAudio();
    // The sessions stay open.
    void CloseAudio() { open_ = false; }
    bool IsAudioOpen() const { return open_; }
    // The camera's audio request: 1 while the speaker is open and the user may hear the camera.
    uint8_t CameraAudioRequest(uint32_t camera) const;
    // Live audio to the live session, played-back audio to the playback one; false while sound is off.
    bool PlayAudio(uint32_t frameType, const uint8_t* data, uint32_t length);
    // A change of the speaker volume made elsewhere reaches the page.
    void OnAudioVolume(uint32_t volume) override;

private:
    void RestartSessions();

    CPlovix& control_;
    ViewerMan::AudioParts parts_;
    ViewerMan::IAudioSession* live_ = nullptr;
    ViewerMan::IAudioSession* playback_ = nullptr;
    ViewerMan::IAudioVolume* mixer_ = nullptr;
    bool open_ = false;
};

class CMicVolumeMan final : public ViewerMan::IAudioCaptureSink, public ViewerMan::IAudioVolumeSink {
public:
    explicit CMicVolumeMan(CPlovix& control, const ViewerMan::AudioParts& parts = {});
    ~CMicVolumeMan();
    CMicVolumeMan(const CMicVolumeMan&) = delete;
    CMicVolumeMan& operator=(const CMicVolumeMan&) = delete;

    bool SetVolume(uint32_t volume);
    uint32_t GetVolume();
    // 0 off, 1 talk to the active camera, 2 to every camera; any other mode than the current one
    // (re)starts the capture, 0 stops it.
    bool SetTalkMode(int mode);
    int GetTalkMode() const { return talkMode_; }
    // Captured blocks go to the video grid, which sends them to the cameras of the talk mode.
    void OnCaptureData(const uint8_t* data, uint32_t length) override;
    void OnAudioVolume(uint32_t volume) override;

private:
    CPlovix& control_;
    ViewerMan::AudioParts parts_;
    ViewerMan::IAudioVolume* volume_ = nullptr;
    ViewerMan::IAudioCapture* capture_ = nullptr;
    int talkMode_ = 0;
};

}  // namespace plovix
