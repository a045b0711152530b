/*
 * Keeps one render session per camera and lets the rest of the program create, move, show, feed
 * and decorate it by camera number. Three maps move in step: m_sessions from camera to session,
 * m_cameras back again, and m_records with the size, header and motion state read from frames.
 * DrawFrame feeds a session and updates its record, and changes go out to registered sinks through
 * the OnSession methods. Sinks may close sessions while being told, so the loops look each one up
 * again. When a DirectShow setting changes, the sessions are rebuilt in place.
 */
#include "app/model/live/VideoSessionMan.h"

#include <algorithm>

#include "app/core/AppWindows.h"
#include "app/core/FrameTypes.h"
#include "app/util/MonitorUtil.h"
#include "platform/clock.h"
#include "platform/ui/wnd.h"

namespace {

constexpr uint32_t kMotionHoldMs = 60000;
constexpr int kCaptionPosition = 4;
constexpr int kStatusPosition = 3;

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The manager is observable once for each sink type; naming the base picks the listener list of
// this sink.
template <class Sink, auto Method, class... Args>
void Raise(IVideoSessionMan* man, Args... args) {
    man->zelk::IZelkObservable<Sink>::Notify(zelk::COperator<Sink, Method, Args...>(args...));
}

// Nobody sees the pictures then, so nothing is decoded.
bool MainWindowMinimised() {
    IAppWindows* windows = GetAppWindows();
    HWND mainWindow = windows != nullptr ? windows->GetMainWindow() : nullptr;
    CWnd* window = mainWindow != nullptr ? CWnd::FromHandle(mainWindow) : nullptr;
    return window != nullptr && window->IsIconic();
}
}  // namespace

// Centres the picture in rect, shrinking it to fit but not enlarging it; rect must not be empty,
// as its sides are divisors. A 1600x900 picture in 800x600 has ratios 2 and 1.5, so it becomes
// 800x450 with 75 pixels above and below. A 720x576 picture in 1920x1080 keeps its size.
void FitPictureInRect(RECT& rect, int width, int height) {
    const int W = rect.right - rect.left;
    const int H = rect.bottom - rect.top;
    const double rW = static_cast<double>(width) / W;
    const double rH = static_cast<double>(height) / H;
    int w = width;
    int h = height;
    if (width > W && height > H) {
        // The side with the larger ratio sets the scale, so the other side fits as well.
        if (rW >= rH) {
            w = W;
            h = static_cast<int>(height / rW);
        } else {
            w = static_cast<int>(width / rH);
            h = H;
        }
    } else if (width > W) {
        w = W;
        h = static_cast<int>(height / rW);
    } else if (height > H) {
        w = static_cast<int>(width / rH);
        h = H;
    }
    // The same margin comes off both sides, so an odd remainder leaves one pixel more: 720 in 801
    // gives margins of 40 and a width of 721.
    const int dx = (W - w) / 2;
    const int dy = (H - h) / 2;
    rect.left += dx;
    rect.top += dy;
    rect.right -= dx;
    rect.bottom -= dy;
}

// Enlarges the picture, keeping its proportions, until one side reaches the target; nothing
// happens if either side is already that large or has no size. For 352x288 and a 1920x1080 target
// the factors are 5.45 and 3.75, and the smaller gives 1320x1080.
void ScaleUpPicture(int mode, int targetWidth, int targetHeight, int& width, int& height) {
    // Mode 1 replaces the target: 352x288 then has factors 2.05 and 2 and becomes 704x576.
    if (mode == 1) {
        targetWidth = 720;
        targetHeight = 576;
    }
    if (width <= 0 || height <= 0 || width >= targetWidth || height >= targetHeight)
        return;
    const double sW = static_cast<double>(targetWidth) / width;
    const double sH = static_cast<double>(targetHeight) / height;
    if (sW >= sH) {
        width = static_cast<int>(width * sH);
        height = targetHeight;
    } else {
        height = static_cast<int>(height * sW);
        width = targetWidth;
    }
}

