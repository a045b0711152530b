/*
 * Runs the zoom, positioning and back buttons over live camera pictures and turns a dragged
 * rectangle into a camera move. A drag goes from BeginDrag through Track to Finish, which asks the
 * camera for its position. The reply in OnCameraGetPTZPos is combined with the rectangle and sent
 * as a move, and the old position is pushed on the camera's history for the back button. The zoom
 * button opens a dialog through a posted message instead. One action runs at a time, held in
 * m_camera, and StopAction brings it back to rest.
 */
#include "app/model/live/VideoPTZPosMan.h"

#include <algorithm>

#include "app/core/MediaConversions.h"
#include "app/model/live/IVideoPTZKitMan.h"
#include "app/model/live/PTZCaps.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/ui/Screen.h"
#include "app/text/SkinLookup.h"
#include "platform/ui/wnd.h"

namespace {

constexpr uint16_t kPosButtonPicture = 307;
// Must equal the number of values in Image, as both count the pictures of the same strip.
constexpr int kImages = 7;
constexpr UINT WM_APP_ZOOM = WM_APP + 1;
constexpr UINT_PTR kDrawTimer = 101;
constexpr UINT kDrawMs = 10;
constexpr UINT_PTR kReplyTimer = 102;
// With five ticks of 2000 ms, Finish asks at once, the ticks at 2, 4, 6 and 8 seconds ask again
// and the one at 10 gives up.
constexpr UINT kReplyMs = 2000;
// The query is sent again on each reply tick before this one, which gives up.
constexpr int kReplyTicks = 5;
constexpr int kQuery = 1;
constexpr int kMove = 2;

}  // namespace

CVideoPTZPosMan::CVideoPTZPosMan(IPlayModeMan* playModeMan, ITelvaneMan* telvaneMan,
                                 IConfigSettingMan* configSettingMan, ICameraKernelMan* cameraKernelMan,
                                 IServerKernelMan* serverKernelMan, ICameraExInfoMan* cameraExInfoMan,
                                 IOnlineCmdKernelMan* onlineCmdKernelMan, IVideoSessionMan* videoSessionMan,
                                 IVideoPTZKitMan* videoPTZKitMan)
    : CPTZOverlayBase(playModeMan, telvaneMan, configSettingMan, cameraKernelMan, serverKernelMan,
                      cameraExInfoMan, onlineCmdKernelMan, videoSessionMan, videoPTZKitMan),
      m_pen(PS_SOLID, 1, RGB(255, 0, 0)),
      m_window(&Procedure, L"videoptzpos", &s_classRefs, this) {
    m_cameraKernelMan->Register<ICameraGetTypeSink>(this);
    m_cameraExInfoMan->Register<ICameraZCapaInfoSink>(this);
    m_onlineCmdKernelMan->Register<ICameraGetPTZPosSink>(this);
    LoadButtonPicture(kPosButtonPicture, kImages);
}

CVideoPTZPosMan::~CVideoPTZPosMan() {
    StopAction();
    m_onlineCmdKernelMan->Unregister<ICameraGetPTZPosSink>(this);
    m_cameraExInfoMan->Unregister<ICameraZCapaInfoSink>(this);
    m_cameraKernelMan->Unregister<ICameraGetTypeSink>(this);
}

