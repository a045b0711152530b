#pragma once
// How the DirectShow session's graph joins its filters: an output pin offers its stream to the
// next filter's input, compressed frames from the source filter to the decoder filter, decoded
// pictures from the decoder filter to a video renderer.
#include <QImage>

#include "media/viewer/component/VideoComponent.h"

struct IVideoStreamInput {
    virtual void SetFormat(int codec, int width, int height) = 0;
    // 0 when taken, as a push answers.
    virtual int Deliver(const uint8_t* data, int length, bool key) = 0;

protected:
    ~IVideoStreamInput() = default;
};

struct IVideoPictureInput {
    // From the decoding thread, before each picture is made: the size a picture decoded at
    // `decoded` is wanted at, so that it is scaled once, straight from the decoder's planes.
    virtual QSize PictureSize(const QSize& decoded) = 0;
    // From the decoding thread: the picture, made from one decoded at `decoded`.
    virtual void DeliverPicture(const QImage& picture, const QSize& decoded) = 0;

protected:
    ~IVideoPictureInput() = default;
};

struct IVideoFilter : IVideoUnknown {
    virtual int OutputPinCount() = 0;
    // Offers the pin's stream to `downstream`; true when it takes it (it is then held).
    virtual bool ConnectOutput(int pin, IVideoFilter* downstream) = 0;
    virtual void DisconnectOutput() = 0;
    // The inputs the filter has, or null.
    virtual IVideoStreamInput* StreamInput() = 0;
    virtual IVideoPictureInput* PictureInput() = 0;
};
