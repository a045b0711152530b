#include "platform/ui/uiloop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <vector>

#include "platform/winmsg.h"

namespace zui {
namespace {

// One per thread: a notifier on the queue's descriptor and a timer at its next window-timer
// deadline, re-armed whenever Qt is about to wait.
class QueueDriver : public QObject {
public:
    QueueDriver() {
        notifier_ = new QSocketNotifier(zplat::QueueFd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { Pump(); });
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { Pump(); });
        if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { Arm(); });
        }
        Arm();
    }

    void Pump() {
        int code = 0;
        if (!zplat::PumpPending(&code)) {
            // WM_QUIT: every loop of this thread ends; the outermost one reports the code.
            quitCode_ = code;
            quitSeen_ = true;
            QCoreApplication::exit(code);
        }
        Arm();
    }

    void Arm() {
        const int delay = zplat::NextTimerDelayMs();
        if (delay < 0) {
            timer_.stop();
        } else if (!timer_.isActive() || timer_.remainingTime() > delay) {
            timer_.start(delay);
        }
    }

    int quitCode_ = 0;
    bool quitSeen_ = false;
    struct Modal {
        const bool* done;
        QEventLoop* loop;  // null for a loop of Qt's own
        std::function<void()> cancel;
        bool cancelled = false;
        // Ended while loops ran inside it: no new loop may start inside it.
        bool closing = false;
    };
    std::vector<Modal> modal_;

    // Ended all at once (the program closes): no new loop may start on this thread.
    bool closingAll_ = false;

    bool AnyClosing() const {
        if (closingAll_) {
            return true;
        }
        for (const Modal& m : modal_) {
            if (m.closing) {
                return true;
            }
        }
        return false;
    }

    // Ends the loops from index `first` on, innermost first, each by its cancel. A cancel may run a
    // loop of its own; it has ended again when the cancel returns, so the indexes stay valid.
    void CancelFrom(size_t first) {
        for (size_t i = modal_.size(); i-- > first;) {
            if (!*modal_[i].done && !modal_[i].cancelled && modal_[i].cancel) {
                modal_[i].cancelled = true;
                const std::function<void()> cancel = modal_[i].cancel;
                cancel();
            }
        }
    }

private:
    QSocketNotifier* notifier_ = nullptr;
    QTimer timer_;
};

thread_local QPointer<QueueDriver> tDriver;

QueueDriver* Driver() {
    AttachMessageQueue();
    return tDriver.data();
}

}  // namespace

void AttachMessageQueue() {
    if (!tDriver && QCoreApplication::instance()) {
        tDriver = new QueueDriver;
        // Dies with the application object (on its thread) or with this thread.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            tDriver->setParent(QCoreApplication::instance());
        }
    }
}

int RunMessageLoop() {
    QueueDriver* driver = Driver();
    driver->quitSeen_ = false;
    const int code = QCoreApplication::exec();
    return driver->quitSeen_ ? driver->quitCode_ : code;
}

bool RunModalLoop(const bool* done, std::function<void()> cancel) {
    QueueDriver* driver = Driver();
    if (driver->AnyClosing()) {
        return false;
    }
    QEventLoop loop;
    driver->modal_.push_back({done, &loop, std::move(cancel)});
    driver->quitSeen_ = false;
    if (!*done) {
        loop.exec();
    }
    driver->modal_.pop_back();
    return !driver->quitSeen_;
}

void WakeModalLoops() {
    if (QueueDriver* driver = tDriver.data()) {
        for (auto& m : driver->modal_) {
            if (m.loop != nullptr && *m.done) {
                m.loop->quit();
            }
        }
    }
}

void EndNestedModalLoops(const bool* done) {
    QueueDriver* driver = tDriver.data();
    if (driver == nullptr) {
        return;
    }
    auto& modal = driver->modal_;
    size_t outer = modal.size();
    for (size_t i = 0; i < modal.size(); ++i) {
        if (modal[i].done == done) {
            outer = i;
        }
    }
    if (outer + 1 >= modal.size()) {
        return;
    }
    modal[outer].closing = true;
    driver->CancelFrom(outer + 1);
}

void EndAllModalLoops() {
    QueueDriver* driver = Driver();
    if (driver == nullptr) {
        return;
    }
    driver->closingAll_ = true;
    driver->CancelFrom(0);
}

namespace {

void CloseModalWidget(QWidget* widget) {
    // A message box without an escape button ignores close(); done() ends any dialog.
    if (auto* dialog = qobject_cast<QDialog*>(widget)) {
        dialog->done(QDialog::Rejected);
    } else {
        widget->close();
    }
}

}  // namespace

CModalScope::CModalScope(QWidget* modal) {
    QueueDriver* driver = Driver();
    QPointer<QWidget> widget(modal);
    if (driver->AnyClosing()) {
        QTimer::singleShot(0, modal, [widget] {
            if (widget) {
                CloseModalWidget(widget);
            }
        });
    }
    driver->modal_.push_back({&done_, nullptr, [widget] {
                                  if (widget) {
                                      CloseModalWidget(widget);
                                  }
                              }});
}

CModalScope::~CModalScope() {
    if (QueueDriver* driver = tDriver.data()) {
        auto& modal = driver->modal_;
        for (size_t i = modal.size(); i-- > 0;) {
            if (modal[i].done == &done_) {
                modal.erase(modal.begin() + static_cast<long>(i));
                break;
            }
        }
    }
}

namespace {
std::function<bool(MSG*)>& PreTranslateHook() {
    static std::function<bool(MSG*)> hook;
    return hook;
}
}  // namespace

void SetPreTranslateHook(std::function<bool(MSG*)> hook) {
    PreTranslateHook() = std::move(hook);
}

bool CallPreTranslateHook(MSG* msg) {
    const auto& hook = PreTranslateHook();
    return hook ? hook(msg) : false;
}

}  // namespace zui
