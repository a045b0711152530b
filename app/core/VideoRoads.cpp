/*
 * Opens and closes cameras in the video windows, and starts and stops downloads, by telling each
 * manager concerned in a fixed order. Live view, remote playback and local playback have a road
 * each: ChooseWindow settles the window, the managers learn of the camera, AttachCameraToWindow
 * gives it a picture, and the media starts last. Closing stops the media first, detaches the
 * window, drops the entries and closes the stream at the end. The roads share the window table,
 * the statistics and the sequence check, all keyed by camera. A true result means the road was
 * walked, not that the managers succeeded.
 */
#include "app/core/VideoRoads.h"

#include "app/core/ActiveWindow.h"
#include "app/core/AppWindows.h"
#include "app/core/IBufferSizeMan.h"
#include "app/core/InitializeMan.h"
#include "app/core/LostSeqStatMan.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/IMediaStatMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/IRTMediaKernelMan.h"
#include "app/model/live/IRealTimeInitMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoBufferMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IVideoPTZCtlMan.h"
#include "app/model/live/IVideoPTZPosMan.h"
#include "app/model/live/IVideoRectMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/live/IVideoStateMan.h"
#include "app/model/live/IVideoTextMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/playback/IPBDownMediaKernelMan.h"
#include "app/model/playback/IPBMediaKernelMan.h"
#include "app/model/playback/IPBMediaLocalMan.h"
#include "app/model/playback/IPBTimeMan.h"
#include "app/model/playback/IPlayBackInitMan.h"
#include "app/model/playback/IRecordPBDownMan.h"
#include "app/model/playback/IRecordPBMan.h"
#include "app/model/playback/IRecordRTMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/ICameraLocalMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IBCHSMan.h"
#include "app/model/settings/IModuleConfigMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/ui/Screen.h"
#include "app/util/MonitorUtil.h"
#include "platform/ui/wnd.h"

// A manager that does not exist (not built in this program) is simply not told: the roads never
// check what the managers answer either.

