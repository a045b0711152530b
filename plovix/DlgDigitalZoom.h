#pragma once
// plovix::CDlgDigitalZoom (template 310): a still picture of a camera on which the user draws or
// drags the part of the picture its live video shows (the render session's zoom rectangle). OK keeps
// the zoom applied; Cancel and close put back the zoom the camera had when the dialog opened.
#include <cstdint>

#include "platform/ui/gdi.h"
#include "platform/ui/dialog.h"
#include "plovix/AtlBitmapButton.h"
#include "plovix/ZoomGeometry.h"

namespace ViewerMan {
struct IVideoSession;
}

namespace plovix {

class CPlovix;

class CDlgDigitalZoom final : public CDialog {
public:
    enum ControlId : int { kIdClose = 1001, kIdReset = 1021, kIdArea = 1022 };
    // The dialog's top-right corner goes to the anchor (screen coordinates); `parent` is the camera's
    // video window.
    CDlgDigitalZoom(CPlovix& control, uint32_t camera, POINT anchor, CWnd* parent);

    uint32_t GetCamera() const { return camera_; }
    // Ends the dialog from outside (its camera's overlay goes away): the mouse is released and the
    // answer is Cancel.
    void Close();

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

private:
    ViewerMan::IVideoSession* Session() const;
    void Attach(CAtlBitmapButton& button, int id, UINT picture, uint32_t text);
    // Sends a rectangle of the picture area to the render session.
    void Apply(const RECT& selection);
    void SetZoom(const RECT& zoom);
    // Replaces the still picture by the camera's current one; false when it could not be saved.
    bool TakeStill();
    void Release();

    CPlovix& control_;
    const uint32_t camera_;
    const POINT anchor_;
    CBitmap background_;
    CBitmap still_;
    CPen selectionPen_;
    CFont titleFont_;
    std::wstring title_;
    // The camera's zoom when the dialog opened, in 1/10000 of the picture.
    RECT opening_{};
    CZoomSelection selection_;
    CAtlBitmapButton ok_;
    CAtlBitmapButton cancel_;
    CAtlBitmapButton reset_;
    CAtlBitmapButton close_;
};

}  // namespace plovix
