/*
 * Puts buttons over each camera's video for pan, tilt and zoom, and turns a rectangle dragged on
 * the picture into a camera move. Refresh decides from a pane's capabilities which buttons exist
 * and show. A drag runs BeginDrag, MoveDrag, EndDrag; then the camera is asked for its position,
 * and OnPositionAnswer computes and sends the move. Drag state is shared by all panes, so one drag
 * exists at a time, and dragCamera_ stays set until its answer comes or is given up. A hidden
 * window receives the timers, the mouse release and the posted requests to open a dialog.
 */
#include "plovix/VideoPTZPosMan.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"
#include "plovix/ControlPicture.h"
#include "plovix/ManFactory.h"
#include "plovix/Plovix.h"
#include "plovix/ServerKernelMan.h"
#include "plovix/VideoModel.h"
#include "plovix/VideoSessionMan.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/onlinecmd/OnlineCmdManage.h"

namespace plovix {

namespace {

constexpr UINT kDrawMs = 10;
constexpr UINT kRampMs = 500;
constexpr uint32_t kVideoPTZPosQuery = 1;
constexpr uint32_t kSet = 2;
// Button kinds: the pad follows the right edge, the other buttons the bottom edge.
constexpr int kRightKind = 2;
constexpr int kBottomKind = 3;
// Posted to the hidden window: open the zoom popup (camera; camera zoom << 16 | slider position).
constexpr UINT kOpenZoom = WM_APP + 1;
// Posted to the hidden window: open the digital-zoom dialog (camera).
constexpr UINT kOpenDigitalZoom = WM_APP + 2;

// The red frame of a drag, drawn by a see-through widget laid over the video.
class CDragFrame final : public QWidget {
public:
    // The video widget is the frame's Qt parent, so it deletes the frame when it goes itself.
    // Mouse events pass through to the video, which would otherwise stop getting them under the
    // frame.
    explicit CDragFrame(QWidget* video) : QWidget(video) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(video->rect());
        show();
        raise();
    }
    // Called as often as every 10 ms, so it repaints only when the rectangle or the size of the
    // video has changed.
    void SetFrame(const QRect& frame) {
        if (frame != frame_ || geometry() != parentWidget()->rect()) {
            setGeometry(parentWidget()->rect());
            frame_ = frame;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(QColor(255, 0, 0), 1));
        painter.drawLine(frame_.left(), frame_.top(), frame_.right(), frame_.top());
        painter.drawLine(frame_.right(), frame_.top(), frame_.right(), frame_.bottom());
        painter.drawLine(frame_.right(), frame_.bottom(), frame_.left(), frame_.bottom());
        painter.drawLine(frame_.left(), frame_.bottom(), frame_.left(), frame_.top());
    }

private:
    QRect frame_;
};

QWidget* VideoWidget(ViewerMan::IVideoSession* session) {
    CWnd* video = session ? CWnd::FromHandle(session->GetVideoWindow()) : nullptr;
    return video ? video->GetWidget() : nullptr;
}

}  // namespace

CViodeoPTZPosMan::CViodeoPTZPosMan(CPlovix& control, IServerKernelMan& kernel, IVideoSessionMan& sessions,
                                   IVideoPlayModeMan& playMode)
    : control_(control),
      kernel_(kernel),
      sessions_(sessions),
      playMode_(playMode),
      movement_(OnlineCommandSender(kernel)),
      window_(&Procedure, L"plovix videoptzposman msg wnd class", &classRefs_, this) {
    // The ramp timer is started with the object, not with a press; OnRampTimer does nothing while
    // no pad movement is under way.
    if (HWND window = window_.GetHandle()) {
        ::SetTimer(window, kRampTimer, kRampMs, nullptr);
    }
    const struct {
        Picture& picture;
        uint16_t id;
    } pictures[] = {{zoom_, 215}, {toggle_, 216}, {back_, 217},  {up_, 219},
                    {down_, 220}, {left_, 221},   {right_, 222}, {centre_, 313}};
    for (const auto& p : pictures) {
        p.picture.bitmap = LoadPictureResource(p.id);
        const SIZE size = GetBitmapSize(p.picture.bitmap);
        p.picture.width = size.cx;
        p.picture.height = size.cy;
    }
}

