// The zoom popups: the optical zoom's queries, answers, slider range and result on the virtual
// clock; the digital zoom's conversions, drags, cancel, its private picture file and the green
// outline read back from the rendered pixels.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "app/core/PrivateMessages.h"
#include "app/dialogs/media/DlgDigitalZoom.h"
#include "app/dialogs/media/DlgZoom.h"
#include "app/dialogs/media/tests/ActivePanelFakes.h"
#include "app/skin/ui/tests/skinui_test.h"
#include "app/text/LangText.h"
#include "base/PathUtil.h"
#include "platform/clock.h"

namespace paneltest {
namespace {

// Drives the zoom popups for camera 7 without a camera: a test plays the camera's reply with
// Answer, lets timers run with Tick on the virtual clock, and reads the queries that went out from
// Sent.
class ZoomDialogs : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        locator.exInfo.caps[7].pan = true;
        locator.exInfo.caps[7].zoom = true;
    }
    // Leaves window creation to the caller, because some tests call Create and others run the
    // dialog through DoModal. Values such as the camera's largest factor have to be set before
    // this call.
    std::unique_ptr<CDlgZoom> Make() {
        return std::make_unique<CDlgZoom>(7, 100, 400, &locator.commands, &locator.exInfo,
                                          &locator.cameraKernel, &parent);
    }
    // Plays the camera's position report. The position lives on this stack frame, so a receiver
    // has to copy what it keeps. The mask tells which fields count, and another camera number
    // makes it a report the dialog must ignore.
    void Answer(int zoom, uint32_t mask = kPTZPosPan | kPTZPosZoom, uint32_t camera = 7) {
        const PTZPosInfo position{30, 40, zoom, mask};
        locator.commands.Raise<ICameraGetPTZPosSink, &ICameraGetPTZPosSink::OnCameraGetPTZPos, uint32_t,
                               const PTZPosInfo*>(camera, &position);
    }
    // Advances in small steps and pumps after each, so timers that re-arm themselves fire in turn
    // rather than once after a big jump. A duration that is no multiple of step is rounded up to
    // whole steps.
    void Tick(int ms, int step = 250) {
        for (int t = 0; t < ms; t += step) {
            clock.Advance(step);
            Pump();
        }
    }
    // Runs the dialog modally, acting once the loop runs.
    INT_PTR RunModal(CDialog& dialog, std::function<void()> act) {
        // Queued before DoModal blocks, so it runs inside the modal loop. Capturing act by
        // reference works because this function does not return before DoModal does; act has to
        // end the dialog.
        QTimer::singleShot(0, [&] { act(); });
        return dialog.DoModal();
    }

    zplat::VirtualClock clock{1000};
    skinuitest::RecordingParent parent{600, 500};
};

TEST_F(ZoomDialogs, TheSliderRangeFollowsTheCamerasLargestFactor) {
    const struct {
        // The slider counts hundredths, so factor 30 gives 3000, while 0 and 1 fall back to 2000.
        // 21474836 * 100 still fits an int and one more does not, so it is held at INT_MAX.
        // 42949673 * 100 would wrap to 4 in 32 bits, which must not show up as a tiny maximum.
        uint32_t factor;
        int maximum;
    } cases[] = {{0, 2000},           {1, 2000},           {30, 3000},           {21474836, 2147483600},
                 {21474837, INT_MAX}, {42949673, INT_MAX}, {UINT32_MAX, INT_MAX}};
    for (const auto& c : cases) {
        locator.cameraKernel.zoomMax[7] = c.factor;
        auto dialog = Make();
        ASSERT_TRUE(dialog->Create(CDlgZoom::kTemplate, &parent));
        auto* slider = static_cast<CZkSliderCtrl*>(dialog->GetDlgItem(CDlgZoom::kSlider));
        EXPECT_EQ(slider->GetRangeMin(), 100) << c.factor;
        EXPECT_EQ(slider->GetRangeMax(), c.maximum) << c.factor;
        // No answer has come yet, so there is no starting zoom to confirm.
        EXPECT_FALSE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
        dialog->DestroyWindow();
    }
}

