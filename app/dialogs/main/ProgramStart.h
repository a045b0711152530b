#pragma once
// The program's whole run as main() starts it: the displays, resources and command line, the LAN
// search, the close signals, then the application from start-up to shutdown. The headless runner
// starts the same program with its own stand-ins.
#include <memory>

#include "app/core/InitializeMan.h"

class QApplication;

// The program's application object. Its event loop runs on Qt's own dispatcher rather than GLib's,
// which costs more on every wake-up and which nothing here needs (the dialogs are Qt's own).
// Programs started from this one do not inherit that choice; a QT_NO_GLIB the user set holds.
// Without a display to connect to, it says so and ends the process with status 1.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);

// Answers the process's exit code: non-zero when start-up failed. Without stand-ins the root builds
// every manager itself. (No default argument: clang leaves the stand-in table's constructors
// unemitted when a default argument makes it, and the program would not link.)
int RunOptivra(QApplication& application, int argc, const char* const* argv);
int RunOptivra(QApplication& application, int argc, const char* const* argv, StandIns standIns);
