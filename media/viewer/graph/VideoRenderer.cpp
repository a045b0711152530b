#include "media/viewer/graph/VideoRenderer.h"

#include <algorithm>

#include "media/viewer/component/PicturePaint.h"
#include "media/viewer/graph/GraphHooks.h"
#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"
#include "platform/winmsg.h"

VideoGraphHooks& GetVideoGraphHooks() {
    static VideoGraphHooks hooks;
    return hooks;
}

CVideoRenderer* CreateVideoRenderer(RendererKind kind) {
    const VideoGraphHooks& hooks = GetVideoGraphHooks();
    if ((kind == RendererKind::kMixing9 && !hooks.vmr9Available) ||
        (kind == RendererKind::kMixing7 && !hooks.vmr7Available))
        return nullptr;
    return new CVideoRenderer(kind);
}

CVideoRenderer::CVideoRenderer(RendererKind kind)
    : m_kind(kind), m_class(&CVideoRenderer::WindowProc, L"zelkvideo video renderer") {}

CVideoRenderer::~CVideoRenderer() {
    HWND window = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_pictureLock);
        window = m_window;
        m_window = nullptr;
    }
    if (window != nullptr && IsWindow(window)) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
}

bool CVideoRenderer::QueryInterface(VideoInterface kind, void** out) {
    if (kind == VideoInterface::kFilter)
        return Offer<IVideoFilter>(this, out);
    if (out != nullptr)
        *out = nullptr;
    return false;
}

void CVideoRenderer::Place(const QSize& picture, const SIZE& client, RECT& source, RECT& destination) const {
    // The source is kept within the picture; none left of it shows the whole picture.
    source = RECT{std::max<LONG>(m_source.left, 0), std::max<LONG>(m_source.top, 0),
                  std::min<LONG>(m_source.right, picture.width()),
                  std::min<LONG>(m_source.bottom, picture.height())};
    if (source.right <= source.left || source.bottom <= source.top)
        source = RECT{0, 0, picture.width(), picture.height()};
    destination = m_destination;
    if (destination.right <= destination.left || destination.bottom <= destination.top)
        destination = RECT{0, 0, client.cx, client.cy};
}

namespace {

// A rectangle in the pixels of a picture of size `from`, in those of the same picture at size `to`.
RECT ScaledRect(const RECT& rect, const QSize& from, const QSize& to) {
    if (from == to || from.isEmpty())
        return rect;
    auto x = [&](LONG v) { return static_cast<LONG>(int64_t{v} * to.width() / from.width()); };
    auto y = [&](LONG v) { return static_cast<LONG>(int64_t{v} * to.height() / from.height()); };
    return RECT{x(rect.left), y(rect.top), std::max(x(rect.right), x(rect.left) + 1),
                std::max(y(rect.bottom), y(rect.top) + 1)};
}

}  // namespace

// A whole picture is wanted at the size it is drawn at, larger or smaller, so that the decoder's
// scaling is the only one and painting it only copies. A part of it (the zoom) is wanted at the
// decoded size and cut and scaled here.
QSize CVideoRenderer::PictureSize(const QSize& decoded) {
    std::lock_guard<std::mutex> guard(m_pictureLock);
    RECT source{};
    RECT destination{};
    Place(decoded, m_client, source, destination);
    if (!m_running || source.left != 0 || source.top != 0 || source.right != decoded.width() ||
        source.bottom != decoded.height())
        return decoded;
    return QSize(destination.right - destination.left, destination.bottom - destination.top);
}

// Runs on the decoder's thread: a picture not made at the size it is drawn at is scaled there, so
// that painting it only copies.
void CVideoRenderer::DeliverPicture(const QImage& picture, const QSize& decoded) {
    Frame frame;
    {
        std::lock_guard<std::mutex> guard(m_pictureLock);
        if (!m_running)
            return;
        Place(decoded, m_client, frame.source, frame.destination);
    }
    frame.picture = picture;
    frame.decoded = decoded;
    frame.shown = ScaledPart(picture, ScaledRect(frame.source, decoded, picture.size()),
                             frame.destination.right - frame.destination.left,
                             frame.destination.bottom - frame.destination.top);
    HWND announce = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_pictureLock);
        if (!m_running)
            return;
        if (m_delivered.size() >= kWaitingLimit)
            m_delivered.pop_front();
        m_delivered.push_back(std::move(frame));
        if (m_window != nullptr && !m_announced) {
            m_announced = true;
            announce = m_window;
        }
    }
    // Posted with the lock let go: the window's thread, woken by the post, takes the lock first.
    if (announce != nullptr)
        PostMessageW(announce, kPictureReadyMessage, 0, 0);
}

void CVideoRenderer::SetRunning(bool running) {
    std::lock_guard<std::mutex> guard(m_pictureLock);
    m_running = running;
}

