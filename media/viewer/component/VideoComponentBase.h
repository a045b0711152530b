#pragma once
// What the decoder-renderer objects share: one object behind the six interfaces, counted
// references, and the interface hand-out by kind.
#include <mutex>

#include "media/viewer/component/VideoComponent.h"
#include "media/viewer/component/VideoFilter.h"

class CVideoComponentBase
    : public CVideoObject<IVideoRenderTarget, IVideoSourceControl, IVideoSourceControlEx,
                          IVideoPictureControl, IVideoSnapshot, IVideoViewControl> {
public:
    bool QueryInterface(VideoInterface kind, void** out) override;
};

// What the decoder filters share: their interfaces by kind and the renderer connected after them.
class CDecoderFilterBase : public CVideoObject<IVideoPictureControl, IVideoSnapshot, IVideoViewControl,
                                               IVideoFilter, IVideoStreamInput> {
public:
    bool QueryInterface(VideoInterface kind, void** out) override;
    int OutputPinCount() override { return 1; }
    bool ConnectOutput(int pin, IVideoFilter* downstream) override;
    void DisconnectOutput() override;
    IVideoStreamInput* StreamInput() override { return this; }
    IVideoPictureInput* PictureInput() override { return nullptr; }

protected:
    ~CDecoderFilterBase() override { DisconnectOutput(); }
    // To the connected renderer, if any; a disconnect waits for a delivery under way.
    void DeliverDownstream(const QImage& picture, const QSize& decoded);
    // The size the connected renderer wants a picture of that decoded size at; the decoded size
    // without one.
    QSize DownstreamSize(const QSize& decoded);

private:
    std::mutex m_downstreamLock;
    IVideoFilter* m_downstream = nullptr;
};
