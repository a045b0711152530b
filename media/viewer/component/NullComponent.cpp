/*
 * Stands in for the video components without decoding: calls are written as text lines to a shared
 * log, and a fixed grid serves as each picture. The render object answers an accepted push by
 * posting the picture message to its window, while the decoder filter delivers the grid downstream
 * within the push itself. The log's pushResult decides whether pushes are accepted. The factory
 * gives its objects the same log, so the calls of a whole filter chain appear there in order.
 */
#include "media/viewer/component/NullComponent.h"

#include <QString>

#include "media/viewer/component/FFmpegComponent.h"
#include "platform/ui/gdi.h"
#include "platform/winmsg.h"

QImage NullVideoGrid() {
    QImage grid(10, 10, QImage::Format_RGB32);
    // The largest index, 9, gives 225, so each channel fits in a byte; the corner (9, 9) is
    // RGB(225, 225, 200).
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            grid.setPixel(x, y, qRgb(25 * x, 25 * y, 200));
    return grid;
}

std::string NarrowText(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

// These template bodies are instantiated here for the two bases used by the classes below. A class
// on another base, built in another source file, would need them in the header or an explicit
// instantiation.
template <class Base>
int CNullControls<Base>::SaveSnapshotA(const char* path) {
    Note(std::string("SaveSnapshotA ") + path);
    return SaveVideoPicture(NullVideoGrid(), AnsiPath(path)) ? 1 : 0;
}

template <class Base>
int CNullControls<Base>::SaveSnapshot(const std::wstring& path) {
    Note("SaveSnapshot " + NarrowText(path));
    return SaveVideoPicture(NullVideoGrid(), path) ? 1 : 0;
}

template <class Base>
int CNullControls<Base>::SaveSnapshot(const std::wstring& path, int kind) {
    Note("SaveSnapshot " + NarrowText(path) + " " + std::to_string(kind));
    return SaveVideoPicture(NullVideoGrid(), path) ? 1 : 0;
}

template <class Base>
int CNullControls<Base>::SaveSnapshotSized(const std::wstring& path, int kind, int windowWidth,
                                           int windowHeight, int monitorWidth, int monitorHeight) {
    Note("SaveSnapshotSized " + NarrowText(path) + " " + std::to_string(kind) + " " +
         std::to_string(windowWidth) + " " + std::to_string(windowHeight) + " " +
         std::to_string(monitorWidth) + " " + std::to_string(monitorHeight));
    // The call is logged first, even when a size of zero or less then makes it fail. The grid is
    // stretched to the window without keeping its proportions: a 320 x 240 window gives a 320 x
    // 240 picture.
    return windowWidth > 0 && windowHeight > 0 &&
                   SaveVideoPicture(NullVideoGrid().scaled(windowWidth, windowHeight), path)
               ? 1
               : 0;
}

// ---- the decoder-renderer object ----

CNullVideoComponent::CNullVideoComponent(std::shared_ptr<NullVideoLog> log) : CNullControls(std::move(log)) {
    Note("Create");
}

int CNullVideoComponent::Pushed(const std::string& call) {
    Note(call);
    // Each accepted push posts its own message, so three pushes give three. With a non-zero
    // pushResult the push is logged and refused, and nothing is posted.
    if (m_log->pushResult == 0 && m_window != nullptr)
        PostMessageW(m_window, kPictureReadyMessage, 0, 0);
    return m_log->pushResult;
}

int CNullVideoComponent::SetWindow(HWND window) {
    m_window = window;
    return Note(window != nullptr ? "SetWindow" : "SetWindow none");
}

// The grid is handed out whether or not a frame was pushed. `picture` must point to a bitmap
// handle.
int CNullVideoComponent::GetPicture(HBITMAP* picture) {
    Note("GetPicture");
    *picture = zui::CreateBitmapFromImage(NullVideoGrid());
    return 0;
}

int CNullVideoComponent::SetPictureSize(int width, int height) {
    return Note("SetPictureSize " + std::to_string(width) + " " + std::to_string(height));
}

int CNullVideoComponent::PushData(const uint8_t*, int length, int first) {
    // The frame's bytes are not read; a push of 1200 bytes with first 1 is logged as "PushData
    // 1200 1".
    return Pushed("PushData " + std::to_string(length) + " " + std::to_string(first));
}

int CNullVideoComponent::SetCodec(int index) {
    return Note("SetCodec " + std::to_string(index));
}

int CNullVideoComponent::PushPiece(const uint8_t*, int length, int piece) {
    return Pushed("PushPiece " + std::to_string(length) + " " + std::to_string(piece));
}

// ---- the decoder filter ----

CNullDecoderFilter::CNullDecoderFilter(std::shared_ptr<NullVideoLog> log) : CNullControls(std::move(log)) {
    Note("Create decoder");
}

void CNullDecoderFilter::SetFormat(int codec, int width, int height) {
    Note("SetFormat " + std::to_string(codec) + " " + std::to_string(width) + " " + std::to_string(height));
}

int CNullDecoderFilter::Deliver(const uint8_t*, int length, bool key) {
    Note("Deliver " + std::to_string(length) + " " + (key ? "1" : "0"));
    if (m_log->pushResult == 0) {
        const QImage grid = NullVideoGrid();
        // The picture is not scaled, so the decoded size passed along is the grid's own 10 x 10.
        DeliverDownstream(grid, grid.size());
    }
    return m_log->pushResult;
}

// ---- the factory ----

IVideoRenderTarget* CNullVideoComponentFactory::CreateRenderTarget() {
    // Tests set this to see how a session copes without a render object; no "Create" is logged
    // then.
    if (failRenderTarget)
        return nullptr;
    return new CNullVideoComponent(log);
}

IVideoUnknown* CNullVideoComponentFactory::CreateSourceFilter() {
    // The source filter is the real one, given the log. Connected to the null decoder, one push of
    // a 1200-byte key frame logs "PushData 1200 1" and then "Deliver 1200 1".
    return static_cast<IVideoSourceControl*>(new CVideoSourceFilter(log));
}

IVideoUnknown* CNullVideoComponentFactory::CreateDecoderFilter() {
    return static_cast<IVideoFilter*>(new CNullDecoderFilter(log));
}
