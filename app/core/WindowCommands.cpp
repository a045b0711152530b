/*
 * Carries out the commands of the video windows, the snapshots and the camera dialogs through
 * managers fetched anew at each call; the snapshot folder is the one thing kept between calls.
 * Commands find a camera key through CameraInWindow or ActiveCamera, where 0 stands for no camera,
 * and hand it to the sessions, the recorder or the open and close roads. When a manager is absent,
 * the step that needs it is skipped. Rearranging goes through SwapWindows and dialogs go through
 * RunAppDialog; a snapshot is written to its file before its dialog runs.
 */
#include "app/core/WindowCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/core/ActiveWindow.h"
#include "app/core/AppWindows.h"
#include "app/core/CameraRights.h"
#include "app/core/CameraLists.h"
#include "app/core/InitializeMan.h"
#include "app/core/TelvaneApp.h"
#include "app/core/TimeText.h"
#include "app/core/VideoRoads.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IVideoRectMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/settings/IAutoRecordMan.h"
#include "app/model/settings/IBCHSMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "base/PathUtil.h"
#include "platform/codepage.h"
#include "platform/winmsg.h"

namespace {

// The first preset command is the base plus one, so command minus base is the layout number
// itself: 32861 gives 1, while 32860 gives 0, which means no layout.
constexpr int kPresetLayoutCommandBase = 32860;
// Layout numbers run from 1 to this count; both the wrap in ActivateNextPresetLayout and the range
// check on commands rest on it.
constexpr int kWindowCommandsPresetLayoutCount = 32;
constexpr int kWindowCommandsLiveMode = 1;

// Without a play-mode manager the mode counts as 0, which no caller here lists, so the commands
// bound to a mode are then refused.
bool InMode(std::initializer_list<int> modes) {
    IPlayModeMan* playMode = GetPlayModeMan();
    const int mode = playMode != nullptr ? playMode->GetPlayMode() : 0;
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

bool InLiveMode() {
    return InMode({kWindowCommandsLiveMode});
}

// The camera now in the window takes the window's rectangle.
void MoveSessionToWindow(int index) {
    // Read after the cameras have traded places, so this is the window's new occupant; an empty
    // window has no session to move.
    const uint32_t camera = CameraInWindow(index);
    IVideoSessionMan* sessions = GetVideoSessionMan();
    IVideoRectMan* rects = GetVideoRectMan();
    if (camera != 0 && sessions != nullptr && rects != nullptr)
        sessions->MoveSession(camera, rects->GetRect(index));
}

// The two windows trade cameras and sessions; the active window follows the camera that was
// active.
void SwapWindows(int a, int b) {
    // The cameras trade first because MoveSessionToWindow looks up who is in each window now; done
    // earlier, it would send each session to the rectangle it already had.
    if (IVideoCameraMan* cameras = GetVideoCameraMan())
        cameras->SwapCamera(a, b);
    MoveSessionToWindow(a);
    MoveSessionToWindow(b);
    // With window 2 active in a swap of 2 and 5, window 5 is activated; when neither of the two is
    // active, the activation stays as it is.
    const int active = ActiveIndex();
    if (active == a)
        ActivateVideoWindow(b);
    else if (active == b)
        ActivateVideoWindow(a);
}

// Runs one guarded dialog without a parent, leaving the video area's full screen for it and
// returning to it afterwards when it was on; a dialog not built yet opens nothing.
void RunAppDialog(AppDialog kind, const AppDialogArgs& args) {
    // The dialog is made before full screen is touched, so a kind that cannot be built leaves the
    // screen as it was.
    IAppWindows* windows = GetAppWindows();
    std::unique_ptr<CDialog> dialog = windows != nullptr ? windows->MakeDialog(kind, args) : nullptr;
    if (!dialog)
        return;
    ExitVideoFullScreen();
    UnlockMainWindow(true);
    // Full screen comes back only when the dialog really ran, the main window is not full screen
    // already and the restore flag is set. These states are read after the dialog has closed,
    // since they may have changed while it was open.
    const bool ran = DoModalDialog(dialog.get());
    ITelvaneMan* telvane = GetTelvaneMan();
    if (ran && telvane != nullptr && !telvane->IsFullScreen() && telvane->GetFullScreenRestore())
        LockMainWindow();
}

// The subject is a bare key; ShowServerInfo sends a server's key along the same way.
void RunCameraDialog(AppDialog kind, uint32_t camera) {
    AppDialogArgs args;
    args.subject = camera;
    RunAppDialog(kind, args);
}

// The kind is 1 for a picture of the whole video area and 0 for one camera's picture.
void RunSnapshotDialog(const std::wstring& path, const std::wstring& name, int kind) {
    AppDialogArgs args;
    args.path = path;
    args.name = name;
    args.kind = kind;
    RunAppDialog(AppDialog::kSnapshot, args);
}

}  // namespace

int ForEachWindowCamera(const std::function<void(uint32_t camera)>& call) {
    if (!call)
        return 0;
    // The count is taken once, but each window is asked for its camera only when its turn comes,
    // so the function may close cameras as it goes. The result counts windows, not calls: four
    // windows with one camera give 4.
    const int count = WindowCount();
    for (int index = 0; index < count; ++index) {
        if (const uint32_t camera = CameraInWindow(index))
            call(camera);
    }
    return count;
}

void CloseActiveCamera(bool keepPreset, bool notify) {
    if (const uint32_t camera = ActiveCamera())
        CloseCamera(camera, keepPreset, notify);
}

// The results of the single closes are dropped, so the returned count does not tell whether they
// succeeded.
int CloseAllCameras(bool keepPreset, bool notify) {
    return ForEachWindowCamera([&](uint32_t camera) { CloseCamera(camera, keepPreset, notify); });
}

bool SwapVideoWindows(int a, int b, bool keepPreset) {
    const int count = WindowCount();
    if (a == b || a < 0 || b < 0 || a >= count || b >= count)
        return false;
    SwapWindows(a, b);
    // Two empty windows leave the preset mode on even without keepPreset, since no picture has
    // moved. Testing after the swap is as good as before it, because the same two windows hold the
    // same pair of cameras.
    if (!keepPreset && InLiveMode() && (CameraInWindow(a) != 0 || CameraInWindow(b) != 0))
        if (IPresetLayoutMan* presets = GetPresetLayoutMan())
            presets->SelectPresetLayout(0);
    return true;
}

void ToggleActiveFlip() {
    const uint32_t camera = ActiveCamera();
    IVideoSessionMan* sessions = GetVideoSessionMan();
    if (camera == 0 || sessions == nullptr || !sessions->IsSessionShown(camera))
        return;
    // The new state is read back from the session after the toggle, so the stored flag follows
    // what the session reports. The flip is kept in flag B and the mirror in flag A; exchanging
    // them would mix up the stored picture settings.
    sessions->ToggleFlip(camera);
    if (IBCHSMan* pictures = GetBCHSMan())
        pictures->SetDisplayFlagB(camera, sessions->IsFlipped(camera));
}

void ToggleActiveMirror() {
    const uint32_t camera = ActiveCamera();
    IVideoSessionMan* sessions = GetVideoSessionMan();
    if (camera == 0 || sessions == nullptr || !sessions->IsSessionShown(camera))
        return;
    // Toggle first, then read and store, in the same order as ToggleActiveFlip.
    sessions->ToggleMirror(camera);
    if (IBCHSMan* pictures = GetBCHSMan())
        pictures->SetDisplayFlagA(camera, sessions->IsMirrored(camera));
}

void StartActiveAutoRecord() {
    if (const uint32_t camera = ActiveCamera())
        StartCameraAutoRecord(camera);
}

void ToggleActiveAutoRecord() {
    const uint32_t camera = ActiveCamera();
    IAutoRecordMan* records = GetAutoRecordMan();
    if (camera == 0 || records == nullptr)
        return;
    // Stopping needs the key alone, while the start goes on to StartCameraAutoRecord, which also
    // looks up the camera's id.
    if (records->IsAutoRecording(camera))
        records->StopAutoRecord(camera);
    else
        StartActiveAutoRecord();
}

// The recorder is given both the key and the id, so without the camera kernel nothing is started.
void StartCameraAutoRecord(uint32_t camera) {
    IAutoRecordMan* records = GetAutoRecordMan();
    ICameraKernelMan* kernel = GetCameraKernelMan();
    if (records != nullptr && kernel != nullptr)
        records->StartAutoRecord(camera, kernel->GetCameraID(camera));
}

void HideCameraSession(uint32_t camera) {
    RestoreCameraWindow(camera);
    if (IVideoSessionMan* sessions = GetVideoSessionMan())
        sessions->ShowSession(camera, false);
    // Checked last, after the window is restored and the session hidden: the main window locks
    // again only when it is out of full screen, the restore flag is on and no session is full.
    ITelvaneMan* telvane = GetTelvaneMan();
    if (telvane != nullptr && !telvane->IsFullScreen() && telvane->GetFullScreenRestore() &&
        telvane->IsSessionFull() == 0)
        LockMainWindow();
}

void FillEmptyWindows(int n) {
    const int count = WindowCount();
    if (n >= count)
        return;
    if (InLiveMode()) {
        // The scan starts at n and never goes back, since the windows it has passed are empty or
        // were just emptied by a swap. With n = 4 and cameras in windows 0, 2, 5 and 7 of nine,
        // window 1 takes the camera of 5 and window 3 that of 7.
        int scan = n;
        for (int index = 0; index < n && scan < count; ++index) {
            if (CameraInWindow(index) != 0)
                continue;
            while (scan < count && CameraInWindow(scan) == 0)
                ++scan;
            // No camera is left from n on, so later gaps below n stay empty.
            if (scan == count)
                break;
            SwapWindows(index, scan);
            ++scan;
        }
        return;
    }
    // In playback n serves only the early return above; the whole layout is packed. With cameras
    // in windows 1 and 3 of four, window 0 takes the camera of 1, then window 1, now empty, takes
    // that of 3.
    int next = 0;
    for (int index = 0; index < count; ++index) {
        if (CameraInWindow(index) != 0)
            continue;
        // The search must start behind the gap: with windows 0 and 1 taken and 2 empty, next would
        // still be 0, and the camera of window 0 would be moved back into the gap.
        next = std::max(next, index + 1);
        while (next < count && CameraInWindow(next) == 0)
            ++next;
        if (next == count)
            break;
        SwapWindows(index, next);
    }
}

void OpenCameraList(const std::vector<uint32_t>& cameras) {
    IVideoCameraMan* windows = GetVideoCameraMan();
    for (uint32_t camera : cameras) {
        // Without a camera manager no camera counts as shown, so only the download check holds one
        // back. The false passed on ends the preset-layout mode.
        if (!IsCameraDownloading(camera) && (windows == nullptr || windows->GetIndex(camera) < 0))
            OpenRTCameraInFreeWindow(camera, false);
    }
}

void ShowCameraPage(int direction) {
    ITelvaneMan* telvane = GetTelvaneMan();
    if (telvane == nullptr)
        return;
    // Downloading cameras are left out before the pages are counted, so they take no place on a
    // page that OpenCameraList would then leave empty.
    std::vector<uint32_t> cameras;
    for (uint32_t camera : GetAllCameras()) {
        if (!IsCameraDownloading(camera))
            cameras.push_back(camera);
    }
    const int count = int(cameras.size());
    const int windows = WindowCount();
    // With no window there is no page to show.
    const int pages = windows > 0 ? (count + windows - 1) / windows : 0;
    // Zero pages means no window or no camera to open; the index -1 makes the next call start at
    // an end of the list.
    if (pages == 0) {
        telvane->SetPageIndex(-1);
        return;
    }
    // Everything fits, so nothing is closed and only the cameras not yet shown are opened.
    if (pages == 1) {
        telvane->SetPageIndex(0);
        OpenCameraList(cameras);
        return;
    }
    const int current = telvane->GetPageIndex();
    // Ten cameras in four windows make (10 + 3) / 4 = 3 pages. From page 2 a step of +1 gives 3
    // and wraps to 0; from page 0 a step of -1 wraps to 2. An index of -1, or one beyond a list
    // that has shrunk, also lands on the first or last page by direction.
    int page = current + direction;
    if (current < 0 || page < 0 || page >= pages)
        page = direction < 0 ? pages - 1 : 0;
    telvane->SetPageIndex(page);
    // The windows are emptied first so that the new page finds them free.
    CloseAllCameras(false, false);
    // Page 2 of those ten cameras starts at 2 * 4 = 8 and ends at min(12, 10) = 10, so the last
    // page opens two cameras.
    const int first = page * windows;
    const int end = std::min(first + windows, count);
    OpenCameraList(std::vector<uint32_t>(cameras.begin() + first, cameras.begin() + end));
}

void ShowNextCameraPage() {
    ShowCameraPage(+1);
}

void ShowPrevCameraPage() {
    ShowCameraPage(-1);
}

void ActivateNextPresetLayout() {
    ITelvaneMan* telvane = GetTelvaneMan();
    IPresetLayoutMan* presets = GetPresetLayoutMan();
    if (!InLiveMode() || telvane == nullptr || presets == nullptr)
        return;
    const int current = telvane->GetPresetLayoutIndex();
    for (int step = 1; step <= kWindowCommandsPresetLayoutCount; ++step) {
        // The subtraction and addition of 1 keep the number within 1 to 32: after 31 comes 31 % 32
        // + 1 = 32, and after 32 comes 32 % 32 + 1 = 1. A current index of 0 starts the search at
        // 1.
        const int number = (current + step - 1) % kWindowCommandsPresetLayoutCount + 1;
        if (!presets->HasPresetLayout(number))
            continue;
        // The last step of a full round comes back to the current layout, so when it is the only
        // one stored it is found here and not selected again.
        if (number != current) {
            telvane->SetPresetLayoutIndex(number);
            presets->SelectPresetLayout(number);
        }
        return;
    }
}

int GetPresetLayoutIndexFromCommand(int command) {
    const int index = command - kPresetLayoutCommandBase;
    return index >= 1 && index <= kWindowCommandsPresetLayoutCount ? index : 0;
}

PresetLayoutInfo CaptureCurrentLayout() {
    PresetLayoutInfo info;
    info.layout = WindowCount();
    ICameraKernelMan* kernel = GetCameraKernelMan();
    for (int index = 0; index < info.layout; ++index) {
        // Empty windows get no entry, which is why each entry carries its own window index.
        const uint32_t camera = CameraInWindow(index);
        if (camera == 0)
            continue;
        PresetCameraInfo entry;
        entry.cameraKey = int(camera);
        entry.windowIndex = index;
        // Without the kernel the entry keeps its key and window but no id or name is filled in.
        if (kernel != nullptr) {
            entry.cameraId = int(kernel->GetCameraID(camera));
            kernel->GetCameraName(entry.cameraName, camera);
        }
        info.cameras.push_back(entry);
    }
    return info;
}

std::wstring MakeSnapshotFilePath(const std::wstring& name) {
    // mkdtemp makes the folder with mode 0700; a failure is tried again on the next snapshot, and
    // a folder that has gone (a temporary-files cleaner on a long run) is made anew.
    static std::wstring folder;
    // lstat does not follow links, so a link standing where the folder was fails the directory
    // test and a new folder is made.
    struct stat info {};
    if (!folder.empty() && (lstat(NativePathW(folder).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
        folder.clear();
    if (folder.empty()) {
        std::string pattern =
            NativePathW(RemoveTrailingBackslashW(GetTempDirW()) + L"/optivra-snapshots-XXXXXX");
        // mkdtemp writes the final name over the six X characters in the buffer, so the folder is
        // taken from the pattern only after it succeeds.
        if (mkdtemp(pattern.data()) != nullptr)
            folder = zplat::Utf8ToWide(pattern);
    }
    return folder.empty() ? std::wstring() : folder + L"/" + name;
}

std::wstring MakePrivateSnapshotFile(const std::wstring& name) {
    const std::wstring path = MakeSnapshotFilePath(name);
    if (path.empty())
        return {};
    const std::string file = NativePathW(path);
    // unlink removes a link itself and not its target. Its result need not be checked: whatever
    // still stands at the path makes the O_EXCL open fail, and the caller gets an empty path.
    unlink(file.c_str());
    const int fd = open(file.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY, 0600);
    if (fd < 0)
        return {};
    close(fd);
    return path;
}

void SnapshotVideoArea() {
    ITelvaneMan* telvane = GetTelvaneMan();
    HWND videoArea = telvane != nullptr ? telvane->GetVideoWnd() : nullptr;
    const std::wstring name = MakeVideoAreaSnapshotName();
    const std::wstring path = MakeSnapshotFilePath(name);
    // SendMessageW returns only once the window has handled the message, so the pointer into path
    // stays valid for the handler. An answer of 0 ends the command without a dialog.
    if (videoArea == nullptr || path.empty() ||
        SendMessageW(videoArea, WM_APP_SAVE_VIDEO_AREA, 0, reinterpret_cast<LPARAM>(path.c_str())) == 0)
        return;
    RunSnapshotDialog(path, name, 1);
}

void SnapshotCamera(uint32_t camera) {
    // Mode 4 needs no snapshot right; modes 1 and 2 ask for it camera by camera, and other modes
    // refuse.
    if (!InMode({4}) && !(InMode({1, 2}) && HasSnapshotRight(camera)))
        return;
    IVideoSessionMan* sessions = GetVideoSessionMan();
    if (camera == 0 || sessions == nullptr || !sessions->IsSessionShown(camera))
        return;
    const std::wstring name = MakeCameraSnapshotName(camera);
    const std::wstring path = MakeSnapshotFilePath(name);
    if (path.empty() || !sessions->SaveSnapshot(camera, path, nullptr))
        return;
    RunSnapshotDialog(path, name, 0);
}

void ShowCameraInfo(uint32_t camera) {
    if (InMode({1, 2}))
        RunCameraDialog(AppDialog::kCameraInfo, camera);
}

void ShowCameraDebugInfo(uint32_t camera) {
    if (!InMode({1, 2}))
        return;
    // Asked for before the dialog, because the modal run returns only when the dialog has closed.
    if (ICameraKernelMan* kernel = GetCameraKernelMan())
        kernel->RequestCameraDebugInfo(camera);
    RunCameraDialog(AppDialog::kDebugInfo, camera);
}

void ShowServerInfo(uint32_t server) {
    if (InMode({1, 2}))
        RunCameraDialog(AppDialog::kServerInfo, server);
}

void ShowCameraDownloadBatch(const std::set<uint32_t>& cameras, const std::wstring& prefix) {
    if (!InMode({2}) || cameras.empty())
        return;
    AppDialogArgs args;
    args.title = prefix;
    // A single camera travels as the subject of its own dialog kind; several travel as a list, in
    // ascending key order because they come from a set.
    if (cameras.size() == 1) {
        args.subject = *cameras.begin();
        RunAppDialog(AppDialog::kCameraDownload, args);
        return;
    }
    args.cameras.assign(cameras.begin(), cameras.end());
    RunAppDialog(AppDialog::kCameraDownloadBatch, args);
}

void ShowSDCardStatus(uint32_t camera) {
    if (InMode({1, 2}))
        RunCameraDialog(AppDialog::kSDCardStatus, camera);
}

void ShowControlDO(uint32_t camera) {
    if (InMode({1, 2}))
        RunCameraDialog(AppDialog::kControlDO, camera);
}

void ShowIntranetTunnel(uint32_t camera) {
    if (InMode({1, 2}))
        RunCameraDialog(AppDialog::kIntranetTunnel, camera);
}

void ShowLinuxTestCmd(uint32_t camera) {
    if (InMode({1, 2}))
        RunCameraDialog(AppDialog::kLinuxTestCmd, camera);
}

// Bound to live view alone, unlike the neighbouring dialogs, which also open in mode 2.
void ShowAudioRestrain(uint32_t camera) {
    if (InMode({1}))
        RunCameraDialog(AppDialog::kAudioRestrain, camera);
}

// The active camera is read once and its key handed on; the mode and right checks are left to
// SnapshotCamera, as the other active-camera commands leave theirs to the command they call.
void SnapshotActiveCamera() {
    if (const uint32_t camera = ActiveCamera())
        SnapshotCamera(camera);
}

void ShowActiveCameraInfo() {
    if (const uint32_t camera = ActiveCamera())
        ShowCameraInfo(camera);
}

void ShowActiveSDCardStatus() {
    if (const uint32_t camera = ActiveCamera())
        ShowSDCardStatus(camera);
}

void ShowActiveControlDO() {
    if (const uint32_t camera = ActiveCamera())
        ShowControlDO(camera);
}

void ShowActiveIntranetTunnel() {
    if (const uint32_t camera = ActiveCamera())
        ShowIntranetTunnel(camera);
}

void ShowActiveLinuxTestCmd() {
    if (const uint32_t camera = ActiveCamera())
        ShowLinuxTestCmd(camera);
}

void ShowActiveAudioRestrain() {
    if (const uint32_t camera = ActiveCamera())
        ShowAudioRestrain(camera);
}
