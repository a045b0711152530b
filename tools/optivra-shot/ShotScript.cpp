#include "tools/optivra-shot/ShotScript.h"

#include <QElapsedTimer>
#include <QImage>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <utility>

#include "app/config/RegisterMan.h"
#include "app/config/SettingRecords.h"
#include "app/core/InitializeMan.h"
#include "app/core/PrivateMessages.h"
#include "app/core/TimeText.h"
#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"
#include "app/dialogs/main/BottomBarHelper.h"
#include "app/core/ActiveWindow.h"
#include "app/core/DisplayNames.h"
#include "app/core/TelvaneApp.h"
#include "app/core/WindowCommands.h"
#include "app/dialogs/admin/DlgCameraInfo.h"
#include "app/dialogs/admin/DlgLogin.h"
#include "app/dialogs/main/DlgMessageBox.h"
#include "app/dialogs/media/DlgAVIConvert.h"
#include "app/dialogs/media/DlgCameraDownload.h"
#include "app/dialogs/media/DlgPresetSetting.h"
#include "app/dialogs/media/DlgRecordSearch.h"
#include "app/dialogs/media/RecordManagers.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/dialogs/main/DlgSnapshot.h"
#include "app/dialogs/main/DlgVideo.h"
#include "app/dialogs/main/PanelContainers.h"
#include "app/dialogs/main/TelvaneDlg.h"
#include "app/dialogs/testing/TreeListing.h"
#include "app/dialogs/testing/VideoPicture.h"
#include "app/text/StateText.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoPTZCtlMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "platform/ui/menu.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/playback/IPBDownMediaKernelMan.h"
#include "app/model/playback/IPBTimeMan.h"
#include "app/model/playback/IPlaybackLocalMan.h"
#include "app/model/playback/IRecordPBDownMan.h"
#include "app/model/playback/IRecordRTMan.h"
#include "app/model/playback/PBDownInfo.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/IUserConfigMan.h"
#include "app/model/servers/ICameraLocalMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/servers/ICameraKernelListMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/servers/IServerSettingMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/ui/Balloon.h"
#include "app/skin/ui/ZkButton.h"
#include "app/text/LangText.h"
#include "base/PathUtil.h"
#include "base/TextConv.h"
#include "platform/ui/dialog.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/wnd.h"

namespace {

// What the program's start (until its main window runs) or its end may take beyond a step's limit.
constexpr int kProgramAllowanceMs = 30000;
constexpr int kPollMs = 20;
// How long before the end of a frames step its windows' pictures are taken to tell moving ones.
constexpr int kMovingMs = 400;
// The server state of a logged-in server.
constexpr int kLoggedIn = 5;

int64_t NowMs() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

bool ParseNumber(const std::string& text, long low, long high, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high)
        return false;
    out = static_cast<int>(v);
    return true;
}

// Verbs and how many arguments each takes.
struct Verb {
    const char* name;
    size_t arguments;
};
constexpr Verb kVerbs[] = {
    {"login", 3},
    {"login-dialog", 3},
    {"autologin", 0},
    {"mode", 1},
    {"layout", 1},
    {"open", 2},
    {"tree", 1},
    {"wait-cameras", 1},
    {"wait-video", 2},
    {"shot", 2},
    {"idle", 1},
    {"idle-until", 1},
    {"frames", 1},
    {"timeline", 1},
    {"download-range", 4},
    {"local-folders", 1},
    {"quit", 0},
    {"preset-set", 2},
    {"ptz-presets", 0},
    {"camera-info", 1},
    {"bar-layout", 1},
    {"focus", 1},
    {"key", 2},
    {"set", 2},
    {"snapshot", 1},
    {"activate", 1},
    {"ptz-hold", 2},
    {"download-dialog", 3},
    {"wait-download", 1},
    {"record-search", 1},
    {"avi-convert", 3},
    {"open-dialog", 2},
    {"start-layout", 1},
    {"user", 2},
    {"bar", 1},
    {"wait-log", 2},
    {"wait-recording", 2},
    {"event-log", 0},
};

// The PTZ page's held buttons by the names the steps use.
struct PTZButtonName {
    const char* name;
    int id;
};
constexpr PTZButtonName kPTZButtons[] = {
    {"up-left", CDlgPTZ::kUpLeft},
    {"up", CDlgPTZ::kUp},
    {"up-right", CDlgPTZ::kUpRight},
    {"left", CDlgPTZ::kLeft},
    {"right", CDlgPTZ::kRight},
    {"down-left", CDlgPTZ::kDownLeft},
    {"down", CDlgPTZ::kDown},
    {"down-right", CDlgPTZ::kDownRight},
    {"zoom-in", CDlgPTZ::kZoomIn},
    {"zoom-out", CDlgPTZ::kZoomOut},
    {"focus-near", CDlgPTZ::kFocusNear},
    {"focus-far", CDlgPTZ::kFocusFar},
    {"iris-open", CDlgPTZ::kIrisOpen},
    {"iris-close", CDlgPTZ::kIrisClose},
};

int PTZButtonId(const std::string& name) {
    for (const PTZButtonName& button : kPTZButtons) {
        if (name == button.name)
            return button.id;
    }
    return 0;
}

// A time as YYYYMMDDhhmmss, checked field by field.
bool ParseTime(const std::string& text, TimeValue& out) {
    if (text.size() != 14 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const auto field = [&text](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
    const int month = field(4, 2), day = field(6, 2), hour = field(8, 2), minute = field(10, 2),
              second = field(12, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return false;
    TimeValue value;
    value.date = uint32_t(std::stoul(text.substr(0, 8)));
    value.hour = uint8_t(hour);
    value.minute = uint8_t(minute);
    value.second = uint8_t(second);
    out = NormalizeTimeValue(value);
    return out.date == value.date && out.hour == value.hour && out.minute == value.minute;
}

// The record formats of a download: 1 the storage library, 2 AVI.
int FormatMask(const std::string& text) {
    return text == "bin" ? 1 : text == "avi" ? 2 : text == "both" ? 3 : 0;
}

// The Config menu's commands the steps give.
constexpr int kCmdLogin = 32796;
constexpr int kCmdAVIConvert = 32785;
constexpr int kCmdRecordSearch = 32786;

constexpr int kBarLogList = 2602;

// The live bar's event log, null before the bar exists.
CTreeCtrl* EventLogList(CTelvaneDlg* window) {
    CDlgBottom* bottom = window != nullptr ? window->GetBottomPane() : nullptr;
    return bottom != nullptr ? dynamic_cast<CTreeCtrl*>(bottom->Realtime().GetDlgItem(kBarLogList)) : nullptr;
}

// Its lines, oldest first; none before the bar exists.
std::vector<std::wstring> EventLogLines(CTelvaneDlg* window) {
    std::vector<std::wstring> lines;
    CTreeCtrl* log = EventLogList(window);
    for (HTREEITEM line = log != nullptr ? log->GetRootItem() : nullptr; line != nullptr;
         line = log->GetNextSiblingItem(line))
        lines.push_back(log->GetItemText(line));
    return lines;
}

}  // namespace

bool CShotScript::Parse(const std::vector<std::string>& args, std::vector<std::vector<std::string>>& steps,
                        std::string& error) {
    for (size_t i = 0; i < args.size();) {
        const Verb* verb = nullptr;
        for (const Verb& v : kVerbs) {
            if (args[i] == v.name)
                verb = &v;
        }
        if (verb == nullptr) {
            error = "unknown step '" + args[i] + "'";
            return false;
        }
        if (i + verb->arguments >= args.size()) {
            error = std::string("step '") + verb->name + "' needs " + std::to_string(verb->arguments) +
                    " argument(s)";
            return false;
        }
        size_t count = 1 + verb->arguments;
        // The login dialog's step may end with "lan", the camera information's with "reboot".
        if (args[i] == "login-dialog" && i + count < args.size() && args[i + count] == "lan")
            ++count;
        if (args[i] == "camera-info" && i + count < args.size() && args[i + count] == "reboot")
            ++count;
        if (args[i] == "record-search" && i + count < args.size() && args[i + count] == "delete-minute")
            ++count;
        // A dialog's shot names the template and the file.
        if (args[i] == "shot" && args[i + 1] == "dialog" && ++count + i > args.size()) {
            error = "step 'shot dialog' needs a template id and a file";
            return false;
        }
        steps.emplace_back(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i + count));
        i += count;
    }
    return true;
}

CShotScript::CShotScript(std::vector<std::vector<std::string>> steps, int timeoutSeconds)
    : m_steps(std::move(steps)), m_timeoutMs(timeoutSeconds * 1000) {
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] { OnWatchdog(); });
    // Building the program takes a while under the sanitizers on a busy machine; a box it shows
    // before its main window is given the step's limit from its opening (OnPopup).
    Watch("open its main window", kProgramAllowanceMs);
}

void CShotScript::Start(CTelvaneDlg* window) {
    m_window = window;
    m_watchdog.stop();
    QTimer::singleShot(0, this, [this] { Begin(); });
}

void CShotScript::Watch(const char* what, int allowanceMs) {
    m_watching = what;
    m_watchdog.start(m_timeoutMs + allowanceMs);
}

void CShotScript::OnWatchdog() {
    const int seconds = (m_watchdog.interval() + 999) / 1000;
    if (!m_closing) {
        std::fprintf(stderr, "optivra-shot: the program did not %s within %d s; closing it%s%s\n",
                     m_watching.c_str(), seconds,
                     m_startBox.empty() ? "" : ", its message: ", WideToUtf8(m_startBox).c_str());
        ++m_failed;
        m_closing = true;
        m_watchdog.start(m_timeoutMs + kProgramAllowanceMs);
        // The program's own close request, as from outside.
        raise(SIGTERM);
        return;
    }
    std::fprintf(stderr, "optivra-shot: the program did not close within %d s of the close request\n",
                 seconds);
    std::fflush(stderr);
    std::_Exit(1);
}

void CShotScript::Begin() {
    if (m_next >= m_steps.size()) {
        m_timer.stop();
        Watch("end after the last step", kProgramAllowanceMs);
        return;
    }
    const std::vector<std::string>& step = m_steps[m_next];
    m_deadline = NowMs() + m_timeoutMs;
    m_logAtStepBefore = std::exchange(m_logAtStep, EventLogLines(m_window));
    m_poll = Prepare(step);
    if (!m_poll) {
        End({State::Fail, "bad arguments"});
        return;
    }
    const size_t current = m_next;
    Tick();
    // A step still running is polled, except an idle one, which wakes the program only at its end.
    if (m_next == current && m_quietUntil == 0 && !m_timer.isActive())
        m_timer.start();
}

void CShotScript::Tick() {
    if (!m_poll)
        return;
    const Result result = m_poll();
    if (result.state != State::Pending) {
        End(result);
    } else if (m_quietUntil != 0) {
        const int64_t left = m_quietUntil - NowMs();
        QTimer::singleShot(static_cast<int>(std::max<int64_t>(left, 1)), Qt::PreciseTimer, this,
                           [this] { Tick(); });
    } else if (NowMs() > m_deadline) {
        End({State::Fail, "timed out" + (result.detail.empty() ? std::string() : ": " + result.detail)});
    }
}

void CShotScript::OnProgramEnded() {
    m_watchdog.stop();
    if (!m_poll || m_next >= m_steps.size() || m_steps[m_next][0] != "idle")
        return;
    std::printf("step %zu idle ok program closed\n", m_next + 1);
    std::fflush(stdout);
    m_poll = nullptr;
    m_next = m_steps.size();
}

void CShotScript::End(const Result& result) {
    const bool ok = result.state == State::Ok;
    m_answerBoxes = false;
    std::printf("step %zu %s %s %s\n", m_next + 1, m_steps[m_next][0].c_str(), ok ? "ok" : "fail",
                result.detail.c_str());
    std::fflush(stdout);
    m_poll = nullptr;
    m_quietUntil = 0;
    ++m_next;
    if (!ok) {
        ++m_failed;
        m_next = m_steps.size();
        m_timer.stop();
        Watch("end after the failed step", kProgramAllowanceMs);
        // The program ends as after the last step.
        if (m_window != nullptr && m_window->m_hWnd != nullptr)
            m_window->PostMessage(WM_APP_QUIT);
        return;
    }
    QTimer::singleShot(0, this, [this] { Begin(); });
}