// Both dialogs run modal loops started from this object, so they are told to close first; their
// Run methods then see alive_ expired and leave the members alone. The session manager is still
// used here and must outlive this object.
CViodeoPTZPosMan::~CViodeoPTZPosMan() {
    CloseZoomDialog();
    CloseDigitalZoomDialog();
    StopDrag(false, false, true);
    delete dragFrame_.data();
    movement_.Stop();
    if (HWND window = window_.GetHandle()) {
        ::KillTimer(window, kRampTimer);
    }
    for (const auto& [camera, pane] : panes_) {
        if (ViewerMan::IVideoSession* session = sessions_.GetSession(camera)) {
            session->Unregister(this);
        }
    }
    for (Picture* p : {&zoom_, &toggle_, &back_, &up_, &down_, &left_, &right_, &centre_}) {
        if (p->bitmap) {
            DeleteObject(p->bitmap);
        }
    }
}

LRESULT CALLBACK CViodeoPTZPosMan::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = CHiddenWindow::GetOwner<CViodeoPTZPosMan>(window);
    if (!self) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_TIMER) {
        if (wParam == kDrawTimer) {
            self->OnDrawTimer();
        } else if (wParam == kAnswerTimer) {
            self->OnAnswerTimer();
        } else if (wParam == kRampTimer) {
            self->OnRampTimer();
        }
    } else if (message == WM_LBUTTONUP) {
        self->OnPadRelease();
    } else if (message == kOpenZoom) {
        self->RunZoomDialog(static_cast<uint32_t>(wParam), LOWORD(lParam), HIWORD(lParam));
    } else if (message == kOpenDigitalZoom) {
        self->RunDigitalZoomDialog(static_cast<uint32_t>(wParam));
    }
    return 0;
}

bool CViodeoPTZPosMan::IsLive() const {
    return playMode_.GetPlayMode() == 1;
}

// Translates the server's capability bits into kPan, kTilt and kZoom, which also serve as the mask
// of a PTZPosition. A capability of 0x500 gives kPan | kZoom.
uint32_t CViodeoPTZPosMan::ReadCaps(uint32_t camera) const {
    const uint32_t capability = kernel_.GetCameraManage()->GetCameraCapability(camera);
    return ((capability & 0x100) ? kPan : 0) | ((capability & 0x200) ? kTilt : 0) |
           ((capability & 0x400) ? kZoom : 0);
}

const CViodeoPTZPosMan::Pane* CViodeoPTZPosMan::FindPane(uint32_t camera) const {
    const auto it = panes_.find(camera);
    return it == panes_.end() ? nullptr : &it->second;
}

bool CViodeoPTZPosMan::SetEnabled(bool on) {
    if (on != enabled_) {
        StopDrag(false, false, true);
        CloseZoomDialog();
        // Must change before the loop, because Refresh reads it: when it is false the pane is
        // treated as having no capabilities, and its zoom, toggle, back and pad buttons are
        // hidden.
        enabled_ = on;
        for (auto& [camera, pane] : panes_) {
            pane.caps = ReadCaps(camera);
            Refresh(camera);
        }
    }
    return true;
}

void CViodeoPTZPosMan::AddCamera(uint32_t camera) {
    ViewerMan::IVideoSession* session = sessions_.GetSession(camera);
    if (session) {
        session->Register(this);
    }
    const auto [it, added] = panes_.try_emplace(camera);
    if (added) {
        it->second.caps = ReadCaps(camera);
    }
    Refresh(camera);
}

void CViodeoPTZPosMan::RemoveCamera(uint32_t camera) {
    if (ViewerMan::IVideoSession* session = sessions_.GetSession(camera)) {
        session->Unregister(this);
    }
    if (camera == dragCamera_) {
        StopDrag(false, false, true);
    }
    if (camera == movement_.GetCamera()) {
        movement_.Stop();
    }
    if (zoomDialog_ && zoomDialog_->GetCamera() == camera) {
        CloseZoomDialog();
    }
    if (digitalZoomDialog_ && digitalZoomDialog_->GetCamera() == camera) {
        CloseDigitalZoomDialog();
    }
    panes_.erase(camera);
}

