/*
 * Checks the skinned combo boxes and the edit base on live windows: items, search, comparison,
 * per-item data, colours, layout and painting. The idea behind the item tests is that the list's
 * own item data holds an id, counted from 1 for each add tried, and that text, picture and
 * caller's data are reached through it. Tests therefore read the id with a raw CB_GETITEMDATA and
 * the caller's value with GetItemData, and the two must not be mixed up. AttachCombo has to run
 * before the combo is used, since it supplies the window.
 */
#include <iterator>

#include "app/skin/ui/ControlSetting.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/tests/skinui_test.h"

using skinuitest::RecordingParent;

namespace {

// Refuses the adds it is told to, as a full list would.
class FailingCombo : public CZkWComboBox {
public:
    // AddString reaches the list through CB_ADDSTRING, so answering that message here fails the
    // add inside the real method. The flag clears itself, so one setting fails one add; other
    // messages go to the base class.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == CB_ADDSTRING && failNext) {
            failNext = false;
            return CB_ERRSPACE;
        }
        return CZkWComboBox::WindowProc(message, wParam, lParam);
    }
    bool failNext = false;
};

// Creates an ordinary combo box and subclasses its window, so the styles are already in place when
// the skinned class takes over. A failed ASSERT_TRUE returns from this helper alone and the
// calling test runs on. Two combos on one parent are given different ids.
template <typename Combo>
void AttachCombo(Combo& combo, CWnd* parent, DWORD style, UINT id = 40) {
    CComboBox plain;
    plain.Create(WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 130, 200), parent, id);
    ASSERT_TRUE(combo.SubclassWindow(plain.m_hWnd));
}

// A drop-down list without an edit field, whose items share one height and are drawn by the owner.
constexpr DWORD kList = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED;

TEST(ZkComboBox, IdsCountEveryAddAndFailedAddsAreSkipped) {
    RecordingParent parent;
    FailingCombo combo;
    AttachCombo(combo, &parent, kList);
    for (int i = 1; i <= 10; ++i) {
        // Adds 4 and 7 fail, so 8 of 10 items remain. The failed adds still use up their ids:
        // index 0 has id 1, while index 7 has id 10 and the text "item 10".
        combo.failNext = i == 4 || i == 7;
        combo.AddString(L"item " + std::to_wstring(i));
    }
    ASSERT_EQ(combo.GetCount(), 8);
    EXPECT_EQ(combo.SendMessage(CB_GETITEMDATA, 0), 1);
    EXPECT_EQ(combo.SendMessage(CB_GETITEMDATA, 7), 10);
    std::wstring text;
    ASSERT_TRUE(combo.GetItemText(7, text));
    EXPECT_EQ(text, L"item 10");
    // DeleteString returns the number of items left, here 7, so the next add lands at index 7
    // again but with id 11.
    EXPECT_EQ(combo.DeleteString(7), 7);
    combo.AddString("narrow");
    EXPECT_EQ(combo.SendMessage(CB_GETITEMDATA, 7), 11);  // never reused
    ASSERT_TRUE(combo.GetItemText(7, text));
    EXPECT_EQ(text, L"narrow");
    EXPECT_FALSE(combo.GetItemText(20, text));
}

TEST(ZkComboBox, FindStringMatchesWholeTextsFromTheStart) {
    RecordingParent parent;
    CZkWComboBox combo;
    AttachCombo(combo, &parent, kList);
    // Ids 1 and 10 would both match "1" as a prefix in the list's own strings.
    const wchar_t* texts[] = {L"x", L"3", L"y", L"z", L"w", L"3", L"v", L"u", L"t", L"1"};
    for (const wchar_t* t : texts) {
        combo.AddString(t);
    }
    // The first argument says where the search begins. The text "3" stands at 1 and 5: starting
    // from 3 finds 5, and starting from 6 wraps round the end and finds 1.
    EXPECT_EQ(combo.FindString(3, L"3"), 5);
    EXPECT_EQ(combo.FindString(0, L"3"), 1);
    EXPECT_EQ(combo.FindString(6, L"3"), 1);
    EXPECT_EQ(combo.FindString(0, L"1"), 9);
    EXPECT_EQ(combo.FindString(0, "x"), 0);
    EXPECT_EQ(combo.FindString(0, L"missing"), -1);
    // SelectString searches in the same way, returns the index and also makes it the current
    // selection.
    EXPECT_EQ(combo.SelectString(2, L"3"), 5);
    EXPECT_EQ(combo.GetCurSel(), 5);
}

