/*
 * Drives three skinned controls with hand-sent window messages: a volume bar, a position slider
 * and a segmented bar. Each control is attached as a child of a RecordingParent, and the tests
 * compare the messages that parent received, in order, with the expected list. Setters on the
 * volume bar and the slider change state silently, while mouse and keyboard input is reported, so
 * a test can prepare a state with setters first and then count messages. The remaining checks read
 * state back through getters, thumb or segment rectangles and grabbed pixels.
 */
#include "app/skin/ui/ZkSegSlider.h"
#include "app/skin/ui/ZkSliderCtrl.h"
#include "app/skin/ui/ZkStatic.h"
#include "app/skin/ui/tests/skinui_test.h"

using skinuitest::Attach;
using skinuitest::Point;
using skinuitest::RecordingParent;
using skinuitest::Sent;

namespace {

constexpr UINT kSlidersId = 1301;

// The bar is 100 pixels high and runs upwards, so y = 0 is 100 and anything below the bottom edge,
// such as y = 150, is held at 0.
TEST(ZkStaticVolume, VerticalBarReportsClampedValuesOnce) {
    RecordingParent parent;
    CZkStaticVolume volume;
    Attach<CStatic>(volume, &parent, 0, CRect(10, 10, 30, 110), kSlidersId);
    EXPECT_EQ(volume.GetValue(), 100);  // subclassing starts it full
    EXPECT_TRUE(volume.GetStyle() & SS_NOTIFY);
    // Moves the value off its starting 100, so that the press at the top is a real change. The
    // expected list has no 50 in it, because SetValue does not notify the parent.
    volume.SetValue(50);
    volume.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 0));
    volume.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(5, 150));
    volume.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(5, 300));  // same value: nothing
    volume.SendMessage(WM_LBUTTONUP, 0, Point(5, 300));
    volume.SendMessage(WM_MOUSEMOVE, 0, Point(5, 40));  // released: no more values
    // The static's own click notice follows the release; only the private messages count here.
    EXPECT_EQ(parent.Private(), (std::vector<Sent>{{UM_SLIDER_POSCHANGING, kSlidersId, 100},
                                                   {UM_SLIDER_POSCHANGING, kSlidersId, 0}}));
    std::wstring tip;
    // The tip follows the dragged value, so it shows the last one reported.
    ASSERT_TRUE(volume.ToolTip().GetText(tip, &volume, CZkWTipCtrl::kSelfTool));
    EXPECT_EQ(tip, L"0");
}

TEST(ZkStaticVolume, MaximumLowersTheValueAndRefusesZero) {
    RecordingParent parent;
    CZkStaticVolume volume;
    Attach<CStatic>(volume, &parent, 0, CRect(0, 0, 100, 10), kSlidersId);
    volume.SetVertical(FALSE);
    volume.SetValue(80);
    volume.SetMaxValue(50);
    EXPECT_EQ(volume.GetValue(), 50);
    volume.SetMaxValue(0);
    EXPECT_EQ(volume.GetMaxValue(), 50);
    // With a maximum of 50 over 100 pixels, x = 50 is halfway and gives 25. It is the single
    // message in the list, so neither the setters nor the refused maximum of 0 reported anything.
    volume.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(50, 5));
    EXPECT_EQ(parent.sent, (std::vector<Sent>{{UM_SLIDER_POSCHANGING, kSlidersId, 25}}));
    // A bar of no size reports the bottom instead of dividing by zero.
    volume.MoveWindow(0, 0, 0, 0);
    // No release was sent after the press, so this move still belongs to the drag and takes the
    // value from 25 to 0.
    volume.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(5, 5));
    EXPECT_EQ(volume.GetValue(), 0);
}

TEST(ZkStaticVolume, AdjustableOffIgnoresTheMouse) {
    RecordingParent parent;
    CZkStaticVolume volume;
    Attach<CStatic>(volume, &parent, 0, CRect(0, 0, 10, 100), kSlidersId);
    volume.SetAdjustable(FALSE);
    volume.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 50));
    EXPECT_TRUE(parent.sent.empty());
}