TEST_F(ZoomDialogs, AnAnswerBelowOneTimesShowsOneAndAboveTheMaximumRaisesIt) {
    auto dialog = Make();
    ASSERT_TRUE(dialog->Create(CDlgZoom::kTemplate, &parent));
    // Creating the window sends the first query at once, before any timer runs.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"pos 7 1 5"}));
    auto* slider = static_cast<CZkSliderCtrl*>(dialog->GetDlgItem(CDlgZoom::kSlider));
    // Two reports that must not count: this one lacks the zoom bit in its mask, the next is from
    // camera 8.
    Answer(50, kPTZPosPan, 7);  // the zoom not answered
    Answer(50, kPTZPosPan | kPTZPosZoom, 8);
    EXPECT_FALSE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
    Answer(50);
    EXPECT_TRUE(dialog->GetDlgItem(IDOK)->IsWindowEnabled());
    EXPECT_EQ(slider->GetPos(), 100);
    EXPECT_EQ(dialog->GetDlgItemText(CDlgZoom::kFactor), FormatHundredthsText(100));
    // The start is kept as the raised value 100, not the reported 50, and its mask is cut down to
    // the zoom alone.
    EXPECT_EQ(dialog->GetPosArea().from, (PTZPosInfo{30, 40, 100, kPTZPosZoom}));
    Answer(2500);
    EXPECT_EQ(slider->GetPos(), 100) << "a second answer changes nothing";
    dialog->DestroyWindow();

    // A fresh dialog is needed because the first one has taken its answer. The slider pointer
    // belonged to the old window and is fetched again.
    dialog = Make();
    ASSERT_TRUE(dialog->Create(CDlgZoom::kTemplate, &parent));
    slider = static_cast<CZkSliderCtrl*>(dialog->GetDlgItem(CDlgZoom::kSlider));
    Answer(2500);
    // 2500 lies beyond the slider's maximum, so the range grows to hold it instead of cutting the
    // camera's real zoom.
    EXPECT_EQ(slider->GetRangeMax(), 2500);
    EXPECT_EQ(slider->GetPos(), 2500);
    dialog->DestroyWindow();
}

TEST_F(ZoomDialogs, OkWithoutAMoveCancelsAndAMovedSliderGivesTheChosenZoom) {
    auto unchanged = Make();
    // The slider still stands at the 400 the camera reported, so OK ends with IDCANCEL and the
    // caller sees no change to carry out.
    EXPECT_EQ(RunModal(*unchanged,
                       [&] {
                           Answer(400);
                           unchanged->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                       }),
              IDCANCEL);
    PTZPosArea area;
    auto moved = Make();
    // The target has to be set before the dialog runs, since the chosen start and end are written
    // to it.
    moved->SetAreaTarget(&area);
    EXPECT_EQ(RunModal(*moved,
                       [&] {
                           Answer(400);
                           static_cast<CZkSliderCtrl*>(moved->GetDlgItem(CDlgZoom::kSlider))->SetPos(1250);
                           // The slider's notification is sent by hand with the new position in
                           // lParam; the factor text must follow it.
                           moved->SendMessage(UM_SLIDER_POSCHANGING, MAKEWPARAM(CDlgZoom::kSlider, 0), 1250);
                           EXPECT_EQ(moved->GetDlgItemText(CDlgZoom::kFactor), FormatHundredthsText(1250));
                           moved->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                       }),
              IDOK);
    EXPECT_EQ(area.from, (PTZPosInfo{30, 40, 400, kPTZPosZoom}));
    // The end carries just the zoom: its first two fields are 0 and the mask leaves them out,
    // while the start keeps the reported 30 and 40.
    EXPECT_EQ(area.to, (PTZPosInfo{0, 0, 1250, kPTZPosZoom}));
}

