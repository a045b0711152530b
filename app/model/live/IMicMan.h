#pragma once
// Talk-back from the PC's microphone: while the talk-back switch is on, every captured block goes
// to the listeners; and the microphone's mixer volume.
#include <cstdint>

#include "base/ZelkObservable.h"

// One captured block, as the capture encoded it.
struct IMicDataSink {
    virtual void OnMicData(const uint8_t* data, uint32_t size) = 0;
};

// The microphone volume may have changed.
struct IMicVolumeSink {
    virtual void OnMicVolume() = 0;
};

class IMicMan : public zelk::IZelkObservable<IMicDataSink> {
public:
    ~IMicMan() override = default;
};

class IMicVolumeMan : public zelk::IZelkObservable<IMicVolumeSink> {
public:
    ~IMicVolumeMan() override = default;
    virtual int GetMinVolume() = 0;
    virtual int GetMaxVolume() = 0;
    // Raises the volume event whether or not the volume changed.
    virtual void SetVolume(int volume) = 0;
    virtual int GetVolume() = 0;
};

// The one microphone manager, by each of its faces.
IMicMan* GetMicMan();
IMicVolumeMan* GetMicVolumeMan();
