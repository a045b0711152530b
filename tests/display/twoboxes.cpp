// twoboxes box|dialog: two modal windows of the window layer over each other before any window of
// the program's own, as a start-up may ask them: the system box "First" (Yes, No) and, once it is
// up, over it the system box "Second" (OK) or the layer's dialog "Test" (OK, Cancel). Prints each
// answer as it comes ("second N", then "first N", as the layer's IDOK, IDCANCEL, IDYES, IDNO) and
// ends after the first's.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "platform/ui/dialog.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const bool dialog = argc == 2 && std::strcmp(argv[1], "dialog") == 0;
    zui::SetResourceFolder(ZELK_UI_TEST_RESOURCES);
    // Runs inside the first box's loop, once it is up.
    QTimer::singleShot(0, [dialog] {
        CDialog second(130);
        const INT_PTR answer = dialog ? second.DoModal() : MessageBoxW(nullptr, L"Second", L"Second", MB_OK);
        std::printf("second %d\n", static_cast<int>(answer));
        std::fflush(stdout);
    });
    std::printf("first %d\n", MessageBoxW(nullptr, L"First", L"First", MB_YESNO));
    return 0;
}