struct SliderFixture : ::testing::Test {
    void SetUp() override {
        // 110 wide with a 10-pixel thumb: a pitch of one pixel per position over 0..100.
        Attach<CStatic>(slider, &parent, 0, CRect(0, 0, 110, 20), kSlidersId);
        // Drops whatever attaching sent, so a test sees just the messages its own steps cause.
        parent.sent.clear();
    }
    // Declared before the slider and therefore destroyed after it, so the control never outlives
    // the parent it reports to.
    RecordingParent parent;
    CZkSliderCtrl slider;
};

using ZkSlider = SliderFixture;

// The thumb is centred on the pointer: x = 55 less half the 10-pixel thumb is position 50, and x =
// 65 is 60. The press reports the new position before it announces the track, and the second move
// changes only y, so it adds no message.
TEST_F(ZkSlider, PressOffThePositionDragsAndReleases) {
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(55, 5));
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(65, 5));
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(65, 9));
    slider.SendMessage(WM_LBUTTONUP, 0, Point(65, 5));
    EXPECT_EQ(parent.Private(), (std::vector<Sent>{{UM_SLIDER_POSCHANGING, kSlidersId, 50},
                                                   {UM_SLIDER_BEGINTRACK, kSlidersId, 50},
                                                   {UM_SLIDER_POSCHANGING, kSlidersId, 60},
                                                   {UM_SLIDER_POSCHANGED, kSlidersId, 60}}));
    // The release must also give up the mouse capture, or later mouse input would keep going to
    // the slider.
    EXPECT_EQ(::GetCapture(), nullptr);
}

// x = 5 maps to position 0, where the slider already stands. Since nothing moved, the loss of
// focus has no final position to report.
TEST_F(ZkSlider, PressOnThePositionThenFocusLossSaysNothing) {
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));  // position 0
    slider.SendMessage(WM_KILLFOCUS);
    EXPECT_TRUE(parent.sent.empty());
    ::ReleaseCapture();
}

// x = 30 gives position 25. Losing the focus ends the drag as a release would, with the closing
// UM_SLIDER_POSCHANGED.
TEST_F(ZkSlider, FocusLossEndsADragThatMoved) {
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(30, 5));
    parent.sent.clear();
    slider.SendMessage(WM_KILLFOCUS);
    EXPECT_EQ(parent.sent, (std::vector<Sent>{{UM_SLIDER_POSCHANGED, kSlidersId, 25}}));
    ::ReleaseCapture();
}

TEST_F(ZkSlider, KeysStepAndReportEvenAtTheEnds) {
    // Starting at the maximum makes End and Right steps that cannot move, yet both are still
    // expected to report 100. Page Up then goes back by ten to 90.
    slider.SetPos(100);
    slider.SendMessage(WM_KEYDOWN, VK_END, 0);
    slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    slider.SendMessage(WM_KEYDOWN, VK_UP, 0);  // other axis: nothing
    slider.SendMessage(WM_KEYDOWN, VK_PRIOR, 0);
    slider.SendMessage(WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(parent.sent, (std::vector<Sent>{{UM_SLIDER_POSCHANGING, kSlidersId, 100},
                                              {UM_SLIDER_POSCHANGING, kSlidersId, 100},
                                              {UM_SLIDER_POSCHANGING, kSlidersId, 90},
                                              {UM_SLIDER_POSCHANGING, kSlidersId, 0}}));
    parent.sent.clear();
    // These eight codes run from VK_PRIOR to VK_DOWN: paging, End, Home and the arrows. Releasing
    // Up or Down is reported too, although pressing Up does nothing on a horizontal slider.
    for (UINT vk = 0x21; vk <= 0x28; ++vk) {
        slider.SendMessage(WM_KEYUP, vk, 0);
    }
    slider.SendMessage(WM_KEYUP, 'A', 0);
    ASSERT_EQ(parent.sent.size(), 8u);
    for (const Sent& s : parent.sent) {
        EXPECT_EQ(s, (Sent{UM_SLIDER_KEYUP, kSlidersId, 0}));
    }
}

// With the direction reversed the left end holds the maximum. Home still means the left end, so it
// gives 100, and Right lowers the position to 99, which puts the thumb at 100 - 99 = 1 pixel from
// the left.
TEST_F(ZkSlider, BackwardSliderRunsFromTheRight) {
    slider.SetForward(FALSE);
    slider.SendMessage(WM_KEYDOWN, VK_HOME, 0);
    slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(parent.sent, (std::vector<Sent>{{UM_SLIDER_POSCHANGING, kSlidersId, 100},
                                              {UM_SLIDER_POSCHANGING, kSlidersId, 99}}));
    EXPECT_EQ(slider.GetThumbRect().left, 1);
}

TEST_F(ZkSlider, InteractionOffMidDragEndsItOnce) {
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(55, 5));
    parent.sent.clear();
    // Switching interaction off has to finish the running drag itself: it reports the final 50 and
    // frees the capture. The move, release and focus loss that follow must not report an end
    // again.
    slider.SetInteractive(FALSE);
    EXPECT_EQ(::GetCapture(), nullptr);
    slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Point(80, 5));
    slider.SendMessage(WM_LBUTTONUP, 0, Point(80, 5));
    slider.SendMessage(WM_KILLFOCUS);
    EXPECT_EQ(parent.Private(), (std::vector<Sent>{{UM_SLIDER_POSCHANGED, kSlidersId, 50}}));
}

