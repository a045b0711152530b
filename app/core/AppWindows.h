#pragma once
// What start-up needs of the windows; the program's main folder implements it and main() binds it,
// so the core links nothing of the windows.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/wintypes.h"

// Sent synchronously to the main window by the planned shutdown, both parameters 0: the window
// closes what is open and powers the computer off.
inline constexpr UINT WM_APP_PLAN_SHUTDOWN = WM_APP + 1014;

// Sent to the video-area window, wParam 0 and lParam the wide file path: the window saves a picture
// of the whole video area to that file and answers non-zero, or 0 when the area is empty or the
// save fails. Same thread only, as it carries a pointer.
inline constexpr UINT WM_APP_SAVE_VIDEO_AREA = WM_APP + 1012;

// The dialogs the window commands open.
enum class AppDialog {
    kSnapshot,
    kCameraInfo,
    kDebugInfo,
    kServerInfo,
    kCameraDownload,
    kCameraDownloadBatch,
    kSDCardStatus,
    kControlDO,
    kIntranetTunnel,
    kLinuxTestCmd,
    kAudioRestrain,
    kOutputPopup,
    kOpticalZoom,
    kDigitalZoom,
};

struct PTZPosArea;

// What a dialog is opened on; each dialog reads its own fields.
struct AppDialogArgs {
    uint32_t subject = 0;            // the camera, or the server of the server information
    std::vector<uint32_t> cameras;   // the cameras of a batch download
    std::wstring title;              // the start of the download dialogs' title
    std::wstring path;               // the snapshot's file
    std::wstring name;               // the snapshot's name
    int kind = 0;                    // the snapshot: 1 the whole video area, 0 one camera
    POINT anchor{};                  // the zoom popups' corner on screen
    HWND owner = nullptr;            // the zoom popups' video window
    PTZPosArea* zoomArea = nullptr;  // the optical zoom's move, filled when it ends with IDOK
};

class IAppWindows {
public:
    // The display choice before the managers exist: 1 confirmed or timed out, 2 picked directly, 3
    // none (cancelled, or fewer than two displays). For 1 and 2 the display's rectangle and its
    // number from 1.
    virtual int ChooseDisplay(RECT& rect, int& number) = 0;
    // Builds the main window (with its hidden activation window), placed at the rectangle unless
    // it is empty, runs it modally and destroys it; answers its modal result.
    virtual INT_PTR RunMainWindow(const RECT& placement) = 0;
    // The main window while it is open, else null.
    virtual HWND GetMainWindow() = 0;
    // Runs the skinned message box modally over the main window: OK alone unless showCancel;
    // answers IDOK or IDCANCEL.
    virtual int RunMessageBox(const std::wstring& text, const std::wstring& caption, BOOL showCancel) = 0;
    // The dialog, without a parent, for the caller to run; null while it is not built.
    virtual std::unique_ptr<CDialog> MakeDialog(AppDialog dialog, const AppDialogArgs& args) = 0;

protected:
    ~IAppWindows() = default;
};

// The windows of the running program, for the managers that talk to the main window; null outside
// a run.
IAppWindows* GetAppWindows();
void SetAppWindows(IAppWindows* windows);
