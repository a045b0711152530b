#pragma once
// What the decoder-renderer objects share: one object behind the six interfaces, counted
// references, and the interface hand-out by kind.
#include "media/viewer/component/VideoComponent.h"

class CVideoComponentBase
    : public CVideoObject<IVideoRenderTarget, IVideoSourceControl, IVideoSourceControlEx,
                          IVideoPictureControl, IVideoSnapshot, IVideoViewControl> {
public:
    bool QueryInterface(VideoInterface kind, void** out) override;
};