CShotScript::Poll CShotScript::Prepare(const std::vector<std::string>& step) {
    const std::string& verb = step[0];
    int n = 0;
    int s = 0;
    if (verb == "login")
        return Login(step[1], step[2], step[3]);
    if (verb == "login-dialog")
        return LoginDialog(step[1], step[2], step[3], step.size() > 4);
    if (verb == "autologin")
        return AutoLogin();
    if (verb == "mode" && ParseNumber(step[1], 1, 4, n) && n != 3)
        return Mode(n);
    if (verb == "layout" && ParseNumber(step[1], 1, 64, n))
        return Layout(n);
    if (verb == "open" && step[1].rfind("camera#", 0) == 0 && ParseNumber(step[1].substr(7), 0, 100000, n) &&
        ParseNumber(step[2], 0, 63, s))
        return Open(n, s);
    if (verb == "tree" && (step[1] == "live" || step[1] == "remote" || step[1] == "local"))
        return Tree(step[1]);
    if (verb == "wait-cameras" && ParseNumber(step[1], 1, 100000, n))
        return WaitCameras(n);
    if (verb == "bar-layout" && ParseNumber(step[1], 1, 64, n))
        return BarLayout(n);
    if (verb == "bar" && (step[1] == "record" || step[1] == "close-all"))
        return BarButton(step[1] == "record" ? kBarRecord : kBarCloseAll);
    if (verb == "bar" && step[1].rfind("preset-", 0) == 0 && ParseNumber(step[1].substr(7), 1, 32, n))
        return BarPresetLayout(n);
    if (verb == "wait-recording" && ParseNumber(step[1], 1, 64, n) && ParseNumber(step[2], 0, 3600, s))
        return WaitRecording(n, s);
    if (verb == "wait-log" && ParseNumber(step[2], 0, 3600, s))
        return WaitLog(step[1], s);
    if (verb == "event-log")
        return EventLog();
    if (verb == "wait-video" && ParseNumber(step[1], 0, 64, n) && ParseNumber(step[2], 0, 3600, s))
        return WaitVideo(n, s);
    if (verb == "shot" && (step[1] == "main" || step[1] == "video"))
        return Shot(step[1], step[2]);
    if (verb == "shot" && step[1] == "dialog" && ParseNumber(step[2], 1, 0xFFFF, n))
        return ShotDialog(UINT(n), step[3]);
    if (verb == "shot" && step[1] == "all")
        return ShotAll(step[2]);
    if (verb == "idle" && ParseNumber(step[1], 0, 3600, s))
        return Idle(s);
    if (verb == "idle-until" && ParseNumber(step[1], 0, 59, s))
        return IdleUntil(s);
    if (verb == "frames" && ParseNumber(step[1], 1, 3600, s))
        return Frames(s);
    if (verb == "timeline" && ParseNumber(step[1], 0, 3600, s))
        return Timeline(s);
    TimeValue from;
    TimeValue to;
    if (verb == "download-range" && step[1].rfind("camera#", 0) == 0 &&
        ParseNumber(step[1].substr(7), 0, 100000, n) && ParseTime(step[2], from) && ParseTime(step[3], to) &&
        FormatMask(step[4]) != 0)
        return DownloadRange(n, from, to, uint32_t(FormatMask(step[4])));
    if (verb == "download-dialog" && ParseNumber(step[1], 0, 100000, n) && ParseNumber(step[2], 1, 60, s) &&
        FormatMask(step[3]) != 0)
        return DownloadDialog(n, s, uint32_t(FormatMask(step[3])));
    if (verb == "wait-download" && ParseNumber(step[1], 0, 100000, n))
        return WaitDownload(n);
    if (verb == "record-search")
        return RecordSearch(step[1], step.size() > 2);
    if (verb == "avi-convert" && ParseNumber(step[3], 1, 0x7FFFFFFF, n))
        return AVIConvert(step[1], step[2], uint32_t(n));
    if (verb == "local-folders")
        return LocalFolders(step[1]);
    if (verb == "activate" && ParseNumber(step[1], 0, 63, n))
        return Activate(n);
    if (verb == "ptz-hold" && PTZButtonId(step[1]) != 0 && ParseNumber(step[2], 0, 60000, s))
        return PTZHold(PTZButtonId(step[1]), s);
    if (verb == "quit")
        return Quit();
    if (verb == "preset-set" && ParseNumber(step[1], 1, 255, n))
        return PresetSet(n, step[2]);
    if (verb == "ptz-presets")
        return PTZPresets();
    if (verb == "camera-info" && ParseNumber(step[1], 0, 100000, n))
        return CameraInfo(n, step.size() > 2);
    if (verb == "open-dialog" &&
        (step[1] == "camera-info" || step[1] == "download" || step[1] == "avi-convert") &&
        ParseNumber(step[2], 0, 100000, n))
        return OpenDialog(step[1], n);
    if (verb == "focus" && step[1] == "video")
        return FocusVideo();
    if (verb == "key" && (step[1] == "down" || step[1] == "up"))
        return Key(step[1] == "down", step[2]);
    if (verb == "set")
        return Set(step[1], step[2]);
    if (verb == "snapshot" && ParseNumber(step[1], 0, 63, n))
        return Snapshot(n);
    if (verb == "start-layout" && ParseNumber(step[1], 1, 32, n))
        return StartLayout(n);
    if (verb == "user")
        return AddUser(step[1], step[2]);
    return nullptr;
}

CShotScript::Poll CShotScript::Login(const std::string& address, const std::string& user,
                                     const std::string& password) {
    const size_t colon = address.rfind(':');
    int port = 0;
    IServerKernelMan* servers = GetServerKernelMan();
    if (colon == std::string::npos || !ParseNumber(address.substr(colon + 1), 1, 65535, port) ||
        servers == nullptr)
        return nullptr;
    ServerLoginInfo info;
    info.server = Utf8ToWide(address.substr(0, colon));
    info.port = static_cast<uint16_t>(port);
    info.user = Utf8ToWide(user);
    info.password = Utf8ToWide(password);
    const uint32_t server = servers->Login(info, 1, false);
    if (server == 0)
        return [] { return Result{State::Fail, "login refused"}; };
    m_lastLogin = info;
    return [servers, server]() -> Result {
        const int state = servers->GetServerState(server);
        if (state == kLoggedIn && servers->HasServerCameraList(server))
            return {State::Ok, "server state 5"};
        return {State::Pending, "server state " + std::to_string(state)};
    };
}

void CShotScript::OnLoginDialog(CDlgLogin* dialog) {
    m_loginDialog = dialog;
    m_loginWindow = nullptr;
    // A dialog as any other for the steps that picture or close it.
    m_popupWindow = dialog->m_hWnd;
}

// Opens the login dialog by the Config menu's command, fills it and presses OK; the outcome is the
// dialog closing, a balloon refusing the input, or a failure state ending the pending login.
CShotScript::Poll CShotScript::LoginDialog(const std::string& address, const std::string& user,
                                           const std::string& password, bool lan) {
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos)
        return nullptr;
    m_loginDialog = nullptr;
    m_loginWindow = nullptr;
    m_window->PostMessage(WM_COMMAND, kCmdLogin, 0);
    const std::wstring host = Utf8ToWide(address.substr(0, colon));
    const std::wstring port = Utf8ToWide(address.substr(colon + 1));
    const std::wstring account = Utf8ToWide(user);
    const std::wstring pass = Utf8ToWide(password);
    return [this, host, port, account, pass, lan]() -> Result {
        if (m_loginWindow == nullptr) {
            if (m_loginDialog == nullptr || m_loginDialog->m_hWnd == nullptr)
                return {State::Pending, "no login dialog"};
            m_loginWindow = m_loginDialog->m_hWnd;
            m_loginDialog->GetDlgItem(2521)->SetWindowText(host);
            m_loginDialog->GetDlgItem(2527)->SetWindowText(port);
            m_loginDialog->GetDlgItem(2513)->SetWindowText(account);
            m_loginDialog->GetDlgItem(2515)->SetWindowText(pass);
            if (lan)
                m_loginDialog->SendMessage(WM_COMMAND, MAKEWPARAM(2900, BN_CLICKED),
                                           reinterpret_cast<LPARAM>(m_loginDialog->GetDlgItem(2900)->m_hWnd));
            m_loginDialog->OnOK();
            // A refusal is read at once: the balloon hides itself after a while.
            CExBalloonTipW* balloon = GetBalloonMessage();
            const std::wstring refusal = balloon->m_hWnd != nullptr && balloon->IsWindowVisible()
                                             ? balloon->GetText()
                                             : std::wstring();
            ITelvaneMan* telvane = GetTelvaneMan();
            if (refusal.empty() || telvane == nullptr || telvane->GetLoginServer() != 0)
                return {State::Pending, "pressed OK"};
            m_loginDialog->OnCancel();
            m_loginDialog = nullptr;
            return {State::Ok, "refused \"" + WideToUtf8(refusal) + "\""};
        }
        if (!::IsWindow(m_loginWindow)) {
            ServerLoginInfo login;
            login.server = host;
            login.port = static_cast<uint16_t>(std::wcstoul(port.c_str(), nullptr, 10));
            login.user = account;
            const uint32_t server = FindServerByLoginInfo(login);
            IServerKernelMan* servers = GetServerKernelMan();
            const int state = server != 0 && servers != nullptr ? servers->GetServerState(server) : 0;
            return {State::Ok, "closed state=" + std::to_string(state)};
        }
        ITelvaneMan* telvane = GetTelvaneMan();
        if (telvane == nullptr || telvane->GetLoginServer() != 0)
            return {State::Pending, "login pending"};
        const UINT lines = m_loginDialog->GetLog().GetCount();
        // A login that reached state 5 closes the dialog: its window goes once the loop ends.
        if (lines == 0 || m_loginDialog->GetLastState() == kLoggedIn)
            return {State::Pending, "no outcome"};
        const Result result{State::Ok, "open state=" + std::to_string(m_loginDialog->GetLastState()) +
                                           " lines=" + std::to_string(lines)};
        m_loginDialog->OnCancel();
        m_loginDialog = nullptr;
        return result;
    };
}

// Stores the last login as an entry that logs in at start-up, as the live tree's command does.
CShotScript::Poll CShotScript::AutoLogin() {
    IServerSettingMan* stored = GetServerSettingMan();
    if (stored == nullptr || m_lastLogin.server.empty())
        return [] { return Result{State::Fail, "no login to store"}; };
    int id = stored->FindServerSetting(m_lastLogin);
    if (id == 0)
        id = stored->AddServerSetting(m_lastLogin, false);
    if (id == 0)
        return [] { return Result{State::Fail, "entry refused"}; };
    stored->SetServerSettingFlagA(id, true);
    stored->SaveServerSettings();
    return [id]() -> Result { return {State::Ok, "entry " + std::to_string(id)}; };
}

CShotScript::Poll CShotScript::Mode(int mode) {
    static constexpr int kButtons[] = {0, 2502, 2503, 0, 2504};
    m_window->SendMessage(WM_COMMAND, MAKEWPARAM(kButtons[mode], BN_CLICKED), 0);
    return [mode]() -> Result {
        IPlayModeMan* playMode = GetPlayModeMan();
        if (playMode != nullptr && playMode->GetPlayMode() == mode)
            return {State::Ok, "mode " + std::to_string(mode)};
        return {State::Pending, {}};
    };
}

CShotScript::Poll CShotScript::Layout(int count) {
    ILayoutMan* layout = GetLayoutMan();
    if (layout == nullptr)
        return nullptr;
    layout->SetLayout(count, true);
    return [layout, count]() -> Result {
        if (layout->GetLayout() == count)
            return {State::Ok, "layout " + std::to_string(count)};
        return {State::Fail, "layout " + std::to_string(layout->GetLayout())};
    };
}

