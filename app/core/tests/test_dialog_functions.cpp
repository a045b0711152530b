/*
 * Checks the file and folder pickers, the drawing of text in a rectangle and the monitor
 * rectangles before a main window exists. A hook takes the place of the real picker: it receives
 * the kind and the start path, fills in the choice and returns whether something was chosen. The
 * drawing test compares off-screen bitmaps pixel by pixel, so it depends on no stored picture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "app/core/DialogFunctions.h"
#include "app/core/VideoRoads.h"
#include "app/util/MonitorUtil.h"
#include "platform/ui/dialog.h"

namespace {

// The pickers and the drawing need a QApplication: one per test, as the other Qt tests here do.
class Pickers : public ::testing::Test {
protected:
    Pickers() {
        // Qt allows one application object at a time, so an existing one is reused and app_ stays
        // empty.
        if (QCoreApplication::instance() == nullptr) {
            // Must come before the QApplication is built, which reads the variable. The 0 keeps a
            // platform that was already set outside.
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            // QApplication keeps referring to argc and argv while it lives, so they are static
            // rather than local.
            static int argc = 1;
            static char name[] = "core_tests";
            static char* argv[] = {name, nullptr};
            app_ = std::make_unique<QApplication>(argc, argv);
        }
    }
    // The hook may capture a test's local variables by reference, so it must not outlive the test.
    ~Pickers() override { zui::SetPickerHook({}); }
    std::unique_ptr<QApplication> app_;
};

TEST_F(Pickers, SaveNameIsCutAndStartsInTheFolder) {
    std::string kind;
    std::wstring initial;
    zui::SetPickerHook([&](const std::string& k, const std::wstring& start, std::wstring* chosen) {
        kind = k;
        initial = start;
        *chosen = L"/tmp/picked";
        return true;
    });
    // Of these 300 characters 259 must reach the picker, as the check on the start path shows.
    const std::wstring name(300, L'n');
    // The explicit length is needed because the text holds nulls: 8 + 1 + 5 + 2 = 16. Without it
    // the string would end after "Pictures".
    const std::wstring filter(L"Pictures\0*.bmp\0\0", 16);
    // The hook's choice has no extension, so the default "bmp" is appended to it.
    EXPECT_EQ(SelectSaveFilePath(nullptr, L"/tmp/shots", filter, name, L"bmp", 0), L"/tmp/picked.bmp");
    EXPECT_EQ(kind, "save");
    EXPECT_EQ(initial, L"/tmp/shots/" + std::wstring(259, L'n'));

    // A picker that returns false was cancelled, and both functions report that as an empty path.
    zui::SetPickerHook([](const std::string&, const std::wstring&, std::wstring*) { return false; });
    EXPECT_EQ(SelectSaveFilePath(nullptr, L"", filter, L"a", L"", 0), L"");
    EXPECT_EQ(SelectFolderPath(nullptr, L"Folder", 0, L"/tmp"), L"");
}

TEST_F(Pickers, FolderPickerGivesTheChosenFolder) {
    // The hook succeeds only for the kind "folder", so the result also proves which picker was
    // asked for.
    zui::SetPickerHook([](const std::string& kind, const std::wstring&, std::wstring* chosen) {
        *chosen = L"/tmp";
        return kind == "folder";
    });
    EXPECT_EQ(SelectFolderPath(nullptr, L"Folder", 0, L"/"), L"/tmp");
}

// The text drawn by DrawRectText against the same text drawn without prefix processing: an
// ampersand is drawn as it is and no letter is underlined.
TEST_F(Pickers, AmpersandIsDrawnAsItIs) {
    struct Canvas {
        Canvas() {
            dc.CreateCompatibleDC(nullptr);
            bitmap.CreateCompatibleBitmap(&dc, 80, 24);
            old = dc.SelectObject(&bitmap);
            dc.FillSolidRect(0, 0, 80, 24, RGB(255, 255, 255));
        }
        // Puts the first bitmap back, so `bitmap` is no longer selected when it is destroyed,
        // which happens before `dc` goes.
        ~Canvas() { dc.SelectObject(old); }
        CDC dc;
        CBitmap bitmap;
        CBitmap* old = nullptr;
    };
    Canvas drawn;
    Canvas plain;
    Canvas prefixed;
    const RECT rect{0, 0, 80, 24};
    // DrawRectText has to leave the background mode as it found it, so the mode is read before and
    // after.
    const int oldMode = drawn.dc.GetBkMode();
    DrawRectText(&drawn.dc, rect, L"A&B", RGB(0, 0, 0), nullptr, DT_LEFT | DT_SINGLELINE);
    EXPECT_EQ(drawn.dc.GetBkMode(), oldMode);
    // DrawText takes a rectangle it may change, so it gets a copy that is reset before the second
    // call.
    RECT r = rect;
    plain.dc.SetBkMode(TRANSPARENT);
    plain.dc.DrawText(L"A&B", &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    r = rect;
    prefixed.dc.SetBkMode(TRANSPARENT);
    prefixed.dc.DrawText(L"A&B", &r, DT_LEFT | DT_SINGLELINE);
    int differencesFromPlain = 0;
    int differencesFromPrefixed = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 80; ++x) {
            differencesFromPlain += drawn.dc.GetPixel(x, y) != plain.dc.GetPixel(x, y);
            differencesFromPrefixed += drawn.dc.GetPixel(x, y) != prefixed.dc.GetPixel(x, y);
        }
    }
    EXPECT_EQ(differencesFromPlain, 0);
    // Guards the check above: if the prefixed text looked the same, zero differences from the
    // plain text would prove nothing.
    EXPECT_GT(differencesFromPrefixed, 0);
}

TEST_F(Pickers, BeforeTheMainWindowThePrimaryScreenAnswers) {
    const RECT screen = GetPrimaryScreenRect();
    const RECT monitor = GetMainMonitorRect();
    // The monitor rectangle starts at 0, 0 and keeps just the size of the primary screen.
    EXPECT_EQ(monitor.left, 0);
    EXPECT_EQ(monitor.top, 0);
    EXPECT_EQ(monitor.right, screen.right - screen.left);
    EXPECT_EQ(monitor.bottom, screen.bottom - screen.top);
    const RECT window = GetMainWindowRect();
    EXPECT_EQ(window.right - window.left, 0);
}

}  // namespace