TEST_F(ZkSlider, RangeAndPageRules) {
    slider.SetPos(80);
    slider.SetPageSize(50);
    // A minimum above the maximum leaves the old range in place.
    slider.SetRange(10, 5, FALSE);  // refused
    EXPECT_EQ(slider.GetRangeMax(), 100);
    slider.SetRange(0, 30, FALSE);
    // Shrinking the range pulls the position from 80 down to 30. The page size is limited to the
    // span as well, so it comes back as 30 although 50 and 100 were asked for.
    EXPECT_EQ(slider.GetPos(), 30);
    EXPECT_EQ(slider.SetPageSize(100), 30);
    EXPECT_TRUE(parent.sent.empty());
    // A range of one position is allowed. It has no span to divide by, so wherever the press lands
    // the position is 7 and the thumb stays at the left.
    slider.SetRange(7, 7, FALSE);
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(100, 5));
    EXPECT_EQ(slider.GetPos(), 7);
    EXPECT_EQ(slider.GetThumbRect().left, 0);
    ::ReleaseCapture();
}

TEST_F(ZkSlider, ThumbFramesAndOrientation) {
    EXPECT_FALSE(slider.SetThumbFrames(2, 1));  // no thumb picture yet
    slider.SetVertical(TRUE);
    EXPECT_EQ(slider.GetThumbSize().cx, 20);
    EXPECT_EQ(slider.GetThumbSize().cy, 10);
    slider.SetVertical(FALSE);
    EXPECT_EQ(slider.GetThumbSize().cx, 20);
    CBitmap thumb;
    // Two cells side by side, each 8 by 12. Once the picture is copied with its 2 by 1 layout, the
    // thumb takes the size of one cell and not of the whole bitmap.
    skinuitest::MakeCells(&thumb, 2, 1, 8, 12, {RGB(1, 2, 3), RGB(4, 5, 6)});
    ASSERT_TRUE(slider.CopyThumb(&thumb, 2, 1));
    EXPECT_EQ(slider.GetThumbSize().cx, 8);
    EXPECT_EQ(slider.GetThumbSize().cy, 12);
    EXPECT_FALSE(slider.SetThumbFrames(0, 1));
    EXPECT_FALSE(slider.SetThumbFrames(1, 0));
    EXPECT_EQ(slider.GetThumbSize().cx, 8);
    // A thumb wider than the slider leaves no span: every point is an end, nothing divides by zero.
    slider.MoveWindow(0, 0, 4, 20);
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(1, 5));
    EXPECT_EQ(slider.GetPos(), 100);
    ::ReleaseCapture();
}

TEST_F(ZkSlider, PaintsTrackAndThumb) {
    CBitmap thumb;
    skinuitest::MakeCells(&thumb, 1, 1, 10, 20, {RGB(200, 0, 0)});
    slider.CopyThumb(&thumb, 1, 1);
    // Position 50 puts the 10-pixel thumb over x = 50 to 59, so x = 55 samples the thumb and x =
    // 20 the bare track.
    slider.SetPos(50);
    const QImage face = skinuitest::Grab(&slider);
    EXPECT_EQ(skinuitest::PixelAt(face, 55, 10), RGB(200, 0, 0));
    EXPECT_EQ(skinuitest::PixelAt(face, 20, 10), static_cast<COLORREF>(GetSysColor(COLOR_WINDOW)));
}