// The operator's drag over the slider, as the mouse gives it: pressed near the left end, moved to
// three quarters of its width and released.
void DragSlider(CWnd* slider) {
    QWidget* face = slider->GetWidget();
    const QPoint from(5, face->height() / 2), to(face->width() * 3 / 4, face->height() / 2);
    const struct {
        QEvent::Type type;
        QPoint at;
        Qt::MouseButtons buttons;
    } steps[] = {{QEvent::MouseButtonPress, from, Qt::LeftButton},
                 {QEvent::MouseMove, to, Qt::LeftButton},
                 {QEvent::MouseButtonRelease, to, Qt::NoButton}};
    for (const auto& step : steps) {
        // Qt names the button that caused an event apart from those held down. A move has no
        // causing button but the left one held; a release is caused by the left one with none held
        // any more.
        QMouseEvent event(step.type, step.at, face->mapToGlobal(step.at),
                          step.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, step.buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(face, &event);
    }
}

// Until the camera tells its zoom the slider is disabled: the operator's drag leaves it and the
// factor where they are; once the zoom is known the same drag chooses a factor.
TEST_F(ZoomDialogs, TheSliderTakesTheMouseOnlyOnceTheCameraToldItsZoom) {
    auto dialog = Make();
    ASSERT_TRUE(dialog->Create(CDlgZoom::kTemplate, &parent));
    dialog->ShowWindow(SW_SHOW);
    auto* slider = static_cast<CZkSliderCtrl*>(dialog->GetDlgItem(CDlgZoom::kSlider));
    DragSlider(slider);
    EXPECT_EQ(slider->GetPos(), 100);
    EXPECT_EQ(dialog->GetDlgItemText(CDlgZoom::kFactor), FormatHundredthsText(100));

    // An answer of 100 leaves the slider at its left end, so the movement that follows can come
    // from the drag alone.
    Answer(100);
    DragSlider(slider);
    // The exact position depends on the width of the slider, so just a lower bound is checked.
    // Three quarters of a range from 100 to 2000 would be about 1525.
    EXPECT_GT(slider->GetPos(), 1000);
    EXPECT_EQ(dialog->GetDlgItemText(CDlgZoom::kFactor),
              FormatHundredthsText(static_cast<uint32_t>(slider->GetPos())));
    ::ReleaseCapture();
    dialog->DestroyWindow();
}

TEST_F(ZoomDialogs, TheOverlaysStopEndsEitherPopupWithItsResult) {
    PTZPosArea area;
    auto zoom = Make();
    zoom->SetAreaTarget(&area);
    // The wParam of the message, here 3, comes back as the result of DoModal.
    EXPECT_EQ(RunModal(*zoom, [&] { zoom->SendMessage(WM_APP_END_POPUP, 3, 0); }), 3);
    // Stopped, it neither asks again nor takes an answer.
    Sent().clear();
    // Long enough for a repeated query to show if the timer were still running.
    Tick(2000);
    Answer(400);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(area, PTZPosArea{});
    // The digital zoom lets go of the mouse it holds for a drag and restores nothing, as a cancel
    // would.
    CDlgDigitalZoom digital{7, 500, 20, 0, &parent};
    EXPECT_EQ(RunModal(digital,
                       [&] {
                           const CRect preview = digital.GetPreviewRect();
                           // The press starts a drag that is never released, so the popup is ended
                           // while it holds the mouse.
                           digital.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                                               MAKELPARAM(preview.left + 10, preview.top + 10));
                           EXPECT_EQ(GetCapture(), digital.GetSafeHwnd());
                           digital.SendMessage(WM_APP_END_POPUP, 3, 0);
                       }),
              3);
    EXPECT_EQ(GetCapture(), nullptr);
    // A cancel would have applied the initial part again; an empty list shows that the stop
    // applied none.
    EXPECT_TRUE(locator.pictureSessions.parts.empty());
}

TEST_F(ZoomDialogs, WithoutAnAnswerItAsksFourTimesAndGivesUpAtEightSeconds) {
    auto dialog = Make();
    ASSERT_TRUE(dialog->Create(CDlgZoom::kTemplate, &parent));
    dialog->ShowWindow(SW_SHOW);
    // The first query went out on creation, so three more fall within these 7750 ms. The last 250
    // ms reach the eight seconds, and the window hides without asking again.
    Tick(7750);
    EXPECT_EQ(Sent().size(), 4u);
    EXPECT_TRUE(dialog->IsWindowVisible());
    Tick(250);
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_EQ(Sent().size(), 4u);
    dialog->DestroyWindow();
}

