// Owner-drawn and custom-drawn controls: subclassed template controls draw themselves through the
// reflected WM_DRAWITEM, owner-drawn combo boxes draw their selection field, trees take the item
// colours their parent gives.
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "platform/ui/tests/uitest.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/treectrl.h"

namespace {

// Renders controls off screen into images and checks single pixels or counted notifications, so
// that each test shows who did the drawing. The test controls fill their area with a flat, strong
// colour from DrawItem, OnPaint or a parent's custom-draw answer, and grabbing the widget triggers
// that painting synchronously. Dialog tests work on template 130, where DDX_Control swaps a member
// object in for the template's control. The last two tests use the same takeover to check that
// edits still reach the parent's OnCommand.
QImage Grab(CWnd* wnd) {
    return wnd->GetWidget()->grab().toImage();
}

struct RedButton : CButton {
    void DrawItem(DRAWITEMSTRUCT* item) override {
        // The DC in the item is a bare handle, and FromHandle lends a CDC for it without making
        // the button its owner.
        CDC::FromHandle(item->hDC)->FillSolidRect(&item->rcItem, RGB(255, 0, 0));
        ++draws;
    }
    // Counts takeovers. The hook runs when the object is attached to the existing template
    // control, and the test expects that exactly once.
    void PreSubclassWindow() override { ++subclassed; }
    int draws = 0;
    int subclassed = 0;
};

TEST(OwnerDrawTest, SubclassedTemplateButtonDrawsThroughReflection) {
    struct Dialog : CDialog {
        Dialog() : CDialog(130) {}
        void DoDataExchange(CDataExchange* dx) override {
            CDialog::DoDataExchange(dx);
            DDX_Control(dx, 1011, button);
        }
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            uitest::Guard(this);
            // Posted rather than done here, so that the picture is taken by the running modal loop
            // after the dialog has finished its initialisation.
            PostMessage(WM_APP);
            return TRUE;
        }
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_APP) {
                // The control's id has to lead to the member itself, which shows that the takeover
                // replaced the object and not just the drawing.
                sameObject = GetDlgItem(1011) == &button;
                // The picture is taken before EndDialog, because the button's window no longer
                // exists once DoModal has returned.
                picture = Grab(&button);
                EndDialog(IDOK);
                return 0;
            }
            return CDialog::WindowProc(message, wParam, lParam);
        }
        RedButton button;
        bool sameObject = false;
        QImage picture;
    } dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.sameObject);
    EXPECT_EQ(dialog.button.subclassed, 1);
    EXPECT_GE(dialog.button.draws, 1);
    ASSERT_FALSE(dialog.picture.isNull());
    // A point 3 pixels in from the corner would show a frame or face if the style had drawn the
    // button in place of DrawItem.
    EXPECT_EQ(dialog.picture.pixelColor(3, 3), QColor(255, 0, 0));
    EXPECT_EQ(dialog.button.m_hWnd, nullptr);  // gone with its dialog
}

TEST(OwnerDrawTest, SubclassedSliderPaintsInPlaceOfTheTrackBar) {
    // Paints only its own thumb: nothing of the track bar's groove or handle may show.
    struct PlainSlider : CSliderCtrl {
        void OnPaint() override {
            CPaintDC dc(this);
            CRect client, thumb;
            GetClientRect(&client);
            GetThumbRect(&thumb);
            // The whole client area is filled first and the thumb second. In the other order the
            // background would cover the thumb.
            dc.FillSolidRect(&client, RGB(0, 255, 255));
            dc.FillSolidRect(&thumb, RGB(255, 255, 0));
        }
    };
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, 0));
    PlainSlider slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(0, 0, 160, 20), &host, 4));
    slider.SetRange(0, 100);
    // Both ends of the range are tried, because a leftover groove or handle could hide under the
    // thumb at one of them.
    for (const int pos : {0, 100}) {
        slider.SetPos(pos);
        CRect thumb;
        slider.GetThumbRect(&thumb);
        const QImage picture = Grab(&slider);
        ASSERT_FALSE(picture.isNull());
        const CPoint inThumb = thumb.CenterPoint();
        // A column far from the thumb in a slider 160 wide: at position 0 the thumb is at the
        // left, so x = 150 is clear of it, and at 100 it is at the right, so x = 5 is.
        const int away = pos == 0 ? 150 : 5;
        EXPECT_EQ(picture.pixelColor(inThumb.x, inThumb.y), QColor(255, 255, 0)) << pos;
        // Top, middle and bottom rows of the 20-pixel height. A groove would show in the middle
        // one.
        for (const int y : {0, 10, 19}) {
            EXPECT_EQ(picture.pixelColor(away, y), QColor(0, 255, 255)) << pos << " " << y;
        }
    }
}

