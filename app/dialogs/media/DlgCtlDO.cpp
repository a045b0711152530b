/*
 * Lets the user pick a number of seconds on a slider and sends it with the switch command for one
 * camera, once that camera has answered a state query. Opening the dialog sends a query and starts
 * a repeating timer; OK and the slider stay disabled until OnCameraQueryControlDO accepts the
 * first matching answer, which also stops the timer. OK, Cancel, the end-popup message and running
 * out of queries all end in Close, which detaches the sink first.
 */
#include "app/dialogs/media/DlgCtlDO.h"

#include "app/core/PrivateMessages.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/text/LangText.h"

namespace {

constexpr int kSlider = 2916;
constexpr int kSeconds = 2917;
constexpr int kUnit = 2751;
constexpr int kText = 2915;
// Four queries go out, at 0, 2, 4 and 6 s; the fifth tick gives up.
constexpr int kMostQueries = 4;

}  // namespace

CDlgCtlDO::CDlgCtlDO(uint32_t camera, int x, int y, IOnlineCmdKernelMan* online, CWnd* parent)
    : CDialogPopup(kTemplate, parent), m_camera(camera), m_online(online), m_x(x), m_y(y) {}

void CDlgCtlDO::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kSlider, m_slider);
    DDX_Control(dx, kSeconds, m_seconds);
    DDX_Control(dx, kUnit, m_unit);
    DDX_Control(dx, kText, m_text);
    DDX_Control(dx, IDOK, m_buttons[0]);
    DDX_Control(dx, IDCANCEL, m_buttons[1]);
}

BOOL CDlgCtlDO::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    SkinStatic(&m_unit, DT_NOPREFIX);
    SkinStatic(&m_text, DT_NOPREFIX);
    SkinEdit(&m_seconds, RGB(0, 0, 0));
    SkinSlider(&m_slider);
    for (CZkButtonST& button : m_buttons) {
        SkinButton(&button, 4, 1, zelk::role::Small_Text);
    }
    // The two statics only mark where the texts are painted.
    const CRect text = GetControlRect(&m_text);
    const CRect unit = GetControlRect(&m_unit);
    m_texts.AddText(text.left, text.top, text.right, text.bottom, RGB(0, 0, 0),
                    GetLangText(L"IDS_CTLDO_TEXT"), DT_NOPREFIX);
    m_texts.AddText(unit.left, unit.top, unit.right, unit.bottom, RGB(0, 0, 0), L"(S)",
                    DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    m_unit.ShowWindow(SW_HIDE);
    m_text.ShowWindow(SW_HIDE);
    // Only OK waits for the camera's answer; Cancel works from the start.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
    m_slider.EnableSlider(FALSE);
    m_slider.EnableToolTip(FALSE);
    CRect window;
    GetWindowRect(&window);
    // The size arguments are ignored because of SWP_NOSIZE. With m_x = 500 and a window 300 wide,
    // the left edge lands at 350.
    SetWindowPos(static_cast<HWND>(nullptr), m_x - window.Width() / 2, m_y - window.Height() / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_slider.SetRange(kMinSeconds, kMaxSeconds, FALSE);
    m_slider.SetPos(kFirstSeconds);
    OnSliderPos(kFirstSeconds);
    SendQuery();
    SetTimer(kQueryTimer, kQueryMs);
    zelk::RegisterSink<ICameraQueryControlDOSink>(m_online, this);
    return TRUE;
}

// The attempt is counted even without a manager, so such a dialog also closes itself after the
// same number of ticks.
void CDlgCtlDO::SendQuery() {
    ++m_attempts;
    if (m_attempts <= kMostQueries) {
        if (m_online != nullptr) {
            m_online->QueryControlDO(m_camera);
        }
    } else {
        Close(IDCANCEL);
    }
}

void CDlgCtlDO::OnTimer(UINT_PTR id) {
    if (id == kQueryTimer) {
        SendQuery();
    }
    CDialogPopup::OnTimer(id);
}

LRESULT CDlgCtlDO::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_END_POPUP) {
        Close(static_cast<int>(wParam));
        return 0;
    }
    if (message == UM_SLIDER_POSCHANGING && LOWORD(wParam) == kSlider) {
        OnSliderPos(int(lParam));
        return 0;
    }
    return CDialogPopup::WindowProc(message, wParam, lParam);
}

void CDlgCtlDO::OnSliderPos(int position) {
    m_seconds.SetWindowText(std::to_wstring(position));
}

void CDlgCtlDO::OnCameraQueryControlDO(uint32_t camera, bool, int) {
    // Whatever the camera reports, the interval starts at 60 s.
    if (camera != m_camera || m_answered) {
        return;
    }
    // Later answers are dropped through this flag; otherwise one would put the slider back to
    // kFirstSeconds after the user had moved it.
    m_answered = true;
    KillTimer(kQueryTimer);
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    m_slider.EnableSlider(TRUE);
    m_slider.SetPos(kFirstSeconds);
    OnSliderPos(kFirstSeconds);
}

void CDlgCtlDO::OnOK() {
    if (m_online != nullptr) {
        m_online->SetControlDO(m_camera, 1, m_slider.GetPos());
    }
    Close(IDOK);
}

void CDlgCtlDO::OnCancel() {
    Close(IDCANCEL);
}

// The sink is unregistered while m_online still holds the manager. Clearing the pointer afterwards
// keeps a late SendQuery or OnOK from using it, and killing a timer that has already stopped does
// no harm.
void CDlgCtlDO::Close(int result) {
    zelk::UnregisterSink<ICameraQueryControlDOSink>(m_online, this);
    m_online = nullptr;
    KillTimer(kQueryTimer);
    EndDialog(result);
}

void CDlgCtlDO::DrawContent(CDC* dc) {
    m_texts.Draw(dc);
}
