#pragma once
// What the decoder-renderer objects share: one object behind the six interfaces, counted
// references, and the interface hand-out by kind.
#include <atomic>

#include "media/viewer/component/VideoComponent.h"

class CVideoComponentBase : public IVideoRenderTarget,
                            public IVideoSourceControl,
                            public IVideoSourceControlEx,
                            public IVideoPictureControl,
                            public IVideoSnapshot,
                            public IVideoViewControl {
public:
    bool QueryInterface(VideoInterface kind, void** out) override;
    uint32_t AddRef() override { return ++m_references; }
    uint32_t Release() override;

protected:
    CVideoComponentBase() = default;
    virtual ~CVideoComponentBase() = default;

private:
    std::atomic<uint32_t> m_references{1};
};
