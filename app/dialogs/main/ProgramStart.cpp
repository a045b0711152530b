#include "app/dialogs/main/ProgramStart.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include "app/core/TelvaneApp.h"
#include "app/dialogs/main/DisplaySource.h"
#include "app/devices/ICameraLocalSearch.h"
#include "app/dialogs/main/MainWindows.h"
#include "app/model/live/PelcoPTZCtlMan.h"
#include "app/model/servers/CameraSearchMan.h"
#include "base/PathUtil.h"
#include "platform/ui/dialog.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnCloseSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP (a terminal closed, an ssh link that hung up) reach the UI thread
// through a pipe and act as the close command there, so every recording is closed. Started under
// nohup, the program keeps ignoring a hang-up as asked.
void RouteCloseSignals(CMainWindows& windows, QObject* parent) {
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, [&windows] {
        char bytes[16];
        while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        windows.RequestClose();
    });
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
}

// Qt's X11 platform ends the process with exit(1) once its connection to the X server broke (the
// server ended, the session logged out, an ssh -X link dropped), right after warning about it on
// the UI thread. That warning is the last moment the program runs whole, so it ends there as on
// SIGTERM, as far as that goes without a display: no loop may run any more, for each one would end
// in Qt's exit, and the windows stay as they are.
class DisplayWatch {
public:
    DisplayWatch(CMainWindows& windows, CTelvaneApp& app) : m_windows(windows), m_app(app) {
        s_watch = this;
        // Known before the watch takes the messages: another thread may log meanwhile.
        s_previous = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(&DisplayWatch::OnMessage);
    }
    ~DisplayWatch() {
        qInstallMessageHandler(s_previous);
        s_watch = nullptr;
    }
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

private:
    static bool DisplayLost() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
        return connection != nullptr && xcb_connection_has_error(connection) != 0;
    }

    static void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        s_previous(type, context, text);
        // Only the UI thread sets and reads the watch.
        if (QThread::currentThread() != qApp->thread() || s_watch == nullptr || s_watch->m_ending ||
            !DisplayLost())
            return;
        s_watch->m_ending = true;
        s_watch->End();
    }

    void End() {
        std::fprintf(stderr,
                     "Optivra: the display went away; closing the recordings and saving the settings\n");
        m_windows.PrepareExitWithoutDisplay();
        m_app.EndWithoutWindows();
        std::fprintf(stderr, "Optivra: ended without a display\n");
        // Nothing of Qt's may be taken down from inside its loop, so the process ends here, before
        // Qt's own exit.
        std::fflush(nullptr);
        std::_Exit(1);
    }

    static inline DisplayWatch* s_watch = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    CMainWindows& m_windows;
    CTelvaneApp& m_app;
    bool m_ending = false;
};

// Qt aborts when its platform cannot start: no DISPLAY, no X server there, or one that went away
// before the connection was made. The program says so itself and ends with its failure status, as
// when its display goes away later.
QtMessageHandler g_beforeDisplay = nullptr;

void OnMessageBeforeDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    g_beforeDisplay(type, context, text);
    if (type != QtFatalMsg)
        return;
    const char* display = std::getenv("DISPLAY");
    std::fprintf(
        stderr,
        "Optivra: no display could be opened (DISPLAY=\"%s\"); the program cannot start without one\n",
        display != nullptr ? display : "");
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
    const bool choose = !qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (choose)
        qputenv("QT_NO_GLIB", "1");
    g_beforeDisplay = qInstallMessageHandler(OnMessageBeforeDisplay);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(g_beforeDisplay);
    if (choose)
        qunsetenv("QT_NO_GLIB");
    return application;
}

int RunOptivra(QApplication& application, int argc, const char* const* argv, StandIns standIns) {
    CScreenDisplaySource displays;
    SetDisplaySource(&displays);
    zui::SetResourceFolder(GetModuleDirW() + L"/resources");
    SetCmdLineText(JoinCmdLine(argc, argv));
    // The LAN camera search lives beside the model; the camera-search manager gets it from here.
    SetCameraLocalSearchFactory({[](CameraSearchMan::ICameraLocalSearchSink* sink) {
                                     return CameraSearchMan::CreateCameraLocalSearch(sink);
                                 },
                                 [](CameraSearchMan::ICameraLocalSearch* search) {
                                     CameraSearchMan::ReleaseCameraLocalSearch(search);
                                 }});
    // So is the serial PTZ keyboard's reader.
    SetPelcoReaderFactory({[] { return PelcoMan::CreatePelcoManage(); },
                           [](PelcoMan::IPelcoManage* reader) { PelcoMan::ReleasePelcoManage(reader); }});

    CMainWindows windows;
    RouteCloseSignals(windows, &application);
    CTelvaneApp app(windows, std::move(standIns));
    DisplayWatch watch(windows, app);
    const INT_PTR result = app.InitInstance();
    SetDisplaySource(nullptr);
    // A main window that could not be built is a failed start too.
    return (app.ExitCode() != 0 || result == -1) ? 1 : 0;
}

int RunOptivra(QApplication& application, int argc, const char* const* argv) {
    return RunOptivra(application, argc, argv, StandIns{});
}