CVideoSessionMan::CVideoSessionMan(IModuleConfigMan* moduleConfigMan, IConfigSettingMan* configSettingMan,
                                   IPLaySettingMan* playSettingMan, IPlayModeMan* playModeMan,
                                   ILayoutMan* /*layoutMan: every layout places sessions alike*/,
                                   ITelvaneMan* telvaneMan, IWindowTimerMan* windowTimerMan)
    : m_moduleConfigMan(moduleConfigMan),
      m_configSettingMan(configSettingMan),
      m_playSettingMan(playSettingMan),
      m_playModeMan(playModeMan),
      m_telvaneMan(telvaneMan),
      m_windowTimerMan(windowTimerMan) {
    m_videoManage = ViewerMan::CreateVideoManage();
    m_configSettingMan->zelk::IZelkObservable<IDirectShowSink>::Register(this);
    m_configSettingMan->zelk::IZelkObservable<IDirectShowModeSink>::Register(this);
}

CVideoSessionMan::~CVideoSessionMan() {
    // Unregistering first keeps a settings event from rebuilding sessions while the video manager
    // goes away.
    m_configSettingMan->zelk::IZelkObservable<IDirectShowSink>::Unregister(this);
    m_configSettingMan->zelk::IZelkObservable<IDirectShowModeSink>::Unregister(this);
    ViewerMan::ReleaseVideoManage(m_videoManage);
    if (m_timerId != 0)
        m_windowTimerMan->KillTimer(m_timerId);
}

// This and the methods below it down to OnSessionMotion only forward to their sinks. Those with
// Pre in the name are raised before the change, while the session is still in its old state.
void CVideoSessionMan::OnSessionPreDestroy(uint32_t camera) {
    Raise<ISessionPreDestroySink, &ISessionPreDestroySink::OnSessionPreDestroy>(this, camera);
}
void CVideoSessionMan::OnSessionCreate(uint32_t camera) {
    Raise<ISessionCreateSink, &ISessionCreateSink::OnSessionCreate>(this, camera);
}
void CVideoSessionMan::OnSessionPreHide(uint32_t camera) {
    Raise<ISessionPreHideSink, &ISessionPreHideSink::OnSessionPreHide>(this, camera);
}
void CVideoSessionMan::OnSessionShow(uint32_t camera) {
    Raise<ISessionShowSink, &ISessionShowSink::OnSessionShow>(this, camera);
}
void CVideoSessionMan::OnSessionMove(uint32_t camera) {
    Raise<ISessionMoveSink, &ISessionMoveSink::OnSessionMove>(this, camera);
}
void CVideoSessionMan::OnSessionVideoPart(uint32_t camera) {
    Raise<ISessionVideoPartSink, &ISessionVideoPartSink::OnSessionVideoPart>(this, camera);
}
void CVideoSessionMan::OnSessionPreFull(uint32_t camera) {
    Raise<ISessionPreFullSink, &ISessionPreFullSink::OnSessionPreFull>(this, camera);
}
void CVideoSessionMan::OnSessionPreUnFull(uint32_t camera) {
    Raise<ISessionPreUnFullSink, &ISessionPreUnFullSink::OnSessionPreUnFull>(this, camera);
}
void CVideoSessionMan::OnSessionButtonClick(uint32_t camera, int buttonId) {
    Raise<ISessionButtonClickSink, &ISessionButtonClickSink::OnSessionButtonClick>(this, camera, buttonId);
}
void CVideoSessionMan::OnSessionMediaSize(uint32_t camera) {
    Raise<ISessionMediaSizeSink, &ISessionMediaSizeSink::OnSessionMediaSize>(this, camera);
}
void CVideoSessionMan::OnSessionMotion(uint32_t camera) {
    Raise<ISessionMotionSink, &ISessionMotionSink::OnSessionMotion>(this, camera);
}

