#pragma once
// The full-screen host: an empty window that carries whichever window the control shows full screen
// (the video grid, the server page or the video window of a camera shown alone). Hidden inside the
// control when nothing is full screen.
#include "platform/ui/wnd.h"

namespace plovix {

class CDlgFullScreen final : public CWnd {
public:
    using CWnd::Create;
    // Creates the window hidden, as a child of the control window.
    bool Create(HWND parent, const RECT& rect);
};

}  // namespace plovix
