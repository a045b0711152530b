#include "media/viewer/component/FFmpegComponent.h"

#include <QImage>
#include <QString>

#include "platform/codepage.h"
#include "platform/ui/gdi.h"
#include "platform/winmsg.h"

bool SaveVideoPicture(const QImage& picture, const std::wstring& path) {
    if (picture.isNull() || path.empty())
        return false;
    std::wstring slashed = path;
    for (wchar_t& c : slashed)
        if (c == L'\\')
            c = L'/';
    return picture.save(QString::fromStdWString(slashed));
}

CFFmpegVideoComponent::CFFmpegVideoComponent() : m_pipeline([this] { OnPicture(); }) {}

CFFmpegVideoComponent::~CFFmpegVideoComponent() = default;

void CFFmpegVideoComponent::OnPicture() {
    std::lock_guard<std::mutex> guard(m_windowLock);
    if (m_window != nullptr && !m_announced.exchange(true))
        PostMessageW(m_window, kPictureReadyMessage, 0, 0);
}

int CFFmpegVideoComponent::SetWindow(HWND window) {
    std::lock_guard<std::mutex> guard(m_windowLock);
    m_window = window;
    m_announced = false;
    return 0;
}

int CFFmpegVideoComponent::GetPicture(HBITMAP* picture) {
    if (picture == nullptr)
        return 1;
    m_announced = false;
    const QImage image = m_pipeline.TakePicture();
    *picture = image.isNull() ? nullptr : zui::CreateBitmapFromImage(image);
    return *picture == nullptr ? 1 : 0;
}

int CFFmpegVideoComponent::SetPictureSize(int width, int height) {
    m_pipeline.SetPictureSize(width, height);
    return 0;
}

int CFFmpegVideoComponent::PushData(const uint8_t* data, int length, int first) {
    return m_pipeline.Push(data, length, first != 0);
}

int CFFmpegVideoComponent::SetCodec(int index) {
    return m_pipeline.SetCodec(index) ? 0 : 1;
}

int CFFmpegVideoComponent::PushPiece(const uint8_t* data, int length, int piece) {
    return m_pipeline.Push(data, length, piece == 0);
}

bool CFFmpegVideoComponent::SetBCHS(int brightness, int contrast, int hue, int saturation) {
    m_pipeline.SetBCHS(brightness, contrast, hue, saturation);
    return true;
}

int CFFmpegVideoComponent::SetFlip(int flip) {
    m_pipeline.SetFlip(flip != 0);
    return 0;
}

int CFFmpegVideoComponent::SetMirror(int mirror) {
    m_pipeline.SetMirror(mirror != 0);
    return 0;
}

int CFFmpegVideoComponent::SaveSnapshotA(const char* path) {
    if (path == nullptr)
        return 0;
    const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length <= 0)
        return 0;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1));
    return SaveSnapshot(wide);
}

int CFFmpegVideoComponent::SetOverlayText(const std::wstring& text, int position) {
    m_pipeline.SetOverlayText(text, position);
    return 0;
}

int CFFmpegVideoComponent::SaveSnapshot(const std::wstring& path) {
    return SaveVideoPicture(m_pipeline.LastPicture(), path) ? 1 : 0;
}

int CFFmpegVideoComponent::SetDecodeFlags(int flags) {
    m_pipeline.SetDecodeFlags(flags);
    return 0;
}

int CFFmpegVideoComponent::SetFullView(bool) {
    // The session paints the zoomed part itself; nothing here depends on it.
    return 0;
}

int CFFmpegVideoComponent::SaveSnapshot(const std::wstring& path, int) {
    return SaveSnapshot(path);
}

int CFFmpegVideoComponent::SaveSnapshotSized(const std::wstring& path, int, int windowWidth, int windowHeight,
                                             int, int) {
    const QImage picture = m_pipeline.LastPicture();
    if (picture.isNull() || windowWidth <= 0 || windowHeight <= 0)
        return 0;
    return SaveVideoPicture(picture.scaled(windowWidth, windowHeight), path) ? 1 : 0;
}

int CFFmpegVideoComponent::SetWindowSize(int width, int height) {
    m_pipeline.SetOutputSize(width, height);
    return 0;
}

int CFFmpegVideoComponent::SetScreenSize(int, int) {
    return 0;
}
