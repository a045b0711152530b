/*
 * Drives the skinned buttons, check box and radio with window messages, then checks what the
 * parent is told, what state results and which picture cell is painted. A test usually builds a
 * RecordingParent, joins the control to a child window with Attach, sends messages and compares
 * parent.sent, whose entries hold message, wParam and lParam in order of arrival. Private()
 * narrows that record to the controls' own notifications and leaves out the WM_COMMAND of a click.
 * The record grows until it is cleared, so tests clear it between steps to compare the latest one
 * alone.
 */
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/tests/skinui_test.h"

using skinuitest::Attach;
using skinuitest::Point;
using skinuitest::RecordingParent;
using skinuitest::Sent;

namespace {

constexpr UINT kId = 1201;
// The high word holds y and the low word x, so 0x0007 and 0x0005 stand for y 7 and x 5.
const LPARAM kPacked = 0x00070005;  // (5, 7) as the buttons pack it

TEST(ZkButtonBar, PressAndReleaseReachTheParentAroundTheClick) {
    // The parent is declared before the control, so C++ destroys it after its child.
    RecordingParent parent;
    CZkButtonBar bar;
    Attach<CButton>(bar, &parent, BS_PUSHBUTTON, CRect(10, 10, 60, 40), kId);
    // Attaching swaps the BS_PUSHBUTTON type for BS_OWNERDRAW; the mask keeps the style's low type
    // bits and drops flags such as WS_CHILD.
    EXPECT_EQ(bar.GetStyle() & 0x1F, static_cast<DWORD>(BS_OWNERDRAW));

    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 7));
    ASSERT_EQ(parent.sent, (std::vector<Sent>{{UM_BUTTON_LBUTTONDOWN, kId, kPacked}}));
    EXPECT_TRUE(bar.IsPressed());
    parent.sent.clear();
    bar.SendMessage(WM_LBUTTONUP, 0, Point(5, 7));
    // The order matters: the parent gets the click's WM_COMMAND first and the private release
    // message after it, so its click handler runs while the release is still to come.
    EXPECT_EQ(parent.sent, (std::vector<Sent>{{WM_COMMAND, MAKEWPARAM(kId, BN_CLICKED), 0},
                                              {UM_BUTTON_LBUTTONUP, kId, kPacked}}));
    EXPECT_FALSE(bar.IsPressed());
}

TEST(ZkButtonBar, FocusLostWhilePressedReleasesWithNoPoint) {
    RecordingParent parent;
    CZkButtonBar bar;
    Attach<CButton>(bar, &parent, BS_PUSHBUTTON, CRect(10, 10, 60, 40), kId);
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 7));
    parent.sent.clear();
    bar.SendMessage(WM_KILLFOCUS);
    // Losing focus ends the press as a release would, but there is no mouse position to report, so
    // lParam is 0 instead of a packed point.
    EXPECT_EQ(parent.Private(), (std::vector<Sent>{{UM_BUTTON_LBUTTONUP, kId, 0}}));
    // Not pressed any more: a second focus loss says nothing.
    parent.sent.clear();
    bar.SendMessage(WM_KILLFOCUS);
    EXPECT_TRUE(parent.Private().empty());
}

TEST(ZkButtonST, SendsNoPrivateMessages) {
    RecordingParent parent;
    CZkButtonST button;
    Attach<CButton>(button, &parent, BS_PUSHBUTTON, CRect(10, 10, 60, 40), kId);
    // The down and up pair makes one click; the double-click press that follows gets no release,
    // so it adds no second one.
    for (UINT m :
         {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP}) {
        button.SendMessage(m, 0, Point(5, 7));
    }
    button.SendMessage(WM_KILLFOCUS);
    EXPECT_TRUE(parent.Private().empty());
    EXPECT_EQ(parent.sent.size(), 1u);  // the click itself
}

