// The message box's layout and text fitting, and the time scales of the rectangle painter.
#include <QTimer>

#include "app/core/VideoRoads.h"
#include "app/core/LangID.h"
#include "app/core/tests/NullInitializeMan.h"
#include "app/dialogs/media/ChildRectHelper.h"
#include "app/dialogs/main/DlgAbout.h"
#include "app/dialogs/main/CloseButton.h"
#include "app/dialogs/main/DlgSelLang.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"
#include "app/dialogs/media/PresetLayoutRectHelper.h"
#include "app/dialogs/main/DlgMessageBox.h"
#include "app/dialogs/main/DlgSnapshot.h"
#include <QImage>
#include "app/skin/SkinPicture.h"
#include "platform/ui/gdi.h"
#include "app/dialogs/admin/DlgControlDO.h"
#include "app/dialogs/admin/DlgIntranetTunnel.h"
#include "app/dialogs/admin/DlgLinuxTestCmd.h"
#include "app/dialogs/admin/DlgServerInfo.h"
#include "app/dialogs/admin/CameraDialogs.h"
#include "app/dialogs/main/DlgDebugInfo.h"
#include "app/core/tests/CoreFakes.h"
#include "app/text/LangText.h"
#include "app/dialogs/main/MainWindows.h"
#include "app/dialogs/media/DlgCameraDownload.h"
#include "app/dialogs/media/DlgCameraDownloadBatch.h"
#include "app/dialogs/media/DlgDigitalZoom.h"
#include "app/dialogs/media/DlgZoom.h"
#include "app/dialogs/media/DlgBCHS.h"
#include "app/dialogs/media/DlgCtlDO.h"
#include "app/skin/NVRControl.h"
#include "app/skin/NVRSkin.h"
#include "app/dialogs/main/tests/MainWindowFixture.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/text/SkinLookup.h"

