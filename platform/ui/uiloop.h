#pragma once
// The Qt event loop drives the calling thread's message queue: posted messages (from any thread),
// window timers and watched descriptors (the network reactor) are served while Qt runs, also inside
// modal loops (dialogs, menus, message boxes).
#include <functional>

#include "platform/ui/uiexport.h"
#include "platform/wintypes.h"

class QWidget;

namespace zui {

// Connects the calling thread's queue to Qt's loop; a QApplication must exist. Idempotent. Every
// window of the layer calls it, so explicit calls are needed only for queues without windows.
ZUI_API void AttachMessageQueue();
// Runs Qt's loop until WM_QUIT (PostQuitMessage); answers the quit's exit code.
ZUI_API int RunMessageLoop();
// Runs a nested loop until *done is true after a WakeModalLoops call, or WM_QUIT arrives (then every
// loop of the thread ends and the answer is false). `cancel` ends the loop's owner as by Cancel when
// a loop around it ends first. Inside a loop that ended while others ran inside it, nothing more
// runs: the answer is false at once, so no dialog can keep it (the main window at exit) waiting.
ZUI_API bool RunModalLoop(const bool* done, std::function<void()> cancel);
// Ends the nested loops whose condition has become true.
ZUI_API void WakeModalLoops();
// Ends every modal loop running inside the one that waits on `done`, innermost first, each by its
// cancel; from then on no new loop starts inside that one.
ZUI_API void EndNestedModalLoops(const bool* done);
// Ends every modal loop of the thread, innermost first, each by its cancel, and keeps any new one
// from starting: the program is closing and nothing may keep it waiting.
ZUI_API void EndAllModalLoops();

// A modal loop of Qt's own (a message box's, a picker's or a menu's exec) while the scope lives:
// ended by closing the widget when a loop around it ends, and at once inside a loop that cannot
// start new ones.
class ZUI_API CModalScope {
public:
    explicit CModalScope(QWidget* modal);
    ~CModalScope();
    CModalScope(const CModalScope&) = delete;
    CModalScope& operator=(const CModalScope&) = delete;

private:
    bool done_ = false;
};

// The application's look at every key and mouse message of the thread before the window chain's
// PreTranslateMessage; true swallows the message. An empty function removes it.
ZUI_API void SetPreTranslateHook(std::function<bool(MSG*)> hook);
// Asks the hook; false without one.
ZUI_API bool CallPreTranslateHook(MSG* msg);

}  // namespace zui