// Sets the zoom, toggle and back buttons to their first image, which also ends position mode. With
// forget the positions to go back to are dropped too; without it the back button keeps its
// history.
void CViodeoPTZPosMan::Clear(uint32_t camera, bool forget) {
    const auto it = panes_.find(camera);
    if (it == panes_.end()) {
        return;
    }
    if (camera == dragCamera_) {
        StopDrag(false, false, true);
    }
    if (zoomDialog_ && zoomDialog_->GetCamera() == camera) {
        CloseZoomDialog();
    }
    Pane& pane = it->second;
    SetImage(camera, pane.zoom, 0);
    SetImage(camera, pane.toggle, 0);
    SetImage(camera, pane.back, 0);
    if (forget) {
        pane.history.clear();
        Show(camera, pane.back, false);
    }
}

void CViodeoPTZPosMan::ClearCamera(uint32_t camera) {
    Clear(camera, true);
}

void CViodeoPTZPosMan::ResetCamera(uint32_t camera) {
    Clear(camera, false);
}

void CViodeoPTZPosMan::RefreshCamera(uint32_t camera) {
    const auto it = panes_.find(camera);
    if (it != panes_.end()) {
        it->second.caps = ReadCaps(camera);
        Refresh(camera);
    }
}

// An id of 0 means that no button was made. Refresh sees the 0 at its next call and tries again.
int CViodeoPTZPosMan::AddButton(ViewerMan::IVideoButtonHelper* helper, int x, int y, const Picture& picture,
                                int images, int kind) {
    const int id = helper->AddButton(x, y, picture.bitmap, images, kind);
    if (id != 0) {
        helper->EnableButton(id, true);
    }
    return id;
}

void CViodeoPTZPosMan::SetImage(uint32_t camera, Button& button, int image) {
    ViewerMan::IVideoSession* session = sessions_.GetSession(camera);
    if (button.id != 0 && button.image != image && session) {
        session->GetButtonHelper()->SetButtonImage(button.id, image);
    }
    button.image = image;
}

void CViodeoPTZPosMan::Show(uint32_t camera, Button& button, bool shown) {
    ViewerMan::IVideoSession* session = sessions_.GetSession(camera);
    if (button.id != 0 && session) {
        session->GetButtonHelper()->ShowButton(button.id, shown);
    }
    button.shown = button.id != 0 && shown;
}

