#include "media/viewer/component/VideoComponentBase.h"

bool CVideoComponentBase::QueryInterface(VideoInterface kind, void** out) {
    void* found = nullptr;
    switch (kind) {
        case VideoInterface::kRenderTarget:
            found = static_cast<IVideoRenderTarget*>(this);
            break;
        case VideoInterface::kSourceControl:
            found = static_cast<IVideoSourceControl*>(this);
            break;
        case VideoInterface::kSourceControlEx:
            found = static_cast<IVideoSourceControlEx*>(this);
            break;
        case VideoInterface::kPictureControl:
            found = static_cast<IVideoPictureControl*>(this);
            break;
        case VideoInterface::kSnapshot:
            found = static_cast<IVideoSnapshot*>(this);
            break;
        case VideoInterface::kViewControl:
            found = static_cast<IVideoViewControl*>(this);
            break;
        default:
            break;
    }
    if (out != nullptr)
        *out = found;
    if (found == nullptr)
        return false;
    AddRef();
    return true;
}

uint32_t CVideoComponentBase::Release() {
    const uint32_t left = --m_references;
    if (left == 0)
        delete this;
    return left;
}
