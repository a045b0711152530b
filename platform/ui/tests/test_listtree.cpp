// Tree and list views: the notifications the panels and dialogs rely on, and hit tests.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/listctrl.h"
#include "platform/ui/tests/uitest.h"
#include "platform/ui/treectrl.h"

namespace {

// Creates real tree and list controls under a host window, drives them by calls and mouse messages
// and compares the outcome with expectations. The host turns selection, deletion and item-change
// notifications into Notice records, one vector per control type, so one comparison checks both
// content and order. The vectors keep growing, so a test clears them before a step it wants to see
// alone. Row positions are read from the controls, as row heights are not fixed here. The
// scrolling tests click near the edges and work out the scroll position from where a row or column
// then stands.
struct Notice {
    UINT code;
    // For a tree the notification's action; for a list the item index, so index -1 is held as the
    // largest UINT.
    UINT action;
    // For a tree these two are the lParam of the old and the new item; for a list they are the old
    // and the new state bits.
    LPARAM oldData;
    LPARAM newData;
    // Compares member by member, which lets whole vectors be checked with EXPECT_EQ.
    bool operator==(const Notice&) const = default;
};

struct ListTreeHost : CWnd {
    // Created without WS_VISIBLE, so a test that needs painting has to show the host first. EXPECT
    // is used because a fatal assertion cannot stand in a constructor.
    ListTreeHost() { EXPECT_TRUE(CreateEx(0, L"Host", L"", WS_POPUP, 0, 0, 400, 300, nullptr, 0)); }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        // The structures cast to below all begin with an NMHDR, so the code can be read first and
        // the fuller type chosen from it.
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == TVN_DELETEITEMW || hdr->code == TVN_SELCHANGEDW || hdr->code == TVN_SELCHANGINGW) {
            auto* tv = reinterpret_cast<NMTREEVIEWW*>(lParam);
            tree.push_back({hdr->code, tv->action, tv->itemOld.lParam, tv->itemNew.lParam});
            // The notice is recorded before the refusal, so a refused selection still leaves its
            // TVN_SELCHANGINGW in the vector.
            if (hdr->code == TVN_SELCHANGINGW && refuseSelection) {
                *result = TRUE;
                // TRUE says the notification is handled and *result holds the answer; a TRUE
                // answer to TVN_SELCHANGINGW vetoes the change.
                return TRUE;
            }
        } else if (hdr->code == LVN_ITEMCHANGED || hdr->code == LVN_DELETEITEM ||
                   hdr->code == LVN_DELETEALLITEMS) {
            auto* lv = reinterpret_cast<NMLISTVIEW*>(lParam);
            list.push_back({hdr->code, static_cast<UINT>(lv->iItem), static_cast<LPARAM>(lv->uOldState),
                            static_cast<LPARAM>(lv->uNewState)});
        } else if (hdr->code == NM_CUSTOMDRAW) {
            auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(lParam);
            // Item stages arrive because the answer to CDDS_PREPAINT below is CDRF_NOTIFYITEMDRAW;
            // with CDRF_DODEFAULT there, drawn would stay empty.
            if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                drawn.push_back(cd->nmcd.lItemlParam);
            }
            *result = cd->nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
            return TRUE;
        }
        return CWnd::OnNotify(wParam, lParam, result);
    }
    std::vector<Notice> tree;
    std::vector<Notice> list;
    std::vector<LPARAM> drawn;  // the items' data, in the order the tree drew them
    bool refuseSelection = false;
};

