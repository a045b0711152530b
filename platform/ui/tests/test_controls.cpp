// The control messages with the semantics the windows rely on, table by table.
#include <QKeyEvent>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/tests/uitest.h"

namespace {

// A top-level window holding the control under test and recording its notifications.
struct CommandHost : CWnd {
    // The host has no WS_VISIBLE, so it stays hidden. The check is an EXPECT because a fatal
    // ASSERT returns from its function, which a constructor does not allow.
    CommandHost() { EXPECT_TRUE(CreateEx(0, L"Host", L"", WS_POPUP, 0, 0, 400, 300, nullptr, 0)); }
    // Each message is noted first and then handed on to CWnd, so recording does not replace the
    // normal handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) {
            // The high word of wParam is the notification code. The control's id in the low word
            // is dropped, so codes from several controls land in one list, in order of arrival.
            commands.push_back(HIWORD(wParam));
        } else if (message == WM_HSCROLL || message == WM_VSCROLL) {
            // The low word is the scroll code, such as TB_LINEUP; a position in the high word is
            // not kept.
            scrolls.push_back(LOWORD(wParam));
        } else if (message == WM_KEYDOWN || message == WM_KEYUP) {
            // Only keys that reach the host itself count here, which lets a test prove that a
            // control kept its keys.
            ++keys;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> commands;
    std::vector<int> scrolls;
    int keys = 0;
};

TEST(ComboTest, MessagesFollowTheListRules) {
    CommandHost host;
    CComboBox combo;
    ASSERT_TRUE(
        combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 100, 200), &host, 5));
    // Sorted insertion is case-insensitive; CB_INSERTSTRING never sorts.
    for (const wchar_t* s : {L"delta", L"Alpha", L"charlie", L"bravo"}) {
        combo.AddString(s);
    }
    std::vector<std::wstring> order;
    for (int i = 0; i < combo.GetCount(); ++i) {
        std::wstring text;
        combo.GetLBText(i, text);
        order.push_back(text);
    }
    EXPECT_EQ(order, (std::vector<std::wstring>{L"Alpha", L"bravo", L"charlie", L"delta"}));
    // The list is now zulu, Alpha, bravo, charlie, delta. The indices in the table below count
    // from this order.
    EXPECT_EQ(combo.InsertString(0, L"zulu"), 0);

    // The rows are one script run on the same combo, not independent cases, so a row moved or
    // added changes what later rows see. Selecting 2 picks bravo; deleting zulu at 0 moves it to
    // 1; deleting 1 removes bravo and clears the selection. Alpha, charlie and delta remain, so
    // "de" is then found at 2.
    const struct {
        UINT message;
        WPARAM wParam;
        const wchar_t* text;
        LRESULT expected;
    } cases[] = {
        {CB_FINDSTRING, static_cast<WPARAM>(-1), L"ch", 3},       // prefix, case-insensitive
        {CB_FINDSTRING, static_cast<WPARAM>(-1), L"CHARLIE", 3},  // whole text is a prefix too
        {CB_FINDSTRING, 3, L"ch", 3},                             // wraps around to the start item
        {CB_FINDSTRING, 3, L"a", 1},                              // searches after the start, then wraps
        {CB_FINDSTRING, static_cast<WPARAM>(-1), L"x", CB_ERR},
        {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), L"br", CB_ERR},
        {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), L"BRAVO", 2},
        {CB_SETCURSEL, 9, nullptr, CB_ERR},
        {CB_GETCURSEL, 0, nullptr, -1},
        {CB_SETCURSEL, 2, nullptr, 2},
        {CB_GETCURSEL, 0, nullptr, 2},
        {CB_GETITEMDATA, 7, nullptr, CB_ERR},
        {CB_DELETESTRING, 9, nullptr, CB_ERR},
        {CB_DELETESTRING, 0, nullptr, 4},  // the remaining count
        {CB_GETCURSEL, 0, nullptr, 1},     // the selection follows its item
        {CB_DELETESTRING, 1, nullptr, 3},
        {CB_GETCURSEL, 0, nullptr, -1},  // its item is gone
        {CB_SELECTSTRING, static_cast<WPARAM>(-1), L"de", 2},
        {CB_GETCURSEL, 0, nullptr, 2},
        {CB_SELECTSTRING, static_cast<WPARAM>(-1), L"nothing", CB_ERR},
        {CB_GETCURSEL, 0, nullptr, 2},  // unchanged by a failed search
        {CB_GETLBTEXTLEN, 2, nullptr, 5},
        {CB_GETLBTEXTLEN, 3, nullptr, CB_ERR},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(combo.SendMessage(c.message, c.wParam, reinterpret_cast<LPARAM>(c.text)), c.expected)
            << std::hex << c.message << " " << std::dec << c.wParam;
    }
    // Item data travels with its item; the program's own selections send no CBN_SELCHANGE.
    EXPECT_EQ(combo.SetItemData(0, 0xBEEF), TRUE);
    // Three items are left, so index 5 is out of range and the call reports CB_ERR.
    EXPECT_EQ(combo.SetItemData(5, 1), CB_ERR);
    // Inserting in front moves Alpha from 0 to 1, where its data must now be found, and moves the
    // selected delta from 2 to 3, so the window text must still be delta.
    combo.InsertString(0, L"first");
    EXPECT_EQ(combo.GetItemData(1), 0xBEEFu);
    EXPECT_EQ(combo.GetWindowText(), L"delta");
    // This covers the whole test so far: neither CB_SETCURSEL, CB_SELECTSTRING nor deleting the
    // selected item may have notified the parent.
    EXPECT_TRUE(host.commands.empty());
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
}