// Mode and flags are set here, so new and rebuilt sessions match those ApplyDecodeFlags has
// updated. The result is null when the video manager cannot make a session, and callers test for
// it.
ViewerMan::IVideoSession* CVideoSessionMan::NewRenderSession(HWND parent, const RECT& rect) {
    ViewerMan::IVideoSession* session =
        m_configSettingMan->GetDirectShow()
            ? m_videoManage->CreateSession(parent, rect.left, rect.top, rect.right, rect.bottom)
            : m_videoManage->CreateSessionNoDS(parent, rect.left, rect.top, rect.right, rect.bottom);
    if (session != nullptr) {
        session->SetRenderMode(m_configSettingMan->GetDirectShowMode());
        session->SetDecodeFlags(m_sessionOptions | m_timeShowMode);
    }
    return session;
}

ViewerMan::IVideoSession* CVideoSessionMan::Find(uint32_t camera) {
    auto it = m_sessions.find(camera);
    return it == m_sessions.end() ? nullptr : it->second;
}

ViewerMan::IVideoButtonHelper* CVideoSessionMan::Buttons(uint32_t camera) {
    ViewerMan::IVideoSession* session = Find(camera);
    return session == nullptr ? nullptr : session->GetButtonHelper();
}

// The pointer goes stale when the camera's session is destroyed, so it must not be used after an
// event has been raised.
CVideoSessionMan::SessionRecord* CVideoSessionMan::Record(uint32_t camera) {
    auto it = m_records.find(camera);
    return it == m_records.end() ? nullptr : &it->second;
}

// The preview comes from the video manager's CreateSession whatever GetDirectShow says, and starts
// hidden. Parent and rectangle are kept so OnDirectShowMode can make it again.
void CVideoSessionMan::CreatePreviewSession(HWND parent, const RECT& rect) {
    DestroyPreviewSession();
    m_preview = m_videoManage->CreateSession(parent, rect.left, rect.top, rect.right, rect.bottom);
    if (m_preview == nullptr)
        return;
    m_preview->ShowVideo(false);
    m_previewParent = parent;
    m_previewRect = rect;
}

void CVideoSessionMan::DestroyPreviewSession() {
    if (m_preview == nullptr)
        return;
    m_videoManage->ReleaseSession(m_preview);
    // m_previewRect is left as it is: OnDirectShowMode passes it by reference to
    // CreatePreviewSession, which calls this method before reading it.
    m_preview = nullptr;
    m_previewParent = nullptr;
}

// A camera that has a session keeps it: callers create one only for a camera without.
void CVideoSessionMan::CreateSession(uint32_t camera, HWND parent, const RECT& rect) {
    if (Find(camera) != nullptr)
        return;
    ViewerMan::IVideoSession* session = NewRenderSession(parent, rect);
    if (session == nullptr)
        return;
    // The session starts hidden; ShowSession or the first sized key frame in DrawFrame shows it.
    session->ShowVideo(false);
    m_sessions.emplace(camera, session);
    session->Register(this);
    m_cameras.emplace(session, camera);
    m_records.emplace(camera, SessionRecord{});
}

void CVideoSessionMan::DestroySession(uint32_t camera) {
    ViewerMan::IVideoSession* session = Find(camera);
    if (session == nullptr)
        return;
    // No callback may arrive from a session being released, so it is unregistered first. After the
    // release the pointer serves only as a map key.
    session->Unregister(this);
    m_videoManage->ReleaseSession(session);
    m_cameras.erase(session);
    m_sessions.erase(camera);
    m_records.erase(camera);
}

void CVideoSessionMan::SetCaptionText(uint32_t camera, const std::wstring& text) {
    if (ViewerMan::IVideoSession* session = Find(camera))
        session->SetOverlayTextEx(text.c_str(), kCaptionPosition);
}

void CVideoSessionMan::SetStatusText(uint32_t camera, const std::wstring& text) {
    if (ViewerMan::IVideoSession* session = Find(camera))
        session->SetOverlayTextEx(text.c_str(), kStatusPosition);
}

// Listeners are told after showing but before hiding, so in both cases they find the session
// visible. A call that changes nothing raises no event.
void CVideoSessionMan::ShowSession(uint32_t camera, bool show) {
    ViewerMan::IVideoSession* session = Find(camera);
    if (session == nullptr || session->IsVideoShown() == show)
        return;
    if (show) {
        session->ShowVideo(true);
        OnSessionShow(camera);
    } else {
        OnSessionPreHide(camera);
        session->ShowVideo(false);
    }
}