// Creates missing buttons and shows or hides the others to match the pane's capabilities. Ids
// already set are kept, so it can be called again after each change without adding a button twice.
void CViodeoPTZPosMan::Refresh(uint32_t camera) {
    const auto it = panes_.find(camera);
    ViewerMan::IVideoSession* session = sessions_.GetSession(camera);
    if (it == panes_.end() || !session) {
        return;
    }
    Pane& pane = it->second;
    ViewerMan::IVideoButtonHelper* helper = session->GetButtonHelper();
    const RECT rect = session->GetRect();
    const int right = rect.right - rect.left;
    const int bottom = rect.bottom - rect.top;
    const int padWidth = std::max(up_.width, down_.width);
    if (pane.centre == 0) {
        pane.centre = AddButton(helper, right - right_.width - padWidth, up_.height, centre_, 1, kRightKind);
        helper->ShowButton(pane.centre, true);
    }
    // No capability counts unless the buttons are enabled, the mode is live and the control can
    // move this camera, so a single 0 hides everything below.
    const uint32_t caps = enabled_ && IsLive() && control_.IsPTZCapable(camera) ? pane.caps : 0;
    const bool padMade = pane.left != 0 || pane.up != 0 || pane.right != 0 || pane.down != 0;
    if (pane.zoom.id == 0 && pane.back.id == 0 && !padMade && caps == 0) {
        return;
    }
    const bool zoom = (caps & kZoom) != 0;
    if (zoom && pane.zoom.id == 0) {
        pane.zoom.id = AddButton(helper, 0, bottom - zoom_.height, zoom_, 2, kBottomKind);
        pane.zoom.image = 0;
    } else if (!zoom) {
        SetImage(camera, pane.zoom, 0);
    }
    Show(camera, pane.zoom, zoom);
    const bool toggle =
        (caps & (kPan | kTilt)) != 0 && kernel_.GetOnlineCmdManage()->IsAreaZoomSupported(camera);
    if (toggle && pane.toggle.id == 0) {
        // The zoom strip holds two images, so half its width is the button as shown, and the
        // toggle starts right after it. With strips 48 and 72 wide, the toggle is at x = 24 and
        // back at 24 + 72 / 3 = 48.
        pane.toggle.id = AddButton(helper, zoom_.width / 2, bottom - toggle_.height, toggle_, 3, kBottomKind);
        pane.toggle.image = 0;
    } else if (!toggle) {
        SetImage(camera, pane.toggle, 0);
    }
    Show(camera, pane.toggle, toggle);
    const bool back = (zoom || toggle) && !pane.history.empty();
    // Without the zoom or toggle button the earlier positions are dropped for good; they do not
    // return when the capability does.
    if (!back) {
        pane.history.clear();
    }
    if (pane.back.id == 0) {
        pane.back.id = AddButton(helper, zoom_.width / 2 + toggle_.width / 3, bottom - back_.height, back_, 2,
                                 kBottomKind);
        pane.back.image = 0;
    }
    Show(camera, pane.back, back);
    // The pad is a cross against the right edge. In a picture 640 wide, with left and right 20
    // wide and up and down 30, left starts at 570, up, centre and down at 590 and right at 620.
    const bool pad = (caps & (kPan | kTilt)) != 0;
    if (pad) {
        const int top = up_.height;
        if (pane.up == 0) {
            pane.up = AddButton(helper, right - right_.width - up_.width, 0, up_, 1, kRightKind);
        }
        if (pane.left == 0) {
            pane.left =
                AddButton(helper, right - right_.width - left_.width - padWidth, top, left_, 1, kRightKind);
        }
        if (pane.right == 0) {
            pane.right = AddButton(helper, right - right_.width, top, right_, 1, kRightKind);
        }
        if (pane.down == 0) {
            pane.down = AddButton(helper, right - down_.width - right_.width,
                                  top + std::max(left_.height, right_.height), down_, 1, kRightKind);
        }
    }
    for (int id : {pane.up, pane.left, pane.right, pane.down}) {
        if (id != 0) {
            helper->ShowButton(id, pad);
        }
    }
    pane.padShown = pad;
}

// The toggle's images are 0 for off, 1 for position mode and 2 while a drag waits for its answer,
// so a camera that is still waiting is not in position mode.
bool CViodeoPTZPosMan::IsPositionMode(uint32_t camera) const {
    const Pane* pane = camera != 0 ? FindPane(camera) : nullptr;
    return pane && enabled_ && IsLive() && pane->toggle.id != 0 && pane->toggle.shown &&
           pane->toggle.image == 1;
}

// Gives 0 while the answer is awaited, although dragCamera_ is still set then.
uint32_t CViodeoPTZPosMan::GetDragCamera() const {
    return drawing_ ? dragCamera_ : 0;
}

void CViodeoPTZPosMan::BeginDrag(uint32_t camera, POINT screen) {
    StopDrag(false, false, true);
    ViewerMan::IVideoSession* session = sessions_.GetSession(camera);
    HWND video = session ? session->GetVideoWindow() : nullptr;
    RECT client{};
    if (camera == 0 || !video || !::GetClientRect(video, &client) || client.right <= 0 ||
        client.bottom <= 0) {
        return;
    }
    ::ScreenToClient(video, &screen);
    dragCamera_ = camera;
    // Corners are kept as fractions of the client area, so the rectangle follows a change in the
    // video's size: x = 160 in a width of 640 is 0.25, which is drawn at 200 when the width
    // becomes 800.
    x0_ = x1_ = static_cast<double>(screen.x) / client.right;
    y0_ = y1_ = static_cast<double>(screen.y) / client.bottom;
    moves_.Begin();
    drawing_ = true;
    ::SetTimer(GetWindow(), kDrawTimer, kDrawMs, nullptr);
}

void CViodeoPTZPosMan::MoveDrag(POINT screen) {
    ViewerMan::IVideoSession* session = dragCamera_ ? sessions_.GetSession(dragCamera_) : nullptr;
    HWND video = session ? session->GetVideoWindow() : nullptr;
    RECT client{};
    if (!drawing_ || !video || !::GetClientRect(video, &client) || client.right <= 0 || client.bottom <= 0 ||
        !moves_.Take()) {
        return;
    }
    ::ScreenToClient(video, &screen);
    x1_ = static_cast<double>(screen.x) / client.right;
    y1_ = static_cast<double>(screen.y) / client.bottom;
    InvalidateVideo(dragCamera_);
}

