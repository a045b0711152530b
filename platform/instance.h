#pragma once
// One instance per user: a named mutex is a lock file held while its handle is open, and a window
// can be shared so that this user's other processes find it (FindWindowW by class and title) and
// send it the activation message WM_APP+1001 (SendMessageW, no other message crosses). Both live in
// the per-user folder $XDG_RUNTIME_DIR/optivra, else /tmp/optivra-<uid> (0700, owner checked).
#include <string>

#include "platform/export.h"
#include "platform/sync.h"
#include "platform/wintypes.h"

// A handle even when another process holds the name; GetLastError then answers
// ERROR_ALREADY_EXISTS. Null when the per-user folder is unusable. CloseHandle lets it go.
ZPLAT_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);

namespace zplat {

// Publishes a window of the calling thread under its class and title; the activation message is
// sent to it on this thread and acknowledged with its answer. False when a live process already
// shares a window of that class and title, or the folder is unusable. A dead owner's entry is
// replaced.
ZPLAT_API bool ShareWindow(HWND hwnd, LPCWSTR className, LPCWSTR title);
// Withdraws it (also done when the window is destroyed).
ZPLAT_API void UnshareWindow(HWND hwnd);
// The per-user folder, made when missing; empty when it is not ours alone.
ZPLAT_API std::string InstanceFolder();

namespace detail {
// For the window calls: another process's shared window as a handle of this process, null when
// none answers; whether a handle is such a window; the one message it takes.
ZPLAT_API HWND FindSharedWindow(LPCWSTR className, LPCWSTR title);
ZPLAT_API bool IsSharedWindow(HWND hwnd);
ZPLAT_API LRESULT SendToSharedWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
}  // namespace detail

}  // namespace zplat
