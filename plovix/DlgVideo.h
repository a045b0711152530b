#pragma once
// The control's video area: the panes of the current layout, each showing the render session of its
// camera or, idle, the background; selection, pane drag-swap, layout changes with compaction, and
// the operations that open, stop and steer cameras in panes. The model lives in the control's
// managers; this window only reads and changes it.
#include <cstdint>

#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"
#include "serverman/media/MediaManage.h"

namespace plovix {

class CPlovix;
class IPlovixMan;

// A seek of a camera whose playback runs moves it to the request's range and position, resumed
// unless the camera is paused, instead of opening a new stream. False (nothing sent) when the
// camera's playback does not run.
bool MovePlayback(ServerMan::IMediaPlaybackEx& playback, uint32_t camera,
                  const ServerMan::PlaybackRequest& request, bool paused);

class CDlgVideo final : public CWnd {
public:
    explicit CDlgVideo(CPlovix& control) : control_(&control) {}

    using CWnd::Create;
    // Creates the window as a child of the control window.
    bool Create(HWND parent, const RECT& rect);

    // Layouts: false for a count or grid that is not one; true at once when already current.
    bool SetLayout(int count);
    bool SetLayoutEx(int columns, int rows);
    // Exchanges two panes' cameras and captions; the selection follows its camera.
    bool SwapPanes(int a, int b);
    // Selects the camera's pane; false when the camera is in no pane.
    bool SetActiveCamera(uint32_t camera);
    void Relayout();
    // Repaints one pane with its border; a negative pane does nothing.
    void InvalidatePane(int pane);

    // Whole-grid full screen: a popup over the grid's monitor; nothing when unchanged. Unless the
    // wish is kept, it becomes the page's wish too. A camera shown alone goes back first.
    void SetFullScreen(bool on, bool keepWish = false);
    bool IsFullScreen() const { return fullScreen_; }
    // Makes the captions' font again in the control's current language.
    void SetCaptionFont();
    // The camera shown alone on its monitor, 0 when none; one whose session is gone or no longer
    // full screen is forgotten.
    uint32_t GetFullScreenCamera();
    // Puts the camera shown alone back into its pane.
    void ExitCameraFullScreen();
    // Puts the camera shown alone back and gives the grid the full screen the page wants; false when
    // no camera was shown alone.
    bool RestoreFullScreen();
    // A camera's media connection came up: the camera shown alone asks again for the stream of one
    // window.
    void OnCameraMediaConnected(uint32_t camera);
    // The page wanted the grid full screen (also while a camera is shown alone).
    bool WantsFullScreen() const { return fullScreenWanted_; }

    // Opening cameras in panes: the mode's source into the active pane, a given pane, or the first
    // free pane (growing the layout when none is free).
    bool Play(uint32_t camera);
    bool PlayIndex(uint32_t camera, int pane);
    bool AppendPlay(uint32_t camera);
    bool PlayEx(uint32_t camera, uint32_t source);
    bool PlayIndexEx(uint32_t camera, int pane, uint32_t source);
    bool AppendPlayEx(uint32_t camera, uint32_t source);
    // Stops and unbinds one camera; false for 0 or a camera in no pane.
    bool StopCamera(uint32_t camera);
    void StopAllCameras();
    bool IsPlaybackCamera(uint32_t camera);
    bool Pause(uint32_t camera);
    bool Resume(uint32_t camera);
    // day is YYYYMMDD; a whole day ends at 23:59:59, else the playback runs on.
    bool Seek(uint32_t camera, int32_t day, int hour, int minute, int second, bool wholeDay);
    // Seeks a playing camera to the start of the next or the previous minute of its position.
    bool StepMinute(uint32_t camera, bool forward);
    bool SetPlayMode(int mode);
    bool SetPlayType(int type);
    bool SetPlaySpeed(int code);
    bool SetConnType(int type);
    bool SetConnCount(int count);
    // A render mode change would rebuild every session.
    void ResetSessions();

    // Opens or closes the speaker and asks every camera in a pane for its sound accordingly.
    bool SwitchAudio(bool open);
    // Live view only: the talk-back mode (0 off, 1 the active camera, 2 every camera) for every camera.
    bool SwitchMicAudio(int mode);
    void UpdateTalkAudio(uint32_t camera);
    // The active camera changed: in talk mode 1 only it talks.
    void OnActiveCameraChange(uint32_t camera);
    // Captured microphone audio for the cameras of the talk mode (live view only).
    void OnMicData(const uint8_t* data, uint32_t length);
    // True when recording is afterwards as asked.
    bool SwitchAVIRecord(bool start);

protected:
    int OnCreate(CREATESTRUCTW* create) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    IPlovixMan* Man() const;
    int PaneCount() const;
    // The pane a click selects (the camera shown alone's, else the one under the point) made active,
    // repainting the old and the new one; -1 for none.
    int Select(CPoint point);
    // The camera shown alone's pane, else the pane under the point; -1 for none.
    int PaneUnder(CPoint point);
    // A focus outside the grid and the control window (and their children) moves to the grid.
    void KeepFocusInside();
    // A choice from the stream-channel menu: channel index for the active camera.
    void OnChannelChoice(uint32_t index);
    bool PlayCamera(uint32_t camera, uint32_t source, bool append, int pane);
    // Shows the camera's session alone over the grid's monitor.
    void ShowCameraAlone(uint32_t camera);
    // Escape, Return and Cancel: the camera shown alone goes back, else the grid leaves full screen.
    void LeaveFullScreen();
    // The server may choose the camera's stream by the number of windows shown (live view only).
    void AdaptStream(uint32_t camera, uint32_t windows);
    // The source of a camera opened without one: live 17, playback the chosen one, else 16.
    uint32_t DefaultSource(uint32_t camera);
    void Compact(int count);
    void StartStream(uint32_t camera, uint32_t source);
    // The camera's playback request at a time (day 0: no start time): to the day's end with the
    // whole-day flag, else open-ended.
    ServerMan::PlaybackRequest PlaybackAt(int32_t day, int hour, int minute, int second, bool wholeDay);
    // Asks for the camera's playback anew, buffered or not as the buffer type says.
    void RequestPlayback(uint32_t camera, const ServerMan::PlaybackRequest& request);
    void SetCameraAudio(uint32_t camera);

    CPlovix* control_;
    // The control window, where the grid returns from full screen.
    CWnd* parent_ = nullptr;
    bool fullScreen_ = false;
    bool fullScreenWanted_ = false;
    uint32_t cameraAlone_ = 0;
    CPen normalPen_;
    CPen activePen_;
    CFont captionFont_;
    // Shown in every pane without a camera.
    CBitmap logo_;
};

}  // namespace plovix
