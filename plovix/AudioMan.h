#pragma once
// The control's sound: the speaker with one decoding session for live and one for played-back audio,
// and the microphone whose capture runs while talk-back is on.
#include <cstdint>

#include "media/viewer/audio/AudioParts.h"

namespace plovix {

class CPlovix;

class IAudioVolumeMan {
public:
    // Another camera's sound starts from fresh sessions.
    virtual void OnActiveCamera(uint32_t camera) = 0;
    // True at once for the current volume.
    virtual bool SetVolume(uint32_t volume) = 0;
    virtual uint32_t GetVolume() = 0;
    virtual bool OpenAudio() = 0;
    // The sessions stay open.
    virtual void CloseAudio() = 0;
    virtual bool IsAudioOpen() const = 0;
    // Live audio to the live session, played-back audio to the playback one; false while sound is off.
    virtual bool PlayAudio(uint32_t frameType, const uint8_t* data, uint32_t length) = 0;

protected:
    ~IAudioVolumeMan() = default;
};

// The camera's audio request: 1 while the speaker is open and the user may hear the camera.
uint8_t CameraAudioRequest(CPlovix& control, IAudioVolumeMan& speaker, uint32_t camera);

class CAudioVolumeMan final : public IAudioVolumeMan, public ViewerMan::IAudioVolumeSink {
public:
    explicit CAudioVolumeMan(CPlovix& control, const ViewerMan::AudioParts& parts = {});
    ~CAudioVolumeMan();
    CAudioVolumeMan(const CAudioVolumeMan&) = delete;
    CAudioVolumeMan& operator=(const CAudioVolumeMan&) = delete;

    void OnActiveCamera(uint32_t camera) override;
    bool SetVolume(uint32_t volume) override;
    uint32_t GetVolume() override;
    bool OpenAudio() override;
    void CloseAudio() override { open_ = false; }
    bool IsAudioOpen() const override { return open_; }
    bool PlayAudio(uint32_t frameType, const uint8_t* data, uint32_t length) override;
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

IAudioVolumeMan* CreateAudioVolumeMan(CPlovix& control);
int ReleaseAudioVolumeMan(IAudioVolumeMan* man);

class IMicVolumeMan {
public:
    virtual bool SetVolume(uint32_t volume) = 0;
    virtual uint32_t GetVolume() = 0;
    // 0 off, 1 talk to the active camera, 2 to every camera; any other mode than the current one
    // (re)starts the capture, 0 stops it.
    virtual bool SetTalkMode(int mode) = 0;
    virtual int GetTalkMode() const = 0;
    virtual ~IMicVolumeMan() = default;
};

class CMicVolumeMan final : public IMicVolumeMan,
                            public ViewerMan::IAudioCaptureSink,
                            public ViewerMan::IAudioVolumeSink {
public:
    explicit CMicVolumeMan(CPlovix& control, const ViewerMan::AudioParts& parts = {});
    ~CMicVolumeMan() override;
    CMicVolumeMan(const CMicVolumeMan&) = delete;
    CMicVolumeMan& operator=(const CMicVolumeMan&) = delete;

    bool SetVolume(uint32_t volume) override;
    uint32_t GetVolume() override;
    bool SetTalkMode(int mode) override;
    int GetTalkMode() const override { return talkMode_; }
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

IMicVolumeMan* CreateMicVolumeMan(CPlovix& control);
int ReleaseMicVolumeMan(IMicVolumeMan* man);

}  // namespace plovix
