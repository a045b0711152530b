// The screen factors reach fonts, layout rectangles and skin pictures. The process-wide resolution
// is set to 1.5 x 1.25 for this test only and put back to 1.0 at its end.
#include <gtest/gtest.h>

#include "SkinTestFiles.h"
#include "app/skin/NVRControl.h"
#include "app/skin/NVRFont.h"
#include "app/skin/NVRPath.h"
#include "app/skin/NVRSkin.h"
#include "app/skin/SkinPicture.h"

namespace {

TEST(ScreenFactors, ScaleFontsLayoutAndPictures) {
    zelk::IResolution* resolution = zelk::GetResolution();
    ASSERT_TRUE(resolution->SetDesignSize(1000, 800));
    // The factors are actual over design size: 1500 / 1000 = 1.5 across and 1000 / 800 = 1.25
    // down.
    ASSERT_TRUE(resolution->SetActualSize(1500, 1000));
    // A font 4 made earlier at another factor would spoil the height check, so it is dropped
    // first.
    zelk::GetFontParam(4)->DeleteFont();

    // Normal_Text: 105 x 1.25 = 131 tenths (truncated), 96 x 131 / 720 = 17 pixels.
    zelk::font_manager fonts;
    LOGFONTW log{};
    ASSERT_NE(fonts.GetFont(4), nullptr);
    fonts.GetFont(4)->GetLogFont(&log);
    EXPECT_EQ(log.lfHeight, -17);
    fonts.GetFont(zelk::kDeleteAllFonts);

    SkinTempDir dir;
    dir.Write("layout.xml",
              "<module id=\"1\"><button id=\"2\" x=\"-7\" y=\"10\" width=\"10\" height=\"10\"/></module>");
    zelk::control_manager layout;
    layout.LoadResourceFile(dir.Wide("layout.xml"));
    const RECT rect = layout.GetRect(1, 2);
    // Position and size are scaled and truncated separately, then added. Left is -7 x 1.5 = -10.5,
    // cut to -10, and the width 15 puts right at 5. Top and height are both 12.5, cut to 12, so
    // bottom is 24, not the 25 that scaling the edge 20 would give.
    EXPECT_EQ(rect.left, -10);
    EXPECT_EQ(rect.top, 12);
    EXPECT_EQ(rect.right, 5);
    EXPECT_EQ(rect.bottom, 24);

    CSkinPicture picture;
    picture.AttachBitmap(CreateCompatibleBitmap(nullptr, 10, 10));
    ASSERT_EQ(picture.SaveFile(dir.Wide("p.bmp"), 0), 1);
    zelk::picture_manager skin;
    skin.SetSkinPath(dir.Wide());
    SIZE scaled{};
    CSkinPicture view;
    // The scaled lookup gives 10 x 1.5 = 15 by 10 x 1.25 = 12 (truncated), while the original one
    // keeps 10.
    view.ShareBitmap(skin.GetBitmap(L"p.bmp"));
    view.GetSize(&scaled);
    EXPECT_EQ(scaled.cx, 15);
    EXPECT_EQ(scaled.cy, 12);
    view.ShareBitmap(skin.GetOriginalBitmap(L"p.bmp"));
    view.GetSize(&scaled);
    EXPECT_EQ(scaled.cx, 10);

    ASSERT_TRUE(resolution->SetActualSize(1000, 800));
    EXPECT_EQ(resolution->GetScaleX(), 1.0);
    EXPECT_EQ(resolution->GetScaleY(), 1.0);
}

}  // namespace
