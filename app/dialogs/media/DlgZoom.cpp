/*
 * Asks the camera for its position on opening and then every two seconds until a usable answer
 * arrives or the attempts run out. Until then the slider and OK stay disabled. The first valid
 * answer stops the timer, sets the slider and records the start position in m_area, and OnOK adds
 * the target. OK, cancel, timeout and WM_APP_END_POPUP all end through Close, which detaches the
 * sink and timer before the dialog goes.
 */
#include "app/dialogs/media/DlgZoom.h"

#include <algorithm>
#include <limits>
#include "app/core/PrivateMessages.h"
#include "app/skin/ui/ControlSetting.h"

#include "app/text/LangText.h"
#include "app/text/SkinLookup.h"

namespace {

constexpr int kZoomLabel = 2750;
constexpr int kTimesLabel = 2751;
constexpr int kZoomCloseButton = 2510;
constexpr int kQueryMode = 1;
constexpr uint32_t kMaxQueries = 5;

}  // namespace

CDlgZoom::CDlgZoom(uint32_t camera, int anchorX, int anchorY, IOnlineCmdKernelMan* onlineCmdKernelMan,
                   ICameraExInfoMan* cameraExInfoMan, ICameraKernelMan* cameraKernelMan, CWnd* parent)
    : CDialogPopup(kTemplate, parent),
      m_camera(camera),
      m_anchorX(anchorX),
      m_anchorY(anchorY),
      m_onlineCmdKernelMan(onlineCmdKernelMan),
      m_cameraExInfoMan(cameraExInfoMan),
      m_cameraKernelMan(cameraKernelMan) {}

// Covers a dialog destroyed without passing through Close, which clears m_registered after
// unregistering.
CDlgZoom::~CDlgZoom() {
    if (m_registered)
        zelk::UnregisterSink<ICameraGetPTZPosSink>(m_onlineCmdKernelMan, this);
}

