// The control's setting dialogs and snapshot preview over scripted settings: what OK stores and in
// which order, refusals, protected folders, the save-type pair, browsing, closing, the picture
// button's frames, the picture slider, and the preview's size, saving and closing by itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/ui/gdi.h"
#include "plovix/AtlBitmapSlider.h"
#include "plovix/DlgSetting.h"
#include "plovix/DlgSnapshot.h"
#include "plovix/LanguageMan.h"
#include "plovix/RegisterMan.h"

namespace plovix {
namespace {

namespace fs = std::filesystem;
using Id = CDlgSettingBase;

// Settings that record what the dialogs store.
class ScriptedSettings final : public IRegisterMan {
public:
    bool CanSetRecordPath() override { return changeable; }
    // The call is logged before the refusal is decided, so a refused attempt shows up in calls
    // too. The refusal cases depend on that to see which step stopped the dialog.
    bool SetRecordPath(LPCWSTR path) override {
        calls.push_back("record " + zplat::WideToUtf8(path));
        // A refusal leaves the old folder in place, so GetRecordPath answers as it did before the
        // call.
        record = refuseRecord ? record : path;
        return !refuseRecord;
    }
    std::wstring GetRecordPath() override { return record; }
    bool CanSetSnapshotPath() override { return changeable; }
    bool SetSnapshotPath(LPCWSTR path) override {
        calls.push_back("snapshot " + zplat::WideToUtf8(path));
        snapshot = refuseSnapshot ? snapshot : path;
        return !refuseSnapshot;
    }
    std::wstring GetSnapshotPath() override { return snapshot; }
    std::wstring GetTempFolder() override { return L"/tmp"; }
    // Unlike the folder setters this one cannot refuse, so a logged type is also the stored type.
    bool SetSnapshotType(int value) override {
        calls.push_back("type " + std::to_string(value));
        type = value;
        return true;
    }
    int GetSnapshotType() override { return type; }

    // One flag answers for both folders, so a test protects the two together.
    bool changeable = true;
    bool refuseRecord = false;
    bool refuseSnapshot = false;
    std::wstring record = L"/old/record";
    std::wstring snapshot = L"/old/snapshot";
    // The dialogs read 2 as the manual choice and 1 as the automatic one. Starting at 2 makes a
    // press on the automatic button a visible change.
    int type = 2;
    std::vector<std::string> calls;
};

// Fixture that plays the user. Message boxes are recorded and answered at once, and Run acts on a
// modal dialog from inside its own loop. The hooks live outside the fixture, so they have to be
// taken down with it.
class DialogTest : public testing::Test {
protected:
    void SetUp() override {
        // The expected texts are looked up through the same language object, so fixing the
        // language here keeps a test independent of what ran before it.
        GetLanguageMan()->SetLanguage(1033);
        zui::SetMessageBoxHook([this](const std::wstring& text, const std::wstring& caption, UINT) {
            // Stored as "caption: text", the form Message builds, so that the two can be compared
            // as whole strings.
            messages_.push_back(zplat::WideToUtf8(caption + L": " + text));
            return IDOK;
        });
    }
    void TearDown() override {
        // The hooks capture the fixture, the dialog or locals of a test by reference. Left in
        // place they would point at dead objects once the test is over.
        zui::SetModalHook({});
        zui::SetMessageBoxHook({});
        zui::SetPickerHook({});
    }
    // Runs the dialog modally; `look` runs once it is up and must end it.
    static INT_PTR Run(CDialog& dialog, const std::function<void()>& look) {
        zui::SetModalHook([&dialog, look](CDialog* modal) {
            // Another dialog that goes modal meanwhile must not start the look, which is meant for
            // this one alone.
            if (modal == &dialog) {
                // The zero timer puts the look off until events are served, which happens inside
                // the modal loop. Called directly from the hook, it would run before that loop
                // could be ended.
                QTimer::singleShot(0, look);
            }
        });
        return dialog.DoModal();
    }
    // Clicks a button as the user would; a disabled or missing one fails the test.
    static void Press(CDialog& dialog, int id) {
        // The ASSERT checks return from Press alone. The lambda that called it carries on with its
        // next line, so a failed press can bring further failures after it.
        CWnd* button = dialog.GetDlgItem(id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->IsWindowEnabled()) << id;
        ::SendMessageW(button->m_hWnd, BM_CLICK, 0, 0);
    }
    // Builds the line the message box hook records for a title and a text, both given as text ids.
    static std::string Message(uint32_t title, uint32_t text) {
        return zplat::WideToUtf8(GetLanguageMan()->GetText(title) + L": " + GetLanguageMan()->GetText(text));
    }
    static CRect Placed(CDialog& dialog, int id) {
        CRect r;
        // GetWindowRect answers in screen coordinates. Turning them into client coordinates makes
        // the result independent of where the dialog was put on the screen.
        dialog.GetDlgItem(id)->GetWindowRect(&r);
        dialog.ScreenToClient(&r);
        return r;
    }

