/*
 * Shows four picture values of the active camera on sliders and writes each slider move back. A
 * camera change arrives in OnActiveCamera, which loads the sliders; a move arrives as a window
 * message and goes through OnSliderMoved to the store and then to the video session. The page
 * keeps no copy of the values, so the store behind GetBCHSMan is read afresh each time.
 */
#include "app/dialogs/media/DlgBCHS.h"

#include "app/core/InitializeMan.h"
#include "app/dialogs/media/PaneCommands.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/settings/IBCHSMan.h"

namespace {

constexpr int kLabelIds[4] = {2634, 2637, 2639, 2641};
constexpr int kLowest = -128;
constexpr int kHighest = 127;

}  // namespace

CDlgBCHS::CDlgBCHS(CWnd* parent) : CDialogChild(kTemplate, parent), m_activeCameraMan(GetActiveCameraMan()) {
    zelk::RegisterSink<IActiveCameraSink>(m_activeCameraMan, this);
}

CDlgBCHS::~CDlgBCHS() {
    zelk::UnregisterSink<IActiveCameraSink>(m_activeCameraMan, this);
}

void CDlgBCHS::DoDataExchange(CDataExchange* dx) {
    for (int i = 0; i < 4; ++i) {
        DDX_Control(dx, kLabelIds[i], m_labels[i]);
        DDX_Control(dx, kSliderIds[i], m_sliders[i]);
    }
}

BOOL CDlgBCHS::OnInitDialog() {
    CDialogChild::OnInitDialog();
    for (int i = 0; i < 4; ++i) {
        SkinStatic(&m_labels[i]);
        SkinSlider(&m_sliders[i]);
        // The range is set before OnActiveCamera places the sliders, so that negative stored
        // values have a position.
        m_sliders[i].SetRange(kLowest, kHighest, FALSE);
    }
    OnActiveCamera();
    return TRUE;
}

void CDlgBCHS::OnCancel() {
    SendCloseToMainWindow();
}

void CDlgBCHS::OnActiveCamera() {
    // With no active camera the values stay 0, which puts the sliders near the middle of -128 to
    // 127.
    int values[4] = {};
    const uint32_t camera = m_activeCameraMan != nullptr ? m_activeCameraMan->GetActiveCamera() : 0;
    if (camera != 0)
        GetBCHSMan()->GetBCHS(camera, &values[0], &values[1], &values[2], &values[3]);
    // The sink is registered in the constructor, so a camera change can arrive before the window
    // exists.
    if (m_hWnd == nullptr)
        return;
    for (int i = 0; i < 4; ++i)
        m_sliders[i].SetPos(values[i]);
}

void CDlgBCHS::OnSliderMoved(int id, int position) {
    const uint32_t camera = m_activeCameraMan != nullptr ? m_activeCameraMan->GetActiveCamera() : 0;
    if (camera == 0)
        return;
    // SetBCHS takes all four values, so the other three are read back first. Moving slider 2638 to
    // 40 changes only values[1].
    int values[4] = {};
    IBCHSMan* bchs = GetBCHSMan();
    bchs->GetBCHS(camera, &values[0], &values[1], &values[2], &values[3]);
    for (int i = 0; i < 4; ++i) {
        if (kSliderIds[i] == id)
            values[i] = position;
    }
    bchs->SetBCHS(camera, values[0], values[1], values[2], values[3]);
    GetVideoSessionMan()->SetImageAdjust(camera, values[0], values[1], values[2], values[3]);
}

LRESULT CDlgBCHS::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_SLIDER_POSCHANGING) {
        OnSliderMoved(LOWORD(wParam), static_cast<int>(lParam));
        return 0;
    }
    return CDialogChild::WindowProc(message, wParam, lParam);
}
