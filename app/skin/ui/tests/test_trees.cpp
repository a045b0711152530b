/*
 * Checks a tree with columns, built from a header control and an inner tree control inside one
 * window, and a tree that takes its tooltips from a sink. An item's column texts are stored as one
 * string in the inner tree, divided by line feeds, and the tests follow that string through
 * reading, hit testing, clicking and painting. Input goes in as window messages or hand-built
 * notices, and results are read from return values, the notices the parent received and grabbed
 * images. Coordinates for the outer window include the header height, while those for the inner
 * tree do not.
 */
#include <QImage>

#include "app/skin/ui/ColumnTreeCtrl.h"
#include "app/skin/ui/tests/skinui_test.h"

using skinuitest::RecordingParent;

namespace {

class NotifiedParent : public RecordingParent {
public:
    // Copies the fields out because the header belongs to the sender and is valid only during the
    // call. Handling then continues in CWnd, so recording a notice does not swallow it.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        const auto* header = reinterpret_cast<NMHDR*>(lParam);
        notices.push_back({header->code, header->idFrom, header->hwndFrom});
        return CWnd::OnNotify(wParam, lParam, result);
    }
    struct Notice {
        UINT code;
        UINT_PTR id;
        HWND from;
    };
    std::vector<Notice> notices;
};

struct ColumnTreeFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 200), &parent, 77));
        // The widths 150, 100 and 100 place the column edges at 150, 250 and 350, leaving 50 empty
        // pixels in the 400-pixel window. The coordinates in the tests below depend on these
        // numbers.
        EXPECT_EQ(tree.InsertColumn(0, L"Name", HDF_LEFT, 150), 0);
        EXPECT_EQ(tree.InsertColumn(1, L"State", HDF_CENTER, 100), 1);
        EXPECT_EQ(tree.InsertColumn(2, L"Note", HDF_RIGHT, 100), 2);
    }
    NotifiedParent parent;
    CColumnTreeCtrl tree;
};

using ColumnTree = ColumnTreeFixture;

TEST_F(ColumnTree, ColumnsSplitAndJoinOnLineFeeds) {
    HTREEITEM item = tree.GetTreeCtrl().InsertItem(L"only");
    EXPECT_EQ(tree.GetItemText(item, 0), L"only");
    EXPECT_EQ(tree.GetItemText(item, 1), L"");
    // Writing column 2 of an item that has just one text fills the gap with an empty column 1, and
    // every column then ends in a line feed.
    tree.SetItemText(item, 2, L"last");
    EXPECT_EQ(tree.GetTreeCtrl().GetItemText(item), L"only\n\nlast\n");
    EXPECT_EQ(tree.GetItemText(item, 2), L"last");
    tree.SetItemText(item, 1, L"on");
    EXPECT_EQ(tree.GetItemText(item, 1), L"on");
    EXPECT_EQ(tree.InsertColumn(16, L"too many", HDF_LEFT, 10), -1);
    EXPECT_EQ(tree.InsertColumn(-1, L"negative", HDF_LEFT, 10), -1);
    // Writing to a column index that InsertColumn refuses is dropped without a trace, and reading
    // it gives an empty text.
    tree.SetItemText(item, 16, L"ignored");
    EXPECT_EQ(tree.GetItemText(item, 16), L"");

    // Long enough to show that the text is read back whole and not cut at a short buffer.
    const std::wstring longText(700, L'x');
    tree.GetTreeCtrl().SetItemText(item, longText.c_str());
    std::wstring read;
    GetTreeItemText(read, tree.GetTreeCtrl().m_hWnd, item);
    EXPECT_EQ(read, longText);
}

TEST_F(ColumnTree, HeaderChangesBelowTheMinimumOrFillingTheHeaderAreRefused) {
    struct Case {
        int item;
        int width;
        bool refused;
    };
    // Column 0 may not go below its minimum, so 99 fails and 120 passes. Column 1 at 300 would end
    // at 150 + 300 = 450, past the 400-pixel header. The last column is not held to that limit and
    // may take 500.
    const Case cases[] = {{0, 99, true}, {0, 120, false}, {1, 300, true}, {2, 500, false}};
    for (const Case& c : cases) {
        HDITEMW change{};
        change.mask = HDI_WIDTH;
        change.cxy = c.width;
        // The notice is built by hand in the form a header sends before it changes a width. A
        // nonzero result vetoes the change.
        NMHEADERW record{
            {tree.GetHeaderCtrl().m_hWnd, CColumnTreeCtrl::kHeaderID, HDN_ITEMCHANGINGW}, c.item, 0, &change};
        LRESULT result = 0;
        ASSERT_TRUE(tree.OnNotify(CColumnTreeCtrl::kHeaderID, reinterpret_cast<LPARAM>(&record), &result));
        EXPECT_EQ(result != 0, c.refused) << c.item << " " << c.width;
    }
}