    ScriptedSettings settings_;
    std::vector<std::string> messages_;
};

TEST_F(DialogTest, RecordSettingStoresTheTypedFolderAndPlacesItsControls) {
    CDlgRecordSetting dialog(settings_);
    // Run returns what DoModal returned, so the value compared after the lambda is the id the
    // dialog ended with.
    EXPECT_EQ(Run(dialog,
                  [&] {
                      CRect client;
                      dialog.GetClientRect(&client);
                      EXPECT_EQ(client.Size(), CSize(320, 215));  // the background picture's size
                      // OK and Cancel are both 76 x 24 on the same line: 145 - 69 = 251 - 175 = 76
                      // and 203 - 179 = 24.
                      EXPECT_EQ(Placed(dialog, Id::kIdOk), CRect(69, 179, 145, 203));
                      EXPECT_EQ(Placed(dialog, Id::kIdCancel), CRect(175, 179, 251, 203));
                      EXPECT_EQ(Placed(dialog, Id::kIdClose), CRect(297, 5, 315, 23));
                      EXPECT_EQ(Placed(dialog, Id::kIdRecordEdit), CRect(18, 105, 283, 125));
                      // Just the corner is checked here. It lies one pixel right of the edit's
                      // edge at 283 and three pixels above its top at 105.
                      EXPECT_EQ(Placed(dialog, Id::kIdBrowse).TopLeft(), CPoint(284, 102));
                      EXPECT_EQ(dialog.GetDlgItemText(Id::kIdRecordEdit), L"/old/record");
                      EXPECT_EQ(dialog.GetDlgItem(Id::kIdOk)->GetWindowText(),
                                GetLanguageMan()->GetText(IDS_OK));
                      // The browse button carries no caption, in contrast to OK, whose text comes
                      // from the language table.
                      EXPECT_EQ(dialog.GetDlgItem(Id::kIdBrowse)->GetWindowText(), L"");
                      dialog.SetDlgItemText(Id::kIdRecordEdit, L"/new/record");
                      Press(dialog, Id::kIdOk);
                  }),
              IDOK);
    // Comparing the whole list also proves that this dialog touches neither the snapshot folder
    // nor the save type.
    EXPECT_EQ(settings_.calls, std::vector<std::string>{"record /new/record"});
    EXPECT_TRUE(messages_.empty());
}

TEST_F(DialogTest, ARefusedFolderKeepsTheDialogOpenAndStoresNothingAfterIt) {
    struct Case {
        const char* name;
        // Each case builds a different dialog class, handed back through the common base. The
        // caller owns the result.
        std::function<CDlgSettingBase*(IRegisterMan&)> make;
        bool refuseRecord, refuseSnapshot;
        // The expected calls end with the refused one, because a refusal stops everything that
        // would come after it.
        std::vector<std::string> calls;
        uint32_t message;
    };
    const Case cases[] = {
        {"record",
         [](IRegisterMan& s) { return new CDlgRecordSetting(s); },
         true,
         false,
         {"record /old/record"},
         IDS_RECORD_PATHERROR},
        {"snapshot",
         [](IRegisterMan& s) { return new CDlgSnapshotSetting(s); },
         false,
         true,
         {"snapshot /old/snapshot"},
         IDS_SNAPSHOT_PATHERROR},
        {"both, snapshot refused",
         [](IRegisterMan& s) { return new CDlgActiveXSetting(s); },
         true,
         true,
         {"snapshot /old/snapshot"},
         IDS_SNAPSHOT_PATHERROR},
        // The save type stays stored when the record folder is refused after it.
        {"both, record refused",
         [](IRegisterMan& s) { return new CDlgActiveXSetting(s); },
         true,
         false,
         {"snapshot /old/snapshot", "type 2", "record /old/record"},
         IDS_RECORD_PATHERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are made anew for each case because calls only grows. The messages belong to
        // the fixture and are cleared by hand for the same reason.
        ScriptedSettings settings;
        settings.refuseRecord = c.refuseRecord;
        settings.refuseSnapshot = c.refuseSnapshot;
        messages_.clear();
        std::unique_ptr<CDlgSettingBase> dialog(c.make(settings));
        EXPECT_EQ(Run(*dialog,
                      [&] {
                          Press(*dialog, Id::kIdOk);
                          EXPECT_TRUE(dialog->IsWindowVisible());
                          // A refused OK leaves the dialog running, so the look has to end it.
                          // Getting IDCANCEL back shows that OK did not end it first.
                          Press(*dialog, Id::kIdCancel);
                      }),
                  IDCANCEL);
        // With both folders refused the record folder is not even tried. The order is snapshot
        // folder, save type, record folder, and the first refusal ends it.
        EXPECT_EQ(settings.calls, c.calls);
        // Exactly one message per refused OK, and Cancel adds none.
        EXPECT_EQ(messages_, std::vector<std::string>{Message(IDS_ERROR, c.message)});
    }
}

TEST_F(DialogTest, ProtectedFoldersAreDisabledAndOkStoresOnlyTheSaveType) {
    // Set before the dialog is built, so the folders are protected from its first moment.
    settings_.changeable = false;
    CDlgActiveXSetting dialog(settings_);
    EXPECT_EQ(Run(dialog,
                  [&] {
                      for (int id : {Id::kIdRecordEdit, Id::kIdSnapshotEdit, Id::kIdBrowseRecord,
                                     Id::kIdBrowseSnapshot}) {
                          EXPECT_FALSE(dialog.GetDlgItem(id)->IsWindowEnabled()) << id;
                      }
                      // Protection bars changing the folder, not looking at it, so the view button
                      // stays usable.
                      EXPECT_TRUE(dialog.GetDlgItem(Id::kIdViewRecord)->IsWindowEnabled());
                      // Moves the type from 2 to 1, so the stored value must come from the choice
                      // and not from the old setting.
                      Press(dialog, Id::kIdAutomatic);
                      Press(dialog, Id::kIdOk);
                  }),
              IDOK);
    // The folder setters are not called at all for protected folders, not even with the unchanged
    // text.
    EXPECT_EQ(settings_.calls, std::vector<std::string>{"type 1"});
}

TEST_F(DialogTest, TheChoiceButtonsActAsARadioPair) {
    CDlgSnapshotSetting dialog(settings_);
    EXPECT_EQ(Run(dialog,
                  [&] {
                      EXPECT_EQ(dialog.GetSnapshotType(), 2);
                      Press(dialog, Id::kIdManual);  // the selected one: nothing changes
                      EXPECT_EQ(dialog.GetSnapshotType(), 2);
                      Press(dialog, Id::kIdAutomatic);
                      EXPECT_EQ(dialog.GetSnapshotType(), 1);
                      // A second press on the selected button must not switch it back, as a plain
                      // toggle would.
                      Press(dialog, Id::kIdAutomatic);
                      EXPECT_EQ(dialog.GetSnapshotType(), 1);
                      Press(dialog, Id::kIdOk);
                  }),
              IDOK);
    // The folder goes first and the type second, the same order the combined dialog keeps.
    EXPECT_EQ(settings_.calls, (std::vector<std::string>{"snapshot /old/snapshot", "type 1"}));
}

TEST_F(DialogTest, CloseAndCancelEndWithTheirOwnIdsAndStoreNothing) {
    // Both rounds share settings_, so the check after the loop covers the two ways out together.
    for (int id : {Id::kIdClose, Id::kIdCancel}) {
        CDlgActiveXSetting dialog(settings_);
        EXPECT_EQ(Run(dialog,
                      [&] {
                          // Changing the choice first gives the dialog something to lose. Without
                          // it, an empty call list would prove little.
                          Press(dialog, Id::kIdAutomatic);
                          Press(dialog, id);
                      }),
                  id);
    }
    EXPECT_TRUE(settings_.calls.empty());
}

TEST_F(DialogTest, BrowseStartsAtTheFolderAndReplacesItWithTheChosenOne) {
    // The temporary directory exists on the machine, so the picked folder is a real one.
    const std::wstring chosen = zplat::Utf8ToWide(fs::temp_directory_path().string());
    std::wstring started;
    zui::SetPickerHook([&](const std::string& kind, const std::wstring& initial, std::wstring* answer) {
        started = initial;
        *answer = chosen;
        // The answer is filled in either way, but a request for anything other than a folder gets
        // false.
        return kind == "folder";
    });
    CDlgActiveXSetting dialog(settings_);
    EXPECT_EQ(Run(dialog,
                  [&] {
                      Press(dialog, Id::kIdBrowseRecord);
                      EXPECT_EQ(dialog.GetDlgItemText(Id::kIdRecordEdit), chosen);
                      Press(dialog, Id::kIdOk);
                  }),
              IDOK);
    // The picker is opened at the text of the edit, here still the stored folder.
    EXPECT_EQ(started, L"/old/record");
    // The combined dialog stores the record folder last, after the snapshot folder and the type,
    // so back() is the entry to look at.
    EXPECT_EQ(settings_.calls.back(), "record " + zplat::WideToUtf8(chosen));
}

TEST_F(DialogTest, APictureButtonDrawsTheFrameOfItsState) {
    // Three 10 x 10 frames: normal red, hover green, pressed blue.
    QImage strip(30, 10, QImage::Format_RGB32);
    QPainter painter(&strip);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int frame = 0; frame < 3; ++frame) {
        // Frame n covers x from n * 10 to n * 10 + 9, so the blue pressed frame starts at x = 20.
        painter.fillRect(QRect(frame * 10, 0, 10, 10), colours[frame]);
    }
    // Painting has to be finished before the picture is read, and the painter must let go of it
    // first.
    painter.end();
    // The process id in the name keeps test runs at the same time from overwriting each other's
    // picture.
    const fs::path shot =
        fs::temp_directory_path() / ("plovix_button_" + std::to_string(::getpid()) + ".png");
    CDlgRecordSetting dialog(settings_);
    EXPECT_EQ(Run(dialog,
                  [&] {
                      auto* button = dynamic_cast<CAtlBitmapButton*>(dialog.GetDlgItem(Id::kIdClose));
                      ASSERT_NE(button, nullptr);
                      // The strip is 30 wide and holds 3 frames, which gives the button width of
                      // 10 checked next.
                      button->SetBitmap(zui::CreateBitmapFromImage(strip), 3);
                      EXPECT_EQ(button->Width(), 10);
                      // Saves what the button shows now and reads one pixel back from inside the
                      // frame. PNG keeps colours exactly, so they can be compared for equality.
                      // Each call writes over the last picture.
                      const auto middle = [&] {
                          EXPECT_TRUE(zui::SaveWindowPng(button->m_hWnd, zplat::Utf8ToWide(shot.string())));
                          return QImage(QString::fromStdString(shot.string())).pixelColor(5, 5);
                      };
                      EXPECT_EQ(middle(), colours[0]);
                      // The message is sent straight to the button with a point inside it, so no
                      // real pointer is needed.
                      button->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
                      EXPECT_TRUE(button->IsHovering());
                      EXPECT_EQ(middle(), colours[1]);
                      // The mouse has not left the button, so this also shows that the pressed
                      // frame wins over the hover frame.
                      button->SetState(TRUE);
                      EXPECT_EQ(middle(), colours[2]);
                      Press(dialog, Id::kIdCancel);
                  }),
              IDCANCEL);
    fs::remove(shot);
}

TEST(PictureSlider, PaintsThePicturesItHasOrPlainColoursAndOwnsOnlyTheThumb) {
    // A background whose every pixel tells where it lies, so the part under the slider is checked.
    QImage backdrop(200, 60, QImage::Format_RGB32);
    for (int y = 0; y < backdrop.height(); ++y) {
        for (int x = 0; x < backdrop.width(); ++x) {
            // Red holds x and green holds y. Both stay below 256 because the picture is 200 x 60,
            // so no two pixels share a colour.
            backdrop.setPixel(x, y, qRgb(x, y, 0));
        }
    }
    QImage blue(4, 4, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    CWnd host;
    // The host is as large as the backdrop, so a point in the host is the same point in the
    // picture.
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, nullptr, 0));
    const HBITMAP background = zui::CreateBitmapFromImage(backdrop);
    const HBITMAP replaced = zui::CreateBitmapFromImage(blue);
    // Declared outside the loop so that the handle can still be asked about after its slider is
    // gone.
    HBITMAP thumb = nullptr;
    BITMAP info{};
    for (const bool pictures : {true, false}) {
        // The slider lives for one round. Its end at the closing brace is what deletes the thumb,
        // and the check after the loop relies on it.
        CAtlBitmapSlider slider;
        ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_NOTICKS, CRect(20, 10, 120, 31), &host, 7));
        slider.SetRange(0, 10);
        // Position 0 keeps the thumb at the start of the slider, away from the two points sampled
        // below at x = 60 and x = 90.
        slider.SetPos(0);
        if (pictures) {
            slider.SetBackground(background);
            slider.SetThumb(replaced);
            // Made while the slider still holds the first thumb, so the two handles cannot be
            // equal and the check on the old one means something.
            thumb = zui::CreateBitmapFromImage(blue);
            slider.SetThumb(thumb);
            // GetObjectW returns 0 for a handle that no longer names an object, which makes it a
            // test for deletion.
            EXPECT_EQ(GetObjectW(replaced, sizeof(info), &info), 0);  // a new thumb deletes the old one
        }
        CRect area;
        slider.GetThumbRect(&area);
        // Grabbing paints the slider into a picture of its own, so coordinates in it count from
        // the slider's corner.
        const QImage image = slider.GetWidget()->grab().toImage();
        const QPoint inThumb(area.CenterPoint().x, area.CenterPoint().y);
        // Without pictures the thumb is plain yellow and the rest plain cyan.
        EXPECT_EQ(image.pixel(inThumb), pictures ? qRgb(0, 0, 255) : qRgb(255, 255, 0)) << pictures;
        for (const QPoint away : {QPoint(90, 3), QPoint(60, 17)}) {
            // The slider sits at (20, 10) in its host. Its point (90, 3) therefore shows backdrop
            // pixel (110, 13), whose colour is (110, 13, 0).
            EXPECT_EQ(image.pixel(away), pictures ? backdrop.pixel(away + QPoint(20, 10)) : qRgb(0, 255, 255))
                << pictures << " " << away.x() << "," << away.y();
        }
    }
    // The thumb went with its slider; the background is the parent's to delete.
    EXPECT_EQ(GetObjectW(thumb, sizeof(info), &info), 0);
    // Has to come before the DeleteObject below, which would make the handle invalid as well.
    EXPECT_NE(GetObjectW(background, sizeof(info), &info), 0);
    DeleteObject(background);
}