TEST(ZkComboBox, ItemDataIsSetAndCompareUsesCodeUnits) {
    RecordingParent parent;
    CZkWComboBox combo;
    AttachCombo(combo, &parent, kList);
    combo.AddString(L"abc");
    // An item whose data was not set reads as -1, not as its id, which the raw message would give.
    EXPECT_EQ(combo.GetItemData(0), static_cast<DWORD_PTR>(-1));
    // Success is 1 and a missing item is -1. Setting again overwrites, so 9 replaces 7.
    EXPECT_EQ(combo.SetItemData(0, 7), 1);
    EXPECT_EQ(combo.SetItemData(0, 9), 1);
    EXPECT_EQ(combo.GetItemData(0), 9u);
    EXPECT_EQ(combo.SetItemData(5, 1), -1);

    struct Case {
        const wchar_t* item;
        const wchar_t* pending;
        int expected;
    };
    // The result is the sign of item against pending text by character value, without case folding
    // or language rules: "a" (0x61) comes after "B" (0x42), and U+0131 comes after "z" (0x7A). A
    // text that is a prefix of the other comes first.
    const Case cases[] = {{L"abc", L"abd", -1}, {L"ab", L"abc", -1}, {L"abc", L"abc", 0},
                          {L"abd", L"abc", 1},  {L"a", L"B", 1},     {L"\x0131", L"z", 1}};
    for (const Case& c : cases) {
        CZkWComboBox sorter;
        AttachCombo(sorter, &parent, kList, 41);
        sorter.AddString(c.item);
        sorter.AddString(c.pending);  // leaves it pending
        COMPAREITEMSTRUCT compare{};
        // itemData1 names the listed item by its id, so 1 means c.item, the first one added. It is
        // compared with the text added last. An id that no item has, such as 99 below, yields -1.
        compare.itemData1 = 1;
        EXPECT_EQ(sorter.CompareItem(&compare), c.expected) << c.item << " " << c.pending;
        compare.itemData1 = 99;
        EXPECT_EQ(sorter.CompareItem(&compare), -1);
        // The window goes before the next round creates another with the same id, 41, on the same
        // parent.
        sorter.DestroyWindow();
    }
}

// Data pointers go beside the item's id, never over it: the item keeps its text and its picture.
TEST(ZkComboBox, DataPointersKeepTheItemsId) {
    RecordingParent parent;
    int first = 0;
    int second = 0;
    CZkWComboBox texts;
    AttachCombo(texts, &parent, CBS_DROPDOWN | CBS_OWNERDRAWFIXED);
    texts.AddString(L"north");
    texts.AddString(L"south");
    // The pointers are set in reverse index order and are different, so a mix-up of items would
    // show. Index 2 is past the end and gives -1.
    EXPECT_EQ(texts.SetItemDataPtr(1, &second), 1);
    EXPECT_EQ(texts.SetItemDataPtr(0, &first), 1);
    EXPECT_EQ(texts.SetItemDataPtr(2, &first), -1);
    // The second item still carries id 2 in the list itself, which is what keeps its text
    // reachable after the pointer was stored.
    EXPECT_EQ(texts.SendMessage(CB_GETITEMDATA, 1), 2);
    EXPECT_EQ(texts.GetItemDataPtr(1), &second);
    EXPECT_EQ(texts.GetItemDataPtr(0), &first);
    std::wstring text;
    ASSERT_TRUE(texts.GetItemText(1, text));
    EXPECT_EQ(text, L"south");
    EXPECT_EQ(texts.SelectString(0, "south"), 1);
    EXPECT_EQ(texts.GetCurSel(), 1);
    EXPECT_EQ(texts.SelectString(0, "west"), -1);

    CZkPicComboBox pictures;
    AttachCombo(pictures, &parent, CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, 41);
    CBitmap cell;
    skinuitest::MakeCells(&cell, 1, 1, 8, 8, {RGB(1, 2, 3)});
    ASSERT_EQ(pictures.AddPicture(&cell), 0);
    EXPECT_EQ(pictures.SetItemDataPtr(0, &second), 1);
    EXPECT_EQ(pictures.GetItemDataPtr(0), &second);
    EXPECT_NE(pictures.GetPictureHandle(0), nullptr);
}