void CDlgZoom::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kSlider, m_slider);
    DDX_Control(dx, kFactor, m_factor);
    DDX_Control(dx, kZoomLabel, m_zoomLabel);
    DDX_Control(dx, kTimesLabel, m_timesLabel);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL CDlgZoom::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    SkinStatic(&m_zoomLabel);
    SkinStatic(&m_timesLabel);
    SkinEdit(&m_factor, RGB(0, 0, 0));
    SkinSlider(&m_slider);
    SkinButton(&m_ok, 4, 1, zelk::role::Small_Text);
    SkinButton(&m_cancel, 4, 1, zelk::role::Small_Text);
    const RECT zoom = ::GetControlRect(kTemplate, kZoomLabel);
    const RECT times = ::GetControlRect(kTemplate, kTimesLabel);
    m_texts.AddWhiteText(zoom.left, zoom.top, zoom.right, zoom.bottom, GetLangText(L"IDS_ZOOM"), DT_NOPREFIX);
    m_texts.AddWhiteText(times.left, times.top, times.right, times.bottom, GetLangText(L"IDS_TIMES"),
                         DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    m_ok.EnableWindow(FALSE);
    m_cancel.EnableWindow(TRUE);
    m_slider.EnableSlider(FALSE);
    m_slider.EnableToolTip(FALSE);
    CRect window;
    GetWindowRect(&window);
    // The anchor marks the bottom edge, so the height is subtracted to get the top: anchor 600
    // with a window 200 high puts the top at 400.
    SetWindowPos(static_cast<const CWnd*>(nullptr), m_anchorX, m_anchorY - window.Height(), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    // In 64 bits and within the slider's int range: a large reported factor must not wrap.
    const uint64_t maximum = std::min<uint64_t>(uint64_t{m_cameraKernelMan->GetCameraTypeEx(m_camera)} * 100,
                                                std::numeric_limits<int>::max());
    // A factor of 20 gives 2000. A factor of 0 or 1 gives no more than the minimum of 100, so the
    // default maximum stays and the range cannot collapse.
    if (maximum > m_minimum)
        m_maximum = static_cast<uint32_t>(maximum);
    m_slider.SetRange(static_cast<int>(m_minimum), static_cast<int>(m_maximum), FALSE);
    m_slider.SetPos(static_cast<int>(m_minimum));
    ShowFactor(static_cast<int>(m_minimum));
    Query();
    SetTimer(kQueryTimer, kQueryPeriod, nullptr);
    zelk::RegisterSink<ICameraGetPTZPosSink>(m_onlineCmdKernelMan, this);
    m_registered = true;
    return TRUE;
}

// The count includes the call from OnInitDialog, so requests can go out at about 0, 2, 4 and 6
// seconds, and the fifth call, at about 8, cancels the dialog instead.
void CDlgZoom::Query() {
    ++m_queries;
    if (m_queries >= kMaxQueries) {
        Close(IDCANCEL);
        return;
    }
    PTZPosInfo query;
    query.mask = (m_cameraExInfoMan->GetPCapaInfo(m_camera) ? kPTZPosPan : 0) |
                 (m_cameraExInfoMan->GetTCapaInfo(m_camera) ? kPTZPosTilt : 0) |
                 (m_cameraExInfoMan->GetZCapaInfo(m_camera) ? kPTZPosZoom : 0);
    // A camera with none of the three abilities is sent nothing, but the attempts still count, so
    // the popup closes by itself.
    if (query.mask != 0)
        m_onlineCmdKernelMan->PTZPosControl(m_camera, kQueryMode, &query);
}

void CDlgZoom::OnTimer(UINT_PTR id) {
    if (id == kQueryTimer)
        Query();
    else
        CDialogPopup::OnTimer(id);
}

void CDlgZoom::OnCameraGetPTZPos(uint32_t camera, const PTZPosInfo* position) {
    // The dialog uses the zoom only, so the zoom must be both asked for and answered.
    if (camera != m_camera || position == nullptr || m_answered || position->zoom == 0 ||
        !m_cameraExInfoMan->GetZCapaInfo(m_camera) || (position->mask & kPTZPosZoom) == 0)
        return;
    // Later answers are ignored from here on, so they cannot move the slider while the operator is
    // using it.
    m_answered = true;
    KillTimer(kQueryTimer);
    m_ok.EnableWindow(TRUE);
    m_slider.EnableSlider(TRUE);
    // Fits the slider to the camera's report: 50 is raised to 100, while 2500 against a maximum of
    // 2000 widens the range to 2500.
    const uint32_t zoom = std::max(static_cast<uint32_t>(position->zoom), m_minimum);
    if (zoom > m_maximum) {
        m_maximum = zoom;
        m_slider.SetRange(static_cast<int>(m_minimum), static_cast<int>(m_maximum), FALSE);
    }
    m_slider.SetPos(static_cast<int>(zoom));
    ShowFactor(static_cast<int>(zoom));
    // Both ends start at the same zoom, and OnOK compares them to see whether it changed. Their
    // masks name the zoom alone.
    m_area.from = PTZPosInfo{position->pan, position->tilt, static_cast<int>(zoom), kPTZPosZoom};
    m_area.to = PTZPosInfo{0, 0, static_cast<int>(zoom), kPTZPosZoom};
}

void CDlgZoom::ShowFactor(int value) {
    m_factor.SetWindowText(FormatHundredthsText(static_cast<uint32_t>(value)));
}

void CDlgZoom::OnOK() {
    m_area.to.zoom = m_slider.GetPos();
    // Opening at 300 and confirming at 300 ends as a cancel; moving to 450 ends with IDOK and a
    // target zoom of 450.
    Close(m_area.to.zoom != m_area.from.zoom ? IDOK : IDCANCEL);
}

void CDlgZoom::OnCancel() {
    Close(IDCANCEL);
}

void CDlgZoom::Close(int result) {
    // The copy is made before EndDialog, so the target is filled by the time the modal call
    // returns.
    if (result == IDOK && m_areaTarget != nullptr)
        *m_areaTarget = m_area;
    if (m_registered) {
        zelk::UnregisterSink<ICameraGetPTZPosSink>(m_onlineCmdKernelMan, this);
        m_registered = false;
    }
    KillTimer(kQueryTimer);
    EndDialog(result);
}

BOOL CDlgZoom::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kZoomCloseButton) {
        OnCancel();
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

LRESULT CDlgZoom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_END_POPUP) {
        Close(static_cast<int>(wParam));
        return 0;
    }
    // Updates the displayed factor while the slider moves; the target itself is taken from the
    // slider in OnOK.
    if (message == UM_SLIDER_POSCHANGING && LOWORD(wParam) == kSlider) {
        ShowFactor(static_cast<int>(lParam));
        return 0;
    }
    return CDialogPopup::WindowProc(message, wParam, lParam);
}

void CDlgZoom::DrawContent(CDC* dc) {
    m_texts.Draw(dc);
}
