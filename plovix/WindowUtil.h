#pragma once
// Window helpers the control's faces share: full screen over a monitor, centred captions, the logo.
#include <string>

#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

namespace plovix {

// The whole rectangle of the monitor nearest to the window (not its work area); the primary screen
// when that is empty.
RECT FullMonitorRect(HWND window);

// Turns a child window into a popup over its whole monitor, or back into a child of `parent` that
// covers the parent's client area (the parent then has the focus).
void SwitchWindowFullScreen(CWnd& window, CWnd& parent, bool on);

// Draws the text word-wrapped and centred in the rectangle, also vertically: measured first, then
// moved down by half of the free height.
void DrawCentredText(CDC& dc, const std::wstring& text, const RECT& rect);

// Stretches the whole bitmap into the rectangle (HALFTONE); nothing for an empty bitmap.
void StretchBitmap(CDC& dc, CBitmap& bitmap, const RECT& to);

// The logo of the page without servers: "Plovix.jpg" beside the control's library, else the built-in
// picture.
HBITMAP LoadLogoBitmap();

}  // namespace plovix
