#pragma once
// The cameras of local recordings. Only what the picture adjustment listens to is declared so far.
#include <cstdint>

#include "app/core/ZelkObservable.h"

// Raised after a camera of the local recordings is gone.
struct ICameraLocalRemoveSink {
    virtual void OnCameraLocalRemove(uint32_t camera) = 0;
};

class ICameraLocalMan : public zelk::IZelkObservable<ICameraLocalRemoveSink> {};
