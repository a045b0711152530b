// Optivra: the surveillance client's main program.
#include <QApplication>

#include "app/dialogs/main/ProgramStart.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    return RunOptivra(application, argc, argv);
}
