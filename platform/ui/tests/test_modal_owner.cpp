// Modal dialogs and message boxes and their owner, as Windows treats them: the owner (the parent
// given, else the active window) is disabled for the run and takes no input and no close request, a
// press on it or a request to close it brings the dialog forward, the dialog is a transient window
// of the owner that stays above it, and at the end the owner is enabled once and gets the
// activation and the focus back.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/tests/uitest.h"
#include "platform/ui/wnd.h"

// Named apart: the binary is built as one unit with the other tests.
namespace modalowner {
namespace {

constexpr UINT kTestDialog = 130;

// A window that counts the input and the enabling it is told of.
struct Recorder : CWnd {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_LBUTTONDOWN || message == WM_KEYDOWN) {
            ++input;
        }
        if (message == WM_ENABLE) {
            enables.push_back(wParam != 0);
        }
        if (message == WM_CLOSE && onClose) {
            onClose();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int input = 0;
    std::vector<bool> enables;
    std::function<void()> onClose;  // answers a close request in the window's place
};

// A dialog of the test template that checks `during` once it is up, then ends with OK.
struct Probe : uitest::WhenUp {
    Probe(CWnd* parent, std::function<void(Probe&)> during)
        : WhenUp(kTestDialog, parent, [during = std::move(during)](WhenUp& self) {
              during(static_cast<Probe&>(self));
              self.EndDialog(IDOK);
          }) {}
};

// Notes the order in which windows are raised.
struct RaiseLog : QObject {
    std::vector<std::string> raised;
    void Watch(QWidget* widget, const char* name) {
        widget->setProperty("raiseName", name);
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange) {
            raised.push_back(watched->property("raiseName").toString().toStdString());
        }
        return false;
    }
};

void Press(QWidget* widget) {
    const QPoint local(5, 5);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
}

void Key(QWidget* widget, QEvent::Type type = QEvent::KeyPress, int code = Qt::Key_Escape) {
    QKeyEvent key(type, code, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &key);
}

// The desktop asks the window to close (a window manager's close button, a taskbar's Close): Qt
// hands its window a spontaneous close event, as here.
void RequestClose(QWidget* window) {
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(window->windowHandle(), &event);
}
void RequestClose(CWnd* wnd) {
    RequestClose(wnd->GetWidget());
}

// The message box shown that is not `other`; null when there is none.
QMessageBox* ShownBox(const QWidget* other = nullptr) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(top); box != nullptr && box != other && box->isVisible())
            return box;
    }
    return nullptr;
}

class ModalOwnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            owner.CreateEx(0, L"Owner", L"Owner", WS_POPUP | WS_CAPTION, 300, 200, 800, 600, nullptr, 0));
        ASSERT_TRUE(
            field.CreateEx(0, L"Field", L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, owner.m_hWnd, 7));
        owner.ShowWindow(SW_SHOW);
        field.SetFocus();
        ASSERT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == owner.m_hWnd; }));
        ASSERT_TRUE(uitest::PumpUntil([&] { return ::GetFocus() == field.m_hWnd; }));
    }
    void TearDown() override { owner.DestroyWindow(); }

    // The run left the owner as it found it: enabled (told once each way), active, with its focus.
    void ExpectOwnerBack() {
        EXPECT_TRUE(owner.IsWindowEnabled());
        EXPECT_TRUE(owner.GetWidget()->isEnabled());
        EXPECT_EQ(owner.enables, (std::vector<bool>{false, true}));
        EXPECT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == owner.m_hWnd; }));
        EXPECT_TRUE(uitest::PumpUntil([&] { return ::GetFocus() == field.m_hWnd; }));
    }

    Recorder owner;
    Recorder field;
};