TEST(ZkButtonBasic, NotificationSetAndDragOver) {
    RecordingParent parent;
    CZkButtonST button;
    Attach<CButton>(button, &parent, BS_PUSHBUTTON, CRect(10, 10, 60, 40), kId);
    EXPECT_TRUE(button.AddNotify(UM_BUTTON_DRAGOVER));
    // Adding the same message again succeeds but stores no second entry: the first RemoveNotify
    // below returns 1 and the next returns 0.
    EXPECT_TRUE(button.AddNotify(UM_BUTTON_DRAGOVER));
    EXPECT_TRUE(button.IsNotifying(UM_BUTTON_DRAGOVER));
    // The left button held elsewhere and moved onto the button: only the drag-over, no hover.
    button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(3, 4));
    // The point (3, 4) arrives packed with y in the high word: 0x0004 and 0x0003.
    EXPECT_EQ(parent.Private(), (std::vector<Sent>{{UM_BUTTON_DRAGOVER, kId, 0x00040003}}));
    EXPECT_FALSE(button.IsHovered());
    EXPECT_EQ(button.RemoveNotify(UM_BUTTON_DRAGOVER), 1);
    EXPECT_EQ(button.RemoveNotify(UM_BUTTON_DRAGOVER), 0);
}

TEST(ZkButtonBasic, TextColoursFallBackToStateZero) {
    CZkButtonST button;
    button.SetTextColor(0x112233, 0);
    button.SetTextColor(0x445566, 9);  // clamped to state 3
    EXPECT_EQ(button.GetTextColor(3), 0x445566u);
    // State 1 has no colour of its own, so it takes the one of state 0. The index -4 also ends at
    // state 0, while 9 above went to state 3.
    EXPECT_EQ(button.GetTextColor(1), 0x112233u);
    EXPECT_EQ(button.GetTextColor(-4), 0x112233u);
}

TEST(ZkButtonST, SetStateRefusesRowsBeyondThePicture) {
    RecordingParent parent;
    CZkButtonST button;
    Attach<CButton>(button, &parent, BS_PUSHBUTTON, CRect(10, 10, 60, 40), kId);
    CBitmap cells;
    skinuitest::MakeCells(&cells, 4, 2, 10, 8, std::vector<COLORREF>(8, 0));
    // The arguments are 4 columns, 2 rows and a request to resize: the 50 by 30 window shrinks to
    // one 10 by 8 cell.
    ASSERT_TRUE(button.SetPicture(&cells, 4, 2, TRUE));
    CRect r;
    button.GetClientRect(&r);
    EXPECT_EQ(r.Size(), CSize(10, 8));
    EXPECT_TRUE(button.SetState(1));
    // Two rows allow states 0 and 1. Asking for 2 is refused and the row chosen before stays in
    // force.
    EXPECT_FALSE(button.SetState(2));
    EXPECT_EQ(button.GetImageRow(), 1u);
    // A failed load keeps the grid and the size.
    EXPECT_FALSE(button.SetPicture(std::wstring(L"/nonexistent/none.bmp"), 1, 1, TRUE));
    EXPECT_FALSE(button.SetState(2));
}

TEST(ZkButtonCheckBox, ClicksCycleAndSetCheckMapsOtherValues) {
    struct Case {
        DWORD style;
        int clicks;
        UINT expected;
    };
    // Each entry gives style, clicks and the check value reached from 0. The three-state box runs
    // 0, 1, 2 and back to 0 on the third click; BS_CHECKBOX does not change its own value on a
    // click.
    const Case cases[] = {
        {BS_AUTOCHECKBOX, 1, 1}, {BS_AUTOCHECKBOX, 2, 0}, {BS_AUTO3STATE, 2, 2},
        {BS_AUTO3STATE, 3, 0},   {BS_CHECKBOX, 1, 0},
    };
    for (const Case& c : cases) {
        RecordingParent parent;
        CZkCheckBox box;
        Attach<CButton>(box, &parent, c.style, CRect(0, 0, 20, 20), kId);
        for (int i = 0; i < c.clicks; ++i) {
            box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(2, 2));
            box.SendMessage(WM_LBUTTONUP, 0, Point(2, 2));
        }
        EXPECT_EQ(box.m_nCheck, c.expected) << "style " << c.style << " clicks " << c.clicks;
        // The parent still hears every click.
        EXPECT_EQ(parent.sent.size(), static_cast<size_t>(c.clicks));
    }
    RecordingParent parent;
    CZkCheckBox two;
    Attach<CButton>(two, &parent, BS_AUTOCHECKBOX, CRect(0, 0, 20, 20), kId);
    // A value beyond the style's range is mapped, not refused: 5 becomes 1 on a two-state box and
    // 2 on a three-state one.
    two.SetCheck(5);
    EXPECT_EQ(two.m_nCheck, 1u);
    CZkCheckBox three;
    Attach<CButton>(three, &parent, BS_AUTO3STATE, CRect(0, 20, 20, 40), kId + 1);
    three.SetCheck(5);
    EXPECT_EQ(three.m_nCheck, 2u);
    CZkRadio radio;
    Attach<CButton>(radio, &parent, BS_AUTORADIOBUTTON, CRect(0, 40, 20, 60), kId + 2);
    radio.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(2, 2));
    radio.SendMessage(WM_LBUTTONUP, 0, Point(2, 2));
    EXPECT_EQ(radio.m_nCheck, 1u);
    radio.SetCheck(7);
    EXPECT_EQ(radio.m_nCheck, 1u);
}

