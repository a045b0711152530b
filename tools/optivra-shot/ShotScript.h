#pragma once
// The steps of optivra-shot, run one after the other inside the main window's modal loop. Each
// prints "step <n> <verb> ok|fail <detail>" when it ends; a step that does not end within its time
// limit fails. A failed step ends the script.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/config/SettingRecords.h"
#include "base/MediaFrame.h"
#include "platform/wintypes.h"

class CDialog;
class CDlgLogin;
class CSearchedTimeRange;
class CTelvaneDlg;

class CShotScript : public QObject {
public:
    // The steps as given on the command line (verb and arguments); false with a message for a
    // script that does not parse.
    static bool Parse(const std::vector<std::string>& args, std::vector<std::vector<std::string>>& steps,
                      std::string& error);

    CShotScript(std::vector<std::vector<std::string>> steps, int timeoutSeconds);
    // Starts with the main window once its modal loop runs.
    void Start(CTelvaneDlg* window);
    // The login dialog, once its modal loop runs.
    void OnLoginDialog(CDlgLogin* dialog);
    // Any other dialog, once its modal loop runs: the dialog a step opened (camera information,
    // download, record search, AVI conversion), and the message boxes it answers.
    void OnPopup(CDialog* dialog);
    // After the program's end: a close request (SIGTERM) during an idle step ends the script there,
    // as the step's own end would.
    void OnProgramEnded();
    bool AllPassed() const { return m_failed == 0 && m_next >= m_steps.size(); }

private:
    enum class State { Pending, Ok, Fail };
    struct Result {
        State state = State::Pending;
        std::string detail;
    };
    using Poll = std::function<Result()>;
    // A download a step started and how it ended.
    struct DownloadWatch;

    void Begin();
    void Tick();
    // Bounds what no step's limit covers, the start until the main window runs and the end after
    // the last step: when it runs out the program is closed as by SIGTERM, and when that does not end
    // it in as long again, the process ends.
    void Watch(const char* what, int allowanceMs = 0);
    void OnWatchdog();
    void End(const Result& result);
    // Sets up the current step; answers the poll that tells when it ended.
    Poll Prepare(const std::vector<std::string>& step);
    Poll Login(const std::string& address, const std::string& user, const std::string& password);
    Poll LoginDialog(const std::string& address, const std::string& user, const std::string& password,
                     bool lan);
    Poll AutoLogin();
    Poll Mode(int mode);
    Poll Layout(int count);
    Poll Open(int k, int index);
    // The listing of the live, remote or local tree.
    Poll Tree(const std::string& which);
    Poll WaitCameras(int count);
    // The live bar's layout menu answered with the item of that many windows.
    Poll BarLayout(int count);
    // The live bar's Record (kBarRecord) or close-all (kBarCloseAll) button pressed.
    static constexpr int kBarRecord = 2668;
    static constexpr int kBarCloseAll = 2667;
    Poll BarButton(int id);
    // The live bar's preset-layout menu answered with preset layout `number` (1 to 32).
    Poll BarPresetLayout(int number);
    // Waits up to `seconds` until `count` live windows show a camera whose frames the live recorder
    // takes again since the camera opened.
    Poll WaitRecording(int count, int seconds);
    // Waits up to `seconds` for a line of the live bar's event log that holds `text` and came since
    // the step before it began: what that step set off may be told before this one begins.
    Poll WaitLog(const std::string& text, int seconds);
    // Prints "log <line>" per line of the event log, then "record setting=0|1 pressed=0|1 tip=<tip>".
    Poll EventLog();
    Poll WaitVideo(int count, int seconds);
    Poll Shot(const std::string& which, const std::string& file);
    // The dialog of the template, opened the way the program opens it, saved as PNG once it has
    // drawn itself, then closed.
    Poll ShotDialog(UINT templateId, const std::string& file);
    // The main window in each play mode, then every dialog ShotDialog opens, one PNG each in the
    // folder; fails at the end when any picture failed.
    Poll ShotAll(const std::string& folder);
    // Prints "<verb> begin" and lets the step run `ms` unpolled; gives the time it ends.
    int64_t BeginQuiet(const char* verb, int64_t ms);
    Poll Idle(int seconds);
    // Quiet until the wall clock next reaches `second` (0 to 59) of a minute; the detail gives
    // that moment in seconds since 1970.
    Poll IdleUntil(int second);
    // Prints "frames begin", then for S seconds counts the pictures each video window of the layout
    // paints; the detail gives their sum, the windows, how many of them show a picture that changed
    // in the step's last moment, and the fewest one window painted.
    Poll Frames(int seconds);
    Poll Timeline(int seconds);
    Poll DownloadRange(int k, const TimeValue& from, const TimeValue& to, uint32_t formats);
    // The one-camera download dialog from the remote tree's Download: the first recorded minute
    // and the minutes after it in that hour, in the formats; ends once the dialog started it.
    Poll DownloadDialog(int k, int minutes, uint32_t formats);
    // Waits for the end of the k-th camera's download a step started.
    Poll WaitDownload(int k);
    // Starts watching the k-th camera's download before it starts.
    std::shared_ptr<DownloadWatch> WatchDownload(int k, uint32_t camera);
    Poll RecordSearch(const std::string& folder, bool deleteMinute);
    Poll AVIConvert(const std::string& source, const std::string& dest, uint32_t camera);
    Poll LocalFolders(const std::string& folder);
    Poll PresetSet(int number, const std::string& name);
    Poll PTZPresets();
    Poll CameraInfo(int k, bool reboot);
    // Opens the camera information, download or AVI conversion dialog and leaves it open.
    Poll OpenDialog(const std::string& name, int k);
    Poll Activate(int index);
    Poll PTZHold(int button, int ms);
    Poll Quit();
    Poll FocusVideo();
    Poll Key(bool down, const std::string& name);
    Poll Set(const std::string& key, const std::string& value);
    Poll Snapshot(int index);
    Poll StartLayout(int number);
    Poll AddUser(const std::string& name, const std::string& password);

