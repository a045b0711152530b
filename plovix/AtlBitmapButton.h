#pragma once
// CAtlBitmapButton: an owner-drawn push button of the control's windows, painted from a picture of
// side-by-side frames (normal, hover, pressed) with its text centred over it.
#include "app/skin/SkinPicture.h"
#include "platform/ui/controls.h"

namespace plovix {

class CAtlBitmapButton : public CButton {
public:
    // Takes the picture (the old one is deleted); with `fit` the button becomes one frame's size.
    void SetBitmap(HBITMAP picture, int frames, bool fit = true);
    // Enables or disables the button; a disabled one draws its text embossed.
    void EnableButton(BOOL enable);
    bool IsHovering() const { return hover_; }
    // Moves the button, keeping its size; and its width.
    void MoveTo(int x, int y);
    int Width() const;

    void DrawItem(DRAWITEMSTRUCT* item) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void TrackLeave(bool track);
    bool CursorOver();

    CSkinPicture picture_;
    int frames_ = 1;
    bool pressed_ = false;
    bool hover_ = false;
    bool disabledLook_ = false;
};

}  // namespace plovix