TEST(ZkButtonPaint, CellsFollowVisualAndCheckState) {
    using skinuitest::Grab;
    using skinuitest::PixelAt;
    RecordingParent parent;
    // Eight distinct colours fill a grid of 4 columns and 2 rows, row by row, so the colour index
    // is row * 4 + column and one pixel identifies the cell that was drawn.
    const std::vector<COLORREF> colours = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),
                                           RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255),
                                           RGB(128, 0, 0),   RGB(0, 128, 0)};
    CBitmap cells;
    skinuitest::MakeCells(&cells, 4, 2, 12, 10, colours);

    CZkButtonST button;
    Attach<CButton>(button, &parent, BS_PUSHBUTTON, CRect(0, 0, 40, 40), kId);
    ASSERT_TRUE(button.SetPicture(&cells, 4, 2, TRUE));
    EXPECT_EQ(PixelAt(Grab(&button), 5, 5), colours[0]);
    // Pressed with the mouse elsewhere: column 1.
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(2, 2));
    EXPECT_EQ(PixelAt(Grab(&button), 5, 5), colours[1]);
    button.SendMessage(WM_LBUTTONUP, 0, Point(2, 2));
    button.EnableWindow(FALSE);
    // Disabled is column 3 of row 0, hence index 3.
    EXPECT_EQ(PixelAt(Grab(&button), 5, 5), colours[3]);

    CZkCheckBox box;
    Attach<CButton>(box, &parent, BS_AUTOCHECKBOX, CRect(50, 0, 90, 40), kId + 1);
    ASSERT_TRUE(box.SetPicture(&cells, 4, 2));
    EXPECT_EQ(PixelAt(Grab(&box), 5, 5), colours[0]);
    box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(2, 2));
    box.SendMessage(WM_LBUTTONUP, 0, Point(2, 2));
    EXPECT_EQ(box.m_nCheck, 1u);
    // Checked selects row 1 and the released button is back in column 0, so the index is 1 * 4 + 0
    // = 4.
    EXPECT_EQ(PixelAt(Grab(&box), 5, 5), colours[4]);

    // A three-column picture draws the disabled state with column 0.
    CBitmap three;
    skinuitest::MakeCells(&three, 3, 1, 10, 10, {RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90)});
    CZkRadio radio;
    Attach<CButton>(radio, &parent, BS_AUTORADIOBUTTON, CRect(100, 0, 140, 40), kId + 2);
    ASSERT_TRUE(radio.SetPicture(&three, 3, 1));
    radio.EnableWindow(FALSE);
    EXPECT_EQ(PixelAt(Grab(&radio), 5, 5), RGB(10, 20, 30));
}

TEST(ZkButtonToolTip, TextIsStoredAndReadBackWhole) {
    RecordingParent parent;
    CZkButtonST button;
    Attach<CButton>(button, &parent, BS_PUSHBUTTON, CRect(10, 10, 60, 40), kId);
    // With no text set yet there is no tip to activate, and the call reports FALSE.
    EXPECT_FALSE(button.ActivateToolTip(TRUE));
    ASSERT_TRUE(button.SetToolTipText(L"first", TRUE));
    // The second text replaces the first, and its 700 characters must come back uncut.
    const std::wstring longText(700, L'x');
    ASSERT_TRUE(button.SetToolTipText(longText, TRUE));
    std::wstring read;
    ASSERT_TRUE(button.GetToolTipText(read));
    EXPECT_EQ(read, longText);
    EXPECT_TRUE(button.ActivateToolTip(FALSE));
}

}  // namespace
