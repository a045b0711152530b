#include "media/viewer/component/VideoComponentBase.h"

bool CVideoComponentBase::QueryInterface(VideoInterface kind, void** out) {
    switch (kind) {
        case VideoInterface::kRenderTarget:
            return Offer<IVideoRenderTarget>(this, out);
        case VideoInterface::kSourceControl:
            return Offer<IVideoSourceControl>(this, out);
        case VideoInterface::kSourceControlEx:
            return Offer<IVideoSourceControlEx>(this, out);
        case VideoInterface::kPictureControl:
            return Offer<IVideoPictureControl>(this, out);
        case VideoInterface::kSnapshot:
            return Offer<IVideoSnapshot>(this, out);
        case VideoInterface::kViewControl:
            return Offer<IVideoViewControl>(this, out);
        default:
            if (out != nullptr)
                *out = nullptr;
            return false;
    }
}
