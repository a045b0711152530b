/*
 * Connects the shared decode pipeline to the two ways a session shows video. The decoder-renderer
 * object pushes frames into its pipeline, posts a window message when a picture is ready and hands
 * out a bitmap when asked. In the filter chain, the source filter forwards pushes and format
 * changes to the stream input of the filter connected after it, and the decoder filter passes
 * finished pictures on downstream. Pushes come from the caller while pictures are announced on a
 * decode thread, so the window handle is guarded by a lock and the announcement flag is atomic.
 * Snapshot and path helpers used by the null components are here too.
 */
#include "media/viewer/component/FFmpegComponent.h"

#include <QFileInfo>
#include <QImage>
#include <QString>

#include "media/viewer/component/NullComponent.h"
#include "platform/codepage.h"
#include "platform/fileapi.h"
#include "platform/ui/gdi.h"
#include "platform/winmsg.h"

// The extension picks the format: "shot.png" is written as PNG, "shot" as BMP. An extension Qt has
// no writer for makes the save return false.
bool SaveVideoPicture(const QImage& picture, const std::wstring& path) {
    if (picture.isNull() || path.empty())
        return false;
    // A drive path names its real folder; one on a missing drive names none.
    const std::string native = zplat::NativePath(path);
    if (native.empty())
        return false;
    // A name without an extension gets a BMP picture, the snapshot format of the program.
    const QString file = QString::fromStdString(native);
    // Pictures are opaque: saved without an alpha channel, as 24-bit bitmaps.
    return picture.convertToFormat(QImage::Format_RGB32)
        .save(file, QFileInfo(file).suffix().isEmpty() ? "BMP" : nullptr);
}

std::wstring AnsiPath(const char* path) {
    if (path == nullptr)
        return std::wstring();
    // With -1 as the source length the count includes the terminating null: "C:\a" gives 5, and
    // the text is cut to 4 below. An empty path gives 1 and ends as an empty text.
    const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

// ---- the decoder-renderer object ----

CFFmpegVideoComponent::CFFmpegVideoComponent() : CPipelineControls([this] { OnPicture(); }) {}

void CFFmpegVideoComponent::OnPicture() {
    std::lock_guard<std::mutex> guard(m_windowLock);
    // The window is tested first, so the flag stays clear while there is no window to post to.
    // Three pictures finished before the window takes one post a single message, and it then gets
    // the newest.
    if (m_window != nullptr && !m_announced.exchange(true))
        PostMessageW(m_window, kPictureReadyMessage, 0, 0);
}

int CFFmpegVideoComponent::SetWindow(HWND window) {
    std::lock_guard<std::mutex> guard(m_windowLock);
    m_window = window;
    // A message still pending for the former window must not keep the new one from getting its
    // first announcement.
    m_announced = false;
    return 0;
}

int CFFmpegVideoComponent::GetPicture(HBITMAP* picture) {
    if (picture == nullptr)
        return 1;
    // Cleared before the picture is taken: one finished in between posts again, at worst for a
    // picture already fetched here. Cleared afterwards, that picture would stay unannounced until
    // another came.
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

// Piece 0 marks a key frame, the reverse of PushData, where a non-zero `first` does.
int CFFmpegVideoComponent::PushPiece(const uint8_t* data, int length, int piece) {
    return m_pipeline.Push(data, length, piece == 0);
}

// ---- the decoder filter ----

CFFmpegDecoderFilter::CFFmpegDecoderFilter()
    : CPipelineControls(
          [this] {
              // Runs on a decode thread, so the delivery downstream happens there and not on the
              // thread that pushed the frame.
              QSize decoded;
              const QImage picture = m_pipeline.TakePicture(&decoded);
              DeliverDownstream(picture, decoded);
          },
          [this](const QSize& decoded) { return DownstreamSize(decoded); }) {}

void CFFmpegDecoderFilter::SetFormat(int codec, int width, int height) {
    m_pipeline.SetCodec(codec);
    m_pipeline.SetPictureSize(width, height);
}

int CFFmpegDecoderFilter::Deliver(const uint8_t* data, int length, bool key) {
    return m_pipeline.Push(data, length, key);
}

// ---- the source filter ----

CVideoSourceFilter::CVideoSourceFilter(std::shared_ptr<NullVideoLog> log) : m_log(std::move(log)) {
    Note("Create source");
}

CVideoSourceFilter::~CVideoSourceFilter() {
    DisconnectOutput();
}

void CVideoSourceFilter::Note(const std::string& call) {
    if (m_log != nullptr)
        m_log->calls.push_back(call);
}

bool CVideoSourceFilter::QueryInterface(VideoInterface kind, void** out) {
    switch (kind) {
        case VideoInterface::kSourceControl:
            return Offer<IVideoSourceControl>(this, out);
        case VideoInterface::kSourceControlEx:
            return Offer<IVideoSourceControlEx>(this, out);
        case VideoInterface::kFilter:
            return Offer<IVideoFilter>(this, out);
        default:
            // The caller's pointer is cleared, so a refused request leaves no stale interface in
            // it.
            if (out != nullptr)
                *out = nullptr;
            return false;
    }
}

// The size is kept even with nothing connected; ConnectOutput hands it over later. The codec goes
// along because SetFormat takes both.
int CVideoSourceFilter::SetPictureSize(int width, int height) {
    Note("SetPictureSize " + std::to_string(width) + " " + std::to_string(height));
    m_width = width;
    m_height = height;
    if (m_downstream != nullptr)
        m_downstream->StreamInput()->SetFormat(m_codec, m_width, m_height);
    return 0;
}

int CVideoSourceFilter::SetCodec(int index) {
    Note("SetCodec " + std::to_string(index));
    m_codec = index;
    if (m_downstream != nullptr)
        m_downstream->StreamInput()->SetFormat(m_codec, m_width, m_height);
    return 0;
}

int CVideoSourceFilter::PushData(const uint8_t* data, int length, int first) {
    Note("PushData " + std::to_string(length) + " " + std::to_string(first));
    // Without a filter downstream the frame is dropped, not kept, and the answer is 1, as for a
    // frame the pipeline refuses.
    return m_downstream == nullptr ? 1 : m_downstream->StreamInput()->Deliver(data, length, first != 0);
}

int CVideoSourceFilter::PushPiece(const uint8_t* data, int length, int piece) {
    Note("PushPiece " + std::to_string(length) + " " + std::to_string(piece));
    return m_downstream == nullptr ? 1 : m_downstream->StreamInput()->Deliver(data, length, piece == 0);
}

bool CVideoSourceFilter::ConnectOutput(int pin, IVideoFilter* downstream) {
    // Checked before the old link is cut, so a refused connection leaves the current one working.
    // Pin 0 is the only output.
    if (pin != 0 || downstream == nullptr || downstream->StreamInput() == nullptr)
        return false;
    DisconnectOutput();
    downstream->AddRef();
    m_downstream = downstream;
    // Codec and size set before the connection reach the new filter here, ahead of its first
    // frame.
    m_downstream->StreamInput()->SetFormat(m_codec, m_width, m_height);
    return true;
}

void CVideoSourceFilter::DisconnectOutput() {
    ReleaseVideoInterface(m_downstream);
}
