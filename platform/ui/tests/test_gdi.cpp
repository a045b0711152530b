// Drawing: memory DCs and bitmaps, blits and stretches, text layout flags, fonts, regions and
// pictures from files.
#include <QImage>
#include <QTemporaryDir>

#include "platform/ui/gdi.h"
#include "platform/ui/tests/uitest.h"

namespace {

// A memory DC over a fresh bitmap filled white.
struct Canvas {
    // The bitmap must be selected before the fill, since a memory DC draws into its selected
    // bitmap. The one it replaces is kept for the destructor.
    Canvas(int w, int h) {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    }
    // Members are destroyed in reverse order, the bitmap before the DC, so the old bitmap goes
    // back first and ours is no longer selected when it is deleted.
    ~Canvas() { dc.SelectObject(old); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

TEST(GdiTest, MemoryDcBlitsAndReadsPixels) {
    Canvas source(2, 2);
    source.dc.SetPixel(0, 0, RGB(255, 0, 0));
    source.dc.SetPixel(1, 1, RGB(0, 0, 255));
    EXPECT_EQ(source.dc.GetPixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(source.dc.GetPixel(1, 0), RGB(255, 255, 255));
    // A point outside the 2 x 2 bitmap gives CLR_INVALID, not a colour.
    EXPECT_EQ(source.dc.GetPixel(5, 5), CLR_INVALID);

    Canvas copy(4, 4);
    // The copy shifts by 2: source (0, 0) lands on (2, 2) and (1, 1) on (3, 3), while (1, 1) of
    // the target stays white.
    ASSERT_TRUE(copy.dc.BitBlt(2, 2, 2, 2, &source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(copy.dc.GetPixel(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(copy.dc.GetPixel(3, 3), RGB(0, 0, 255));
    EXPECT_EQ(copy.dc.GetPixel(1, 1), RGB(255, 255, 255));

    // Nearest-pixel stretching keeps the colours; halftone blends them.
    Canvas nearest(8, 8), smooth(8, 8);
    nearest.dc.SetStretchBltMode(COLORONCOLOR);
    smooth.dc.SetStretchBltMode(HALFTONE);
    // Each source pixel becomes a 4 x 4 block: red covers x 0 to 3, and the white of source (1, 0)
    // starts at x = 4.
    ASSERT_TRUE(nearest.dc.StretchBlt(0, 0, 8, 8, &source.dc, 0, 0, 2, 2, SRCCOPY));
    ASSERT_TRUE(smooth.dc.StretchBlt(0, 0, 8, 8, &source.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(nearest.dc.GetPixel(3, 3), RGB(255, 0, 0));
    EXPECT_EQ(nearest.dc.GetPixel(4, 3), RGB(255, 255, 255));
    // (4, 3) lies right beside the red block, so smoothing must mix red into it. The exact shade
    // depends on the filter, hence only the two pure colours are ruled out.
    const COLORREF blended = smooth.dc.GetPixel(4, 3);
    EXPECT_NE(blended, RGB(255, 0, 0));
    EXPECT_NE(blended, RGB(255, 255, 255));

    BITMAP info{};
    // On success GetBitmap returns the number of bytes it filled in.
    ASSERT_EQ(copy.bitmap.GetBitmap(&info), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmHeight, 4);
}

TEST(GdiTest, DrawTextMeasuresBreaksAndElides) {
    Canvas canvas(300, 200);
    CDC& dc = canvas.dc;
    const CSize extent = dc.GetTextExtent(L"Hello world");
    CRect single(10, 10, 10, 10);
    // DT_CALCRECT draws nothing: it grows the rectangle from its left and top to fit the text and
    // returns the height. Starting at 10 rather than 0 shows that the origin is kept.
    const int height = dc.DrawText(L"Hello world", &single, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(single.Width(), extent.cx);
    EXPECT_EQ(single.Height(), height);
    EXPECT_EQ(single.left, 10);

    // Word break inside a narrow rectangle takes several lines; the width stays within it.
    CRect wrapped(0, 0, extent.cx * 2 / 3, 0);
    // Despite its name, this is a height in pixels, not a count. "Hello world" is wider than the
    // 2/3 it is given, so the text needs at least two lines of `height` each.
    const int lines = dc.DrawText(L"Hello world Hello world", &wrapped, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(lines, 2 * height);
    EXPECT_LE(wrapped.Width(), extent.cx * 2 / 3);

    // '&' marks a mnemonic unless DT_NOPREFIX: the text is narrower without the ampersand.
    CRect prefixed(0, 0, 0, 0), plain(0, 0, 0, 0);
    dc.DrawText(L"A&B", &prefixed, DT_CALCRECT | DT_SINGLELINE);
    dc.DrawText(L"A&B", &plain, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_LT(prefixed.Width(), plain.Width());

    // An elided text stays inside its rectangle; the plain one would run past it.
    const struct {
        UINT format;
        bool inside;
    } cases[] = {{DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP, true}, {DT_SINGLELINE | DT_NOCLIP, false}};
    for (const auto& c : cases) {
        // A fresh strip for each case, so that ink from the one before cannot count as running
        // past the box.
        Canvas strip(300, 40);
        strip.dc.SetTextColor(RGB(0, 0, 0));
        CRect box(0, 0, 60, 40);
        // Both formats carry DT_NOCLIP; otherwise clipping would hide the overrun and the plain
        // text would seem to fit as well.
        strip.dc.DrawText(L"A long text that does not fit", &box, c.format);
        bool beyond = false;
        // The box covers x 0 to 59. The scan starts at 61, which leaves column 60 as slack, and
        // the first pixel that is not white ends both loops.
        for (int x = 61; x < 300 && !beyond; ++x) {
            for (int y = 0; y < 40; ++y) {
                if (strip.dc.GetPixel(x, y) != RGB(255, 255, 255)) {
                    beyond = true;
                    break;
                }
            }
        }
        EXPECT_EQ(!beyond, c.inside) << c.format;
    }
}

TEST(GdiTest, FontsRegionsAndSystemTables) {
    CFont font;
    // The size is in tenths of a point, so 100 is 10 points: 10 * 96 / 72 = 13.3, cut to 13. A
    // negative lfHeight means character height without the internal leading.
    ASSERT_TRUE(font.CreatePointFont(100, L"Arial"));
    LOGFONTW lf{};
    ASSERT_TRUE(font.GetLogFont(&lf));
    EXPECT_EQ(lf.lfHeight, -13);  // 10 points at 96 dots per inch
    EXPECT_EQ(std::wstring(lf.lfFaceName), L"Arial");

    // Rounded top corners, square bottom corners: the popup's region.
    CRgn round, lower;
    ASSERT_TRUE(round.CreateRoundRectRgn(0, 0, 101, 61, 5, 5));
    ASSERT_TRUE(lower.CreateRectRgn(0, 30, 100, 60));
    // The result may go into one of its sources. The lower rectangle covers x 0 to 99 and y 30 to
    // 59, which fills in the rounded bottom corners and leaves the top ones cut.
    EXPECT_NE(round.CombineRgn(&round, &lower, RGN_OR), RGN_ERROR);
    EXPECT_FALSE(round.PtInRegion(0, 0));
    EXPECT_TRUE(round.PtInRegion(50, 1));
    EXPECT_TRUE(round.PtInRegion(0, 59));
    // Right edges are exclusive: x = 100 is outside even though the round rectangle was given 101.
    EXPECT_FALSE(round.PtInRegion(100, 30));

    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    // The screen width depends on the machine, so it only has to be positive, unlike the fixed
    // values above.
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
}

TEST(GdiTest, PicturesLoadFromBmpJpegPngAndGif) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Each name serves both as the file extension and as the format passed to Qt.
    for (const char* kind : {"bmp", "jpg", "png"}) {
        ASSERT_TRUE(picture.save(dir.path() + "/p." + kind, kind));
    }
    // A 7 x 5 GIF written by hand (Qt reads GIF but does not write it).
    static const unsigned char gif[] = {'G',  'I', 'F', '8', '9', 'a',  7,    0,    5,    0, 0x80, 0, 0,
                                        0xFF, 0,   0,   0,   0,   0,    0x2C, 0,    0,    0, 0,    7, 0,
                                        5,    0,   0,   2,   4,   0x84, 0x8F, 0xA9, 0x5B, 0, 0x3B};
    QFile gifFile(dir.path() + "/p.gif");
    ASSERT_TRUE(gifFile.open(QIODevice::WriteOnly));
    gifFile.write(reinterpret_cast<const char*>(gif), sizeof(gif));
    // Closing flushes the bytes to disk before LoadImageW opens the file by its path.
    gifFile.close();
    for (const char* kind : {"bmp", "jpg", "png", "gif"}) {
        const std::wstring path = (dir.path() + "/p." + kind).toStdWString();
        auto bitmap =
            static_cast<HBITMAP>(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        // A width and height of 0 ask for the picture's own size, so 7 x 5 is expected from each
        // format.
        ASSERT_NE(bitmap, nullptr) << kind;
        BITMAP info{};
        ASSERT_EQ(GetObjectW(bitmap, sizeof(info), &info), static_cast<int>(sizeof(info))) << kind;
        EXPECT_EQ(info.bmWidth, 7) << kind;
        EXPECT_EQ(info.bmHeight, 5) << kind;
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    EXPECT_EQ(LoadImageW(nullptr, L"/nonexistent.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

}  // namespace

namespace {

TEST(GdiTest, FrameRgnPaintsTheEdgeOfAnAlternateTriangle) {
    Canvas canvas(20, 20);
    // A right angle at (2, 2) with the long side along x + y = 20.
    const POINT points[3] = {{2, 2}, {18, 2}, {2, 18}};
    CRgn triangle;
    ASSERT_TRUE(triangle.CreatePolygonRgn(points, 3, ALTERNATE));
    CBrush grey(RGB(95, 95, 95));
    // The frame is one pixel wide and lies inside the region's edge, so it shows on columns and
    // rows that belong to the triangle.
    ASSERT_TRUE(canvas.dc.FrameRgn(&triangle, &grey, 1, 1));
    EXPECT_EQ(canvas.dc.GetPixel(2, 10), RGB(95, 95, 95));    // left edge
    EXPECT_EQ(canvas.dc.GetPixel(10, 2), RGB(95, 95, 95));    // top edge
    EXPECT_EQ(canvas.dc.GetPixel(5, 5), RGB(255, 255, 255));  // inside stays
    // 16 + 16 = 32 is past the long side, so this point is outside the triangle and keeps the
    // white background.
    EXPECT_EQ(canvas.dc.GetPixel(16, 16), RGB(255, 255, 255));
    EXPECT_FALSE(canvas.dc.FrameRgn(nullptr, &grey, 1, 1));
}

}  // namespace