bool CVideoSessionMan::IsSessionShown(uint32_t camera) {
    ViewerMan::IVideoSession* session = Find(camera);
    return session != nullptr && session->IsVideoShown();
}

void CVideoSessionMan::Invalidate(ViewerMan::IVideoSession* session) {
    if (session->IsVideoShown() && session->GetRenderWindow() != nullptr)
        InvalidateRect(session->GetRenderWindow(), nullptr, TRUE);
}

// Also true when the rectangle is unchanged, but then without a repaint or event; false means no
// session or a refused rectangle.
bool CVideoSessionMan::MoveSession(uint32_t camera, const RECT& rect) {
    ViewerMan::IVideoSession* session = Find(camera);
    if (session == nullptr)
        return false;
    // The picture is stretched over the whole rectangle in every layout and play mode, as the
    // render sessions paint it.
    if (SameRect(session->GetRect(), rect))
        return true;
    if (!session->SetRect(rect.left, rect.top, rect.right, rect.bottom))
        return false;
    Invalidate(session);
    OnSessionMove(camera);
    return true;
}

// Edges run from 0 to 10000 across the picture, which is the scale MapWindowRect divides by;
// without a session the result is empty.
RECT CVideoSessionMan::GetVideoPart(uint32_t camera) {
    ViewerMan::IVideoSession* session = Find(camera);
    if (session == nullptr)
        return RECT{};
    const RECT zoom = session->GetZoomRect();
    // Read as unsigned, so a negative edge counts as huge: -1 becomes 4294967295 and is limited to
    // 10000, not 0.
    auto limit = [](LONG value) {
        const uint32_t v = static_cast<uint32_t>(value);
        return static_cast<LONG>(v > 10000 ? 10000 : v);
    };
    return RECT{limit(zoom.left), limit(zoom.top), limit(zoom.right), limit(zoom.bottom)};
}

bool CVideoSessionMan::SetVideoPart(uint32_t camera, const RECT& part) {
    ViewerMan::IVideoSession* session = Find(camera);
    if (session == nullptr)
        return false;
    if (SameRect(part, GetVideoPart(camera)))
        return true;
    if (!session->SetZoomRect(part.left, part.top, part.right, part.bottom))
        return false;
    Invalidate(session);
    OnSessionVideoPart(camera);
    return true;
}

// The two window getters cross names: this one returns the session's GetRenderWindow, and
// GetRenderWnd returns its GetVideoWindow.
HWND CVideoSessionMan::GetSessionWnd(uint32_t camera) {
    ViewerMan::IVideoSession* session = Find(camera);
    return session == nullptr ? nullptr : session->GetRenderWindow();
}

HWND CVideoSessionMan::GetRenderWnd(uint32_t camera) {
    ViewerMan::IVideoSession* session = Find(camera);
    return session == nullptr ? nullptr : session->GetVideoWindow();
}

RECT CVideoSessionMan::GetSessionRect(uint32_t camera) {
    ViewerMan::IVideoSession* session = Find(camera);
    return session == nullptr ? RECT{} : session->GetRect();
}

// A flip toggles both session flags, because IsMirrored compares them: flip and mirror go from 0,0
// to 1,1, which reads as flipped and not mirrored. ToggleMirror after that gives 1,0, flipped and
// mirrored.
void CVideoSessionMan::ToggleFlip(uint32_t camera) {
    if (ViewerMan::IVideoSession* session = Find(camera)) {
        session->SetFlip(!session->GetFlip());
        session->SetMirror(!session->GetMirror());
    }
}

void CVideoSessionMan::ToggleMirror(uint32_t camera) {
    if (ViewerMan::IVideoSession* session = Find(camera))
        session->SetMirror(!session->GetMirror());
}

bool CVideoSessionMan::IsFlipped(uint32_t camera) {
    ViewerMan::IVideoSession* session = Find(camera);
    return session != nullptr && session->GetFlip();
}