TEST(TreeTest, ProgrammaticSelectionNotifiesAndParentMayRefuse) {
    ListTreeHost host;
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 200), &host, 3));
    HTREEITEM a = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, L"a", 0, 0, 0, 0, 1, TVI_ROOT, TVI_LAST);
    // b goes under the collapsed a, so selecting it has to open a.
    HTREEITEM b = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, L"b", 0, 0, 0, 0, 2, a, TVI_LAST);
    EXPECT_TRUE(tree.SelectItem(b));
    EXPECT_EQ(tree.GetSelectedItem(), b);
    EXPECT_TRUE(tree.GetItemState(a, TVIS_EXPANDED));  // a selected item is shown
    EXPECT_TRUE(tree.SelectItem(b));                   // already selected: nothing more
    host.refuseSelection = true;
    EXPECT_FALSE(tree.SelectItem(a));
    EXPECT_EQ(tree.GetSelectedItem(), b);
    // Three calls to SelectItem give these three notices: the first goes from no selection (0) to
    // b (2) with both codes, the repeat on b adds none, and the refused move from 2 to 1 stops
    // after the first code. The action is TVC_UNKNOWN as neither mouse nor keyboard made the
    // selection.
    const std::vector<Notice> want = {{TVN_SELCHANGINGW, TVC_UNKNOWN, 0, 2},
                                      {TVN_SELCHANGEDW, TVC_UNKNOWN, 0, 2},
                                      {TVN_SELCHANGINGW, TVC_UNKNOWN, 2, 1}};
    EXPECT_EQ(host.tree, want);
}

// Records the regions a widget paints.
struct PaintRecorder : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted.push_back(static_cast<QPaintEvent*>(event)->region());
        // Returning false lets the event go on to the widget, so it still paints itself.
        return false;
    }
    // Runs the event loop until a paint arrives, for at most two seconds.
    void AwaitPaint() {
        QElapsedTimer timer;
        timer.start();
        // Returns at once if a paint is already recorded, so the vector must be cleared before
        // waiting for another. The round count is a second limit: processEvents may come back
        // early when nothing is pending, so the wait can end before the two seconds are up.
        for (int i = 0; i < 1000 && painted.empty() && timer.elapsed() < 2000; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    std::vector<QRegion> painted;
};

TEST(TreeTest, AnItemsNewImageRepaintsOnlyItsRow) {
    ListTreeHost host;
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &host, 3));
    HTREEITEM a = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, L"a", 0, 0, 0, 0, 1, TVI_ROOT, TVI_LAST);
    HTREEITEM b = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, L"b", 0, 0, 0, 0, 2, TVI_ROOT, TVI_LAST);
    host.ShowWindow(SW_SHOW);
    PaintRecorder recorder;
    tree.GetWidget()->installEventFilter(&recorder);
    // The first paint after showing covers more than one row; it is awaited and dropped here so
    // that the counts below see just the image changes.
    recorder.AwaitPaint();
    recorder.painted.clear();
    host.drawn.clear();
    // The item was inserted with images 0 and 0, so this call must not add a's row to the
    // repainted region.
    tree.SetItemImage(a, 0, 0);  // unchanged
    tree.SetItemImage(b, 1, 1);
    recorder.AwaitPaint();
    CRect row;
    // FALSE asks for the full row, not just the label, since the whole row is what gets repainted.
    ASSERT_TRUE(tree.GetItemRect(b, &row, FALSE));
    ASSERT_EQ(recorder.painted.size(), 1u);
    EXPECT_EQ(recorder.painted[0], QRegion(row.left, row.top, row.Width(), row.Height()));
    // Custom draw confirms it from the drawing side: b, whose data is 2, was the one item drawn.
    EXPECT_EQ(host.drawn, std::vector<LPARAM>{2});
    // The recorder is declared after the tree and so destroyed before it; the filter is taken off
    // while both exist.
    tree.GetWidget()->removeEventFilter(&recorder);
}

TEST(TreeTest, SelectingAnItemScrollsItIntoView) {
    ListTreeHost host;
    CTreeCtrl tree;
    // A height of 60 is too little for the twelve lines added below, so the later selections have
    // to scroll.
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 60), &host, 3));
    CRect client;
    tree.GetClientRect(&client);
    HTREEITEM first = nullptr;
    for (int i = 0; i < 12; ++i) {
        HTREEITEM line = tree.InsertItem(L"line", TVI_ROOT, TVI_LAST);
        // Keeps the first handle for the way back up.
        first = first ? first : line;
        ASSERT_TRUE(tree.SelectItem(line));
        CRect row;
        ASSERT_TRUE(tree.GetItemRect(line, &row, FALSE));
        // Item rectangles are in client coordinates and move with scrolling, so a top of at least
        // 0 and a bottom within the client area mean the row is wholly in view.
        EXPECT_GE(row.top, 0) << i;
        EXPECT_LE(row.bottom, client.bottom) << i;
    }
    ASSERT_TRUE(tree.SelectItem(first));  // and back up again
    CRect row;
    ASSERT_TRUE(tree.GetItemRect(first, &row, FALSE));
    EXPECT_EQ(row.top, 0);
}