// The live bar's layout button, its menu answered with the item of that many windows as the operator
// would choose it.
CShotScript::Poll CShotScript::BarLayout(int count) {
    CDlgBottom* bottom = m_window->GetBottomPane();
    ILayoutMan* layout = GetLayoutMan();
    if (bottom == nullptr || layout == nullptr)
        return nullptr;
    constexpr int kLayoutButton = 2653;
    CWnd* button = bottom->Realtime().GetDlgItem(kLayoutButton);
    if (button == nullptr)
        return nullptr;
    zui::SetMenuTrackHook([count](HMENU menu, UINT, int, int) -> UINT {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            const UINT id = GetMenuItemID(menu, i);
            if (LayoutCountFromCommand(int(id)) == count)
                return id;
        }
        return 0;
    });
    bottom->Realtime().SendMessage(WM_COMMAND, MAKEWPARAM(kLayoutButton, BN_CLICKED),
                                   reinterpret_cast<LPARAM>(button->m_hWnd));
    zui::SetMenuTrackHook({});
    // The chosen command reaches the bar through its message queue.
    return [layout, count]() -> Result {
        if (layout->GetLayout() == count)
            return {State::Ok, "layout " + std::to_string(count)};
        return {State::Pending, {}};
    };
}

// Presses the live bar's button as the mouse does; the bar acts on it at once.
CShotScript::Poll CShotScript::BarButton(int id) {
    CDlgBottom* bottom = m_window->GetBottomPane();
    CWnd* button = bottom != nullptr ? bottom->Realtime().GetDlgItem(id) : nullptr;
    if (button == nullptr)
        return nullptr;
    bottom->Realtime().SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                   reinterpret_cast<LPARAM>(button->m_hWnd));
    return []() -> Result {
        IPLaySettingMan* settings = GetPlaySettingMan();
        return {State::Ok, settings != nullptr && settings->GetRTPlayRecord() ? "record on" : "record off"};
    };
}

CShotScript::Poll CShotScript::BarPresetLayout(int number) {
    // The menu's item of preset layout 1.
    constexpr int kFirstPresetLayoutItem = 32861;
    CDlgBottom* bottom = m_window->GetBottomPane();
    if (bottom == nullptr)
        return nullptr;
    bottom->Realtime().SendMessage(WM_COMMAND, MAKEWPARAM(kFirstPresetLayoutItem + number - 1, 0), 0);
    return []() -> Result {
        int shown = 0;
        ForEachWindowCamera([&shown](uint32_t) { ++shown; });
        return {State::Ok, std::to_string(shown) + " camera(s) shown"};
    };
}

CShotScript::Poll CShotScript::WaitRecording(int count, int seconds) {
    m_deadline = NowMs() + seconds * 1000;
    return [count]() -> Result {
        IRecordRTMan* records = GetRecordRTMan();
        if (records == nullptr)
            return {State::Fail, "no live recorder"};
        int shown = 0;
        int recording = 0;
        ForEachWindowCamera([&](uint32_t camera) {
            ++shown;
            recording += records->GetRecordInfo(camera) != nullptr ? 1 : 0;
        });
        return {recording >= count ? State::Ok : State::Pending,
                std::to_string(recording) + " of " + std::to_string(shown) + " shown camera(s) recording"};
    };
}

// Waits until a line of the live bar's event log that came since the step before began holds the
// text.
CShotScript::Poll CShotScript::WaitLog(const std::string& text, int seconds) {
    m_deadline = NowMs() + seconds * 1000;
    if (EventLogList(m_window) == nullptr)
        return [] { return Result{State::Fail, "no event log"}; };
    const std::wstring wanted = Utf8ToWide(text);
    const auto holding = [wanted](const std::vector<std::wstring>& lines) {
        std::vector<std::wstring> found;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                     [&wanted](const std::wstring& line) { return line.find(wanted) != std::wstring::npos; });
        return found;
    };
    const size_t before = holding(m_logAtStepBefore).size();
    return [this, holding, before]() -> Result {
        const std::vector<std::wstring> found = holding(EventLogLines(m_window));
        return found.size() > before ? Result{State::Ok, WideToUtf8(found.back())}
                                     : Result{State::Pending, {}};
    };
}

// The event log's lines as the operator reads them, then the Record button as it shows.
CShotScript::Poll CShotScript::EventLog() {
    CTreeCtrl* log = EventLogList(m_window);
    CDlgBottom* bottom = m_window->GetBottomPane();
    auto* record =
        bottom != nullptr ? dynamic_cast<CZkButtonST*>(bottom->Realtime().GetDlgItem(kBarRecord)) : nullptr;
    if (log == nullptr || record == nullptr)
        return nullptr;
    const std::vector<std::wstring> lines = EventLogLines(m_window);
    for (const std::wstring& line : lines)
        std::printf("log %s\n", WideToUtf8(line).c_str());
    std::wstring tip;
    record->GetToolTipText(tip);
    IPLaySettingMan* settings = GetPlaySettingMan();
    std::printf("record setting=%d pressed=%d tip=%s\n",
                settings != nullptr && settings->GetRTPlayRecord() ? 1 : 0,
                record->GetImageRow() == 1 ? 1 : 0, WideToUtf8(tip).c_str());
    std::fflush(stdout);
    const size_t count = lines.size();
    return [count]() -> Result { return {State::Ok, "lines=" + std::to_string(count)}; };
}

namespace {

// The k-th camera (from 0) of the camera list, in the live tree's order; 0 past its end.
uint32_t ListCamera(int k) {
    ICameraKernelListMan* list = GetCameraKernelListMan();
    return list != nullptr && k >= 0 ? list->GetItemAt(static_cast<uint32_t>(k)) : 0;
}

// The k-th camera (from 0) of the local recordings, by name; 0 past their end.
uint32_t LocalCamera(int k) {
    ICameraLocalMan* locals = GetCameraLocalMan();
    uint32_t camera = locals != nullptr ? locals->GetFirstLocalCamera() : 0;
    for (int i = 0; i < k && camera != 0; ++i)
        camera = locals->GetNextLocalCamera(camera);
    return camera;
}

std::string CameraCountText(bool local) {
    int count = 0;
    if (local) {
        while (LocalCamera(count) != 0 && count < 100000)
            ++count;
    } else if (ICameraKernelListMan* list = GetCameraKernelListMan()) {
        count = static_cast<int>(list->GetItemCount());
    }
    return std::to_string(count) + " camera(s) in the tree";
}

}  // namespace

// Opens the k-th camera of the current play mode's tree (the local recordings' cameras in local
// playback) in window `index` by that mode's road.
// Until the live tree lists that many cameras: the servers a start logs in by itself are in.
CShotScript::Poll CShotScript::WaitCameras(int count) {
    return [count]() -> Result {
        ICameraKernelListMan* list = GetCameraKernelListMan();
        const bool listed = list != nullptr && list->GetItemCount() >= static_cast<uint32_t>(count);
        return {listed ? State::Ok : State::Pending, CameraCountText(false)};
    };
}

CShotScript::Poll CShotScript::Open(int k, int index) {
    IPlayModeMan* playMode = GetPlayModeMan();
    if (playMode == nullptr)
        return nullptr;
    const bool local = playMode->GetPlayMode() == 4;
    const uint32_t camera = local ? LocalCamera(k) : ListCamera(k);
    if (camera == 0) {
        const std::string detail = CameraCountText(local);
        return [detail] { return Result{State::Fail, detail}; };
    }
    switch (playMode->GetPlayMode()) {
        case 1:
            OpenRTCameraInWindow(camera, index, false, false);
            break;
        case 2:
            OpenPBCameraInWindow(camera, index, false, false);
            break;
        case 4:
            OpenPBLocalCameraInWindow(camera, index, false, false);
            break;
        default:
            return [] { return Result{State::Fail, "no play mode"}; };
    }
    return [camera, index]() -> Result {
        IVideoCameraMan* shown = GetVideoCameraMan();
        if (shown != nullptr && shown->GetCamera(index) == camera)
            return {State::Ok, "camera " + std::to_string(camera) + " in window " + std::to_string(index)};
        return {State::Fail, "not opened"};
    };
}

CShotScript::Poll CShotScript::Activate(int index) {
    ActivateVideoWindow(index);
    return [index]() -> Result {
        IActiveCameraMan* active = GetActiveCameraMan();
        if (active == nullptr || active->GetActiveIndex() != index)
            return {State::Fail, "window " + std::to_string(index) + " not active"};
        return {State::Ok,
                "window " + std::to_string(index) + " camera " + std::to_string(active->GetActiveCamera())};
    };
}

// Stores the windows' cameras as a preset layout checked for the start, as the preset layout dialog
// does: every later start logs in and shows them again.
CShotScript::Poll CShotScript::StartLayout(int number) {
    IPresetLayoutMan* presets = GetPresetLayoutMan();
    if (presets == nullptr)
        return nullptr;
    PresetLayoutInfo info = CaptureCurrentLayout();
    info.layoutId = number;
    info.name = L"start";
    info.check = true;
    presets->InsertPresetLayout(info);
    const size_t cameras = info.cameras.size();
    return [cameras]() -> Result { return {State::Ok, std::to_string(cameras) + " camera(s)"}; };
}

// A local administrator, so that every later start opens locked and asks for the password.
CShotScript::Poll CShotScript::AddUser(const std::string& name, const std::string& password) {
    IUserConfigMan* users = GetUserConfigMan();
    if (users == nullptr || name.empty())
        return nullptr;
    const bool added = users->AddUser(UserInfo{Utf8ToWide(name), Utf8ToWide(password), 2}) != 0;
    const bool saved = added && users->SaveUsers();
    return [saved, name]() -> Result { return {saved ? State::Ok : State::Fail, name}; };
}

// Presses the PTZ page's button as the mouse does and lets it go after the time.
CShotScript::Poll CShotScript::PTZHold(int button, int ms) {
    CDlgRightBottom* pane = m_window->GetRightBottomPane();
    if (pane == nullptr)
        return nullptr;
    pane->SelectTab(1);
    CDlgPTZ* ptz = &pane->PTZ();
    ptz->SendMessage(UM_BUTTON_LBUTTONDOWN, MAKEWPARAM(button, 0), 0);
    const int64_t until = NowMs() + ms;
    m_deadline = until + m_timeoutMs;
    return [ptz, button, until, ms]() -> Result {
        if (NowMs() < until)
            return {State::Pending, {}};
        ptz->SendMessage(UM_BUTTON_LBUTTONUP, MAKEWPARAM(button, 0), 0);
        return {State::Ok, "held " + std::to_string(ms) + " ms"};
    };
}

// Lists the live panel's tree as the operator sees it.
CShotScript::Poll CShotScript::Tree(const std::string& which) {
    CDlgRight* right = m_window->GetRightPane();
    if (right == nullptr)
        return nullptr;
    CTreeCtrl& tree = which == "live"     ? static_cast<CTreeCtrl&>(right->Realtime().Tree())
                      : which == "remote" ? static_cast<CTreeCtrl&>(right->Remote().Tree())
                                          : right->Local().Tree();
    int items = 0;
    VisitTree(tree, [&items](int depth, int image, const std::wstring& text) {
        std::printf("item %d %d %s\n", depth, image, WideToUtf8(text).c_str());
        ++items;
    });
    std::printf("tree %s items=%d\n", which.c_str(), items);
    std::fflush(stdout);
    return [items]() -> Result { return {State::Ok, "items=" + std::to_string(items)}; };
}

CShotScript::Poll CShotScript::WaitVideo(int count, int seconds) {
    m_deadline = NowMs() + seconds * 1000;
    return [count]() -> Result {
        IVideoCameraMan* cameras = GetVideoCameraMan();
        IVideoSessionMan* sessions = GetVideoSessionMan();
        ILayoutMan* layout = GetLayoutMan();
        if (cameras == nullptr || sessions == nullptr || layout == nullptr)
            return {State::Fail, "no video model"};
        int showing = 0;
        for (int i = 0; i < layout->GetLayout(); ++i) {
            int width = 0;
            int height = 0;
            if (const uint32_t camera = cameras->GetCamera(i); camera != 0) {
                sessions->GetMediaSize(camera, width, height);
                showing += width > 0 && height > 0 && ShowsPicture(sessions->GetRenderWnd(camera)) ? 1 : 0;
            }
        }
        const std::string detail = std::to_string(showing) + " window(s) with a picture";
        return {showing >= count ? State::Ok : State::Pending, detail};
    };
}

CShotScript::Poll CShotScript::Shot(const std::string& which, const std::string& file) {
    CWnd* window = which == "main" ? static_cast<CWnd*>(m_window) : m_window->GetVideoArea();
    const bool saved = window != nullptr && zui::SaveWindowPng(window->m_hWnd, Utf8ToWide(file));
    return [saved, file]() -> Result { return {saved ? State::Ok : State::Fail, file}; };
}

