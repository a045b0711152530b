/*
 * Lays out and paints a modal box whose size follows its text. OnInitDialog places the buttons,
 * records the text margins and calls FitText, which measures the text at growing widths, resizes
 * the window and lets PlaceButtons shift the controls. The text control serves only as a
 * rectangle: FitText moves it and DrawContent paints the text where it then lies. The margins must
 * be taken before the fitting, since DrawBackground uses them as the fixed borders of the
 * stretched picture.
 */
#include "app/dialogs/main/DlgMessageBox.h"

#include <algorithm>

#include "app/core/DialogFunctions.h"
#include "app/core/VideoRoads.h"
#include "app/dialogs/main/CloseButton.h"
#include "app/skin/NineFrame.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/text/SkinLookup.h"

namespace {

constexpr UINT kMessageBoxTemplateId = 147;
constexpr int kTextArea = 2695;
// The wrapping and prefix flags have to match those in DrawContent, or the painted lines would
// break elsewhere than the measured ones. DT_NOPREFIX keeps an ampersand as a plain character.
constexpr UINT kMeasure = DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX;
// Widening steps before giving up even when nothing else stops the search.
constexpr int kMostSteps = 64;
constexpr int kSameHeightSteps = 5;

// DT_CALCRECT draws nothing and sets the rectangle to the text's own size, so the result can be
// narrower than the width asked for, or wider when a single word does not fit.
CRect Measure(CDC* dc, const std::wstring& text, const CRect& area, int width) {
    CRect r(area.left, area.top, area.left + width, area.top + area.Height());
    dc->DrawText(text, &r, kMeasure);
    return r;
}

}  // namespace

CDlgMessageBox::CDlgMessageBox(const std::wstring& text, const std::wstring& title, BOOL showCancel,
                               CWnd* parent)
    : CDialogPopup(kMessageBoxTemplateId, parent), m_text(text), m_title(title), m_showCancel(showCancel) {}

void CDlgMessageBox::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kCloseButtonId, m_close);
}

BOOL CDlgMessageBox::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    SkinButton(&m_ok, 4, 1);
    SkinButton(&m_cancel, 4, 1);
    SkinButton(&m_close, 4, 1);
    SkinAndHideControl(kTextArea);
    SetTitle(m_title);
    if (!m_showCancel) {
        m_cancel.ShowWindow(SW_HIDE);
        // A lone OK goes to the midpoint of the two buttons: with OK at 100 to 180 and Cancel at
        // 220 to 300 it lands at 160 to 240.
        const CRect ok = GetControlRect(&m_ok);
        const CRect cancel = GetControlRect(&m_cancel);
        m_ok.MoveWindow(CRect((ok.left + cancel.left) / 2, (ok.top + cancel.top) / 2,
                              (ok.right + cancel.right) / 2, (ok.bottom + cancel.bottom) / 2),
                        TRUE);
    }
    GetClientRect(&m_client);
    const CRect area = GetControlRect(GetDlgItem(kTextArea));
    m_marginLeft = area.left;
    m_marginTop = area.top;
    m_marginRight = m_client.right - area.right;
    m_marginBottom = m_client.bottom - area.bottom;
    FitText(GetMainMonitorWorkRect());
    return TRUE;
}

void CDlgMessageBox::OnOK() {
    EndDialog(IDOK);
}