// Without a parent the active window owns the dialog; a parent that is a child window gives its
// top-level window as the owner. Either way the dialog is its transient window, the owner is
// disabled and the dialog with its controls is not.
TEST_F(ModalOwnerTest, TheParentOrTheActiveWindowOwnsTheDialogAndIsDisabledForItsRun) {
    for (CWnd* parent :
         {static_cast<CWnd*>(nullptr), static_cast<CWnd*>(&owner), static_cast<CWnd*>(&field)}) {
        owner.enables.clear();
        bool ran = false;
        Probe dialog(parent, [&](Probe& self) {
            ran = true;
            EXPECT_EQ(self.GetParent() ? self.GetParent()->GetTopLevelParent() : nullptr, &owner);
            ASSERT_NE(self.GetWidget()->windowHandle(), nullptr);
            EXPECT_EQ(self.GetWidget()->windowHandle()->transientParent(), owner.GetWidget()->windowHandle());
            EXPECT_FALSE(owner.IsWindowEnabled());
            EXPECT_TRUE(self.IsWindowEnabled());
            EXPECT_TRUE(self.GetWidget()->isEnabled());
            EXPECT_TRUE(self.GetDlgItem(1005)->GetWidget()->isEnabled());
            EXPECT_EQ(owner.GetWindow(GW_ENABLEDPOPUP), &self);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK) << parent;
        EXPECT_TRUE(ran);
        ExpectOwnerBack();
    }
}

// While the dialog runs, a click or a key on the owner reaches none of its windows and brings the
// dialog forward, as asking to activate the owner does; a key pressed before it opened is up once
// released; afterwards the owner takes input again.
TEST_F(ModalOwnerTest, InputToTheDisabledOwnerGoesNowhereAndBringsTheDialogForward) {
    RaiseLog log;
    Key(field.GetWidget());
    ASSERT_TRUE(::GetKeyState(VK_ESCAPE) & 0x8000);
    field.input = 0;
    Probe dialog(nullptr, [&](Probe& self) {
        Key(field.GetWidget(), QEvent::KeyRelease);
        EXPECT_FALSE(::GetKeyState(VK_ESCAPE) & 0x8000);
        log.Watch(self.GetWidget(), "dialog");
        Press(field.GetWidget());
        Key(field.GetWidget());
        Key(owner.GetWidget());
        EXPECT_EQ(field.input + owner.input, 0);
        EXPECT_EQ(log.raised, (std::vector<std::string>{"dialog", "dialog", "dialog"}));
        ::SetActiveWindow(owner.m_hWnd);
        EXPECT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == self.m_hWnd; }));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ExpectOwnerBack();
    Press(field.GetWidget());
    EXPECT_EQ(field.input, 1);
}

// Raising the owner (the program brings it to the front) raises the dialog above it again.
TEST_F(ModalOwnerTest, TheDialogStaysAboveItsOwner) {
    RaiseLog log;
    log.Watch(owner.GetWidget(), "owner");
    Probe dialog(nullptr, [&](Probe& self) {
        log.Watch(self.GetWidget(), "dialog");
        log.raised.clear();
        owner.SetForegroundWindow();
        ASSERT_FALSE(log.raised.empty());
        EXPECT_EQ(log.raised.front(), "owner");
        EXPECT_EQ(log.raised.back(), "dialog");
        log.raised.clear();
        owner.SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        EXPECT_EQ(log.raised, (std::vector<std::string>{"owner", "dialog"}));
        EXPECT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == self.m_hWnd; }));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

// A dialog opened from a dialog is owned by it and disables it, not only the main window; each
// owner is enabled again once, when the dialog over it ends, and is active again.
TEST_F(ModalOwnerTest, ADialogOverADialogDisablesTheFirstAndEachOwnerComesBackOnce) {
    std::vector<bool> outerEnables;
    Probe outer(nullptr, [&](Probe& first) {
        Probe inner(nullptr, [&](Probe& second) {
            EXPECT_EQ(second.GetParent(), &first);
            EXPECT_FALSE(first.IsWindowEnabled());
            EXPECT_FALSE(owner.IsWindowEnabled());
            EXPECT_TRUE(second.GetWidget()->isEnabled());
            // Asking for the main window or the first dialog shows the one in front of both.
            ::SetActiveWindow(owner.m_hWnd);
            EXPECT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == second.m_hWnd; }));
        });
        EXPECT_EQ(inner.DoModal(), IDOK);
        EXPECT_TRUE(first.IsWindowEnabled());
        EXPECT_FALSE(owner.IsWindowEnabled());
        EXPECT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == first.m_hWnd; }));
    });
    EXPECT_EQ(outer.DoModal(), IDOK);
    ExpectOwnerBack();
}