TEST(TreeTest, EveryDeletedItemIsAnnouncedAlsoOnAFullClear) {
    ListTreeHost host;
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &host, 3));
    // The lParam values name the items in the expected order below: 10 holds 11, which holds 12,
    // and 20 is a second root.
    HTREEITEM root = tree.InsertItem(TVIF_PARAM, nullptr, 0, 0, 0, 0, 10, TVI_ROOT, TVI_LAST);
    HTREEITEM child = tree.InsertItem(TVIF_PARAM, nullptr, 0, 0, 0, 0, 11, root, TVI_LAST);
    tree.InsertItem(TVIF_PARAM, nullptr, 0, 0, 0, 0, 12, child, TVI_LAST);
    tree.InsertItem(TVIF_PARAM, nullptr, 0, 0, 0, 0, 20, TVI_ROOT, TVI_LAST);
    EXPECT_EQ(tree.GetCount(), 4u);
    ASSERT_TRUE(tree.DeleteItem(child));
    // The handle went with the first deletion; the second call must fail without a notice of its
    // own, or 11 would appear twice below.
    EXPECT_FALSE(tree.DeleteItem(child));  // a stale handle
    ASSERT_TRUE(tree.DeleteAllItems());
    std::vector<LPARAM> deleted;
    for (const Notice& n : host.tree) {
        // No item was ever selected, so deletions are the one kind of notice expected here.
        EXPECT_EQ(n.code, TVN_DELETEITEMW);
        // A deletion describes the item in itemOld, so its data is found in oldData.
        deleted.push_back(n.oldData);
    }
    // Children are announced before their parent: DeleteItem(child) gives 12, then 11. The full
    // clear then takes the roots from the last to the first, 20 before 10.
    EXPECT_EQ(deleted, (std::vector<LPARAM>{12, 11, 20, 10}));
    EXPECT_EQ(tree.GetCount(), 0u);
}

TEST(TreeTest, InsertOrderHitTestAndChecks) {
    ListTreeHost host;
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES,
                            CRect(0, 0, 300, 200), &host, 3));
    HTREEITEM c = tree.InsertItem(L"c");
    HTREEITEM a = tree.InsertItem(L"a", TVI_ROOT, TVI_FIRST);
    // The sort ignores case: by character code B (66) would come before a (97), but it must land
    // between a and c. Inserting d after a then gives a, d, B, c.
    HTREEITEM b = tree.InsertItem(L"B", TVI_ROOT, TVI_SORT);
    HTREEITEM d = tree.InsertItem(L"d", TVI_ROOT, a);  // after a
    std::vector<std::wstring> order;
    for (HTREEITEM i = tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i)) {
        order.push_back(tree.GetItemText(i));
    }
    EXPECT_EQ(order, (std::vector<std::wstring>{L"a", L"d", L"B", L"c"}));
    (void)b;
    (void)d;
    HTREEITEM child = tree.InsertItem(L"child", c);
    EXPECT_FALSE(tree.GetItemState(c, TVIS_EXPANDED));
    // Inserting a child leaves its parent collapsed, so c is opened here to give the child a row
    // and a rectangle.
    tree.Expand(c, TVE_EXPAND);
    EXPECT_TRUE(tree.GetItemState(c, TVIS_EXPANDED));

    CRect label;
    // TRUE narrows the rectangle to the label, whose left and right edges place the points to test
    // on it and beside it.
    ASSERT_TRUE(tree.GetItemRect(child, &label, TRUE));
    CRect cRow;
    ASSERT_TRUE(tree.GetItemRect(c, &cRow, FALSE));
    const int y = cRow.top + cRow.Height() / 2;
    // On c's row x = 5 meets the button and x = 25 the check box; on the child's row x = 5 is just
    // indent. The last two points differ in height: 190 lies under the five rows but inside the
    // 200-high control, 250 lies below the control itself.
    const struct {
        POINT point;
        HTREEITEM item;
        UINT flags;
    } hits[] = {
        {{5, y}, c, TVHT_ONITEMBUTTON},
        {{25, y}, c, TVHT_ONITEMSTATEICON},
        {{label.left + 2, label.top + 2}, child, TVHT_ONITEMLABEL},
        {{label.right + 5, label.top + 2}, child, TVHT_ONITEMRIGHT},
        {{5, label.top + 2}, child, TVHT_ONITEMINDENT},
        {{5, 190}, nullptr, TVHT_NOWHERE},
        {{5, 250}, nullptr, TVHT_BELOW},
    };
    for (const auto& h : hits) {
        UINT flags = 0;
        EXPECT_EQ(tree.HitTest(h.point, &flags), h.item) << h.point.x << "," << h.point.y;
        EXPECT_EQ(flags, h.flags) << h.point.x << "," << h.point.y;
    }
    EXPECT_FALSE(tree.GetCheck(c));
    tree.SetCheck(c);
    EXPECT_TRUE(tree.GetCheck(c));
    // This is the point that hit the button in the table above; c is open, so the press closes it.
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, y));  // the button collapses it
    EXPECT_FALSE(tree.GetItemState(c, TVIS_EXPANDED));
}

