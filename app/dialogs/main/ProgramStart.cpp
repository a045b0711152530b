#include "app/dialogs/main/ProgramStart.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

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

// SIGTERM and SIGINT reach the UI thread through a pipe and act as the close command there.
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
}

}  // namespace

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
    const bool choose = !qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (choose)
        qputenv("QT_NO_GLIB", "1");
    auto application = std::make_unique<QApplication>(argc, argv);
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
    const INT_PTR result = app.InitInstance();
    SetDisplaySource(nullptr);
    // A main window that could not be built is a failed start too.
    return (app.ExitCode() != 0 || result == -1) ? 1 : 0;
}

int RunOptivra(QApplication& application, int argc, const char* const* argv) {
    return RunOptivra(application, argc, argv, StandIns{});
}