// Without CBS_HASSTRINGS an owner-drawn combo stores the lParam of CB_ADDSTRING as the item's data
// instead of reading it as a string pointer. That is why plain numbers can be added here.
TEST(ComboTest, OwnerDrawnListWithoutStringsKeepsDataAndAsksItsOwner) {
    struct Owner : CommandHost {
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_MEASUREITEM) {
                auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
                // The height depends on the item's data, so a right height also shows that the
                // owner was asked with the right item: data 9 gives 19.
                mi->itemHeight = 10 + static_cast<UINT>(mi->itemData);
                ++measured;
                return TRUE;
            }
            if (message == WM_DELETEITEM) {
                deleted.push_back(reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->itemData);
                return TRUE;
            }
            return CommandHost::WindowProc(message, wParam, lParam);
        }
        int measured = 0;
        std::vector<ULONG_PTR> deleted;
    } owner;
    // Declared after its owner, the combo is destructed first, while the parent object still
    // exists.
    CComboBox combo;
    ASSERT_TRUE(
        combo.Create(WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, CRect(0, 0, 100, 20), &owner, 6));
    combo.SendMessage(CB_ADDSTRING, 0, 7);
    combo.SendMessage(CB_ADDSTRING, 0, 9);
    // With CBS_OWNERDRAWVARIABLE the owner is asked once for each added item, already at
    // insertion.
    EXPECT_EQ(owner.measured, 2);
    EXPECT_EQ(combo.GetItemHeight(1), 19);
    EXPECT_EQ(combo.GetItemData(0), 7u);
    EXPECT_EQ(combo.SendMessage(CB_FINDSTRING, static_cast<WPARAM>(-1), 9), 1);  // compares data
    combo.ResetContent();
    // The owner hears of each removed item so that it can release what the data refers to; the
    // last item goes first.
    EXPECT_EQ(owner.deleted, (std::vector<ULONG_PTR>{9, 7}));
}

