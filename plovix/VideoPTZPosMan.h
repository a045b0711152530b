#pragma once
// The PTZ controls over every live pane: a direction pad at the top-right corner whose held buttons
// pan and tilt faster every half second, and at the bottom-left a zoom button (the optical zoom
// popup), a position-mode toggle and a back button. In position mode a rectangle dragged on the picture makes
// the camera aim and zoom at it; each move is remembered so that the back button returns the camera to where
// it was.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "app/util/HiddenWindow.h"
#include "media/viewer/IVideoManage.h"
#include "plovix/DlgDigitalZoom.h"
#include "plovix/DlgZoom.h"
#include "plovix/DragTiming.h"
#include "plovix/PTZMovement.h"
#include "serverman/ServerManSinks.h"

namespace plovix {

class CPlovix;
class IServerKernelMan;
class IVideoSessionMan;
class IVideoPlayModeMan;

class IVideoPTZPosMan {
public:
    virtual bool SetEnabled(bool on) = 0;
    virtual bool IsEnabled() const = 0;
    // After the camera's session is registered.
    virtual void AddCamera(uint32_t camera) = 0;
    // Before the camera's session is destroyed.
    virtual void RemoveCamera(uint32_t camera) = 0;
    // Position mode off and the history forgotten (the camera is played again).
    virtual void ClearCamera(uint32_t camera) = 0;
    virtual void RefreshCamera(uint32_t camera) = 0;
    // Position mode off; the history stays.
    virtual void ResetCamera(uint32_t camera) = 0;
    // Opens the camera's zoom popup again at the pane's new place.
    virtual void MoveDialogs(uint32_t camera) = 0;
    virtual bool IsPositionMode(uint32_t camera) const = 0;
    // The drag camera while a rectangle is being dragged; 0 otherwise.
    virtual uint32_t GetDragCamera() const = 0;
    virtual void BeginDrag(uint32_t camera, POINT screen) = 0;
    // Moves within 50 ms of the last one taken are left out.
    virtual void MoveDrag(POINT screen) = 0;
    virtual void EndDrag(POINT screen) = 0;
    // Ends the zoom popup with Cancel when it is open.
    virtual void CloseZoomDialog() = 0;
    // Ends the digital-zoom dialog when it is open (the zoom stays as applied).
    virtual void CloseDigitalZoomDialog() = 0;
    virtual void OnCapabilityChange(uint32_t camera) = 0;
    virtual void OnCameraTypeChange(uint32_t camera) = 0;
    virtual void OnPositionAnswer(uint32_t camera, const ServerMan::PTZPosition& position) = 0;
    virtual void OnOverlayButton(uint32_t camera, int button) = 0;

protected:
    ~IVideoPTZPosMan() = default;
};

// The class name is spelled as the control has always spelled it.
class CViodeoPTZPosMan final : public IVideoPTZPosMan, public ViewerMan::IVideoSessionSink {
public:
    static constexpr UINT_PTR kDrawTimer = 100;
    static constexpr UINT_PTR kAnswerTimer = 101;
    static constexpr UINT_PTR kRampTimer = 102;

    // Capability bits.
    static constexpr uint32_t kPan = 1;
    static constexpr uint32_t kTilt = 2;
    static constexpr uint32_t kZoom = 4;

    struct Button {
        int id = 0;
        int image = 0;
        bool shown = false;
    };
    struct Pane {
        uint32_t caps = 0;
        Button zoom;
        Button toggle;  // its image is the mode: 0 off, 1 on, 2 busy
        Button back;
        std::deque<ServerMan::PTZPosition> history;
        bool padShown = false;
        int left = 0, up = 0, right = 0, down = 0;
        int centre = 0;
    };

    CViodeoPTZPosMan(CPlovix& control, IServerKernelMan& kernel, IVideoSessionMan& sessions,
                     IVideoPlayModeMan& playMode);
    ~CViodeoPTZPosMan();
    CViodeoPTZPosMan(const CViodeoPTZPosMan&) = delete;
    CViodeoPTZPosMan& operator=(const CViodeoPTZPosMan&) = delete;