TEST(ZkComboBox, ColoursFlagsAndDrawStylesReadBack) {
    RecordingParent parent;
    CZkWComboBox fixed;
    AttachCombo(fixed, &parent, kList);
    EXPECT_TRUE(fixed.IsOwnerDrawFixed());
    EXPECT_FALSE(fixed.IsOwnerDrawVariable());
    CZkPicComboBox variable;
    AttachCombo(variable, &parent, CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, 41);
    EXPECT_FALSE(variable.IsOwnerDrawFixed());
    EXPECT_TRUE(variable.IsOwnerDrawVariable());

    // Six different values, so a getter that returned another setter's colour would fail the
    // comparison.
    fixed.SetBkColor(0x010203);
    fixed.SetTextColor(0x040506);
    fixed.SetSelBkColor(0x070809);
    fixed.SetSelTextColor(0x0A0B0C);
    fixed.SetDisabledBkColor(0x0D0E0F);
    fixed.SetDisabledTextColor(0x101112);
    const COLORREF colours[] = {fixed.GetBkColor(),         fixed.GetTextColor(),
                                fixed.GetSelBkColor(),      fixed.GetSelTextColor(),
                                fixed.GetDisabledBkColor(), fixed.GetDisabledTextColor()};
    const COLORREF expected[] = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(colours[i], expected[i]) << i;

    // The defaults, then each flag turned over.
    EXPECT_TRUE(fixed.GetFillSelBk());
    EXPECT_TRUE(fixed.GetUseSelTextColor());
    EXPECT_FALSE(fixed.GetFillDisabledBk());
    EXPECT_TRUE(fixed.GetUseDisabledTextColor());
    EXPECT_FALSE(fixed.GetDrawFocusRect());
    fixed.SetFillSelBk(FALSE);
    fixed.SetUseSelTextColor(FALSE);
    fixed.SetFillDisabledBk(TRUE);
    fixed.SetUseDisabledTextColor(FALSE);
    fixed.SetDrawFocusRect(TRUE);
    EXPECT_FALSE(fixed.GetFillSelBk());
    EXPECT_FALSE(fixed.GetUseSelTextColor());
    EXPECT_TRUE(fixed.GetFillDisabledBk());
    EXPECT_FALSE(fixed.GetUseDisabledTextColor());
    EXPECT_TRUE(fixed.GetDrawFocusRect());
}

