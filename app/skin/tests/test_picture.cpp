/*
 * Drives the skin's picture cache and bitmap wrapper with small bitmaps of known colours, and
 * checks the results through handles, sizes and single pixels. Files go to a temporary folder,
 * written by the wrapper's own save and read back either through the cache or by a direct load.
 * Bitmaps are created raw, so each test settles who frees them: a shared one stays with the test,
 * an attached one passes to the picture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "SkinTestFiles.h"
#include "app/skin/Dib.h"
#include "app/skin/NVRSkin.h"
#include "app/skin/SkinPicture.h"

namespace {

// A bitmap filled with one colour.
HBITMAP Filled(int width, int height, COLORREF colour) {
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = dc.SelectObject(bitmap);
    dc.FillSolidRect(0, 0, width, height, colour);
    // The bitmap leaves the DC before it is returned. The caller then owns it and must delete it
    // or attach it to a picture.
    dc.SelectObject(old);
    return bitmap;
}

// A memory DC over a white canvas.
struct Canvas {
    Canvas(int w, int h) : bitmap(Filled(w, h, RGB(255, 255, 255))) {
        dc.CreateCompatibleDC(nullptr);
        old = dc.SelectObject(bitmap);
    }
    ~Canvas() {
        // The bitmap is taken out of the DC first, because GDI does not delete a bitmap that is
        // still selected.
        dc.SelectObject(old);
        dc.DeleteDC();
        DeleteObject(bitmap);
    }
    HBITMAP bitmap;
    CDC dc;
    HGDIOBJ old = nullptr;
};

bool SavePicture(HBITMAP bitmap, const std::wstring& path, int format) {
    CSkinPicture picture;
    // Sharing leaves ownership with the caller, so one bitmap can be saved several times.
    picture.ShareBitmap(bitmap);
    return picture.SaveFile(path, format) == 1;
}

SIZE SizeOf(HBITMAP bitmap) {
    CSkinPicture picture;
    picture.ShareBitmap(bitmap);
    SIZE size{};
    picture.GetSize(&size);
    return size;
}

TEST(PictureManager, CachesScalesAndRetries) {
    SkinTempDir dir;
    zelk::picture_manager skin;
    EXPECT_EQ(skin.GetBitmap(L"a.bmp"), nullptr);  // no skin folder yet
    skin.SetSkinPath(dir.Wide());
    HBITMAP red = Filled(10, 10, RGB(255, 0, 0));
    ASSERT_TRUE(SavePicture(red, dir.Wide("a.bmp"), 0));
    HBITMAP first = skin.GetBitmap(L"a.bmp");
    ASSERT_NE(first, nullptr);
    // With the file gone, a second lookup can succeed only from the cache.
    std::filesystem::remove(dir.Native("a.bmp"));
    EXPECT_EQ(skin.GetBitmap(L"a.bmp"), first);
    EXPECT_EQ(skin.GetOriginalBitmap(L"a.bmp"), nullptr);  // separate cache, file gone
    // A failed lookup must not be remembered: the same name has to load once the file exists.
    EXPECT_EQ(skin.GetBitmap(L"b.bmp"), nullptr);
    ASSERT_TRUE(SavePicture(red, dir.Wide("b.bmp"), 1));
    HBITMAP b = skin.GetBitmap(L"b.bmp");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SizeOf(b).cx, 10);
    EXPECT_EQ(skin.GetBitmap(L"../a.bmp"), nullptr);
    // Setting the same folder again must keep the cache, since a.bmp can no longer be read from
    // disk.
    skin.SetSkinPath(dir.Wide());
    EXPECT_EQ(skin.GetBitmap(L"a.bmp"), first);

    HBITMAP scaled = zelk::ScaleBitmap(red, 1.25, 1.5);
    // 10 x 1.25 = 12.5 gives 12, and 10 x 1.5 gives 15.
    EXPECT_EQ(SizeOf(scaled).cx, 12);
    EXPECT_EQ(SizeOf(scaled).cy, 15);
    DeleteObject(scaled);
    DeleteObject(red);
}

TEST(SkinPicture, SharedOutlivesHolderAttachedDoesNot) {
    HBITMAP shared = Filled(4, 4, RGB(1, 2, 3));
    HBITMAP owned = Filled(4, 4, RGB(1, 2, 3));
    {
        // Both holders end with this block, which frees the attached bitmap and leaves the shared
        // one valid.
        CSkinPicture a;
        CSkinPicture b;
        a.ShareBitmap(shared);
        b.AttachBitmap(owned);
    }
    BITMAP info{};
    EXPECT_NE(GetObjectW(shared, sizeof(info), &info), 0);
    EXPECT_EQ(GetObjectW(owned, sizeof(info), &info), 0);
    CSkinPicture sharing;
    sharing.ShareBitmap(shared);
    // Detaching hands out a bitmap only if the picture owns it. A shared one gives null, yet the
    // picture still lets go of its handle.
    EXPECT_EQ(sharing.DetachBitmap(), nullptr);
    EXPECT_EQ(sharing.GetHandle(), nullptr);
    EXPECT_NE(GetObjectW(shared, sizeof(info), &info), 0);
    DeleteObject(shared);
}

TEST(SkinPicture, CellsClipAndDrawOnlyWhatFits) {
    // An 80-pixel strip of 4 cells: cell 1 (x 20..39) is green, the rest blue.
    HBITMAP strip = Filled(80, 10, RGB(0, 0, 255));
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        HGDIOBJ old = dc.SelectObject(strip);
        dc.FillSolidRect(20, 0, 20, 10, RGB(0, 255, 0));
        dc.SelectObject(old);
    }
    CSkinPicture picture;
    picture.AttachBitmap(strip);
    Canvas canvas(40, 10);
    // A cell is 80 / 4 = 20 pixels wide. The 30-pixel target therefore gets green up to x = 19 and
    // stays white from 20 on.
    EXPECT_NE(picture.DrawCellClipped(&canvas.dc, RECT{0, 0, 30, 10}, 4, 1, 1, 0), 0);
    EXPECT_EQ(canvas.dc.GetPixel(19, 5), RGB(0, 255, 0));
    EXPECT_EQ(canvas.dc.GetPixel(20, 5), RGB(255, 255, 255));
    Canvas narrow(40, 10);
    // Here the target is narrower than the cell, so drawing stops at its edge: 9 is green, 10
    // still white.
    EXPECT_NE(picture.DrawCellClipped(&narrow.dc, RECT{0, 0, 10, 10}, 4, 1, 1, 0), 0);
    EXPECT_EQ(narrow.dc.GetPixel(9, 5), RGB(0, 255, 0));
    EXPECT_EQ(narrow.dc.GetPixel(10, 5), RGB(255, 255, 255));
    // A grid of 0 by 0 cells has no cell size and must draw nothing.
    EXPECT_EQ(picture.DrawCell(&narrow.dc, POINT{0, 0}, 0, 0, 1, 0), 0);
    // Source x = 80 lies just past the strip's last column, 79.
    EXPECT_EQ(picture.Draw(&narrow.dc, POINT{0, 0}, POINT{80, 0}), 0);
    EXPECT_EQ(picture.Draw(nullptr, POINT{0, 0}, POINT{0, 0}), 0);
    COLORREF colour = 0;
    // Pixel 5 of cell 1 is strip pixel 20 + 5 = 25, inside the green part.
    EXPECT_EQ(picture.GetCellPixel(5, 5, &colour, 4, 1, 1, 0), 1);
    EXPECT_EQ(colour, RGB(0, 255, 0));
}

TEST(SkinPicture, LoadSaveAndTransforms) {
    SkinTempDir dir;
    CSkinPicture picture;
    HBITMAP bitmap = Filled(2, 1, RGB(255, 0, 0));
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        HGDIOBJ old = dc.SelectObject(bitmap);
        // The two pixels are now red, blue, so each transform below shows in which colour comes
        // first.
        dc.SetPixel(1, 0, RGB(0, 0, 255));
        dc.SelectObject(old);
    }
    picture.AttachBitmap(bitmap);
    EXPECT_EQ(picture.SaveFile(dir.Wide("x.bmp"), 2), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Native("x.bmp")));
    ASSERT_EQ(picture.Mirror(), 1);
    COLORREF colour = 0;
    picture.GetPixel(0, 0, &colour);
    EXPECT_EQ(colour, RGB(0, 0, 255));
    // A clockwise turn makes 2 x 1 into 1 x 2 and brings the left pixel, blue since the mirroring,
    // to the top.
    ASSERT_EQ(picture.RotateRight(), 1);
    SIZE size{};
    picture.GetSize(&size);
    EXPECT_EQ(size.cx, 1);
    EXPECT_EQ(size.cy, 2);
    picture.GetPixel(0, 0, &colour);
    EXPECT_EQ(colour, RGB(0, 0, 255));
    ASSERT_EQ(picture.RotateLeft(), 1);
    picture.GetPixel(0, 0, &colour);
    EXPECT_EQ(colour, RGB(0, 0, 255));
    ASSERT_EQ(picture.SaveFile(dir.Wide("x.bmp"), 0), 1);
    // A load that fails must leave the current bitmap in place, down to the same handle.
    HBITMAP before = picture.GetHandle();
    EXPECT_EQ(picture.LoadFile(dir.Wide("missing.bmp")), 0);
    EXPECT_EQ(picture.GetHandle(), before);
    ASSERT_EQ(picture.LoadFile(dir.Wide("x.bmp")), 1);
    // The file was saved in the mirrored order blue, red, so red at x = 1 proves the round trip.
    picture.GetPixel(1, 0, &colour);
    EXPECT_EQ(colour, RGB(255, 0, 0));
}

}  // namespace