TEST(SnapshotPreviewSize, GrowsA200By150BoxToTheSpaceAndFitsThePicture) {
    struct Case {
        SIZE picture, space, expected;
    };
    // Fractions are dropped. A space 381 wide gives a box 381 * 3 / 4 = 285 high, 352 x 288 at
    // that height is 352 * 285 / 288 = 348 wide, and 1000 x 500 at width 381 is 190 high. The
    // bounds come before the shape: 100 x 200 at width 200 would need 400 but stops at 285, and
    // the least box stays 200 x 150 for a 2:1 picture.
    const Case cases[] = {
        {{100, 50}, {381, 317}, {300, 150}},     // small and wide: 150 high
        {{100, 200}, {381, 317}, {200, 285}},    // small and tall: 200 wide, at most the box height
        {{300, 200}, {381, 317}, {300, 200}},    // fits the 381 x 285 box: its own size
        {{352, 288}, {381, 317}, {348, 285}},    // taller than the box: the box height
        {{1000, 500}, {381, 317}, {381, 190}},   // wider than the box: the box width
        {{1000, 500}, {1000, 300}, {400, 200}},  // a low space: the box is 4/3 of its height wide
        {{1000, 500}, {150, 400}, {200, 150}},   // a narrow space: the least box
        {{1000, 500}, {-5, -5}, {200, 150}},     // no space: the least box
    };
    for (const Case& c : cases) {
        const SIZE size = SnapshotPreviewSize(c.picture, c.space);
        EXPECT_EQ(size.cx, c.expected.cx) << c.picture.cx << "x" << c.picture.cy << " in " << c.space.cx;
        EXPECT_EQ(size.cy, c.expected.cy) << c.picture.cx << "x" << c.picture.cy << " in " << c.space.cx;
    }
}

