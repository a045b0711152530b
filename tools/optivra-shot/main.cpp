// optivra-shot [--config DIR] [--timeout S] STEP...
// Runs the program Optivra offscreen, on a 1920 x 1080 screen, and plays the steps against its main
// window:
//   login HOST:PORT USER PASSWORD   log in and wait for server state 5 and the camera list
//   login-dialog HOST:PORT USER PASSWORD [lan]
//                                   log in through the login dialog; the detail is the outcome:
//                                   closed state=5, refused "<balloon>" or open state=<s> lines=<n>
//   autologin                       store the last login to log in at every start
//   mode 1|2|4                      press the play-mode button
//   layout N                        set the split layout
//   open camera#k W                 open the k-th camera of the tree (from 0) in window W
//   tree live|remote|local          print the live, remote or local panel's tree, "item <depth>
//                                   <image> <text>" per item
//   wait-cameras N                  wait until the live tree lists N cameras (a start's own logins)
//   bar-layout N                    choose the layout of N windows in the live bar's layout menu
//   bar record|close-all|preset-N   press the live bar's Record or close-all button, or choose
//                                   preset layout N (1 to 32) in its preset-layout menu
//   wait-log TEXT S                 wait up to S seconds for a new line of the event log (one that
//                                   came since the step before began) holding TEXT
//   wait-recording N S              wait up to S seconds until N live windows show a camera whose
//                                   frames the live recorder takes since the camera opened
//   event-log                       print "log <line>" per line of the live bar's event log, then
//                                   "record setting=0|1 pressed=0|1 tip=<the Record button's tip>"
//   wait-video N S                  wait up to S seconds until N video windows show a picture
//   shot main|video FILE            save the main window or the video area as PNG
//   shot dialog ID FILE             open the dialog of template ID the way the program opens it,
//                                   save it as PNG once drawn and close it
//   shot all DIR                    save the main window in each play mode (main-live.png,
//                                   main-remote.png, main-local.png) and every dialog shot dialog
//                                   opens (dialog-ID.png) into DIR, a line "shot FILE ok|fail" each
//   idle S                          print "idle begin", then do nothing for S seconds; a close
//                                   request (SIGTERM) meanwhile ends the script there
//   idle-until SS                   print "idle-until begin", then do nothing until the wall clock
//                                   next reaches second SS (0 to 59) of a minute; the detail is
//                                   "at <that moment in seconds since 1970>"
//   frames S                        print "frames begin", then count for S seconds the pictures the
//                                   layout's video windows paint; the detail is "frames=<sum>
//                                   windows=<n> moving=<windows whose picture changed in the last
//                                   0.4 s> least=<fewest of one window> tile=<first window's
//                                   picture size WxH>"
//   timeline S                      wait up to S seconds for the active camera's dates, then print
//                                   "timeline date=D hours=H minutes=M" (per period "." none,
//                                   "2"/"3" its kind, "*" the current one)
//   download-range camera#k FROM TO bin|avi|both
//                                   download the k-th camera of the tree between the times
//                                   (YYYYMMDDhhmmss), wait for its end and print
//                                   "download camera=k finished=0|1 files=PATHS"
//   local-folders DIR               search DIR for local recordings
//   download-dialog k MINUTES bin|avi|both
//                                   download the tree's k-th camera (from 0) through the download
//                                   dialog of the remote tree's Download command: from the first
//                                   recorded minute to MINUTES - 1 later in that hour; prints
//                                   "download camera=k dialog-state=<the camera state it shows>";
//                                   the detail is the range; wait-download k waits for its end
//   wait-download k                 wait for the end of the k-th camera's download a step started,
//                                   print "download camera=k finished=0|1 files=PATHS"
//   record-search DIR [delete-minute]
//                                   search DIR in the record search, print "search camera=<n>
//                                   day=<d> hour=<h> minutes=<list>" for its first camera; with
//                                   delete-minute delete the first minute (answering OK) and print
//                                   "deleted minute=<m> asked=0|1" once a new search lacks it;
//                                   fails with what the program says when the deletion fails
//   avi-convert SRC DEST N          convert camera N's first recorded minute (seconds 00 to 59)
//                                   of the recordings in SRC to DEST in the AVI conversion dialog,
//                                   print "avi finished=0|1 files=PATHS"
//   preset-set N NAME               name and set preset N of the active camera in the preset dialog
//   ptz-presets                     ask the active camera for its presets, then print
//                                   "preset <n>--><name>" per set preset
//   camera-info k [reboot]          open the information of the tree's k-th camera (from 0), wait
//                                   for its clock, print "info <id> <name>: <value>" per item;
//                                   with reboot, reboot the camera (answering OK); close it
//   activate W                      make video window W the active one
//   ptz-hold DIRECTION MS           hold the PTZ page's button (up-left ... down-right, zoom-in,
//                                   zoom-out, focus-near, focus-far, iris-open, iris-close) for
//                                   MS milliseconds, then let it go
//   open-dialog camera-info|download|avi-convert k
//                                   open the tree's k-th camera's information or remote download
//                                   dialog (in remote playback), or the AVI conversion (k unused),
//                                   and leave it open
//   quit                            exit without asking (WM_APP + 1016); open dialogs end as by
//                                   Cancel
//   focus video                     give the video area the keyboard focus
//   key down|up NAME                press or release Left, Right, Up, Down, PageUp, PageDown, Home,
//                                   End, Insert or Delete on the focused window
//   set KEY VALUE                   change a setting: SnapShotType, SnapShotPath, VideoPTZCtl,
//                                   DigitalZoom, FullScreen; ends once the program saved it, and
//                                   fails with what the program says when it cannot
//   start-layout N                  store the windows' cameras as preset layout N, shown at every
//                                   start
//   user NAME PASSWORD              add a local administrator: every later start opens locked and
//                                   asks for the password
//   snapshot W                      snapshot window W's camera and wait until its preview closed
//                                   (snapshot type 0); the detail is the file saved
// --timeout S (20 by default) limits each step and a message box the program shows before its main
// window; the program's start and its end after the last step get S + 30 s. Past a limit the
// program is closed as by SIGTERM, and the process ends when it has not closed in as long again.
// Prints "step <n> <verb> ok|fail <detail>" per step, and "ended <status>" once the program and Qt
// have ended; exits 0 only when every step passed. The program keeps its settings store, lists and
// registry in its own places ($XDG_CONFIG_HOME/Optivra), so a script can check them; with --config
// they live in DIR instead (DIR/Optivra-11Cfg, DIR/registry).
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryFile>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/admin/DlgLogin.h"
#include "app/dialogs/main/ProgramStart.h"
#include "app/dialogs/main/TelvaneDlg.h"
#include "base/TextConv.h"
#include "platform/fileapi.h"
#include "platform/ui/dialog.h"
#include "tools/optivra-shot/ShotScript.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: optivra-shot [--config DIR] [--timeout S] STEP...\n"
                 "steps: login HOST:PORT USER PASSWORD | login-dialog HOST:PORT USER PASSWORD [lan] |\n"
                 "       autologin | mode 1|2|4 | layout N | open camera#k W | tree live|remote|local |\n"
                 "       wait-cameras N | bar-layout N | bar record|close-all|preset-N | wait-log TEXT S |\n"
                 "       wait-recording N S | event-log |\n"
                 "       wait-video N S | shot main|video FILE | shot dialog ID FILE | shot all DIR |\n"
                 "       idle S | idle-until SS | frames S | timeline S |\n"
                 "       download-range camera#k FROM TO bin|avi|both | local-folders DIR |\n"
                 "       download-dialog k MINUTES bin|avi|both | wait-download k |\n"
                 "       record-search DIR [delete-minute] | avi-convert SRC DEST N |\n"
                 "       preset-set N NAME | ptz-presets | camera-info k [reboot] | quit |\n"
                 "       focus video | key down|up NAME | set KEY VALUE | snapshot W | activate W |\n"
                 "       ptz-hold DIRECTION MS | open-dialog camera-info|download|avi-convert k |\n"
                 "       start-layout N | user NAME PASSWORD\n");
}