namespace {

void Click(CWnd* window, int id) {
    CWnd* control = window->GetDlgItem(id);
    window->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(control != nullptr ? control->m_hWnd : nullptr));
}

// The window under `root` that holds the visible control `id`, searched depth first; null when none.
CWnd* HolderOf(CWnd* root, int id) {
    for (CWnd* child = root->GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
        if (child->GetDlgCtrlID() == id && child->IsWindowVisible())
            return root;
        if (CWnd* holder = HolderOf(child, id))
            return holder;
    }
    return nullptr;
}

// The remote playback bar's button that asks for a range to play.
constexpr int kSeekButton = 2849;

// How the program opens a dialog: a command or a button of the main window, a road of the first
// listed camera, a button of the PTZ page, or a button of the dialog it belongs to.
struct DialogOpener {
    UINT templateId;
    int mode;     // the play mode it opens in, 0 for any
    UINT parent;  // the dialog whose button opens it, 0 for none
    std::function<void(CTelvaneDlg* window, CWnd* parent)> open;
    std::function<void()> prepare = nullptr;  // sets up what it needs before its parent opens
};

// The user dialogs need a stored local user: an administrator, current so that the user buttons
// are enabled, is added in memory only when there is none.
void AddGalleryUser() {
    constexpr int kAdministrator = 2;
    IUserConfigMan* users = GetUserConfigMan();
    if (users != nullptr && users->GetFirstUser() == 0)
        users->SetCurrentUser(users->AddUser(UserInfo{L"admin", L"admin", kAdministrator}));
}

// The local bar asks for a time to seek to only while it shows one, which it does once the opened
// recording plays: the command is sent again every quarter second, at most `tries` times, until a
// dialog opens (the main window is then disabled).
void SeekWhenTimeShown(CTelvaneDlg* window, int tries) {
    if (tries <= 0 || !::IsWindow(window->m_hWnd) || !window->IsWindowEnabled())
        return;
    window->GetBottomPane()->Local().PostMessage(WM_COMMAND, MAKEWPARAM(kSeekButton, BN_CLICKED), 0);
    QTimer::singleShot(250, qApp, [window, tries] { SeekWhenTimeShown(window, tries - 1); });
}

// The local users dialog's list, its user buttons.
constexpr int kUserList = 2854;
constexpr int kModifyUser = 2702;
constexpr int kChangeUser = 2856;

const std::vector<DialogOpener>& DialogOpeners() {
    using Open = std::function<void(CTelvaneDlg*, CWnd*)>;
    const auto command = [](int id) -> Open {
        return [id](CTelvaneDlg* w, CWnd*) { w->PostMessage(WM_COMMAND, id, 0); };
    };
    const auto button = [](int id) -> Open { return [id](CTelvaneDlg* w, CWnd*) { Click(w, id); }; };
    const auto child = [](int id) -> Open { return [id](CTelvaneDlg*, CWnd* parent) { Click(parent, id); }; };
    const auto camera = [](void (*road)(uint32_t)) -> Open {
        return [road](CTelvaneDlg*, CWnd*) { road(ListCamera(0)); };
    };
    const auto ptz = [](int id) -> Open {
        return [id](CTelvaneDlg* w, CWnd*) { Click(&w->GetRightBottomPane()->PTZ(), id); };
    };
    static const std::vector<DialogOpener> openers = {
        {132, 0, 0, command(kCmdLogin)},
        {129, 0, 0, command(32784)},  // local settings
        {130, 0, 0, command(kCmdAVIConvert)},
        {131, 0, 0, command(kCmdRecordSearch)},
        {157, 0, 0, command(32818)},  // download manager
        {175, 1, 0, command(32850)},  // preset layouts
        {176, 0, 0, command(40001)},  // local users
        {179, 0, 176, child(2699)},   // add a user
        {177, 0, 176, child(kChangeUser), AddGalleryUser},
        {178, 0, 176,
         [](CTelvaneDlg*, CWnd* parent) {
             if (auto* list = dynamic_cast<CListCtrl*>(parent->GetDlgItem(kUserList)))
                 list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
             Click(parent, kModifyUser);
         },
         AddGalleryUser},
        {149, 0, 0, command(32787)},  // automatic logins
        {150, 0, 149, child(2699)},   // an automatic login's entry
        {167, 0, 0, command(32832)},  // firmware update
        {164, 0, 0, command(32824)},  // camera search
        {169, 0, 0, command(32844)},  // hot keys
        {154, 0, 0, command(32823)},  // the engineering dialogs
        {166, 0, 0, command(32831)},
        {168, 0, 0, command(32836)},
        {188, 0, 0, command(40074)},
        {158, 0, 0, command(32822)},
        {200, 0, 0, command(40106)},
        {137, 0, 0, button(2506)},  // about
        {193, 0, 0, button(2848)},  // language
        {153, 1, 0, camera(ShowCameraInfo)},
        {163, 1, 0,
         [](CTelvaneDlg*, CWnd*) {
             ICameraKernelMan* cameras = GetCameraKernelMan();
             ShowServerInfo(cameras != nullptr ? cameras->GetTopServerFromCamera(ListCamera(0)) : 0);
         }},
        {159, 1, 0, camera(ShowSDCardStatus)},
        {173, 1, 0, camera(ShowControlDO)},
        {198, 1, 0, camera(ShowIntranetTunnel)},
        {201, 1, 0, camera(ShowLinuxTestCmd)},
        {202, 1, 0, camera(ShowAudioRestrain)},
        {189, 1, 0,
         [](CTelvaneDlg*, CWnd*) {
             if (IVideoPTZCtlMan* pad = GetVideoPTZCtlMan())
                 pad->ShowDOControl(ListCamera(0));
         }},
        {156, 2, 0, [](CTelvaneDlg*, CWnd*) { ShowCameraDownloadBatch({ListCamera(0)}, {}); }},
        {196, 2, 0,
         [](CTelvaneDlg*, CWnd*) {
             // As the remote tree's Download of the server that holds them.
             ICameraKernelMan* cameras = GetCameraKernelMan();
             const uint32_t server = cameras != nullptr ? cameras->GetTopServerFromCamera(ListCamera(0)) : 0;
             ShowCameraDownloadBatch({ListCamera(0), ListCamera(1)}, GetServerShowName(server));
         }},
        {194, 2, 0,
         [](CTelvaneDlg* w, CWnd*) {
             // The remote bar's seek button acts on the active window's camera.
             OpenPBCameraInWindow(ListCamera(0), 0, false, false);
             ActivateVideoWindow(0);
             if (CWnd* bar = HolderOf(w, kSeekButton))
                 Click(bar, kSeekButton);
         }},
        {174, 4, 0,
         [](CTelvaneDlg* w, CWnd*) {
             // The first local recording plays in window 0 and the local bar asks for a time.
             OpenPBLocalCameraInWindow(LocalCamera(0), 0, false, false);
             ActivateVideoWindow(0);
             SeekWhenTimeShown(w, 40);
         }},
        {172, 1, 0, ptz(2834)},  // preset points
        {171, 1, 0, ptz(2824)},  // cruise schedule
    };
    return openers;
}

const DialogOpener* FindOpener(UINT templateId) {
    for (const DialogOpener& opener : DialogOpeners()) {
        if (opener.templateId == templateId)
            return &opener;
    }
    return nullptr;
}

// How far a dialog's shot has come.
struct DialogShot {
    int stage = 0;
    HWND parent = nullptr;
    HWND window = nullptr;
    int64_t shownAt = 0;
    bool saved = false;
};

// Ends a dialog from outside its loop, as its close button would.
void CloseDialog(HWND window) {
    auto* dialog = ::IsWindow(window) ? dynamic_cast<CDialog*>(CWnd::FromHandle(window)) : nullptr;
    if (dialog != nullptr)
        dialog->EndDialog(IDCANCEL);
}

// Saves a dialog as the operator sees it: one with a caption of the window system's (the offscreen
// screen draws none) gets a title bar with its caption above its client area.
bool SaveDialogPng(HWND window, const std::string& file) {
    CWnd* dialog = CWnd::FromHandle(window);
    if (dialog == nullptr || dialog->GetWidget() == nullptr ||
        (dialog->GetStyle() & WS_CAPTION) != WS_CAPTION)
        return zui::SaveWindowPng(window, Utf8ToWide(file));
    QWidget* widget = dialog->GetWidget();
    const QPixmap client = widget->grab();
    const int bar = widget->fontMetrics().height() + 10;
    QImage picture(client.width(), client.height() + bar, QImage::Format_RGB32);
    picture.fill(QColor(0x3C, 0x3F, 0x41));
    QPainter painter(&picture);
    painter.setFont(widget->font());
    painter.setPen(Qt::white);
    painter.drawText(QRect(8, 0, client.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft,
                     widget->windowTitle());
    painter.drawPixmap(0, bar, client);
    painter.end();
    return picture.save(QString::fromStdString(file), "PNG");
}

}  // namespace

CShotScript::Poll CShotScript::ShotDialog(UINT templateId, const std::string& file) {
    const DialogOpener* opener = FindOpener(templateId);
    if (opener == nullptr)
        return nullptr;
    const DialogOpener* parent = opener->parent != 0 ? FindOpener(opener->parent) : nullptr;
    ExpectDialog();
    m_answerBoxes = true;
    auto shot = std::make_shared<DialogShot>();
    // A dialog lays itself out and fills its lists in its first moments.
    constexpr int64_t kSettleMs = 600;
    return [this, opener, parent, shot, templateId, file]() -> Result {
        IPlayModeMan* playMode = GetPlayModeMan();
        switch (shot->stage) {
            case 0:
                if (opener->mode != 0 && playMode != nullptr && playMode->GetPlayMode() != opener->mode) {
                    static constexpr int kModeButtons[] = {0, 2502, 2503, 0, 2504};
                    m_window->SendMessage(WM_COMMAND, MAKEWPARAM(kModeButtons[opener->mode], BN_CLICKED), 0);
                    return {State::Pending, "changing the play mode"};
                }
                shot->stage = 1;
                if (opener->prepare)
                    opener->prepare();
                QTimer::singleShot(0, this, [this, opener, parent] {
                    (parent != nullptr ? parent : opener)->open(m_window, nullptr);
                });
                return {State::Pending, "opening"};
            case 1: {
                // The window tells whether the last dialog still lives.
                auto* dialog = ::IsWindow(m_popupWindow)
                                   ? dynamic_cast<CDialog*>(CWnd::FromHandle(m_popupWindow))
                                   : nullptr;
                if (dialog == nullptr)
                    return {State::Pending, "no dialog yet"};
                if (parent != nullptr && shot->parent == nullptr) {
                    if (dialog->GetTemplateId() != parent->templateId)
                        return {State::Fail, "opened template " + std::to_string(dialog->GetTemplateId())};
                    shot->parent = dialog->m_hWnd;
                    m_shotWindows.push_back(shot->parent);
                    QTimer::singleShot(0, this, [this, opener, dialog] { opener->open(m_window, dialog); });
                    return {State::Pending, "opening from its parent"};
                }
                if (dialog->m_hWnd == shot->parent)
                    return {State::Pending, "no dialog yet"};
                if (dialog->GetTemplateId() != templateId) {
                    CloseDialog(dialog->m_hWnd);
                    return {State::Fail, "opened template " + std::to_string(dialog->GetTemplateId())};
                }
                shot->window = dialog->m_hWnd;
                m_shotWindows.push_back(shot->window);
                shot->shownAt = NowMs();
                shot->stage = 2;
                return {State::Pending, "shown"};
            }
            case 2:
                if (NowMs() - shot->shownAt < kSettleMs)
                    return {State::Pending, "settling"};
                shot->saved = ::IsWindow(shot->window) && SaveDialogPng(shot->window, file);
                QTimer::singleShot(0, this, [window = shot->window] { CloseDialog(window); });
                shot->stage = 3;
                return {State::Pending, "closing"};
            default:
                if (::IsWindow(shot->window))
                    return {State::Pending, "closing"};
                if (shot->parent != nullptr && ::IsWindow(shot->parent)) {
                    QTimer::singleShot(0, this, [window = shot->parent] { CloseDialog(window); });
                    return {State::Pending, "closing its parent"};
                }
                return {shot->saved ? State::Ok : State::Fail, file};
        }
    };
}