// Adds a folder of its own holding one 100 x 50 snapshot. The snapshot folder named in the
// settings is not created, so a test can see whether the dialog makes it.
class SnapshotDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        root_ = fs::temp_directory_path() / ("plovix_snapshot_dialog_" + std::to_string(::getpid()));
        // Process ids come round again, so a folder left by an earlier run may carry the same
        // name.
        fs::remove_all(root_);
        fs::create_directories(root_);
        // A snapshot file as the control writes it: a BMP without extension.
        picture_ = root_ / "Camera 1_20261214050000123";
        QImage image(100, 50, QImage::Format_RGB32);
        image.fill(QColor(10, 120, 200));
        // The format is named because the file name has no extension from which Qt could choose
        // one.
        ASSERT_TRUE(image.save(QString::fromStdString(picture_.string()), "BMP"));
        settings_.snapshot = zplat::Utf8ToWide((root_ / "snaps").string());
    }
    void TearDown() override {
        fs::remove_all(root_);
        DialogTest::TearDown();
    }
    // Serves posted messages and Qt's events a few times.
    static void Pump() {
        // Handling one event may post another, so a single round might stop too early. Ten rounds
        // of about 5 ms each keep it short.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    fs::path root_;
    fs::path picture_;
};

TEST_F(SnapshotDialogTest, AutomaticSavesIntoTheSnapshotFolderAndClosesAfterHalfASecond) {
    // Made before the dialog, so the dialog's waiting runs on this clock and time passes only when
    // the test advances it.
    zplat::VirtualClock clock(5000);
    settings_.type = 1;
    const fs::path saved = root_ / "snaps" / "Camera 1_20261214050000123.bmp";
    // The control's own path form: the temporary folder, a backslash and the name.
    const std::wstring path = zplat::Utf8ToWide(root_.string() + "\\" + picture_.filename().string());
    // The second argument decides what becomes of the picture file. With true it is gone
    // afterwards, with false it stays, as the manual test shows.
    CDlgSnapshot dialog(path, true, settings_);
    // Guards against a dialog that ends before the look has run, which would skip every check
    // inside it.
    bool looked = false;
    EXPECT_EQ(Run(dialog,
                  [&] {
                      looked = true;
                      // The automatic save is already done when the look runs, so there is nothing
                      // left to save by hand.
                      EXPECT_FALSE(dialog.GetDlgItem(CDlgSnapshot::kIdSave)->IsWindowEnabled());
                      EXPECT_TRUE(fs::exists(saved));
                      EXPECT_FALSE(fs::exists(picture_));  // moved: the control forgets it
                      CRect client;
                      dialog.GetClientRect(&client);
                      // The 100 x 50 picture is previewed at 300 x 150. The frame adds 19 to the
                      // width and 83 to the height, which makes 319 x 233.
                      EXPECT_EQ(client.Size(), CSize(300 + 19, 150 + 83));
                      // One millisecond short of the half second. Pumping gives a timer that fires
                      // too early the chance to close the dialog here.
                      clock.Advance(499);
                      Pump();
                      EXPECT_TRUE(dialog.IsWindowVisible());
                      // Completes the 500 ms. The look presses nothing, so the IDOK must come from
                      // the dialog closing by itself.
                      clock.Advance(1);
                  }),
              IDOK);
    EXPECT_TRUE(looked);
    // The stored file keeps the picture's own width and not the 300 of the preview.
    EXPECT_EQ(QImage(QString::fromStdString(saved.string())).width(), 100);
}