TEST(EditTest, LimitsReadOnlyDigitsPasswordAndSelection) {
    CommandHost host;
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_NUMBER, CRect(0, 0, 100, 20), &host, 7));
    EXPECT_EQ(edit.GetLimitText(), 30000u);
    edit.SetLimitText(4);
    EXPECT_EQ(edit.GetLimitText(), 4u);
    // The program may set a longer or non-digit text; the limit binds only typing.
    edit.SetWindowText(L"123456");
    EXPECT_EQ(edit.GetWindowText(), L"123456");
    EXPECT_EQ(host.commands, std::vector<int>{EN_CHANGE});
    edit.SetWindowText(L"123456");
    EXPECT_EQ(host.commands.size(), 1u);  // no change, no EN_CHANGE

    // The text has six characters. An end of -1 means the end of the text, a reversed pair comes
    // back in ascending order, and an end past the text is cut to 6.
    const struct {
        int start, end, wantStart, wantEnd;
    } selections[] = {{1, 3, 1, 3}, {0, -1, 0, 6}, {4, 2, 2, 4}, {2, 99, 2, 6}};
    for (const auto& s : selections) {
        edit.SetSel(s.start, s.end);
        int start = -1, end = -1;
        edit.GetSel(start, end);
        EXPECT_EQ(start, s.wantStart) << s.start << "," << s.end;
        EXPECT_EQ(end, s.wantEnd) << s.start << "," << s.end;
    }
    edit.SetSel(0, 2);
    // The selected "12" of "123456" gives way to "9". The result has five characters, still over
    // the limit of 4, which does not hold back the program's own replacement.
    edit.ReplaceSel(L"9");
    EXPECT_EQ(edit.GetWindowText(), L"93456");

    edit.SetReadOnly(TRUE);
    EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
    edit.SetReadOnly(FALSE);
    EXPECT_FALSE(edit.GetStyle() & ES_READONLY);
    edit.SetPasswordChar(L'*');
    EXPECT_TRUE(edit.GetStyle() & ES_PASSWORD);
    EXPECT_EQ(edit.GetWindowText(), L"93456");  // the text itself is kept
}

// Counts the WM_PAINT messages it is sent.
template <class Base>
struct Painted : Base {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT) {
            ++paints;
        }
        return Base::WindowProc(message, wParam, lParam);
    }
    int paints = 0;
};

// The caret of a focused edit blinks by repainting the edit alone: the window under it, which may
// draw a whole picture each time it paints, is not repainted at every blink.
TEST(EditTest, ABlinkingCaretRepaintsTheEditAloneNotTheWindowUnderIt) {
    // Declared before the edit, the parent object outlives its child.
    Painted<CWnd> under;
    ASSERT_TRUE(under.CreateEx(0, L"Under", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, 0));
    Painted<CEdit> edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 110, 30), &under, 7));
    // The flash time belongs to the whole application, so the old value is kept and put back at
    // the end. The short time lets several blinks pass quickly.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(100);
    ::SetActiveWindow(under.m_hWnd);
    edit.SetFocus();
    // Activation and the first paint arrive through the event queue, so it is pumped until both
    // have happened; before that the focus check below could come too early.
    ASSERT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == under.m_hWnd && under.paints > 0; }));
    ASSERT_EQ(CWnd::GetFocus(), &edit);
    // The first paints and the activation's are over once the caret has blinked twice.
    const int shown = edit.paints;
    ASSERT_TRUE(uitest::PumpUntil([&] { return edit.paints >= shown + 2; }));
    // Both counters restart together, so that from here on only the blinking is measured.
    under.paints = 0;
    edit.paints = 0;
    // The edit must really repaint four times, otherwise a zero count for the window beneath would
    // prove nothing.
    EXPECT_TRUE(uitest::PumpUntil([&] { return edit.paints >= 4; }));
    EXPECT_EQ(under.paints, 0);
    QApplication::setCursorFlashTime(flashTime);
}