bool CVideoSessionMan::IsMirrored(uint32_t camera) {
    ViewerMan::IVideoSession* session = Find(camera);
    return session != nullptr && (session->GetFlip() != session->GetMirror());
}

void CVideoSessionMan::SetImageAdjust(uint32_t camera, int brightness, int contrast, int hue,
                                      int saturation) {
    if (ViewerMan::IVideoSession* session = Find(camera))
        session->SetBCHS(brightness, contrast, hue, saturation);
}

bool CVideoSessionMan::SaveSnapshot(uint32_t camera, const std::wstring& path, HWND owner) {
    ViewerMan::IVideoSession* session = Find(camera);
    return session != nullptr && session->SaveSnapshot(path.c_str(), owner);
}

// The monitor of the video area (the main window's), or the primary screen without one.
bool CVideoSessionMan::FullRect(uint32_t camera, bool fit, RECT& rect) {
    rect = MonitorRectFromWindow(m_telvaneMan->GetVideoWnd(), MONITOR_DEFAULTTONEAREST);
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        rect = GetPrimaryScreenRect();
    const int W = rect.right - rect.left;
    const int H = rect.bottom - rect.top;
    int w = 0, h = 0;
    GetMediaSize(camera, w, h);
    // Without a known picture size the result is false, but rect already holds the whole monitor,
    // and SetSessionFull uses it.
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0)
        return false;
    if (fit) {
        // Enlarged first, then fitted: in mode 1 the fixed size can be bigger than the monitor,
        // and the second step shrinks it.
        ScaleUpPicture(m_moduleConfigMan->GetVideoFull(), W, H, w, h);
        FitPictureInRect(rect, w, h);
    }
    return true;
}

void CVideoSessionMan::SetSessionFull(uint32_t camera, bool full) {
    ViewerMan::IVideoSession* session = Find(camera);
    if (session == nullptr)
        return;
    if (full) {
        if (session->IsFullScreen())
            return;
        RECT rect{};
        // Only an empty monitor rectangle stops the switch. A camera whose picture size is not
        // known yet goes full over the whole monitor.
        if (!FullRect(camera, !m_configSettingMan->GetSessionModeBit0(), rect) &&
            (rect.right <= rect.left || rect.bottom <= rect.top))
            return;
        OnSessionPreFull(camera);
        session->ShowFullScreen(rect);
    } else if (session->IsFullScreen()) {
        OnSessionPreUnFull(camera);
        session->ToggleFullScreen();
    }
}

// Fits a session that is already full to a changed picture or monitor. Only sizes are compared,
// and true is returned only when a new rectangle was applied.
bool CVideoSessionMan::UpdateSessionFull(uint32_t camera) {
    ViewerMan::IVideoSession* session = Find(camera);
    if (session == nullptr || !session->IsFullScreen() || !session->IsVideoShown())
        return false;
    RECT rect{};
    if (!FullRect(camera, true, rect))
        return false;
    RECT host{};
    GetWindowRect(session->GetVideoWindow(), &host);
    if (host.right - host.left == rect.right - rect.left && host.bottom - host.top == rect.bottom - rect.top)
        return false;
    OnSessionPreFull(camera);
    session->ShowFullScreen(rect);
    return true;
}

bool CVideoSessionMan::IsSessionFull(uint32_t camera) {
    ViewerMan::IVideoSession* session = Find(camera);
    return session != nullptr && session->IsFullScreen();
}