namespace {

// Opens the program's dialogs without a user and checks what they show. A test installs a modal
// hook. When a dialog goes modal, the hook queues a zero-delay timer, and the timer's callback
// inspects the dialog and calls EndDialog, so that DoModal returns to the test. The hook is shared
// state, so a test empties it again before its dialog leaves scope. Other tests open no window:
// they look up layout, pictures and tips by dialog and control number, ask CMainWindows for dialog
// objects, or compute rectangles.
class DialogTest : public mainwindowtest::MainWindowFixture {
protected:
    // Runs the box modally and looks at it once it is up.
    void Inspect(CDlgMessageBox& box, const std::function<void()>& look) {
        // The hook is given the dialog that goes modal, which need not be this box, so other
        // dialogs are let through untouched.
        zui::SetModalHook([&box, look](CDialog* dialog) {
            if (dialog != &box)
                return;
            // The timer fires inside the box's own modal loop, after the hook has returned. An
            // ASSERT that fails in look leaves only look, so EndDialog still runs and DoModal does
            // not hang.
            QTimer::singleShot(0, [&box, look] {
                look();
                box.EndDialog(IDOK);
            });
        });
        EXPECT_EQ(box.DoModal(), IDOK);
        // The hook holds a reference to box, which belongs to the calling test, so it must not
        // outlive this call.
        zui::SetModalHook({});
    }
    // Gives a control's place in the parent's client coordinates, by way of the screen rectangle.
    // The id must exist in the parent, as the pointer is used unchecked.
    static CRect RectIn(CWnd* parent, int id) {
        CRect r;
        parent->GetDlgItem(id)->GetWindowRect(&r);
        parent->ScreenToClient(&r);
        return r;
    }
};

TEST_F(DialogTest, WithoutCancelOkSitsHalfwayBetweenTheTwoButtonPlaces) {
    CDlgMessageBox box(L"Short.", L"Title", FALSE, nullptr);
    Inspect(box, [&box] {
        EXPECT_FALSE(box.GetDlgItem(IDCANCEL)->IsWindowVisible());
        // Template places: OK (10, 55, 50 x 14), Cancel (65, 55, 50 x 14) in dialog units.
        const CRect ok = RectIn(&box, IDOK);
        // A horizontal dialog unit is 1.5 pixels here: OK's place starts at 10 * 3 / 2 = 15 and
        // Cancel's at 65 * 3 / 2 = 97, rounded down. Halfway is 112 / 2 = 56, and the width stays
        // 50 * 3 / 2 = 75.
        EXPECT_EQ(ok.left, (15 + 97) / 2);
        EXPECT_EQ(ok.Width(), 75);
    });
}

TEST_F(DialogTest, AOneLineTextKeepsTheTemplateSizeAndALongOneWidensTheBox) {
    CDlgMessageBox shortBox(L"OK?", L"", TRUE, nullptr);
    // Filled while the short box is open and kept after it closes, as the measure for the long box
    // below.
    CRect template_;
    Inspect(shortBox, [&] { shortBox.GetWindowRect(&template_); });
    // The template is 127 units wide, so the integer result is 381 / 2 = 190 pixels.
    EXPECT_EQ(template_.Width(), 127 * 3 / 2);

    std::wstring words;
    for (int i = 0; i < 60; ++i)
        words += L"several words ";
    // The text is 60 times 14 characters, 840 in all, far too much for one line of the template's
    // width.
    CDlgMessageBox longBox(words, L"", TRUE, nullptr);
    Inspect(longBox, [&] {
        CRect wide;
        longBox.GetWindowRect(&wide);
        EXPECT_GT(wide.Width(), template_.Width());
        // Never wider than the work area of the (offscreen) display.
        const RECT work = GetMainMonitorWorkRect();
        EXPECT_LE(wide.Width(), work.right - work.left);
        // The text area never leaves the box; the buttons moved with it.
        const CRect text = RectIn(&longBox, 2695);
        CRect client;
        longBox.GetClientRect(&client);
        EXPECT_LE(text.right, client.right);
        // Text that needs more height has to push the buttons down, or they would cover its last
        // lines.
        EXPECT_GE(RectIn(&longBox, IDOK).top, text.bottom);
    });
}

TEST_F(DialogTest, AWidenedBoxKeepsItsFrameCornersAndStretchesItsEdges) {
    std::wstring words;
    for (int i = 0; i < 40; ++i)
        words += L"several words ";
    CDlgMessageBox box(words, L"", FALSE, nullptr);
    // Pixel (x, y) of the picture: red x, green y.
    QImage image(120, 90, QImage::Format_RGB32);
    // Each pixel's colour is its own position, so a colour read back from the screenshot tells
    // which picture pixel was painted there. Both sizes are below 256, so x and y fit a colour
    // channel without wrapping.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, 0));
    HBITMAP bitmap = zui::CreateBitmapFromImage(image);
    const std::wstring file = Utf8ToWide((root_ / "box.png").string());
    CSkinPicture shot;
    CRect client;
    CRect text;
    Inspect(box, [&] {
        // The picture is set once the box is up and has its widened size. The client and text
        // rectangles are taken in the same look, so they match the screenshot.
        box.SetBackgroundBitmap(bitmap, false);
        box.GetClientRect(&client);
        text = RectIn(&box, 2695);
        ASSERT_TRUE(zui::SaveWindowPng(box.m_hWnd, file));
    });
    ASSERT_EQ(shot.LoadFile(file), 1);
    // These three checks guard the samples below. The box must be wider than the picture, or
    // nothing would be stretched, and the frame must be thick enough for a point two pixels
    // outside the text area to lie inside it.
    ASSERT_GT(client.Width(), image.width());
    ASSERT_GT(text.left, 4);
    ASSERT_GT(text.top, 4);
    // COLORREF keeps red in its lowest byte and QRgb keeps blue there, so the channels are
    // repacked before colours are compared.
    auto at = [&shot](int x, int y) {
        COLORREF c = 0;
        shot.GetPixel(x, y, &c);
        return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    const int W = client.Width();
    const int H = client.Height();
    // The frame's thickness to the right of the text area and, on the next line, below it. The
    // corners of the picture are measured with the same thickness.
    const int right = W - text.right;
    const int bottom = H - text.bottom;
    // The top left corner is copied unscaled, so a point there shows the picture pixel with the
    // same coordinates.
    EXPECT_EQ(at(text.left - 2, text.top - 2), qRgb(text.left - 2, text.top - 2, 0));
    // The bottom right corner is counted from the far edges instead. With a right frame of 10
    // pixels, the sample must show picture column 120 - 10 + 1 = 111, however wide the box has
    // become.
    EXPECT_EQ(at(W - right + 1, H - bottom + 1),
              qRgb(image.width() - right + 1, image.height() - bottom + 1, 0));
    // The top edge keeps its rows while it stretches across.
    EXPECT_NEAR(qGreen(at(W / 2, text.top - 2)), text.top - 2, 1);
    // Deleted only after the modal run that painted with it has ended.
    DeleteObject(bitmap);
}

TEST_F(DialogTest, FittingStopsForAnEmptyWorkArea) {
    std::wstring words;
    for (int i = 0; i < 80; ++i)
        words += L"word ";
    CDlgMessageBox box(words, L"", TRUE, nullptr);
    Inspect(box, [&box] {
        CRect before;
        box.GetWindowRect(&before);
        // Fits the open box a second time, now into a work area without width or height. The call
        // has to come back instead of looking for a fitting size forever, and it must not make the
        // box wider.
        box.FitText(RECT{0, 0, 0, 0});
        CRect after;
        box.GetWindowRect(&after);
        EXPECT_LE(after.Width(), before.Width());
    });
}

// A slider draws its thumb only from a picture: the skin gives every slider of the windows one.
TEST_F(DialogTest, EverySliderOfTheWindowsHasAThumbPictureInTheSkin) {
    // Each pair is a dialog and a slider in it. Control numbers are unique only within a dialog:
    // 2675 occurs in both 142 and 143, and each needs its own lookup.
    const std::pair<uint32_t, uint32_t> sliders[] = {{CDlgBCHS::kTemplate, CDlgBCHS::kSliderIds[0]},
                                                     {CDlgBCHS::kTemplate, CDlgBCHS::kSliderIds[1]},
                                                     {CDlgBCHS::kTemplate, CDlgBCHS::kSliderIds[2]},
                                                     {CDlgBCHS::kTemplate, CDlgBCHS::kSliderIds[3]},
                                                     {CDlgZoom::kTemplate, CDlgZoom::kSlider},
                                                     {CDlgCtlDO::kTemplate, 2916},
                                                     {142, 2675},
                                                     {143, 2675}};
    for (const auto& [dialog, slider] : sliders) {
        // Two lookups have to succeed: the control table gives the name of the thumb picture, and
        // the skin must hold a bitmap under that name. The numbers are printed because the loop
        // would otherwise hide which slider failed.
        const std::wstring thumb = zelk::GetNVRControl()->GetSecondPictureName(dialog, slider);
        EXPECT_NE(zelk::GetNVRSkin()->GetBitmap(thumb), nullptr) << dialog << " " << slider;
    }
}

// The quit box (147) and the snapshot preview (148) carry their caption and the close cross.
TEST_F(DialogTest, TheMessageBoxAndTheSnapshotPreviewHaveATitleAndACloseSymbol) {
    for (const uint32_t dialog : {147u, 148u}) {
        // The caption needs a layout rectangle with an area; for the cross, a picture name that
        // leads to a bitmap is what counts.
        EXPECT_FALSE(CRect(GetControlRect(dialog, 1001)).IsRectEmpty()) << dialog;
        const std::wstring cross = zelk::GetNVRControl()->GetPictureName(dialog, 2510);
        EXPECT_NE(zelk::GetNVRSkin()->GetBitmap(cross), nullptr) << dialog;
    }
}

// The picture buttons of the bottom bars (141 to 143) and the PTZ page (146), and the tabs above
// the pages (135), say what they do.
TEST_F(DialogTest, PictureButtonsAndTabsHaveTheirTips) {
    struct Case {
        uint32_t dialog, control;
        const wchar_t* key;
    };
    // The same control number comes back in several dialogs, such as 2667 in 141, 142 and 143, so
    // a tip is looked up by both numbers. A new picture button on these pages needs its own row
    // here to be covered.
    const Case cases[] = {
        {141, 2649, L"IDS_SNAP"},
        {141, 2755, L"IDS_SNAPMULTI"},
        {141, 2598, L"IDS_PAGEUP"},
        {141, 2599, L"IDS_PAGEDOWN"},
        {141, 2870, L"IDS_TITLE_CAMERASEARCH"},
        {141, 2667, L"IDS_ALLSTOP"},
        {142, 2667, L"IDS_ALLSTOP"},
        {143, 2667, L"IDS_ALLSTOP"},
        {142, 2649, L"IDS_SNAP"},
        {142, 2755, L"IDS_SNAPMULTI"},
        {143, 2649, L"IDS_SNAP"},
        {143, 2755, L"IDS_SNAPMULTI"},
        {146, 2603, L"IDS_LEFTUP"},
        {146, 2604, L"IDS_UP"},
        {146, 2605, L"IDS_RIGHTUP"},
        {146, 2608, L"IDS_LEFT"},
        {146, 2611, L"IDS_RIGHT"},
        {146, 2614, L"IDS_LEFTDOWN"},
        {146, 2615, L"IDS_DOWN"},
        {146, 2616, L"IDS_RIGHTDOWN"},
        {146, 2610, L"IDS_ZOOMIN"},
        {146, 2609, L"IDS_ZOOMOUT"},
        {146, 2619, L"IDS_NEAR"},
        {146, 2620, L"IDS_FAR"},
        {146, 2622, L"IDS_WIDE"},
        {146, 2623, L"IDS_NARROW"},
        {146, 2834, L"IDS_TITLE_PRESETSETTING"},
        {146, 2824, L"IDS_TITLE_PRESETSCHEDULE"},
        {146, 2621, L"IDS_STARTSCAN"},
        {146, 2624, L"IDS_STOPSCAN"},
        {135, 2643, L"IDS_PTZ"},
        {135, 2644, L"IDS_QUALITY"},
        {135, 2645, L"IDS_BCHS"},
    };
    for (const Case& c : cases) {
        const std::wstring tip = GetControlTipText(c.dialog, c.control);
        // Checked apart from the comparison, because an empty tip would equal an empty language
        // text and pass. Comparing with GetLangText keeps the test independent of the loaded
        // language.
        EXPECT_FALSE(tip.empty()) << c.dialog << " " << c.control;
        EXPECT_EQ(tip, GetLangText(c.key)) << c.dialog << " " << c.control;
    }
}

// A combo box's layout height is its selection field's: the port list on the system page stays on
// its row.
TEST_F(DialogTest, ThePortListOnTheSystemPageIsOneRowHigh) {
    const CRect ports(GetControlRect(183, 2879));
    EXPECT_FALSE(ports.IsRectEmpty());
    // The limit is the height of another control on the same page, not a pixel count, so it
    // follows the scale of the layout.
    EXPECT_LE(ports.Height(), CRect(GetControlRect(183, 2873)).Height());
}

TEST_F(DialogTest, HourScaleLabelsEveryTenPixelsOver240) {
    CChildRectHelper helper;
    // A strip without width has no room for a scale and must add no items, not even a label for 0.
    helper.AddHourScale(RECT{0, 0, 0, 10}, 0);
    EXPECT_TRUE(helper.Items().empty());
    helper.AddHourScale(RECT{100, 50, 340, 60}, RGB(1, 2, 3));
    // Both ends are labelled, 0 and 24, which makes 25 labels for 24 hours.
    ASSERT_EQ(helper.Items().size(), 25u);
    for (int v = 0; v <= 24; ++v) {
        const CChildRectHelper::Item& item = helper.Items()[v];
        EXPECT_EQ(item.kind, 1);
        // The strip is 240 pixels wide, so an hour takes 10, and a label is 14 pixels wide,
        // centred on its mark. Hour 3 has its mark at 130 and its label from 123 to 137.
        EXPECT_EQ(item.rect.left, 100 + v * 10 - 7);
        EXPECT_EQ(item.rect.right, 100 + v * 10 + 7);
        // The labels stand above the strip: they end at its top, 50, and are 15 pixels high.
        EXPECT_EQ(item.rect.top, 35);
        EXPECT_EQ(item.rect.bottom, 50);
        EXPECT_EQ(item.text, std::to_wstring(v));
        EXPECT_EQ(item.format, static_cast<UINT>(DT_CENTER | DT_NOPREFIX));
        EXPECT_EQ(item.font, GetSkinFont(zelk::role::Small_Text));
    }
    // Items add up over calls, so the hour labels must go before the minute labels can be counted
    // and indexed from 0.
    helper.Clear();
    helper.AddMinuteScale(RECT{0, 20, 600, 30}, 0);
    // Thirteen labels from 0 to 60 are five minutes apart. At 600 / 60 = 10 pixels a minute, label
    // 1 is centred on 50.
    ASSERT_EQ(helper.Items().size(), 13u);
    EXPECT_EQ(helper.Items()[12].text, L"60");
    EXPECT_EQ(helper.Items()[1].rect.left, 50 - 7);
}

}  // namespace

namespace {

// The parameter is the current language id and the id of the row that has to be selected for it.
class LanguageTest : public DialogTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(LanguageTest, TheStoredOrCurrentLanguageIsSelectedByIdThenByItsPrimaryPart) {
    // A stored choice would take precedence over the current language set below, and the expected
    // selection would no longer follow from the parameter.
    if (ReadLangIDFile() != 0)
        GTEST_SKIP() << "a language choice is stored";
    const auto [current, selected] = GetParam();
    int saved = 0;
    // The callback gets the ids by reference, which is used here to read the current one and
    // replace it. It is put back the same way after the dialog has closed.
    CorrectLanguageIDs([&](int& id, int&) {
        saved = id;
        id = current;
    });
    CDlgSelLang dialog(nullptr);
    // A structured binding cannot be captured by its plain name in C++17, so selected is copied
    // into a capture of its own, which the inner lambda can then take.
    zui::SetModalHook([&dialog, selected = selected](CDialog* modal) {
        if (modal != &dialog)
            return;
        QTimer::singleShot(0, [&dialog, selected] {
            ASSERT_EQ(dialog.GetLanguageCount(), 9);
            const int expectedOrder[] = {2052, 4, 9, 12, 13, 17, 18, 10, 42};
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(dialog.GetLanguageId(i), expectedOrder[i]);
            // Each row is as high as its picture with the margins: the whole name shows.
            auto* list = dynamic_cast<CZkPicComboBox*>(dialog.GetDlgItem(2926));
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < 9; ++i) {
                SIZE picture{};
                ASSERT_TRUE(list->GetPictureSize(i, &picture));
                // The 4 extra pixels are the margins above and below the picture. A row of fixed
                // height would cut off the taller pictures.
                EXPECT_GE(list->GetItemHeight(i), picture.cy + 4) << i;
            }
            // The index is used to fetch an id on the next line, so a missing selection has to be
            // caught first.
            ASSERT_GE(dialog.GetSelectedIndex(), 0);
            EXPECT_EQ(dialog.GetLanguageId(dialog.GetSelectedIndex()), selected);
            // Leaving by Cancel must not store a choice, which the last check of the test
            // confirms.
            dialog.EndDialog(IDCANCEL);
        });
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    zui::SetModalHook({});
    CorrectLanguageIDs([saved](int& id, int&) { id = saved; });
    EXPECT_EQ(ReadLangIDFile(), 0);
}

// Its caption names the dialog in its title strip, and the prompt says when the choice applies.
TEST_F(DialogTest, TheLanguageDialogHasACaptionAndSaysTheChoiceAppliesAtTheNextStart) {
    CDlgSelLang dialog(nullptr);
    // Uses its own hook, as Inspect ends a dialog with IDOK and this one is to be left by Cancel.
    zui::SetModalHook([&dialog](CDialog* modal) {
        if (modal != &dialog)
            return;
        QTimer::singleShot(0, [&dialog] {
            EXPECT_EQ(dialog.GetTitle(), GetLangText(L"IDS_SELLANG"));
            const CRect title = dialog.GetTitleRect();
            EXPECT_FALSE(title.IsRectEmpty());
            // The title strip must stop before the close button, or a long caption would run
            // underneath it.
            EXPECT_LT(title.right, RectIn(&dialog, kCloseButtonId).left);
            auto* prompt = dynamic_cast<CZkStaticText*>(dialog.GetDlgItem(2927));
            ASSERT_NE(prompt, nullptr);
            EXPECT_EQ(prompt->GetText(), GetLangText(L"IDS_REBOOTVALID"));
            dialog.EndDialog(IDCANCEL);
        });
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    zui::SetModalHook({});
}

// The primary part is the low 10 bits of an id. 1033 and 1036 have no row of their own and fall
// back to 9 and 12. 2052 has a row and must take it, although its primary part, 4, is listed too.
INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest,
                         ::testing::Values(std::make_pair(1033, 9), std::make_pair(2052, 2052),
                                           std::make_pair(1036, 12)));

}  // namespace

namespace {

TEST_F(DialogTest, AboutShowsTheProductNameLegalTextAndVersionBesideTheirLabels) {
    ITelvaneMan* telvane = GetTelvaneMan();
    ASSERT_NE(telvane, nullptr);
    CDlgAbout about(nullptr);
    zui::SetModalHook([&about, telvane](CDialog* modal) {
        if (modal != &about)
            return;
        QTimer::singleShot(0, [&about, telvane] {
            // Each row pairs a label with its value control and the expected text. The texts are
            // asked from telvane at run time, so a new version number does not break the test.
            const struct {
                int label;
                int value;
                std::wstring text;
            } rows[] = {{2588, 2589, telvane->GetProductName()},
                        {2590, 2591, telvane->GetCopyright()},
                        {2592, 2593, telvane->GetFileVersion()}};
            for (const auto& row : rows) {
                auto* value = dynamic_cast<CZkStaticText*>(about.GetDlgItem(row.value));
                ASSERT_NE(value, nullptr) << row.value;
                EXPECT_EQ(value->GetText(), row.text) << row.value;
                const CRect label = RectIn(&about, row.label);
                const CRect place = RectIn(&about, row.value);
                EXPECT_GT(place.Width(), 0) << row.value;
                EXPECT_GT(place.Height(), 0) << row.value;
                // A value may touch its label but not overlap it.
                EXPECT_GE(place.left, label.right) << row.value;
            }
            about.EndDialog(IDCANCEL);
        });
    });
    EXPECT_EQ(about.DoModal(), IDCANCEL);
    zui::SetModalHook({});
}

TEST_F(DialogTest, DebugInfoKeepsItsPlaceholderUntilTheKernelKnowsTheCameraThenFollowsIt) {
    coretest::FakeLocator fakes;
    InitializeManImp* real = GetInitializeMan();
    InstallInitializeMan(&fakes);
    // Sends the notice to the sinks registered with the fake cameras, bound to the given camera
    // number.
    const auto announce = [&](uint32_t camera) {
        fakes.cameras.Notify(
            zelk::COperator<ICameraRedebugInfoSink, &ICameraRedebugInfoSink::OnCameraRedebugInfo, uint32_t>(
                camera));
    };
    CDlgDebugInfo box(5);
    Inspect(box, [&] {
        EXPECT_EQ(box.GetTitle(), GetLangText(L"IDS_DEBUGINFO"));
        // Camera 5 has no debug text yet, so the box still shows its placeholder, recognised here
        // by its length of 1031 characters.
        EXPECT_EQ(box.GetText().size(), 1031u);
        // The text is stored before the notice goes out, so that a box which reads it on the
        // notice finds it. Camera 6 is not the box's camera, and its news must leave the
        // placeholder alone.
        fakes.cameras.cameras[6].debugInfo = L"other";
        announce(6);
        EXPECT_EQ(box.GetText().size(), 1031u);
        fakes.cameras.cameras[5].debugInfo = L"fps 25\nbitrate 2048";
        announce(5);
        EXPECT_EQ(box.GetText(), L"fps 25\nbitrate 2048");
    });
    // Closed: its camera's news go nowhere.
    announce(5);
    // The earlier manager is put back before fakes leaves scope, or the installed pointer would
    // dangle.
    InstallInitializeMan(real);
}

TEST(MainWindowsDialogs, DownloadsOfOneCameraOrSeveralOpenTheirOwnDialog) {
    CMainWindows windows;
    AppDialogArgs args;
    args.subject = 3;
    // The returned dialog lives until the end of the statement. Only its type is checked, and it
    // is never shown.
    EXPECT_NE(dynamic_cast<CDlgCameraDownload*>(windows.MakeDialog(AppDialog::kCameraDownload, args).get()),
              nullptr);
    // The batch dialog works on a list of cameras, where the single download takes args.subject.
    args.cameras = {3, 4};
    EXPECT_NE(dynamic_cast<CDlgCameraDownloadBatch*>(
                  windows.MakeDialog(AppDialog::kCameraDownloadBatch, args).get()),
              nullptr);
    // The dialog is made even though no picture exists under this path.
    args.path = L"/nonexistent/snapshot.bmp";
    EXPECT_NE(dynamic_cast<CDlgSnapshot*>(windows.MakeDialog(AppDialog::kSnapshot, args).get()), nullptr);
}

TEST(MainWindowsDialogs, InformationAndEngineeringCommandsOpenTheirDialogOnTheSubject) {
    CMainWindows windows;
    AppDialogArgs args;
    args.subject = 7;
    EXPECT_NE(dynamic_cast<CDlgServerInfo*>(windows.MakeDialog(AppDialog::kServerInfo, args).get()), nullptr);
    EXPECT_NE(dynamic_cast<CDlgDebugInfo*>(windows.MakeDialog(AppDialog::kDebugInfo, args).get()), nullptr);
    EXPECT_NE(dynamic_cast<CDlgAudioRestrain*>(windows.MakeDialog(AppDialog::kAudioRestrain, args).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CDlgControlDO*>(windows.MakeDialog(AppDialog::kControlDO, args).get()), nullptr);
    EXPECT_NE(dynamic_cast<CDlgIntranetTunnel*>(windows.MakeDialog(AppDialog::kIntranetTunnel, args).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<CDlgLinuxTestCmd*>(windows.MakeDialog(AppDialog::kLinuxTestCmd, args).get()),
              nullptr);
}

TEST(MainWindowsDialogs, TheOverlaysZoomRequestsOpenTheZoomPopups) {
    CNullInitializeMan managers;
    // The null managers are installed before the popups are made. They are declared before
    // windows, so they also outlive it, and they are uninstalled at the end before they go out of
    // scope.
    InstallInitializeMan(&managers);
    CMainWindows windows;
    AppDialogArgs args;
    args.subject = 3;
    EXPECT_NE(dynamic_cast<CDlgZoom*>(windows.MakeDialog(AppDialog::kOpticalZoom, args).get()), nullptr);
    EXPECT_NE(dynamic_cast<CDlgDigitalZoom*>(windows.MakeDialog(AppDialog::kDigitalZoom, args).get()),
              nullptr);
    InstallInitializeMan(nullptr);
}

TEST(PresetLayoutRectHelperTest, FourWindowsOver800By600) {
    CPresetLayoutRectHelper helper;
    helper.SetArea(RECT{100, 50, 900, 650}, 4);
    // The rectangles are relative to the area's corner: the first starts at (2, 2), not (102, 52).
    // Each keeps 2 pixels to the outer edge, as in 800 - 2 = 798, and neighbours are 3 pixels
    // apart, from 399 to 402.
    const RECT expected[] = {{2, 2, 399, 299}, {402, 2, 798, 299}, {2, 302, 399, 598}, {402, 302, 798, 598}};
    for (int i = 0; i < 4; ++i) {
        const RECT r = helper.GetRect(i);
        EXPECT_EQ(r.left, expected[i].left) << i;
        EXPECT_EQ(r.top, expected[i].top) << i;
        EXPECT_EQ(r.right, expected[i].right) << i;
        EXPECT_EQ(r.bottom, expected[i].bottom) << i;
    }
    // A count that is no layout keeps the last rectangles.
    helper.SetArea(RECT{0, 0, 400, 300}, 5);
    // In an area 400 wide the second column could not begin at 402, so this value can only come
    // from the first call.
    EXPECT_EQ(helper.GetRect(1).left, 402);
    // A valid count after the refused one takes effect again: one window over 400 pixels ends at
    // 400 - 2 = 398.
    helper.SetArea(RECT{0, 0, 400, 300}, 1);
    EXPECT_EQ(helper.GetRect(0).right, 398);
}

}  // namespace