LRESULT CALLBACK CVideoPTZPosMan::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = CHiddenWindow::GetOwner<CVideoPTZPosMan>(window);
    if (self != nullptr) {
        switch (message) {
            case WM_APP_ZOOM:
                self->OnZoomRequest(static_cast<uint32_t>(wParam));
                return 0;
            case WM_MOUSEMOVE:
                // The window sits at the screen origin, so its client points are screen points;
                // signed, for displays left of or above the primary.
                self->Track(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
                return 0;
            case WM_LBUTTONUP:
                self->Finish();
                return 0;
            case WM_TIMER:
                if (wParam == kDrawTimer)
                    self->OnDrawTimer();
                else if (wParam == kReplyTimer)
                    self->OnReplyTimer();
                return 0;
            default:
                break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

CVideoPTZPosMan::Buttons CVideoPTZPosMan::GetButtons(uint32_t camera) const {
    const auto it = m_cameras.find(camera);
    return it == m_cameras.end() ? Buttons{} : it->second.buttons;
}

size_t CVideoPTZPosMan::GetHistorySize(uint32_t camera) const {
    const auto it = m_cameras.find(camera);
    return it == m_cameras.end() ? 0 : it->second.history.size();
}

uint32_t CVideoPTZPosMan::ComputeCaps(uint32_t camera) {
    return GetPTZCaps(camera, m_cameraKernelMan, m_serverKernelMan, m_cameraExInfoMan);
}

// The button's picture is the only record of the toggle. While a reply is awaited it is
// kPositionPending, so no new drag can begin on that camera.
bool CVideoPTZPosMan::IsPositioningOn(uint32_t camera) {
    const auto it = m_cameras.find(camera);
    return IsLive() && it != m_cameras.end() && m_videoSessionMan->IsSessionShown(camera) &&
           it->second.buttons.position != 0 &&
           m_videoSessionMan->GetSessionButtonImage(camera, it->second.buttons.position) == kPositionOn;
}

void CVideoPTZPosMan::AddCamera(uint32_t camera) {
    m_cameras.try_emplace(camera);
    RefreshButtons(camera, false);
}

void CVideoPTZPosMan::RemoveCamera(uint32_t camera) {
    StopIfActing(camera);
    RefreshButtons(camera, true);
    m_cameras.erase(camera);
}

// Brings one button to the wanted state, with id as the record: 0 means it does not exist. An
// existing button is not touched, so a refresh keeps a switched-on positioning button on. If
// adding fails, id stays 0 and the next refresh tries again.
void CVideoPTZPosMan::SetButton(uint32_t camera, int& id, bool wanted, int x, int image) {
    if (wanted && id == 0) {
        const RECT rect = m_videoSessionMan->GetSessionRect(camera);
        const int height = static_cast<int>(rect.bottom - rect.top);
        id = m_videoSessionMan->AddSessionButton3(camera, x, height - m_buttonHeight, m_picture, kImages);
        if (id == 0)
            return;
        m_videoSessionMan->ShowSessionButton(camera, id, true);
        m_videoSessionMan->EnableSessionButton(camera, id, true);
        m_videoSessionMan->SetSessionButtonImage(camera, id, image);
    } else if (!wanted && id != 0) {
        m_videoSessionMan->RemoveSessionButton(camera, id);
        id = 0;
    }
}

// With removing set, both buttons count as unwanted, and UpdateBackButton then drops the back
// button because neither id is left. That call must stay last. The history is kept, so the back
// button can return with the next session.
void CVideoPTZPosMan::RefreshButtons(uint32_t camera, bool removing) {
    const auto it = m_cameras.find(camera);
    if (it == m_cameras.end() || !IsLive())
        return;
    CameraState& state = it->second;
    state.caps = ComputeCaps(camera);
    const bool shown = !removing && m_configSettingMan->GetVideoPTZCtl();
    const bool zoom = shown && (state.caps & kPTZCapsZoom) != 0;
    const bool position = shown && m_onlineCmdKernelMan->IsImageParamType(camera) &&
                          (state.caps & (kPTZCapsPan | kPTZCapsTilt)) != 0;
    SetButton(camera, state.buttons.zoom, zoom, 0, kZoom);
    SetButton(camera, state.buttons.position, position, m_buttonWidth, kPositionOff);
    UpdateBackButton(camera);
}

void CVideoPTZPosMan::UpdateBackButton(uint32_t camera) {
    const auto it = m_cameras.find(camera);
    if (it == m_cameras.end() || !IsLive())
        return;
    CameraState& state = it->second;
    const bool wanted = !state.history.empty() && (state.buttons.zoom != 0 || state.buttons.position != 0);
    SetButton(camera, state.buttons.back, wanted, 2 * m_buttonWidth, kBack);
}

void CVideoPTZPosMan::SetImage(uint32_t camera, int id, int from, int to) {
    // The change happens only from the expected picture, so a positioning button that is off is
    // not switched on by StopAction.
    if (id != 0 && m_videoSessionMan->GetSessionButtonImage(camera, id) == from)
        m_videoSessionMan->SetSessionButtonImage(camera, id, to);
}

bool CVideoPTZPosMan::HoldsCapture() {
    // GetCapture returns null when nothing is captured, so without the first test a missing window
    // would seem to hold it.
    return GetWindow() != nullptr && GetCapture() == GetWindow();
}

void CVideoPTZPosMan::Repaint(uint32_t camera) {
    HWND session = m_videoSessionMan->GetSessionWnd(camera);
    if (session != nullptr)
        InvalidateRect(session, nullptr, TRUE);
}

// Ends the running drag, wait or popup and does little when none runs. For a popup only m_camera
// is cleared; OnZoomRequest then sees kPopupStopped and does no more.
void CVideoPTZPosMan::StopAction() {
    if (HoldsCapture())
        ReleaseCapture();
    if (EndPopup()) {
        m_camera = 0;
        return;
    }
    if (m_camera == 0)
        return;
    if (GetWindow() != nullptr) {
        ::KillTimer(GetWindow(), kDrawTimer);
        ::KillTimer(GetWindow(), kReplyTimer);
    }
    m_waiting = false;
    const auto it = m_cameras.find(m_camera);
    if (it != m_cameras.end()) {
        const Buttons& buttons = it->second.buttons;
        SetImage(m_camera, buttons.zoom, kZoomPending, kZoom);
        // Only a camera with positioning on can start a drag, so the pending picture goes back to
        // on, not off.
        SetImage(m_camera, buttons.position, kPositionPending, kPositionOn);
        SetImage(m_camera, buttons.back, kBackPending, kBack);
    }
    Repaint(m_camera);
    m_replyTicks = 0;
    m_camera = 0;
}

void CVideoPTZPosMan::StopIfActing(uint32_t camera) {
    if (camera != 0 && camera == m_camera)
        StopAction();
}

bool CVideoPTZPosMan::BeginDrag(uint32_t camera, POINT screen) {
    if (!IsPositioningOn(camera))
        return false;
    // A drag or wait of another camera ends here before m_camera is replaced, or its pending
    // pictures would be left behind.
    StopAction();
    m_start = m_current = screen;
    m_camera = camera;
    Repaint(camera);
    SetCapture(GetWindow());
    ::SetTimer(GetWindow(), kDrawTimer, kDrawMs, nullptr);
    return true;
}

// The result tells whether positioning is on, even when no drag runs; Track then only sets the
// cross cursor.
bool CVideoPTZPosMan::TrackDrag(uint32_t camera, POINT screen) {
    if (!IsPositioningOn(camera))
        return false;
    Track(screen);
    return true;
}

// Both arguments are ignored: the drag belongs to m_camera and ends at the last point Track
// stored.
bool CVideoPTZPosMan::FinishDrag(uint32_t, POINT) {
    if (!HoldsCapture())
        return false;
    Finish();
    return true;
}

void CVideoPTZPosMan::Track(POINT screen) {
    SetCursor(LoadCursorW(nullptr, IDC_CROSS));
    if (!HoldsCapture())
        return;
    m_current = screen;
    Repaint(m_camera);
}

void CVideoPTZPosMan::Finish() {
    if (!HoldsCapture() || m_camera == 0)
        return;
    // The draw timer has to stop along with the capture: OnDrawTimer calls StopAction when it
    // finds no capture, and the wait for the reply would be lost.
    ReleaseCapture();
    ::KillTimer(GetWindow(), kDrawTimer);
    // Set before the query, since OnCameraGetPTZPos drops a reply that finds it false.
    m_waiting = true;
    ::SetTimer(GetWindow(), kReplyTimer, kReplyMs, nullptr);
    m_replyTicks = 0;
    m_onlineCmdKernelMan->QueryCommand257(m_camera);
    QueryPosition();
    const auto it = m_cameras.find(m_camera);
    if (it == m_cameras.end())
        return;
    // Pending pictures lock the buttons, as OnSessionButtonClick acts on none of them.
    const Buttons& buttons = it->second.buttons;
    if (buttons.zoom != 0)
        m_videoSessionMan->SetSessionButtonImage(m_camera, buttons.zoom, kZoomPending);
    if (buttons.position != 0)
        m_videoSessionMan->SetSessionButtonImage(m_camera, buttons.position, kPositionPending);
    if (buttons.back != 0)
        m_videoSessionMan->SetSessionButtonImage(m_camera, buttons.back, kBackPending);
}

void CVideoPTZPosMan::QueryPosition() {
    // Only the axes the camera has are asked for. Without one nothing is sent, and the reply timer
    // ends the wait.
    const uint32_t caps = ComputeCaps(m_camera);
    if (caps == 0)
        return;
    PTZPosInfo query;
    query.mask = caps;
    m_onlineCmdKernelMan->PTZPosControl(m_camera, kQuery, &query);
}

// The drag rectangle in the session window's client coordinates, clamped to its client area.
bool CVideoPTZPosMan::DragRect(HWND session, RECT& client, RECT& rect) {
    if (session == nullptr || !IsWindow(session))
        return false;
    GetClientRect(session, &client);
    // The drag may run in any direction. From (500,400) to (300,450) over a client area at
    // (100,100), the corners become (300,400) and (500,450), then (200,300) and (400,350) in
    // client coordinates.
    POINT topLeft{std::min(m_start.x, m_current.x), std::min(m_start.y, m_current.y)};
    POINT bottomRight{std::max(m_start.x, m_current.x), std::max(m_start.y, m_current.y)};
    ScreenToClient(session, &topLeft);
    ScreenToClient(session, &bottomRight);
    rect.left = std::clamp(topLeft.x, client.left, client.right);
    rect.top = std::clamp(topLeft.y, client.top, client.bottom);
    rect.right = std::clamp(bottomRight.x, client.left, client.right);
    rect.bottom = std::clamp(bottomRight.y, client.top, client.bottom);
    return true;
}

void CVideoPTZPosMan::OnDrawTimer() {
    HWND session = m_camera != 0 ? m_videoSessionMan->GetSessionWnd(m_camera) : nullptr;
    RECT client{}, rect{};
    // A capture lost to another window is noticed here, on the next tick, and ends the drag.
    if (!HoldsCapture() || !DragRect(session, client, rect)) {
        StopAction();
        return;
    }
    // The outline is drawn over the picture, outside the window's own painting. Repaint, called
    // for each move, wipes the old one and the next tick draws the new.
    HDC handle = GetDC(session);
    if (handle == nullptr)
        return;
    CDC* dc = CDC::FromHandle(handle);
    CPen* old = dc->SelectObject(&m_pen);
    dc->MoveTo(rect.left, rect.top);
    dc->LineTo(rect.left, rect.bottom);
    dc->LineTo(rect.right, rect.bottom);
    dc->LineTo(rect.right, rect.top);
    dc->LineTo(rect.left, rect.top);
    dc->SelectObject(old);
    ReleaseDC(session, handle);
}

void CVideoPTZPosMan::OnReplyTimer() {
    if (!m_waiting)
        return;
    if (++m_replyTicks < kReplyTicks)
        QueryPosition();
    else
        StopAction();
}

void CVideoPTZPosMan::OnCameraGetPTZPos(uint32_t camera, const PTZPosInfo* position) {
    if (!IsLive() || m_camera == 0 || camera != m_camera || !m_waiting || position == nullptr)
        return;
    RECT client{}, rect{};
    int width = 0, height = 0;
    if (DragRect(m_videoSessionMan->GetSessionWnd(camera), client, rect)) {
        width = static_cast<int>(client.right - client.left);
        height = static_cast<int>(client.bottom - client.top);
    }
    const uint32_t caps = ComputeCaps(camera);
    // The move is worked out from a copy limited to the camera's axes, while the history stores
    // the position as received and OnSessionButtonClick limits it when used.
    PTZPosInfo current = *position;
    current.mask &= caps;
    ClearInvalidPTZPos(current);
    // A window without size (the session is gone) gives no position to aim at.
    if (width > 0 && height > 0) {
        const RECT mapped = m_videoPTZKitMan->MapWindowRect(camera, width, height, rect);
        PTZPosInfo target = m_onlineCmdKernelMan->SetImageParam(
            camera, width, height, static_cast<int>(mapped.left), static_cast<int>(mapped.top),
            static_cast<int>(mapped.right), static_cast<int>(mapped.bottom), &current);
        target.mask &= caps;
        ClearInvalidPTZPos(target);
        CapZoom(camera, target);
        // Only an accepted move enters the history, or a click on back would return to where the
        // camera already is.
        if (target.mask != 0 && m_onlineCmdKernelMan->PTZPosControl(camera, kMove, &target)) {
            const auto it = m_cameras.find(camera);
            if (it != m_cameras.end())
                it->second.history.push_back(*position);
        }
    }
    // StopAction first restores the pending pictures; UpdateBackButton then adds the back button
    // if this was the first move.
    StopAction();
    UpdateBackButton(camera);
}

// An area zoom asks no more than the camera's largest zoom factor (in hundredths); a factor of
// 0 or 1 sets no limit.
void CVideoPTZPosMan::CapZoom(uint32_t camera, PTZPosInfo& target) {
    if ((target.mask & kPTZPosZoom) == 0)
        return;
    // A factor of 30 gives 3000, so a zoom of 4500 becomes 3000. The product is made in 64 bits so
    // a large factor cannot overflow. A negative zoom, compared as unsigned, is above that limit
    // too.
    const uint64_t limit = uint64_t{m_cameraKernelMan->GetCameraTypeEx(camera)} * 100;
    if (limit > 100 && static_cast<uint32_t>(target.zoom) > limit)
        target.zoom = static_cast<int>(std::min<uint64_t>(limit, INT32_MAX));
}

void CVideoPTZPosMan::OnSessionButtonClick(uint32_t camera, int buttonId) {
    const auto it = m_cameras.find(camera);
    if (!IsLive() || it == m_cameras.end() || buttonId == 0)
        return;
    CameraState& state = it->second;
    const int image = m_videoSessionMan->GetSessionButtonImage(camera, buttonId);
    if (buttonId == state.buttons.zoom) {
        if (image != kZoom)
            return;
        StopAction();
        // Posted, not called, so the click handler returns before the dialog runs.
        PostMessageW(GetWindow(), WM_APP_ZOOM, camera, 0);
    } else if (buttonId == state.buttons.position) {
        if (image != kPositionOn && image != kPositionOff)
            return;
        StopAction();
        m_videoSessionMan->SetSessionButtonImage(camera, buttonId,
                                                 image == kPositionOn ? kPositionOff : kPositionOn);
    } else if (buttonId == state.buttons.back && image == kBack && !state.history.empty()) {
        StopAction();
        // After moves from A to B to C the history holds A and B, so the first click goes to B and
        // the second to A. The entry is removed even if no move follows, and going back adds none.
        PTZPosInfo record = state.history.back();
        state.history.pop_back();
        record.mask &= ComputeCaps(camera);
        UpdateBackButton(camera);
        if (record.mask != 0)
            m_onlineCmdKernelMan->PTZPosControl(camera, kMove, &record);
    }
}

void CVideoPTZPosMan::OnZoomRequest(uint32_t camera) {
    // The message was posted, so the session or its button may have changed since the click; the
    // conditions are tested again.
    const auto it = m_cameras.find(camera);
    if (!IsLive() || it == m_cameras.end() || !m_videoSessionMan->IsSessionShown(camera) ||
        it->second.buttons.zoom == 0 ||
        m_videoSessionMan->GetSessionButtonImage(camera, it->second.buttons.zoom) != kZoom)
        return;
    StopAction();
    const HWND session = m_videoSessionMan->GetSessionWnd(camera);
    if (session == nullptr || !IsWindow(session))
        return;
    const RECT client = GetClientRectOnScreen(session);
    PTZPosArea area;
    AppDialogArgs args;
    args.subject = camera;
    args.anchor = POINT{client.left, client.bottom};
    args.owner = session;
    args.zoomArea = &area;
    // Marks the camera as acting, so StopIfActing can end the popup while RunPopup is still
    // running.
    m_camera = camera;
    const INT_PTR result = RunPopup(AppDialog::kOpticalZoom, args);
    // A popup ended by a stop leaves the action to whoever stopped it.
    if (result == kPopupStopped)
        return;
    m_camera = 0;
    StopAction();
    if (result == IDOK && m_onlineCmdKernelMan->PTZPosControl(camera, kMove, &area.to)) {
        // Looked up again, because the camera may have been removed while the dialog was open.
        const auto record = m_cameras.find(camera);
        if (record != m_cameras.end())
            record->second.history.push_back(area.from);
        UpdateBackButton(camera);
    }
}

void CVideoPTZPosMan::OnVideoPTZCtrl() {
    if (!IsLive())
        return;
    StopAction();
    for (uint32_t camera : GetCameraKeys())
        RefreshButtons(camera, false);
}

std::vector<uint32_t> CVideoPTZPosMan::GetCameraKeys() const {
    return CameraKeysOf(m_cameras);
}

void CVideoPTZPosMan::OnCapsChange(uint32_t camera) {
    if (!IsLive() || m_cameras.count(camera) == 0)
        return;
    StopIfActing(camera);
    RefreshButtons(camera, false);
}

void CVideoPTZPosMan::OnCameraGetType(uint32_t camera) {
    OnCapsChange(camera);
}
void CVideoPTZPosMan::OnCameraZCapaInfo(uint32_t camera) {
    OnCapsChange(camera);
}

void CVideoPTZPosMan::OnSessionPreDestroy(uint32_t camera) {
    if (!IsLive())
        return;
    // The refresh below takes the buttons away and resets their ids to 0; OnSessionCreate could
    // not add them again otherwise, as SetButton leaves a nonzero id alone.
    StopIfActing(camera);
    RefreshButtons(camera, true);
}

void CVideoPTZPosMan::OnSessionCreate(uint32_t camera) {
    RefreshButtons(camera, false);
}
