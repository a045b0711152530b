#pragma once
// Window helpers the control's faces and dialogs share: monitors, full screen over a monitor, centred
// captions, fonts and the logo.
#include <string>

#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

namespace plovix {

// The whole rectangle of the monitor nearest to the window (not its work area); the primary screen
// when that is empty.
RECT FullMonitorRect(HWND window);
// The work area of the monitor nearest to the window; the primary screen when that is empty.
RECT WorkMonitorRect(HWND window);

// Turns a child window into a popup over its whole monitor, or back into a child of `parent` that
// covers the parent's client area (the parent then has the focus).
void SwitchWindowFullScreen(CWnd& window, CWnd& parent, bool on);

// Draws the text word-wrapped and centred in the rectangle, also vertically: measured first, then
// moved down by half of the free height.
void DrawCentredText(CDC& dc, const std::wstring& text, const RECT& rect);

// Stretches the whole bitmap into the rectangle (HALFTONE); nothing for an empty bitmap.
void StretchBitmap(CDC& dc, CBitmap& bitmap, const RECT& to);

// Makes `font` the control's font of the weight and point size, its face chosen by the control's
// current language.
BOOL CreateLanguageFont(CFont& font, int weight, int points);
// The face the control's fonts use for a language id.
const wchar_t* LanguageFontFace(unsigned language);

// The logo of the page without servers: "Plovix.jpg" beside the control's library, else the built-in
// picture.
HBITMAP LoadLogoBitmap();

}  // namespace plovix