bool CVideoSessionMan::DrawFrame(uint32_t camera, const MediaFrame& frame) {
    // Motion counts even for frames that are not drawn, so it comes before the early returns. Its
    // event may close the session, so the look-up follows.
    SetMotion(camera, frame.motion != 0);
    ViewerMan::IVideoSession* session = Find(camera);
    if (session == nullptr || m_configSettingMan->GetHideVideo())
        return false;
    // A previewFlag of 0 marks a key frame. The others are dropped when the setting of the current
    // play mode asks for key frames alone.
    const bool key = frame.previewFlag == 0;
    if (!key) {
        const int mode = m_playModeMan->GetPlayMode();
        const bool keysOnly = (mode == 1 && m_playSettingMan->GetRTPlayPreview()) ||
                              (mode == 2 && m_playSettingMan->GetPBPlayPreview()) ||
                              (mode == 4 && m_playSettingMan->GetPLPlayPreview());
        if (keysOnly)
            return false;
    }
    if (MainWindowMinimised())
        return false;
    const int width = static_cast<int>(frame.width);
    const int height = static_cast<int>(frame.height);
    const int decoder = ToDecoderType(frame.type, frame.subFlag);
    const int length = static_cast<int>(frame.size);
    const auto group = static_cast<uint16_t>(frame.streamValue);
    if (!session->InputVideoData(frame.data, length, group, frame.previewFlag, width, height, decoder))
        return false;
    if (!key || width == 0 || height == 0)
        return true;
    if (!session->IsVideoShown())
        session->ShowVideo(true);
    // The second data byte exists only in frames of two bytes or more.
    const uint8_t header = frame.data != nullptr && frame.size >= 2 ? frame.data[1] : 0;
    // Bits 0x10 and 0x20 of the second byte: a value of 0x25 clears flag 4 and sets flag 5.
    SetHeaderFlag4(camera, (header & 0x10) != 0);
    SetHeaderFlag5(camera, (header & 0x20) != 0);
    // The size event may let a listener close the session, so session is not used after this.
    SetMediaSize(camera, width, height);
    // The preview decoder gets each key frame once.
    if (m_preview != nullptr && m_preview->GetRenderWindow() == nullptr)
        m_preview->InputVideoData(frame.data, length, group, frame.previewFlag, width, height, decoder);
    return true;
}

// The control id is taken as a session pointer and header as a VideoNotifyInfo; the result is 1
// when the video manager handled the message.
LRESULT CVideoSessionMan::HandleNotify(WPARAM controlId, NMHDR* header, LRESULT* /*result*/) {
    bool handled = false;
    m_videoManage->HandleNotify(reinterpret_cast<::IVideoSession*>(controlId),
                                reinterpret_cast<const VideoNotifyInfo*>(header), &handled);
    return handled ? 1 : 0;
}

bool CVideoSessionMan::GetHeaderFlag4(uint32_t camera) {
    SessionRecord* record = Record(camera);
    return record != nullptr && record->headerFlag4;
}

bool CVideoSessionMan::GetHeaderFlag5(uint32_t camera) {
    SessionRecord* record = Record(camera);
    return record != nullptr && record->headerFlag5;
}

// Gives 0 by 0 without a record, which FullRect takes as an unknown size.
void CVideoSessionMan::GetMediaSize(uint32_t camera, int& width, int& height) {
    SessionRecord* record = Record(camera);
    width = record == nullptr ? 0 : record->width;
    height = record == nullptr ? 0 : record->height;
}

bool CVideoSessionMan::GetMotion(uint32_t camera) {
    SessionRecord* record = Record(camera);
    return record != nullptr && record->motion;
}

// Returns 0 when the camera has no session or button helper, the value CVideoPTZPosMan treats as
// no button.
int CVideoSessionMan::AddButton(uint32_t camera, int x, int y, HBITMAP bitmap, int imageCount, int style) {
    ViewerMan::IVideoButtonHelper* buttons = Buttons(camera);
    return buttons == nullptr ? 0 : buttons->AddButton(x, y, bitmap, imageCount, style);
}

int CVideoSessionMan::AddSessionButton2(uint32_t camera, int x, int y, HBITMAP bitmap, int imageCount) {
    return AddButton(camera, x, y, bitmap, imageCount, 2);
}

int CVideoSessionMan::AddSessionButton3(uint32_t camera, int x, int y, HBITMAP bitmap, int imageCount) {
    return AddButton(camera, x, y, bitmap, imageCount, 3);
}

bool CVideoSessionMan::RemoveSessionButton(uint32_t camera, int buttonId) {
    ViewerMan::IVideoButtonHelper* buttons = Buttons(camera);
    return buttons != nullptr && buttons->RemoveButton(buttonId);
}

