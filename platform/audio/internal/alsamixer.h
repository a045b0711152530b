#pragma once
// A card's simple mixer seen as the mixer layout: Master (else PCM) is the wave-out source,
// Capture the wave-in destination with Mic as its microphone source.
#include <memory>
#include <vector>

#include "platform/audio/audiotest.h"

namespace zplat::audio {

class AlsaMixer {
public:
    // Null when no card's mixer opens or it has none of those elements.
    static std::unique_ptr<AlsaMixer> Open();
    virtual ~AlsaMixer() = default;

    virtual MixerLayout Layout() const = 0;
    // False for a control that is not the card's.
    virtual bool Read(DWORD controlId, std::vector<DWORD>* values) = 0;
    virtual bool Write(DWORD controlId, const std::vector<DWORD>& values) = 0;
    // The descriptors to watch for changes made elsewhere, with their poll events.
    virtual std::vector<std::pair<int, short>> Descriptors() = 0;
    // Takes the card's pending events; answers the controls whose values moved.
    virtual std::vector<DWORD> HandleEvents() = 0;
};

}  // namespace zplat::audio
