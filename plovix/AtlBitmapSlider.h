#pragma once
// CAtlBitmapSlider: a track bar of the control's windows drawn from pictures: the part of its
// parent's background under it, and a thumb picture stretched over the thumb. No channel or ticks.
#include "app/skin/SkinPicture.h"
#include "platform/ui/controls.h"

namespace plovix {

class CAtlBitmapSlider : public CSliderCtrl {
public:
    // The parent's background, borrowed: the parent keeps and deletes it.
    void SetBackground(HBITMAP background);
    // Takes the thumb picture; the previous one is deleted.
    void SetThumb(HBITMAP thumb);

    void OnPaint() override;

private:
    CSkinPicture background_;
    CSkinPicture thumb_;
};

}  // namespace plovix
