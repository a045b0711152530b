/*
 * Checks which managers hear of a camera being opened, closed or downloaded, and in what order.
 * The managers behind locator_ write their calls to the shared CallLog(), and the tests set the
 * locator's fields to choose the layout, play mode or downloads before they call a road. The log
 * keeps growing, so a test clears it before the step whose calls it wants to compare. Opening
 * registers the camera with the managers before the media starts; closing stops the media first
 * and then takes the camera out again, mostly in reverse. A refused request has to leave the log
 * empty.
 */
#include <gtest/gtest.h>

#include "RoadLocator.h"
#include "app/core/VideoRoads.h"
#include "app/model/playback/PBDownInfo.h"

namespace {

using coretest::CallLog;
using Log = std::vector<std::string>;

// Only gives the suite its name; locator_ and Fill come from RoadTest.
class Roads : public coretest::RoadTest {};

// What every window road tells when a camera enters window 2 (camera 11, id 111) and leaves it.
const Log kAttach = {"VideoSession.CreateSession 11", "VideoSession.SetImageAdjust 11 0 0 0 0",
                     "PTZCtl.AddCamera 11",           "PTZPos.AddCamera 11",
                     "VideoText.AddCamera 11",        "VideoCamera.AppendCamera 2 11"};
// Undoes kAttach from the text back to the session, but the window is released last, not first.
const Log kDetach = {"VideoText.RemoveCamera 11", "PTZPos.RemoveCamera 11", "PTZCtl.RemoveCamera 11",
                     "VideoSession.DestroySession 11", "VideoCamera.RemoveCamera 2"};

// Joins the logs in the order given, so the shared attach and detach parts can stand between a
// road's own calls.
Log Join(std::initializer_list<Log> parts) {
    Log all;
    for (const Log& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(Roads, LiveOpenAndCloseTellEveryManagerInOrder) {
    // The camera number and its id differ, which shows which managers are told both and which the
    // number alone.
    locator_.cameras.cameras[11].id = 111;
    // The last argument, false, ends the preset mode, hence the closing SelectPresetLayout 0.
    ASSERT_TRUE(OpenRTCameraInWindow(11, 2, false, false));
    EXPECT_EQ(CallLog(),
              Join({{"RealTimeInit.OpenMedia 11", "RecordRT.AddCamera 11 111", "VideoState.AddCamera 11",
                     "MediaStat.AddCamera 11 111", "BufferSize.AddCamera 11 111",
                     "VideoBuffer.AddCamera 11 111 32768", "LostSeqStat.AppendCamera 11 111"},
                    kAttach,
                    {"VideoState.SetBufferState 11 7", "VideoState.SetPlayState 11 4",
                     "RTKernel.StartRealtime 11", "PresetLayout.SelectPresetLayout 0"}}));
    CallLog().clear();
    ASSERT_TRUE(CloseRTCamera(11, false, false));
    EXPECT_EQ(CallLog(), Join({{"RTKernel.StopRealtime 11"},
                               kDetach,
                               {"LostSeqStat.RemoveCamera 11", "VideoBuffer.RemoveCamera 11",
                                "BufferSize.RemoveCamera 11", "MediaStat.RemoveCamera 11",
                                "VideoState.RemoveCamera 11", "RecordRT.RemoveCamera 11",
                                "RealTimeInit.CloseMedia 11", "PresetLayout.SelectPresetLayout 0"}}));
}

TEST_F(Roads, RemotePlaybackOpenAndCloseTellEveryManagerInOrder) {
    locator_.cameras.cameras[11].id = 111;
    // Compared with the live road, PBTime joins before LostSeqStat and no PresetLayout call
    // follows, although the last argument is false here too.
    ASSERT_TRUE(OpenPBCameraInWindow(11, 2, false, false));
    EXPECT_EQ(
        CallLog(),
        Join(
            {{"PlayBackInit.OpenMedia 11 4 1", "RecordPB.AddCamera 11 111", "VideoState.AddCamera 11",
              "MediaStat.AddCamera 11 111", "BufferSize.AddCamera 11 111",
              "VideoBuffer.AddCamera 11 111 32768", "PBTime.AddCamera 11", "LostSeqStat.AppendCamera 11 111"},
             kAttach,
             {"VideoState.SetBufferState 11 7", "VideoState.SetPlayState 11 4", "PBKernel.PlayDefault 11"}}));
    CallLog().clear();
    // MediaStat goes before BufferSize here, the other way round from the live road, so the two
    // closing lists cannot be merged.
    ASSERT_TRUE(ClosePBCamera(11));
    EXPECT_EQ(CallLog(),
              Join({{"PBKernel.StopMedia 11"},
                    kDetach,
                    {"LostSeqStat.RemoveCamera 11", "PBTime.RemoveCamera 11", "VideoBuffer.RemoveCamera 11",
                     "MediaStat.RemoveCamera 11", "BufferSize.RemoveCamera 11", "VideoState.RemoveCamera 11",
                     "RecordPB.RemoveCamera 11", "PlayBackInit.CloseMedia 11"}}));
}

TEST_F(Roads, LocalPlaybackOpenAndCloseTellEveryManagerInOrder) {
    // No id is set for camera 11, and MediaStat and LostSeqStat get 11 in both places. This road
    // tells neither BufferSize nor VideoBuffer.
    ASSERT_TRUE(OpenPBLocalCameraInWindow(11, 2, false, false));
    EXPECT_EQ(CallLog(),
              Join({{"PBMediaLocal.OpenMedia 11", "VideoState.AddCamera 11", "MediaStat.AddCamera 11 11",
                     "PBLocalTime.AddCamera 11", "LostSeqStat.AppendCamera 11 11"},
                    kAttach,
                    {"VideoState.SetPlayState 11 4", "PBMediaLocal.PlayDefault 11"}}));
    CallLog().clear();
    // Mode 4 sends CloseCamera down the local playback road.
    locator_.playMode.mode = 4;
    ASSERT_TRUE(CloseCamera(11, false, false));
    EXPECT_EQ(CallLog(), Join({{"PBMediaLocal.StopMedia 11"},
                               kDetach,
                               {"LostSeqStat.RemoveCamera 11", "PBLocalTime.RemoveCamera 11",
                                "MediaStat.RemoveCamera 11", "VideoState.RemoveCamera 11",
                                "PBMediaLocal.CloseMedia 11"}}));
}

TEST_F(Roads, DownloadStartAndStopTellEveryManagerInOrder) {
    locator_.cameras.cameras[11].id = 111;
    const PBDownInfo request;
    ASSERT_TRUE(StartCameraDownload(11, 3, &request));
    EXPECT_EQ(CallLog(), (Log{"PBDown.AppendCamera 11 111", "RecordPBDown.StartRecord 11 111 3",
                              "MediaStat.AddCamera 11 111", "LostSeqStat.AppendCamera 11 111",
                              "PBDownKernel.StartDownload 11"}));
    // The second round stops again without a new start and still expects the full sequence; only
    // the PBDown call differs.
    for (bool finished : {true, false}) {
        CallLog().clear();
        ASSERT_TRUE(StopCameraDownload(11, finished));
        EXPECT_EQ(CallLog(), (Log{"PBDownKernel.StopMedia 11", "LostSeqStat.RemoveCamera 11",
                                  "MediaStat.RemoveCamera 11", "RecordPBDown.StopRecord 11",
                                  finished ? "PBDown.FinishCamera 11" : "PBDown.RemoveCamera 11",
                                  "PBDownKernel.CloseMedia 11"}));
    }
}

TEST_F(Roads, FullLayoutGrowsOneAllowedStep) {
    // Cameras 1 to 4 take windows 0 to 3, the whole layout. With 6 as the largest size allowed the
    // layout steps from 4 to 6, and camera 50 gets the first new window, 4.
    Fill(4);
    locator_.switches.largest = 6;
    ASSERT_TRUE(OpenRTCameraInFreeWindow(50, true));
    ASSERT_GE(CallLog().size(), 3u);
    // Growing leaves the preset layout first and only then sets the new size.
    EXPECT_EQ(CallLog()[0], "PresetLayout.SelectPresetLayout 0");
    EXPECT_EQ(CallLog()[1], "Layout.SetLayout 6 1");
    EXPECT_EQ(locator_.videoCameras.GetIndex(50), 4);

    // Six windows taken and no larger layout allowed: nothing is opened.
    locator_.videoCameras.CVideoCameraMan::AppendCamera(5, 51);
    CallLog().clear();
    EXPECT_FALSE(OpenRTCameraInFreeWindow(52, true));
    EXPECT_TRUE(CallLog().empty());
}

TEST_F(Roads, SixtyFourTakenWindowsRefuse) {
    // The layout has to be set before Fill, so that there are 64 windows to take.
    locator_.layout.SetLayout(64, false);
    Fill(64);
    EXPECT_EQ(FindFreeVideoWindow(), -1);
    EXPECT_FALSE(OpenRTCameraInFreeWindow(70, false));
    EXPECT_FALSE(OpenPBCameraInFreeWindow(70, false));
    EXPECT_FALSE(OpenPBLocalCameraInFreeWindow(70, false));
    EXPECT_TRUE(CallLog().empty());
}

TEST_F(Roads, WindowOutsideTheLayoutTellsNobody) {
    // Given, or the active window, outside 0..count-1: refused before any manager hears of it.
    for (int index : {7, 4}) {
        EXPECT_FALSE(OpenRTCameraInWindow(11, index, false, false)) << index;
        EXPECT_FALSE(OpenPBCameraInWindow(11, index, false, false)) << index;
        EXPECT_FALSE(OpenPBLocalCameraInWindow(11, index, false, false)) << index;
    }
    locator_.active.index = 7;
    // Index -1 asks for the active window, and the 7 set above gets the same check as a given
    // index.
    EXPECT_FALSE(OpenRTCameraInWindow(11, -1, false, false));
    EXPECT_TRUE(CallLog().empty());
}

TEST_F(Roads, DownloadingCameraIsNotOpened) {
    locator_.downloads.downloading.insert(11);
    EXPECT_FALSE(OpenRTCameraInWindow(11, 0, false, false));
    EXPECT_FALSE(OpenPBCameraInFreeWindow(11, false));
    EXPECT_TRUE(CallLog().empty());
    // Local playback has no downloads.
    EXPECT_TRUE(OpenPBLocalCameraInWindow(11, 0, false, false));
}

TEST_F(Roads, NoActiveWindowFallsBackToAFreeOne) {
    Fill(2);
    // Cameras 1 and 2 hold windows 0 and 1, so the first free window is 2.
    ASSERT_TRUE(OpenRTCameraInWindow(11, -1, false, true));
    EXPECT_EQ(locator_.videoCameras.GetIndex(11), 2);
}

TEST_F(Roads, ActiveWindowsCameraIsReplaced) {
    Fill(4);
    locator_.active.index = 1;
    ASSERT_TRUE(OpenRTCameraInWindow(11, -1, false, true));
    // Camera 2 sat in window 1; GetIndex gives -1 for a camera that is in no window.
    EXPECT_EQ(locator_.videoCameras.GetIndex(2), -1);
    EXPECT_EQ(locator_.videoCameras.GetCamera(1), 11u);
    // The old camera was closed first, keeping the preset mode; the active window now shows 11.
    EXPECT_EQ(CallLog().front(), "RTKernel.StopRealtime 2");
    EXPECT_EQ(locator_.active.camera, 11u);
}

TEST_F(Roads, OldestCameraGivesWayWhenAllAreTaken) {
    Fill(4);
    locator_.videoCameras.RefreshCamera(1);  // camera 2 is now the oldest
    // The third argument lets the oldest camera be replaced. Camera 11 takes window 1 from camera
    // 2; without the refresh above, camera 1 in window 0 would be the oldest.
    ASSERT_TRUE(OpenPBCameraInWindow(11, -1, true, false));
    EXPECT_EQ(locator_.videoCameras.GetCamera(1), 11u);
    EXPECT_EQ(CallLog().front(), "PBKernel.StopMedia 2");
}

TEST_F(Roads, PresetModeEndsOnlyForLiveOpens) {
    // The live open passes true to keep the preset mode; the two playback opens pass false and
    // still must not touch it.
    ASSERT_TRUE(OpenRTCameraInWindow(11, 0, false, true));
    ASSERT_TRUE(OpenPBCameraInWindow(12, 1, false, false));
    ASSERT_TRUE(OpenPBLocalCameraInWindow(13, 2, false, false));
    for (const std::string& call : CallLog())
        EXPECT_EQ(call.find("PresetLayout"), std::string::npos) << call;
    CallLog().clear();
    // With the preset mode kept, the third argument decides whether PresetLayout is told of the
    // camera as the last step.
    CloseRTCamera(11, true, true);
    EXPECT_EQ(CallLog().back(), "PresetLayout.NotifyCameraKey 11");
    CallLog().clear();
    // Camera 12 was opened for playback, yet the live road's calls follow: the function called
    // decides, not the way of opening.
    CloseRTCamera(12, true, false);
    EXPECT_EQ(CallLog().back(), "RealTimeInit.CloseMedia 12");
}

TEST_F(Roads, CloseCameraFollowsThePlayMode) {
    ASSERT_TRUE(OpenRTCameraInWindow(11, 0, false, true));
    // No road closes a camera in mode 3, so the call fails and nobody is told.
    locator_.playMode.mode = 3;
    CallLog().clear();
    EXPECT_FALSE(CloseCamera(11, false, false));
    EXPECT_TRUE(CallLog().empty());
    // Mode 2 takes the remote playback road even though the camera was opened live.
    locator_.playMode.mode = 2;
    EXPECT_TRUE(CloseCamera(11, false, false));
    EXPECT_EQ(CallLog().front(), "PBKernel.StopMedia 11");
}

TEST_F(Roads, StoredMirrorAndFlipAreApplied) {
    // Answers true to both flags, so both toggles are expected.
    struct Stored : coretest::LogBCHS {
        bool GetDisplayFlagA(uint32_t) override { return true; }
        bool GetDisplayFlagB(uint32_t) override { return true; }
    } stored;
    struct Locator : coretest::RoadLocator {
        IBCHSMan* bchs = nullptr;
        IBCHSMan* GetBCHSMan() override { return bchs; }
    };
    Locator locator;
    locator.bchs = &stored;
    locator.layout.SetLayout(4, false);
    // From here the roads find their managers through this locator instead of the fixture's
    // locator_.
    InstallInitializeMan(&locator);
    CallLog().clear();
    AttachCameraToWindow(11, 0);
    // The toggles come right after CreateSession and SetImageAdjust, which hold places 0 and 1.
    EXPECT_EQ(CallLog()[2], "VideoSession.ToggleMirror 11");
    EXPECT_EQ(CallLog()[3], "VideoSession.ToggleFlip 11");
}

}  // namespace
