// The snapshot preview over the program's composition root: sizes, saving by itself and by the
// operator, a save that fails, closing unsaved, and printing to a PDF file.
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <fstream>
#include <functional>

#include "app/dialogs/main/DlgSnapshot.h"
#include "app/dialogs/main/tests/MainWindowFixture.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "platform/clock.h"

namespace {

namespace fs = std::filesystem;
using mainwindowtest::PumpUntil;

// One row of the size table: the picture's own size, the room left for it, and the size the
// preview area must take. All are in pixels.
struct AreaCase {
    SIZE picture, available, expected;
};

// The area never gets narrower than 200, and the height follows the picture's ratio, cut to whole
// pixels. For a 300 x 100 picture in a room 150 wide the width becomes 200 and the height 200 *
// 100 / 300 = 66. The height is not held to the room: the 50 x 200 picture takes 800 where 600 are
// free.
TEST(SnapshotPictureArea, FollowsThePictureWithinTheRoomLeft) {
    const AreaCase cases[] = {
        {{100, 50}, {1000, 800}, {200, 100}},    // small: grown to the least width
        {{400, 300}, {1000, 800}, {400, 300}},   // fits: its own size
        {{2000, 1000}, {800, 600}, {800, 400}},  // too large: the room's width
        {{2000, 1000}, {-5, 300}, {200, 100}},   // no room: the least size
        {{50, 200}, {1000, 600}, {200, 800}},    // tall and narrow: at least its height at 200 wide
        {{300, 100}, {150, 1000}, {200, 66}},    // narrow room: the least width
    };
    for (const AreaCase& c : cases) {
        const SIZE area = SnapshotPictureArea(c.picture, c.available);
        EXPECT_EQ(area.cx, c.expected.cx) << c.picture.cx << "x" << c.picture.cy;
        EXPECT_EQ(area.cy, c.expected.cy) << c.picture.cx << "x" << c.picture.cy;
    }
}

// The plan scales by the ratio of printer to screen dpi, so 400 * 600 / 96 gives 2500 and 300 *
// 600 / 96 = 1875 drops to 1872. Centring on 4960 x 7015 leaves 1230 at the left and 2571 at the
// top. The oversized picture gets 4960 - 300 = 4660 dots, half an inch at 600 dpi being 300, split
// into 150 on each side.
TEST(SnapshotPrint, SameSizeAsOnScreenWithinHalfAnInchOfMargin) {
    struct Case {
        SIZE picture;
        int pageWidth, pageHeight, dpi;
        bool ok;
        RECT page;
        SIZE reduced;
    } cases[] = {
        // A4 at 600 dpi: 400 x 300 screen pixels become 2500 x 1872 (multiples of 4), centred.
        {{400, 300}, 4960, 7015, 600, true, {1230, 2571, 3730, 4443}, {400, 296}},
        // Too large for the page: the width gives the size, the ratio the height; printed reduced.
        {{4000, 3000}, 4960, 7015, 600, true, {150, 1761, 4810, 5253}, {744, 556}},
        {{400, 300}, 0, 7015, 600, false, {}, {}},
        {{400, 300}, 200, 7015, 600, false, {}, {}},  // narrower than half an inch
        {{0, 300}, 4960, 7015, 600, false, {}, {}},
    };
    for (const Case& c : cases) {
        SnapshotPrintPlan plan{};
        // The return value is asserted first because a refused plan has no numbers worth
        // comparing; those rows end here.
        ASSERT_EQ(PlanSnapshotPrint(c.picture, 96, 96, c.pageWidth, c.pageHeight, c.dpi, c.dpi, plan), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(CRect(plan.page), CRect(c.page));
        EXPECT_EQ(plan.reduced.cx, c.reduced.cx);
        EXPECT_EQ(plan.reduced.cy, c.reduced.cy);
    }
}

// Gives each test a 100 x 50 picture in a temporary file, a snapshot folder under the test's root
// and snapshot type 1, under which the dialog leaves saving to the operator. The tests drive the
// dialog through hooks that replace the file picker and step into the modal loop.
class SnapshotTest : public mainwindowtest::MainWindowFixture {
protected:
    void SetUp() override {
        // The base goes first because root_ and the setting manager are used right after it.
        MainWindowFixture::SetUp();
        fs::create_directories(root_ / "tmp");
        temp_ = (root_ / "tmp" / "shot.bmp").wstring();
        QImage image(100, 50, QImage::Format_RGB32);
        image.fill(QColor(10, 120, 200));
        ASSERT_TRUE(image.save(QString::fromStdWString(temp_), "BMP"));
        settings_ = GetConfigSettingMan();
        ASSERT_NE(settings_, nullptr);
        settings_->SetSnapShotType(1);
        ASSERT_TRUE(settings_->SetSnapShotPath((root_ / "snaps").wstring()));
    }
    void TearDown() override {
        // The hooks are set through free functions and outlive a test unless they are emptied, and
        // the modal hook holds a reference to a dialog on the test's stack.
        zui::SetPickerHook({});
        zui::SetModalHook({});
        MainWindowFixture::TearDown();
    }
    // Runs the dialog modally; `look` runs once it is up and must end it.
    INT_PTR Run(CDlgSnapshot& dialog, const std::function<void()>& look) {
        // The zero timer puts `look` off until the dialog's own message loop runs. Called
        // directly, it would run inside the hook, before the dialog is fully up. Other modal
        // windows are left alone.
        zui::SetModalHook([&dialog, look](CDialog* modal) {
            if (modal == &dialog)
                QTimer::singleShot(0, look);
        });
        return dialog.DoModal();
    }
    void AnswerPicker(const std::string& wanted, const fs::path& file) {
        zui::SetPickerHook(
            [wanted, file](const std::string& kind, const std::wstring&, std::wstring* chosen) {
                *chosen = file.wstring();
                // Only the expected kind of picker is answered with success, so a dialog that asks
                // for the wrong kind gets a refusal and the test's file checks fail.
                return kind == wanted;
            });
    }
    static std::string Head(const fs::path& file, size_t count) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes(count, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(count));
        // A missing or too short file gives an empty string, so it cannot pass for one with the
        // right first bytes.
        return in ? bytes : std::string();
    }
    void Press(CDlgSnapshot& dialog, int id) {
        // SendMessage returns after the command was handled, so a test can check the outcome on
        // the next line.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }

    std::wstring temp_;
    IConfigSettingMan* settings_ = nullptr;
};

// The title holds slashes and dots: the slashes are dropped and the dots kept, so "Gate/../Cam 1"
// becomes "Gate..Cam 1" and the file stays directly in the snapshot folder.
TEST_F(SnapshotTest, TypeZeroSavesIntoTheSnapshotFolderAndClosesAfterASecond) {
    // The virtual clock is in place before the dialog is made, so the closing delay runs on it and
    // not on real time.
    zplat::VirtualClock clock(5000);
    settings_->SetSnapShotType(0);
    CDlgSnapshot dialog(temp_, L"Gate/../Cam 1-20261214", FALSE, nullptr);
    const fs::path saved = root_ / "snaps" / "Gate..Cam 1-20261214.bmp";
    bool lookedAt = false;
    EXPECT_EQ(Run(dialog,
                  [&] {
                      lookedAt = true;
                      EXPECT_FALSE(dialog.GetDlgItem(2687)->IsWindowEnabled());
                      EXPECT_FALSE(dialog.GetDlgItem(2692)->IsWindowEnabled());
                      EXPECT_EQ(Head(saved, 2), "BM");
                      EXPECT_FALSE(fs::exists(temp_));
                      clock.Advance(999);
                      // The condition never comes true, so messages are pumped for the whole wait
                      // and a dialog that closes too early, after 999 of the 1000 milliseconds,
                      // would be caught.
                      PumpUntil([] { return false; }, 5);
                      EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
                      // The last millisecond ends the delay. `look` does not close the dialog
                      // here; it has to close by itself, or DoModal would not return.
                      clock.Advance(1);
                  }),
              IDCANCEL);
    // Without this check the test could pass although the hook never ran and nothing inside it was
    // verified.
    EXPECT_TRUE(lookedAt);
    EXPECT_EQ(fs::directory_iterator(root_ / "snaps")->path(), saved);  // nothing else, no part file
}

// A .jpg or .jpeg ending in either case keeps its name and gives a JPEG, which begins with FF D8.
// The .png name gets .bmp added and the content is a bitmap.
TEST_F(SnapshotTest, SavedExtensionChoosesTheFormat) {
    const struct {
        const char* chosen;
        const char* written;
        std::string head;
    } cases[] = {{"out.png", "out.png.bmp", "BM"},
                 {"out.JPG", "out.JPG", "\xFF\xD8"},
                 {"b.jpeg", "b.jpeg", "\xFF\xD8"}};
    for (const auto& c : cases) {
        // The picture is made anew for each row because a successful save removes the temporary
        // file.
        QImage image(100, 50, QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(QString::fromStdWString(temp_), "BMP"));
        AnswerPicker("save", root_ / c.chosen);
        CDlgSnapshot dialog(temp_, L"Cam", FALSE, nullptr);
        Run(dialog, [&] {
            Press(dialog, 2687);
            EXPECT_FALSE(dialog.GetDlgItem(2687)->IsWindowEnabled()) << c.chosen;
            EXPECT_TRUE(dialog.GetTempPath().empty());
            dialog.OnCancel();
        });
        EXPECT_EQ(Head(root_ / c.written, 2), c.head) << c.chosen;
        EXPECT_TRUE(windows_.boxes.empty()) << c.chosen;
        EXPECT_FALSE(fs::exists(temp_)) << c.chosen;
    }
}

// The 100 x 50 picture is shown at 200 x 100, the least width with the ratio kept. The inner block
// destroys the dialog before the file is looked for, so deletion at closing and deletion in the
// destructor both count.
TEST_F(SnapshotTest, ClosingUnsavedDeletesThePictureAndTheAreaFollowsIt) {
    {
        CDlgSnapshot dialog(temp_, L"Cam", TRUE, nullptr);
        Run(dialog, [&] {
            CRect area;
            dialog.GetDlgItem(2689)->GetWindowRect(&area);
            EXPECT_EQ(area.Width(), 200);
            EXPECT_EQ(area.Height(), 100);
            EXPECT_TRUE(fs::exists(temp_));
            Press(dialog, 2510);
        });
    }
    EXPECT_FALSE(fs::exists(temp_));

    // A picture that does not load closes the dialog at once.
    std::ofstream(root_ / "tmp" / "bad.bmp") << "not a picture";
    CDlgSnapshot bad((root_ / "tmp" / "bad.bmp").wstring(), L"Cam", FALSE, nullptr);
    // The hook left by Run still refers to the dialog that went out of scope above. With no hook
    // to end it, this second dialog must close by itself for DoModal to return.
    zui::SetModalHook({});
    EXPECT_EQ(bad.DoModal(), IDCANCEL);
}

TEST_F(SnapshotTest, AFailedSaveKeepsTargetAndPictureAndTheButton) {
    // The target is a folder: nothing can replace it.
    fs::create_directories(root_ / "taken.bmp");
    // A file inside makes the folder non-empty, and its content proves later that the failed save
    // did not touch it.
    std::ofstream(root_ / "taken.bmp" / "inside") << "kept";
    AnswerPicker("save", root_ / "taken.bmp");
    CDlgSnapshot dialog(temp_, L"Cam", FALSE, nullptr);
    Run(dialog, [&] {
        Press(dialog, 2687);
        // The save button stays enabled and the temporary path stays set, so the operator can try
        // again with another name.
        EXPECT_TRUE(dialog.GetDlgItem(2687)->IsWindowEnabled());
        EXPECT_EQ(dialog.GetTempPath(), temp_);
        dialog.OnCancel();
    });
    // The operator is told where and why.
    ASSERT_EQ(windows_.boxes.size(), 1u);
    const std::wstring& told = windows_.boxes[0];
    EXPECT_NE(told.find((root_ / "taken.bmp").wstring()), std::wstring::npos) << told;
    EXPECT_NE(told.find(L"Is a directory"), std::wstring::npos) << told;
    EXPECT_TRUE(fs::is_directory(root_ / "taken.bmp"));
    EXPECT_EQ(Head(root_ / "taken.bmp" / "inside", 4), "kept");
    // A leftover part file would sit beside the target and begin with "taken.bmp."; the closing
    // dot keeps the folder itself from matching.
    for (const auto& entry : fs::directory_iterator(root_))
        EXPECT_EQ(entry.path().filename().string().rfind("taken.bmp.", 0),
                  std::string::npos);  // no part file
}

TEST_F(SnapshotTest, PrintingToPdfGivesOnePage) {
    const fs::path pdf = root_ / "print.pdf";
    AnswerPicker("print", pdf);
    int errors = 0;
    // Any message box during printing counts as an error. The hook refers to a local counter, so
    // it is taken out again before the test ends.
    zui::SetMessageBoxHook([&errors](const std::wstring&, const std::wstring&, UINT) {
        ++errors;
        return IDOK;
    });
    CDlgSnapshot dialog(temp_, L"Cam", FALSE, nullptr);
    Run(dialog, [&] {
        Press(dialog, 2692);
        dialog.OnCancel();
    });
    zui::SetMessageBoxHook({});
    EXPECT_EQ(errors, 0);
    QFile file(QString::fromStdWString(pdf.wstring()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // "/Type /Page" is also found inside "/Type /Pages", so the page tree nodes are subtracted:
    // with one page and one node, 2 - 1 = 1.
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 1);
}

}  // namespace
