// The preset layouts: 32 rows whatever is stored, saving over a stored number asks, one checked
// layout at a time stored in every record, clearing, and the preview's pictures and name sizes
// read back from its pixels.
#include <map>

#include "app/core/AppFunctions.h"
#include "app/core/tests/RoadLocator.h"
#include "app/dialogs/media/DlgPresetLayout.h"
#include "app/dialogs/media/tests/PopupFakes.h"
#include "app/text/LangText.h"

namespace mediatest {
namespace {

// Drives a real CDlgPresetLayout against a preset store kept in a map, so a test can compare what
// the list shows with what was written. LayoutPresetLocator hands that store to the dialog through
// InstallInitializeMan, and the PresetLayout fixture fills it with numbers 2 and 5 before a test
// opens the dialog. Message boxes go to a recorder whose answer field decides whether a confirmed
// action goes ahead. PresetPreview adds drawing into an off-screen bitmap, and the last test calls
// the width rules without a window.
struct StoredPresets : coretest::LogPresetLayout {
    std::map<int, PresetLayoutInfo> stored;
    std::vector<PresetLayoutInfo> inserts;
    std::vector<int> selects;
    // Uses count and not operator[], because a lookup through operator[] would create the record
    // and make a free number look stored.
    bool HasPresetLayout(int number) override { return stored.count(number) != 0; }
    PresetLayoutInfo& GetPresetLayout(PresetLayoutInfo& out, int number) override {
        // The caller gets a copy in out, so a change to it reaches the store only through
        // InsertPresetLayout. Asking for a free number adds a default record under it, so
        // HasPresetLayout has to be asked first.
        return out = stored[number];
    }
    // Logs each write and replaces the record under the same layoutId. The size of inserts
    // therefore counts writes, not stored records.
    void InsertPresetLayout(const PresetLayoutInfo& info) override {
        inserts.push_back(info);
        stored[info.layoutId] = info;
    }
    void RemovePresetLayout(int number) override { stored.erase(number); }
    // Only the number is logged and success reported; no windows are rearranged, so the test looks
    // at selects.
    bool SelectPresetLayout(int number) override {
        selects.push_back(number);
        return true;
    }
};

struct LayoutPresetLocator : coretest::RoadLocator {
    IPresetLayoutMan* GetPresetLayoutMan() override { return &stored; }
    StoredPresets stored;
};

// The caller owns the returned handle: Detach takes it away from the CBitmap, whose destructor
// would otherwise delete it.
HBITMAP Solid(COLORREF colour) {
    CBitmap bitmap;
    bitmap.CreateBitmap(40, 30);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 40, 30, colour);
    // The old bitmap goes back first, so that the new one is no longer tied to this DC when it is
    // handed out.
    dc.SelectObject(old);
    return HBITMAP(bitmap.Detach());
}

class PresetLayout : public ::testing::Test {
protected:
    void SetUp() override {
        InstallInitializeMan(&locator);
        SetAppWindows(&boxes);
        // The live screen that a save captures: four windows, with camera 7 in window 1. A saved
        // record is expected to hold layout 4 and one camera.
        locator.layout.SetLayout(4, false);
        locator.videoCameras.CVideoCameraMan::AppendCamera(1, 7);
        locator.cameras.cameras[7].id = 107;
        Layout(2, 4, false, {});
        // Number 5 is the one that starts checked, number 2 is stored but unchecked, and the other
        // 30 numbers are free.
        Layout(5, 9, true, {});
    }
    // The dialog goes while its locator is still installed. The two global pointers are cleared
    // afterwards because locator and boxes are fixture members and die with it.
    void TearDown() override {
        if (dialog) {
            dialog->DestroyWindow();
            dialog.reset();
        }
        SetAppWindows(nullptr);
        InstallInitializeMan(nullptr);
    }
    // Writes straight into the map and not through InsertPresetLayout, so inserts holds only what
    // the dialog itself wrote.
    void Layout(int number, int windows, bool check, std::vector<std::pair<int, std::wstring>> cameras) {
        PresetLayoutInfo info;
        info.layoutId = number;
        info.layout = windows;
        info.check = check;
        for (auto& [window, name] : cameras) {
            PresetCameraInfo camera;
            camera.windowIndex = window;
            camera.cameraName = name;
            info.cameras.push_back(camera);
        }
        locator.stored.stored[number] = info;
    }
    void Open() {
        dialog = std::make_unique<CDlgPresetLayout>(nullptr);
        ASSERT_TRUE(dialog->Create(CDlgPresetLayout::kTemplate, nullptr));
    }
    void Select(int number) {
        // Index -1 addresses every row, which clears the old selection; without it two rows could
        // be selected at once. Rows count from 0 and layouts from 1, so number 5 is row 4.
        dialog->m_list.SetItemState(-1, 0, LVIS_SELECTED);
        dialog->m_list.SetItemState(number - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // The ticks as the list shows them, given as layout numbers from the item data and not as
    // rows. StoredChecks gives the same from the records, and a test compares both because they
    // can drift apart.
    std::vector<int> Checked() {
        std::vector<int> numbers;
        for (int i = 0; i < dialog->m_list.GetItemCount(); ++i) {
            if (dialog->m_list.GetCheck(i)) {
                numbers.push_back(int(dialog->m_list.GetItemData(i)));
            }
        }
        return numbers;
    }
    std::vector<int> StoredChecks() {
        std::vector<int> numbers;
        for (auto& [number, info] : locator.stored.stored) {
            if (info.check) {
                numbers.push_back(number);
            }
        }
        return numbers;
    }

    EnglishTexts texts;
    LayoutPresetLocator locator;
    MessageBoxes boxes;
    std::unique_ptr<CDlgPresetLayout> dialog;
};

TEST_F(PresetLayout, ListsAll32NumbersWithTheirStateAndCheck) {
    Open();
    ASSERT_EQ(dialog->m_list.GetItemCount(), 32);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(int(dialog->m_list.GetItemData(i)), i + 1);
        EXPECT_EQ(dialog->m_list.GetItemText(i, 0), GetPresetLayoutName(i + 1));
        const bool stored = i + 1 == 2 || i + 1 == 5;
        EXPECT_EQ(dialog->m_list.GetItemText(i, 1),
                  GetLangText(stored ? L"IDS_PASSWORD_YES" : L"IDS_PASSWORD_NO"));
    }
    EXPECT_EQ(Checked(), (std::vector<int>{5}));
    // Number 1 is selected and free: only save works.
    EXPECT_TRUE(dialog->GetDlgItem(2687)->IsWindowEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(2635)->IsWindowEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(2852)->IsWindowEnabled());
}

TEST_F(PresetLayout, SavingOverAStoredNumberAsksFirst) {
    Open();
    // Nothing has been selected by hand: the first row is selected after opening, so this saves to
    // the free number 1.
    dialog->OnSave();
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(locator.stored.inserts.size(), 1u);
    const PresetLayoutInfo saved = locator.stored.inserts[0];
    EXPECT_EQ(saved.layoutId, 1);
    EXPECT_EQ(saved.layout, 4);
    ASSERT_EQ(saved.cameras.size(), 1u);
    EXPECT_EQ(saved.cameras[0].windowIndex, 1);
    EXPECT_EQ(dialog->m_list.GetItemText(0, 1), GetLangText(L"IDS_PASSWORD_YES"));
    EXPECT_TRUE(dialog->GetDlgItem(2852)->IsWindowEnabled());

    Select(2);
    boxes.answer = IDCANCEL;
    dialog->OnSave();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, GetLangText(L"IDS_PRESETLAYOUT_SURESAVE"));
    EXPECT_EQ(boxes.shown[0].caption, GetLangText(L"IDS_SAVE"));
    // Number 2 was already stored with 4 windows, so this value alone would not reveal a write.
    // The unchanged insert count on the next line does.
    EXPECT_EQ(locator.stored.stored[2].layout, 4);
    EXPECT_EQ(locator.stored.inserts.size(), 1u);
    boxes.answer = IDOK;
    dialog->OnSave();
    EXPECT_EQ(locator.stored.inserts.size(), 2u);
    // The record set up for number 2 had no camera. Finding one now shows that the live screen
    // replaced it.
    EXPECT_EQ(locator.stored.stored[2].cameras.size(), 1u);
}

TEST_F(PresetLayout, OneCheckedLayoutAtATimeStoredInEveryRecord) {
    Open();
    // Row 1 is number 2. The tick moves there from number 5.
    dialog->OnListClick(1, true);
    EXPECT_EQ(Checked(), (std::vector<int>{2}));
    EXPECT_EQ(StoredChecks(), (std::vector<int>{2}));
    // Two records are stored and both are written: number 5 without its check and number 2 with
    // it.
    EXPECT_EQ(locator.stored.inserts.size(), 2u);
    dialog->OnListClick(1, true);
    EXPECT_TRUE(Checked().empty());
    EXPECT_TRUE(StoredChecks().empty());
    // A free number's box changes nothing.
    locator.stored.inserts.clear();
    // The box is ticked by hand first, so the empty result below shows that the handler took the
    // tick off again. Row 6 is number 7, which is free.
    dialog->m_list.SetCheck(6, TRUE);
    dialog->OnListClick(6, true);
    EXPECT_TRUE(Checked().empty());
    EXPECT_TRUE(locator.stored.inserts.empty());
    // Elsewhere on a row: the row is selected, and a double click there imports it.
    dialog->OnListClick(4, false);
    EXPECT_EQ(dialog->m_list.GetNextItem(-1, LVNI_SELECTED), 4);
    dialog->OnImport();
    // The import passes layout number 5, not row 4.
    EXPECT_EQ(locator.stored.selects, (std::vector<int>{5}));
}

TEST_F(PresetLayout, ClearingTheCheckedLayoutRemovesItAndItsCheck) {
    Open();
    Select(5);
    EXPECT_TRUE(dialog->GetDlgItem(2635)->IsWindowEnabled());
    dialog->OnClear();
    EXPECT_FALSE(locator.stored.HasPresetLayout(5));
    EXPECT_TRUE(Checked().empty());
    // The row itself stays, since the list keeps its 32 numbers; only its state text and the
    // buttons change.
    EXPECT_EQ(dialog->m_list.GetItemText(4, 1), GetLangText(L"IDS_PASSWORD_NO"));
    EXPECT_FALSE(dialog->GetDlgItem(2635)->IsWindowEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(2852)->IsWindowEnabled());
}

// The preview drawn into a 600 x 450 bitmap: the colour at a window's centre tells the picture
// chosen, the rows holding white pixels the name's height.
class PresetPreview : public PresetLayout {
protected:
    struct Shot {
        COLORREF emptyWindow;
        int nameHeight;
    };
    // Selects the number, draws its preview and measures the result. The record for the number
    // decides how many windows share the 600 x 450 area.
    Shot Draw(int number) {
        Select(number);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap canvas;
        canvas.CreateBitmap(600, 450);
        CBitmap* old = dc.SelectObject(&canvas);
        // A background that none of the expected colours equals, so a spot the preview left
        // unpainted cannot pass for black or for a picture.
        dc.FillSolidRect(0, 0, 600, 450, RGB(1, 2, 3));
        dialog->DrawPreview(&dc, CRect(0, 0, 600, 450));
        // Pixel (595, 445) lies in the last window, at the bottom right. The test's layouts put
        // their camera in window 0, so with more than one window this one is empty.
        Shot shot{dc.GetPixel(599 - 4, 449 - 4), 0};
        for (int y = 0; y < 450; ++y) {
            for (int x = 0; x < 600; ++x) {
                // Small names are smoothed: any light pixel counts.
                const COLORREF c = dc.GetPixel(x, y);
                // The solid pictures reach 200 in one channel and 0 in the others, so they never
                // count as light; only text does.
                if (GetRValue(c) > 160 && GetGValue(c) > 160 && GetBValue(c) > 160) {
                    ++shot.nameHeight;
                    // Leaves the row after its first light pixel, so each row counts once and the
                    // sum is a height.
                    break;
                }
            }
        }
        // canvas is destroyed before dc, as it was declared later, so it must not be selected any
        // more by then.
        dc.SelectObject(old);
        return shot;
    }
};

TEST_F(PresetPreview, PicturesAndNameSizesFollowTheWindowWidth) {
    Layout(10, 1, false, {{0, L"HALL"}});
    Layout(11, 4, false, {{0, L"HALL"}});
    Layout(12, 16, false, {{0, L"HALL"}});
    Layout(13, 64, false, {{0, L"HALL"}});
    Open();
    // One plain colour for each slot, so the colour read back names the picture that was chosen.
    dialog->m_pictures[CDlgPresetLayout::kFullPicture] = Solid(RGB(0, 200, 0));
    dialog->m_pictures[CDlgPresetLayout::kQuarterPicture] = Solid(RGB(0, 0, 200));
    dialog->m_pictures[CDlgPresetLayout::kEighthPicture] = Solid(RGB(200, 0, 0));
    const Shot one = Draw(10);        // 602 pixels wide: 12 points, no empty window
    const Shot four = Draw(11);       // 302: full picture
    const Shot sixteen = Draw(12);    // 152: a quarter
    const Shot sixtyFour = Draw(13);  // 77: an eighth, 7.5 points
    EXPECT_EQ(four.emptyWindow, RGB(0, 200, 0));
    EXPECT_EQ(sixteen.emptyWindow, RGB(0, 0, 200));
    EXPECT_EQ(sixtyFour.emptyWindow, RGB(200, 0, 0));
    // Heights are compared with each other and not with fixed values, so the test does not depend
    // on how a font is rendered. The widths 602, 152 and 77 fall into three different font ranges.
    EXPECT_GT(one.nameHeight, sixteen.nameHeight);
    EXPECT_GT(sixteen.nameHeight, sixtyFour.nameHeight);
    EXPECT_GT(sixtyFour.nameHeight, 0);
    ::DeleteObject(dialog->m_pictures[CDlgPresetLayout::kFullPicture]);
    // Cleared after the delete, so that the dialog sees no picture here and does not use a dead
    // handle.
    dialog->m_pictures[CDlgPresetLayout::kFullPicture] = nullptr;
    // Without a picture the empty windows are black.
    EXPECT_EQ(Draw(11).emptyWindow, RGB(0, 0, 0));
    // A free number says so in white.
    EXPECT_GT(Draw(20).nameHeight, 0);
}

// Checks both sides of each limit: 100, 200 and 400. The picture stops changing at 200 while the
// font changes once more at 400, so 399 and 400 share a picture but not a font.
TEST(PresetLayoutChoice, PictureAndFontByWidth) {
    struct Case {
        int width;
        CDlgPresetLayout::EmptyPicture picture;
        CDlgPresetLayout::NameFont font;
    } cases[] = {{99, CDlgPresetLayout::kEighthPicture, CDlgPresetLayout::kFont75},
                 {100, CDlgPresetLayout::kQuarterPicture, CDlgPresetLayout::kFont95},
                 {199, CDlgPresetLayout::kQuarterPicture, CDlgPresetLayout::kFont95},
                 {200, CDlgPresetLayout::kFullPicture, CDlgPresetLayout::kFont105},
                 {399, CDlgPresetLayout::kFullPicture, CDlgPresetLayout::kFont105},
                 {400, CDlgPresetLayout::kFullPicture, CDlgPresetLayout::kFont120}};
    for (const Case& c : cases) {
        EXPECT_EQ(CDlgPresetLayout::PictureForWidth(c.width), c.picture) << c.width;
        EXPECT_EQ(CDlgPresetLayout::FontForWidth(c.width), c.font) << c.width;
    }
}

}  // namespace
}  // namespace mediatest