TEST(OwnerDrawTest, OwnerDrawnComboDrawsItsSelectionField) {
    struct Combo : CComboBox {
        void DrawItem(DRAWITEMSTRUCT* item) override {
            // This flag marks the closed selection field as opposed to a row of the dropped list,
            // so the test records only what the field was given.
            if (item->itemState & ODS_COMBOBOXEDIT) {
                fieldData = item->itemData;
                CDC::FromHandle(item->hDC)->FillSolidRect(&item->rcItem, RGB(0, 0, 255));
            }
        }
        ULONG_PTR fieldData = 0;
    };
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, 0));
    Combo combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             CRect(0, 0, 150, 24), &host, 3));
    combo.AddString(L"one");
    // A value unlike the index 0 or the initial fieldData, so finding 77 later proves that the
    // item's own data was handed to DrawItem.
    combo.SetItemData(0, 77);
    combo.SetCurSel(0);
    const QImage picture = Grab(&combo);
    EXPECT_EQ(combo.fieldData, 77u);
    EXPECT_EQ(picture.pixelColor(5, 12), QColor(0, 0, 255));
}

// WM_PAINT with a DC in wParam paints the closed face into that DC: the style's look of a plain
// combo box, the owner's drawing of an owner-drawn one.
TEST(OwnerDrawTest, ComboPaintsItsFaceIntoAGivenDC) {
    struct Combo : CComboBox {
        void DrawItem(DRAWITEMSTRUCT* item) override {
            CDC::FromHandle(item->hDC)->FillSolidRect(&item->rcItem, RGB(0, 0, 255));
        }
    };
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, 0));
    CComboBox plain;
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 150, 24), &host, 3));
    plain.AddString(L"one");
    plain.SetCurSel(0);
    Combo drawn;
    ASSERT_TRUE(drawn.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             CRect(0, 30, 150, 54), &host, 4));
    drawn.AddString(L"one");
    drawn.SetCurSel(0);
    CClientDC screen(&host);
    // Both combos go through the same steps, and only the owner-drawn one has a known colour to
    // check at the end.
    for (CComboBox* combo : {static_cast<CComboBox*>(&plain), static_cast<CComboBox*>(&drawn)}) {
        CDC memory;
        CBitmap face;
        ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
        ASSERT_TRUE(face.CreateCompatibleBitmap(&screen, 150, 24));
        CBitmap* old = memory.SelectObject(&face);
        // Fills the bitmap with a colour that neither face is expected to use, so that every pixel
        // still holding it counts as unpainted.
        memory.FillSolidRect(0, 0, 150, 24, RGB(1, 2, 3));
        EXPECT_EQ(combo->SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(memory.m_hDC), 0), 0);
        int changed = 0;
        // Samples x = 0, 5, ... 145 along the middle row, 30 points in all. More than 10 of them
        // must have changed, which a stray border line could not achieve.
        for (int x = 0; x < 150; x += 5) {
            changed += memory.GetPixel(x, 12) != RGB(1, 2, 3);
        }
        EXPECT_GT(changed, 10);
        if (combo == &drawn) {
            EXPECT_EQ(memory.GetPixel(5, 12), RGB(0, 0, 255));
        }
        // The old bitmap goes back first, because `face` is destroyed before `memory` and a bitmap
        // should not be deleted while it is selected into a DC.
        memory.SelectObject(old);
    }
}