// A close request that the window answers with a modal dialog (a question before it closes), and a
// dialog over that one: a close request to a window with a dialog in front, at any depth, is
// refused; the window stays, its dialog does not end, and the dialog in front comes forward.
TEST_F(ModalOwnerTest, ACloseRequestToAWindowUnderAModalDialogIsRefusedAndBringsTheDialogForward) {
    RaiseLog log;
    int refused = 0;
    INT_PTR answer = 0;
    owner.onClose = [&] {
        Probe question(nullptr, [&](Probe& first) {
            Probe inner(nullptr, [&](Probe& second) {
                log.Watch(second.GetWidget(), "front");
                for (CWnd* under : {static_cast<CWnd*>(&owner), static_cast<CWnd*>(&first)}) {
                    const HWND h = under->m_hWnd;
                    log.raised.clear();
                    RequestClose(under);
                    ASSERT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == second.m_hWnd; })) << h;
                    EXPECT_TRUE(::IsWindow(h) && under->IsWindowVisible()) << h;
                    EXPECT_FALSE(log.raised.empty()) << h;
                    ++refused;
                }
            });
            EXPECT_EQ(inner.DoModal(), IDOK);
        });
        answer = question.DoModal();
    };
    const HWND main = owner.m_hWnd;
    RequestClose(&owner);
    EXPECT_TRUE(uitest::PumpUntil([&] { return answer != 0; }));
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(refused, 2);
    ASSERT_TRUE(::IsWindow(main));
    ExpectOwnerBack();
}

// Without a dialog in front a close request closes as before: a dialog ends with Cancel, a window
// is destroyed.
TEST_F(ModalOwnerTest, ACloseRequestClosesAWindowWithNothingInFront) {
    uitest::WhenUp dialog(kTestDialog, nullptr, [](uitest::WhenUp& self) { RequestClose(&self); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ExpectOwnerBack();
    const HWND h = owner.m_hWnd;
    RequestClose(&owner);
    EXPECT_TRUE(uitest::PumpUntil([&] { return !::IsWindow(h); }));
}

// A dialog or a box opened while a dialog runs belongs to the dialog in front, whichever window the
// program names (none, the main window, one of its controls): it is transient for that dialog, which
// is disabled for its run and takes no click and no key (Return does not press its OK again), and
// comes back enabled and active when it ends.
TEST_F(ModalOwnerTest, AWindowOpenedUnderARunningDialogBelongsToThatDialog) {
    for (const bool box : {false, true}) {
        for (CWnd* named :
             {static_cast<CWnd*>(nullptr), static_cast<CWnd*>(&owner), static_cast<CWnd*>(&field)}) {
            SCOPED_TRACE(::testing::Message() << (box ? "box" : "dialog") << " named " << named);
            int checked = 0;
            Probe outer(nullptr, [&](Probe& first) {
                Recorder inside;
                ASSERT_TRUE(inside.CreateEx(0, L"Field", L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20,
                                            first.m_hWnd, 8));
                auto check = [&](QWidget* front) {
                    ++checked;
                    EXPECT_EQ(front->parentWidget(), first.GetWidget());
                    ASSERT_NE(front->windowHandle(), nullptr);
                    EXPECT_EQ(front->windowHandle()->transientParent(), first.GetWidget()->windowHandle());
                    EXPECT_FALSE(first.IsWindowEnabled());
                    EXPECT_FALSE(owner.IsWindowEnabled());
                    EXPECT_TRUE(front->isEnabled());
                    Press(inside.GetWidget());
                    Key(inside.GetWidget());
                    Key(inside.GetWidget(), QEvent::KeyPress, Qt::Key_Return);
                    Key(first.GetWidget(), QEvent::KeyPress, Qt::Key_Return);
                    EXPECT_EQ(inside.input, 0);
                    EXPECT_TRUE(first.IsWindowVisible());
                };
                if (box) {
                    QObject timers;
                    QTimer::singleShot(0, &timers, [&] {
                        for (QWidget* top : QApplication::topLevelWidgets()) {
                            if (auto* shown = qobject_cast<QMessageBox*>(top); shown && shown->isVisible()) {
                                check(shown);
                                shown->button(QMessageBox::Ok)->click();
                            }
                        }
                    });
                    uitest::GuardMessageBoxes(&timers);
                    EXPECT_EQ(
                        ::MessageBoxW(named ? named->m_hWnd : nullptr, L"Enter a password.", L"Test", MB_OK),
                        IDOK);
                } else {
                    Probe inner(named, [&](Probe& second) { check(second.GetWidget()); });
                    EXPECT_EQ(inner.DoModal(), IDOK);
                }
                EXPECT_TRUE(first.IsWindowEnabled());
                EXPECT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == first.m_hWnd; }));
                Press(inside.GetWidget());
                EXPECT_EQ(inside.input, 1);
            });
            EXPECT_EQ(outer.DoModal(), IDOK);
            EXPECT_EQ(checked, 1);
        }
    }
}