TEST(ListTest, SubItemHitTestSortAndNotifications) {
    ListTreeHost host;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 4));
    // With check boxes each item carries a state image, 1 for unchecked and 2 for checked, which
    // shows up in the state bits expected further down.
    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    EXPECT_EQ(list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100), 0);
    EXPECT_EQ(list.InsertColumn(1, L"Size", LVCFMT_RIGHT, 60), 1);
    EXPECT_EQ(list.InsertColumn(9, L"Kind", LVCFMT_LEFT, 50), 2);  // appended
    const wchar_t* names[] = {L"b", L"c", L"a"};
    for (int i = 0; i < 3; ++i) {
        // The data runs against the insertion order: b gets 3, c gets 2 and a gets 1, so the sort
        // below has to move rows.
        const int at = list.InsertItem(LVIF_TEXT | LVIF_PARAM, list.GetItemCount(), names[i], 0, 0, 0, 3 - i);
        list.SetItemText(at, 1, std::to_wstring(i).c_str());
    }
    // An index past the end appends, and the return value is the index really used.
    EXPECT_EQ(list.InsertItem(99, L"z"), 3);
    // Columns 0 to 2 exist, so text for column 3 is refused, while the existing but unset column 2
    // reads as empty.
    EXPECT_FALSE(list.SetItemText(0, 3, L"x"));
    EXPECT_EQ(list.GetItemText(0, 2), L"");

    CRect row;
    ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));
    const int y = row.top + 2;
    // The columns span 0 to 100, 100 to 160 and 160 to 210. So x = 120 falls in column 1, x = 170
    // in column 2, and x = 250 is past the last one and gives -1 for both item and sub-item.
    const struct {
        int x;
        int item, subItem;
        UINT flags;
    } hits[] = {{5, 1, 0, LVHT_ONITEMSTATEICON},
                {30, 1, 0, LVHT_ONITEMLABEL},
                {120, 1, 1, LVHT_ONITEMLABEL},
                {170, 1, 2, LVHT_ONITEMLABEL},
                {250, -1, -1, LVHT_NOWHERE}};
    for (const auto& h : hits) {
        LVHITTESTINFO info{{h.x, y}, 0, 0, 0, 0};
        EXPECT_EQ(list.SubItemHitTest(&info), h.item) << h.x;
        EXPECT_EQ(info.iSubItem, h.subItem) << h.x;
        EXPECT_EQ(info.flags, h.flags) << h.x;
    }
    // Ten rows below row 1 would be row 11, and the list has four.
    LVHITTESTINFO below{{30, row.top + 10 * row.Height()}, 0, 0, 0, 0};
    EXPECT_EQ(list.SubItemHitTest(&below), -1);

    // Takes out z and then empties the record, leaving three rows and no notices from the setup.
    list.DeleteItem(3);
    host.list.clear();
    list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a - b); }, 0);
    EXPECT_EQ(list.GetItemText(0, 0), L"a");
    // Sorted by data the rows are a (1), c (2), b (3). Row 2 is now b, whose size text is still
    // "0", so sub-item texts travel with their row.
    EXPECT_EQ(list.GetItemText(2, 1), L"0");

    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list.SetCheck(2);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_TRUE(list.GetCheck(2));
    // Selecting row 1 adds LVIS_SELECTED to its unchecked state image; checking row 2 changes the
    // image from 1 to 2. The sort left no notice, or it would stand before these.
    const std::vector<Notice> changes = {
        {LVN_ITEMCHANGED, 1, INDEXTOSTATEIMAGEMASK(1), INDEXTOSTATEIMAGEMASK(1) | LVIS_SELECTED},
        {LVN_ITEMCHANGED, 2, INDEXTOSTATEIMAGEMASK(1), INDEXTOSTATEIMAGEMASK(2)}};
    EXPECT_EQ(host.list, changes);
    host.list.clear();
    list.DeleteAllItems();
    // The clear is announced once for the whole list with item -1, then for each row from the last
    // to the first.
    const std::vector<Notice> deletes = {{LVN_DELETEALLITEMS, static_cast<UINT>(-1), 0, 0},
                                         {LVN_DELETEITEM, 2, 0, 0},
                                         {LVN_DELETEITEM, 1, 0, 0},
                                         {LVN_DELETEITEM, 0, 0, 0}};
    EXPECT_EQ(host.list, deletes);
}

}  // namespace