// The offscreen screen is the size of a common desktop, so the main window shows at its designed size
// and a maximised window fills what an operator's screen would.
bool UseDesktopScreen(QTemporaryFile& file) {
    static const char kScreen[] =
        R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}]})";
    if (!file.open() || file.write(kScreen) != qint64(sizeof kScreen - 1) || !file.flush())
        return false;
    const std::string platform = "offscreen:configfile=" + file.fileName().toStdString();
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    return true;
}

// The offscreen screen has no window stacking or shaped windows: Qt says so at every raise and
// mask, which tells a user of the tool nothing. Everything else goes on as Qt would print it.
QtMessageHandler g_qtHandler = nullptr;

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support ")))
        return;
    g_qtHandler(type, context, message);
}

// The program under the script, from Qt's start to Qt's end; the tool's exit status.
int RunScript(int argc, char** argv, std::vector<std::vector<std::string>> steps, int timeout) {
    g_qtHandler = qInstallMessageHandler(OnQtMessage);
    const std::unique_ptr<QApplication> application = MakeApplication(argc, argv);
    CShotScript script(std::move(steps), timeout);
    zui::SetModalHook([&script](CDialog* dialog) {
        if (auto* window = dynamic_cast<CTelvaneDlg*>(dialog))
            script.Start(window);
        else if (auto* login = dynamic_cast<CDlgLogin*>(dialog))
            script.OnLoginDialog(login);
        else
            script.OnPopup(dialog);
    });
    // Never hands over to a running program: the script needs its own window.
    const char* const programArgs[] = {argv[0], "-s2"};
    const int code = RunOptivra(*application, 2, programArgs);
    script.OnProgramEnded();
    zui::SetModalHook({});
    return code == 0 && script.AllPassed() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // As in the program's own main: a write to a connection whose other end is gone fails instead.
    std::signal(SIGPIPE, SIG_IGN);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryFile screen;
    if (!UseDesktopScreen(screen))
        std::fprintf(stderr, "optivra-shot: no screen description; the offscreen screen keeps Qt's size\n");
    std::string config;
    int timeout = 20;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
            config = argv[++i];
        } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            timeout = std::atoi(argv[++i]);
        } else {
            args.emplace_back(argv[i]);
        }
    }
    std::vector<std::vector<std::string>> steps;
    std::string error;
    if (timeout <= 0 || args.empty() || !CShotScript::Parse(args, steps, error)) {
        if (!error.empty())
            std::fprintf(stderr, "optivra-shot: %s\n", error.c_str());
        Usage();
        return 2;
    }
    if (!config.empty()) {
        const std::filesystem::path folder = std::filesystem::absolute(config);
        zplat::SetStateFolder(folder.string());
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    }

    const int code = RunScript(argc, argv, std::move(steps), timeout);
    // Said once the program and Qt are gone: what the process does after that (a sanitizer's exit
    // checks) is not the program's time.
    std::printf("ended %d\n", code);
    std::fflush(stdout);
    return code;
}
