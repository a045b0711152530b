#pragma once
// Shared set-up of the window layer's tests: one QApplication on the offscreen platform, the test
// templates, and a guard that ends a modal loop that would otherwise hang a failing test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "platform/ui/dialog.h"

namespace uitest {

constexpr int kGuardMs = 5000;

// Ends the dialog with IDABORT after kGuardMs, so a failure shows as a wrong result, not a hang.
inline void Guard(CDialog* dialog) {
    HWND h = dialog->m_hWnd;
    QTimer::singleShot(kGuardMs, dialog->GetWidget(), [dialog, h] {
        if (CWnd::FromHandle(h) == dialog) {
            dialog->EndDialog(IDABORT);
        }
    });
}

// Serves Qt's events until the condition holds, at most kGuardMs; answers the condition.
template <class Condition>
bool PumpUntil(Condition condition) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition() && elapsed.elapsed() < kGuardMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

}  // namespace uitest