TEST(SliderTest, PositionsStayInTheRangeAndProgramChangesAreSilent) {
    CommandHost host;
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(0, 0, 200, 30), &host, 8));
    slider.SetRange(10, 50);
    const struct { int set, want; } positions[] = {{30, 30}, {5, 10}, {99, 50}, {10, 10}};
    for (const auto& p : positions) {
        slider.SetPos(p.set);
        EXPECT_EQ(slider.GetPos(), p.want) << p.set;
    }
    slider.SetPos(40);
    // The position 40 lies above the new maximum, so it becomes 20; the key press below starts
    // from there.
    slider.SetRangeMax(20);  // a new range pulls the position in
    EXPECT_EQ(slider.GetPos(), 20);
    EXPECT_EQ(slider.GetRangeMin(), 10);
    EXPECT_EQ(slider.GetRangeMax(), 20);
    EXPECT_TRUE(host.scrolls.empty());
    // A key press is the user's: the parent hears of it.
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        // The event goes straight to the Qt widget and is handled before sendEvent returns, so the
        // results can be checked without pumping the queue.
        QKeyEvent key(type, Qt::Key_Left, Qt::NoModifier);
        QCoreApplication::sendEvent(slider.GetWidget(), &key);
    }
    // One step to the left from 20.
    EXPECT_EQ(slider.GetPos(), 19);
    // The press sends TB_LINEUP and the release TB_ENDTRACK, so both events are needed for the
    // full pair.
    EXPECT_EQ(host.scrolls, (std::vector<int>{TB_LINEUP, TB_ENDTRACK}));
    EXPECT_EQ(host.keys, 0);  // the slider's keys stay with the slider
    // The high bit means the key is down; the release must have cleared it again.
    EXPECT_EQ(GetKeyState(VK_LEFT) & 0x8000, 0);
}

TEST(SliderTest, ThumbRectangleFollowsThePositionAlongTheTrack) {
    CommandHost host;
    const struct {
        DWORD style;
        int pos;
        int eighths;  // where the thumb's centre lies along the track, in eighths of its travel
    } cases[] = {
        {TBS_HORZ, 0, 0}, {TBS_HORZ, 50, 4},  {TBS_HORZ, 100, 8}, {TBS_HORZ, 25, 2},
        {TBS_VERT, 0, 0}, {TBS_VERT, 100, 8},  // a vertical track bar has its minimum at the top
    };
    for (const auto& c : cases) {
        // The orientation is given at creation, so each case makes its own slider and destroys it
        // before the next one takes the same id.
        CSliderCtrl slider;
        const bool vertical = c.style & TBS_VERT;
        const CRect area = vertical ? CRect(0, 0, 30, 200) : CRect(0, 0, 200, 30);
        ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | c.style, area, &host, 8));
        slider.SetRange(0, 100);
        slider.SetPos(c.pos);
        CRect thumb;
        slider.GetThumbRect(&thumb);
        ASSERT_FALSE(thumb.IsRectEmpty()) << c.pos;
        CRect inside;
        // The intersection equals the thumb only when the thumb lies wholly inside the control.
        EXPECT_TRUE(inside.IntersectRect(thumb, area) && inside == thumb) << c.pos;
        const int length = vertical ? area.Height() : area.Width();
        const int size = vertical ? thumb.Height() : thumb.Width();
        const int centre = vertical ? thumb.CenterPoint().y : thumb.CenterPoint().x;
        // The centre moves from half a thumb after the start to half a thumb before the end. With
        // a thumb of 10 on a length of 200, position 50 gives 5 + 190 * 4 / 8 = 100. The tolerance
        // of 1 takes up the rounding of the integer divisions.
        EXPECT_NEAR(centre, size / 2 + (length - size) * c.eighths / 8, 1) << c.style << " " << c.pos;
        slider.DestroyWindow();
    }
}

TEST(ProgressTest, RangeStepAndWrap) {
    CommandHost host;
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 10), &host, 9));
    bar.SetRange32(0, 100);
    // SetPos answers with the previous position, here the initial 0, while the new one is held to
    // the maximum of 100.
    EXPECT_EQ(bar.SetPos(150), 0);
    EXPECT_EQ(bar.GetPos(), 100);
    bar.SetPos(95);
    bar.SetStep(10);
    // StepIt also returns the old position. 95 + 10 is 105, which is 5 past the maximum, so the
    // bar restarts at 5.
    EXPECT_EQ(bar.StepIt(), 95);
    EXPECT_EQ(bar.GetPos(), 5);  // past the end it starts over
}