TEST_F(SnapshotDialogTest, ManualSavesWhereThePickerSaysAndKeepsTheFile) {
    const fs::path chosen = root_ / "chosen.bmp";
    std::wstring started;
    zui::SetPickerHook([&](const std::string& kind, const std::wstring& initial, std::wstring* answer) {
        started = initial;
        *answer = zplat::Utf8ToWide(chosen.string());
        return kind == "save";
    });
    CDlgSnapshot dialog(zplat::Utf8ToWide(picture_.string()), false, settings_);
    EXPECT_EQ(Run(dialog,
                  [&] {
                      EXPECT_EQ(dialog.GetPreviewSize().cx, 300);
                      Press(dialog, CDlgSnapshot::kIdSave);
                      EXPECT_TRUE(fs::exists(chosen));
                      // One save is enough: the button goes dead while the dialog stays open until
                      // Exit.
                      EXPECT_FALSE(dialog.GetDlgItem(CDlgSnapshot::kIdSave)->IsWindowEnabled());
                      Press(dialog, CDlgSnapshot::kIdExit);
                  }),
              CDlgSnapshot::kIdExit);
    // The picker is offered the snapshot folder and the file's own name, with the missing
    // extension added.
    EXPECT_EQ(started, settings_.snapshot + L"\\Camera 1_20261214050000123.bmp");
    EXPECT_TRUE(fs::is_directory(root_ / "snaps"));  // made for the picker to start in
    EXPECT_TRUE(fs::exists(picture_));
}

TEST_F(SnapshotDialogTest, AnUnreadablePictureEndsAtOnceAndGoesWhenToBeDeleted) {
    // Replaces the picture from SetUp. The unnamed stream closes at the end of the statement, so
    // the text is on disk before the dialog reads it.
    std::ofstream(picture_, std::ios::trunc) << "not a picture";
    {
        CDlgSnapshot dialog(zplat::Utf8ToWide(picture_.string()), true, settings_);
        // No look is set up here, so DoModal has to return without help. The block then destroys
        // the dialog before the file is checked.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_FALSE(fs::exists(picture_));
}

}  // namespace
}  // namespace plovix