CShotScript::Poll CShotScript::ShotAll(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return nullptr;
    using Task = std::function<Poll()>;
    auto tasks = std::make_shared<std::vector<std::pair<std::string, Task>>>();
    const std::pair<int, const char*> modes[] = {{1, "live"}, {2, "remote"}, {4, "local"}};
    for (const auto& [mode, name] : modes) {
        const std::string file = folder + "/main-" + name + ".png";
        tasks->emplace_back("mode " + std::to_string(mode), [this, mode] { return Mode(mode); });
        tasks->emplace_back(file, [this, file] { return Shot("main", file); });
    }
    tasks->emplace_back("mode 1", [this] { return Mode(1); });
    for (const DialogOpener& opener : DialogOpeners()) {
        const std::string file = folder + "/dialog-" + std::to_string(opener.templateId) + ".png";
        const UINT id = opener.templateId;
        tasks->emplace_back(file, [this, id, file] { return ShotDialog(id, file); });
    }
    m_deadline = NowMs() + static_cast<int64_t>(tasks->size()) * m_timeoutMs;
    struct Run {
        size_t next = 0;
        Poll poll;
        int64_t deadline = 0;
        int failed = 0;
    };
    auto run = std::make_shared<Run>();
    const int timeoutMs = m_timeoutMs;
    return [this, tasks, run, timeoutMs]() -> Result {
        for (;;) {
            if (!run->poll) {
                if (run->next >= tasks->size())
                    return {run->failed == 0 ? State::Ok : State::Fail,
                            std::to_string(tasks->size() - size_t(run->failed)) + " of " +
                                std::to_string(tasks->size()) + " done"};
                run->poll = (*tasks)[run->next].second();
                run->deadline = NowMs() + timeoutMs;
                if (!run->poll) {
                    std::printf("shot %s fail bad arguments\n", (*tasks)[run->next].first.c_str());
                    ++run->failed;
                    ++run->next;
                    continue;
                }
            }
            Result result = run->poll();
            if (result.state == State::Pending && NowMs() > run->deadline)
                result = {State::Fail, "timed out: " + result.detail};
            if (result.state == State::Pending)
                return {State::Pending, (*tasks)[run->next].first};
            if (result.state == State::Fail) {
                ++run->failed;
                // A dialog left open would stand in the way of the next; its parent too.
                for (auto it = m_shotWindows.rbegin(); it != m_shotWindows.rend(); ++it)
                    CloseDialog(*it);
            }
            std::printf("shot %s %s %s\n", (*tasks)[run->next].first.c_str(),
                        result.state == State::Ok ? "ok" : "fail", result.detail.c_str());
            std::fflush(stdout);
            run->poll = nullptr;
            m_shotWindows.clear();
            ++run->next;
            // One task a tick: the program runs between them.
            return {State::Pending, "next"};
        }
    };
}

int64_t CShotScript::BeginQuiet(const char* verb, int64_t ms) {
    std::printf("%s begin\n", verb);
    std::fflush(stdout);
    const int64_t until = NowMs() + ms;
    m_deadline = until + m_timeoutMs;
    m_timer.stop();
    m_quietUntil = until;
    return until;
}

CShotScript::Poll CShotScript::Idle(int seconds) {
    const int64_t until = BeginQuiet("idle", seconds * 1000);
    return [until, seconds]() -> Result {
        if (NowMs() >= until)
            return {State::Ok, std::to_string(seconds) + " s"};
        return {State::Pending, {}};
    };
}

CShotScript::Poll CShotScript::IdleUntil(int second) {
    const int64_t wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    const int64_t target = wall + ((second * 1000 - wall % 60000) % 60000 + 60000) % 60000;
    const int64_t until = BeginQuiet("idle-until", target - wall);
    return [until, target]() -> Result {
        if (NowMs() >= until)
            return {State::Ok, "at " + std::to_string(target / 1000)};
        return {State::Pending, {}};
    };
}

namespace {

// Counts the paint events of the widgets it watches: each new picture of a video window is one.
class PaintCounter : public QObject {
public:
    void Watch(QWidget* widget) {
        m_counts[widget] = 0;
        widget->installEventFilter(this);
    }
    long Count(QWidget* widget) const {
        const auto found = m_counts.find(widget);
        return found != m_counts.end() ? found->second : 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (const auto found = m_counts.find(watched); found != m_counts.end())
                ++found->second;
        }
        return false;
    }

private:
    std::map<QObject*, long> m_counts;
};

// The widgets of the layout's video windows that show a camera's session.
std::vector<QWidget*> VideoWidgets() {
    std::vector<QWidget*> widgets;
    IVideoCameraMan* cameras = GetVideoCameraMan();
    IVideoSessionMan* sessions = GetVideoSessionMan();
    ILayoutMan* layout = GetLayoutMan();
    if (cameras == nullptr || sessions == nullptr || layout == nullptr)
        return widgets;
    for (int i = 0; i < layout->GetLayout(); ++i) {
        const uint32_t camera = cameras->GetCamera(i);
        const HWND render = camera != 0 ? sessions->GetRenderWnd(camera) : nullptr;
        CWnd* window = render != nullptr ? CWnd::FromHandle(render) : nullptr;
        if (window != nullptr && window->GetWidget() != nullptr)
            widgets.push_back(window->GetWidget());
    }
    return widgets;
}

// The widget that paints a video window's picture: the window's own or, when a child window of the
// same size draws it, the innermost such child (overlay buttons are smaller).
QWidget* PictureWidget(QWidget* window) {
    QWidget* picture = window;
    const QSize size = window->size();
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->isVisible() && child->size() == size)
            picture = child;
    }
    return picture;
}

// "WxH" of the first window's picture, what the layout's windows are scaled to; "0x0" for none.
std::string TileSize(const std::vector<QWidget*>& windows) {
    const QSize size = windows.empty() ? QSize(0, 0) : PictureWidget(windows.front())->size();
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

}  // namespace

// Quiet like an idle step, so that what runs meanwhile is the program's own work.
CShotScript::Poll CShotScript::Frames(int seconds) {
    struct Watch {
        PaintCounter counter;
        std::vector<QWidget*> widgets;
        std::vector<QImage> first;
        int64_t firstAt = 0;
    };
    auto watch = std::make_shared<Watch>();
    watch->widgets = VideoWidgets();
    for (QWidget* widget : watch->widgets)
        watch->counter.Watch(PictureWidget(widget));
    const int64_t until = BeginQuiet("frames", seconds * 1000);
    // The pictures a moment before the end, to compare the last ones with: a moving picture has
    // changed by then (at the start, a clip played in a loop could be back at the same picture).
    QTimer::singleShot(std::max(0, seconds * 1000 - kMovingMs), &watch->counter, [watch] {
        for (QWidget* widget : watch->widgets)
            watch->first.push_back(widget->grab().toImage());
        watch->firstAt = NowMs();
    });
    return [watch, until]() -> Result {
        // A late timer leaves the pictures their time to move all the same.
        if (NowMs() < until || watch->firstAt == 0 || NowMs() - watch->firstAt < kMovingMs)
            return {State::Pending, {}};
        // The windows must be the same ones: a window that went away would count nothing.
        if (VideoWidgets() != watch->widgets)
            return {State::Fail, "the video windows changed"};
        long total = 0;
        long least = -1;
        int moving = 0;
        for (size_t i = 0; i < watch->widgets.size(); ++i) {
            QWidget* widget = watch->widgets[i];
            const long painted = watch->counter.Count(PictureWidget(widget));
            total += painted;
            least = least < 0 ? painted : std::min(least, painted);
            const QImage now = widget->grab().toImage();
            if (i < watch->first.size() && IsOnDisplay(widget) && IsDecodedPicture(now) &&
                now != watch->first[i])
                ++moving;
        }
        return {State::Ok,
                "frames=" + std::to_string(total) + " windows=" + std::to_string(watch->widgets.size()) +
                    " moving=" + std::to_string(moving) + " least=" + std::to_string(std::max(least, 0L)) +
                    " tile=" + TileSize(watch->widgets)};
    };
}

CShotScript::Poll CShotScript::Quit() {
    m_window->PostMessage(WM_APP_QUIT);
    return [] { return Result{State::Ok, "exit requested"}; };
}

namespace {

// One character per period: "*" the time line's own, else its kind ("2", "3") or "." without
// recordings.
template <size_t N>
std::string PeriodChars(const std::array<int32_t, N>& entries, int current) {
    std::string out;
    for (size_t i = 0; i < N; ++i) {
        const int kind = SegmentKindOf(entries[i]);
        out += int(i) == current ? '*' : kind == 0 ? '.' : char('0' + kind);
    }
    return out;
}

}  // namespace

// Waits until the active camera's time line of the current mode stands on a date with recorded
// hours, then prints it.
CShotScript::Poll CShotScript::Timeline(int seconds) {
    m_deadline = NowMs() + seconds * 1000;
    return []() -> Result {
        IPlayModeMan* playMode = GetPlayModeMan();
        IActiveCameraMan* active = GetActiveCameraMan();
        if (playMode == nullptr || active == nullptr)
            return {State::Fail, "no play mode"};
        IPBTimeMan* line = playMode->GetPlayMode() == 4 ? GetPBLocalTimeMan() : GetPBTimeMan();
        const uint32_t camera = active->GetActiveCamera();
        if (line == nullptr || camera == 0)
            return {State::Pending, "no active camera"};
        const uint32_t date = line->GetDate(camera);
        const PBHourList hours = line->GetHourList(camera);
        const bool recorded = std::any_of(hours.begin(), hours.end(), [](int32_t h) { return (h & 1) != 0; });
        if (date == 0 || !recorded)
            return {State::Pending, "date " + std::to_string(date)};
        std::printf("timeline date=%u hours=%s minutes=%s\n", date,
                    PeriodChars(hours, line->GetHour(camera)).c_str(),
                    PeriodChars(line->GetMinuteList(camera), line->GetMinute(camera)).c_str());
        std::fflush(stdout);
        return {State::Ok, "camera " + std::to_string(camera)};
    };
}

namespace {

// The files of the record folder written since `since`, in name order.
std::string FilesSince(const std::filesystem::path& folder, std::filesystem::file_time_type since) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code entryError;
        if (it->is_regular_file(entryError) && it->last_write_time(entryError) >= since) {
            const std::string ext = it->path().extension().string();
            if (ext == ".avi" || ext == ".bin")
                names.push_back(it->path().string());
        }
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : ",") + name;
    return out;
}

// The storage-library files below `folder` still being written: each ends in "_.bin" until its
// worker renames it. False when the walk failed: a folder the worker removes meanwhile only means
// look again.
bool OpenRecordFiles(const std::filesystem::path& folder, std::vector<std::filesystem::path>& open) {
    open.clear();
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
        return !error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().ends_with("_.bin"))
            open.push_back(it->path());
    }
    return !error;
}

// The storage library's folder of a camera ID below a record folder.
std::filesystem::path StoreCameraFolder(const std::filesystem::path& records, uint32_t id) {
    char name[16];
    std::snprintf(name, sizeof name, "XBRQ%08x", id);
    return records / name;
}

}  // namespace

// The download dialog's camera state.
constexpr int kDownloadStateEdit = 2735;
// The camera event of a finished download.
constexpr uint32_t kDownloadFinishedEvent = 0xFF000003;