struct SegFixture : ::testing::Test {
    void SetUp() override {
        // The id needs more than 16 bits on purpose: the reports carry 0x2345, its low word. The
        // width gives each of the 24 segments about ten pixels.
        Attach<CStatic>(bar, &parent, 0, CRect(0, 0, 242, 16), 0x12345);
        bar.SetSegmentCount(24, TRUE);
        bar.SetSegmentGap(1, TRUE);
        bar.SetLineColor(0xB1A29F, TRUE);
        bar.SetSegmentColor(0x141414, TRUE);
        bar.SetSelectColor(0xFF7900, TRUE);
        // A kind needs its colour before a segment can take it; SetSegmentKind refuses a kind that
        // has none.
        bar.SetKindColor(3, 0x01D8FF);
        bar.SetKindColor(2, 0x2BFF01);
    }
    RecordingParent parent;
    CZkSegSlider bar;
};

using ZkSegSlider = SegFixture;

TEST_F(ZkSegSlider, ClicksReportTheSegmentWithTheLowWordOfTheId) {
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));
    bar.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, Point(120, 5));
    bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, Point(241, 5));
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(600, 5));  // right of the last
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(0, 5));    // left of the first: none
    EXPECT_EQ(parent.sent, (std::vector<Sent>{{UM_SEGSLIDER_LCLICK, 0x2345, 0},
                                              {UM_SEGSLIDER_RCLICK, 0x2345, 11},
                                              {UM_SEGSLIDER_DBLCLK, 0x2345, 23},
                                              {UM_SEGSLIDER_LCLICK, 0x2345, 23}}));
}

TEST_F(ZkSegSlider, KindsAndSelectionPaintOverSegments) {
    EXPECT_FALSE(bar.SetSegmentKind(5, 9, TRUE));  // kind without a colour
    // Valid segments are 0 to 23, so 24 is one past the end.
    EXPECT_FALSE(bar.SetSegmentKind(24, 3, TRUE));
    EXPECT_TRUE(bar.SetSegmentKind(5, 3, TRUE));
    EXPECT_TRUE(bar.SetSegmentKind(7, 2, TRUE));
    bar.SetCurSel(7, TRUE);
    EXPECT_EQ(bar.GetFirstKindSegment(), 5);
    EXPECT_EQ(bar.GetLastKindSegment(), 7);
    RECT r5, r7, r0;
    ASSERT_TRUE(bar.GetSegmentRect(5, &r5));
    ASSERT_TRUE(bar.GetSegmentRect(7, &r7));
    ASSERT_TRUE(bar.GetSegmentRect(0, &r0));
    const QImage face = skinuitest::Grab(&bar);
    EXPECT_EQ(skinuitest::PixelAt(face, (r5.left + r5.right) / 2, 8), 0x01D8FFu);
    // Segment 7 has kind 2 and is also selected; the selection colour wins.
    EXPECT_EQ(skinuitest::PixelAt(face, (r7.left + r7.right) / 2, 8), 0xFF7900u);
    EXPECT_EQ(skinuitest::PixelAt(face, (r0.left + r0.right) / 2, 8), 0x141414u);
    EXPECT_EQ(skinuitest::PixelAt(face, 0, 0), 0xB1A29Fu);  // the corner square
    bar.RemoveKind(3);
    EXPECT_EQ(bar.GetFirstKindSegment(), -1);
    COLORREF colour = 0;
    EXPECT_FALSE(bar.GetSegmentColor(5, &colour));
}

TEST_F(ZkSegSlider, NoRoomOrNoSegments) {
    bar.MoveWindow(0, 0, 40, 16);
    RECT r;
    // Even one-pixel segments would need 24 + 23 gaps = 47 pixels, so a width of 40 cannot hold
    // them and no rectangle is given.
    EXPECT_FALSE(bar.GetSegmentRect(0, &r));
    bar.SetSegmentCount(0, TRUE);
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));
    EXPECT_TRUE(parent.sent.empty());
    skinuitest::Grab(&bar);  // paints background and border only
}

}  // namespace
