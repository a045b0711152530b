/*
 * Checks the bookkeeping behind the video panes without opening a window. Areas are cut into pane
 * rectangles, cameras are put into panes and walked, and state codes are turned into caption
 * texts, play sources and page types. Each test builds its own objects, so none depends on
 * another. For rectangles an area has to be set first, as a layout number or as a grid, and the
 * pane and hit questions then refer to the last area accepted.
 */
#include <gtest/gtest.h>

#include "plovix/LanguageMan.h"
#include "plovix/MediaSinkMan.h"
#include "plovix/PlaySource.h"
#include "plovix/VideoModel.h"
#include "plovix/VideoRectText.h"

namespace plovix {
namespace {

// RECT has no comparison of its own, so the four edges are compared here.
bool Same(const RECT& r, int left, int top, int right, int bottom) {
    return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

TEST(VideoRectMan, CutsLayoutsAndGrids) {
    CVideoRectMan rects;
    // The width divides as 2 + 98 + 3 + 98 + 2 = 203: a margin of 2 at the edges and a gap of 3
    // between panes.
    rects.SetLayoutArea(RECT{0, 0, 203, 203}, 4);
    RECT r{};
    ASSERT_TRUE(rects.GetPaneRect(0, r));
    EXPECT_TRUE(Same(r, 2, 2, 100, 100));
    rects.GetPaneRect(1, r);
    EXPECT_TRUE(Same(r, 103, 2, 201, 100));
    rects.GetPaneRect(2, r);
    EXPECT_TRUE(Same(r, 2, 103, 100, 201));
    rects.GetPaneRect(3, r);
    EXPECT_TRUE(Same(r, 103, 103, 201, 201));
    EXPECT_FALSE(rects.GetPaneRect(4, r));
    EXPECT_EQ(rects.HitTest(150, 150), 3);
    // x = 101 lies in the gap from 100 to 103, which belongs to no pane.
    EXPECT_EQ(rects.HitTest(101, 50), -1);

    rects.SetLayoutArea(RECT{0, 0, 32, 32}, 9);
    // 32 does not divide evenly: 2 + 8 + 3 + 7 + 3 + 7 + 2. The first column takes the pixel left
    // over.
    const int columns[3][2] = {{2, 10}, {13, 20}, {23, 30}};
    for (int i = 0; i < 3; ++i) {
        rects.GetPaneRect(i, r);
        EXPECT_EQ(r.left, columns[i][0]);
        EXPECT_EQ(r.right, columns[i][1]);
    }

    // Eight columns in 20 pixels leave no room once the gaps are taken. The pane still exists but
    // is empty, and no point hits it.
    rects.SetLayoutArea(RECT{0, 0, 20, 20}, 64);
    rects.GetPaneRect(63, r);
    EXPECT_TRUE(Same(r, 0, 0, 0, 0));
    EXPECT_EQ(rects.HitTest(10, 10), -1);

    // A number that is no layout changes nothing.
    rects.SetLayoutArea(RECT{0, 0, 203, 203}, 4);
    rects.SetLayoutArea(RECT{0, 0, 203, 203}, 5);
    EXPECT_TRUE(rects.GetPaneRect(3, r));
    EXPECT_FALSE(rects.GetPaneRect(4, r));

    // A 2 x 2 grid cuts the area exactly as the layout of four does.
    rects.SetGridArea(RECT{0, 0, 203, 203}, 2, 2);
    rects.GetPaneRect(3, r);
    EXPECT_TRUE(Same(r, 103, 103, 201, 201));
}

TEST(VideoRectMan, BigPaneLayouts) {
    struct Case {
        int layout;
        int side;
        std::vector<int> cells;  // grid cells of panes 1 on
    };
    // The big pane covers 2 x 2 cells for layout 6 and 3 x 3 for the others. Layout 28 is thus 36
    // - 9 = 27 small cells and the big one.
    for (const Case& c : {Case{6, 3, {2, 5, 6, 7, 8}}, Case{8, 4, {3, 7, 11, 12, 13, 14, 15}},
                          Case{28, 6, {3,  4,  5,  9,  10, 11, 15, 16, 17, 18, 19, 20, 21, 22,
                                       23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}}}) {
        CVideoRectMan layout;
        CVideoRectMan grid;
        const RECT area{0, 0, 600, 600};
        layout.SetLayoutArea(area, c.layout);
        grid.SetGridArea(area, c.side, c.side);
        for (size_t i = 0; i < c.cells.size(); ++i) {
            RECT pane{};
            RECT cell{};
            layout.GetPaneRect(static_cast<int>(i + 1), pane);
            grid.GetPaneRect(c.cells[i], cell);
            EXPECT_TRUE(Same(pane, cell.left, cell.top, cell.right, cell.bottom))
                << c.layout << " pane " << i + 1;
        }
        RECT big{};
        RECT first{};
        RECT last{};
        layout.GetPaneRect(0, big);
        grid.GetPaneRect(0, first);
        const int cells = c.layout == 6 ? 2 : 3;
        // The index of the cell at the big pane's lower right corner: 3 * 1 + 1 = 4 for layout 6,
        // 4 * 2 + 2 = 10 for layout 8 and 6 * 2 + 2 = 14 for layout 28.
        grid.GetPaneRect(c.side * (cells - 1) + cells - 1, last);
        EXPECT_TRUE(Same(big, first.left, first.top, last.right, last.bottom)) << c.layout;
    }
}

TEST(VideoModel, PlayModeSwitchesRefuseOutsideTheirTables) {
    CVideoPlayModeMan mode;
    EXPECT_FALSE(mode.SetPlaySpeed(3));
    EXPECT_TRUE(mode.SetPlaySpeed(38));
    EXPECT_FALSE(mode.SetConnCount(11));
    EXPECT_TRUE(mode.SetConnCount(10));
    // Unknown bits do not cause a refusal. They are dropped, and of 0xFF the bits 0x73 remain.
    EXPECT_TRUE(mode.SetMediaMode(0xFF));
    EXPECT_EQ(mode.GetMediaMode(), 0x73u);
    EXPECT_FALSE(mode.SetPlayMode(3));
    EXPECT_EQ(mode.GetPlayTypeCode(), 1);
    EXPECT_TRUE(mode.SetPlayType(3));
    EXPECT_EQ(mode.GetPlayTypeCode(), 2);

    CVideoLayoutMan layout;
    int columns = 0;
    int rows = 0;
    int count = 0;
    // The two kinds of layout exclude each other: setting one makes the getter of the other answer
    // false.
    layout.SetLayoutEx(3, 2);
    EXPECT_FALSE(layout.GetLayout(count));
    EXPECT_TRUE(layout.GetLayoutEx(columns, rows));
    EXPECT_EQ(layout.GetCount(), 6);
    layout.SetLayout(9);
    EXPECT_FALSE(layout.GetLayoutEx(columns, rows));
    EXPECT_TRUE(layout.GetLayout(count));
    EXPECT_EQ(count, 9);
}

TEST(VideoModel, CamerasInPanesSwapAndWalkByKey) {
    CVideoCameraMan cameras;
    cameras.SetCamera(0, 30);
    cameras.SetCamera(2, 10);
    // Camera 10 already sits in pane 2, so this call leaves pane 3 empty.
    cameras.SetCamera(3, 10);  // a camera is in one pane only
    EXPECT_EQ(cameras.GetCamera(3), 0u);
    VideoTextInfo info;
    info.entries[0] = {1, L"door"};
    EXPECT_EQ(cameras.SetVideoText(10, info), 0);
    EXPECT_LT(cameras.SetVideoText(99, info), 0);

    cameras.SwapPane(2, 5);  // into an empty pane, with its caption
    EXPECT_EQ(cameras.GetPane(10), 5);
    EXPECT_EQ(cameras.GetVideoText(10).entries[0].text, L"door");
    cameras.SwapPane(1, 4);  // two empty panes
    EXPECT_EQ(cameras.GetCameraCount(), 2);

    // The walk goes by camera number and not by pane: 10 in pane 5 comes before 30 in pane 0. Past
    // the end it keeps answering 0.
    EXPECT_EQ(cameras.GetFirstCamera(), 10u);
    EXPECT_EQ(cameras.GetNextCamera(), 30u);
    EXPECT_EQ(cameras.GetNextCamera(), 0u);
    EXPECT_EQ(cameras.GetNextCamera(), 0u);
    // Emptying a pane returns the camera that was in it, or 0 when there was none.
    EXPECT_EQ(cameras.RemovePane(4), 0u);
    EXPECT_EQ(cameras.RemovePane(5), 10u);
    EXPECT_EQ(cameras.GetPane(10), -1);
}

TEST(VideoModel, CaptionStateLines) {
    EXPECT_EQ(CameraStateTextId(1, 1, 1, false, 0), IDS_CAMERA_MEDIAWAITING);
    // The same unlisted media state 99 reads as requesting or as finished, depending on the third
    // argument alone.
    EXPECT_EQ(CameraStateTextId(1, 99, 1, false, 0), IDS_CAMERA_MEDIAREQING);
    EXPECT_EQ(CameraStateTextId(1, 99, 2, false, 0), IDS_CAMERA_PLAYFINISH);
    EXPECT_EQ(CameraStateTextId(3, 8, 1, false, 0), IDS_CAMERA_OFFLINE);
    // Offline counts as online in remote playback: the media state decides.
    EXPECT_EQ(CameraStateTextId(3, 8, 2, true, 0), IDS_CAMERA_MEDIACONNFAIL);
    EXPECT_EQ(CameraStateTextId(0, 0, 1, false, 0), IDS_CAMERA_CONNING);
    EXPECT_EQ(CameraStateTextId(9, 0, 1, false, 0), IDS_CAMERA_FORWARDLIMIT);
    // A waiting camera in remote playback shows what its recording dates say.
    const std::pair<int, uint32_t> byDates[] = {
        {0, IDS_CAMERA_MEDIAREQING}, {1, IDS_CAMERA_RECDATAEMPTY}, {2, IDS_CAMERA_MEDIAWAITING}};
    for (auto [dates, id] : byDates) {
        EXPECT_EQ(CameraStateTextId(1, 4, 2, true, dates), id) << dates;
    }
}

TEST(PlaySource, OfferedSourcesAndDefault) {
    PlaySources offered = OfferedPlaySources(4, 0x10 | 0x20 | 0x40 | 0x01, 0);
    EXPECT_TRUE(offered.server);
    EXPECT_TRUE(offered.sdCard);
    EXPECT_FALSE(offered.nas);
    EXPECT_EQ(DefaultPlaySource(offered), kPlaySourceServer);
    // Bit 0x10 alone does not offer the server, although the combination above that contains it
    // does.
    EXPECT_FALSE(OfferedPlaySources(4, 0x10, 0).server);
    EXPECT_EQ(DefaultPlaySource(OfferedPlaySources(4, 0x1000 | 0x2000 | 0x4000, 0)), kPlaySourceBackup);
    // Type 2 is judged by the third argument, where type 4 above was judged by the second.
    EXPECT_EQ(DefaultPlaySource(OfferedPlaySources(2, 0, 0x08 | 0x01)), kPlaySourceSDCard);
    EXPECT_TRUE(OfferedPlaySources(2, 0, 0).recorder);
    // Type 7 offers no particular source even with every bit set, so the default falls back to
    // any.
    EXPECT_EQ(DefaultPlaySource(OfferedPlaySources(7, 0xFFFFFFFF, 0xFFFFFFFF)), kPlaySourceAny);
}

TEST(MediaSink, PageTypes) {
    // Each entry belongs to the page number at the same index in the table below it.
    const uint32_t video[] = {3, 2, 5, 7, 8};
    const int32_t pageVideo[] = {1, 3, 5, 7, 9};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(PageVideoType(video[i]), pageVideo[i]);
    }
    const uint32_t audio[] = {1, 4, 6, 33, 36, 38};
    const int32_t pageAudio[] = {12, 13, 11, 15, 16, 14};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(PageAudioType(audio[i]), pageAudio[i]);
    }
    // A type outside the table gives 0.
    EXPECT_EQ(PageVideoType(17), 0);
}

}  // namespace
}  // namespace plovix
