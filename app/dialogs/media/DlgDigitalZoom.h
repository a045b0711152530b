#pragma once
// The digital-zoom popup: a still copy of the camera's picture, refreshed every second, with the
// part its video window shows outlined in green. A rectangle drawn or dragged on it is applied to
// the window at once; OK keeps it, Cancel restores the part shown at opening, reset shows all.
#include <cstdint>

#include "app/skin/SkinPicture.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgDigitalZoom : public CDialogPopup {
public:
    static constexpr UINT kTemplate = 161;
    static constexpr UINT_PTR kRefreshTimer = 101;
    static constexpr int kPreview = 2756;
    static constexpr int kReset = 2754;
    static constexpr COLORREF kOutline = RGB(0, 255, 0);

    // Picture parts in ten-thousandths of the picture; false (nothing to apply) for a preview of no
    // width or height.
    static bool PartFromRect(const RECT& preview, const RECT& rect, RECT& part);
    // The preview rectangle of a part; an empty part is the whole picture.
    static RECT RectFromPart(const RECT& preview, const RECT& part);

    // The anchor is the screen point of the dialog's top-right corner; the PTZ control passes mode 0,
    // the only one there is.
    CDlgDigitalZoom(uint32_t camera, int anchorX, int anchorY, int mode, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void DrawContent(CDC* dc) override;

    // Ends the dialog with the result, letting go of the mouse when it holds it.
    void EndDialogReleasingCapture(int result);
    CRect GetSelection() const { return m_selection; }
    CRect GetPreviewRect() const { return m_previewRect; }

private:
    bool Refresh();
    void Apply(const RECT& rect);
    bool HasCapture() const;
    CPoint Clamp(CPoint point) const;
    void RepaintPreview();

    uint32_t m_camera;
    int m_anchorX;
    int m_anchorY;
    CSkinPicture m_picture;
    bool m_hasPicture = false;
    CRect m_previewRect;
    CRect m_initialSelection;
    CRect m_selection;
    CPoint m_dragStart;
    CPoint m_dragEnd;
    CPoint m_dragOffset;
    bool m_moving = false;

    CZkStaticText m_preview;
    CZkButtonST m_reset;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
};
