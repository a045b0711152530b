/*
 * Turns key presses anywhere in the application into WM_HOTKEY messages. One event filter on the
 * application object holds the list of registrations; RegisterHotKey and UnregisterHotKey edit
 * that list, and eventFilter looks each key press up in it. Registration therefore needs the
 * application object to exist first.
 */
#include "platform/ui/hotkey.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>
#include <vector>

#include "platform/lasterror.h"
#include "platform/ui/bridge.h"

namespace {

struct HotKey {
    HWND hwnd;
    int id;
    UINT modifiers;
    UINT vk;
};

class HotKeyFilter : public QObject {
public:
    // Answering true swallows the key press, so the widget with the focus does not see a key that
    // was used as a hot key.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        const UINT vk = static_cast<UINT>(zui::detail::VirtualKeyOf(key->key(), key->modifiers()));
        UINT modifiers = 0;
        if (key->modifiers() & Qt::AltModifier)
            modifiers |= MOD_ALT;
        if (key->modifiers() & Qt::ControlModifier)
            modifiers |= MOD_CONTROL;
        if (key->modifiers() & Qt::ShiftModifier)
            modifiers |= MOD_SHIFT;
        for (const HotKey& h : keys) {
            // MOD_NOREPEAT is an option and not a key, so it is masked out. The rest must match
            // exactly: Ctrl+Shift+K does not trigger a hot key on Ctrl+K.
            if (h.vk == vk && (h.modifiers & ~MOD_NOREPEAT) == modifiers) {
                // The repeat is still swallowed, just not posted; otherwise a held hot key would
                // start typing into the focused widget.
                if (key->isAutoRepeat() && (h.modifiers & MOD_NOREPEAT)) {
                    return true;
                }
                PostMessageW(h.hwnd, WM_HOTKEY, static_cast<WPARAM>(h.id), MAKELPARAM(modifiers, vk));
                return true;
            }
        }
        return false;
    }
    std::vector<HotKey> keys;
};

// Creates the filter on the first call made once the application object exists, and gives null
// before that. The application becomes its parent and so deletes it.
HotKeyFilter* Filter() {
    static HotKeyFilter* filter = nullptr;
    if (!filter && QCoreApplication::instance()) {
        filter = new HotKeyFilter;
        filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
    return filter;
}

}  // namespace

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
    HotKeyFilter* filter = Filter();
    if (!filter || !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Combinations of windows that are gone are free again.
    auto& keys = filter->keys;
    keys.erase(std::remove_if(keys.begin(), keys.end(), [](const HotKey& h) { return !IsWindow(h.hwnd); }),
               keys.end());
    // The conflict test runs before the old registration is removed, so a refused change leaves
    // the window's previous combination working. The window's own id is exempt, and MOD_NOREPEAT
    // does not make two combinations different.
    for (const HotKey& h : keys) {
        if (h.vk == vk && (h.modifiers & ~MOD_NOREPEAT) == (modifiers & ~MOD_NOREPEAT) &&
            !(h.hwnd == hwnd && h.id == id)) {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    }
    // Drops the earlier combination of this id; for a new id it finds nothing, and its FALSE is
    // ignored.
    UnregisterHotKey(hwnd, id);
    keys.push_back({hwnd, id, modifiers, vk});
    return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
    HotKeyFilter* filter = Filter();
    if (!filter) {
        return FALSE;
    }
    auto& keys = filter->keys;
    const auto before = keys.size();
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [&](const HotKey& h) { return h.hwnd == hwnd && h.id == id; }),
               keys.end());
    // An unchanged size means that nothing matched the window and id.
    if (keys.size() == before) {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    return TRUE;
}
