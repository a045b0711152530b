#pragma once
// The audio layer's system volumes (speaker and microphone) in percent, with change events for
// changes made outside the program.
#include <cstdint>

struct IVolumeSink {
    virtual void OnVolume(uint32_t percent) = 0;
};

struct IAudioVolume {
    virtual uint32_t GetVolume() = 0;
    virtual bool SetVolume(uint32_t percent) = 0;
    // Always 0 and 100.
    virtual void GetVolumeRange(uint32_t* minimum, uint32_t* maximum) = 0;
    // A null sink is ignored.
    virtual void Register(IVolumeSink* sink) = 0;
    virtual void Unregister(IVolumeSink* sink) = 0;
};

IAudioVolume* CreateWaveOutVolume();
IAudioVolume* CreateMicVolume();
// Deletes a volume made by the functions above; false for anything else.
bool ReleaseAudioVolume(IAudioVolume* volume);
// Process-wide shared volumes, made on first use and kept to the end of the program.
IAudioVolume* GetWaveOutVolume();
IAudioVolume* GetMicVolume();
