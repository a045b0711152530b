/*
 * Shows the displays as numbered rectangles on a scaled map and records which one is chosen.
 * OnInitDialog refuses the dialog when there are too few displays; otherwise LayoutScreens fills
 * m_map and preselects the primary display, and the half-second timer starts. A click moves the
 * choice and stops the countdown, while a timeout accepts the choice as it stands. The outcome
 * stays in the m_chosen fields and m_result, which the caller reads after DoModal. Painting and
 * hit test both go by m_map, so a click lands on what was drawn.
 */
#include "app/dialogs/main/DlgScreen.h"

#include <algorithm>

#include "app/core/DialogFunctions.h"
#include "app/dialogs/main/CloseButton.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "base/TextConv.h"
#include "platform/clock.h"

namespace {

constexpr UINT kScreenTemplateId = 170;
constexpr int kMapArea = 2817;
constexpr UINT_PTR kCountdownTimer = 1;
constexpr UINT kCountdownPeriodMs = 500;
constexpr uint32_t kCountdownMs = 30000;
constexpr COLORREF kMapColour = RGB(85, 89, 98);
constexpr COLORREF kDisplayColour = RGB(0, 0, 96);
constexpr COLORREF kScreenRed = RGB(255, 0, 0);
constexpr COLORREF kScreenWhite = RGB(255, 255, 255);

// The right and bottom edges lie outside, as usual for a RECT, so two rectangles that share an
// edge never both hold a point.
bool Inside(const RECT& r, CPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

CDlgScreen::CDlgScreen(BOOL countdown, int use, CWnd* parent, const zelk::IDisplaySource& displays)
    : CDialogPopup(kScreenTemplateId, parent),
      m_screens(CreateScreen(displays)),
      m_countdown(countdown),
      m_use(use) {
    m_blackPen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    m_redPen.CreatePen(PS_SOLID, 2, kScreenRed);
}

void CDlgScreen::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kCloseButtonId, m_close);
    DDX_Control(dx, kMapArea, m_mapArea);
}

BOOL CDlgScreen::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    const int count = m_screens != nullptr ? m_screens->GetCount() : 0;
    // Moving needs at least one display, the start-up choice at least two, and another use is
    // refused; m_result then stays 3. Past this point m_screens is not null and has a display 0,
    // which LayoutScreens relies on.
    if ((m_use == 1 && count == 0) || (m_use == 0 && count < 2) || (m_use != 0 && m_use != 1)) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (m_use == 1)
        SetTitle(GetLangText(IDS_MOVE_SCREEN));
    SkinButton(&m_close, 4, 1);
    SkinButton(&m_ok, 4, 1);
    SkinButton(&m_cancel, 4, 1);
    SkinStatic(&m_mapArea, DT_NOPREFIX);
    // The static only marks where the map lies: the dialog draws the map there and takes its clicks.
    m_mapArea.ShowWindow(SW_HIDE);
    LayoutScreens();
    m_caption = GetTitle();
    SetWindowText(m_caption);
    SetTimer(kCountdownTimer, kCountdownPeriodMs);
    // The elapsed time is measured from this tick and not by counting timer messages, which may
    // come late or be merged.
    m_startTick = GetTickCount();
    if (!m_countdown)
        StopCountdown();
    return TRUE;
}

void CDlgScreen::LayoutScreens() {
    m_map.clear();
    CRect area;
    m_mapArea.GetWindowRect(&area);
    ScreenToClient(&area);
    const int count = m_screens->GetCount();
    // The smallest box round all displays. Its left or top is negative when a display lies left of
    // or above the primary one, so the positions below are taken relative to the box.
    RECT box = m_screens->GetRect(0);
    for (int i = 1; i < count; ++i) {
        const RECT r = m_screens->GetRect(i);
        box = RECT{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                   std::max(box.bottom, r.bottom)};
    }
    const double W = box.right - box.left;
    const double H = box.bottom - box.top;
    CRect map = area;
    // With nothing to scale, the map stays empty and no display is selected, so m_chosenNumber
    // remains 0.
    if (W <= 0 || H <= 0 || area.Height() <= 0)
        return;
    // The box is fitted into the area with its ratio kept, and centred along the side that has
    // room left. Two displays of 1920 by 1080 side by side make 3840 by 1080; in an area of 400 by
    // 300 the height becomes 112 and the map starts 94 below the area's top.
    if (W / H > static_cast<double>(area.Width()) / area.Height()) {
        const int height = static_cast<int>(area.Width() / (W / H));
        map.top = area.top + (area.Height() - height) / 2;
        map.bottom = map.top + height;
    } else {
        const int width = static_cast<int>(W / H * area.Height());
        map.left = area.left + (area.Width() - width) / 2;
        map.right = map.left + width;
    }
    const double sx = map.Width() / W;
    const double sy = map.Height() / H;
    for (int i = 0; i < count; ++i) {
        const RECT r = m_screens->GetRect(i);
        CRect onMap(static_cast<int>((r.left - box.left) * sx), static_cast<int>((r.top - box.top) * sy),
                    static_cast<int>((r.right - box.left) * sx), static_cast<int>((r.bottom - box.top) * sy));
        onMap.OffsetRect(map.left, map.top);
        // One pixel off each side leaves a gap between neighbouring displays. A display too small
        // for that comes out with crossed edges, which NormalizeRect swaps back.
        onMap.DeflateRect(1, 1);
        onMap.NormalizeRect();
        m_map[i] = onMap;
    }
    Select(m_screens->GetPrimaryIndex());
}

