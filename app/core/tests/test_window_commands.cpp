#include <gtest/gtest.h>

#include "RoadLocator.h"
#include "app/core/WindowCommands.h"

namespace {

using coretest::CallLog;
using Log = std::vector<std::string>;

class WindowCommands : public coretest::RoadTest {
protected:
    // The cameras of the windows, 0 for an empty one.
    std::vector<uint32_t> Windows() {
        std::vector<uint32_t> shown;
        // The result has one entry per window of the current layout, so a comparison also checks
        // the number of windows.
        for (int index = 0; index < locator_.layout.GetLayout(); ++index)
            shown.push_back(locator_.videoCameras.GetCamera(index));
        return shown;
    }
    // The parentheses of this call keep the commas of a braced list from splitting the arguments
    // of EXPECT_EQ.
    std::vector<uint32_t> Cameras(std::initializer_list<uint32_t> cameras) { return cameras; }
};

TEST_F(WindowCommands, PagesThroughTheLiveCameras) {
    locator_.cameraList.order = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Page -1 means no page is shown, so the first step forward lands on page 0.
    locator_.telvane.SetPageIndex(-1);
    const struct {
        int direction;
        int page;
        std::vector<uint32_t> windows;
    } steps[] = {{+1, 0, {1, 2, 3, 4}}, {+1, 1, {5, 6, 7, 8}},  {+1, 2, {9, 10, 0, 0}},
                 {+1, 0, {1, 2, 3, 4}}, {-1, 2, {9, 10, 0, 0}}, {-1, 1, {5, 6, 7, 8}}};
    // The steps build on each other: ten cameras in four windows make three pages, the last
    // holding 9 and 10 with two windows empty, and stepping past either end wraps round.
    for (const auto& step : steps) {
        ShowCameraPage(step.direction);
        EXPECT_EQ(locator_.telvane.GetPageIndex(), step.page);
        EXPECT_EQ(Windows(), step.windows) << step.page;
    }
    // Backwards from no page shows the last one.
    locator_.telvane.SetPageIndex(-1);
    ShowPrevCameraPage();
    EXPECT_EQ(locator_.telvane.GetPageIndex(), 2);
    EXPECT_EQ(Windows(), Cameras({9, 10, 0, 0}));
}

TEST_F(WindowCommands, OnePageOpensWithoutClosingAndSkipsDownloads) {
    locator_.cameraList.order = {1, 2, 3, 4, 5};
    locator_.downloads.downloading = {3};
    Fill(1);  // camera 1 already shown in window 0
    locator_.telvane.SetPageIndex(-1);
    ShowNextCameraPage();
    EXPECT_EQ(locator_.telvane.GetPageIndex(), 0);
    // Camera 3 is downloading and is passed over, so the other four cameras fit on one page.
    EXPECT_EQ(Windows(), Cameras({1, 2, 4, 5}));
    for (const std::string& call : CallLog())
        EXPECT_EQ(call.find("StopRealtime"), std::string::npos) << call;
}

TEST_F(WindowCommands, NoCameraOrNoWindowMeansNoPage) {
    locator_.telvane.SetPageIndex(3);
    ShowCameraPage(+1);
    // With no cameras the old page 3 is not kept but reset to -1.
    EXPECT_EQ(locator_.telvane.GetPageIndex(), -1);
    locator_.cameraList.order = {1, 2};
    locator_.layout.SetLayout(0, false);
    CallLog().clear();
    locator_.telvane.SetPageIndex(3);
    ShowCameraPage(+1);
    EXPECT_EQ(locator_.telvane.GetPageIndex(), -1);
    // A layout without windows gives the same page -1, and no manager is called on the way.
    EXPECT_TRUE(CallLog().empty());
}

TEST_F(WindowCommands, PresetLayoutsStepRound) {
    locator_.presets.stored = {3, 7};
    locator_.telvane.SetPresetLayoutIndex(7);
    // 7 is the last stored preset, so the next one wraps round to 3.
    ActivateNextPresetLayout();
    EXPECT_EQ(locator_.telvane.GetPresetLayoutIndex(), 3);
    ActivateNextPresetLayout();
    EXPECT_EQ(locator_.telvane.GetPresetLayoutIndex(), 7);
    EXPECT_EQ(CallLog(), (Log{"PresetLayout.SelectPresetLayout 3", "PresetLayout.SelectPresetLayout 7"}));

    CallLog().clear();
    locator_.presets.stored = {7};
    // The only stored preset is already the current one, so nothing is selected again.
    ActivateNextPresetLayout();
    locator_.playMode.mode = 2;
    locator_.presets.stored = {3, 7};
    // In play mode 2 the command does nothing, even with another preset to go to.
    ActivateNextPresetLayout();
    EXPECT_TRUE(CallLog().empty());
    EXPECT_EQ(locator_.telvane.GetPresetLayoutIndex(), 7);
}

TEST_F(WindowCommands, PresetCommandsAreNumberedFromOne) {
    // Commands 32861 to 32892 give presets 1 to 32; the numbers just outside that range give 0,
    // which stands for no preset.
    const std::pair<int, int> cases[] = {{32860, 0}, {32861, 1}, {32892, 32}, {32893, 0}};
    for (const auto& [command, index] : cases)
        EXPECT_EQ(GetPresetLayoutIndexFromCommand(command), index) << command;
}

TEST_F(WindowCommands, SwapsOnlyTwoWindowsOfTheLayout) {
    Fill(2);
    // Refused are a window swapped with itself, window 4 when the last is 3, and a negative index;
    // none of them may reach a manager.
    EXPECT_FALSE(SwapVideoWindows(2, 2, false));
    EXPECT_FALSE(SwapVideoWindows(1, 4, false));
    EXPECT_FALSE(SwapVideoWindows(-1, 1, false));
    EXPECT_TRUE(CallLog().empty());

    locator_.active.index = 1;
    EXPECT_TRUE(SwapVideoWindows(1, 3, true));
    EXPECT_EQ(Windows(), Cameras({1, 0, 0, 2}));
    // The active window follows its camera: camera 2 moves from window 1 to 3, and the active
    // index goes with it.
    EXPECT_EQ(locator_.active.index, 3);
    EXPECT_EQ(locator_.active.camera, 2u);
    for (const std::string& call : CallLog())
        EXPECT_EQ(call.find("PresetLayout"), std::string::npos) << call;
    CallLog().clear();
    EXPECT_TRUE(SwapVideoWindows(3, 2, false));
    // With the last argument false, a swap that moves a camera ends by selecting preset 0; with
    // true, as above, the presets are not touched.
    EXPECT_EQ(CallLog().back(), "PresetLayout.SelectPresetLayout 0");
    // Two empty windows leave the preset mode alone.
    CallLog().clear();
    EXPECT_TRUE(SwapVideoWindows(1, 3, false));
    EXPECT_TRUE(CallLog().empty() || CallLog().back().find("PresetLayout") == std::string::npos);
}

TEST_F(WindowCommands, EmptyWindowsAreFilled) {
    locator_.layout.SetLayout(6, false);
    locator_.videoCameras.CVideoCameraMan::AppendCamera(1, 11);
    locator_.videoCameras.CVideoCameraMan::AppendCamera(3, 13);
    locator_.videoCameras.CVideoCameraMan::AppendCamera(5, 15);
    // Live view: only windows below 2 take cameras from windows 2 and above.
    FillEmptyWindows(2);
    // Window 0 takes 13 from window 3, the first camera at or above window 2. Window 1 is already
    // taken, so 15 stays in window 5.
    EXPECT_EQ(Windows(), Cameras({13, 11, 0, 0, 0, 15}));
    FillEmptyWindows(6);
    // The layout ends at window 5, so no window at or above 6 has a camera to give, and the gaps
    // stay.
    EXPECT_EQ(Windows(), Cameras({13, 11, 0, 0, 0, 15}));
    // Playback: every camera to the front, in order.
    locator_.playMode.mode = 2;
    FillEmptyWindows(0);
    EXPECT_EQ(Windows(), Cameras({13, 11, 15, 0, 0, 0}));
}

TEST_F(WindowCommands, ActiveCameraCommands) {
    Fill(3);
    locator_.active.index = 1;
    locator_.active.camera = 2;
    ToggleActiveFlip();  // the session is not shown
    EXPECT_TRUE(CallLog().empty());
    locator_.sessions.shown.insert(2);
    ToggleActiveFlip();
    ToggleActiveMirror();
    StartActiveAutoRecord();
    CloseActiveCamera(true, false);
    ASSERT_GE(CallLog().size(), 6u);
    // Only the first six calls are compared, in order: each toggle is followed by its display
    // flag, and recording starts before the live stream stops.
    EXPECT_EQ(
        (Log(CallLog().begin(), CallLog().begin() + 6)),
        (Log{"VideoSession.ToggleFlip 2", "BCHS.SetDisplayFlagB 2 0", "VideoSession.ToggleMirror 2",
             "BCHS.SetDisplayFlagA 2 0", "AutoRecord.StartAutoRecord 2 102", "RTKernel.StopRealtime 2"}));
    // Closing leaves a gap in window 1; the cameras after it do not move up.
    EXPECT_EQ(Windows(), Cameras({1, 0, 3, 0}));
    // The result is 4, the number of windows, although only cameras 1 and 3 were still shown.
    EXPECT_EQ(CloseAllCameras(true, false), 4);
    EXPECT_EQ(Windows(), Cameras({0, 0, 0, 0}));
}

TEST_F(WindowCommands, CurrentLayoutIsCaptured) {
    Fill(3);
    locator_.videoCameras.CVideoCameraMan::RemoveCamera(1);
    locator_.cameras.cameras[3].name = L"Gate";
    const PresetLayoutInfo info = CaptureCurrentLayout();
    EXPECT_EQ(info.layoutId, 0);
    EXPECT_EQ(info.layout, 4);
    ASSERT_EQ(info.cameras.size(), 2u);
    EXPECT_EQ(info.cameras[1].cameraId, 103);
    EXPECT_EQ(info.cameras[1].cameraKey, 3);
    EXPECT_EQ(info.cameras[1].cameraName, L"Gate");
    // The emptied window 1 has no entry, so the second entry belongs to window 2; windowIndex, not
    // the position in the list, tells where a camera goes.
    EXPECT_EQ(info.cameras[1].windowIndex, 2);
}

}  // namespace