namespace {

// Where a list's or tree's first row stands after a click at (x, y), in rows scrolled off the top.
struct ScrollClick {
    int fromBottom;  // the click's distance from the bottom edge; negative: from the rows' top edge
    int wantTop;
};

// Presses and releases at each point in turn, then asks top() how many rows are scrolled off. The
// control is not reset between clicks, so each wantTop builds on the one before.
template <typename Control>
void CheckBarClicks(Control& control, int headerHeight, int rowHeight, const std::vector<ScrollClick>& clicks,
                    const std::function<int()>& top) {
    CRect client;
    control.GetClientRect(&client);
    // Three in from the right edge of the client area, which includes the bar.
    const int x = client.right - 3;
    for (const ScrollClick& c : clicks) {
        // With a client height of 110, a fromBottom of 2 gives y = 107; with a header of 20, -2
        // gives y = 22, just under the header.
        const int y = c.fromBottom >= 0 ? client.bottom - 1 - c.fromBottom : headerHeight - c.fromBottom;
        control.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        control.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        EXPECT_EQ(top(), c.wantTop) << "click at " << y << " of " << client.Height() << ", rows of "
                                    << rowHeight;
    }
}

}  // namespace

// Rows that outrun the control get a bar at its right edge: its arrows move a row, its track a page,
// never past the last page; a click there selects nothing. Twenty rows, five a page.
TEST(ListTreeScroll, TheBarAtTheRightEdgeScrollsByRowAndPage) {
    // Both controls share this table, so both must show five whole rows. The furthest position is
    // then 20 - 5 = 15.
    const std::vector<ScrollClick> clicks = {
        {2, 1},    // the lower arrow: one row
        {2, 2},    // again
        {-2, 1},   // the upper arrow: back one
        {-2, 0},   // and to the top
        {-2, 0},   // no further
        {30, 5},   // the track below the thumb: a page
        {30, 10},  // and another
        {30, 15},  // the last page
        {2, 15},   // stays there
    };
    ListTreeHost host;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | WS_BORDER, CRect(0, 0, 200, 100), &host, 4));
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 200);
    for (int i = 0; i < 20; ++i)
        list.InsertItem(i, std::to_wstring(i).c_str());
    CRect first;
    ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    // Before any scrolling the first row starts right below the header, so its top is the header's
    // height.
    const int header = first.top;
    const int h = first.Height();
    // The extra half row leaves room for the border but not for a sixth whole row, which keeps the
    // page at five.
    list.MoveWindow(0, 0, 200, header + 5 * h + h / 2);
    CheckBarClicks(list, header, h, clicks, [&] {
        CRect r;
        list.GetItemRect(0, &r, LVIR_BOUNDS);
        // With a header and rows of 20, a first row at -80 gives (20 + 80) / 20 = 5 rows scrolled
        // off.
        return (header - r.top) / h;
    });
    EXPECT_EQ(list.GetSelectedCount(), 0u);

    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 200, 100), &host, 3));
    HTREEITEM top = nullptr;
    for (int i = 0; i < 20; ++i) {
        HTREEITEM item = tree.InsertItem(std::to_wstring(i).c_str(), TVI_ROOT, TVI_LAST);
        top = top ? top : item;
    }
    // Reuses the rectangle for the tree's row height, which need not match the list's; a tree has
    // no header, hence the 0 passed below.
    ASSERT_TRUE(tree.GetItemRect(top, &first, FALSE));
    tree.MoveWindow(0, 0, 200, 5 * first.Height() + first.Height() / 2);
    CheckBarClicks(tree, 0, first.Height(), clicks, [&] {
        CRect r;
        tree.GetItemRect(top, &r, FALSE);
        return -r.top / first.Height();
    });
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
}