TEST_F(ZoomDialogs, DigitalZoomConvertsBetweenPreviewPixelsAndPictureParts) {
    // The preview is 320 by 224 pixels and a part runs from 0 to 10000 on both axes. For x = 100
    // that gives (100 - 20) * 10000 / 320 = 2500. Right and bottom come out one higher, so x = 180
    // gives 5001, but stop at 10000. Swapped corners give the same part.
    const RECT preview{20, 30, 340, 254};
    const struct {
        RECT rect;
        RECT part;
    } cases[] = {
        {{20, 30, 340, 254}, {0, 0, 10000, 10000}},
        {{100, 86, 180, 142}, {2500, 2500, 5001, 5001}},
        {{180, 142, 100, 86}, {2500, 2500, 5001, 5001}},
        {{260, 30, 340, 86}, {7500, 0, 10000, 2501}},
    };
    for (const auto& c : cases) {
        RECT part{};
        ASSERT_TRUE(CDlgDigitalZoom::PartFromRect(preview, c.rect, part));
        EXPECT_EQ(CRect(part), CRect(c.part)) << c.rect.left << "," << c.rect.top;
    }
    RECT part{1, 2, 3, 4};
    // A preview without width or height would mean dividing by zero, so the conversion reports
    // failure.
    EXPECT_FALSE(CDlgDigitalZoom::PartFromRect(RECT{20, 30, 20, 254}, RECT{20, 30, 20, 40}, part));
    EXPECT_FALSE(CDlgDigitalZoom::PartFromRect(RECT{20, 30, 340, 30}, RECT{20, 30, 40, 30}, part));
    // An empty part stands for the whole picture.
    EXPECT_EQ(CRect(CDlgDigitalZoom::RectFromPart(preview, RECT{})), CRect(preview));
    // The way back: 2500 * 320 / 10000 + 20 = 100 and 2500 * 224 / 10000 + 30 = 86.
    EXPECT_EQ(CRect(CDlgDigitalZoom::RectFromPart(preview, RECT{2500, 2500, 5000, 5000})),
              CRect(100, 86, 180, 142));
}

// Adds a digital zoom popup driven by mouse messages. The picture part a test wants to start from
// must be in pictureSessions before Open, as the dialog takes its first selection from it.
class DigitalZoom : public ZoomDialogs {
protected:
    void TearDown() override {
        // One test makes its own dialogs and leaves this one without a window, hence the check.
        // The window must go before the base class tears down what it uses.
        if (dialog.GetSafeHwnd())
            dialog.DestroyWindow();
        ZoomDialogs::TearDown();
    }
    // A failed assertion here leaves this function but not the test that called it.
    void Open() {
        ASSERT_TRUE(dialog.Create(CDlgDigitalZoom::kTemplate, &parent));
        dialog.ShowWindow(SW_SHOW);
        preview = dialog.GetPreviewRect();
        ASSERT_FALSE(preview.IsRectEmpty());
    }
    // Sends a whole drag in client coordinates. The release passes 0 for the held buttons, because
    // the left one is already up.
    void Drag(CPoint from, CPoint to) {
        dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        dialog.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        dialog.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    }
    std::vector<CRect>& Parts() { return locator.pictureSessions.parts; }

    CDlgDigitalZoom dialog{7, 500, 20, 0, &parent};
    CRect preview;
};

TEST_F(DigitalZoom, SmallDragsChangeNothingALargerOneIsAppliedAndCancelRestores) {
    locator.pictureSessions.part = RECT{0, 0, 5000, 5000};
    Open();
    const CRect initial = dialog.GetSelection();
    EXPECT_EQ(initial, CRect(CDlgDigitalZoom::RectFromPart(preview, RECT{0, 0, 5000, 5000})));
    // Lies outside the selection, which covers the upper left quarter. A press there draws a new
    // selection; one inside would move the old one.
    const CPoint outside(preview.right - 20, preview.bottom - 20);
    Drag(outside, outside + CPoint(3, 3));
    // Ten pixels wide but three high: one short side is enough for the drag to be dropped.
    Drag(outside, outside + CPoint(10, 3));
    EXPECT_TRUE(Parts().empty());
    Drag(outside - CPoint(60, 50), outside);
    ASSERT_EQ(Parts().size(), 1u);
    EXPECT_EQ(dialog.GetSelection(), CRect(outside.x - 60, outside.y - 50, outside.x, outside.y));
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgDigitalZoom::kReset, BN_CLICKED), 0);
    EXPECT_EQ(Parts().back(), CRect(0, 0, 10000, 10000));
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2510, BN_CLICKED), 0);
    // The expected part is computed back from the initial pixels, since the conversion does not
    // return the same numbers: an edge at 5000 can come back as 5001.
    RECT restored{};
    ASSERT_TRUE(CDlgDigitalZoom::PartFromRect(preview, initial, restored));
    EXPECT_EQ(Parts().back(), CRect(restored));
    EXPECT_EQ(dialog.GetSelection(), initial);
    EXPECT_FALSE(dialog.IsWindowVisible());
}

