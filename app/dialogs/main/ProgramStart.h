#pragma once
// The program's whole run as main() starts it: the displays, resources and command line, the LAN
// search, the close signals, then the application from start-up to shutdown. The headless runner
// starts the same program with its own stand-ins.
#include "app/core/InitializeMan.h"

class QApplication;

// Answers the process's exit code: non-zero when start-up failed. Without stand-ins the root builds
// every manager itself. (No default argument: clang leaves the stand-in table's constructors
// unemitted when a default argument makes it, and the program would not link.)
int RunOptivra(QApplication& application, int argc, const char* const* argv);
int RunOptivra(QApplication& application, int argc, const char* const* argv, StandIns standIns);
