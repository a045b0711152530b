#pragma once
// The listening volume of live and played-back audio.
#include "base/ZelkObservable.h"

struct IVolumeSink {
    virtual void OnVolume() = 0;
};

class IVolumeMan : public zelk::IZelkObservable<IVolumeSink> {
public:
    // The live session's range and volume; 0 while it has no player.
    virtual int GetVolumeMin() = 0;
    virtual int GetVolumeMax() = 0;
    virtual void SetVolume(int volume) = 0;
    virtual int GetVolume() = 0;
};
