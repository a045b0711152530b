/*
 * Shows decoded pictures by painting them into the session's own window. Start creates the window
 * and the render component and connects the two; from then on a picture-ready message makes the
 * window procedure fetch the newest bitmap and invalidate the window, and the following WM_PAINT
 * draws the zoomed part of it. The session owns one bitmap at a time, which stays until a newer
 * one replaces it, so a repaint needs no new picture.
 */
#include "media/viewer/VideoSessionNoDS.h"

#include <algorithm>

#include "media/viewer/component/PicturePaint.h"
#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"
#include "platform/winmsg.h"

CVideoSessionNoDS::CVideoSessionNoDS()
    : CVideoSessionBase(&CVideoSessionNoDS::WindowProc, L"zelkvideo video nods session"),
      m_background(CreateSolidBrush(RGB(128, 128, 128))) {}

// Shutdown is called here and not left to the base destructor, because virtual calls reach this
// class's overrides only while this part of the object still exists.
CVideoSessionNoDS::~CVideoSessionNoDS() {
    DeleteObject(m_background);
    if (m_bitmap != nullptr)
        DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    Shutdown();
}

// Returns false as soon as the window, the component, its source control or its picture control is
// lacking. Nothing is undone here: what was obtained stays in the members. The other interfaces
// are not checked, so their pointers may be null.
bool CVideoSessionNoDS::Start() {
    if (!PrepareWindow(m_class.Name()))
        return false;
    PaintsWholeWindow(m_window);
    m_target = GetVideoComponentFactory().CreateRenderTarget();
    if (m_target == nullptr)
        return false;
    m_source = QueryVideoInterface<IVideoSourceControl>(m_target, VideoInterface::kSourceControl);
    m_sourceEx = QueryVideoInterface<IVideoSourceControlEx>(m_target, VideoInterface::kSourceControlEx);
    if (m_source == nullptr)
        return false;
    m_target->SetWindow(m_window);
    ApplySourceFormat();
    m_picture = QueryVideoInterface<IVideoPictureControl>(m_target, VideoInterface::kPictureControl);
    if (m_picture == nullptr)
        return false;
    m_snapshot = QueryVideoInterface<IVideoSnapshot>(m_target, VideoInterface::kSnapshot);
    m_view = QueryVideoInterface<IVideoViewControl>(m_target, VideoInterface::kViewControl);
    // There is no separate renderer child, so the session window is itself the render window.
    // ApplyZoom and the buttons below use m_render and must come after this.
    m_render = m_window;
    m_lastSequence = 0;
    m_lastPiece = -1;
    ApplyPictureSettings();
    ApplyViewSettings();
    ApplyZoom();
    m_buttons->CreateWindows(m_render);
    ShowWindow(m_window, m_shown ? SW_SHOW : SW_HIDE);
    return true;
}

// m_target is still null if Start failed at the window. Otherwise the component loses its window
// before it is released.
void CVideoSessionNoDS::ReleaseComponents() {
    if (m_target != nullptr)
        m_target->SetWindow(nullptr);
    ReleaseVideoInterface(m_target);
}

void CVideoSessionNoDS::ApplyZoom() {
    ApplyFullView(SquareZoom(m_zoomX, m_zoomY, m_zoomWidth, m_zoomHeight));
    if (GetRenderWindow() != nullptr)
        InvalidateRect(m_render, nullptr, FALSE);
}

void CVideoSessionNoDS::TakePicture() {
    // A picture announced before the stop finds no component any more and is ignored.
    if (m_target == nullptr)
        return;
    HBITMAP picture = nullptr;
    // A failed or empty fetch keeps the previous picture on screen.
    if (m_target->GetPicture(&picture) != 0 || picture == nullptr)
        return;
    if (m_bitmap != nullptr)
        DeleteObject(m_bitmap);
    // The session now owns this bitmap; it is deleted when the next one arrives or in the
    // destructor.
    m_bitmap = picture;
    if (GetRenderWindow() != nullptr)
        m_around.Invalidate(m_render);
}

void CVideoSessionNoDS::Paint() {
    PAINTSTRUCT paint;
    // BeginPaint also validates the update region, so it runs even without a picture; otherwise
    // WM_PAINT would keep coming.
    HDC dc = BeginPaint(m_window, &paint);
    RECT client{};
    GetClientRect(m_window, &client);
    BITMAP info{};
    bool painted = false;
    if (m_bitmap != nullptr && GetObjectW(m_bitmap, sizeof info, &info) != 0 && info.bmWidth > 0 &&
        info.bmHeight > 0) {
        // The zoom area is in ten-thousandths of the picture. With a width of 1920, x 2500 and
        // width 5000 give sx 480 and sw 960. The part is cut at the picture's edge and is at least
        // one pixel wide and high, so rounding down cannot empty it.
        const ZoomArea zoom = SquareZoom(m_zoomX, m_zoomY, m_zoomWidth, m_zoomHeight);
        const int64_t width = info.bmWidth;
        const int64_t height = info.bmHeight;
        const int sx = static_cast<int>(width * zoom.x / 10000);
        const int sy = static_cast<int>(height * zoom.y / 10000);
        const int sw =
            std::max(1, static_cast<int>(std::min<int64_t>(width * zoom.width / 10000, width - sx)));
        const int sh =
            std::max(1, static_cast<int>(std::min<int64_t>(height * zoom.height / 10000, height - sy)));
        painted = DrawBitmapPart(dc, client, m_bitmap, RECT{sx, sy, sx + sw, sy + sh});
    }
    // Gray covers both cases: no usable bitmap, and a drawing call that reported failure.
    if (!painted)
        FillRect(dc, &client, m_background);
    EndPaint(m_window, &paint);
}

LRESULT CALLBACK CVideoSessionNoDS::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive while the window has no session pointer, as during its creation, get
    // default handling.
    auto* self = reinterpret_cast<CVideoSessionNoDS*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // Once the parent window is gone, every message is swallowed.
    if (!IsWindow(self->m_parent))
        return 0;
    if (message == WM_PAINT) {
        if (IsWindowVisible(hwnd))
            self->Paint();
        return 0;
    }
    if (message == kPictureReadyMessage) {
        self->TakePicture();
        return 0;
    }
    LRESULT result = 0;
    if (self->HandleCommonMessage(message, wParam, lParam, &result))
        return result;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
