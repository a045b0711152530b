/*
 * Exercises the functions that make a window active, let one camera fill the whole area, and leave
 * or resume full screen, using the real layout, camera and telvane state of RoadTest. Where a test
 * checks CallLog it compares the complete list, so an extra call or a changed order fails it too.
 * The log grows until it is cleared, which is why some expected lists repeat earlier entries.
 */
#include <gtest/gtest.h>

#include "RoadLocator.h"
#include "app/core/ActiveWindow.h"

namespace {

using coretest::CallLog;
using Log = std::vector<std::string>;

class ActiveWindow : public coretest::RoadTest {};

TEST_F(ActiveWindow, OnlyWindowsOfTheLayoutBecomeActive) {
    Fill(2);
    // The layout has windows 0 to 3, so -1 and 4 lie just outside it. Window 3 is empty but valid,
    // and becomes active with camera 0.
    ActivateVideoWindow(-1);
    ActivateVideoWindow(4);
    EXPECT_TRUE(CallLog().empty());
    ActivateVideoWindow(3);
    EXPECT_EQ(CallLog(), (Log{"ActiveCamera.SetActive 3 0 1"}));
    // Camera 9 is in no window and adds nothing to the log; camera 2 is found in window 1.
    ActivateCameraWindow(9);
    ActivateCameraWindow(2);
    EXPECT_EQ(CallLog(), (Log{"ActiveCamera.SetActive 3 0 1", "ActiveCamera.SetActive 1 2 1"}));
}

TEST_F(ActiveWindow, SoundFollowsTheActiveWindowInAudioModeOne) {
    Fill(2);
    locator_.videoCameras.SetSoundOn(2, true);
    ActivateVideoWindow(1);
    EXPECT_EQ(CallLog(), (Log{"ActiveCamera.SetActive 1 2 1"}));
    CallLog().clear();
    locator_.playSettings.audioMode = 1;
    ActivateVideoWindow(1);
    // Sound was turned on for camera 2 only, so moving to camera 1 in window 0 logs SetPlayAudio
    // 0.
    ActivateVideoWindow(0);
    EXPECT_EQ(CallLog(), (Log{"ActiveCamera.SetActive 1 2 1", "PlaySetting.SetPlayAudio 1",
                              "ActiveCamera.SetActive 0 1 1", "PlaySetting.SetPlayAudio 0"}));
}

TEST_F(ActiveWindow, OneCameraFillsTheAreaAndReturns) {
    Fill(4);
    EXPECT_FALSE(RestoreCameraWindow(2));
    ShowCameraFullScreen(2);  // not shown: nothing
    EXPECT_TRUE(CallLog().empty());

    locator_.sessions.shown.insert(2);
    ShowCameraFullScreen(2);
    EXPECT_EQ(CallLog(), (Log{"VideoSession.SetSessionFull 2 1", "RTKernel.AdaptStream 2 1"}));
    EXPECT_EQ(locator_.telvane.IsSessionFull(), 2u);
    CallLog().clear();
    ShowCameraFullScreen(2);  // already filling the area
    EXPECT_TRUE(CallLog().empty());

    EXPECT_TRUE(RestoreCameraWindow(2));
    EXPECT_EQ(CallLog(), (Log{"VideoSession.SetSessionFull 2 0", "RTKernel.AdaptStream 2 4"}));
    EXPECT_EQ(locator_.telvane.IsSessionFull(), 0u);
}

TEST_F(ActiveWindow, AnotherCameraTakesTheAreaOverInPlayback) {
    Fill(4);
    locator_.playMode.mode = 2;
    locator_.sessions.shown = {1, 3};
    ShowCameraFullScreen(1);
    ShowCameraFullScreen(3);
    // The first camera returns to its window before the second fills the area; no stream adapts.
    EXPECT_EQ(CallLog(), (Log{"VideoSession.SetSessionFull 1 1", "VideoSession.SetSessionFull 1 0",
                              "VideoSession.SetSessionFull 3 1"}));
}

TEST_F(ActiveWindow, FullScreenLeftAndResumed) {
    locator_.telvane.SetFullScreen(true, false);
    UnlockMainWindow(true);
    EXPECT_FALSE(locator_.telvane.IsFullScreen());
    EXPECT_TRUE(locator_.telvane.GetFullScreenRestore());
    LockMainWindow();
    EXPECT_TRUE(locator_.telvane.IsFullScreen());
}

}  // namespace