// While every row fits there is no bar: the right edge belongs to the rows.
TEST(ListTreeScroll, RowsThatFitKeepTheRightEdge) {
    ListTreeHost host;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 200), &host, 4));
    // Lets a press beside the short label select the row; the column is 200 wide, so x = 197 is
    // still inside it.
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 200);
    list.InsertItem(0, L"only");
    CRect row;
    ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(197, row.top + 2));
    EXPECT_EQ(list.GetSelectedCount(), 1u);
}

// Columns wider than the list get a bar along its bottom edge, rows or none (the header alone would
// be cut at the edge): its right arrow moves them a step, its track a page, until the last column's
// right edge is in view, and no further; narrowed to fit, they are back at the left edge.
TEST(ListTreeScroll, ColumnsWiderThanTheListGetABarAlongTheBottom) {
    ListTreeHost host;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | WS_BORDER, CRect(0, 0, 200, 150), &host, 4));
    for (int c = 0; c < 4; ++c)
        list.InsertColumn(c, L"Column", LVCFMT_LEFT, 120);
    CRect client;
    list.GetClientRect(&client);
    auto click = [&](int x) {
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, client.bottom - 3));
        list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, client.bottom - 3));
    };
    // Measures on row 0, so it can be used only once a row exists.
    auto lastRight = [&] {
        CRect r;
        list.GetSubItemRect(0, 3, LVIR_BOUNDS, &r);
        return r.right;
    };
    click(client.right - 3);  // the right arrow, before any row
    list.InsertItem(0, L"row");
    // One arrow step is 16 of the 480 that four columns of 120 take up; the step made on the empty
    // list must survive the insertion.
    EXPECT_EQ(lastRight(), 480 - 16);
    click(client.right - 40);  // the track right of the thumb: a page
    EXPECT_LT(lastRight(), 480 - 16 - 100);
    // Forty steps of 16 make 640, more than the columns can scroll in all, so the end is surely
    // reached.
    for (int i = 0; i < 40; ++i)
        click(client.right - 3);
    EXPECT_LE(lastRight(), client.right);
    // The last column's edge may stop short of the client edge, but by less than one step.
    EXPECT_GT(lastRight(), client.right - 16);
    EXPECT_EQ(list.GetSelectedCount(), 0u);
    // Four columns of 40 take 160 and fit in the list, so the offset has to fall back to 0 without
    // a click.
    for (int c = 0; c < 4; ++c)
        list.SetColumnWidth(c, 40);
    CRect first;
    list.GetSubItemRect(0, 0, LVIR_BOUNDS, &first);
    EXPECT_EQ(first.left, 0);
}
