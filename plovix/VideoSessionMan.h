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

class IVideoSessionMan {
public:
    using Size = std::pair<int32_t, int32_t>;

    // An entry that exists already stays.
    virtual bool AddSession(uint32_t camera, ViewerMan::IVideoSession* session) = 0;
    // Forgets the camera (the session itself is not destroyed).
    virtual bool RemoveSession(uint32_t camera) = 0;
    // Hides the camera's video and returns it to "no picture seen yet".
    virtual bool ResetSession(uint32_t camera) = 0;
    // A new session of the current render mode in place of the camera's one.
    virtual bool RecreateSession(uint32_t camera) = 0;
    virtual uint32_t GetSessionCamera(ViewerMan::IVideoSession* session) const = 0;
    virtual ViewerMan::IVideoSession* GetSession(uint32_t camera) const = 0;
    virtual ViewerMan::IVideoSession* GetFirstSession() = 0;
    virtual ViewerMan::IVideoSession* GetNextSession() = 0;
    virtual Size GetVideoSize(uint32_t camera) const = 0;
    // Stores the size; the first picture fires EventStartReceiveMediaData, every change
    // EventVideoSizeChange (after asking the camera's quality again).
    virtual void SetVideoSize(uint32_t camera, int32_t width, int32_t height) = 0;
    // The render mode stays the graph's: always false, so nobody rebuilds sessions.
    virtual bool SetDirectShow(bool on) = 0;
    virtual bool IsDirectShow() const = 0;
    virtual ViewerMan::IVideoSession* CreateSession(HWND parent, int left, int top, int right,
                                                    int bottom) = 0;
    virtual bool DestroySession(ViewerMan::IVideoSession* session) = 0;
    // A session window's notification passed on to the session's parent; handled is cleared when
    // it was not consumed.
    virtual bool HandleNotify(WPARAM wParam, LPARAM lParam, bool* handled) = 0;
    virtual Size GetStoredSize(uint32_t camera) const = 0;
    virtual void SetStoredSize(uint32_t camera, int32_t width, int32_t height) = 0;

protected:
    ~IVideoSessionMan() = default;
};

class CVideoSessionMan final : public IVideoSessionMan {
public:
    explicit CVideoSessionMan(CPlovix& control);
    ~CVideoSessionMan();
    CVideoSessionMan(const CVideoSessionMan&) = delete;
    CVideoSessionMan& operator=(const CVideoSessionMan&) = delete;

    bool AddSession(uint32_t camera, ViewerMan::IVideoSession* session) override;
    bool RemoveSession(uint32_t camera) override;
    bool ResetSession(uint32_t camera) override;
    bool RecreateSession(uint32_t camera) override;
    uint32_t GetSessionCamera(ViewerMan::IVideoSession* session) const override;
    ViewerMan::IVideoSession* GetSession(uint32_t camera) const override;
    ViewerMan::IVideoSession* GetFirstSession() override;
    ViewerMan::IVideoSession* GetNextSession() override;
    Size GetVideoSize(uint32_t camera) const override;
    void SetVideoSize(uint32_t camera, int32_t width, int32_t height) override;
    bool SetDirectShow(bool on) override;
    bool IsDirectShow() const override { return directShow_; }
    ViewerMan::IVideoSession* CreateSession(HWND parent, int left, int top, int right, int bottom) override;
    bool DestroySession(ViewerMan::IVideoSession* session) override;
    bool HandleNotify(WPARAM wParam, LPARAM lParam, bool* handled) override;
    Size GetStoredSize(uint32_t camera) const override;
    void SetStoredSize(uint32_t camera, int32_t width, int32_t height) override;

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

IVideoSessionMan* CreateVideoSessionMan(CPlovix& control);
int ReleaseVideoSessionMan(IVideoSessionMan* man);

}  // namespace plovix
