// Tool tips, headers, tabs and scroll bars: their messages and notifications.
#include <QCoreApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QPalette>
#include <QToolTip>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/headertab.h"
#include "platform/ui/tests/uitest.h"
#include "platform/ui/tooltip.h"
#include "platform/ui/treectrl.h"

namespace {

// A visible popup that serves as parent in these tests and logs what the controls report. Codes
// are recorded before any answer is chosen, so refused changes show up in `codes` too. The tests
// steer its answers through `minimum` and `refuseTabs`, whose starting values refuse nothing for
// ordinary widths and tabs.
struct NotifyHost : CWnd {
    NotifyHost() {
        EXPECT_TRUE(CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0));
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        codes.push_back(hdr->code);
        if (hdr->code == TTN_NEEDTEXTW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            // Written into the structure's own szText buffer, so no string has to outlive the
            // notification.
            wcscpy(info->szText, L"asked");
            return TRUE;
        }
        if (hdr->code == HDN_ITEMCHANGINGW) {
            auto* nm = reinterpret_cast<NMHEADERW*>(lParam);
            *result = nm->pitem->cxy < minimum;  // refuse narrowing below the minimum
            return TRUE;
        }
        if (hdr->code == TCN_SELCHANGING) {
            *result = refuseTabs;
            return TRUE;
        }
        return CWnd::OnNotify(wParam, lParam, result);
    }
    void OnHScroll(UINT code, UINT pos, CScrollBar*) override { scrolls.push_back({code, pos}); }
    std::vector<UINT> codes;
    std::vector<std::pair<UINT, UINT>> scrolls;
    int minimum = 0;
    bool refuseTabs = false;
};

// Sends Qt's tool tip event straight to the widget, without waiting for the hover delay or moving
// the real cursor. sendEvent returns after the event is handled, so the shown text can be checked
// on the next line. `client` is in the window's own coordinates, and the screen point is derived
// from it.
void Hover(CWnd* wnd, POINT client) {
    POINT screen = client;
    wnd->ClientToScreen(&screen);
    QHelpEvent help(QEvent::ToolTip, QPoint(client.x, client.y), QPoint(screen.x, screen.y));
    QCoreApplication::sendEvent(wnd->GetWidget(), &help);
}

