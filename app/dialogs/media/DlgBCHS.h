#pragma once
// The picture-adjustment page of the right-bottom pane: brightness, contrast, hue and saturation of
// the active camera, stored per camera and applied to its picture at once.
#include "app/model/servers/IActiveCameraMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkSliderCtrl.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgBCHS : public CDialogChild, public IActiveCameraSink {
public:
    static constexpr UINT kTemplate = 145;
    // The sliders, in the order of IBCHSMan's values.
    static constexpr int kSliderIds[4] = {2636, 2638, 2640, 2642};

    explicit CDlgBCHS(CWnd* parent);
    ~CDlgBCHS() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnActiveCamera() override;

private:
    void OnSliderMoved(int id, int position);

    IActiveCameraMan* m_activeCameraMan;
    CZkStaticText m_labels[4];
    CZkSliderCtrl m_sliders[4];
};
