#pragma once
// The caption of every camera shown in a video window: its name and, on the following lines, what
// the camera and its stream are doing, laid out per play mode.
#include <cstdint>
#include <string>

#include "base/ZelkObservable.h"

struct IVideoTextSink {
    virtual void OnVideoText(uint32_t camera) = 0;
};

class IVideoTextMan : public zelk::IZelkObservable<IVideoTextSink> {
public:
    ~IVideoTextMan() override = default;
    // Builds the caption of a camera not yet added; raises nothing.
    virtual void AddCamera(uint32_t camera) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    // Empty for a camera without a caption.
    virtual std::wstring GetText(uint32_t camera) = 0;
};
