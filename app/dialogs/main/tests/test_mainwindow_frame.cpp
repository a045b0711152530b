// The main window's frame drawn from its picture at a size other than the picture's, its icon, and
// the Config-menu commands whose dialogs are part of the program.
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <string>

#include "app/dialogs/main/TelvaneDlg.h"
#include "app/dialogs/main/tests/MainWindowFixture.h"
#include "app/dialogs/media/DlgAVIConvert.h"
#include "app/dialogs/admin/DlgAutoLogin.h"
#include "app/dialogs/admin/DlgCameraSearch.h"
#include "app/dialogs/admin/DlgHotKey.h"
#include "app/dialogs/admin/DlgImageUpdate.h"
#include "app/dialogs/media/DlgDownloadManage.h"
#include "app/dialogs/media/DlgPresetLayout.h"
#include "app/dialogs/media/DlgRecordSearch.h"
#include "app/skin/SkinPicture.h"
#include "platform/ui/gdi.h"

namespace {

// Runs the main window for real and checks what it shows and opens. One test sets a picture whose
// pixels encode their own coordinates as the frame, saves the larger window to a PNG and reads
// back which picture pixel landed where. Another looks for a window icon, and the last sends menu
// commands while a modal hook records and closes each recognised dialog. Every test calls Open
// before anything else and destroys the window at its end.
class MainFrameTest : public mainwindowtest::MainWindowFixture {
protected:
    void Open(CTelvaneDlg& dialog) {
        ASSERT_TRUE(dialog.Create(102, nullptr));
        // Reached only when Create succeeded, because a failed ASSERT_TRUE returns from Open at
        // once.
        windows_.main = dialog.m_hWnd;
    }
};

// Pixel (x, y) of the picture: red x % 256, green y % 256, blue the high parts.
QRgb Coded(int x, int y) {
    // Pixel (300, 270) gives red 44, green 14 and blue 1 * 16 + 1 = 17.
    return qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256);
}

TEST_F(MainFrameTest, TheFrameKeepsCornersAndBandEndsAndStretchesBandAndBordersAlongTheWindow) {
    CTelvaneDlg dialog;
    Open(dialog);
    const CRect design = dialog.GetDesignRect();
    // Smaller than the design size both ways, so the frame has to be stretched to fill the window.
    const int w = design.Width() - 40;
    const int h = design.Height() - 30;
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, Coded(x, y));
    HBITMAP bitmap = zui::CreateBitmapFromImage(image);
    dialog.SetBackgroundBitmap(bitmap, false);
    const std::wstring file = Utf8ToWide((root_ / "main.png").string());
    ASSERT_TRUE(zui::SaveWindowPng(dialog.m_hWnd, file));
    CSkinPicture shot;
    ASSERT_EQ(shot.LoadFile(file), 1);
    SIZE size{};
    shot.GetSize(&size);
    const int W = size.cx;
    const int H = size.cy;
    // With equal sizes the far-edge checks below would pass without any stretching.
    ASSERT_GT(W, w);
    ASSERT_GT(H, h);
    // COLORREF keeps red in its low byte and QRgb keeps blue there, so the colour is rebuilt
    // channel by channel.
    auto at = [&shot](int x, int y) {
        COLORREF c = 0;
        shot.GetPixel(x, y, &c);
        return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    // Corners and the band's end columns as drawn.
    EXPECT_EQ(at(0, 0), Coded(0, 0));
    EXPECT_EQ(at(W - 1, 0), Coded(w - 1, 0));
    EXPECT_EQ(at(1, H - 2), Coded(1, h - 2));
    EXPECT_EQ(at(W - 2, H - 1), Coded(w - 2, h - 1));
    // The band and the bottom border keep their rows, the side borders their columns (smooth
    // stretching blends a neighbour by a step at most).
    EXPECT_NEAR(qGreen(at(W / 2, 33)), 33, 1);
    // Green identifies the picture row and red the column: with w = 700, the right border must
    // show red near 699 % 256 = 187.
    EXPECT_NEAR(qGreen(at(W / 2, H - 2)), (h - 2) % 256, 1);
    EXPECT_NEAR(qRed(at(1, H / 2)), 1, 1);
    EXPECT_NEAR(qRed(at(W - 1, H / 2)), (w - 1) % 256, 1);
    // The window goes first, so the bitmap is deleted only once nothing displays it.
    dialog.DestroyWindow();
    DeleteObject(bitmap);
}

TEST_F(MainFrameTest, TheWindowCarriesTheProgramIcon) {
    CTelvaneDlg dialog;
    Open(dialog);
    EXPECT_FALSE(dialog.GetWidget()->windowIcon().isNull());
    dialog.DestroyWindow();
}

TEST_F(MainFrameTest, ConfigMenuCommandsOpenTheirDialogs) {
    CTelvaneDlg dialog;
    Open(dialog);
    std::vector<std::string> opened;
    zui::SetModalHook([&opened](CDialog* modal) {
        if (dynamic_cast<CDlgAVIConvert*>(modal) != nullptr)
            opened.push_back("avi");
        else if (dynamic_cast<CDlgRecordSearch*>(modal) != nullptr)
            opened.push_back("search");
        else if (dynamic_cast<CDlgDownloadManage*>(modal) != nullptr)
            opened.push_back("downloads");
        else if (dynamic_cast<CDlgPresetLayout*>(modal) != nullptr)
            opened.push_back("presets");
        else if (dynamic_cast<CDlgHotKey*>(modal) != nullptr)
            opened.push_back("hotkeys");
        else if (dynamic_cast<CDlgAutoLogin*>(modal) != nullptr)
            opened.push_back("autologin");
        else if (dynamic_cast<CDlgImageUpdate*>(modal) != nullptr)
            opened.push_back("firmware");
        else if (dynamic_cast<CDlgCameraSearch*>(modal) != nullptr)
            opened.push_back("search cameras");
        else
            return;
        // The zero timer fires from the event loop, not inside the hook, so the dialog is ended
        // after the hook has returned.
        QTimer::singleShot(0, [modal] { modal->EndDialog(IDCANCEL); });
    });
    // SendMessage returns only after the command is handled, so the names are recorded in sending
    // order.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(32785, 0), 0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(32786, 0), 0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(32818, 0), 0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(32850, 0), 0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(32844, 0), 0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(32787, 0), 0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(32832, 0), 0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(32824, 0), 0);
    // The hook holds a reference to the local vector, so it is removed before the test returns.
    zui::SetModalHook({});
    EXPECT_EQ(opened, (std::vector<std::string>{"avi", "search", "downloads", "presets", "hotkeys",
                                                "autologin", "firmware", "search cameras"}));
    dialog.DestroyWindow();
}

}  // namespace