void CDlgScreen::Select(int index) {
    m_chosenNumber = index + 1;
    m_chosenPrimary = m_screens->IsPrimary(index);
    m_chosenRect = m_screens->GetRect(index);
}

RECT CDlgScreen::GetMapRect(int index) const {
    const auto it = m_map.find(index);
    return it != m_map.end() ? it->second : RECT{};
}

void CDlgScreen::StopCountdown() {
    m_stopped = TRUE;
    KillTimer(kCountdownTimer);
    SetWindowText(m_caption);
}

void CDlgScreen::OnOK() {
    m_result = 1;
    EndDialog(IDOK);
}

void CDlgScreen::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDlgScreen::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kCloseButtonId) {
        // The close button falls back to the primary display, whatever was clicked before. DoModal
        // returns IDCANCEL here just as after OnCancel, so m_result, 2 against 3, tells the two
        // apart.
        Select(m_screens->GetPrimaryIndex());
        m_result = 2;
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

void CDlgScreen::OnTimer(UINT_PTR id) {
    if (id == kCountdownTimer && !m_stopped) {
        const uint32_t now = GetTickCount();
        const uint32_t elapsed = now >= m_startTick ? now - m_startTick : (0xFFFFFFFFu - m_startTick) + now;
        // A click on another display stops the countdown, so a timeout accepts the display that
        // LayoutScreens preselected.
        if (elapsed >= kCountdownMs) {
            OnOK();
            return;
        }
        // The seconds left are rounded down: after 500 ms the title shows 29500 / 1000 = 29.
        SetTitle(m_caption + L' ' +
                 FormatNumberW(static_cast<int32_t>((kCountdownMs - elapsed) / 1000), 0, L' ', 10) + L' ' +
                 GetLangText(IDS_SECOND));
    }
    CDialogPopup::OnTimer(id);
}

void CDlgScreen::OnLButtonDown(UINT flags, CPoint point) {
    for (const auto& [index, rect] : m_map) {
        // A click on the display already chosen is ignored, and the countdown runs on.
        if (index + 1 != m_chosenNumber && Inside(rect, point)) {
            StopCountdown();
            Select(index);
            Invalidate(FALSE);
            break;
        }
    }
    CDialogPopup::OnLButtonDown(flags, point);
}

void CDlgScreen::DrawContent(CDC* dc) {
    CRect area;
    m_mapArea.GetWindowRect(&area);
    ScreenToClient(&area);
    FillRectSolid(dc, area, kMapColour);
    dc->SetBkMode(TRANSPARENT);
    for (const auto& [index, onMap] : m_map) {
        CRect r = onMap;
        FillRectSolid(dc, r, kDisplayColour);
        const bool selected = index + 1 == m_chosenNumber;
        // The red pen is 2 pixels wide, so its outline moves in to stay within the display's
        // rectangle. The 1-pixel outline gives up just the right and bottom edges, which lie
        // outside the filled area.
        if (selected) {
            r.DeflateRect(1, 1);
        } else {
            r.right -= 1;
            r.bottom -= 1;
        }
        CPen* old = dc->SelectObject(selected ? &m_redPen : &m_blackPen);
        dc->SetTextColor(selected ? kScreenRed : kScreenWhite);
        dc->DrawText(FormatNumberW(index + 1, 0, L' ', 10), &r,
                     DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        const POINT outline[] = {
            {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
        dc->Polyline(outline, 5);
        // Both pens belong to the dialog, so the DC must not be left holding one.
        dc->SelectObject(old);
    }
}
