#pragma once
// Four small states of every camera shown in a video window, in every play mode: date, media-play,
// buffer and play state. Stored and announced on change; their meaning is the setters' business.
#include <cstdint>

#include "base/ZelkObservable.h"

struct IDateStateSink {
    virtual void OnDateState(uint32_t camera) = 0;
};
// Nobody is told of media-play state changes.
struct IMediaPlayStateSink {
    virtual void OnMediaPlayState(uint32_t camera) = 0;
};
struct IBufferStateSink {
    virtual void OnBufferState(uint32_t camera) = 0;
};
struct IPlayStateSink {
    virtual void OnPlayState(uint32_t camera) = 0;
};

class IVideoStateMan : public zelk::IZelkObservable<IDateStateSink>,
                       public zelk::IZelkObservable<IMediaPlayStateSink>,
                       public zelk::IZelkObservable<IBufferStateSink>,
                       public zelk::IZelkObservable<IPlayStateSink> {
public:
    ~IVideoStateMan() override = default;
    // All four states 0; a camera already added keeps its states.
    virtual void AddCamera(uint32_t camera) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    // A camera not added reads 0 and ignores changes.
    virtual void SetDateState(uint32_t camera, int value) = 0;
    virtual int GetDateState(uint32_t camera) = 0;
    virtual void SetMediaPlayState(uint32_t camera, int value) = 0;
    virtual int GetMediaPlayState(uint32_t camera) = 0;
    virtual void SetBufferState(uint32_t camera, int value) = 0;
    virtual int GetBufferState(uint32_t camera) = 0;
    virtual void SetPlayState(uint32_t camera, int value) = 0;
    virtual int GetPlayState(uint32_t camera) = 0;
};