TEST_F(ColumnTree, HitTestGivesTheColumnAndNoticesCarryTheTreeId) {
    HTREEITEM item = tree.GetTreeCtrl().InsertItem(L"a\nb\nc\n");
    RECT row{};
    ASSERT_TRUE(tree.GetTreeCtrl().GetItemRect(item, &row, FALSE));
    // The row rectangle is in the inner tree's coordinates; adding the header height turns it into
    // the outer window's.
    const int y = tree.GetHeaderHeight() + (row.top + row.bottom) / 2;
    // x = 200 lies between the edges 150 and 250, so it is column 1. The later x = 380 is right of
    // the last edge at 350 and hits no item, even at the height of a row.
    ColumnHitTestInfo info{{200, y}, 0, nullptr, 0};
    EXPECT_EQ(tree.HitTest(&info), item);
    EXPECT_EQ(info.iSubItem, 1);
    EXPECT_EQ(info.flags, static_cast<UINT>(TVHT_ONITEMLABEL));
    info = ColumnHitTestInfo{{380, y}, 0, nullptr, 0};
    EXPECT_EQ(tree.HitTest(&info), nullptr);
    EXPECT_EQ(info.flags, static_cast<UINT>(TVHT_NOWHERE));

    // Selecting in the inner tree must reach the parent as if the outer window had sent it, with
    // its id 77 and its handle, as the parent knows nothing of the inner control.
    parent.notices.clear();
    tree.GetTreeCtrl().SelectItem(item);
    ASSERT_FALSE(parent.notices.empty());
    for (const auto& notice : parent.notices) {
        EXPECT_EQ(notice.id, 77u);
        EXPECT_EQ(notice.from, tree.m_hWnd);
    }
}

// Answers each point with the same hit code and remembers the id it was asked about, so the test
// can tell that both calls were passed on.
struct FakeSink : IToolTipTreeCtrlSink {
    INT_PTR OnTreeToolHitTest(CPoint, TOOLINFOW*) override { return 5; }
    BOOL OnTreeNeedToolTipText(int, int, UINT id, NMHDR*, LRESULT*) override {
        asked = id;
        return TRUE;
    }
    UINT asked = 0;
};

TEST(ToolTipTree, ItemTipsComeFromTheSink) {
    RecordingParent parent;
    CToolTipTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &parent, 5));
    TOOLINFOW info{};
    // Without a sink there is no tool under any point, and the request for text is left unhandled.
    EXPECT_EQ(tree.OnToolHitTest(CPoint(1, 1), &info), -1);
    NMHDR need{tree.m_hWnd, 12, TTN_NEEDTEXTW};
    LRESULT result = 0;
    EXPECT_FALSE(tree.OnNotify(0, reinterpret_cast<LPARAM>(&need), &result));
    FakeSink sink;
    EXPECT_EQ(tree.SetSink(&sink), nullptr);
    EXPECT_EQ(tree.OnToolHitTest(CPoint(1, 1), &info), 5);
    EXPECT_TRUE(tree.OnNotify(0, reinterpret_cast<LPARAM>(&need), &result));
    EXPECT_EQ(sink.asked, 12u);
    // SetSink returns the sink it replaces. Clearing it here matters because the local sink is
    // destroyed before the tree.
    EXPECT_EQ(tree.SetSink(nullptr), &sink);
}

}  // namespace

namespace {

// Counts pixels darker than mid grey, which here stand for text on a light background. The right
// and bottom edges are excluded, so an empty rectangle gives 0; the rectangle must lie inside the
// image.
int DarkPixels(const QImage& image, const RECT& r) {
    int dark = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return dark;
}

TEST_F(ColumnTree, EachColumnShowsItsOwnText) {
    HTREEITEM item = tree.GetTreeCtrl().InsertItem(L"a\nbbbb\n\n");
    RECT row{};
    ASSERT_TRUE(tree.GetTreeCtrl().GetItemRect(item, &row, FALSE));
    const QImage face = skinuitest::Grab(&tree.GetTreeCtrl());
    // The joined text is gone from the first column beyond its own text; the second column has its.
    EXPECT_EQ(DarkPixels(face, RECT{60, row.top + 2, 140, row.bottom - 2}), 0);
    // The insets keep the samples inside columns 1 and 2 and away from their edges. Column 2 has
    // no text, so it must stay blank.
    EXPECT_GT(DarkPixels(face, RECT{150 + 9, row.top + 1, 250 - 3, row.bottom - 1}), 0);
    EXPECT_EQ(DarkPixels(face, RECT{250 + 9, row.top + 1, 350 - 3, row.bottom - 1}), 0);
}

// Clicks count on an item's button, icon or first-column text; the rest of the row does nothing.
TEST_F(ColumnTree, ClicksRightOfTheFirstColumnTextNeitherSelectNorExpand) {
    CCustomTreeChildCtrl& inner = tree.GetTreeCtrl();
    // Top-level items show expand buttons only with TVS_LINESATROOT as well as TVS_HASBUTTONS.
    inner.ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    HTREEITEM top = inner.InsertItem(L"top\nonline\n");
    // Without a child the item would have no button to click.
    inner.InsertItem(L"child\n\n", top);
    HTREEITEM other = inner.InsertItem(L"other\n\n");
    // Selecting another item first makes a wrongly accepted click on the top item visible.
    inner.SelectItem(other);
    RECT label{};
    ASSERT_TRUE(inner.GetItemRect(top, &label, TRUE));
    const int y = (label.top + label.bottom) / 2;
    auto click = [&](int x) { inner.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); };
    click(200);              // the second column's text
    click(label.left + 60);  // the label's joined texts beyond "top"
    EXPECT_EQ(inner.GetSelectedItem(), other);
    EXPECT_FALSE(inner.GetItemState(top, TVIS_EXPANDED) & TVIS_EXPANDED);
    click(label.left + 3);
    EXPECT_EQ(inner.GetSelectedItem(), top);
    // The expand button, left of the label, expands.
    int button = -1;
    // Finds the button by hit testing from the left, so the test does not depend on the indent or
    // the button size.
    for (int x = 0; x < label.left && button < 0; ++x) {
        UINT flags = 0;
        if (inner.HitTest(CPoint(x, y), &flags) == top && (flags & TVHT_ONITEMBUTTON)) {
            button = x;
        }
    }
    ASSERT_GE(button, 0);
    click(button);
    EXPECT_TRUE(inner.GetItemState(top, TVIS_EXPANDED) & TVIS_EXPANDED);
}