TEST(ZkComboBox, ButtonStateFollowsTheStripAndMoveKeepsTheFieldHeight) {
    RecordingParent parent;
    CZkComboBox four;
    AttachCombo(four, &parent, kList);
    CBitmap strip;
    skinuitest::MakeCells(&strip, 4, 1, 10, 10, {0, 0, 0, 0});
    ASSERT_TRUE(four.SetPicture(&strip, 4, 1));
    four.EnableWindow(FALSE);
    four.UpdateButtonState();
    // A disabled button uses column 3 when the strip has four columns. Laid out as two columns the
    // strip has no column 3, so the state falls back to 0.
    EXPECT_EQ(four.GetButtonState(), 3);
    ASSERT_TRUE(four.SetPictureLayout(2, 1));
    four.UpdateButtonState();
    EXPECT_EQ(four.GetButtonState(), 0);

    // The rectangle is given by its edges: the width is 125 - 5 = 120 and the height 30 - 6 = 24.
    zelk::GetControlSetting()->SetRect(&four, RECT{5, 6, 125, 30});
    CRect r;
    four.GetWindowRect(&r);
    // The window is asked for a height of 1; the face shows the selection field's 24.
    EXPECT_EQ(r.Width(), 120);
    EXPECT_EQ(r.Height(), 24);
    // Item index -1 asks Windows for the height of the selection field, not of a list item.
    EXPECT_EQ(four.SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)), 24);
    // A height of 0 is refused with 0 as the return value.
    EXPECT_EQ(four.MoveWindow(0, 0, 50, 0), 0);
    EXPECT_EQ(zelk::KindOfControl(&four), zelk::ControlKind::ComboBox);
    // Setting the colour through the control setting switches the border on as well, as the next
    // check shows.
    zelk::GetControlSetting()->SetBorderColor(&four, 0x123456);
    EXPECT_TRUE(four.IsBorderEnabled());
    EXPECT_EQ(four.GetBorderColor(), 0x123456u);
    skinuitest::Grab(&four);  // paints the standard face, the border and the button
}

// A skinned face: the border over the outer pixels, the standard face copied inside them, the
// button's cell for its state on the right.
TEST(ZkComboBox, SkinnedFaceLayersBorderStandardFaceAndButton) {
    RecordingParent parent;
    CZkComboBox plain;  // neither border nor button: the standard face alone
    AttachCombo(plain, &parent, kList, 41);
    // Both combos get the same 120 by 24 size, so a point in one face can be compared with the
    // same point in the other.
    plain.MoveWindow(0, 40, 120, 24);
    CZkComboBox skinned;
    AttachCombo(skinned, &parent, kList);
    skinned.MoveWindow(0, 0, 120, 24);
    CBitmap strip;
    // The first cell is the normal state, the one expected on an enabled, untouched button.
    skinuitest::MakeCells(&strip, 4, 1, 10, 10, {RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0), 0});
    ASSERT_TRUE(skinned.SetPicture(&strip, 4, 1));
    skinned.SetBorderColor(RGB(255, 0, 0));
    skinned.EnableBorder(TRUE);
    const QImage face = skinuitest::Grab(&skinned);
    const QImage standard = skinuitest::Grab(&plain);
    EXPECT_EQ(skinuitest::PixelAt(face, 0, 12), RGB(255, 0, 0));
    EXPECT_EQ(skinuitest::PixelAt(face, 60, 0), RGB(255, 0, 0));
    CRect button = skinned.GetButtonRect();
    EXPECT_EQ(skinuitest::PixelAt(face, button.CenterPoint().x, button.CenterPoint().y), RGB(0, 200, 0));
    // These points lie inside the border and left of the button, where the face must match the
    // plain combo's.
    for (const CPoint p : {CPoint(3, 3), CPoint(20, 12), CPoint(40, 20)}) {
        EXPECT_EQ(skinuitest::PixelAt(face, p.x, p.y), skinuitest::PixelAt(standard, p.x, p.y))
            << p.x << "," << p.y;
    }
}