// Tells how a camera's download ended, by its job list's finish or remove event, where its files
// go, and which of its storage-library files were still being written when it ended. Live recording
// writes beside them in the same folder, so only those are waited for.
struct CShotScript::DownloadWatch : IPBDownFinishCameraSink, IPBDownRemoveCameraSink, IPBDownStateTextSink {
    DownloadWatch(int place, uint32_t key, std::filesystem::path records, uint32_t id)
        : k(place), camera(key), folder(std::move(records)), store(StoreCameraFolder(folder, id)) {
        zelk::RegisterSink<IPBDownFinishCameraSink>(GetPBDownMan(), this);
        zelk::RegisterSink<IPBDownRemoveCameraSink>(GetPBDownMan(), this);
        zelk::RegisterSink<IPBDownStateTextSink>(GetPBDownMan(), this);
    }
    ~DownloadWatch() {
        // After the program's end (quit or SIGTERM while the download ran) its managers are gone.
        if (GetInitializeMan() == nullptr)
            return;
        zelk::UnregisterSink<IPBDownFinishCameraSink>(GetPBDownMan(), this);
        zelk::UnregisterSink<IPBDownRemoveCameraSink>(GetPBDownMan(), this);
        zelk::UnregisterSink<IPBDownStateTextSink>(GetPBDownMan(), this);
    }
    DownloadWatch(const DownloadWatch&) = delete;
    DownloadWatch& operator=(const DownloadWatch&) = delete;
    void OnPBDownFinishCamera(uint32_t c) override {
        if (c != camera)
            return;
        ended = 1;
        // What the event log says of it; the job's own text ended with its stream.
        state = GetCameraStateText(kDownloadFinishedEvent);
        TakeOpenFiles();
    }
    void OnPBDownRemoveCamera(uint32_t c) override {
        if (c != camera)
            return;
        ended = 0;
        TakeOpenFiles();
    }
    // At the end its recorder has stopped, and while it ran nothing else wrote the camera's ID: the
    // files open in the ID's folder then are the download's, which the worker has still to close.
    void TakeOpenFiles() { taken = OpenRecordFiles(store, open); }
    // The first of the download's files still open; empty when none is.
    std::string StillOpen() const {
        for (const std::filesystem::path& file : open) {
            std::error_code error;
            if (std::filesystem::exists(file, error) || error)
                return file.string();
        }
        return {};
    }
    void OnPBDownStateText(uint32_t c) override {
        if (c == camera)
            state = GetPBDownMan()->GetStateText(c);
    }
    int k;
    uint32_t camera;
    std::filesystem::path folder;
    // The storage library's folder of the camera's ID, and the files open there at the end once
    // listed (`taken`).
    std::filesystem::path store;
    std::vector<std::filesystem::path> open;
    bool taken = false;
    // Files written from a second before the start on are the download's.
    std::filesystem::file_time_type since =
        std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
    int ended = -1;      // 1 finished, 0 stopped
    std::wstring state;  // the job's last state text
};

std::shared_ptr<CShotScript::DownloadWatch> CShotScript::WatchDownload(int k, uint32_t camera) {
    IConfigSettingMan* config = GetConfigSettingMan();
    auto watch = std::make_shared<DownloadWatch>(
        k, camera, config != nullptr ? std::filesystem::path(NativePathW(config->GetRecordPath(true))) : "",
        GetCameraKernelMan()->GetCameraID(camera));
    m_downloads[k] = watch;
    return watch;
}

// Waits for the download's end and prints the files it wrote: those of the record folder newer
// than its start, once none of its own is still being written.
CShotScript::Poll CShotScript::WaitDownload(int k) {
    const auto found = m_downloads.find(k);
    if (found == m_downloads.end()) {
        const std::string detail = "no download of camera#" + std::to_string(k) + " started";
        return [detail] { return Result{State::Fail, detail}; };
    }
    std::shared_ptr<DownloadWatch> watch = found->second;
    m_downloads.erase(found);
    return [watch]() -> Result {
        IPBDownMan* downloads = GetPBDownMan();
        if (downloads == nullptr)
            return {State::Fail, "no download list"};
        if (watch->ended < 0)
            return {State::Pending, "percent " + std::to_string(downloads->GetPercent(watch->camera) / 100)};
        if (!watch->taken)
            watch->TakeOpenFiles();
        const std::string open = watch->StillOpen();
        if (!watch->taken || !open.empty())
            return {State::Pending, "ended; " + (watch->taken ? open + " still open" : "its files unread")};
        std::printf("download camera=%d finished=%d state=%s\n", watch->k, watch->ended,
                    WideToUtf8(watch->state).c_str());
        std::printf("download camera=%d files=%s\n", watch->k,
                    FilesSince(watch->folder, watch->since).c_str());
        std::fflush(stdout);
        return {watch->ended == 1 ? State::Ok : State::Fail, watch->ended == 1 ? "finished" : "stopped"};
    };
}

// Downloads the k-th camera of the tree from `from` to `to` by the download road, waits for its
// end and prints the files it wrote.
CShotScript::Poll CShotScript::DownloadRange(int k, const TimeValue& from, const TimeValue& to,
                                             uint32_t formats) {
    IPBDownMediaKernelMan* media = GetPBDownMediaKernelMan();
    IPBDownMan* jobs = GetPBDownMan();
    IPLaySettingMan* settings = GetPlaySettingMan();
    if (media == nullptr || jobs == nullptr || settings == nullptr)
        return nullptr;
    const uint32_t camera = ListCamera(k);
    if (camera == 0) {
        const std::string detail = CameraCountText(false);
        return [detail] { return Result{State::Fail, detail}; };
    }
    if (jobs->IsDownloading(camera))
        return [] { return Result{State::Fail, "already downloading"}; };
    PBDownInfo request;
    request.playType = 1;
    request.playSpeed = settings->GetPBDownPlaySpeed();
    request.begin = from;
    request.end = to;
    request.position = from;
    // The download uses the media opened for it, as the download dialog leaves it.
    if (!media->OpenMedia(camera, settings->GetPBPlaySource()))
        return [] { return Result{State::Fail, "download media refused"}; };
    WatchDownload(k, camera);
    StartCameraDownload(camera, formats, &request);
    return WaitDownload(k);
}

namespace {

std::string TimeDigits(const TimeValue& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%08u%02u%02u%02u", time.date, unsigned(time.hour),
                  unsigned(time.minute), unsigned(time.second));
    return text;
}

// Chooses the item of that value in one of a dialog's lists as the operator does, the dialog told
// by the list's selection change; false when the list has no such item.
bool ChooseListValue(CDialog* dialog, CComboBox& list, int value) {
    for (int i = 0; i < list.GetCount(); ++i) {
        if (int(list.GetItemData(i)) != value)
            continue;
        if (list.GetCurSel() != i) {
            list.SetCurSel(i);
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(list.GetDlgCtrlID(), CBN_SELCHANGE),
                                reinterpret_cast<LPARAM>(list.m_hWnd));
        }
        return true;
    }
    return false;
}

}  // namespace

CShotScript::Result CShotScript::NarrowRange(CDialog* dialog, CSearchedTimeRange& range, int minute) {
    using Unit = CSearchedTimeRange::Unit;
    if (!range.AllSet())
        return {State::Pending, "searching"};
    const int date = range.Value(false, Unit::kDate);
    const int hour = range.Value(false, Unit::kHour);
    if (range.Value(true, Unit::kDate) != date)
        return {ChooseListValue(dialog, range.List(true, Unit::kDate), date) ? State::Pending : State::Fail,
                "end date"};
    if (range.Value(true, Unit::kHour) != hour)
        return {ChooseListValue(dialog, range.List(true, Unit::kHour), hour) ? State::Pending : State::Fail,
                "end hour"};
    if (range.Value(true, Unit::kMinute) != minute &&
        !ChooseListValue(dialog, range.List(true, Unit::kMinute), minute))
        return {State::Fail, "minute " + std::to_string(minute) + " is not recorded"};
    if (range.HasSeconds() && (!ChooseListValue(dialog, range.List(false, Unit::kSecond), 0) ||
                               !ChooseListValue(dialog, range.List(true, Unit::kSecond), 59)))
        return {State::Fail, "seconds"};
    const TimeValue begin = range.Read(false);
    const TimeValue end = range.Read(true);
    if (end.minute != minute || end.hour != begin.hour || end.date != begin.date)
        return {State::Pending, "end " + TimeDigits(end)};
    return {State::Ok, "from " + TimeDigits(begin) + " to " + TimeDigits(end)};
}

void CShotScript::ExpectDialog() {
    m_stepDialog = nullptr;
    m_stepWindow = nullptr;
    m_popupWindow = nullptr;
    m_boxesAnswered = 0;
    m_lastBoxText.clear();
}

template <class Dialog>
Dialog* CShotScript::StepDialog(bool& closed) {
    closed = false;
    if (m_stepWindow == nullptr) {
        auto* dialog = dynamic_cast<Dialog*>(m_stepDialog);
        if (dialog == nullptr || dialog->m_hWnd == nullptr)
            return nullptr;
        m_stepWindow = dialog->m_hWnd;
    }
    closed = !::IsWindow(m_stepWindow);
    return closed ? nullptr : static_cast<Dialog*>(m_stepDialog);
}

namespace {

// How far a step driving a dialog has come.
struct DialogRun {
    int stage = 0;
    int minute = -1;
    int boxes = 0;  // boxes answered before the step's own question
    bool failed = false;
    std::string detail;
};

// Selects the camera in the remote tree and gives the tree's Download command; false while the
// camera is not in the tree.
bool GiveDownloadCommand(CDlgRight& right, uint32_t camera) {
    constexpr int kDownloadCommand = 32812;
    CDlgRightPBTele& remote = right.Remote();
    const HTREEITEM item = remote.TreeLogic().FindCameraItem(camera);
    if (item == nullptr)
        return false;
    remote.Tree().SelectItem(item);
    remote.PostMessage(WM_COMMAND, kDownloadCommand, 0);
    return true;
}

}  // namespace

// Selects the camera in the remote tree and gives the tree's Download command; in the dialog the
// begin stays on the first recorded minute, the end goes to `minutes` - 1 later in that hour, the
// formats are checked and OK pressed. The download's end is awaited by wait-download.
CShotScript::Poll CShotScript::DownloadDialog(int k, int minutes, uint32_t formats) {
    CDlgRight* right = m_window->GetRightPane();
    IPlayModeMan* playMode = GetPlayModeMan();
    if (right == nullptr || playMode == nullptr)
        return nullptr;
    if (playMode->GetPlayMode() != 2)
        return [] { return Result{State::Fail, "not in remote playback"}; };
    const uint32_t camera = ListCamera(k);
    if (camera == 0) {
        const std::string detail = CameraCountText(false);
        return [detail] { return Result{State::Fail, detail}; };
    }
    ExpectDialog();
    auto run = std::make_shared<DialogRun>();
    return [this, right, run, k, camera, minutes, formats]() -> Result {
        if (run->stage == 0) {
            if (!GiveDownloadCommand(*right, camera))
                return {State::Pending, "camera not in the remote tree"};
            run->stage = 1;
            return {State::Pending, "download command given"};
        }
        bool closed = false;
        CDlgCameraDownload* dialog = StepDialog<CDlgCameraDownload>(closed);
        if (closed)
            return {run->stage == 2 ? State::Ok : State::Fail,
                    run->stage == 2 ? run->detail : "closed early"};
        if (dialog == nullptr)
            return {State::Pending, "no download dialog"};
        if (run->stage == 2)
            return {State::Pending, "closing"};
        const int first = dialog->m_range.Value(false, CSearchedTimeRange::kMinute);
        if (first < 0)
            return {State::Pending, "searching"};
        if (first + minutes > 60)
            return {State::Fail, std::to_string(minutes) + " minute(s) from minute " + std::to_string(first) +
                                     " leave the hour"};
        const Result range = NarrowRange(dialog, dialog->m_range, first + minutes - 1);
        if (range.state != State::Ok)
            return range;
        const std::pair<CExCheckBox*, uint32_t> boxes[] = {
            {&dialog->m_choices.m_bin, CDownloadChoices::kBinFormat},
            {&dialog->m_choices.m_avi, CDownloadChoices::kAVIFormat}};
        for (const auto& [box, format] : boxes) {
            const bool wanted = (formats & format) != 0;
            if (wanted && !box->IsWindowEnabled())
                return {State::Fail, "format " + std::to_string(format) + " not offered"};
            box->SetCheck(wanted ? 1 : 0);
        }
        dialog->UpdateControls();
        if (dialog->m_choices.Formats() != formats || !dialog->GetDlgItem(IDOK)->IsWindowEnabled())
            return {State::Fail, "OK stays disabled"};
        // The camera state the dialog shows once its search has answered.
        std::printf("download camera=%d dialog-state=%s\n", k,
                    WideToUtf8(dialog->GetDlgItemText(kDownloadStateEdit)).c_str());
        WatchDownload(k, camera);
        run->detail = range.detail;
        run->stage = 2;
        dialog->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return {State::Pending, "pressed OK"};
    };
}

// Hands the folder to local playback as its only record folder and searches it.
CShotScript::Poll CShotScript::LocalFolders(const std::string& folder) {
    IPlaybackLocalMan* records = GetPlaybackLocalMan();
    if (records == nullptr)
        return nullptr;
    records->SetRecordPaths({Utf8ToWide(folder)});
    records->RefreshRecords();
    return [folder]() -> Result {
        ICameraLocalMan* locals = GetCameraLocalMan();
        if (locals == nullptr)
            return {State::Fail, "no local cameras"};
        if (locals->GetFirstLocalCamera() == 0)
            return {State::Pending, "no camera in " + folder};
        return {State::Ok, folder};
    };
}