TEST(ToolTipTest, ToolsByWindowAndRectangleWithCallbackTexts) {
    NotifyHost host;
    CButton button;
    ASSERT_TRUE(button.Create(L"b", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 30), &host, 5));
    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&host));
    EXPECT_TRUE(tips.AddTool(&button, L"first line\nsecond line"));
    EXPECT_FALSE(tips.AddTool(&button, L"again"));  // one tool per window and number
    const CRect area(100, 100, 200, 150);
    // A tool on a rectangle of the host rather than on a child window. Its text is the callback
    // marker, so the host has to supply it at hover time.
    EXPECT_TRUE(tips.AddTool(&host, LPSTR_TEXTCALLBACKW, &area, 7));
    // The refused second AddTool for the button must not have been counted.
    EXPECT_EQ(tips.GetToolCount(), 2);

    Hover(&button, POINT{5, 5});
    EXPECT_EQ(tips.GetShownText(), L"first line\nsecond line");
    // Changes the text of the existing tool, so the next hover shows it without the tool being
    // added again.
    tips.UpdateTipText(L"changed", &button);
    Hover(&button, POINT{5, 5});
    EXPECT_EQ(tips.GetShownText(), L"changed");
    Hover(&host, POINT{150, 120});  // inside the rectangle: the owner is asked
    EXPECT_EQ(tips.GetShownText(), L"asked");
    // Exactly one request: the two hovers over the button used its stored text and asked nobody.
    EXPECT_EQ(host.codes, std::vector<UINT>{TTN_NEEDTEXTW});
    // Outside the rectangle, which spans 100 to 200 by 100 to 150, so the text shown before has to
    // go away.
    Hover(&host, POINT{300, 250});
    EXPECT_EQ(tips.GetShownText(), L"");

    wchar_t buffer[300] = {};
    // The button's tool is named by the pair of its owner's handle and its own handle as uId, as
    // AddTool was given no number for it. wParam passes the buffer's size in characters.
    TOOLINFOW info{sizeof(info), 0,       host.m_hWnd, reinterpret_cast<UINT_PTR>(button.m_hWnd),
                   {},           nullptr, buffer,      0};
    EXPECT_TRUE(tips.SendMessage(TTM_GETTEXTW, 300, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(std::wstring(buffer), L"changed");
    // Switched off, the control keeps its tools but shows nothing, which is why the count is still
    // checked below.
    tips.Activate(FALSE);
    Hover(&button, POINT{5, 5});
    EXPECT_EQ(tips.GetShownText(), L"");
    tips.DelTool(&button);
    // What remains is the rectangle tool on the host.
    EXPECT_EQ(tips.GetToolCount(), 1);
}

TEST(HeaderTest, ItemsLayoutAndRefusableWidthChanges) {
    NotifyHost host;
    CHeaderCtrl header;
    ASSERT_TRUE(
        header.Create(WS_CHILD | WS_VISIBLE | HDS_FULLDRAG | HDS_BUTTONS, CRect(0, 0, 300, 20), &host, 1));
    // Widths of 50, 60 and 70. Index 99 lies past the end, so each item is appended and the
    // returned index is its real place.
    for (int i = 0; i < 3; ++i) {
        HDITEMW item{HDI_WIDTH | HDI_TEXT | HDI_FORMAT,
                     50 + 10 * i,
                     const_cast<LPWSTR>(L"col"),
                     nullptr,
                     0,
                     HDF_LEFT,
                     0};
        EXPECT_EQ(header.InsertItem(99, &item), i);
    }
    EXPECT_EQ(header.GetItemCount(), 3);
    CRect r;
    ASSERT_TRUE(header.GetItemRect(2, &r));
    // The third item starts after the first two, 50 + 60 = 110, and ends at 110 + 70 = 180.
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.right, 180);
    CRect area(0, 0, 300, 200);
    WINDOWPOS pos{};
    HDLAYOUT layout{&area, &pos};
    ASSERT_TRUE(header.Layout(&layout));
    // Layout takes the header's height off the top of the area, so what is left starts where the
    // header ends.
    EXPECT_EQ(area.top, pos.cy);
    EXPECT_EQ(pos.cx, 300);

    // The host now refuses widths under 40. The 50 restored after each drag stays above that and
    // cannot be refused by the same rule.
    host.minimum = 40;
    // Dragging the first divider (x 50) left by 20 is refused, right by 20 is taken.
    const struct {
        int to;
        int width;
    } drags[] = {{30, 50}, {70, 70}};
    // With the divider at x 50 the drop point equals the new width: 30 is under the minimum and
    // the width stays 50, while 70 is accepted.
    for (const auto& d : drags) {
        header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(header.GetItemCount() ? 50 : 0, 5));
        header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(d.to, 5));
        header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(d.to, 5));
        HDITEMW item{HDI_WIDTH, 0, nullptr, nullptr, 0, 0, 0};
        header.GetItem(0, &item);
        EXPECT_EQ(item.cxy, d.width) << d.to;
        // Put it back for the next row.
        item.cxy = 50;
        header.SetItem(0, &item);
    }
    // Counted over both rows, including the SetItem calls that restore the width, so a change to
    // the loop changes this number.
    EXPECT_EQ(std::count(host.codes.begin(), host.codes.end(), HDN_ITEMCHANGEDW), 2);
}

TEST(TabTest, UserSelectionNotifiesAndMayBeRefused) {
    NotifyHost host;
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 2));
    EXPECT_EQ(tabs.InsertItem(0, L"One"), 0);
    EXPECT_EQ(tabs.InsertItem(1, L"Two"), 1);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    // An index past the last tab answers -1 and leaves the selection alone, which the next line
    // confirms by getting 0 back as the previous tab.
    EXPECT_EQ(tabs.SetCurSel(5), -1);
    EXPECT_EQ(tabs.SetCurSel(1), 0);
    EXPECT_TRUE(host.codes.empty());  // the program's selection is silent
    CRect first;
    ASSERT_TRUE(tabs.GetItemRect(0, &first));
    host.refuseTabs = true;
    // Clicks just inside the first tab while the second is selected. The host refuses, so the
    // selection stays at 1.
    tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.left + 2, first.top + 2));
    EXPECT_EQ(tabs.GetCurSel(), 1);
    host.refuseTabs = false;
    tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.left + 2, first.top + 2));
    EXPECT_EQ(tabs.GetCurSel(), 0);
    // The refused click sends only TCN_SELCHANGING; the accepted one sends it again and then
    // TCN_SELCHANGE.
    EXPECT_EQ(host.codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGING, TCN_SELCHANGE}));
    CRect page(0, 0, 300, 200);
    tabs.AdjustRect(FALSE, &page);
    // The page area must begin at or below the tabs' lower edge, so the tabs never cover the page.
    EXPECT_GT(page.top, first.bottom - 1);
}