TEST(OwnerDrawTest, TreeTakesItemColoursFromCustomDraw) {
    struct Host : CWnd {
        BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
            // The cast comes before the check of the code. That works for other notifications too,
            // because the structure begins with the common header and nothing beyond it is read
            // until the code matches.
            auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(lParam);
            if (cd->nmcd.hdr.code != NM_CUSTOMDRAW) {
                return CWnd::OnNotify(wParam, lParam, result);
            }
            // Item colours take two stages: the answer to the control's prepaint stage asks for a
            // call per item, and without it the item stage below would not come.
            if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
                *result = CDRF_NOTIFYITEMDRAW;
            } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                // The item's lParam tells the rows apart: "green" is inserted with 1 and "plain"
                // with 2, so just the first gets a new background.
                if (cd->nmcd.lItemlParam == 1) {
                    cd->clrTextBk = RGB(0, 200, 0);
                }
                *result = CDRF_DODEFAULT;
            }
            // TRUE marks the notification as handled, so that the value left in `result` is the
            // answer the tree sees.
            return TRUE;
        }
    } host;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, 0));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &host, 4));
    HTREEITEM green = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, L"green", 0, 0, 0, 0, 1, TVI_ROOT, TVI_LAST);
    HTREEITEM plain = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, L"plain", 0, 0, 0, 0, 2, TVI_ROOT, TVI_LAST);
    CRect a, b;
    // TRUE asks for the rectangle of the label alone rather than the whole row, so that the
    // samples fall on the text background.
    ASSERT_TRUE(tree.GetItemRect(green, &a, TRUE));
    ASSERT_TRUE(tree.GetItemRect(plain, &b, TRUE));
    const QImage picture = Grab(&tree);
    // One pixel inside the label's corner lies on the background and clear of the letters. The
    // second row keeps the default white, which shows that the colour did not carry over to it.
    EXPECT_EQ(picture.pixelColor(a.left + 1, a.top + 1), QColor(0, 200, 0));
    EXPECT_EQ(picture.pixelColor(b.left + 1, b.top + 1), QColor(255, 255, 255));
}

}  // namespace

namespace {

TEST(OwnerDrawTest, TreeDrawsItemImagesFromItsImageList) {
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, 0));
    // A strip of two 16 x 16 images: red, then blue with a magenta mask colour in its corner.
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(Qt::red);
    for (int y = 0; y < 16; ++y) {
        for (int x = 16; x < 32; ++x) {
            // The mask block is 4 x 4 pixels, x 16 to 19 and y 0 to 3 of the strip, which is x 0
            // to 3 of the second image.
            strip.setPixelColor(x, y, x < 20 && y < 4 ? QColor(255, 0, 255) : QColor(0, 0, 255));
        }
    }
    HBITMAP bitmap = zui::CreateBitmapFromImage(strip);
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 1));
    // The result is the index of the first image added. The strip is 32 wide and the images are 16
    // wide, so one call adds images 0 and 1.
    EXPECT_EQ(images.Add(bitmap, RGB(255, 0, 255)), 0);
    EXPECT_EQ(images.GetImageCount(), 2);
    // Deleted before anything is drawn, so the later pictures also show that the list does not
    // depend on the caller's bitmap.
    DeleteObject(bitmap);

    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &host, 4));
    tree.SetImageList(&images, TVSIL_NORMAL);
    HTREEITEM red = tree.InsertItem(L"red", 0, 0);
    HTREEITEM blue = tree.InsertItem(L"blue", 1, 1);
    CRect a, b;
    ASSERT_TRUE(tree.GetItemRect(red, &a, TRUE));
    ASSERT_TRUE(tree.GetItemRect(blue, &b, TRUE));
    const QImage picture = Grab(&tree);
    // The icon stands just left of the label, vertically centred in the row.
    EXPECT_EQ(picture.pixelColor(a.left - 3 - 8, a.top + a.Height() / 2), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(b.left - 3 - 8, b.top + b.Height() / 2), QColor(0, 0, 255));
    // The icon is 16 high and centred: in a row 20 high, for example, it would start 2 pixels
    // below the row's top.
    const int iconTop = b.top + (b.Height() - 16) / 2;
    // The icon ends 3 pixels left of the label and is 16 wide, so this is its pixel (1, 1), inside
    // the 4 x 4 mask block. The tree's white shows there instead of magenta.
    EXPECT_EQ(picture.pixelColor(b.left - 3 - 16 + 1, iconTop + 1), QColor(255, 255, 255));  // masked out

    // Overlay 1 is the blue image: drawn over the red one where it is not masked out.
    EXPECT_FALSE(images.SetOverlayImage(1, 16));
    // Refused because the list holds just images 0 and 1. The call before it names a real image
    // but overlay 16, and the overlay mask has four bits, which end at 15.
    EXPECT_FALSE(images.SetOverlayImage(2, 1));
    ASSERT_TRUE(images.SetOverlayImage(1, 1));
    // The overlay number travels in the item's state bits, and the mask limits the change to those
    // bits.
    ASSERT_TRUE(tree.SetItemState(red, INDEXTOOVERLAYMASK(1), TVIS_OVERLAYMASK));
    EXPECT_EQ(tree.GetItemState(red, TVIS_OVERLAYMASK), INDEXTOOVERLAYMASK(1));
    const QImage overlaid = Grab(&tree);
    const int redTop = a.top + (a.Height() - 16) / 2;
    EXPECT_EQ(overlaid.pixelColor(a.left - 3 - 8, a.top + a.Height() / 2), QColor(0, 0, 255));
    // Pixel (1, 1) again: the overlay is masked out there, so the red image below it stays
    // visible.
    EXPECT_EQ(overlaid.pixelColor(a.left - 3 - 16 + 1, redTop + 1), QColor(255, 0, 0));
    tree.SetImageList(nullptr, TVSIL_NORMAL);
}

}  // namespace

