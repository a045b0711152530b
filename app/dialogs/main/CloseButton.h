#pragma once
// The close button 2510 of the program's popups: it cancels the window, as Esc does.
#include "platform/ui/dialog.h"

inline constexpr int kCloseButtonId = 2510;

// Runs the window's OnCancel (a dialog ends with IDCANCEL).
inline void OnCloseButton(CDialog* dialog) {
    dialog->OnCancel();
}