    bool SetEnabled(bool on) override;
    bool IsEnabled() const override { return enabled_; }
    void AddCamera(uint32_t camera) override;
    void RemoveCamera(uint32_t camera) override;
    void ClearCamera(uint32_t camera) override;
    void RefreshCamera(uint32_t camera) override;
    void ResetCamera(uint32_t camera) override;
    void MoveDialogs(uint32_t camera) override;
    bool IsPositionMode(uint32_t camera) const override;
    uint32_t GetDragCamera() const override;
    void BeginDrag(uint32_t camera, POINT screen) override;
    void MoveDrag(POINT screen) override;
    void EndDrag(POINT screen) override;
    void CloseZoomDialog() override;
    void CloseDigitalZoomDialog() override;
    void OnCapabilityChange(uint32_t camera) override;
    void OnCameraTypeChange(uint32_t camera) override { OnCapabilityChange(camera); }
    void OnPositionAnswer(uint32_t camera, const ServerMan::PTZPosition& position) override;
    void OnOverlayButton(uint32_t camera, int button) override;

    void OnVideoClick(ViewerMan::IVideoSession* session, int buttonId) override;

    HWND GetWindow() const { return window_.GetHandle(); }
    const Pane* FindPane(uint32_t camera) const;
    const CPTZMovement& GetMovement() const { return movement_; }

private:
    struct Picture {
        HBITMAP bitmap = nullptr;
        int width = 0;
        int height = 0;
    };

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Opens the zoom popup modally over the camera's video and sends the zoom chosen there.
    void RunZoomDialog(uint32_t camera, int slider, int cameraZoom);
    // Opens the digital-zoom dialog modally over the camera's video.
    void RunDigitalZoomDialog(uint32_t camera);
    bool IsLive() const;
    uint32_t ReadCaps(uint32_t camera) const;
    void Refresh(uint32_t camera);
    // Puts the button up at the first pass; then shows or hides it.
    int AddButton(ViewerMan::IVideoButtonHelper* helper, int x, int y, const Picture& picture, int images,
                  int kind);
    void SetImage(uint32_t camera, Button& button, int image);
    void Show(uint32_t camera, Button& button, bool shown);
    void Clear(uint32_t camera, bool forget);
    // Ends a drag: with restore the buttons show busy (or normal again); with clear the camera goes.
    void StopDrag(bool restore, bool busy, bool clear);
    void QueryPosition();
    void OnDrawTimer();
    void OnAnswerTimer();
    void OnRampTimer();
    void OnPadRelease();
    // The drag rectangle in pixels of a client area of that size.
    RECT DragRect(int width, int height) const;
    // Lays the drag's frame over the camera's video, or takes it away when no drag is drawn.
    void InvalidateVideo(uint32_t camera);

    CPlovix& control_;
    IServerKernelMan& kernel_;
    IVideoSessionMan& sessions_;
    IVideoPlayModeMan& playMode_;
    bool enabled_ = false;
    std::map<uint32_t, Pane> panes_;
    uint32_t dragCamera_ = 0;
    double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    CDragMoveThrottle moves_;
    CPositionQueryWait queries_;
    bool drawing_ = false;
    CPTZMovement movement_;
    CDlgZoom* zoomDialog_ = nullptr;
    CDlgDigitalZoom* digitalZoomDialog_ = nullptr;
    // Expires with the manager: the zoom popup's loop may outlive it (the control closed meanwhile).
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // The see-through widget that draws the drag's frame over the video; its video may delete it.
    QPointer<QWidget> dragFrame_;
    Picture zoom_, toggle_, back_, up_, down_, left_, right_, centre_;
    static inline LONG volatile classRefs_ = 0;
    CHiddenWindow window_;
};

IVideoPTZPosMan* CreateVideoPTZPosMan(CPlovix& control, IServerKernelMan& kernel, IVideoSessionMan& sessions,
                                      IVideoPlayModeMan& playMode);
int ReleaseVideoPTZPosMan(IVideoPTZPosMan* man);

}  // namespace plovix
