// 24-bit DIB rows of bitmaps, bitmaps from rows and from picture bytes, and picture resources.
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <vector>

#include "platform/ui/dibits.h"
#include "platform/ui/gdi.h"
#include "platform/ui/resource.h"
#include "platform/dynlib.h"
#include "platform/ui/tests/uitest.h"
#include "platform/ui/wnd.h"

namespace {

// Checks that pixels survive the way from a QImage through an HBITMAP into raw 24-bit rows and
// back, and that bitmaps, pictures and icons are found by number in a folder. Header24 supplies
// the format for the DIB calls; its positive height asks for bottom-up rows. The resource tests
// save numbered files in a temporary folder, make it the resource folder, and later set
// ZELK_UI_TEST_RESOURCES again, because that setting outlives a single test.
BITMAPINFO Header24(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    return info;
}

TEST(DibTest, RowsBottomUpPaddedAndBack) {
    QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(255, 0, 0));  // top left red
    image.setPixel(2, 1, qRgb(0, 0, 255));  // bottom right blue
    HBITMAP bitmap = zui::CreateBitmapFromImage(image);
    BITMAPINFO info = Header24(3, 2);
    // Without a buffer the call copies no pixels: it fills in biSizeImage and still returns the
    // row count.
    ASSERT_EQ(GetDIBits(nullptr, bitmap, 0, 2, nullptr, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.bmiHeader.biSizeImage, 24u);  // rows of 9 bytes padded to 12
    // The 0xAA fill shows that a padding byte read as 0 below was written by GetDIBits, not left
    // over.
    std::vector<uint8_t> rows(24, 0xAA);
    ASSERT_EQ(GetDIBits(nullptr, bitmap, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 2);
    // Bottom row first: its last pixel is blue (B, G, R = 255, 0, 0), padding zeroed.
    EXPECT_EQ(rows[6], 255);
    // The third pixel starts at byte 2 * 3 = 6, so byte 8 is its red and bytes 9 to 11 are
    // padding.
    EXPECT_EQ(rows[8], 0);
    EXPECT_EQ(rows[9], 0);
    EXPECT_EQ(rows[12 + 2], 255);  // top row, first pixel red
    EXPECT_EQ(rows[12], 0);
    // CBM_INIT makes the new bitmap take its pixels from the rows; without it their contents would
    // be ignored.
    HBITMAP back = CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, rows.data(), &info, DIB_RGB_COLORS);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(zui::BitmapImage(back)->pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(zui::BitmapImage(back)->pixel(2, 1), qRgb(0, 0, 255));
    BITMAPINFO deep = Header24(3, 2);
    deep.bmiHeader.biBitCount = 16;
    // A 16-bit request is refused with 0 rows rather than converted.
    EXPECT_EQ(GetDIBits(nullptr, bitmap, 0, 2, rows.data(), &deep, DIB_RGB_COLORS), 0);
    DeleteObject(back);
    DeleteObject(bitmap);
}

TEST(DibTest, PictureBytesAndResources) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "BMP"));
    HBITMAP decoded = zui::LoadBitmapBytes(bytes.constData(), size_t(bytes.size()));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(zui::BitmapImage(decoded)->size(), QSize(4, 3));
    DeleteObject(decoded);
    EXPECT_EQ(zui::LoadBitmapBytes("junk", 4), nullptr);

    QTemporaryDir dir;
    // The file name carries both type and number: picture_77 answers to type PICTURE, bitmap_78 to
    // LoadBitmapW.
    ASSERT_TRUE(image.save(dir.filePath("picture_77.bmp"), "BMP"));
    ASSERT_TRUE(image.save(dir.filePath("bitmap_78.bmp"), "BMP"));
    zui::SetResourceFolder(dir.path().toStdWString());
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(77), L"PICTURE");
    ASSERT_NE(found, nullptr);
    // The same image saved in the same format gives the same length in memory and on disk.
    EXPECT_EQ(SizeofResource(nullptr, found), DWORD(bytes.size()));
    // "BM" opens a BMP file, so the resource holds the file from its very first byte.
    EXPECT_EQ(memcmp(LockResource(LoadResource(nullptr, found)), "BM", 2), 0);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(79), L"Picture"), nullptr);
    // Number 77 exists, but only as a picture; the type has to match too.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(77), L"Icon"), nullptr);
    HBITMAP loaded = LoadBitmapW(nullptr, MAKEINTRESOURCEW(78));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(zui::BitmapImage(loaded)->size(), QSize(4, 3));
    DeleteObject(loaded);
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(77)), nullptr);
    zui::SetResourceFolder(QString::fromUtf8(ZELK_UI_TEST_RESOURCES).toStdWString());
}

TEST(ResourceTest, ProgramIconsComeFromTheResourceFolderAndWindowsRememberEachSize) {
    QTemporaryDir dir;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(dir.filePath("icon_300.png"), "PNG"));
    zui::SetResourceFolder(dir.path().toStdWString());
    HINSTANCE program = GetModuleHandleW(nullptr);
    HICON icon = LoadIconW(program, MAKEINTRESOURCEW(300));
    ASSERT_NE(icon, nullptr);
    // The same handle comes back, so the icon can still be used below after the folder has
    // changed.
    EXPECT_EQ(LoadIconW(program, MAKEINTRESOURCEW(300)), icon);  // loaded once
    EXPECT_EQ(LoadIconW(program, MAKEINTRESOURCEW(301)), nullptr);
    // A null instance does not look in the program's resource folder.
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(300)), nullptr);
    EXPECT_EQ(LoadIconW(program, L"icon"), nullptr);
    zui::SetResourceFolder(QString::fromUtf8(ZELK_UI_TEST_RESOURCES).toStdWString());

    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, L"Iconed", L"", WS_POPUP, 0, 0, 50, 50, nullptr, 0));
    EXPECT_TRUE(window.GetWidget()->windowIcon().isNull());
    EXPECT_EQ(window.SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
    // WM_SETICON returns the previous icon of that size, so the small one still gives 0 after the
    // big one was set.
    EXPECT_EQ(window.SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_FALSE(window.GetWidget()->windowIcon().isNull());
    EXPECT_EQ(window.SendMessage(WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(window.SendMessage(WM_SETICON, 7, reinterpret_cast<LPARAM>(icon)), 0);  // no such size
    window.DestroyWindow();
}

}  // namespace
