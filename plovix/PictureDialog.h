#pragma once
// A control dialog drawn on a background picture: its size is the picture's, a bold white title runs
// along the top and drags the dialog, and the labels below it are black.
#include <string>

#include "app/skin/SkinPicture.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"

namespace plovix {

class CPictureDialog : public CDialog {
public:
    using CDialog::CDialog;

    LRESULT OnNcHitTest(CPoint screenPoint) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;

protected:
    // Takes the background picture's size, centred over `area` (screen coordinates), with the
    // title's text, the title rectangle and the two fonts.
    void SetUpPicture(UINT picture, const std::wstring& title, const CRect& area);
    // Draws the labels; the label font and colour are selected.
    virtual void PaintLabels(CDC& dc) = 0;

    SIZE size_{};

private:
    CSkinPicture background_;
    CRect titleRect_;
    CFont titleFont_;
    CFont labelFont_;
    std::wstring title_;
};

}  // namespace plovix
