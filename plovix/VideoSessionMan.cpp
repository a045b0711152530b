/*
 * Keeps the link between cameras and their video sessions in both directions, together with two
 * sizes per camera. Creating and registering are separate steps: CreateSession makes a session
 * through the viewer's factory and AddSession enters it in the maps, while RemoveSession and
 * DestroySession undo these separately. One shared cursor, walk_, serves GetFirstSession and
 * GetNextSession, so only one walk can run at a time. SetVideoSize turns size changes into control
 * events and quality refreshes.
 */
#include "plovix/VideoSessionMan.h"

#include "media/viewer/IVideoManage.h"
#include "plovix/ManFactory.h"
#include "plovix/Plovix.h"
#include "plovix/PlovixMan.h"
#include "serverman/camera/CameraManage.h"

namespace plovix {

// The cursor starts at the end, so GetNextSession returns null until GetFirstSession has begun a
// walk.
CVideoSessionMan::CVideoSessionMan(CPlovix& control)
    : control_(control), manage_(ViewerMan::CreateVideoManage()), walk_(cameras_.end()) {}

CVideoSessionMan::~CVideoSessionMan() {
    // The factory releases the sessions it made.
    ViewerMan::ReleaseVideoManage(manage_);
}

bool CVideoSessionMan::AddSession(uint32_t camera, ViewerMan::IVideoSession* session) {
    // A camera already registered keeps its first session; the new pointer is not stored, yet the
    // result is still true.
    if (sessions_.emplace(camera, session).second) {
        cameras_.emplace(session, camera);
        // The zero size is entered now so that SetVideoSize finds an entry and reports the first
        // real size as the start of media.
        sizes_.emplace(camera, Size{0, 0});
        stored_.emplace(camera, Size{0, 0});
    }
    return true;
}

bool CVideoSessionMan::RemoveSession(uint32_t camera) {
    auto found = sessions_.find(camera);
    if (found == sessions_.end()) {
        return false;
    }
    // Erasing the entry under the cursor would leave walk_ invalid, so it is moved off first.
    if (walk_ != cameras_.end() && walk_->first == found->second) {
        ++walk_;
    }
    // Only the bookkeeping goes; the session itself lives on until DestroySession or the release
    // of the factory.
    cameras_.erase(found->second);
    sessions_.erase(found);
    sizes_.erase(camera);
    stored_.erase(camera);
    return true;
}

bool CVideoSessionMan::ResetSession(uint32_t camera) {
    ViewerMan::IVideoSession* session = GetSession(camera);
    if (!session) {
        return false;
    }
    session->ShowVideo(false);
    // Back to zero, so the next real size fires the start event again. If the size was not zero
    // already, this call itself reports a size change to 0 by 0.
    SetVideoSize(camera, 0, 0);
    SetStoredSize(camera, 0, 0);
    return true;
}

bool CVideoSessionMan::RecreateSession(uint32_t camera) {
    auto found = sessions_.find(camera);
    if (found == sessions_.end()) {
        return false;
    }
    ViewerMan::IVideoSession* old = found->second;
    // Place, parent and picture settings are read now because the old session is gone after
    // DestroySession.
    const RECT rect = old->GetRect();
    const HWND parent = ::GetParent(old->GetWindow());
    const int brightness = old->GetBrightness();
    const int contrast = old->GetContrast();
    const int hue = old->GetHue();
    const int saturation = old->GetSaturation();
    // The old pointer leaves the map before it is destroyed, so GetSessionCamera answers 0 for it
    // from here on.
    cameras_.erase(old);
    // Any walk in progress ends here: the cursor may have stood on the erased entry.
    walk_ = cameras_.end();
    DestroySession(old);
    ViewerMan::IVideoSession* session = CreateSession(parent, rect.left, rect.top, rect.right, rect.bottom);
    // The camera keeps its entry and both of its sizes; only the session pointer is replaced. The
    // new session stays hidden until someone shows it.
    found->second = session;
    cameras_.emplace(session, camera);
    session->ShowVideo(false);
    session->SetBCHS(brightness, contrast, hue, saturation);
    return true;
}

uint32_t CVideoSessionMan::GetSessionCamera(ViewerMan::IVideoSession* session) const {
    auto found = cameras_.find(session);
    return found != cameras_.end() ? found->second : 0;
}

ViewerMan::IVideoSession* CVideoSessionMan::GetSession(uint32_t camera) const {
    auto found = sessions_.find(camera);
    return found != sessions_.end() ? found->second : nullptr;
}

ViewerMan::IVideoSession* CVideoSessionMan::GetFirstSession() {
    walk_ = cameras_.begin();
    return walk_ != cameras_.end() ? walk_->first : nullptr;
}

ViewerMan::IVideoSession* CVideoSessionMan::GetNextSession() {
    if (walk_ == cameras_.end()) {
        return nullptr;
    }
    ++walk_;
    return walk_ != cameras_.end() ? walk_->first : nullptr;
}

CVideoSessionMan::Size CVideoSessionMan::GetVideoSize(uint32_t camera) const {
    auto found = sizes_.find(camera);
    return found != sizes_.end() ? found->second : Size{0, 0};
}

void CVideoSessionMan::SetVideoSize(uint32_t camera, int32_t width, int32_t height) {
    const Size size{width, height};
    auto [entry, added] = sizes_.emplace(camera, size);
    const Size old = entry->second;
    // A camera without an entry just gets its size stored, with no events. An unchanged size is
    // silent as well.
    if (added || old == size) {
        return;
    }
    // Stored before the events fire, so a handler that asks for the size gets the new one.
    entry->second = size;
    // Going from 0 by 0 to 640 by 480 fires the start event and then the size event; going on to
    // 1280 by 720 fires only the size event.
    if (old == Size{0, 0}) {
        control_.Events().Fire_EventStartReceiveMediaData(static_cast<LONG>(camera));
    }
    // Without a manager the quality refresh is left out, but the size event below still fires.
    if (IPlovixMan* man = control_.Man()) {
        ServerMan::ICameraManageEx* cameras = man->GetServerKernelMan()->GetCameraManage();
        const int mode = man->GetVideoPlayModeMan()->GetPlayMode();
        if (mode == 1) {
            cameras->RefreshQuality(camera);
        } else if (mode == 2) {
            cameras->RefreshRecordQuality(camera);
        }
    }
    control_.Events().Fire_EventVideoSizeChange(static_cast<LONG>(camera), width, height);
}

bool CVideoSessionMan::SetDirectShow(bool on) {
    if (on != directShow_) {
        directShow_ = true;
    }
    return false;
}

ViewerMan::IVideoSession* CVideoSessionMan::CreateSession(HWND parent, int left, int top, int right,
                                                          int bottom) {
    return directShow_ ? manage_->CreateSession(parent, left, top, right, bottom)
                       : manage_->CreateSessionNoDS(parent, left, top, right, bottom);
}

// The maps are not touched, so a registered session must also be taken out with RemoveSession, or
// GetSession would keep returning the released pointer.
bool CVideoSessionMan::DestroySession(ViewerMan::IVideoSession* session) {
    return manage_->ReleaseSession(session);
}

// The message parameters carry pointers, to the session in wParam and to the notification data in
// lParam, so both must still be valid during the call.
bool CVideoSessionMan::HandleNotify(WPARAM wParam, LPARAM lParam, bool* handled) {
    return manage_->HandleNotify(reinterpret_cast<::IVideoSession*>(wParam),
                                 reinterpret_cast<const VideoNotifyInfo*>(lParam), handled);
}

CVideoSessionMan::Size CVideoSessionMan::GetStoredSize(uint32_t camera) const {
    auto found = stored_.find(camera);
    return found != stored_.end() ? found->second : Size{0, 0};
}

void CVideoSessionMan::SetStoredSize(uint32_t camera, int32_t width, int32_t height) {
    // Unlike SetVideoSize this fires nothing, and it adds an entry for a camera that has none.
    stored_[camera] = Size{width, height};
}

IVideoSessionMan* CreateVideoSessionMan(CPlovix& control) {
    return NewMan<CVideoSessionMan>(control);
}

int ReleaseVideoSessionMan(IVideoSessionMan* man) {
    return DeleteMan<CVideoSessionMan>(man);
}

}  // namespace plovix
