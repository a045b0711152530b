/*
 * Gives out a component's interfaces by kind and keeps the link from a decoder filter to the
 * renderer after it. The link is one counted reference: connecting takes it, disconnecting or
 * destruction gives it back. Pictures cross it on the decoding thread, so the pointer is read and
 * changed only under the mutex.
 */
#include "media/viewer/component/VideoComponentBase.h"

bool CVideoComponentBase::QueryInterface(VideoInterface kind, void** out) {
    switch (kind) {
        case VideoInterface::kRenderTarget:
            // The type is named so that the void pointer holds the address of that base part,
            // which the caller casts straight back to the same interface.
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

bool CDecoderFilterBase::QueryInterface(VideoInterface kind, void** out) {
    switch (kind) {
        case VideoInterface::kPictureControl:
            return Offer<IVideoPictureControl>(this, out);
        case VideoInterface::kSnapshot:
            return Offer<IVideoSnapshot>(this, out);
        case VideoInterface::kViewControl:
            return Offer<IVideoViewControl>(this, out);
        case VideoInterface::kFilter:
            return Offer<IVideoFilter>(this, out);
        default:
            if (out != nullptr)
                *out = nullptr;
            return false;
    }
}

bool CDecoderFilterBase::ConnectOutput(int pin, IVideoFilter* downstream) {
    if (pin != 0 || downstream == nullptr || downstream->PictureInput() == nullptr)
        return false;
    // Gives back the reference on an earlier renderer, which overwriting the pointer would leak.
    DisconnectOutput();
    downstream->AddRef();
    std::lock_guard<std::mutex> guard(m_downstreamLock);
    m_downstream = downstream;
    return true;
}

void CDecoderFilterBase::DisconnectOutput() {
    IVideoFilter* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_downstreamLock);
        old = m_downstream;
        m_downstream = nullptr;
    }
    // Outside the lock, as this may run the renderer's destructor; null is accepted, so a second
    // disconnect does nothing.
    ReleaseVideoInterface(old);
}

void CDecoderFilterBase::DeliverDownstream(const QImage& picture, const QSize& decoded) {
    std::lock_guard<std::mutex> guard(m_downstreamLock);
    // The lock is held through the call and is not recursive: the renderer must not disconnect
    // this filter from inside it.
    if (m_downstream != nullptr && !picture.isNull())
        m_downstream->PictureInput()->DeliverPicture(picture, decoded);
}

QSize CDecoderFilterBase::DownstreamSize(const QSize& decoded) {
    std::lock_guard<std::mutex> guard(m_downstreamLock);
    return m_downstream != nullptr ? m_downstream->PictureInput()->PictureSize(decoded) : decoded;
}
