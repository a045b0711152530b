#pragma once
// The render session of each camera shown in a pane, the picture size last seen for it, and the
// page's events for the first picture and for every change of picture size.
#include <cstdint>
#include <map>
#include <utility>

#include "platform/ui/uitypes.h"

namespace ViewerMan {
struct IVideoManage;
struct IVideoSession;
}  // namespace ViewerMan

namespace plovix {

class CPlovix;

class CVideoSessionMan final {
public:
    using Size = std::pair<int32_t, int32_t>;

    explicit CVideoSessionMan(CPlovix& control);
    ~CVideoSessionMan();
    CVideoSessionMan(const CVideoSessionMan&) = delete;
    CVideoSessionMan& operator=(const CVideoSessionMan&) = delete;

    // An entry that exists already stays.
    bool AddSession(uint32_t camera, ViewerMan::IVideoSession* session);
    // Forgets the camera (the session itself is not destroyed).
    bool RemoveSession(uint32_t camera);
    // Hides the camera's video and returns it to "no picture seen yet".
    bool ResetSession(uint32_t camera);
    // A new session of the current render mode in place of the camera's one.
    bool RecreateSession(uint32_t camera);
    uint32_t GetSessionCamera(ViewerMan::IVideoSession* session) const;
    ViewerMan::IVideoSession* GetSession(uint32_t camera) const;
    ViewerMan::IVideoSession* GetFirstSession();
    ViewerMan::IVideoSession* GetNextSession();
    Size GetVideoSize(uint32_t camera) const;
    // Stores the size; the first picture fires EventStartReceiveMediaData, every change
    // EventVideoSizeChange (after asking the camera's quality again).
    void SetVideoSize(uint32_t camera, int32_t width, int32_t height);
    // The render mode stays the graph's: always false, so nobody rebuilds sessions.
    bool SetDirectShow(bool on);
    bool IsDirectShow() const { return directShow_; }
    ViewerMan::IVideoSession* CreateSession(HWND parent, int left, int top, int right, int bottom);
    bool DestroySession(ViewerMan::IVideoSession* session);
    // A session window's notification passed on to the session's parent; handled is cleared when
    // it was not consumed.
    bool HandleNotify(WPARAM wParam, LPARAM lParam, bool* handled);
    Size GetStoredSize(uint32_t camera) const;
    void SetStoredSize(uint32_t camera, int32_t width, int32_t height);

private:
    CPlovix& control_;
    ViewerMan::IVideoManage* manage_;
    bool directShow_ = true;
    std::map<uint32_t, ViewerMan::IVideoSession*> sessions_;
    std::map<ViewerMan::IVideoSession*, uint32_t> cameras_;
    std::map<ViewerMan::IVideoSession*, uint32_t>::const_iterator walk_;
    std::map<uint32_t, Size> sizes_;
    std::map<uint32_t, Size> stored_;
};

}  // namespace plovix