void CShotScript::OnPopup(CDialog* dialog) {
    if (dynamic_cast<CDlgSnapshot*>(dialog) != nullptr) {
        m_snapshotWindow = dialog->m_hWnd;
    } else if (auto* box = dynamic_cast<CDlgMessageBox*>(dialog)) {
        if (m_window == nullptr) {
            m_startBox = box->GetText();
            Watch("open its main window");
        }
        if (!m_answerBoxes)
            return;
        // Answered from the box's own loop, once it runs.
        const HWND window = dialog->m_hWnd;
        QTimer::singleShot(0, this, [this, box, window] {
            if (::IsWindow(window)) {
                m_lastBoxText = box->GetText();
                box->EndDialog(IDOK);
                ++m_boxesAnswered;
            }
        });
    } else {
        m_stepDialog = dialog;
        m_stepWindow = nullptr;
        m_popupWindow = dialog->m_hWnd;
    }
}

namespace {

// The values of a list's items, joined by commas.
std::string ListValues(const CComboBox& list) {
    std::string out;
    for (int i = 0; i < list.GetCount(); ++i) {
        if (i > 0)
            out += ',';
        out += std::to_string(list.GetItemData(i));
    }
    return out;
}

int SelectedValue(const CComboBox& list) {
    const int at = list.GetCurSel();
    return at < 0 ? -1 : int(list.GetItemData(at));
}

// The end of the last deletion of a record search's manager: the lists go ahead of a deletion, so
// only its end tells whether it removed the minute.
struct DeletionWatch : RecordMan::IBinSearchManageSink {
    void OnSearchCamera(const uint32_t*, int) override {}
    void OnSearchTime(uint32_t, const TimeValue*, const TimeValue*) override {}
    void OnSearchDay(uint32_t, const uint32_t*, int) override {}
    void OnSearchHour(uint32_t, uint32_t, const uint8_t*) override {}
    void OnSearchMinu(uint32_t, uint32_t, int, const uint8_t*) override {}
    void OnSearchSize(uint32_t, uint32_t, uint32_t) override {}
    void OnSearchError(int) override {}
    void OnDeleterError(uint32_t, int result) override {
        ended = true;
        code = result;
    }
    bool ended = false;
    int code = 0;
};

DeletionWatch g_deletionWatch;

RecordMan::IBinSearchManage* CreateWatchedSearch() {
    RecordMan::IBinSearchManage* search = RecordMan::CreateBinSearchManage();
    if (search != nullptr)
        search->Register(&g_deletionWatch);
    return search;
}

bool ReleaseWatchedSearch(RecordMan::IBinSearchManage* search) {
    if (search != nullptr)
        search->Unregister(&g_deletionWatch);
    return RecordMan::ReleaseBinSearchManage(search);
}

}  // namespace

// Opens the record search by the Config menu's command, makes `folder` its only folder (through
// the folder picker) and searches it. Once the first camera's first day, hour and minutes are
// listed it prints them; with delete-minute it then deletes the first minute as the operator does,
// answering the question OK, waits for the deletion's end and searches that hour again to see the
// minute gone.
CShotScript::Poll CShotScript::RecordSearch(const std::string& folder, bool deleteMinute) {
    RecordManagers().createSearch = &CreateWatchedSearch;
    RecordManagers().releaseSearch = &ReleaseWatchedSearch;
    ExpectDialog();
    m_window->PostMessage(WM_COMMAND, kCmdRecordSearch, 0);
    auto run = std::make_shared<DialogRun>();
    const std::wstring path = Utf8ToWide(folder);
    return [this, run, path, deleteMinute]() -> Result {
        constexpr int kCloseButton = 2510;
        constexpr int kDeleteMinute = 2815;
        constexpr int kMaxFolders = 1000;
        bool closed = false;
        CDlgRecordSearch* dialog = StepDialog<CDlgRecordSearch>(closed);
        if (closed)
            return {run->stage == 4 && !run->failed ? State::Ok : State::Fail,
                    run->stage == 4 ? run->detail : "closed early"};
        if (dialog == nullptr)
            return {State::Pending, "no record search"};
        const auto close = [dialog, run](const std::string& detail, bool failed = false) {
            run->detail = detail;
            run->failed = failed;
            run->stage = 4;
            dialog->PostMessage(WM_COMMAND, MAKEWPARAM(kCloseButton, BN_CLICKED), 0);
            return Result{State::Pending, "closing"};
        };
        // Past the question the deletion asks, a box is the program telling why it failed.
        if ((run->stage == 2 || run->stage == 3) && m_boxesAnswered > run->boxes + 1)
            return close("the program said: " + WideToUtf8(m_lastBoxText), true);
        switch (run->stage) {
            case 0: {
                for (int i = 0; i < kMaxFolders && dialog->m_folderTree.GetRootItem() != nullptr; ++i) {
                    dialog->m_folderTree.SelectItem(dialog->m_folderTree.GetRootItem());
                    dialog->OnDeleteFolder();
                }
                zui::SetPickerHook(
                    [path](const std::string& kind, const std::wstring&, std::wstring* chosen) {
                        *chosen = path;
                        return kind == "folder";
                    });
                dialog->OnAddFolder();
                zui::SetPickerHook({});
                if (dialog->GetSearchPaths() != std::vector<std::wstring>{path})
                    return {State::Fail, "the folder was not taken"};
                dialog->OnSearch();
                run->stage = 1;
                return {State::Pending, "searching"};
            }
            case 1: {
                const HTREEITEM item = dialog->m_cameraTree.GetSelectedItem();
                const int minute = SelectedValue(dialog->m_minutes);
                if (item == nullptr || minute < 0)
                    return {State::Pending, "no minutes listed"};
                std::printf("search camera=%u day=%d hour=%d minutes=%s\n",
                            unsigned(dialog->m_cameraTree.GetItemData(item)), SelectedValue(dialog->m_days),
                            SelectedValue(dialog->m_hours), ListValues(dialog->m_minutes).c_str());
                std::fflush(stdout);
                if (!deleteMinute)
                    return close("listed");
                run->minute = minute;
                run->boxes = m_boxesAnswered;
                g_deletionWatch.ended = false;
                m_answerBoxes = true;
                dialog->PostMessage(WM_COMMAND, MAKEWPARAM(kDeleteMinute, BN_CLICKED), 0);
                run->stage = 2;
                return {State::Pending, "deleting"};
            }
            case 2:
                if (!g_deletionWatch.ended)
                    return {State::Pending, "deleting"};
                // The program tells the operator why, with a box the check above takes up.
                if (g_deletionWatch.code != 0)
                    return {State::Pending, "deletion failed (" + std::to_string(g_deletionWatch.code) +
                                                "), nothing said yet"};
                // The list drops the minute once the deletion has been started.
                if (SelectedValue(dialog->m_minutes) == run->minute)
                    return {State::Pending, "deleting"};
                run->stage = 3;
                // Searched again behind the deletion, which the storage worker finishes first.
                if (dialog->m_minutes.GetCount() > 0)
                    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(dialog->m_hours.GetDlgCtrlID(), CBN_SELCHANGE),
                                        reinterpret_cast<LPARAM>(dialog->m_hours.m_hWnd));
                return {State::Pending, "searching again"};
            case 3: {
                const std::string left = ListValues(dialog->m_minutes);
                if (left.empty() && dialog->m_cameraTree.GetRootItem() != nullptr &&
                    SelectedValue(dialog->m_hours) >= 0)
                    return {State::Pending, "searching again"};
                const std::string minute = std::to_string(run->minute);
                if (("," + left + ",").find("," + minute + ",") != std::string::npos)
                    return {State::Fail, "minute " + minute + " still listed"};
                std::printf("deleted minute=%d asked=%d\n", run->minute, m_boxesAnswered > 0 ? 1 : 0);
                std::fflush(stdout);
                return close("minutes left " + (left.empty() ? std::string("none") : left));
            }
            default:
                return {State::Pending, "closing"};
        }
    };
}

// Opens the AVI conversion by the Config menu's command with `source` as its only source folder
// and `dest` as its destination, picks the camera, converts its first recorded minute, seconds 00
// to 59, answers the result box and closes the dialog; prints the outcome and the AVI files written.
CShotScript::Poll CShotScript::AVIConvert(const std::string& source, const std::string& dest,
                                          uint32_t camera) {
    IConfigSettingMan* settings = GetConfigSettingMan();
    if (settings == nullptr)
        return nullptr;
    settings->SetAVISourPaths({Utf8ToWide(source)});
    if (!settings->SetAVIDestPath(Utf8ToWide(dest)))
        return [] { return Result{State::Fail, "destination refused"}; };
    ExpectDialog();
    m_answerBoxes = true;
    m_window->PostMessage(WM_COMMAND, kCmdAVIConvert, 0);
    auto run = std::make_shared<DialogRun>();
    const std::filesystem::path folder = NativePathW(settings->GetAVIDestPath(false));
    const auto since = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
    return [this, run, camera, folder, since]() -> Result {
        constexpr int kCloseButton = 2510;
        constexpr int kConvert = 2574;
        bool closed = false;
        CDlgAVIConvert* dialog = StepDialog<CDlgAVIConvert>(closed);
        if (closed) {
            if (run->stage != 2)
                return {State::Fail, "closed early"};
            const bool finished = m_lastBoxText == GetLangText(L"IDS_CONVERT_FINISH");
            std::printf("avi finished=%d files=%s\n", finished ? 1 : 0, FilesSince(folder, since).c_str());
            std::fflush(stdout);
            return {finished ? State::Ok : State::Fail, run->detail};
        }
        if (dialog == nullptr)
            return {State::Pending, "no AVI conversion"};
        if (run->stage == 0) {
            HTREEITEM item = dialog->m_tree.GetRootItem();
            for (int i = 0;
                 i < 100000 && item != nullptr && uint32_t(dialog->m_tree.GetItemData(item)) != camera; ++i)
                item = dialog->m_tree.GetNextSiblingItem(item);
            if (item == nullptr)
                return {State::Pending, "camera " + std::to_string(camera) + " not listed"};
            if (dialog->m_tree.GetSelectedItem() != item) {
                dialog->m_tree.SelectItem(item);
                return {State::Pending, "camera chosen"};
            }
            const int first = dialog->m_range.Value(false, CSearchedTimeRange::kMinute);
            if (first < 0)
                return {State::Pending, "searching"};
            const Result range = NarrowRange(dialog, dialog->m_range, first);
            if (range.state != State::Ok)
                return range;
            run->detail = range.detail;
            run->stage = 1;
            dialog->PostMessage(WM_COMMAND, MAKEWPARAM(kConvert, BN_CLICKED), 0);
            return {State::Pending, "converting"};
        }
        if (run->stage == 1 && m_boxesAnswered > 0) {
            run->stage = 2;
            dialog->PostMessage(WM_COMMAND, MAKEWPARAM(kCloseButton, BN_CLICKED), 0);
        }
        return {State::Pending, run->stage == 1 ? "converting" : "closing"};
    };
}

namespace {

// The preset dialog a step runs, while it runs.
struct PresetRun {
    CDlgPresetSetting* dialog = nullptr;
    bool set = false;
    bool closed = false;
};

}  // namespace

