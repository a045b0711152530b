#pragma once
// The program's play mode: 1 live view, 2 remote playback, 4 local playback.
#include "base/ZelkObservable.h"

// Raised when the mode is about to change; the old mode is still current.
struct IPrePlayModeSink {
    virtual void OnPrePlayMode() = 0;
};

// Raised after the mode changed and was stored.
struct IPlayModeSink {
    virtual void OnPlayMode() = 0;
};

class IPlayModeMan : public zelk::IZelkObservable<IPlayModeSink>,
                     public zelk::IZelkObservable<IPrePlayModeSink> {
public:
    virtual void SetPlayMode(int mode) = 0;
    virtual int GetPlayMode() = 0;
};
