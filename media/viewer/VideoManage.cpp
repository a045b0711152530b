/*
 * Implements the application's side of the video library: a manager that creates and releases
 * session facades, and a button helper for each session that asks for one. Calls go down through
 * the facade, which checks and remembers settings, to the library session; pictures pass through
 * InputVideoData, which restarts the decoder when the format changes. Events come back two ways:
 * button clicks reach a hidden window of the button helper and are raised to the session's sinks,
 * while mouse and key notifications go through HandleNotify to the session's window. The manager's
 * two maps link each facade with its library session and must change together.
 */
#include "media/viewer/VideoManage.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <set>

#include "platform/ui/wnd.h"
#include "platform/winmsg.h"
#include "platform/lasting.h"

namespace ViewerMan {
namespace {

std::mutex& MadeLock() {
    static std::mutex lock;
    return lock;
}

// Managers made by CreateVideoManage and not yet released. Callers hold MadeLock while they use
// the set.
std::set<IVideoManage*>& Made() {
    static zplat::Lasting<std::set<IVideoManage*>> made;
    return *made;
}

}  // namespace

IVideoManage* CreateVideoManage() {
    auto* manage = new (std::nothrow) CVideoManage();
    if (manage != nullptr) {
        std::lock_guard<std::mutex> guard(MadeLock());
        Made().insert(manage);
    }
    return manage;
}

bool ReleaseVideoManage(IVideoManage* manage) {
    {
        std::lock_guard<std::mutex> guard(MadeLock());
        // The pointer is only looked up, not followed, so a foreign or null one is refused here.
        // The inner block ends the lock before the delete, so sessions and their windows are not
        // torn down while it is held.
        if (Made().erase(manage) == 0)
            return false;
    }
    delete static_cast<CVideoManage*>(manage);
    return true;
}

// ---- the button helper ----

CVideoButtonHelper::CVideoButtonHelper(CVideoSession* session) : m_session(session) {}

CVideoButtonHelper::~CVideoButtonHelper() {
    if (m_window != nullptr) {
        // Detached first, so that a click message arriving during destruction finds no helper and
        // WindowProc returns 0.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    m_imageCounts.clear();
}

int CVideoButtonHelper::AddButton(int x, int y, HBITMAP bitmap, int imageCount, int placement) {
    if (bitmap == nullptr || imageCount <= 0)
        return 0;
    // The class, the library helper and the click window are set up with the first button, so a
    // session without buttons costs none of them. The window is never shown; it only receives
    // kClickMessage.
    if (m_class == nullptr) {
        m_class = std::make_unique<zplat::CWindowClassUse>(&CVideoButtonHelper::WindowProc,
                                                           L"viewerman video button helper");
        m_library = m_session->Library()->GetButtonHelper();
        m_window = CreateWindowExW(0, m_class->Name().c_str(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
        if (m_window != nullptr)
            SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    if (m_library == nullptr)
        return 0;
    // Translates between the two sets of placement codes: 1 becomes 0, 2 becomes 1, 4 becomes 3,
    // and any other value becomes 2, the bottom edge.
    const int libraryPlacement = placement == 1 ? 0 : placement == 2 ? 1 : placement == 4 ? 3 : 2;
    const int id =
        m_library->AddButton(x, y, bitmap, imageCount, 0, kClickMessage, m_window, libraryPlacement);
    // The map doubles as the list of ids made through this helper. An id in it implies that
    // m_library is set, which is why the methods that look there first use m_library without a
    // null test.
    if (id != 0)
        m_imageCounts[id] = imageCount;
    return id;
}

bool CVideoButtonHelper::RemoveButton(int id) {
    if (m_imageCounts.erase(id) == 0)
        return false;
    m_library->RemoveButton(id);
    return true;
}

int CVideoButtonHelper::GetButtonImage(int id) {
    return m_library == nullptr ? -1 : m_library->GetButtonImage(id);
}

int CVideoButtonHelper::GetButtonImageCount(int id) {
    return m_library == nullptr ? -1 : m_library->GetButtonImageCount(id);
}

bool CVideoButtonHelper::SetButtonImage(int id, int index) {
    auto found = m_imageCounts.find(id);
    // The range is checked here because the library helper stores the index as it comes: with 4
    // pictures, 0 to 3 pass.
    if (found == m_imageCounts.end() || index < 0 || index >= found->second)
        return false;
    m_library->SetButtonImage(id, index);
    return true;
}

bool CVideoButtonHelper::ShowButton(int id, bool show) {
    if (m_imageCounts.count(id) == 0)
        return false;
    m_library->ShowButton(id, show);
    return true;
}

bool CVideoButtonHelper::IsButtonShown(int id) {
    return m_library != nullptr && m_library->IsButtonShown(id) != 0;
}

bool CVideoButtonHelper::EnableButton(int id, bool enable) {
    if (m_imageCounts.count(id) == 0)
        return false;
    m_library->EnableButton(id, enable);
    return true;
}

bool CVideoButtonHelper::IsButtonEnabled(int id) {
    return m_library != nullptr && m_library->IsButtonEnabled(id) != 0;
}

IVideoSession* CVideoButtonHelper::GetSession() {
    return m_session;
}

LRESULT CALLBACK CVideoButtonHelper::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kClickMessage)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    auto* self = reinterpret_cast<CVideoButtonHelper*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // A click counts only if it names this session's library object and a button still in the map,
    // so one for a removed button is dropped.
    if (self == nullptr || wParam != reinterpret_cast<WPARAM>(self->m_session->Library()) ||
        self->m_imageCounts.count(static_cast<int>(lParam)) == 0)
        return 0;
    self->m_session->RaiseClick(static_cast<int>(lParam));
    return 1;
}

// ---- the session facade ----

CVideoSession::CVideoSession(::IVideoSession* library, bool directShow, HWND parent)
    : m_library(library), m_decoder(library->GetSessionEX()), m_directShow(directShow), m_parent(parent) {}

CVideoSession::~CVideoSession() {
    // The order matters: the button helper refers to this session, and the decoder belongs to the
    // library session, so both are finished before the library session is released.
    m_buttons.reset();
    if (m_ready)
        m_decoder->CloseDecoder();
    ReleaseVideoSession(m_library);
}

bool CVideoSession::Register(IVideoSessionSink* sink) {
    return IViewerManObservable<IVideoSessionSink>::Register(sink);
}

void CVideoSession::Unregister(IVideoSessionSink* sink) {
    IViewerManObservable<IVideoSessionSink>::Unregister(sink);
}

bool CVideoSession::SetRect(int left, int top, int right, int bottom) {
    if (right < left || bottom < top)
        return false;
    m_library->SetRect(RECT{left, top, right, bottom});
    return true;
}

bool CVideoSession::SetZoomRect(int left, int top, int right, int bottom) {
    // Repeating the current zoom succeeds without a call to the library.
    if (left == m_zoom.left && top == m_zoom.top && right == m_zoom.right && bottom == m_zoom.bottom)
        return true;
    if (right < left || bottom < top || left < 0 || top < 0 || right > 10000 || bottom > 10000)
        return false;
    // The library takes a size instead of the far corner: 2500,2500,7500,7500 becomes x 2500, y
    // 2500, width 5000, height 5000. After the check above a size is never negative, so the
    // library's special -1 cannot arise.
    if (!m_library->SetZoomRect(left, top, right - left, bottom - top))
        return false;
    // Stored only on success, so the same request can be tried again after a failure.
    m_zoom = RECT{left, top, right, bottom};
    return true;
}

void CVideoSession::SetOverlayTextEx(const wchar_t* text, int position) {
    // Positions 1 to 3 become the library's 0 to 2; anything else, such as 7, becomes 3.
    const int overlay = position >= 1 && position <= 3 ? position - 1 : 3;
    const wchar_t* line = text != nullptr ? text : L"";
    m_library->SetOverlayTextEx(&line, 1, overlay);
}

void CVideoSession::SetOverlayText(const wchar_t* text) {
    m_library->SetOverlayText(text != nullptr ? text : L"");
}

void CVideoSession::SetMirror(bool mirror) {
    m_mirror = mirror;
    m_library->SetMirror(mirror ? 1 : 0);
}

void CVideoSession::SetFlip(bool flip) {
    m_flip = flip;
    m_library->SetFlip(flip ? 1 : 0);
}

void CVideoSession::SetBCHS(int brightness, int contrast, int hue, int saturation) {
    // Out-of-range values are limited, not refused: 200 becomes 127 and -300 becomes -128. The
    // limited values are the ones remembered.
    m_brightness = std::clamp(brightness, -128, 127);
    m_contrast = std::clamp(contrast, -128, 127);
    m_hue = std::clamp(hue, -128, 127);
    m_saturation = std::clamp(saturation, -128, 127);
    m_library->SetBCHS(m_brightness, m_contrast, m_hue, m_saturation);
}

bool CVideoSession::SaveSnapshot(const wchar_t* path, HWND window) {
    // The library takes the path as a std::wstring, which must not be built from null.
    if (path == nullptr)
        return false;
    return m_library->Snapshot(path, window);
}

bool CVideoSession::SetRenderMode(int mode) {
    if (mode < 1 || mode > 3)
        return false;
    // Only noted here. For a DirectShow session InputVideoData sees the difference at the next
    // first piece and reopens the decoder; otherwise the mode waits for a reopening with another
    // cause.
    m_renderMode = mode;
    return true;
}

bool CVideoSession::InputVideoData(const uint8_t* data, int length, uint16_t sequence, uint8_t piece,
                                   int width, int height, int codec) {
    if (piece != 0) {
        // Pieces of a frame must follow without a gap: after piece 2 of sequence 40 only piece 3
        // of 40 is accepted. If 4 comes instead it is refused, and so is the rest of that frame,
        // until a piece 0 starts anew. The sum is an int, so nothing can follow piece 255.
        if (sequence != m_lastSequence || piece != m_lastPiece + 1)
            return false;
    } else if (width > 0 && height > 0) {
        const bool reopen = !m_ready || width != m_width || height != m_height || codec != m_codec ||
                            (m_directShow && m_appliedMode != m_renderMode);
        if (reopen) {
            // Refused before anything changes, so a running decoder and its remembered format stay
            // as they were.
            if (codec < 1 || codec > 10)
                return false;
            m_width = width;
            m_height = height;
            m_codec = codec;
            if (m_ready)
                m_decoder->CloseDecoder();
            m_appliedMode = m_renderMode;
            // Set between closing and opening, because the mode takes effect when the decoder
            // starts.
            m_library->SetVideoMode(m_appliedMode);
            // The application counts codecs from 1, the library from 0. If opening fails, m_ready
            // stays false and the next first piece with a valid size tries again.
            m_ready = m_decoder->OpenDecoder(width, height, codec - 1);
            if (m_ready)
                m_decoder->InputData(data, length, sequence, 0);
        }
    }
    if (!m_ready || !m_decoder->InputData(data, length, sequence, piece))
        return false;
    // Advanced only after the decoder took the piece; a refused one therefore breaks the chain for
    // the pieces behind it.
    m_lastSequence = sequence;
    m_lastPiece = piece;
    return true;
}

IVideoButtonHelper* CVideoSession::GetButtonHelper() {
    // Made on first request and owned by the session, so the returned pointer is valid only as
    // long as the session.
    if (m_buttons == nullptr)
        m_buttons = std::make_unique<CVideoButtonHelper>(this);
    return m_buttons.get();
}

void CVideoSession::RaiseClick(int buttonId) {
    Notify(IClickOperator(this, buttonId));
}

// ---- the manager ----

CVideoManage::~CVideoManage() {
    // ReleaseSession removes the entry it is given, so the loop takes the first one until the map
    // is empty.
    while (!m_byFacade.empty())
        ReleaseSession(m_byFacade.begin()->first);
}

IVideoSession* CVideoManage::Create(bool directShow, HWND parent, const RECT& rect) {
    if (!IsWindow(parent))
        return nullptr;
    ::IVideoSession* library = directShow ? CreateVideoSessionDS() : CreateVideoSessionNoDS();
    if (library == nullptr)
        return nullptr;
    auto* facade = new CVideoSession(library, directShow, parent);
    library->SetParentWindow(parent);
    library->SetRect(rect);
    // Both directions are entered: by facade for ReleaseSession, by library session for
    // HandleNotify.
    m_byFacade[facade] = library;
    m_byLibrary[library] = facade;
    return facade;
}

IVideoSession* CVideoManage::CreateSession(HWND parent, int left, int top, int right, int bottom) {
    return Create(true, parent, RECT{left, top, right, bottom});
}

IVideoSession* CVideoManage::CreateSessionNoDS(HWND parent, int left, int top, int right, int bottom) {
    return Create(false, parent, RECT{left, top, right, bottom});
}

bool CVideoManage::ReleaseSession(IVideoSession* session) {
    auto found = m_byFacade.find(session);
    if (found == m_byFacade.end())
        return false;
    // Both entries go before the delete, so a notification sent while the session's windows are
    // being destroyed no longer finds it in HandleNotify.
    m_byLibrary.erase(found->second);
    m_byFacade.erase(found);
    delete static_cast<CVideoSession*>(session);
    return true;
}

bool CVideoManage::HandleNotify(::IVideoSession* librarySession, const VideoNotifyInfo* info, bool* handled) {
    if (handled != nullptr)
        *handled = false;
    if (librarySession == nullptr || info == nullptr)
        return false;
    auto found = m_byLibrary.find(librarySession);
    // The library pointer is used only once it is found in the map. The record must then name the
    // same session, and below also its current render window, so one from an earlier window is
    // refused.
    if (found == m_byLibrary.end() || info->hdr.idFrom != reinterpret_cast<UINT_PTR>(librarySession))
        return false;
    HWND render = librarySession->GetRenderWindow();
    if (render == nullptr || info->hdr.hwndFrom != render)
        return false;
    HWND parent = found->second->GetWindow();
    const UINT code = info->hdr.code;
    if (code == WM_KEYDOWN || code == WM_KEYUP || code == WM_SYSCOMMAND) {
        // Widened through uint32_t so that a negative value1 does not spread its sign into the
        // upper half of a 64-bit wParam.
        SendMessageW(parent, code, static_cast<WPARAM>(static_cast<uint32_t>(info->value1)), 0);
    } else if (code >= WM_MOUSEMOVE && code <= WM_RBUTTONUP) {
        // The position is relative to the render window, but the parent expects its own client
        // coordinates. With the render window at screen 100,50 and the parent's client area at
        // 80,40, point 10,10 becomes 110,60 and then 30,20. The masks keep the low 16 bits, so -5
        // travels as 0xFFFB and reads back as a signed -5.
        POINT point{info->value1, info->value2};
        ClientToScreen(render, &point);
        ScreenToClient(parent, &point);
        SendMessageW(parent, code, 0, MAKELPARAM(point.x & 0xFFFF, point.y & 0xFFFF));
    } else if (code == WM_MOUSEWHEEL) {
        // The wheel's lParam holds screen coordinates by Windows convention, so it goes on
        // unconverted.
        SendMessageW(parent, code, static_cast<WPARAM>(static_cast<uint32_t>(info->value1)),
                     static_cast<LPARAM>(info->value2));
    }
    // Means that the record came from one of this manager's sessions; it is set even when the code
    // matched no branch and nothing was sent.
    if (handled != nullptr)
        *handled = true;
    return true;
}

}  // namespace ViewerMan
