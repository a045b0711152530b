/*
 * Connects the control to its audio devices. Received audio enters through PlayAudio, which picks
 * the live or the playback session by frame type while the speaker is open. Microphone blocks take
 * the other direction, from the capture through OnCaptureData to the video grid, while a talk mode
 * is set. Both classes register as sinks for volume changes and turn them into events of the
 * control. Parts that could not be created are null and are skipped.
 */
#include "plovix/AudioMan.h"

#include "plovix/DlgVideo.h"
#include "plovix/ManFactory.h"
#include "plovix/Plovix.h"

namespace plovix {

CAudioVolumeMan::CAudioVolumeMan(CPlovix& control, const ViewerMan::AudioParts& parts)
    : control_(control), parts_(parts) {
    // The sessions are opened here although sound starts off; until OpenAudio sets open_,
    // PlayAudio refuses the data.
    live_ = parts_.createSession();
    playback_ = parts_.createSession();
    for (ViewerMan::IAudioSession* session : {live_, playback_}) {
        if (session) {
            session->Open();
        }
    }
    mixer_ = parts_.createVolume();
    if (mixer_) {
        mixer_->Register(this);
        mixer_->Open();
    }
}

CAudioVolumeMan::~CAudioVolumeMan() {
    if (mixer_) {
        // Unregistered before closing, so that the mixer has no sink left that is being destroyed.
        mixer_->Unregister(this);
        mixer_->Close();
        parts_.releaseVolume(mixer_);
    }
    for (ViewerMan::IAudioSession* session : {live_, playback_}) {
        if (session) {
            session->Close();
            parts_.releaseSession(session);
        }
    }
}

// Both sessions are closed before either is opened again.
void CAudioVolumeMan::RestartSessions() {
    for (ViewerMan::IAudioSession* session : {live_, playback_}) {
        if (session) {
            session->Close();
        }
    }
    for (ViewerMan::IAudioSession* session : {live_, playback_}) {
        if (session) {
            session->Open();
        }
    }
}

uint8_t CameraAudioRequest(CPlovix& control, IAudioVolumeMan& speaker, uint32_t camera) {
    // Both conditions are needed; CPlayerBufferMan sends the result again after it restarts a
    // stream.
    return speaker.IsAudioOpen() && control.IsAudioAllowed(camera) ? 1 : 0;
}

void CAudioVolumeMan::OnActiveCamera(uint32_t camera) {
    // Camera 0 leaves the sessions running.
    if (camera != 0) {
        RestartSessions();
    }
}

bool CAudioVolumeMan::SetVolume(uint32_t volume) {
    // The live session's volume stands for both. The result comes from the playback session, so
    // without one a change returns false even if the live volume was set.
    if (volume == GetVolume()) {
        return true;
    }
    if (live_) {
        live_->SetVolume(volume);
    }
    return playback_ && playback_->SetVolume(volume);
}

uint32_t CAudioVolumeMan::GetVolume() {
    return live_ ? live_->GetVolume() : 0;
}

bool CAudioVolumeMan::OpenAudio() {
    open_ = true;
    RestartSessions();
    return true;
}

bool CAudioVolumeMan::PlayAudio(uint32_t frameType, const uint8_t* data, uint32_t length) {
    if (!open_) {
        return false;
    }
    // A live type is settled here and never reaches the playback session, even when the live one
    // is not ready. A type that neither lookup knows gives false.
    if (const int live = ViewerMan::LiveAudioStreamType(frameType); live != 0) {
        return live_ && live_->IsReady() && live_->InputAudioData(live, data, length);
    }
    const int played = ViewerMan::PlaybackAudioStreamType(frameType);
    return played != 0 && playback_ && playback_->IsReady() &&
           playback_->InputAudioData(played, data, length);
}

void CAudioVolumeMan::OnAudioVolume(uint32_t volume) {
    control_.Events().Fire_EventVolumeChange(static_cast<LONG>(volume));
}

// Uses the member parts_, which is declared ahead of volume_ and capture_ and so is ready when
// they are created from it. Nothing is opened or started until SetTalkMode.
CMicVolumeMan::CMicVolumeMan(CPlovix& control, const ViewerMan::AudioParts& parts)
    : control_(control), parts_(parts), volume_(parts_.createMixVolume()), capture_(parts_.createCapture()) {
    if (volume_) {
        volume_->Register(this);
    }
    if (capture_) {
        capture_->Register(this);
    }
}

CMicVolumeMan::~CMicVolumeMan() {
    if (volume_) {
        volume_->Unregister(this);
        parts_.releaseVolume(volume_);
    }
    if (capture_) {
        capture_->Unregister(this);
        parts_.releaseCapture(capture_);
    }
}

bool CMicVolumeMan::SetVolume(uint32_t volume) {
    return volume_ && volume_->SetVolume(volume);
}

uint32_t CMicVolumeMan::GetVolume() {
    return volume_ ? volume_->GetVolume() : 0;
}

bool CMicVolumeMan::SetTalkMode(int mode) {
    // Repeating the current mode must not start the capture again.
    if (mode == talkMode_) {
        return true;
    }
    talkMode_ = mode;
    if (mode != 0) {
        // The volume opens before the capture starts, and switching off runs in the reverse order.
        if (volume_) {
            volume_->Open();
        }
        if (capture_) {
            capture_->Start();
        }
    } else {
        if (capture_) {
            capture_->Stop();
        }
        if (volume_) {
            volume_->Close();
        }
    }
    return true;
}

void CMicVolumeMan::OnCaptureData(const uint8_t* data, uint32_t length) {
    // Without a grid the captured block is dropped.
    if (CDlgVideo* grid = control_.Grid()) {
        grid->OnMicData(data, length);
    }
}

void CMicVolumeMan::OnAudioVolume(uint32_t volume) {
    control_.Events().Fire_EventMicVolumeChange(static_cast<LONG>(volume));
}

IAudioVolumeMan* CreateAudioVolumeMan(CPlovix& control) {
    return NewMan<CAudioVolumeMan>(control);
}

int ReleaseAudioVolumeMan(IAudioVolumeMan* man) {
    return DeleteMan<CAudioVolumeMan>(man);
}

IMicVolumeMan* CreateMicVolumeMan(CPlovix& control) {
    return NewMan<CMicVolumeMan>(control);
}

int ReleaseMicVolumeMan(IMicVolumeMan* man) {
    return DeleteMan<CMicVolumeMan>(man);
}

}  // namespace plovix