namespace {

// Ascending order matters: GetNextLayoutSize takes the neighbour to the right as the next larger
// layout.
constexpr int kLayoutSizes[] = {1, 4, 6, 8, 9, 16, 20, 24, 25, 28, 36, 49, 64};
constexpr int kBufferStateOpening = 7;
constexpr int kPlayStatePlaying = 4;

using CloseRoad = bool (*)(uint32_t camera, bool keepPreset, bool notify);

bool IsWindowOfLayout(int index) {
    return index >= 0 && index < WindowCount();
}

// The window the camera goes to, after the camera that held it was closed; -1 (and nothing
// closed) when no window of the layout can be had. Every index is checked before anyone is told.
int ChooseWindow(int index, bool freeWindow, bool keepPreset, CloseRoad close) {
    // Without an index and without freeWindow the active window is taken over, and its camera
    // closed by the caller's own road. With no active window a free one is sought, which may
    // enlarge the layout.
    if (index < 0 && !freeWindow) {
        index = ActiveIndex();
        if (index < 0)
            return FindFreeVideoWindow();
        if (!IsWindowOfLayout(index))
            return -1;
        if (const uint32_t shown = CameraInWindow(index))
            close(shown, keepPreset, false);
        return index;
    }
    // With freeWindow set the layout is never enlarged; when every window is taken, the oldest
    // camera gives up its place.
    if (index < 0) {
        index = GetFirstFreeVideoWindow();
        IVideoCameraMan* cameras = GetVideoCameraMan();
        if (index < 0 && cameras != nullptr) {
            if (const uint32_t oldest = cameras->GetOldestCamera())
                close(oldest, keepPreset, false);
            // The search runs again because the closed camera's window is not known here. It still
            // gives -1 when there was no camera to close.
            index = GetFirstFreeVideoWindow();
        }
    }
    // An index the caller named is only checked against the layout. No camera is closed for it, so
    // a caller must pass a window that is already empty, as the FreeWindow functions do.
    return IsWindowOfLayout(index) ? index : -1;
}

// Gives 0 when the kernel manager is absent; the roads go on with that id.
uint32_t CameraId(uint32_t camera) {
    ICameraKernelMan* kernel = GetCameraKernelMan();
    return kernel != nullptr ? kernel->GetCameraID(camera) : 0;
}

// What the live and remote-playback roads tell alike before the window is attached: the stream's
// states, rates, buffer size and buffer, and the sequence check.
void AddWindowCamera(uint32_t camera, uint32_t id) {
    if (IVideoStateMan* states = GetVideoStateMan())
        states->AddCamera(camera);
    if (IMediaStatMan* stats = GetMediaStatMan())
        stats->AddCamera(camera, id);
    // The size manager must know the camera before the buffer is made, since the buffer is created
    // with the size it answers. Without that manager the size passed is 0.
    IBufferSizeMan* sizes = GetBufferSizeMan();
    if (sizes != nullptr)
        sizes->AddCamera(camera, id);
    if (IVideoBufferMan* buffers = GetVideoBufferMan())
        buffers->AddCamera(camera, id, sizes != nullptr ? sizes->GetBufferSize(camera) : 0);
}

// Runs after AddWindowCamera, which has added the camera to the same state manager, and after the
// window is attached.
void SetOpeningStates(uint32_t camera) {
    if (IVideoStateMan* states = GetVideoStateMan()) {
        states->SetBufferState(camera, kBufferStateOpening);
        states->SetPlayState(camera, kPlayStatePlaying);
    }
}

void AppendSequence(uint32_t camera, uint32_t id) {
    if (ILostSeqStatMan* sequences = GetLostSeqStatMan())
        sequences->AppendCamera(int(camera), int(id));
}

void RemoveSequence(uint32_t camera) {
    if (ILostSeqStatMan* sequences = GetLostSeqStatMan())
        sequences->RemoveCamera(int(camera));
}

// Without a manager the mode is 0, which matches no case in the switches below: nothing is closed
// and no larger layout is allowed.
int PlayMode() {
    IPlayModeMan* playMode = GetPlayModeMan();
    return playMode != nullptr ? playMode->GetPlayMode() : 0;
}

// Called when a camera or layout change is not part of applying a preset, so that the preset no
// longer counts as selected.
void EndPresetMode() {
    if (IPresetLayoutMan* presets = GetPresetLayoutMan())
        presets->SelectPresetLayout(0);
}

HWND MainWindow() {
    IAppWindows* windows = GetAppWindows();
    return windows != nullptr ? windows->GetMainWindow() : nullptr;
}

// Also true for a rectangle with swapped edges. The monitor functions below use it to notice a
// lookup that gave nothing.
bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

bool OpenRTCameraInWindow(uint32_t camera, int index, bool freeWindow, bool keepPreset) {
    // Asked before ChooseWindow, so a refused camera does not cost another one its window.
    if (IsCameraDownloading(camera))
        return false;
    // The close function has to belong to the same road, because the camera being replaced was
    // registered with the live managers.
    index = ChooseWindow(index, freeWindow, keepPreset, &CloseRTCamera);
    if (index < 0)
        return false;
    const uint32_t id = CameraId(camera);
    if (IRealTimeInitMan* streams = GetRealTimeInitMan())
        streams->OpenMedia(camera);
    if (IRecordRTMan* records = GetRecordRTMan())
        records->AddCamera(camera, id);
    AddWindowCamera(camera, id);
    AppendSequence(camera, id);
    AttachCameraToWindow(camera, index);
    SetOpeningStates(camera);
    // Started last, when the stream, record, buffer, sequence and window managers have all been
    // told of the camera.
    if (IRTMediaKernelMan* kernel = GetRTMediaKernelMan())
        kernel->StartRealtime(camera);
    if (!keepPreset)
        EndPresetMode();
    return true;
}

// Finds the window first and then passes it as a fixed index, so a full layout leads to
// enlargement or to false, never to closing the oldest camera.
bool OpenRTCameraInFreeWindow(uint32_t camera, bool keepPreset) {
    const int index = FindFreeVideoWindow();
    return index >= 0 && OpenRTCameraInWindow(camera, index, false, keepPreset);
}

bool CloseRTCamera(uint32_t camera, bool keepPreset, bool notify) {
    // Stopped before any entry goes, so that the kernel is not left running for a camera whose
    // buffer and session are already removed.
    if (IRTMediaKernelMan* kernel = GetRTMediaKernelMan())
        kernel->StopRealtime(camera);
    DetachCameraFromWindow(camera);
    RemoveSequence(camera);
    if (IVideoBufferMan* buffers = GetVideoBufferMan())
        buffers->RemoveCamera(camera);
    if (IBufferSizeMan* sizes = GetBufferSizeMan())
        sizes->RemoveCamera(camera);
    if (IMediaStatMan* stats = GetMediaStatMan())
        stats->RemoveCamera(camera);
    if (IVideoStateMan* states = GetVideoStateMan())
        states->RemoveCamera(camera);
    if (IRecordRTMan* records = GetRecordRTMan())
        records->RemoveCamera(camera);
    // The stream opened first is closed last, after its record, buffer and statistics entries are
    // gone.
    if (IRealTimeInitMan* streams = GetRealTimeInitMan())
        streams->CloseMedia(camera);
    // The flags combine in three ways: without keepPreset the preset ends and notify is ignored;
    // with both set the preset manager hears of this camera; with keepPreset alone it hears
    // nothing.
    if (!keepPreset)
        EndPresetMode();
    else if (notify)
        if (IPresetLayoutMan* presets = GetPresetLayoutMan())
            presets->NotifyCameraKey(camera);
    return true;
}

// Follows the live road with the playback managers and adds the playback time. keepPreset goes
// only to ChooseWindow and from there to ClosePBCamera, which ignores it, so this function does
// not end a preset itself.
bool OpenPBCameraInWindow(uint32_t camera, int index, bool freeWindow, bool keepPreset) {
    if (IsCameraDownloading(camera))
        return false;
    index = ChooseWindow(index, freeWindow, keepPreset, &ClosePBCamera);
    if (index < 0)
        return false;
    const uint32_t id = CameraId(camera);
    if (IPlayBackInitMan* streams = GetPlayBackInitMan()) {
        IPLaySettingMan* settings = GetPlaySettingMan();
        // The source comes from the play settings, or is 0 when there is no settings manager.
        streams->OpenMedia(camera, settings != nullptr ? settings->GetPBPlaySource() : 0, true);
    }
    if (IRecordPBMan* records = GetRecordPBMan())
        records->AddCamera(camera, id);
    AddWindowCamera(camera, id);
    if (IPBTimeMan* times = GetPBTimeMan())
        times->AddCamera(camera);
    AppendSequence(camera, id);
    AttachCameraToWindow(camera, index);
    SetOpeningStates(camera);
    // As in the live road, playing begins only after the camera has its time entry, its buffer and
    // its window.
    if (IPBMediaKernelMan* kernel = GetPBMediaKernelMan())
        kernel->PlayDefault(camera);
    return true;
}

bool OpenPBCameraInFreeWindow(uint32_t camera, bool keepPreset) {
    const int index = FindFreeVideoWindow();
    return index >= 0 && OpenPBCameraInWindow(camera, index, false, keepPreset);
}

// The two unnamed flags are there to match CloseRoad, so that ChooseWindow can call each road's
// close function alike.
bool ClosePBCamera(uint32_t camera, bool, bool) {
    if (IPBMediaKernelMan* kernel = GetPBMediaKernelMan())
        kernel->StopMedia(camera);
    DetachCameraFromWindow(camera);
    RemoveSequence(camera);
    if (IPBTimeMan* times = GetPBTimeMan())
        times->RemoveCamera(camera);
    if (IVideoBufferMan* buffers = GetVideoBufferMan())
        buffers->RemoveCamera(camera);
    if (IMediaStatMan* stats = GetMediaStatMan())
        stats->RemoveCamera(camera);
    if (IBufferSizeMan* sizes = GetBufferSizeMan())
        sizes->RemoveCamera(camera);
    if (IVideoStateMan* states = GetVideoStateMan())
        states->RemoveCamera(camera);
    if (IRecordPBMan* records = GetRecordPBMan())
        records->RemoveCamera(camera);
    if (IPlayBackInitMan* streams = GetPlayBackInitMan())
        streams->CloseMedia(camera);
    return true;
}

// Local files need no stream buffer, buffer size or recording, so those managers are left out and
// AddWindowCamera is not used. There is no download check either.
bool OpenPBLocalCameraInWindow(uint32_t camera, int index, bool freeWindow, bool keepPreset) {
    index = ChooseWindow(index, freeWindow, keepPreset, &ClosePBLocalCamera);
    if (index < 0)
        return false;
    ICameraLocalMan* locals = GetCameraLocalMan();
    // Without the local manager the camera number itself serves as id, unlike CameraId, which
    // gives 0.
    const uint32_t id = locals != nullptr ? locals->GetLocalCameraID(camera) : camera;
    IPBMediaLocalMan* media = GetPBMediaLocalMan();
    if (media != nullptr)
        media->OpenMedia(camera);
    if (IVideoStateMan* states = GetVideoStateMan())
        states->AddCamera(camera);
    if (IMediaStatMan* stats = GetMediaStatMan())
        stats->AddCamera(camera, id);
    // Local playback keeps its times in a separate manager of the same interface. Adding and
    // removing must both use this one.
    if (IPBTimeMan* times = GetPBLocalTimeMan())
        times->AddCamera(camera);
    AppendSequence(camera, id);
    AttachCameraToWindow(camera, index);
    // Only the play state is set; SetOpeningStates would also set a buffer state, and this road
    // has no buffer.
    if (IVideoStateMan* states = GetVideoStateMan())
        states->SetPlayState(camera, kPlayStatePlaying);
    if (media != nullptr)
        media->PlayDefault(camera);
    return true;
}

bool OpenPBLocalCameraInFreeWindow(uint32_t camera, bool keepPreset) {
    const int index = FindFreeVideoWindow();
    return index >= 0 && OpenPBLocalCameraInWindow(camera, index, false, keepPreset);
}

// One media manager does both ends here: StopMedia before the window is detached, CloseMedia once
// the camera's other entries are gone.
bool ClosePBLocalCamera(uint32_t camera, bool, bool) {
    IPBMediaLocalMan* media = GetPBMediaLocalMan();
    if (media != nullptr)
        media->StopMedia(camera);
    DetachCameraFromWindow(camera);
    RemoveSequence(camera);
    if (IPBTimeMan* times = GetPBLocalTimeMan())
        times->RemoveCamera(camera);
    if (IMediaStatMan* stats = GetMediaStatMan())
        stats->RemoveCamera(camera);
    if (IVideoStateMan* states = GetVideoStateMan())
        states->RemoveCamera(camera);
    if (media != nullptr)
        media->CloseMedia(camera);
    return true;
}

bool CloseCamera(uint32_t camera, bool keepPreset, bool notify) {
    // The road is chosen by the current play mode, not by how the camera was opened. Cameras must
    // therefore be closed before the mode changes, or the wrong managers are told. In any other
    // mode nothing is closed and the result is false.
    switch (PlayMode()) {
        case 1:
            return CloseRTCamera(camera, keepPreset, notify);
        case 2:
            return ClosePBCamera(camera, keepPreset, notify);
        case 4:
            return ClosePBLocalCamera(camera, keepPreset, notify);
        default:
            return false;
    }
}

// A download has no window, session or buffer. It does use the same statistics and sequence check
// as the viewing roads; since the live and remote roads refuse a downloading camera, they do not
// add a second entry for it.
bool StartCameraDownload(uint32_t camera, uint32_t formats, const PBDownInfo* request) {
    const uint32_t id = CameraId(camera);
    if (IPBDownMan* downloads = GetPBDownMan())
        downloads->AppendCamera(camera, id, request);
    if (IRecordPBDownMan* records = GetRecordPBDownMan())
        records->StartRecord(camera, id, formats);
    if (IMediaStatMan* stats = GetMediaStatMan())
        stats->AddCamera(camera, id);
    AppendSequence(camera, id);
    // Started last, so the record is already running when the first data can arrive.
    if (IPBDownMediaKernelMan* kernel = GetPBDownMediaKernelMan())
        kernel->StartDownload(camera, request);
    return true;
}

bool StopCameraDownload(uint32_t camera, bool finished) {
    IPBDownMediaKernelMan* kernel = GetPBDownMediaKernelMan();
    // Stops the flow before the record is asked how it went, so the answer covers all that was
    // received.
    if (kernel != nullptr)
        kernel->StopMedia(camera);
    RemoveSequence(camera);
    if (IMediaStatMan* stats = GetMediaStatMan())
        stats->RemoveCamera(camera);
    // HasFailed has to be asked before StopRecord ends the camera's record. Without a record
    // manager the caller's flag stands as given.
    if (IRecordPBDownMan* records = GetRecordPBDownMan()) {
        // A stream that ended without all its files written did not finish.
        finished = finished && !records->HasFailed(camera);
        records->StopRecord(camera);
    }
    // Decides how the download list remembers the camera. A call with finished true whose record
    // failed ends in RemoveCamera, just like a cancelled one.
    if (IPBDownMan* downloads = GetPBDownMan()) {
        if (finished)
            downloads->FinishCamera(camera);
        else
            downloads->RemoveCamera(camera);
    }
    if (kernel != nullptr)
        kernel->CloseMedia(camera);
    return true;
}

// Looks for an empty window and, failing that, enlarges the layout by one step. The call can thus
// change the screen and end the preset, so it is no mere query; GetFirstFreeVideoWindow is.
int FindFreeVideoWindow() {
    const int index = GetFirstFreeVideoWindow();
    if (index >= 0)
        return index;
    const int next = GetNextAllowedLayoutSize();
    if (next == 0)
        return -1;
    // The preset is ended first because the layout set next is no longer the one it describes.
    EndPresetMode();
    if (ILayoutMan* layout = GetLayoutMan())
        layout->SetLayout(next, true);
    // Searched again because the window count has changed. If no layout manager took the new size,
    // this is still -1.
    return GetFirstFreeVideoWindow();
}

// Windows are tried from 0 upwards, so the lowest empty one wins; camera number 0 means an empty
// window.
int GetFirstFreeVideoWindow() {
    const int count = WindowCount();
    for (int index = 0; index < count; ++index) {
        if (CameraInWindow(index) == 0)
            return index;
    }
    return -1;
}

int GetNextLayoutSize(int windowCount) {
    constexpr int count = int(sizeof(kLayoutSizes) / sizeof(kLayoutSizes[0]));
    // Stops one short of the end so that i + 1 stays inside the table. 9 gives 16; 64, the last
    // size, and a count not in the table, such as 5, both give 0.
    for (int i = 0; i + 1 < count; ++i) {
        if (kLayoutSizes[i] == windowCount)
            return kLayoutSizes[i + 1];
    }
    return 0;
}

// Tries one step only: if 4 windows are shown and 6 is not allowed, the answer is 0 even if 8
// would be. Each play mode has its own permission, and without the configuration manager no growth
// is allowed.
int GetNextAllowedLayoutSize() {
    const int next = GetNextLayoutSize(WindowCount());
    IModuleConfigMan* switches = GetModuleConfigMan();
    if (next == 0 || switches == nullptr)
        return 0;
    switch (PlayMode()) {
        case 1:
            return switches->IsRTLayoutAllowed(next) ? next : 0;
        case 2:
            return switches->IsPBTeleLayoutAllowed(next) ? next : 0;
        case 4:
            return switches->IsPBLocalLayoutAllowed(next) ? next : 0;
        default:
            return 0;
    }
}

// MainWindow may be null early or late in the run; an empty answer is then replaced by the primary
// screen, so callers get a usable area.
RECT GetMainMonitorRect() {
    const RECT r = MonitorRectFromWindow(MainWindow(), MONITOR_DEFAULTTONEAREST);
    return IsEmpty(r) ? GetPrimaryScreenRect() : r;
}

RECT GetMainMonitorWorkRect() {
    const RECT r = WorkRectFromWindow(MainWindow(), MONITOR_DEFAULTTONEAREST);
    return IsEmpty(r) ? GetPrimaryScreenRect() : r;
}

// Has no such fallback: without a main window the rectangle is all zeros, and callers must be
// ready for that.
RECT GetMainWindowRect() {
    HWND window = MainWindow();
    return window != nullptr ? GetWindowRectOnScreen(window) : RECT{};
}

// Creates the session first, since the picture settings act on it, and enters the camera in the
// window table only after its controls and caption exist.
void AttachCameraToWindow(uint32_t camera, int index) {
    IVideoRectMan* rects = GetVideoRectMan();
    const RECT rect = rects != nullptr ? rects->GetRect(index) : RECT{};
    ITelvaneMan* telvane = GetTelvaneMan();
    HWND videoArea = telvane != nullptr ? telvane->GetVideoWnd() : nullptr;
    if (IVideoSessionMan* sessions = GetVideoSessionMan()) {
        sessions->CreateSession(camera, videoArea, rect);
        if (IBCHSMan* pictures = GetBCHSMan()) {
            int brightness = 0, contrast = 0, hue = 0, saturation = 0;
            pictures->GetBCHS(camera, &brightness, &contrast, &hue, &saturation);
            sessions->SetImageAdjust(camera, brightness, contrast, hue, saturation);
            // The session offers only toggles, so its present state is compared with the stored
            // flag and switched just when they differ. Toggling without the comparison would undo
            // a state that is already right.
            if (pictures->GetDisplayFlagA(camera) != sessions->IsMirrored(camera))
                sessions->ToggleMirror(camera);
            if (pictures->GetDisplayFlagB(camera) != sessions->IsFlipped(camera))
                sessions->ToggleFlip(camera);
        }
    }
    if (IVideoPTZCtlMan* ptzControls = GetVideoPTZCtlMan())
        ptzControls->AddCamera(camera);
    if (IVideoPTZPosMan* ptzPositions = GetVideoPTZPosMan())
        ptzPositions->AddCamera(camera);
    if (IVideoTextMan* captions = GetVideoTextMan())
        captions->AddCamera(camera);
    if (IVideoCameraMan* cameras = GetVideoCameraMan())
        cameras->AppendCamera(index, camera);
    // The window is already the active one, but its camera has changed; activating it again lets
    // whatever follows the active window pick up the new camera.
    if (ActiveIndex() == index)
        ActivateVideoWindow(index);
    if (videoArea != nullptr)
        SetFocus(videoArea);
}

void DetachCameraFromWindow(uint32_t camera) {
    IVideoCameraMan* cameras = GetVideoCameraMan();
    // Read before anything is removed: the table is cleared by window index, and the index is
    // needed again at the end. It is -1 for a camera in no window, and the table and the active
    // window are then left alone.
    const int index = cameras != nullptr ? cameras->GetIndex(camera) : -1;
    // The camera's window is restored while its session still exists; DestroySession comes further
    // down.
    RestoreCameraWindow(camera);
    if (IVideoTextMan* captions = GetVideoTextMan())
        captions->RemoveCamera(camera);
    if (IVideoPTZPosMan* ptzPositions = GetVideoPTZPosMan())
        ptzPositions->RemoveCamera(camera);
    if (IVideoPTZCtlMan* ptzControls = GetVideoPTZCtlMan())
        ptzControls->RemoveCamera(camera);
    if (IVideoSessionMan* sessions = GetVideoSessionMan())
        sessions->DestroySession(camera);
    if (cameras != nullptr && index >= 0)
        cameras->RemoveCamera(index);
    // Activated again after the removal, so the active window is now seen as empty.
    if (index >= 0 && ActiveIndex() == index)
        ActivateVideoWindow(index);
    ITelvaneMan* telvane = GetTelvaneMan();
    // Judged last, after RestoreCameraWindow may have changed the full-screen state. The main
    // window is locked only when it is not full screen, the restore flag is set and no session is
    // full.
    if (telvane != nullptr && !telvane->IsFullScreen() && telvane->GetFullScreenRestore() &&
        telvane->IsSessionFull() == 0)
        LockMainWindow();
}
