#pragma once
// Shared set-up of the window layer's tests: one QApplication on the offscreen platform, the test
// templates, and a guard that ends a modal loop that would otherwise hang a failing test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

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

// A dialog of a test template that runs `whenUp` once its modal loop serves messages; `whenUp`
// ends it (else the guard does).
class WhenUp : public CDialog {
public:
    WhenUp(UINT templateId, CWnd* parent, std::function<void(WhenUp&)> whenUp)
        : CDialog(templateId, parent), whenUp_(std::move(whenUp)) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        Guard(this);
        PostMessage(kUp);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kUp) {
            whenUp_(*this);
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    static constexpr UINT kUp = WM_APP + 0x3F0;
    std::function<void(WhenUp&)> whenUp_;
};

// Closes every message box still open after kGuardMs, while `scope` lives, so a failure shows as
// a wrong result, not a hang.
inline void GuardMessageBoxes(QObject* scope) {
    QTimer::singleShot(kGuardMs, scope, [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top)) {
                box->done(QDialog::Rejected);
            }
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