TEST_F(DigitalZoom, DraggingTheSelectionStopsAtTheEdgeWithItsSizeKept) {
    locator.pictureSessions.part = RECT{2500, 2500, 5000, 5000};
    Open();
    const CRect before = dialog.GetSelection();
    // A press inside the selection grips it, so the drag moves it instead of drawing a new one.
    const CPoint grip = before.CenterPoint();
    // Aims above and left of the preview, so both axes have to stop at its edge.
    Drag(grip, CPoint(1, 1));
    const CRect after = dialog.GetSelection();
    EXPECT_EQ(after.TopLeft(), preview.TopLeft());
    EXPECT_EQ(after.Width(), before.Width());
    EXPECT_EQ(after.Height(), before.Height());
}

TEST_F(DigitalZoom, ThePictureCopyLivesInAPrivateFolderAndNeverOutlivesARefresh) {
    for (bool loads : {true, false}) {
        locator.pictureSessions.snapshots.clear();
        // Stands in for the session's snapshot writer and captures loads by value. With loads true
        // it saves a real 8 by 6 picture; otherwise it writes text and still reports success, so
        // the failure appears when the copy is loaded.
        locator.pictureSessions.writeSnapshot = [loads](const std::wstring& path) {
            std::ofstream out(NativePathW(path), std::ios::binary | std::ios::trunc);
            out << (loads ? "" : "not a picture");
            if (loads) {
                CSkinPicture picture;
                CBitmap bitmap;
                bitmap.CreateBitmap(8, 6);
                picture.CopyFromBitmapObject(&bitmap);
                // The stream is closed before SaveFile writes to the same path, so the two do not
                // hold the file at once.
                out.close();
                return picture.SaveFile(path, 0) != 0;
            }
            return true;
        };
        CDlgDigitalZoom refreshing{7, 500, 20, 0, &parent};
        ASSERT_TRUE(refreshing.Create(CDlgDigitalZoom::kTemplate, &parent));
        // Steps of 50 ms are finer than the 100 ms retry, so no retry is skipped or merged with
        // the next.
        Tick(1000, 50);
        ASSERT_FALSE(locator.pictureSessions.snapshots.empty());
        for (const std::wstring& path : locator.pictureSessions.snapshots)
            EXPECT_FALSE(std::filesystem::exists(NativePathW(path))) << loads;
        struct stat folder {};
        ASSERT_EQ(stat(std::filesystem::path(NativePathW(locator.pictureSessions.snapshots[0]))
                           .parent_path()
                           .c_str(),
                       &folder),
                  0);
        // The mask drops the file type bits; 0700 leaves the folder to its owner alone.
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        // A loaded copy slows the refresh to a second; a failed one retries every 100 ms.
        EXPECT_EQ(locator.pictureSessions.snapshots.size(), loads ? 2u : 11u) << loads;
        refreshing.DestroyWindow();
    }
}

TEST_F(DigitalZoom, TheGreenOutlineLiesOnTheSelection) {
    locator.pictureSessions.part = RECT{2500, 2500, 5000, 5000};
    Open();
    const CRect selection = dialog.GetSelection();
    const QImage image = dialog.GetWidget()->grab().toImage();
    // QRgb carries alpha in its top byte, so opaque green 0xFF00FF00 is cut to 0x00FF00 before
    // comparing.
    const auto at = [&](int x, int y) { return image.pixelColor(x, y).rgb() & 0xFFFFFF; };
    const int middleY = selection.CenterPoint().y;
    const int middleX = selection.CenterPoint().x;
    EXPECT_EQ(at(selection.left, middleY), 0x00FF00u);
    // Right and bottom are exclusive, so the outline's last column and row lie one pixel before
    // them.
    EXPECT_EQ(at(selection.right - 1, middleY), 0x00FF00u);
    EXPECT_EQ(at(middleX, selection.top), 0x00FF00u);
    EXPECT_EQ(at(middleX, selection.bottom - 1), 0x00FF00u);
    EXPECT_EQ(at(middleX, middleY), 0xFFFFFFu) << "no picture: the preview is white";
    // Two pixels outside the selection the preview is white again, so the outline does not spread
    // outwards.
    EXPECT_EQ(at(selection.left - 2, middleY), 0xFFFFFFu);
}

}  // namespace
}  // namespace paneltest
