#include "media/viewer/component/NullComponent.h"

#include <QString>

#include "media/viewer/component/FFmpegComponent.h"
#include "platform/ui/gdi.h"
#include "platform/winmsg.h"

namespace {

std::string Narrow(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

}  // namespace

CNullVideoComponent::CNullVideoComponent(std::shared_ptr<NullVideoLog> log) : m_log(std::move(log)) {
    Note("Create");
}

QImage CNullVideoComponent::Grid() {
    QImage grid(10, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            grid.setPixel(x, y, qRgb(25 * x, 25 * y, 200));
    return grid;
}

void CNullVideoComponent::Note(const std::string& call) {
    m_log->calls.push_back(call);
}

int CNullVideoComponent::Pushed(const std::string& call) {
    Note(call);
    if (m_log->pushResult == 0 && m_window != nullptr)
        PostMessageW(m_window, kPictureReadyMessage, 0, 0);
    return m_log->pushResult;
}

int CNullVideoComponent::SetWindow(HWND window) {
    m_window = window;
    Note(window != nullptr ? "SetWindow" : "SetWindow none");
    return 0;
}

int CNullVideoComponent::GetPicture(HBITMAP* picture) {
    Note("GetPicture");
    *picture = zui::CreateBitmapFromImage(Grid());
    return 0;
}

int CNullVideoComponent::SetPictureSize(int width, int height) {
    Note("SetPictureSize " + std::to_string(width) + " " + std::to_string(height));
    return 0;
}

int CNullVideoComponent::PushData(const uint8_t*, int length, int first) {
    return Pushed("PushData " + std::to_string(length) + " " + std::to_string(first));
}

int CNullVideoComponent::SetCodec(int index) {
    Note("SetCodec " + std::to_string(index));
    return 0;
}

int CNullVideoComponent::PushPiece(const uint8_t*, int length, int piece) {
    return Pushed("PushPiece " + std::to_string(length) + " " + std::to_string(piece));
}

bool CNullVideoComponent::SetBCHS(int brightness, int contrast, int hue, int saturation) {
    Note("SetBCHS " + std::to_string(brightness) + " " + std::to_string(contrast) + " " +
         std::to_string(hue) + " " + std::to_string(saturation));
    return true;
}

int CNullVideoComponent::SetFlip(int flip) {
    Note("SetFlip " + std::to_string(flip));
    return 0;
}

int CNullVideoComponent::SetMirror(int mirror) {
    Note("SetMirror " + std::to_string(mirror));
    return 0;
}

int CNullVideoComponent::SaveSnapshotA(const char* path) {
    Note(std::string("SaveSnapshotA ") + path);
    return SaveVideoPicture(Grid(), QString::fromLocal8Bit(path).toStdWString()) ? 1 : 0;
}

int CNullVideoComponent::SetOverlayText(const std::wstring& text, int position) {
    Note("SetOverlayText " + std::to_string(position) + " " + Narrow(text));
    return 0;
}

int CNullVideoComponent::SaveSnapshot(const std::wstring& path) {
    Note("SaveSnapshot " + Narrow(path));
    return SaveVideoPicture(Grid(), path) ? 1 : 0;
}

int CNullVideoComponent::SetDecodeFlags(int flags) {
    Note("SetDecodeFlags " + std::to_string(flags));
    return 0;
}

int CNullVideoComponent::SetFullView(bool full) {
    Note(std::string("SetFullView ") + (full ? "1" : "0"));
    return 0;
}

int CNullVideoComponent::SaveSnapshot(const std::wstring& path, int kind) {
    Note("SaveSnapshot " + Narrow(path) + " " + std::to_string(kind));
    return SaveVideoPicture(Grid(), path) ? 1 : 0;
}

int CNullVideoComponent::SaveSnapshotSized(const std::wstring& path, int kind, int windowWidth,
                                           int windowHeight, int monitorWidth, int monitorHeight) {
    Note("SaveSnapshotSized " + Narrow(path) + " " + std::to_string(kind) + " " +
         std::to_string(windowWidth) + " " + std::to_string(windowHeight) + " " +
         std::to_string(monitorWidth) + " " + std::to_string(monitorHeight));
    return windowWidth > 0 && SaveVideoPicture(Grid().scaled(windowWidth, windowHeight), path) ? 1 : 0;
}

int CNullVideoComponent::SetWindowSize(int width, int height) {
    Note("SetWindowSize " + std::to_string(width) + " " + std::to_string(height));
    return 0;
}

int CNullVideoComponent::SetScreenSize(int width, int height) {
    Note("SetScreenSize " + std::to_string(width) + " " + std::to_string(height));
    return 0;
}

IVideoRenderTarget* CNullVideoComponentFactory::CreateRenderTarget() {
    if (failRenderTarget)
        return nullptr;
    return new CNullVideoComponent(log);
}