bool CVideoRenderer::SetOwner(HWND owner) {
    if (m_window == nullptr) {
        HWND window = zui::CreateProcWindow(0, &CVideoRenderer::WindowProc, m_class.Name().c_str(), WS_CHILD,
                                            0, 0, 1, 1, owner, 0, nullptr);
        if (window == nullptr)
            return false;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        PaintsWholeWindow(window);
        std::lock_guard<std::mutex> guard(m_pictureLock);
        m_window = window;
        return true;
    }
    ::SetParent(m_window, owner);
    return true;
}

bool CVideoRenderer::SetVisible(bool visible) {
    if (m_window == nullptr)
        return !visible;  // the window comes with its owner: until then it is hidden anyway
    ShowWindow(m_window, visible ? SW_SHOW : SW_HIDE);
    return true;
}

bool CVideoRenderer::SetWindowPosition(const RECT& rect) {
    if (m_window == nullptr)
        return false;
    {
        std::lock_guard<std::mutex> guard(m_pictureLock);
        m_client = SIZE{rect.right - rect.left, rect.bottom - rect.top};
    }
    MoveWindow(m_window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
    InvalidateRect(m_window, nullptr, FALSE);
    return true;
}

RECT CVideoRenderer::WindowPosition() const {
    RECT rect{};
    if (m_window != nullptr) {
        GetWindowRect(m_window, &rect);
        POINT origin{rect.left, rect.top};
        ScreenToClient(::GetParent(m_window), &origin);
        rect = RECT{origin.x, origin.y, origin.x + rect.right - rect.left, origin.y + rect.bottom - rect.top};
    }
    return rect;
}

void CVideoRenderer::SetSource(const RECT& rect) {
    {
        std::lock_guard<std::mutex> guard(m_pictureLock);
        m_source = rect;
    }
    if (m_window != nullptr)
        InvalidateRect(m_window, nullptr, FALSE);
}

void CVideoRenderer::SetDestination(const RECT& rect) {
    {
        std::lock_guard<std::mutex> guard(m_pictureLock);
        m_destination = rect;
    }
    if (m_window != nullptr)
        InvalidateRect(m_window, nullptr, FALSE);
}

void CVideoRenderer::TakePicture() {
    {
        std::lock_guard<std::mutex> guard(m_pictureLock);
        for (Frame& frame : m_delivered)
            m_waiting.push_back(std::move(frame));
        m_delivered.clear();
        m_announced = false;
    }
    while (m_waiting.size() > kWaitingLimit)
        m_waiting.pop_front();
    // Pictures decoded in a burst are shown one paint each: the next waits for this one's.
    if (!m_painted || m_waiting.empty())
        return;
    m_frame = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_painted = false;
    m_around.Invalidate(m_window);
}

void CVideoRenderer::Paint() {
    m_painted = true;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_window, &paint);
    RECT client{};
    GetClientRect(m_window, &client);
    RECT source{};
    RECT destination{};
    const bool picture = !m_frame.picture.isNull();
    if (picture)
        Place(m_frame.decoded, SIZE{client.right, client.bottom}, source, destination);
    // Black around the picture; a picture over the whole window leaves nothing to fill.
    if (!picture || destination.left > client.left || destination.top > client.top ||
        destination.right < client.right || destination.bottom < client.bottom) {
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        FillRect(dc, &client, black);
        DeleteObject(black);
    }
    // The picture scaled for this place is copied; after a change of place, until the next
    // picture, the decoded one is scaled here.
    const bool scaled =
        picture && source.left == m_frame.source.left && source.top == m_frame.source.top &&
        source.right == m_frame.source.right && source.bottom == m_frame.source.bottom &&
        destination.right - destination.left == m_frame.destination.right - m_frame.destination.left &&
        destination.bottom - destination.top == m_frame.destination.bottom - m_frame.destination.top;
    if (scaled)
        DrawImagePart(dc, destination, m_frame.shown,
                      RECT{0, 0, m_frame.shown.width(), m_frame.shown.height()});
    else if (picture)
        DrawImagePart(dc, destination, m_frame.picture,
                      ScaledRect(source, m_frame.decoded, m_frame.picture.size()));
    EndPaint(m_window, &paint);
    if (!m_waiting.empty())
        PostMessageW(m_window, kPictureReadyMessage, 0, 0);
}

LRESULT CALLBACK CVideoRenderer::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CVideoRenderer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_PAINT:
            self->Paint();
            return 0;
        case kPictureReadyMessage:
            self->TakePicture();
            return 0;
        default:
            // Input goes to the message drain, which reports it as its own.
            if (IsVideoInputMessage(message))
                return self->m_drain != nullptr ? SendMessageW(self->m_drain, message, wParam, lParam) : 0;
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}