bool CVideoSessionMan::ShowSessionButton(uint32_t camera, int buttonId, bool show) {
    ViewerMan::IVideoButtonHelper* buttons = Buttons(camera);
    return buttons != nullptr && buttons->ShowButton(buttonId, show);
}

bool CVideoSessionMan::EnableSessionButton(uint32_t camera, int buttonId, bool enable) {
    ViewerMan::IVideoButtonHelper* buttons = Buttons(camera);
    return buttons != nullptr && buttons->EnableButton(buttonId, enable);
}

bool CVideoSessionMan::SetSessionButtonImage(uint32_t camera, int buttonId, int image) {
    ViewerMan::IVideoButtonHelper* buttons = Buttons(camera);
    return buttons != nullptr && buttons->SetButtonImage(buttonId, image);
}

bool CVideoSessionMan::IsSessionButtonShown(uint32_t camera, int buttonId) {
    ViewerMan::IVideoButtonHelper* buttons = Buttons(camera);
    return buttons != nullptr && buttons->IsButtonShown(buttonId);
}

bool CVideoSessionMan::IsSessionButtonEnabled(uint32_t camera, int buttonId) {
    ViewerMan::IVideoButtonHelper* buttons = Buttons(camera);
    return buttons != nullptr && buttons->IsButtonEnabled(buttonId);
}

int CVideoSessionMan::GetSessionButtonImage(uint32_t camera, int buttonId) {
    ViewerMan::IVideoButtonHelper* buttons = Buttons(camera);
    // -1 matches no picture, whereas 0 would look like the first one, such as kZoom in
    // CVideoPTZPosMan.
    return buttons == nullptr ? -1 : buttons->GetButtonImage(buttonId);
}

int CVideoSessionMan::GetTimeShowMode() {
    return m_timeShowMode;
}

// True only on a change; a repeated value leaves the sessions alone.
bool CVideoSessionMan::SetTimeShowMode(int mode) {
    if (mode == m_timeShowMode)
        return false;
    m_timeShowMode = mode;
    ApplyDecodeFlags();
    return true;
}

int CVideoSessionMan::GetSessionOptions() {
    return m_sessionOptions;
}

bool CVideoSessionMan::SetSessionOptions(int options) {
    if (options == m_sessionOptions)
        return false;
    m_sessionOptions = options;
    ApplyDecodeFlags();
    return true;
}

// Options and time mode share one flag word: options 4 with mode 1 give 5. The preview session is
// not touched, and sessions made later get the same value in NewRenderSession.
void CVideoSessionMan::ApplyDecodeFlags() {
    for (auto& [camera, session] : m_sessions)
        session->SetDecodeFlags(m_sessionOptions | m_timeShowMode);
}

// Elapsed time across the tick's wrap, counted as the motion check always has.
void CVideoSessionMan::CheckMotion() {
    const uint32_t now = GetTickCount();
    // A listener may close sessions: each camera's record is looked up again.
    for (uint32_t camera : SessionCameras()) {
        SessionRecord* record = Record(camera);
        if (record == nullptr || !record->motion)
            continue;
        // Unsigned subtraction survives the tick's wrap: a stamp of 0xFFFFFFF0 and a now of 0x10
        // give 32, and the branch below makes it 31.
        uint32_t elapsed = now - record->motionStamp;
        if (now < record->motionStamp)
            --elapsed;
        if (elapsed >= kMotionHoldMs) {
            // Cleared before the event, so a listener that calls GetMotion sees the new state;
            // record is not used after it.
            record->motion = false;
            record->motionStamp = 0;
            OnSessionMotion(camera);
        }
    }
    // Without a motion flag left to clear the check sleeps until the next motion.
    const bool motion = std::any_of(m_records.begin(), m_records.end(),
                                    [](const auto& entry) { return entry.second.motion; });
    if (!motion && m_timerId != 0) {
        m_windowTimerMan->KillTimer(m_timerId);
        // Must return to 0, because SetMotion starts a timer only then.
        m_timerId = 0;
    }
}

void CVideoSessionMan::SetHeaderFlag4(uint32_t camera, bool flag) {
    if (SessionRecord* record = Record(camera))
        record->headerFlag4 = flag;
}