// A message box is owned in the same way: its owner is disabled while it is open, the box takes
// its buttons, and the owner comes back enabled and active.
TEST_F(ModalOwnerTest, AMessageBoxDisablesItsOwnerAndTakesItsButtons) {
    bool checked = false;
    QObject timers;  // ends the timers with the test
    // Runs once the box's loop serves events: the box is up by then.
    QTimer::singleShot(0, &timers, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (box == nullptr || !box->isVisible())
                continue;
            checked = true;
            EXPECT_EQ(box->parentWidget(), owner.GetWidget());
            EXPECT_FALSE(owner.IsWindowEnabled());
            EXPECT_TRUE(box->isEnabled());
            Press(field.GetWidget());
            EXPECT_EQ(field.input, 0);
            box->button(QMessageBox::No)->click();
        }
    });
    uitest::GuardMessageBoxes(&timers);
    EXPECT_EQ(::MessageBoxW(nullptr, L"Sure?", L"Test", MB_YESNO), IDNO);
    EXPECT_TRUE(checked);
    ExpectOwnerBack();
}

// Before any window of the program's own, a system box asks something and, while it is up, a second
// modal window opens: a system box or a dialog of the layer. The second belongs to the first, which
// is disabled for its run: a close request to the first leaves both and brings the second forward;
// the second's answer gives the first the activation back, and the first takes its own answer.
TEST(ModalOwnerBoxes, ABoxUnderASecondModalWindowTakesNoCloseRequest) {
    for (const bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "dialog over the box" : "box over the box");
        int checked = 0;
        QObject timers;
        QTimer::singleShot(0, &timers, [&] {
            QPointer<QMessageBox> first = ShownBox();
            ASSERT_NE(first, nullptr);
            auto check = [&](QWidget* second) {
                ++checked;
                EXPECT_EQ(second->parentWidget(), first.data());
                ASSERT_NE(second->windowHandle(), nullptr);
                EXPECT_EQ(second->windowHandle()->transientParent(), first->windowHandle());
                EXPECT_FALSE(first->isEnabled());
                EXPECT_TRUE(second->isEnabled());
                RequestClose(first);
                ASSERT_TRUE(uitest::PumpUntil([&] { return QApplication::activeWindow() == second; }));
                EXPECT_TRUE(first != nullptr && first->isVisible());
                EXPECT_TRUE(second->isVisible());
            };
            if (dialog) {
                Probe second(nullptr, [&](Probe& self) { check(self.GetWidget()); });
                EXPECT_EQ(second.DoModal(), IDOK);
            } else {
                QTimer::singleShot(0, &timers, [&] {
                    QMessageBox* second = ShownBox(first);
                    ASSERT_NE(second, nullptr);
                    check(second);
                    second->button(QMessageBox::Ok)->click();
                });
                EXPECT_EQ(::MessageBoxW(nullptr, L"Second", L"Test", MB_OK), IDOK);
            }
            ASSERT_NE(first, nullptr);
            EXPECT_TRUE(first->isEnabled());
            EXPECT_TRUE(uitest::PumpUntil([&] { return QApplication::activeWindow() == first; }));
            first->button(QMessageBox::Yes)->click();
        });
        uitest::GuardMessageBoxes(&timers);
        EXPECT_EQ(::MessageBoxW(nullptr, L"First", L"Test", MB_YESNO), IDYES);
        EXPECT_EQ(checked, 1);
    }
}

}  // namespace
}  // namespace modalowner
