/*
 * Looks at the oldest frame and takes frames out until that one is a video frame with previewFlag
 * 0 or nothing is left; size 0 means the buffer gave no frame.
 */
#include "app/dialogs/main/BufferTrim.h"

#include "app/core/FrameTypes.h"
#include "app/model/live/IVideoBufferMan.h"

void TrimBufferToKeyFrame(IVideoBufferMan& buffers, uint32_t camera,
                          const std::function<void(const MediaFrame&)>& taken,
                          const std::function<void(const MediaFrame&)>& head) {
    MediaFrame oldest;
    buffers.GetTailFrameInfo(&oldest, camera);
    while (oldest.size != 0) {
        // Other frame types never end the loop, so they go out too.
        if (IsVideoFrameType(oldest.type) && oldest.previewFlag == 0) {
            head(oldest);
            return;
        }
        MediaFrame out;
        buffers.GetHeadFrameInfo(&out, camera);
        if (out.size == 0)
            return;  // the buffer gave nothing although it showed a frame: stop rather than spin
        taken(out);
        buffers.GetTailFrameInfo(&oldest, camera);
    }
}