void CVideoSessionMan::SetHeaderFlag5(uint32_t camera, bool flag) {
    if (SessionRecord* record = Record(camera))
        record->headerFlag5 = flag;
}

// The event is raised only for a real change and after both values are stored, so a listener reads
// the new size.
void CVideoSessionMan::SetMediaSize(uint32_t camera, int width, int height) {
    SessionRecord* record = Record(camera);
    if (record == nullptr || (record->width == width && record->height == height))
        return;
    record->width = width;
    record->height = height;
    OnSessionMediaSize(camera);
}

void CVideoSessionMan::SetMotion(uint32_t camera, bool flag) {
    // Every frame comes through here; most carry no motion and need no look-up.
    if (!flag)
        return;
    SessionRecord* record = Record(camera);
    if (record == nullptr)
        return;
    const bool wasClear = !record->motion;
    record->motion = true;
    // Each motion frame renews the stamp, so the flag clears about a minute after the last one;
    // the event marks only the change from clear to set.
    record->motionStamp = GetTickCount();
    if (m_timerId == 0)
        m_timerId = m_windowTimerMan->SetTimer(this, 1000);
    if (wasClear)
        OnSessionMotion(camera);
}

// Listeners of the events may open or close sessions: the cameras are taken first, and each one is
// looked up again after every event.
void CVideoSessionMan::RecreateSessions() {
    for (uint32_t camera : SessionCameras()) {
        if (Find(camera) == nullptr)
            continue;
        // A listener such as CVideoPTZPosMan takes its buttons off the old session here and adds
        // them to the new one in OnSessionCreate.
        OnSessionPreDestroy(camera);
        auto it = m_sessions.find(camera);
        if (it == m_sessions.end())
            continue;
        ViewerMan::IVideoSession* old = it->second;
        // Parent, rectangle, visibility, mirror and flip are what this method carries over, and
        // they are read before the old session is released. The record stays, so picture size and
        // motion survive.
        HWND parent = old->GetWindow();
        const RECT rect = old->GetRect();
        const bool shown = old->IsVideoShown();
        const bool mirror = old->GetMirror();
        const bool flip = old->GetFlip();
        old->Unregister(this);
        m_cameras.erase(old);
        m_videoManage->ReleaseSession(old);
        ViewerMan::IVideoSession* fresh = NewRenderSession(parent, rect);
        if (fresh != nullptr) {
            // This method raises no event between the look-up and this point, so the iterator is
            // still good.
            it->second = fresh;
            fresh->ShowVideo(shown);
            fresh->SetMirror(mirror);
            fresh->SetFlip(flip);
            fresh->Register(this);
            m_cameras.emplace(fresh, camera);
        } else {
            // A session the factory could not make again leaves its camera without one.
            m_sessions.erase(it);
            m_records.erase(camera);
        }
        // Raised even if no new session could be made; listeners then find none for the camera.
        OnSessionCreate(camera);
    }
}

// A copy of the keys, so that listeners can add or remove sessions while a caller loops over it.
std::vector<uint32_t> CVideoSessionMan::SessionCameras() const {
    std::vector<uint32_t> cameras;
    for (const auto& [camera, session] : m_sessions)
        cameras.push_back(camera);
    return cameras;
}

// The preview is left alone, as its creation does not depend on GetDirectShow.
void CVideoSessionMan::OnDirectShow() {
    RecreateSessions();
}

void CVideoSessionMan::OnDirectShowMode() {
    RecreateSessions();
    if (m_preview != nullptr)
        CreatePreviewSession(m_previewParent, m_previewRect);
}

void CVideoSessionMan::OnWindowTimer(uint32_t timerId) {
    if (timerId == m_timerId)
        CheckMotion();
}

// Maps the session back to its camera; a click from one that is not in the map is dropped.
void CVideoSessionMan::OnVideoClick(ViewerMan::IVideoSession* session, int buttonId) {
    auto it = m_cameras.find(session);
    if (it != m_cameras.end())
        OnSessionButtonClick(it->second, buttonId);
}
