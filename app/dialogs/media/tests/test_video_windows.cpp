// The video area painted offscreen: frame colours, the area outside the windows, the product name
// in empty windows, and the scaled backgrounds that equal windows share.
#include "app/dialogs/media/VideoWindowHelper.h"
#include "app/dialogs/media/tests/MediaFixture.h"

namespace mediatest {
namespace {

class VideoWindows : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        area = std::make_unique<skinuitest::RecordingParent>(800, 600);
        helper = std::make_unique<CVideoWindowHelper>();
    }
    void TearDown() override {
        helper.reset();
        area.reset();
        MediaTest::TearDown();
    }
    // The area painted into a memory bitmap as the video area's WM_PAINT would.
    COLORREF PaintAndRead(int x, int y) {
        CClientDC windowDC(area.get());
        CDC dc;
        dc.CreateCompatibleDC(&windowDC);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&windowDC, 800, 600);
        CBitmap* old = dc.SelectObject(&bitmap);
        helper->EraseBackground(&dc);
        helper->PaintWindows(&dc, false);
        const COLORREF pixel = dc.GetPixel(x, y);
        dc.SelectObject(old);
        return pixel;
    }
    std::unique_ptr<skinuitest::RecordingParent> area;
    std::unique_ptr<CVideoWindowHelper> helper;
};

TEST_F(VideoWindows, ActiveFrameIsGreenIdleFramesDarkAndTheOutsideGrey) {
    helper->Attach(area->GetSafeHwnd(), nullptr);
    helper->Relayout();
    locator.videoCameras.CVideoCameraMan::AppendCamera(1, 5);
    locator.active.SetActive(1, 5, false);
    const RECT first = locator.rects.GetRect(0);
    const RECT second = locator.rects.GetRect(1);
    ASSERT_LT(first.left, first.right);
    EXPECT_EQ(PaintAndRead(second.left - 1, second.top + 10), kFrameActive);
    EXPECT_EQ(PaintAndRead(first.left - 1, first.top + 10), kFrameIdle);
    EXPECT_EQ(PaintAndRead(0, 0), kVideoOutside);
    // An empty window without picture shows its interior (and the product name) inside the frame.
    EXPECT_EQ(PaintAndRead(first.left + 2, first.top + 2), kVideoInterior);
}

TEST_F(VideoWindows, SixtyFourEqualWindowsShareAtMostTwoScaledBitmaps) {
    CClientDC windowDC(area.get());
    CBitmap picture;
    ASSERT_TRUE(picture.CreateCompatibleBitmap(&windowDC, 64, 48));
    locator.layout.SetLayout(64, false);
    helper->Attach(area->GetSafeHwnd(), picture);
    helper->Relayout();
    EXPECT_GE(helper->GetScaledBitmapCount(), 1u);
    EXPECT_LE(helper->GetScaledBitmapCount(), 2u);
    helper->Detach();
}

TEST_F(VideoWindows, WithoutAPictureARelayoutBuildsNoCache) {
    helper->Attach(area->GetSafeHwnd(), nullptr);
    helper->Relayout();
    EXPECT_EQ(helper->GetScaledBitmapCount(), 0u);
}

}  // namespace
}  // namespace mediatest