// Turns the finished drag into a position query. If the client area cannot be read, the corner
// from the last move stands.
void CViodeoPTZPosMan::EndDrag(POINT screen) {
    ViewerMan::IVideoSession* session = dragCamera_ ? sessions_.GetSession(dragCamera_) : nullptr;
    HWND video = session ? session->GetVideoWindow() : nullptr;
    RECT client{};
    if (!drawing_ || !video) {
        return;
    }
    if (::GetClientRect(video, &client) && client.right > 0 && client.bottom > 0) {
        ::ScreenToClient(video, &screen);
        x1_ = static_cast<double>(screen.x) / client.right;
        y1_ = static_cast<double>(screen.y) / client.bottom;
    }
    // Must come before the answer timer and queries_ are started, since StopDrag ends both.
    // dragCamera_ is kept, as the answer is matched against it.
    StopDrag(true, true, false);
    InvalidateVideo(dragCamera_);
    QueryPosition();
    kernel_.GetOnlineCmdManage()->Command257(dragCamera_);
    ::SetTimer(GetWindow(), kAnswerTimer, CPositionQueryWait::kIntervalMs, nullptr);
    queries_.Start();
}

void CViodeoPTZPosMan::QueryPosition() {
    const Pane* pane = FindPane(dragCamera_);
    ServerMan::PTZPosition query;
    query.mask = pane ? pane->caps : 0;
    kernel_.GetOnlineCmdManage()->PTZPosControl(dragCamera_, kVideoPTZPosQuery, &query);
}

// With restore the buttons get their usual images back or, if busy, the waiting ones; clear also
// forgets the camera. Callers that pass clear as false still need dragCamera_ for the query or the
// answer.
void CViodeoPTZPosMan::StopDrag(bool restore, bool busy, bool clear) {
    if (dragCamera_ == 0) {
        return;
    }
    const auto it = panes_.find(dragCamera_);
    if (restore && it != panes_.end()) {
        Pane& pane = it->second;
        SetImage(dragCamera_, pane.zoom, busy ? 1 : 0);
        // The end of the wait takes the toggle from 2 to 1, so position mode stays on for the next
        // drag; 0 and 1 are left as they are.
        SetImage(dragCamera_, pane.toggle, busy ? 2 : (pane.toggle.image == 2 ? 1 : pane.toggle.image));
        SetImage(dragCamera_, pane.back, busy ? 1 : 0);
    }
    if (HWND window = GetWindow()) {
        ::KillTimer(window, kDrawTimer);
        ::KillTimer(window, kAnswerTimer);
    }
    if (drawing_) {
        // Must be false before InvalidateVideo, which then deletes the frame instead of drawing
        // it.
        drawing_ = false;
        InvalidateVideo(dragCamera_);
    }
    queries_.Stop();
    if (clear) {
        dragCamera_ = 0;
    }
}

// The drag may run in any direction and end outside the video, so the corners are ordered and
// clamped. At width 640, x0_ = 0.75 and x1_ = -0.25 give 480 and -160, hence left 0 and right 480.
RECT CViodeoPTZPosMan::DragRect(int width, int height) const {
    const int ax = static_cast<int>(width * x0_);
    const int ay = static_cast<int>(height * y0_);
    const int bx = static_cast<int>(width * x1_);
    const int by = static_cast<int>(height * y1_);
    return RECT{std::clamp(std::min(ax, bx), 0, width), std::clamp(std::min(ay, by), 0, height),
                std::clamp(std::max(ax, bx), 0, width), std::clamp(std::max(ay, by), 0, height)};
}

