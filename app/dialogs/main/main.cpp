// Optivra: the surveillance client's main program.
#include <QApplication>
#include <csignal>

#include "app/dialogs/main/ProgramStart.h"

int main(int argc, char** argv) {
    // Before any connection, the display's first: a write to a connection whose other end is gone
    // (the display's above all, written to by Qt) fails with EPIPE, and the program ends by its own
    // path instead of by the signal. The libraries never raise it on their own sockets, and leave
    // the signal to the program that loads them.
    std::signal(SIGPIPE, SIG_IGN);
    const std::unique_ptr<QApplication> application = MakeApplication(argc, argv);
    return RunOptivra(*application, argc, argv);
}