    std::vector<std::vector<std::string>> m_steps;
    int m_timeoutMs;
    size_t m_next = 0;
    int m_failed = 0;
    CTelvaneDlg* m_window = nullptr;
    ServerLoginInfo m_lastLogin;
    // The login dialog of a login-dialog step and its window once filled.
    CDlgLogin* m_loginDialog = nullptr;
    HWND m_loginWindow = nullptr;
    // Moves a searched range's end to `minute` of its begin's date and hour (with seconds, the
    // begin to second 0 and the end to 59) as the operator does, a list at a time as the searches
    // answer: Ok once the range stands there, Fail when the minute is not recorded.
    static Result NarrowRange(CDialog* dialog, CSearchedTimeRange& range, int minute);
    // Forgets the last dialog and answered boxes before a step opens its dialog.
    void ExpectDialog();
    // The step's dialog as that type once its window exists, else null; `closed` once it has gone.
    template <class Dialog>
    Dialog* StepDialog(bool& closed);

    // The last dialog shown other than message boxes, and its window once seen.
    CDialog* m_stepDialog = nullptr;
    HWND m_stepWindow = nullptr;
    // The window of the last dialog shown other than message boxes, the login dialog included.
    HWND m_popupWindow = nullptr;
    // The dialogs a dialog's shot opened, to close when it fails.
    std::vector<HWND> m_shotWindows;
    // Message boxes are answered OK while set; counts those answered and keeps the last text.
    bool m_answerBoxes = false;
    int m_boxesAnswered = 0;
    std::wstring m_lastBoxText;
    // The live bar's event log as the last step began, and as the step before it began.
    std::vector<std::wstring> m_logAtStep;
    std::vector<std::wstring> m_logAtStepBefore;
    // Downloads started by steps, by the camera's place in the tree, until waited for.
    std::map<int, std::shared_ptr<DownloadWatch>> m_downloads;
    // The window of the last snapshot preview that ran.
    HWND m_snapshotWindow = nullptr;
    Poll m_poll;
    int64_t m_deadline = 0;
    // The end of an idle step, which is not polled; 0 otherwise.
    int64_t m_quietUntil = 0;
    QTimer m_timer;
    QTimer m_watchdog;
    std::string m_watching;
    bool m_closing = false;
    // The message box the program showed before its main window, for the watchdog to tell.
    std::wstring m_startBox;
};