// Brings the frame widget in line with the drag state: it is deleted when this camera is not being
// drawn on, and made anew when the session's video widget is a different one.
void CViodeoPTZPosMan::InvalidateVideo(uint32_t camera) {
    ViewerMan::IVideoSession* session = camera ? sessions_.GetSession(camera) : nullptr;
    QWidget* video = VideoWidget(session);
    if (!video || !drawing_ || camera != dragCamera_) {
        delete dragFrame_.data();
        return;
    }
    if (!dragFrame_ || dragFrame_->parentWidget() != video) {
        delete dragFrame_.data();
        dragFrame_ = new CDragFrame(video);
    }
    const RECT r = DragRect(video->width(), video->height());
    static_cast<CDragFrame*>(dragFrame_.data())
        ->SetFrame(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
}

void CViodeoPTZPosMan::OnDrawTimer() {
    // The mouse capture stands for the held button: once it is gone, or the camera has left
    // position mode, the drag is dropped without a query.
    if (!::GetCapture() || !IsPositionMode(dragCamera_)) {
        const uint32_t camera = dragCamera_;
        StopDrag(false, false, true);
        InvalidateVideo(camera);
        return;
    }
    InvalidateVideo(dragCamera_);
}

// Runs at each interval of the wait: while queries_.Tick() is true the question is sent again,
// after that the drag is given up and the buttons get their usual images back.
void CViodeoPTZPosMan::OnAnswerTimer() {
    const Pane* pane = FindPane(dragCamera_);
    if (pane && pane->caps != 0 && queries_.Tick()) {
        QueryPosition();
        return;
    }
    StopDrag(true, false, true);
}

void CViodeoPTZPosMan::OnPositionAnswer(uint32_t camera, const ServerMan::PTZPosition& position) {
    // Takes only the answer to a finished drag. Once one has been used or the wait given up,
    // dragCamera_ is 0 and later answers are ignored.
    if (camera == 0 || camera != dragCamera_ || drawing_) {
        return;
    }
    if (HWND window = GetWindow()) {
        ::KillTimer(window, kAnswerTimer);
    }
    // The corners x0_ to y1_ survive this and are still used by DragRect below; dragCamera_ is
    // cleared only at the end.
    StopDrag(true, false, false);
    ViewerMan::IVideoSession* session = sessions_.GetSession(camera);
    const auto it = panes_.find(camera);
    if (session && it != panes_.end()) {
        const RECT area = session->GetRect();
        const int width = area.right - area.left;
        const int height = area.bottom - area.top;
        const RECT rect = control_.MapPTZPosRect(camera, width, height, DragRect(width, height));
        // Goes in holding the current position and comes back holding the wanted one, with changes
        // naming the axes to move.
        ServerMan::AreaZoomPosition target;
        target.pan = static_cast<int32_t>(position.pan);
        target.tilt = static_cast<int32_t>(position.tilt);
        target.zoom = static_cast<int32_t>(position.zoom);
        ServerMan::IOnlineCmdManageEx* online = kernel_.GetOnlineCmdManage();
        if (online->PTZAreaZoom(camera, width, height, rect.left, rect.top, rect.right, rect.bottom,
                                &target)) {
            // The camera's type parameter times 100 is the highest zoom: 20 gives 2000, and a
            // target of 2500 is cut to that. A parameter of 1 or less sets no limit.
            const int32_t most =
                static_cast<int32_t>(kernel_.GetCameraManage()->GetCameraTypeParam(camera)) * 100;
            if ((target.changes & ServerMan::kAreaZoomZoom) != 0 && most > 100 && target.zoom > most) {
                target.zoom = most;
            }
            ServerMan::PTZPosition move;
            move.mask = static_cast<uint32_t>(target.changes);
            move.pan = static_cast<uint32_t>(target.pan);
            move.tilt = static_cast<uint32_t>(target.tilt);
            move.zoom = static_cast<uint32_t>(target.zoom);
            if (online->PTZPosControl(camera, kSet, &move)) {
                // The position before the move is kept, and only if the move was accepted, so back
                // returns to where the camera was.
                it->second.history.push_back(position);
                Show(camera, it->second.back, true);
            }
        }
    }
    dragCamera_ = 0;
}

void CViodeoPTZPosMan::OnVideoClick(ViewerMan::IVideoSession* session, int buttonId) {
    OnOverlayButton(sessions_.GetSessionCamera(session), buttonId);
}

void CViodeoPTZPosMan::OnOverlayButton(uint32_t camera, int button) {
    const auto it = panes_.find(camera);
    // Ids of buttons not yet made are 0, so leaving early for button 0 keeps them from matching
    // below.
    if (it == panes_.end() || button == 0) {
        return;
    }
    Pane& pane = it->second;
    const struct {
        int id;
        int command;
    } pad[] = {{pane.left, 4}, {pane.up, 2}, {pane.right, 5}, {pane.down, 7}};
    for (const auto& p : pad) {
        if (p.id == button) {
            // The hidden window takes the mouse capture so that the release reaches OnPadRelease
            // wherever the pointer is. Restarting the timer gives the first speed step a full 500
            // ms.
            movement_.Start(camera, control_.AdjustPTZDirection(camera, p.command), control_.GetPanSpeed(),
                            control_.GetTiltSpeed());
            ::KillTimer(GetWindow(), kRampTimer);
            ::SetTimer(GetWindow(), kRampTimer, kRampMs, nullptr);
            ::SetCapture(GetWindow());
            return;
        }
    }
    // The dialogs are requested by a posted message, so this call returns before a modal loop
    // begins.
    if (button == pane.zoom.id && pane.zoom.shown && pane.zoom.image == 0) {
        ::PostMessageW(GetWindow(), kOpenZoom, camera, 0);
    } else if (button == pane.centre) {
        ::PostMessageW(GetWindow(), kOpenDigitalZoom, camera, 0);
    } else if (button == pane.toggle.id && pane.toggle.shown && pane.toggle.image != 2) {
        SetImage(camera, pane.toggle, pane.toggle.image == 0 ? 1 : 0);
    } else if (button == pane.back.id && pane.back.shown && pane.back.image == 0) {
        if (!pane.history.empty()) {
            // The newest position is taken first, so repeated clicks walk back through the moves:
            // with A and then B stored, the first click returns to B and the second to A.
            const ServerMan::PTZPosition previous = pane.history.back();
            pane.history.pop_back();
            kernel_.GetOnlineCmdManage()->PTZPosControl(camera, kSet, &previous);
        }
        if (pane.history.empty()) {
            Show(camera, pane.back, false);
        }
    }
}

void CViodeoPTZPosMan::OnRampTimer() {
    if (movement_.GetCommand() == 0) {
        return;
    }
    // If the capture is lost without a button release, this is what keeps the camera from moving
    // on.
    if (::GetCapture() != GetWindow()) {
        movement_.Stop();
        return;
    }
    if (movement_.Ramp(control_.GetPanSpeed(), control_.GetTiltSpeed())) {
        ::KillTimer(GetWindow(), kRampTimer);
        ::SetTimer(GetWindow(), kRampTimer, kRampMs, nullptr);
    }
}

void CViodeoPTZPosMan::OnPadRelease() {
    if (::GetCapture() == GetWindow()) {
        ::ReleaseCapture();
        movement_.Stop();
    }
}

void CViodeoPTZPosMan::OnCapabilityChange(uint32_t camera) {
    const auto it = panes_.find(camera);
    if (it == panes_.end()) {
        return;
    }
    it->second.caps = ReadCaps(camera);
    Refresh(camera);
    // Refresh has just updated shown, so a camera that lost the capability also loses its drag
    // here and its popup below.
    if (camera == dragCamera_ && !it->second.toggle.shown) {
        StopDrag(true, false, true);
    }
    if (zoomDialog_ && zoomDialog_->GetCamera() == camera && !it->second.zoom.shown) {
        CloseZoomDialog();
    }
}

void CViodeoPTZPosMan::CloseZoomDialog() {
    if (zoomDialog_) {
        zoomDialog_->Close();
    }
}

void CViodeoPTZPosMan::CloseDigitalZoomDialog() {
    if (digitalZoomDialog_) {
        digitalZoomDialog_->Close();
    }
}

void CViodeoPTZPosMan::RunDigitalZoomDialog(uint32_t camera) {
    CloseDigitalZoomDialog();
    ViewerMan::IVideoSession* session = sessions_.GetSession(camera);
    HWND video = session ? session->GetVideoWindow() : nullptr;
    if (!video || !::IsWindow(video)) {
        return;
    }
    // The dialog's top-right corner at the pad's left edge, below the up button.
    RECT client{};
    ::GetClientRect(video, &client);
    POINT anchor{client.right - right_.width, up_.height};
    ::ClientToScreen(video, &anchor);
    CDlgDigitalZoom dialog(control_, camera, anchor, CWnd::FromHandle(video));
    digitalZoomDialog_ = &dialog;
    // The dialog is a local object, so the member may point to it only while DoModal runs and is
    // reset right after. If this object was destroyed during the loop, alive has expired and no
    // member may be touched.
    const std::weak_ptr<int> alive = alive_;
    dialog.DoModal();
    if (!alive.expired()) {
        digitalZoomDialog_ = nullptr;
    }
}

// A dialog's place is worked out when it opens, so it is closed and opened again by message
// instead of being moved. The zoom popup carries its two values over, each cut to 16 bits: camera
// zoom 300 and slider 500 travel as 300 * 65536 + 500.
void CViodeoPTZPosMan::MoveDialogs(uint32_t camera) {
    if (digitalZoomDialog_ && digitalZoomDialog_->GetCamera() == camera) {
        CloseDigitalZoomDialog();
        ::PostMessageW(GetWindow(), kOpenDigitalZoom, camera, 0);
    }
    if (!zoomDialog_ || zoomDialog_->GetCamera() != camera) {
        return;
    }
    const int slider = zoomDialog_->GetChosenZoom();
    const int cameraZoom = zoomDialog_->GetCameraZoom();
    CloseZoomDialog();
    const Pane* pane = FindPane(camera);
    if (pane && pane->zoom.shown && pane->zoom.image == 0) {
        ::PostMessageW(GetWindow(), kOpenZoom, camera,
                       static_cast<LPARAM>((static_cast<uint32_t>(cameraZoom & 0xFFFF) << 16) |
                                           static_cast<uint32_t>(slider & 0xFFFF)));
    }
}

void CViodeoPTZPosMan::RunZoomDialog(uint32_t camera, int slider, int cameraZoom) {
    CloseZoomDialog();
    const auto it = panes_.find(camera);
    ViewerMan::IVideoSession* session = sessions_.GetSession(camera);
    HWND video = session ? session->GetVideoWindow() : nullptr;
    if (it == panes_.end() || !it->second.zoom.shown || it->second.zoom.image != 0 || !video ||
        !::IsWindow(video)) {
        return;
    }
    RECT client{};
    ::GetClientRect(video, &client);
    POINT corner{client.left, client.bottom - zoom_.height};
    ::ClientToScreen(video, &corner);
    CDlgZoom dialog(camera, corner.x, corner.y, kernel_, slider, cameraZoom, CWnd::FromHandle(video));
    zoomDialog_ = &dialog;
    const std::weak_ptr<int> alive = alive_;
    const INT_PTR result = dialog.DoModal();
    if (alive.expired()) {
        return;
    }
    zoomDialog_ = nullptr;
    // The pane may have gone while the popup was open.
    const auto after = panes_.find(camera);
    // A chosen zoom equal to the camera's would move nothing, so no command is sent and no
    // position is stored for it.
    if (result != IDOK || after == panes_.end() || !after->second.zoom.shown ||
        after->second.zoom.image != 0 || dialog.GetChosenZoom() == dialog.GetCameraZoom()) {
        return;
    }
    ServerMan::PTZPosition move;
    move.mask = kZoom;
    move.zoom = static_cast<uint32_t>(dialog.GetChosenZoom());
    if (kernel_.GetOnlineCmdManage()->PTZPosControl(camera, kSet, &move)) {
        // The popup changes zoom alone, so the stored position carries only kZoom and going back
        // leaves pan and tilt where they are.
        ServerMan::PTZPosition previous;
        previous.mask = kZoom;
        previous.zoom = static_cast<uint32_t>(dialog.GetCameraZoom());
        after->second.history.push_back(previous);
        Show(camera, after->second.back, true);
    }
}

IVideoPTZPosMan* CreateVideoPTZPosMan(CPlovix& control, IServerKernelMan& kernel, IVideoSessionMan& sessions,
                                      IVideoPlayModeMan& playMode) {
    return NewMan<CViodeoPTZPosMan>(control, kernel, sessions, playMode);
}

int ReleaseVideoPTZPosMan(IVideoPTZPosMan* man) {
    return DeleteMan<CViodeoPTZPosMan>(man);
}

}  // namespace plovix