TEST(ZkComboBox, EditBorderWidthFollowsTheEdgeStyle) {
    RecordingParent parent;
    for (const DWORD ex : {static_cast<DWORD>(WS_EX_CLIENTEDGE), static_cast<DWORD>(0)}) {
        CEdit plain;
        plain.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &parent, 50);
        // The edge style is set before subclassing, because the edit chooses its border from it: a
        // client edge is kept and gives width 2, while no edge is turned into a static edge of
        // width 1.
        plain.ModifyStyleEx(0, ex);
        CZkEditBase edit;
        ASSERT_TRUE(edit.SubclassWindow(plain.m_hWnd));
        EXPECT_EQ(edit.GetBorderWidth(), ex ? 2 : 1);
        EXPECT_EQ(edit.GetExStyle() & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE),
                  ex ? static_cast<DWORD>(WS_EX_CLIENTEDGE) : static_cast<DWORD>(WS_EX_STATICEDGE));
        EXPECT_EQ(zelk::KindOfControl(&edit), zelk::ControlKind::Edit);
        // The border shows on the window's outer pixels, as wide as the edge style says.
        edit.SetBorderColor(RGB(200, 0, 0));
        const QImage face = skinuitest::Grab(&edit);
        const int width = edit.GetBorderWidth();
        for (int inset = 0; inset < width; ++inset) {
            // Each inset is tested on the left, right, top and bottom. The edit is 80 by 20, so
            // its last column is 79 and its last row 19; a width of 2 covers insets 0 and 1.
            for (const CPoint p :
                 {CPoint(inset, 10), CPoint(79 - inset, 10), CPoint(40, inset), CPoint(40, 19 - inset)})
                EXPECT_EQ(skinuitest::PixelAt(face, p.x, p.y), RGB(200, 0, 0))
                    << ex << " " << p.x << "," << p.y;
        }
        // The first pixel inside the border must not have its colour, or the border would be drawn
        // too wide.
        EXPECT_NE(skinuitest::PixelAt(face, width, 10), RGB(200, 0, 0)) << ex;
        edit.DestroyWindow();
    }
}

}  // namespace

namespace {

TEST(ZkComboBox, PictureItemsAreOwnedMeasuredAndDrawnCentred) {
    RecordingParent parent;
    CZkPicComboBox combo;
    AttachCombo(combo, &parent, CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_SORT);
    // The combo drops CBS_SORT although it was created with it, so pictures stay in the order they
    // were added.
    EXPECT_FALSE(combo.GetStyle() & CBS_SORT);
    CBitmap small;
    skinuitest::MakeCells(&small, 1, 1, 20, 16, {RGB(9, 99, 199)});
    EXPECT_EQ(combo.AddPicture(&small), 0);
    EXPECT_EQ(combo.AddPicture(std::wstring(L"/nonexistent/picture.bmp")), -1);
    // The same bitmap can be added twice and makes two items, at 0 and 1.
    EXPECT_EQ(combo.AddPicture(&small), 1);
    SIZE size{};
    ASSERT_TRUE(combo.GetPictureSize(1, &size));
    EXPECT_EQ(size.cx, 20);
    EXPECT_EQ(size.cy, 16);
    EXPECT_EQ(combo.SendMessage(CB_GETITEMDATA, 1), 2);  // the failed load took no id

    MEASUREITEMSTRUCT measure{};
    // The preset 13 is replaced by the picture's height plus 2 pixels above and below: 16 + 4 =
    // 20. itemData carries the item's id, so 1 is the first picture.
    measure.itemHeight = 13;
    measure.itemData = 1;
    combo.MeasureItem(&measure);
    EXPECT_EQ(measure.itemHeight, 20u);

    // A 16-pixel picture in a 30-pixel item starts 2 + 5 pixels below the item's top.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(&dc, 40, 30);
    CBitmap* old = dc.SelectObject(&canvas);
    // A white ground lets the pixel just above the picture be told from its first row.
    dc.FillSolidRect(0, 0, 40, 30, RGB(255, 255, 255));
    DRAWITEMSTRUCT draw{};
    draw.rcItem = CRect(0, 0, 40, 30);
    draw.itemData = 1;
    draw.hDC = dc.m_hDC;
    combo.DrawItemContent(&draw, &dc);
    EXPECT_EQ(dc.GetPixel(5, 6), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(5, 7), RGB(9, 99, 199));
    // GDI needs a bitmap selected out of its device context before it is deleted, and canvas is
    // destroyed before dc when the test ends.
    dc.SelectObject(old);

    EXPECT_EQ(combo.SetItemData(0, 5), 1);
    EXPECT_EQ(combo.GetItemData(0), 5u);
    // One item is left, so index 5 has no picture. Index 0 is now the picture added second, which
    // must outlive the removal of the first.
    EXPECT_EQ(combo.DeleteString(0), 1);
    EXPECT_EQ(combo.GetPictureHandle(5), nullptr);
    EXPECT_NE(combo.GetPictureHandle(0), nullptr);
}

}  // namespace