TEST(ScrollTest, ScrollInfoKeepsPositionInsideTheRange) {
    NotifyHost host;
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 200, 17), &host, 3));
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 95, 0};
    bar.SetScrollInfo(&info);
    EXPECT_EQ(bar.GetScrollPos(), 80);  // a whole page must fit
    // Only the page is in the mask, so the 95 still in info.nPos is ignored.
    info.fMask = SIF_PAGE;
    info.nPage = 500;
    bar.SetScrollInfo(&info);
    SCROLLINFO out{sizeof(out), SIF_ALL, 0, 0, 0, 0, 0};
    bar.GetScrollInfo(&out);
    // A page of 500 is cut to the 100 positions of the range. The last position that fits a whole
    // page is then 99 - 99 = 0, which pulls the position down from 80.
    EXPECT_EQ(out.nPage, 100u);
    EXPECT_EQ(out.nPos, 0);
    // A window's own bar keeps the same rules; a tree fills its vertical one as rows outgrow it.
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 60), &host, 4));
    int min = 0, max = 0;
    tree.GetScrollRange(SB_VERT, &min, &max);
    // Without rows the range is 0 to 0.
    EXPECT_EQ(max, 0);
    for (int i = 0; i < 20; ++i) {
        tree.InsertItem(L"row");
    }
    tree.GetScrollRange(SB_VERT, &min, &max);
    // The maximum is the index of the last row, 20 - 1 = 19. Twenty rows would have to be 3 pixels
    // high to fit the tree's height of 60.
    EXPECT_EQ(max, 19);
}

}  // namespace

namespace {

// A window with the framework's tips asks for the text of the child under the mouse.
TEST(ToolTipTest, FrameworkTipsAskTheirWindowForText) {
    // Keeps which child the tip was for and where the mouse was. The notification's idFrom holds
    // the child's window handle here, not its control number.
    struct Panel : CWnd {
        BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            if (hdr->code == TTN_NEEDTEXTW) {
                asked = CWnd::FromHandle(reinterpret_cast<HWND>(hdr->idFrom));
                // Read inside the handler, because the current message belongs to the notification
                // being handled.
                point = GetCurrentMessage()->pt;
                wcscpy(reinterpret_cast<NMTTDISPINFOW*>(lParam)->szText, L"from the panel");
                return TRUE;
            }
            return CWnd::OnNotify(wParam, lParam, result);
        }
        CWnd* asked = nullptr;
        POINT point{0, 0};
    } panel;
    ASSERT_TRUE(panel.CreateEx(0, L"Panel", L"", WS_POPUP | WS_VISIBLE, 50, 60, 300, 200, nullptr, 0));
    CStatic label;
    ASSERT_TRUE(label.Create(L"x", WS_CHILD | WS_VISIBLE, CRect(10, 10, 100, 30), &panel, 12));
    Hover(&label, POINT{5, 5});
    // The same hover is made before and after EnableToolTips, so the difference can only come from
    // that call.
    EXPECT_EQ(panel.asked, nullptr);  // not enabled yet
    panel.EnableToolTips(TRUE);
    Hover(&label, POINT{5, 5});
    EXPECT_EQ(panel.asked, &label);
    // The panel's origin, the label's offset in it and the hover point in the label add up to 65
    // across, and likewise to 75 down.
    EXPECT_EQ(panel.point.x, 50 + 10 + 5);
    EXPECT_EQ(panel.point.y, 60 + 10 + 5);
    // Checks Qt's own tip as well, so the text has got past the notification to the screen side.
    EXPECT_EQ(QToolTip::text(), QStringLiteral("from the panel"));
}

