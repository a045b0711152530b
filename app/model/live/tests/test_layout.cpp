/*
 * Tests the window layout: the count and its events, which camera sits in which window, and the
 * rectangles and hit tests for an area. The recording sinks turn each event into a string, so one
 * comparison checks its order and its arguments. The rectangle tests need no sinks and compare
 * pixel values directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/live/tests/SameRect.h"
#include "app/model/live/LayoutMan.h"
#include "app/model/live/VideoCameraMan.h"
#include "app/model/live/VideoRectMan.h"

namespace {

struct LayoutSinks : IPrePlayLayoutSink, IPlayLayoutSink, IPosPlayLayoutSink {
    explicit LayoutSinks(ILayoutMan& man) : man(man) {
        man.zelk::IZelkObservable<IPrePlayLayoutSink>::Register(this);
        man.zelk::IZelkObservable<IPlayLayoutSink>::Register(this);
        man.zelk::IZelkObservable<IPosPlayLayoutSink>::Register(this);
    }
    void OnPrePlayLayout(int count) override {
        // Holds the announced count and the one the manager reports at that moment. "pre 4 reads
        // 0" therefore proves that the old layout is still in force during the first event.
        events.push_back("pre " + std::to_string(count) + " reads " + std::to_string(man.GetLayout()));
    }
    void OnPlayLayout() override { events.push_back("after " + std::to_string(man.GetLayout())); }
    void OnPosPlayLayout() override { events.push_back("last " + std::to_string(man.GetLayout())); }
    ILayoutMan& man;
    std::vector<std::string> events;
};

TEST(Layout, ChangeBracketedByThreeEventsAndSameCountSilent) {
    CLayoutMan man;
    LayoutSinks sinks(man);
    EXPECT_EQ(man.GetLayout(), 0);
    man.SetLayout(4, true);
    EXPECT_EQ(sinks.events, (std::vector<std::string>{"pre 4 reads 0", "after 4", "last 4"}));
    sinks.events.clear();
    man.SetLayout(4, true);
    // With false the count changes without events. The next call asks for the same 9 and is silent
    // although its flag is true.
    man.SetLayout(9, false);
    EXPECT_EQ(man.GetLayout(), 9);
    man.SetLayout(9, true);
    EXPECT_TRUE(sinks.events.empty());
}

struct CameraSinks : IVideoIndexSink,
                     IVideoAppendCameraSink,
                     IVideoRemoveCameraSink,
                     IVideoRefreshCameraSink {
    explicit CameraSinks(IVideoCameraMan& man) {
        man.zelk::IZelkObservable<IVideoIndexSink>::Register(this);
        man.zelk::IZelkObservable<IVideoAppendCameraSink>::Register(this);
        man.zelk::IZelkObservable<IVideoRemoveCameraSink>::Register(this);
        man.zelk::IZelkObservable<IVideoRefreshCameraSink>::Register(this);
    }
    void OnVideoIndex(int index) override { events.push_back("index " + std::to_string(index)); }
    void OnVideoAppendCamera(uint32_t camera) override {
        events.push_back("append " + std::to_string(camera));
    }
    void OnVideoRemoveCamera(uint32_t camera) override {
        events.push_back("remove " + std::to_string(camera));
    }
    void OnVideoRefreshCamera(uint32_t camera) override {
        events.push_back("refresh " + std::to_string(camera));
    }
    std::vector<std::string> events;
};

// All three ids lie above 0x7FFFFFFF, so treating them as signed numbers would show up in the
// tests.
constexpr uint32_t A = 0xA0000001u, B = 0xB0000002u, C = 0xC0000003u;

TEST(CameraPlacement, OpenOrderOldestAndFind) {
    CVideoCameraMan man;
    CameraSinks sinks(man);
    // Removing from an empty window raises no event.
    man.RemoveCamera(0);
    EXPECT_TRUE(sinks.events.empty());
    man.AppendCamera(0, A);
    man.AppendCamera(1, B);
    man.AppendCamera(2, C);
    // The index event comes before the append event for the same placement.
    EXPECT_EQ(sinks.events[0], "index 0");
    EXPECT_EQ(sinks.events[1], "append " + std::to_string(A));
    EXPECT_EQ(man.GetCameraCount(), 3);
    EXPECT_EQ(man.GetOldestCamera(), A);
    // The answer is the camera placed after the given one: A leads to B and B to C. The last
    // camera and an unknown id both give 0.
    EXPECT_EQ(man.FindCamera(A), B);
    EXPECT_EQ(man.FindCamera(B), C);
    EXPECT_EQ(man.FindCamera(C), 0u);
    EXPECT_EQ(man.FindCamera(0x1234), 0u);
    // A refresh makes A the newest, so B becomes the oldest, while A keeps window 0.
    man.RefreshCamera(A);
    EXPECT_EQ(man.GetOldestCamera(), B);
    EXPECT_EQ(man.GetIndex(A), 0);
    EXPECT_EQ(sinks.events.back(), "refresh " + std::to_string(A));
    // The argument is a window index, not a camera id; window 1 holds B.
    man.RemoveCamera(1);
    EXPECT_EQ(man.GetCamera(1), 0u);
    EXPECT_EQ(man.GetIndex(B), -1);
    EXPECT_EQ(man.GetCameraCount(), 2);
    EXPECT_EQ(sinks.events.back(), "remove " + std::to_string(B));
}

TEST(CameraPlacement, SwapWithEmptyWindowMovesCameraAndSound) {
    CVideoCameraMan man;
    // Placed before the sinks register, so the event list holds only what the swap raises.
    man.AppendCamera(2, A);
    man.SetSoundOn(A, true);
    CameraSinks sinks(man);
    man.SwapCamera(2, 5);
    // A swap reports the two windows and raises no append or remove event, because the camera
    // stays open.
    EXPECT_EQ(sinks.events, (std::vector<std::string>{"index 2", "index 5"}));
    EXPECT_EQ(man.GetCamera(2), 0u);
    EXPECT_EQ(man.GetIndex(A), 5);
    EXPECT_TRUE(man.IsSoundOn(A));
    sinks.events.clear();
    // Two empty windows, or a window with itself, leave nothing to exchange.
    man.SwapCamera(0, 1);
    man.SwapCamera(5, 5);
    EXPECT_TRUE(sinks.events.empty());
    // The sound flag goes with the removal: the same camera put back in the same window starts
    // silent.
    man.RemoveCamera(5);
    man.AppendCamera(5, A);
    EXPECT_FALSE(man.IsSoundOn(A));
    // Id 0 stands for no camera, so it cannot have its sound on.
    man.SetSoundOn(0, true);
    EXPECT_FALSE(man.IsSoundOn(0));
}

struct RectCase {
    int count;
    int index;
    RECT rect;
};

TEST(VideoRects, WindowsAt800By600) {
    // Windows keep 2 pixels from the area's edge and 3 from each other. With four windows, the
    // first ends at 399 and its neighbour starts at 402. With six, window 0 covers two thirds of
    // each side, ending at 532 and 399. An index out of range, such as 6 of 6 or -1, gives an
    // empty rectangle.
    const RectCase cases[] = {
        {1, 0, {2, 2, 798, 598}},     {4, 0, {2, 2, 399, 299}},       {4, 1, {402, 2, 798, 299}},
        {4, 2, {2, 302, 399, 598}},   {4, 3, {402, 302, 798, 598}},   {6, 0, {2, 2, 532, 399}},
        {6, 1, {535, 2, 798, 199}},   {6, 2, {535, 202, 798, 399}},   {6, 3, {2, 402, 266, 598}},
        {6, 4, {269, 402, 532, 598}}, {6, 5, {535, 402, 798, 598}},   {6, 6, {0, 0, 0, 0}},
        {4, -1, {0, 0, 0, 0}},        {20, 4, {642, 2, 798, 149}},    {20, 19, {642, 452, 798, 598}},
        {24, 5, {668, 2, 798, 149}},  {24, 23, {668, 452, 798, 598}}, {28, 0, {2, 2, 399, 299}},
        {28, 10, {2, 302, 133, 399}}, {8, 7, {602, 452, 798, 598}},
    };
    for (const RectCase& c : cases) {
        // A new manager for each case keeps rectangles of an earlier count out of the result.
        CVideoRectMan man;
        man.SetArea(0, 0, 800, 600, c.count);
        RECT r = man.GetRect(c.index);
        EXPECT_TRUE(Same(r, c.rect)) << c.count << " windows, window " << c.index << ": (" << r.left << ","
                                     << r.top << "," << r.right << "," << r.bottom << ")";
    }
    CVideoRectMan six;
    six.SetArea(0, 0, 800, 600, 6);
    // GetArea returns the size of one small cell here, not the whole 800 by 600: a third of each
    // side, less the gaps.
    EXPECT_TRUE(Same(six.GetArea(), RECT{2, 2, 266, 199}));
}

TEST(VideoRects, HitTestsOnEdgesGapsAndMargins) {
    CVideoRectMan man;
    // No area has been set yet, so no point hits a window.
    EXPECT_EQ(man.HitTest(100, 100), -1);
    man.SetArea(0, 0, 800, 600, 4);
    const struct {
        // Left and top edges belong to a window, right and bottom edges do not: x 398 hits window
        // 0, but 399 is already in the gap. Likewise 797,597 is the last point of window 3.
        int x, y, window;
    } cases[] = {{2, 2, 0},    {1, 2, -1},     {398, 298, 0}, {399, 100, -1}, {400, 100, -1}, {402, 2, 1},
                 {401, 2, -1}, {100, 299, -1}, {100, 302, 2}, {797, 597, 3},  {798, 597, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(man.HitTest(c.x, c.y), c.window) << c.x << "," << c.y;
}

TEST(VideoRects, TooSmallAreaGivesEmptyRectangles) {
    CVideoRectMan man;
    // The margins and gaps of 64 windows need more than 10 pixels.
    man.SetArea(0, 0, 10, 10, 64);
    for (int i = 0; i < 64; ++i) {
        RECT r = man.GetRect(i);
        // The edges may meet or cross, so the test asks for no width and no height instead of four
        // zeros.
        EXPECT_TRUE(r.right <= r.left && r.bottom <= r.top) << i;
    }
    EXPECT_EQ(man.HitTest(5, 5), -1);
    EXPECT_EQ(man.HitTest(0, 0), -1);
}

TEST(VideoRects, UnknownCountKeepsTheRectanglesAndChecksTheIndex) {
    CVideoRectMan man;
    man.SetArea(0, 0, 800, 600, 4);
    // Seven is not a known window count, so the four rectangles stay. Index 5 is then out of range
    // and gives an empty one.
    man.SetArea(0, 0, 800, 600, 7);
    EXPECT_TRUE(Same(man.GetRect(3), RECT{402, 302, 798, 598}));
    EXPECT_TRUE(Same(man.GetRect(5), RECT{}));
    EXPECT_EQ(man.HitTest(500, 500), 3);
}

}  // namespace
