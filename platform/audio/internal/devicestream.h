#pragma once
// One open output or input of a device, moved a period at a time by its own worker: ALSA when a
// card opens (blocked on it, never spinning), else the silent device paced by the platform clock
// with a multimedia timer per period.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/mmsystem.h"

namespace zplat::audio {

// ALSA's own error printer writes to the trace sink from the first call on.
void RouteAlsaErrorsToTrace();

class DeviceStream {
public:
    // Playback: fills the period. Capture: takes the period that was recorded.
    using PeriodFn = std::function<void(uint8_t* data, size_t bytes)>;

    // `device` is an ALSA PCM name ("default" for the primary device). Falls back to the silent
    // device when no card opens; null only for a format nobody can take.
    static std::unique_ptr<DeviceStream> Open(bool capture, const std::string& device,
                                              const WAVEFORMATEX& format, PeriodFn onPeriod);
    // The period: 1/16 s of audio in whole blocks.
    static size_t PeriodBytes(const WAVEFORMATEX& format);

    virtual ~DeviceStream() = default;
    // Asks the worker to end without waiting; Finished tells when it has.
    virtual void RequestStop() = 0;
    virtual bool Finished() const = 0;
    virtual bool IsSilent() const = 0;
};

}  // namespace zplat::audio