// A message sent without a point carries the cursor's position, read while it is handled.
TEST(CurrentMessageTest, AMessageSentWithoutAPointCarriesTheCursorPosition) {
    // Takes the point in WindowProc, while WM_APP is being handled. The starting -1, -1 differs
    // from the expected point, so a handler that never ran would fail the checks.
    struct Probe : CWnd {
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message != WM_APP) {
                return CWnd::WindowProc(message, wParam, lParam);
            }
            point = GetCurrentMessage()->pt;
            return 1;
        }
        POINT point{-1, -1};
    } probe;
    ASSERT_TRUE(probe.CreateEx(0, L"Probe", L"", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    // Set before sending, since the message takes up the position current at that time.
    QCursor::setPos(123, 45);
    EXPECT_EQ(probe.SendMessage(WM_APP), 1);
    EXPECT_EQ(probe.point.x, 123);
    EXPECT_EQ(probe.point.y, 45);
}

// The framework's tip takes the styling a window gives it: without TTS_NOPREFIX an ampersand marks
// a prefix, with it the text shows as it is; its colours and width are kept and used.
TEST(ToolTipTest, FrameworkTipTakesItsWindowsStyling) {
    struct Panel : CWnd {
        INT_PTR OnToolHitTest(CPoint, TOOLINFOW* info) const override {
            const std::wstring text = L"R&D && a longer line that wraps";
            // `text` is a local that is gone when the function returns, so the tip is given a heap
            // copy, terminator included.
            auto* copy = static_cast<wchar_t*>(malloc((text.size() + 1) * sizeof(wchar_t)));
            wmemcpy(copy, text.c_str(), text.size() + 1);
            info->lpszText = copy;
            info->uId = 1;
            return 1;
        }
    } panel;
    ASSERT_TRUE(panel.CreateEx(0, L"Panel", L"", WS_POPUP | WS_VISIBLE, 50, 60, 300, 200, nullptr, 0));
    panel.EnableToolTips(TRUE);
    CToolTipCtrl* tip = zui::GetFrameworkToolTip();
    ASSERT_NE(tip, nullptr);
    ASSERT_NE(tip->GetSafeHwnd(), nullptr);
    // Style and width are set here instead of trusting the start state, because this tip is shared
    // with other windows and tests.
    tip->ModifyStyle(TTS_NOPREFIX, 0);
    tip->SetMaxTipWidth(-1);
    Hover(&panel, POINT{5, 5});
    // The single ampersand is dropped and the double one becomes one: "R&D &&" turns into "RD &".
    EXPECT_EQ(tip->GetShownText(), L"RD & a longer line that wraps");
    // A width of -1 means no limit, so the text stays on one line.
    EXPECT_FALSE(QToolTip::text().contains(QLatin1Char('\n')));

    tip->ModifyStyle(0, TTS_NOPREFIX);
    tip->SetMaxTipWidth(60);
    tip->SetTipBkColor(RGB(255, 25, 25));
    tip->SetTipTextColor(RGB(0, 0, 0));
    Hover(&panel, POINT{5, 5});
    EXPECT_EQ(tip->GetShownText(), L"R&D && a longer line that wraps");
    // At a width of 60 the text handed to Qt is broken into lines, while GetShownText still
    // answers with the text as it was given.
    EXPECT_TRUE(QToolTip::text().contains(QLatin1Char('\n')));
    EXPECT_EQ(tip->GetMaxTipWidth(), 60);
    EXPECT_EQ(tip->GetTipBkColor(), RGB(255, 25, 25));
    EXPECT_EQ(tip->GetTipTextColor(), RGB(0, 0, 0));
    // The colours must reach QToolTip's palette, not just be remembered by the control.
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(255, 25, 25));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), QColor(0, 0, 0));
    // Puts prefix handling and unlimited width back on the shared tip, so later tests do not
    // inherit them.
    tip->ModifyStyle(TTS_NOPREFIX, 0);
    tip->SetMaxTipWidth(-1);
}

}  // namespace

namespace {

// A tracked tool (the balloons' way) shows where it is told, without the mouse.
TEST(ToolTipTest, TrackedToolShowsAtItsPosition) {
    NotifyHost host;
    CToolTipCtrl balloon;
    ASSERT_TRUE(balloon.Create(&host, TTS_BALLOON | TTS_ALWAYSTIP));
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    // TTF_TRACK takes the tool out of mouse hovering: it shows and hides on TTM_TRACKACTIVATE.
    // TTF_ABSOLUTE places it exactly at the tracked position.
    info.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    info.hwnd = host.m_hWnd;
    // A plain number, not a window handle, as TTF_IDISHWND is not set. Together with hwnd it names
    // the tool in the messages below.
    info.uId = 1;
    info.lpszText = const_cast<LPWSTR>(L"a long balloon text that wraps");
    ASSERT_TRUE(balloon.SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
    balloon.SetMaxTipWidth(60);
    // Width and position are given before activation, so the balloon appears in its place already
    // wrapped.
    balloon.SendMessage(TTM_TRACKPOSITION, 0, MAKELPARAM(100, 120));
    balloon.SendMessage(TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(balloon.GetShownText(), L"a long balloon text that wraps");
    EXPECT_TRUE(QToolTip::text().contains(QLatin1Char('\n')));  // wrapped at the width
    // Deactivating the same tool must clear the shown text without any mouse event.
    balloon.SendMessage(TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(balloon.GetShownText(), L"");
}

}  // namespace
