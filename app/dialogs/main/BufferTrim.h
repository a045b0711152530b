#pragma once
// Before a camera's buffer starts its paced output it must begin with a video key frame: the
// frames in front of the first one are taken out one by one, each handed on so that nothing is
// lost unseen, and the key frame is shown while it stays in the buffer.
#include <cstdint>
#include <functional>

#include "base/MediaFrame.h"

class IVideoBufferMan;

// `taken` gets each frame taken out, `head` the key frame left at the head (not called when the
// buffer runs empty first).
void TrimBufferToKeyFrame(IVideoBufferMan& buffers, uint32_t camera,
                          const std::function<void(const MediaFrame&)>& taken,
                          const std::function<void(const MediaFrame&)>& head);
