#pragma once
// Where a manager's audio objects come from: the media pipeline's by default; tests bring their own.
#include "media/viewer/audio/ViewerManAudioCapture.h"
#include "media/viewer/audio/ViewerManAudioSession.h"
#include "media/viewer/audio/ViewerManAudioVolume.h"

namespace ViewerMan {

struct AudioParts {
    IAudioSession* (*createSession)() = CreateAudioSession;
    bool (*releaseSession)(IAudioSession*) = ReleaseAudioSession;
    IAudioVolume* (*createVolume)() = CreateAudioVolume;
    bool (*releaseVolume)(IAudioVolume*) = ReleaseAudioVolume;
    IAudioVolume* (*createMixVolume)() = CreateAudioMixVolume;
    IAudioCapture* (*createCapture)() = CreateAudioCapture;
    bool (*releaseCapture)(IAudioCapture*) = ReleaseAudioCapture;
};

}  // namespace ViewerMan
