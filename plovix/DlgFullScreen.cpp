/*
 * Creates the host window as a child without WS_VISIBLE, so it stays hidden until it is shown.
 */
#include "plovix/DlgFullScreen.h"

namespace plovix {

bool CDlgFullScreen::Create(HWND parent, const RECT& rect) {
    return CreateEx(0, L"PlovixFullScreen", L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rect.left,
                    rect.top, rect.right - rect.left, rect.bottom - rect.top, parent, 0) != FALSE;
}

}  // namespace plovix
