// Where sessions come from: the two render-session variants, and the components they use.
#include "media/viewer/VideoSessionDS.h"
#include "media/viewer/VideoSessionNoDS.h"
#include "media/viewer/component/FFmpegComponent.h"

namespace {

class CFFmpegComponentFactory final : public IVideoComponentFactory {
public:
    IVideoRenderTarget* CreateRenderTarget() override { return new CFFmpegVideoComponent(); }
    // The cast selects the IVideoSourceControl base, and the IVideoUnknown pointer handed out is
    // the one reached through it.
    IVideoUnknown* CreateSourceFilter() override {
        return static_cast<IVideoSourceControl*>(new CVideoSourceFilter());
    }
    IVideoUnknown* CreateDecoderFilter() override {
        return static_cast<IVideoFilter*>(new CFFmpegDecoderFilter());
    }
};

CFFmpegComponentFactory g_ffmpegFactory;
IVideoComponentFactory* g_factory = &g_ffmpegFactory;

}  // namespace

IVideoComponentFactory& GetVideoComponentFactory() {
    return *g_factory;
}

// Null puts the FFmpeg factory back, so g_factory is never null and the getter can dereference it
// unchecked. Only the pointer is kept: a replacement must outlive its use here.
void SetVideoComponentFactory(IVideoComponentFactory* factory) {
    g_factory = factory != nullptr ? factory : &g_ffmpegFactory;
}

IVideoSession* CreateVideoSessionNoDS() {
    return new CVideoSessionNoDS();
}

IVideoSession* CreateVideoSessionDS() {
    return new CVideoSession();
}

// Valid only for sessions derived from CVideoSessionBase, as both create functions return; null is
// a no-op.
void ReleaseVideoSession(IVideoSession* session) {
    delete static_cast<CVideoSessionBase*>(session);
}
