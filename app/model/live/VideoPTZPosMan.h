/*
 * Declares the overlay that puts zoom, positioning and back buttons on live cameras and moves a
 * camera to a dragged rectangle. Per-camera state lives in m_cameras, while one set of members
 * holds the single drag, wait or popup in progress. A window of its own receives the mouse, timer
 * and zoom messages for it.
 */
#pragma once
#include <map>
#include <vector>

#include "app/util/HiddenWindow.h"
#include "app/model/live/IVideoPTZPosMan.h"
#include "app/model/live/PTZOverlay.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "platform/ui/gdi.h"

class CVideoPTZPosMan final : public IVideoPTZPosMan,
                              public CPTZOverlayBase,
                              public ICameraGetTypeSink,
                              public ICameraZCapaInfoSink,
                              public ICameraGetPTZPosSink {
public:
    // Images of the button strip.
    enum Image { kZoom, kZoomPending, kPositionOff, kPositionOn, kPositionPending, kBack, kBackPending };

    CVideoPTZPosMan(IPlayModeMan* playModeMan, ITelvaneMan* telvaneMan, IConfigSettingMan* configSettingMan,
                    ICameraKernelMan* cameraKernelMan, IServerKernelMan* serverKernelMan,
                    ICameraExInfoMan* cameraExInfoMan, IOnlineCmdKernelMan* onlineCmdKernelMan,
                    IVideoSessionMan* videoSessionMan, IVideoPTZKitMan* videoPTZKitMan);
    ~CVideoPTZPosMan();

    void AddCamera(uint32_t camera) override;
    void RemoveCamera(uint32_t camera) override;
    bool BeginDrag(uint32_t camera, POINT screen) override;
    bool TrackDrag(uint32_t camera, POINT screen) override;
    bool FinishDrag(uint32_t camera, POINT screen) override;

    void OnVideoPTZCtrl() override;
    void OnCameraGetType(uint32_t camera) override;
    void OnCameraZCapaInfo(uint32_t camera) override;
    void OnSessionPreDestroy(uint32_t camera) override;
    void OnSessionCreate(uint32_t camera) override;
    void OnSessionButtonClick(uint32_t camera, int buttonId) override;
    void OnCameraGetPTZPos(uint32_t camera, const PTZPosInfo* position) override;

    // The overlay window: it holds the mouse capture during a drag.
    HWND GetWindow() const { return m_window.GetHandle(); }
    struct Buttons {
        int zoom = 0, position = 0, back = 0;
    };
    // The overlay button ids of the camera, 0 where a button does not exist.
    Buttons GetButtons(uint32_t camera) const;
    // Number of moves the back button can still undo, 0 for an unknown camera.
    size_t GetHistorySize(uint32_t camera) const;

private:
    struct CameraState {
        // Recomputed at each button refresh; moves and queries work out theirs afresh with
        // ComputeCaps.
        uint32_t caps = 0;
        Buttons buttons;
        // Positions held before accepted moves, newest last; kept across session rebuilds until
        // RemoveCamera.
        std::vector<PTZPosInfo> history;
    };

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    uint32_t ComputeCaps(uint32_t camera);
    bool IsPositioningOn(uint32_t camera);
    void RefreshButtons(uint32_t camera, bool removing);
    void UpdateBackButton(uint32_t camera);
    void SetButton(uint32_t camera, int& id, bool wanted, int x, int image);
    void SetImage(uint32_t camera, int id, int from, int to);
    void StopAction();
    std::vector<uint32_t> GetCameraKeys() const override;
    void StopIfActing(uint32_t camera) override;
    void OnCapsChange(uint32_t camera) override;
    void Repaint(uint32_t camera);
    bool HoldsCapture();
    bool DragRect(HWND session, RECT& client, RECT& rect);
    void Track(POINT screen);
    void Finish();
    void QueryPosition();
    void CapZoom(uint32_t camera, PTZPosInfo& target);
    void OnDrawTimer();
    void OnReplyTimer();
    void OnZoomRequest(uint32_t camera);

    CPen m_pen;
    // The camera of the drag, wait or zoom popup, 0 when none runs.
    uint32_t m_camera = 0;
    // Both drag points are in screen coordinates until DragRect converts them.
    POINT m_start{};
    POINT m_current{};
    // True from the end of a drag until StopAction, which the reply or the last tick calls.
    bool m_waiting = false;
    // Counts the reply timer's ticks since Finish.
    int m_replyTicks = 0;
    std::map<uint32_t, CameraState> m_cameras;
    static inline LONG volatile s_classRefs = 0;
    // Declared last, so it is destroyed first, while the state its procedure uses still exists.
    CHiddenWindow m_window;
};
