#pragma once
// A reference count per camera in front of opening and closing remote playback, so that several
// users share one open stream.
#include <cstdint>

class IPlayBackInitMan {
public:
    // With reopen set, a camera already open is opened again so that its stream takes the media type.
    virtual bool OpenMedia(uint32_t camera, uint32_t mediaType, bool reopen) = 0;
    // The last close closes the stream; a camera never opened is ignored.
    virtual bool CloseMedia(uint32_t camera) = 0;
    virtual ~IPlayBackInitMan() = default;
};