TEST(ButtonTest, AutomaticButtonsToggleAndRadioGroupsExclude) {
    CommandHost host;
    CButton check, one, two, three;
    ASSERT_TRUE(check.Create(L"c", WS_CHILD | BS_AUTOCHECKBOX, CRect(0, 0, 50, 20), &host, 10));
    // WS_GROUP opens a group that runs, in creation order, up to the next control with WS_GROUP.
    // The second radio button therefore belongs with the first, and the third starts a group of
    // its own.
    ASSERT_TRUE(one.Create(L"1", WS_CHILD | WS_GROUP | BS_AUTORADIOBUTTON, CRect(0, 20, 50, 40), &host, 11));
    ASSERT_TRUE(two.Create(L"2", WS_CHILD | BS_AUTORADIOBUTTON, CRect(0, 40, 50, 60), &host, 12));
    ASSERT_TRUE(
        three.Create(L"3", WS_CHILD | WS_GROUP | BS_AUTORADIOBUTTON, CRect(0, 60, 50, 80), &host, 13));
    check.SendMessage(BM_CLICK);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    check.SendMessage(BM_CLICK);
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    three.SetCheck(BST_CHECKED);
    // The first button is checked by a click so that the click on the second has something to
    // clear.
    one.SendMessage(BM_CLICK);
    two.SendMessage(BM_CLICK);
    EXPECT_EQ(one.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(two.GetCheck(), BST_CHECKED);
    EXPECT_EQ(three.GetCheck(), BST_CHECKED);  // another group
    // The four notifications are two clicks on the check box and one on each of the first two
    // radio buttons. SetCheck on the third adds none.
    EXPECT_EQ(host.commands, std::vector<int>(4, BN_CLICKED));
}

}  // namespace

namespace {

TEST(EditTest, MultiLineEditSpeaksCrLfAndKeepsItsLimit) {
    CommandHost host;
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 200, 80), &host, 7));
    edit.SetWindowText(L"one\r\ntwo");
    EXPECT_EQ(edit.GetWindowText(), L"one\r\ntwo");
    EXPECT_EQ(edit.GetWindowTextLength(), 8);
    EXPECT_EQ(host.commands, std::vector<int>{EN_CHANGE});
    // Positions count the line break as two characters.
    edit.SetSel(5, 8);
    int start = 0, end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 8);
    edit.ReplaceSel(L"2\r\nthree");
    EXPECT_EQ(edit.GetWindowText(), L"one\r\n2\r\nthree");
    edit.SetReadOnly(TRUE);
    EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
    // The text already has 13 characters; the smaller limit is still accepted and reported as
    // given.
    edit.SetLimitText(5);
    EXPECT_EQ(edit.GetLimitText(), 5u);
}

}  // namespace

namespace {

TEST(ComboTest, DropDownFaceKeepsTheSelectionFieldHeight) {
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, 0));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 130, 150), &host, 3));
    combo.MoveWindow(10, 10, 120, 1);
    CRect r;
    combo.GetWindowRect(&r);
    EXPECT_EQ(r.Height(), 1);  // no field height asked for yet
    // An index of -1 addresses the selection field instead of a list item. The window grows from 1
    // to 24 at once, without another move, and keeps its width.
    combo.SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 24);
    combo.GetWindowRect(&r);
    EXPECT_EQ(r.Size(), CSize(120, 24));
    // The field height now acts as a minimum: a request for 1 ends at 24.
    combo.MoveWindow(10, 10, 120, 1);
    combo.GetWindowRect(&r);
    EXPECT_EQ(r.Height(), 24);
    combo.MoveWindow(10, 10, 120, 90);  // taller windows keep their height
    combo.GetWindowRect(&r);
    EXPECT_EQ(r.Height(), 90);
}

}  // namespace
