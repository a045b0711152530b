#include "platform/ui/uiloop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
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
        QEventLoop* loop;
    };
    std::vector<Modal> modal_;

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

bool RunModalLoop(const bool* done) {
    QueueDriver* driver = Driver();
    QEventLoop loop;
    driver->modal_.push_back({done, &loop});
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
            if (*m.done) {
                m.loop->quit();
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