void CDlgMessageBox::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDlgMessageBox::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kCloseButtonId) {
        OnCloseButton(this);
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

// The box keeps the size found for the earlier text; nothing is measured again here.
void CDlgMessageBox::SetText(const std::wstring& text) {
    if (text == m_text)
        return;
    m_text = text;
    Invalidate(FALSE);
}

void CDlgMessageBox::FitText(const RECT& workArea) {
    CWnd* static2695 = GetDlgItem(kTextArea);
    if (static2695 == nullptr)
        return;
    const CRect area = GetControlRect(static2695);
    const int w = area.Width();
    const int h = area.Height();
    CRect client;
    GetClientRect(&client);
    const int workWidth = std::max(0, static_cast<int>(workArea.right - workArea.left));

    CClientDC dc(this);
    CFont* old = dc.SelectObject(GetSkinFont(zelk::role::Normal_Text));
    CRect best = Measure(&dc, m_text, area, w);
    CRect chosen = best;
    int asked = w;
    int same = 0;
    for (int step = 0; step < kMostSteps; ++step) {
        // Each step adds half the original width: a control 200 wide is tried at 200, 300, 400 and
        // so on.
        asked = static_cast<int>(w * (1.0 + 0.5 * step));
        const CRect measured = Measure(&dc, m_text, area, asked);
        // best is the first, and so the narrowest, try that gave the current height. Text that
        // only breaks at its own line ends stays equally high at 300 to 700, so the fifth repeat
        // ends the search and the try at 200 is kept.
        if (measured.Height() != best.Height()) {
            best = measured;
            same = 0;
        } else if (step > 0) {
            ++same;
        }
        if (same >= kSameHeightSteps) {
            chosen = best;
            break;
        }
        if (measured.Height() <= h) {
            chosen = measured;
            break;
        }
        if (client.Width() + std::max(0, measured.Width() - w) >= workWidth) {
            chosen = best;
            break;
        }
        chosen = best;
    }
    dc.SelectObject(old);

    // Unused width is dropped, and the box may not outgrow the work area: with 1920 available, a
    // client width of 400 and a control of 300, the text gets at most 1820.
    int width = chosen.Width() < asked ? chosen.Width() : asked;
    width = std::min(width, workWidth - client.Width() + w);
    width = std::max(width, 0);
    const int textHeight = chosen.Height();
    CRect text(area.left, area.top, area.left + width, area.top + std::max(h, textHeight));
    if (text.Height() >= textHeight) {
        // Text lower than the control is centred in it, 20 high in 60 starting 20 down; taller
        // text starts at the control's top.
        const int top = area.top + (h - textHeight) / 2;
        text.top = std::max(static_cast<int>(area.top), top);
        text.bottom = text.top + textHeight;
    }
    static2695->MoveWindow(text, FALSE);
    // Only a gain in width resizes the window; otherwise just the text rectangle has moved.
    if (width <= w)
        return;
    const int widthGained = width - w;
    const int heightGained = textHeight - h;
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(static_cast<HWND>(nullptr), 0, 0, window.Width() + widthGained,
                 window.Height() + heightGained, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    SetRoundRegion();
    PlaceButtons(widthGained, heightGained, client.Width(), client.Width() + widthGained);
}

void CDlgMessageBox::PlaceButtons(int widthGained, int heightGained, int oldWidth, int newWidth) {
    const CRect close = GetControlRect(&m_close);
    // The close button keeps its distance from the right edge, while OK and Cancel move by half
    // the gain and so stay centred.
    m_close.MoveWindow(close.left + widthGained, close.top, close.Width(), close.Height(), TRUE);
    for (CZkButtonST* button : {&m_ok, &m_cancel}) {
        const CRect r = GetControlRect(button);
        button->MoveWindow(r.left + widthGained / 2, r.top + heightGained, r.Width(), r.Height(), TRUE);
    }
    CRect title = GetTitleRect();
    // The title's right edge scales with the box, 280 of 400 becoming 420 of 600. The product is
    // formed in 64 bits so it cannot overflow, and a zero old width skips the division.
    if (oldWidth > 0)
        title.right = static_cast<LONG>(static_cast<long long>(title.right) * newWidth / oldWidth);
    SetTitleRect(title);
}

// The skin's picture as a frame whose borders are the text margins, so a box grown for a long
// text keeps its frame; white without one.
void CDlgMessageBox::DrawBackground(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    HBITMAP bitmap = GetBackgroundBitmap();
    if (bitmap == nullptr) {
        dc->FillSolidRect(&client, 0xFFFFFF);
        return;
    }
    DrawNineFrame(dc, bitmap, client, CRect(m_marginLeft, m_marginTop, m_marginRight, m_marginBottom));
}

void CDlgMessageBox::DrawContent(CDC* dc) {
    CWnd* static2695 = GetDlgItem(kTextArea);
    if (static2695 == nullptr)
        return;
    const CRect area = GetControlRect(static2695);
    DrawRectText(dc, area, m_text, 0, GetSkinFont(zelk::role::Normal_Text),
                 DT_NOPREFIX | DT_WORDBREAK | DT_VCENTER);
}