// The header's left edge is minus the scroll offset, which is limited to 350 - 200 = 150. A line
// is 15 pixels, the thumb position is taken as it is, and a page back from 40 stops at 0.
TEST_F(ColumnTree, HorizontalScrollMovesTheColumnsWithinTheirWidth) {
    tree.MoveWindow(0, 0, 200, 200);  // 350 pixels of columns in 200
    CRect place;
    auto headerLeft = [&] {
        tree.GetHeaderCtrl().GetWindowRect(&place);
        tree.ScreenToClient(&place);
        return place.left;
    };
    EXPECT_EQ(headerLeft(), 0);
    tree.SendMessage(WM_HSCROLL, SB_LINERIGHT);
    EXPECT_EQ(headerLeft(), -15);
    tree.SendMessage(WM_HSCROLL, SB_RIGHT);
    EXPECT_EQ(headerLeft(), -150);
    tree.SendMessage(WM_HSCROLL, SB_PAGERIGHT);  // already at the end
    EXPECT_EQ(headerLeft(), -150);
    tree.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40));
    EXPECT_EQ(headerLeft(), -40);
    tree.SendMessage(WM_HSCROLL, SB_PAGELEFT);
    EXPECT_EQ(headerLeft(), 0);
}

TEST_F(ColumnTree, EnablingAndSettingsReachTheChildren) {
    tree.EnableWindow(FALSE);
    EXPECT_FALSE(tree.GetHeaderCtrl().IsWindowEnabled());
    EXPECT_FALSE(tree.GetTreeCtrl().IsWindowEnabled());
    tree.EnableWindow(TRUE);
    EXPECT_TRUE(tree.GetTreeCtrl().IsWindowEnabled());
    // After a settings change the header must again carry the default GUI font.
    tree.SendMessage(WM_SETTINGCHANGE);
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(tree.GetHeaderCtrl().SendMessage(WM_GETFONT)),
              GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_GT(tree.GetHeaderHeight(), 0);
}

// With tracking selection, a selected (hot) item's first-column text is underlined.
TEST_F(ColumnTree, HotItemTextIsUnderlinedInTrackingTrees) {
    CCustomTreeChildCtrl& inner = tree.GetTreeCtrl();
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(90, L"Sans"));
    inner.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.m_hObject), TRUE);
    HTREEITEM item = inner.InsertItem(L"abc\n\n\n");
    inner.SelectItem(item);
    RECT row{};
    ASSERT_TRUE(inner.GetItemRect(item, &row, FALSE));
    // Taken with the item already selected, so the tracking style is the only difference between
    // the two images.
    const QImage plain = skinuitest::Grab(&inner);
    inner.ModifyStyle(0, TVS_TRACKSELECT);
    const QImage hot = skinuitest::Grab(&inner);
    // Only the first column's text changes: a line of pixels below it.
    auto changed = [&](int left, int right) {
        int n = 0;
        for (int y = row.top; y < row.bottom; ++y) {
            for (int x = left; x < right; ++x) {
                n += plain.pixel(x, y) != hot.pixel(x, y);
            }
        }
        return n;
    };
    EXPECT_GT(changed(0, 150), 0);
    EXPECT_EQ(changed(150, 400), 0);
    // The control does not own the font, and the local CFont is destroyed before the tree, so the
    // font is taken out first.
    inner.SendMessage(WM_SETFONT, 0, FALSE);
}

}  // namespace
