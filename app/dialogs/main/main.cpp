// Optivra: the surveillance client's main program.
#include <QApplication>

#include "app/dialogs/main/ProgramStart.h"

int main(int argc, char** argv) {
    const std::unique_ptr<QApplication> application = MakeApplication(argc, argv);
    return RunOptivra(*application, argc, argv);
}
