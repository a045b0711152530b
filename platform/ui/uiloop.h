#pragma once
// The Qt event loop drives the calling thread's message queue: posted messages (from any thread),
// window timers and watched descriptors (the network reactor) are served while Qt runs, also inside
// modal loops (dialogs, menus, message boxes).
#include <functional>

#include "platform/ui/uiexport.h"
#include "platform/wintypes.h"

namespace zui {

// Connects the calling thread's queue to Qt's loop; a QApplication must exist. Idempotent. Every
// window of the layer calls it, so explicit calls are needed only for queues without windows.
ZUI_API void AttachMessageQueue();
// Runs Qt's loop until WM_QUIT (PostQuitMessage); answers the quit's exit code.
ZUI_API int RunMessageLoop();
// Runs a nested loop until *done is true after a WakeModalLoops call, or WM_QUIT arrives (then every
// loop of the thread ends and the answer is false).
ZUI_API bool RunModalLoop(const bool* done);
// Ends the nested loops whose condition has become true.
ZUI_API void WakeModalLoops();

// The application's look at every key and mouse message of the thread before the window chain's
// PreTranslateMessage; true swallows the message. An empty function removes it.
ZUI_API void SetPreTranslateHook(std::function<bool(MSG*)> hook);
// Asks the hook; false without one.
ZUI_API bool CallPreTranslateHook(MSG* msg);

}  // namespace zui