// A dialog on template 130 whose member takes over the template's control `id` and counts the
// notifications `code` it sends.
template <class Control, int id, int code>
struct CountingDialog : CDialog {
    CountingDialog() : CDialog(130) {}
    void DoDataExchange(CDataExchange* dx) override {
        CDialog::DoDataExchange(dx);
        // The takeover happens during the dialog's data exchange, so `control` has a window only
        // after the dialog has been created.
        DDX_Control(dx, id, control);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // In WM_COMMAND the low word carries the control's id and the high word the notification
        // code. Both must match, so that the template's other controls are not counted.
        if (LOWORD(wParam) == id && HIWORD(wParam) == code) {
            ++changes;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    Control control;
    int changes = 0;
};

// A template's edit taken over by a dialog's member: its changes reach the parent through the
// member (the first object, gone with the takeover, is never called).
TEST(OwnerDrawTest, SubclassedTemplateEditReportsItsChanges) {
    CountingDialog<CEdit, 1005, EN_CHANGE> dialog;
    ASSERT_TRUE(dialog.Create(130, nullptr));
    // Creating and filling the dialog may already have sent notifications, so counting starts
    // afresh here.
    dialog.changes = 0;
    dialog.control.SetWindowText(L"typed");
    EXPECT_EQ(dialog.GetDlgItemText(1005), L"typed");
    // Exactly one: zero would mean that the change got lost in the takeover, and two that it was
    // reported twice.
    EXPECT_EQ(dialog.changes, 1);
    dialog.DestroyWindow();
}

// The same for what the operator types into a drop-down combo box's edit field.
TEST(OwnerDrawTest, SubclassedTemplateComboReportsItsEditChanges) {
    CountingDialog<CComboBox, 1015, CBN_EDITCHANGE> dialog;
    ASSERT_TRUE(dialog.Create(130, nullptr));
    dialog.changes = 0;
    auto* face = qobject_cast<QComboBox*>(dialog.control.GetWidget());
    ASSERT_NE(face, nullptr);
    // Sets the text on Qt's line edit directly, as typing would change it, instead of going
    // through the combo's own window messages.
    face->lineEdit()->setText(QStringLiteral("typed"));
    EXPECT_EQ(dialog.GetDlgItemText(1015), L"typed");
    EXPECT_EQ(dialog.changes, 1);
    dialog.DestroyWindow();
}