// Opens the preset dialog for the active camera as its button does, waits for the camera's
// presets, names preset N, sets it and closes the dialog with OK.
CShotScript::Poll CShotScript::PresetSet(int number, const std::string& name) {
    IActiveCameraMan* active = GetActiveCameraMan();
    const uint32_t camera = active != nullptr ? active->GetActiveCamera() : 0;
    if (camera == 0)
        return [] { return Result{State::Fail, "no active camera"}; };
    auto run = std::make_shared<PresetRun>();
    QTimer::singleShot(0, this, [camera, run] {
        CDlgPresetSetting dialog(camera, nullptr);
        run->dialog = &dialog;
        DoModalDialog(&dialog);
        run->dialog = nullptr;
        run->closed = true;
    });
    const std::wstring text = Utf8ToWide(name);
    return [run, number, text]() -> Result {
        if (run->closed)
            return {run->set ? State::Ok : State::Fail,
                    run->set ? "set and closed" : "closed before setting"};
        CDlgPresetSetting* dialog = run->dialog;
        if (dialog == nullptr || dialog->GetSafeHwnd() == nullptr)
            return {State::Pending, "no preset dialog"};
        if (run->set)
            return {State::Pending, "closing"};
        const HTREEITEM item = dialog->FindItem(number);
        if (item == nullptr)
            return {State::Pending, "waiting for the camera's presets"};
        dialog->m_tree.SelectItem(item);
        dialog->UpdateControls();
        CWnd* set = dialog->GetDlgItem(2633);
        if (!set->IsWindowEnabled())
            return {State::Fail, "preset " + std::to_string(number) + " cannot be set"};
        dialog->GetDlgItem(2836)->SetWindowText(text);
        dialog->OnSet();
        run->set = true;
        dialog->OnOK();
        return {State::Pending, "closing"};
    };
}

namespace {

// Asks the camera for its presets and keeps the first answer.
struct PresetAnswer : ICameraGetPresetInfoSink {
    explicit PresetAnswer(uint32_t key) : camera(key) {
        zelk::RegisterSink<ICameraGetPresetInfoSink>(GetOnlineCmdKernelMan(), this);
    }
    ~PresetAnswer() { zelk::UnregisterSink<ICameraGetPresetInfoSink>(GetOnlineCmdKernelMan(), this); }
    PresetAnswer(const PresetAnswer&) = delete;
    PresetAnswer& operator=(const PresetAnswer&) = delete;
    void OnCameraGetPresetInfo(uint32_t c, const PresetInfoList* list) override {
        if (c == camera && list != nullptr && !answered) {
            presets = list->presets;
            answered = true;
        }
    }
    uint32_t camera;
    bool answered = false;
    std::vector<PresetInfo> presets;
};

}  // namespace

// Asks the active camera for its presets and prints each set one as the preset lists show it.
CShotScript::Poll CShotScript::PTZPresets() {
    IActiveCameraMan* active = GetActiveCameraMan();
    IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan();
    const uint32_t camera = active != nullptr ? active->GetActiveCamera() : 0;
    if (camera == 0 || online == nullptr)
        return [] { return Result{State::Fail, "no active camera"}; };
    auto answer = std::make_shared<PresetAnswer>(camera);
    const PresetInfo query;
    if (!online->PresetCommand(camera, kPresetQuery, &query))
        return [] { return Result{State::Fail, "query refused"}; };
    return [answer]() -> Result {
        if (!answer->answered)
            return {State::Pending, "waiting for the list"};
        for (const PresetInfo& preset : answer->presets)
            std::printf("preset %s\n", WideToUtf8(PresetItemText(preset.number, preset.name)).c_str());
        std::fflush(stdout);
        return {State::Ok, std::to_string(answer->presets.size()) + " preset(s)"};
    };
}

// Opens the camera information of the tree's k-th camera by the tree's command, waits for the
// camera's clock, prints "info <id> <name>: <value>" per shown item, reboots the camera when asked
// and closes the dialog.
CShotScript::Poll CShotScript::CameraInfo(int k, bool reboot) {
    const uint32_t camera = ListCamera(k);
    if (camera == 0) {
        const std::string detail = CameraCountText(false);
        return [detail] { return Result{State::Fail, detail}; };
    }
    ExpectDialog();
    QTimer::singleShot(0, this, [camera] { ShowCameraInfo(camera); });
    auto printed = std::make_shared<bool>(false);
    return [this, reboot, printed]() -> Result {
        bool closed = false;
        CDlgCameraInfo* dialog = StepDialog<CDlgCameraInfo>(closed);
        if (closed)
            return {*printed ? State::Ok : State::Fail, *printed ? "closed" : "closed early"};
        if (dialog == nullptr)
            return {State::Pending, "no camera information"};
        if (*printed)
            return {State::Pending, "closing"};
        if (!dialog->Info().IsItemShown(2305))
            return {State::Pending, "waiting for the camera's clock"};
        for (uint32_t id = 1; id <= 0xFFFF; ++id) {
            const HTREEITEM item = dialog->Info().GetItem(id).treeItem;
            if (item != nullptr)
                std::printf("info %u %s: %s\n", id, WideToUtf8(dialog->Tree().GetItemText(item, 0)).c_str(),
                            WideToUtf8(dialog->Tree().GetItemText(item, 1)).c_str());
        }
        std::fflush(stdout);
        *printed = true;
        // Through the dialog's own loop: the reboot asks first, and its box is answered OK.
        if (reboot) {
            m_answerBoxes = true;
            dialog->PostMessage(WM_COMMAND, MAKEWPARAM(2913, BN_CLICKED), 0);
        }
        dialog->PostMessage(WM_COMMAND, MAKEWPARAM(2510, BN_CLICKED), 0);
        return {State::Pending, "closing"};
    };
}

// Opens the dialog as the operator does (the tree's camera information or remote Download of the
// tree's k-th camera, the menu's AVI conversion) and ends once it runs, leaving it open.
CShotScript::Poll CShotScript::OpenDialog(const std::string& name, int k) {
    const uint32_t camera = name == "avi-convert" ? 0 : ListCamera(k);
    if (name != "avi-convert" && camera == 0) {
        const std::string detail = CameraCountText(false);
        return [detail] { return Result{State::Fail, detail}; };
    }
    CDlgRight* right = m_window->GetRightPane();
    IPlayModeMan* playMode = GetPlayModeMan();
    if (name == "download" && (right == nullptr || playMode == nullptr || playMode->GetPlayMode() != 2))
        return [] { return Result{State::Fail, "not in remote playback"}; };
    ExpectDialog();
    if (name == "camera-info")
        QTimer::singleShot(0, this, [camera] { ShowCameraInfo(camera); });
    else if (name == "avi-convert")
        m_window->PostMessage(WM_COMMAND, kCmdAVIConvert, 0);
    auto given = std::make_shared<bool>(name != "download");
    return [this, name, right, camera, given]() -> Result {
        if (!*given) {
            *given = GiveDownloadCommand(*right, camera);
            return {State::Pending, "camera not in the remote tree"};
        }
        bool closed = false;
        CDialog* dialog = StepDialog<CDialog>(closed);
        if (closed)
            return {State::Fail, "closed early"};
        const bool wanted = name == "camera-info" ? dynamic_cast<CDlgCameraInfo*>(dialog) != nullptr
                            : name == "download"  ? dynamic_cast<CDlgCameraDownload*>(dialog) != nullptr
                                                  : dynamic_cast<CDlgAVIConvert*>(dialog) != nullptr;
        if (!wanted)
            return {State::Pending, "no " + name + " dialog"};
        return {State::Ok, name + " open"};
    };
}

// Gives the video area the keyboard focus and waits until the main window says it has it.
CShotScript::Poll CShotScript::FocusVideo() {
    CWnd* video = m_window->GetVideoArea();
    if (video == nullptr)
        return nullptr;
    if (QWidget* top = m_window->GetWidget())
        top->activateWindow();
    video->SetFocus();
    return [this]() -> Result {
        if (m_window->SendMessage(WM_APP_FOCUS_QUERY) != 0)
            return {State::Ok, "video has the focus"};
        return {State::Pending, "focus elsewhere"};
    };
}

namespace {

struct KeyName {
    const char* name;
    Qt::Key key;
    int vk;
};
constexpr KeyName kKeyNames[] = {{"Left", Qt::Key_Left, VK_LEFT},
                                 {"Right", Qt::Key_Right, VK_RIGHT},
                                 {"Up", Qt::Key_Up, VK_UP},
                                 {"Down", Qt::Key_Down, VK_DOWN},
                                 {"PageUp", Qt::Key_PageUp, VK_PRIOR},
                                 {"PageDown", Qt::Key_PageDown, VK_NEXT},
                                 {"Home", Qt::Key_Home, VK_HOME},
                                 {"End", Qt::Key_End, VK_END},
                                 {"Insert", Qt::Key_Insert, VK_INSERT},
                                 {"Delete", Qt::Key_Delete, VK_DELETE}};

}  // namespace

// Presses or releases a key on the widget with the keyboard focus, as the window layer receives
// keys from the system.
CShotScript::Poll CShotScript::Key(bool down, const std::string& name) {
    const auto* found = std::find_if(std::begin(kKeyNames), std::end(kKeyNames),
                                     [&name](const KeyName& k) { return name == k.name; });
    QWidget* target = QApplication::focusWidget();
    if (found == std::end(kKeyNames))
        return nullptr;
    if (target == nullptr)
        return [] { return Result{State::Fail, "no widget has the focus"}; };
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, found->key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    const bool held = (static_cast<uint16_t>(GetKeyState(found->vk)) & 0x8000) != 0;
    const std::string detail = name + (held ? " held" : " released");
    return [held, down, detail]() -> Result { return {held == down ? State::Ok : State::Fail, detail}; };
}

// Changes a setting of the program's settings while it runs.
CShotScript::Poll CShotScript::Set(const std::string& key, const std::string& value) {
    IConfigSettingMan* settings = GetConfigSettingMan();
    int number = 0;
    const bool isNumber = ParseNumber(value, -1000000, 1000000, number);
    if (settings == nullptr)
        return nullptr;
    bool done = false;
    if (key == "SnapShotType" && isNumber) {
        settings->SetSnapShotType(number);
        done = settings->GetSnapShotType() == number;
    } else if (key == "SnapShotPath") {
        done = settings->SetSnapShotPath(Utf8ToWide(value));
    } else if (key == "VideoPTZCtl" && isNumber) {
        settings->SetVideoPTZCtl(number != 0);
        done = true;
    } else if (key == "DigitalZoom" && isNumber) {
        settings->SetDigitalZoom(number != 0);
        done = true;
    } else if (key == "FullScreen" && isNumber) {
        settings->SetFullScreen(number != 0);
        done = settings->GetFullScreen() == (number != 0);
    } else {
        return nullptr;
    }
    const std::string detail = key + "=" + value;
    if (!done)
        return [detail]() -> Result { return {State::Fail, detail}; };
    // The change is kept by the program's own save a moment later; when that cannot write, the
    // program tells the operator, and what it said is the step's failure.
    m_answerBoxes = true;
    const int boxes = m_boxesAnswered;
    return [this, boxes, detail]() -> Result {
        if (m_boxesAnswered > boxes)
            return {State::Fail, detail + ": the program said: " + WideToUtf8(m_lastBoxText)};
        const auto* store = dynamic_cast<const CRegisterMan*>(GetRegisterMan());
        if (store != nullptr && store->IsModified())
            return {State::Pending, detail + " not saved yet"};
        return {State::Ok, detail};
    };
}

namespace {

// The names of the files in a folder.
std::set<std::string> FolderFiles(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.insert(it->path().string());
    return names;
}

}  // namespace

// Takes a snapshot of window W's camera by the program's own command; it ends once the preview
// closed. With snapshot type 0 the picture is then in the snapshot folder, which the detail names.
CShotScript::Poll CShotScript::Snapshot(int index) {
    IVideoCameraMan* shown = GetVideoCameraMan();
    IConfigSettingMan* settings = GetConfigSettingMan();
    const uint32_t camera = shown != nullptr ? shown->GetCamera(index) : 0;
    if (camera == 0 || settings == nullptr)
        return [] { return Result{State::Fail, "no camera in that window"}; };
    const std::filesystem::path folder = NativePathW(settings->GetSnapShotPath(false));
    const std::set<std::string> before = FolderFiles(folder);
    m_snapshotWindow = nullptr;
    // The preview runs modally: it starts once this step has been set up, and the command returns
    // once it closed. A session without a decoded picture yet opens none: the command is tried
    // again on the next poll.
    auto returned = std::make_shared<bool>(true);
    return [this, folder, before, returned, camera]() -> Result {
        if (!*returned)
            return {State::Pending, "preview open"};
        if (m_snapshotWindow == nullptr) {
            *returned = false;
            QTimer::singleShot(0, this, [camera, returned] {
                SnapshotCamera(camera);
                *returned = true;
            });
            return {State::Pending, "no preview yet"};
        }
        for (const std::string& name : FolderFiles(folder)) {
            if (before.count(name) == 0)
                return {State::Ok, name};
        }
        return {State::Ok, "nothing saved"};
    };
}
