/*
 * Checks the display list, window geometry and folder picker without real monitors or a real
 * dialog. FakeDisplays answers the two queries from a table, and GetDisplayCount and CreateScreen
 * are both run over that table so that their different rules can be compared. The picker test puts
 * a hook in place of the dialog and steers it through local variables, so it has to clear the hook
 * before it ends.
 */
#include <memory>

#include "app/skin/BrowseForFolder.h"
#include "app/skin/ui/Screen.h"
#include "app/skin/ui/tests/skinui_test.h"
#include "platform/ui/dialog.h"

namespace {

// One row of the table. When readable is false the display is still enumerated, but the query for
// its settings fails.
struct FakeDisplay {
    const wchar_t* name;
    DWORD state;
    bool readable;
    POINT position;
    DWORD width;
    DWORD height;
};

class FakeDisplays : public zelk::IDisplaySource {
public:
    explicit FakeDisplays(std::vector<FakeDisplay> displays) : displays_(std::move(displays)) {}
    // Enumeration ends at the first index that returns FALSE, so the table must be answered
    // without gaps.
    BOOL EnumDevice(DWORD index, DISPLAY_DEVICEW* device) const override {
        if (index >= displays_.size()) {
            return FALSE;
        }
        wcsncpy(device->DeviceName, displays_[index].name, 31);
        device->StateFlags = displays_[index].state;
        return TRUE;
    }
    // Looks the display up by name, so names in a table have to be unique.
    BOOL CurrentSettings(const DISPLAY_DEVICEW& device, DEVMODEW* settings) const override {
        for (const FakeDisplay& d : displays_) {
            if (std::wstring(device.DeviceName) == d.name && d.readable) {
                settings->dmPosition = d.position;
                settings->dmPelsWidth = d.width;
                settings->dmPelsHeight = d.height;
                return TRUE;
            }
        }
        return FALSE;
    }

private:
    std::vector<FakeDisplay> displays_;
};

constexpr DWORD kOn = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
constexpr DWORD kPrimary = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;

// The display has a readable mode but is not attached to the desktop, so it is neither counted nor
// listed.
TEST(Displays, NoneGivesAnEmptyList) {
    const FakeDisplays none({{L"D0", 0, true, {0, 0}, 800, 600}});
    EXPECT_EQ(GetDisplayCount(none), 0u);
    std::unique_ptr<zelk::IScreen> screen(CreateScreen(none));
    EXPECT_EQ(screen->GetCount(), 0);
    EXPECT_EQ(screen->GetPrimaryIndex(), 0);
    EXPECT_EQ(screen->GetDeviceName(0), L"");
}

// D3 cannot be read and drops out of both results; D2 has width 0, so it is counted but not
// listed. That gives a count of 4 and a list of D0, D1 and D4 at indexes 0 to 2. Index 3 is past
// the end and gives an empty rectangle.
TEST(Displays, TwoPrimariesGiveTheLowerIndexAndZeroSizeModesAreCountedNotListed) {
    const FakeDisplays displays({{L"D0", kOn, true, {-1024, 0}, 1024, 768},
                                 {L"D1", kPrimary, true, {0, 0}, 1920, 1080},
                                 {L"D2", kOn, true, {1920, 0}, 0, 1080},
                                 {L"D3", kOn, false, {0, 0}, 640, 480},
                                 {L"D4", kPrimary, true, {0, 1080}, 800, 600}});
    EXPECT_EQ(GetDisplayCount(displays), 4u);
    std::unique_ptr<zelk::IScreen> screen(CreateScreen(displays));
    ASSERT_EQ(screen->GetCount(), 3);
    EXPECT_EQ(screen->GetDeviceName(2), L"D4");
    EXPECT_EQ(screen->GetPrimaryIndex(), 1);
    EXPECT_EQ(screen->GetRect(0).left, -1024);
    EXPECT_EQ(screen->GetRect(3).right, 0);
    EXPECT_FALSE(screen->IsPrimary(3));
}

TEST(Displays, GeometryNeedsLiveWindows) {
    skinuitest::RecordingParent a(100, 80);
    skinuitest::RecordingParent b(100, 80);
    b.MoveWindow(40, 30, 100, 80);
    const RECT r = GetClientRectRelative(a.m_hWnd, b.m_hWnd);
    EXPECT_EQ(r.left, -40);
    EXPECT_EQ(r.top, -30);
    // The handle is kept before the window is destroyed, to ask for the geometry of a window that
    // no longer exists.
    const HWND gone = b.m_hWnd;
    b.DestroyWindow();
    const RECT empty = GetClientRectRelative(a.m_hWnd, gone);
    EXPECT_EQ(empty.right - empty.left, 0);
    EXPECT_EQ(GetClientRectOfWindow(a.m_hWnd).right, 100);
}

TEST(FolderPicker, ReturnsTheChosenPathAndWorksAgainAfterACancel) {
    std::wstring answer;
    std::wstring initialSeen;
    zui::SetPickerHook([&](const std::string& kind, const std::wstring& initial, std::wstring* chosen) {
        EXPECT_EQ(kind, "folder");
        initialSeen = initial;
        // An empty answer plays the user's cancel.
        if (answer.empty()) {
            return false;
        }
        *chosen = answer;
        return true;
    });
    CBrowseForFolderW picker(nullptr, nullptr, nullptr);
    EXPECT_EQ(picker.GetTitle(), L"");
    picker.SetFlags(BIF_RETURNONLYFSDIRS);
    picker.SetInitialFolder(L"/tmp/start");
    picker.SetInitialFolder(std::wstring(300, L'x').c_str());  // too long: the previous one stays
    EXPECT_FALSE(picker.Browse());
    picker.SetTitle(L"Pick");
    EXPECT_EQ(picker.GetTitle(), L"Pick");
    answer = L"/tmp/chosen";
    ASSERT_TRUE(picker.Browse());
    EXPECT_EQ(std::wstring(picker.GetFolderPath()), L"/tmp/chosen");
    EXPECT_EQ(initialSeen, L"/tmp/start");
    // A path too long for the buffer is refused, not cut.
    answer = L"/" + std::wstring(270, L'd');
    EXPECT_FALSE(picker.Browse());
    zui::SetPickerHook({});
}

}  // namespace
