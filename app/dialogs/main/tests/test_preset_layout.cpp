// The live view following a preset layout over the real kernels and roads: showing one closes what
// is shown and places the preset's cameras, later cameras take their windows, the same camera
// through another server fills in, storing the shown preset stops following it, a camera downloaded
// while live view was left comes back after its download, and alarm pop-up.
#include <memory>
#include <set>

#include "app/core/VideoRoads.h"
#include "app/core/WindowCommands.h"
#include "app/dialogs/main/PresetLayoutHelper.h"
#include "app/dialogs/media/tests/MediaFixture.h"
#include "app/model/servers/ServerKernelListMan.h"
#include "app/model/servers/tests/NullCameraExInfo.h"

namespace mediatest {
namespace {

struct StoredPresets : coretest::Presets {
    std::map<int, PresetLayoutInfo> records;
    PresetLayoutInfo& GetPresetLayout(PresetLayoutInfo& out, int number) override {
        return out = records[number];
    }
};

struct Timers : IWindowTimerMan {
    std::set<uint32_t> running;
    uint32_t SetTimer(IWindowTimerSink*, uint32_t) override {
        running.insert(7);
        return 7;
    }
    void KillTimer(uint32_t id) override { running.erase(id); }
    void ResetTimer(uint32_t, uint32_t) override {}
    void OnSystemTimeChange() override {}
};

// Which cameras are in which alarm.
struct Alarms : NullCameraExInfo {
    std::set<uint32_t> motion, plat;
    uint8_t GetMotion(uint32_t camera) override { return motion.count(camera) != 0 ? 1 : 0; }
    uint8_t GetPlat(uint32_t camera) override { return plat.count(camera) != 0 ? 1 : 0; }
    std::vector<uint32_t> GetMotionCameras() override { return {motion.begin(), motion.end()}; }
    std::vector<uint32_t> GetPlatCameras() override { return {plat.begin(), plat.end()}; }
};

struct PresetLocator : MediaLocator {
    StoredPresets stored;
    Timers timers;
    Alarms alarms;
    std::unique_ptr<CServerKernelListMan> serverList;
    IPresetLayoutMan* GetPresetLayoutMan() override { return &stored; }
    IWindowTimerMan* GetWindowTimerMan() override { return &timers; }
    IServerKernelListMan* GetServerKernelListMan() override { return serverList.get(); }
    ICameraExInfoMan* GetCameraExInfoMan() override { return &alarms; }
};

class PresetLayoutTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        presetLocator.serverKernel = locator.serverKernel;
        presetLocator.groupKernel = locator.groupKernel;
        presetLocator.cameraKernel = locator.cameraKernel;
        presetLocator.settings = locator.settings;
        presetLocator.serverList =
            std::make_unique<CServerKernelListMan>(locator.serverKernel, &presetLocator.localServer);
        presetLocator.layout.SetLayout(4, false);
        InstallInitializeMan(&presetLocator);
        helper = std::make_unique<CPresetLayoutHelper>();
    }
    void TearDown() override {
        helper.reset();
        EXPECT_TRUE(presetLocator.timers.running.empty());
        InstallInitializeMan(nullptr);
        MediaTest::TearDown();
    }
    // A stored preset of `count` windows with (camera id, window) entries.
    void Store(int number, int count, const std::vector<std::pair<int, int>>& entries) {
        PresetLayoutInfo info;
        info.layoutId = number;
        info.layout = count;
        for (const auto& [id, window] : entries)
            info.cameras.push_back({id, 0, L"", window});
        presetLocator.stored.records[number] = info;
    }
    std::vector<uint32_t> Windows() {
        std::vector<uint32_t> shown;
        for (int i = 0; i < presetLocator.layout.GetLayout(); ++i)
            shown.push_back(presetLocator.videoCameras.GetCamera(i));
        return shown;
    }
    bool LeftPresetMode() {
        for (const std::string& line : coretest::CallLog())
            if (line.rfind("PresetLayout.SelectPresetLayout", 0) == 0)
                return true;
        return false;
    }

    PresetLocator presetLocator;
    std::unique_ptr<CPresetLayoutHelper> helper;
};

TEST_F(PresetLayoutTest, AFourWindowPresetClosesNineCamerasAndOpensItsTwoInTheirWindows) {
    LoginServer(10);
    for (uint32_t key = 30; key < 39; ++key)
        AddCamera(key, 10, L"Camera");
    presetLocator.layout.SetLayout(9, false);
    for (int i = 0; i < 9; ++i)
        OpenRTCameraInWindow(30 + static_cast<uint32_t>(i), i, false, true);
    ASSERT_EQ(Windows(), (std::vector<uint32_t>{30, 31, 32, 33, 34, 35, 36, 37, 38}));
    Store(3, 4, {{35, 0}, {31, 2}, {36, 7}, {32, 0}});  // window 7 is outside; window 0 given twice
    coretest::CallLog().clear();
    helper->OnPresetLayoutEnable(3);
    EXPECT_EQ(Windows(), (std::vector<uint32_t>{35, 0, 31, 0}));
    EXPECT_FALSE(LeftPresetMode());
    EXPECT_EQ(helper->GetCurrentRecord().layoutId, 3);
    ASSERT_EQ(helper->GetCurrentRecord().cameras.size(), 2u);
    EXPECT_EQ(helper->GetCurrentRecord().cameras[0].cameraKey, 35);  // bound once shown
}

TEST_F(PresetLayoutTest, APresetCameraWhoseServerLogsInLaterTakesItsWindow) {
    presetLocator.layout.SetLayout(1, false);
    Store(1, 4, {{40, 3}});
    helper->OnPresetLayoutEnable(1);
    EXPECT_EQ(Windows(), (std::vector<uint32_t>{0, 0, 0, 0}));
    LoginServer(11);
    AddCamera(40, 11, L"Late");  // the camera kernel announces it
    EXPECT_EQ(Windows(), (std::vector<uint32_t>{0, 0, 0, 40}));
    EXPECT_FALSE(LeftPresetMode());
}

TEST_F(PresetLayoutTest, TheSameCameraThroughAnotherServerFillsInWhenTheShownOneCloses) {
    LoginServer(10);
    LoginServer(11);
    cameras.Add(50, servers_test::Camera(7, 10, L"Gate"));
    cameras.Add(51, servers_test::Camera(7, 11, L"Gate"));
    Store(2, 4, {{7, 1}});
    helper->OnPresetLayoutEnable(2);
    const std::vector<uint32_t> windows = Windows();
    ASSERT_TRUE(windows == (std::vector<uint32_t>{0, 50, 0, 0}) ||
                windows == (std::vector<uint32_t>{0, 51, 0, 0}));
    const uint32_t shown = windows[1];
    const uint32_t other = shown == 50 ? 51 : 50;
    CloseRTCamera(shown, true, false);
    helper->OnPresetLayoutCameraKey(shown);
    EXPECT_EQ(Windows(), (std::vector<uint32_t>{0, other, 0, 0}));
}

TEST_F(PresetLayoutTest, StoringOrRemovingTheShownPresetStopsFollowingItAndNothingActsOutsideLiveView) {
    LoginServer(10);
    AddCamera(30, 10, L"A");
    AddCamera(31, 10, L"B");
    Store(4, 4, {{30, 2}});
    helper->OnPresetLayoutEnable(4);
    OpenRTCameraInWindow(31, 0, false, true);
    helper->OnPresetLayoutInsert(5);  // another preset: still followed
    EXPECT_EQ(helper->GetCurrentRecord().layoutId, 4);
    helper->OnPresetLayoutInsert(4);
    const PresetLayoutInfo& record = helper->GetCurrentRecord();
    EXPECT_EQ(record.layoutId, 0);
    EXPECT_EQ(record.layout, 4);
    ASSERT_EQ(record.cameras.size(), 2u);
    EXPECT_EQ(record.cameras[0].windowIndex, 0);
    EXPECT_EQ(record.cameras[1].windowIndex, 2);

    presetLocator.playMode.mode = 2;
    helper->OnPresetLayoutEnable(4);
    EXPECT_EQ(helper->GetCurrentRecord().layoutId, 0);
    EXPECT_EQ(Windows(), (std::vector<uint32_t>{31, 0, 30, 0}));
}

// Live view comes back with the cameras it showed. One downloaded while live view was left comes
// back with them when its download ended before the return, and nothing opens it outside live view;
// when its download still runs, it takes its window once the download has ended, at the next tick.
TEST_F(PresetLayoutTest, ACameraDownloadedWhileLiveViewWasLeftComesBackAfterItsDownload) {
    LoginServer(10);
    AddCamera(30, 10, L"A");
    AddCamera(31, 10, L"B");
    const uint32_t tick = *presetLocator.timers.running.begin();
    for (const bool endedBeforeTheReturn : {true, false}) {
        SCOPED_TRACE(endedBeforeTheReturn ? "ended before the return" : "ended after the return");
        presetLocator.playMode.mode = 1;
        CloseAllCameras(true, false);
        OpenRTCameraInWindow(30, 0, false, true);
        OpenRTCameraInWindow(31, 2, false, true);
        helper->OnPresetLayoutEnable(0);  // what the open road's end of preset mode tells
        // Leaving live view closes its cameras; camera 30 is downloaded in remote playback.
        CloseAllCameras(true, false);
        presetLocator.playMode.mode = 2;
        helper->OnPlayMode();
        presetLocator.downloads.downloading = {30};
        if (endedBeforeTheReturn) {
            presetLocator.downloads.downloading.clear();
            helper->OnPBDownFinishCamera(30);
            helper->OnWindowTimer(tick);
            EXPECT_EQ(Windows(), (std::vector<uint32_t>{0, 0, 0, 0}));
        }
        presetLocator.playMode.mode = 1;
        helper->OnPlayMode();
        if (!endedBeforeTheReturn) {
            EXPECT_EQ(Windows(), (std::vector<uint32_t>{0, 0, 31, 0}));
            presetLocator.downloads.downloading.clear();
            helper->OnPBDownFinishCamera(30);
            EXPECT_EQ(Windows(), (std::vector<uint32_t>{0, 0, 31, 0}));
            helper->OnWindowTimer(tick);
        }
        EXPECT_EQ(Windows(), (std::vector<uint32_t>{30, 0, 31, 0}));
    }
}

TEST_F(PresetLayoutTest, AlarmPopUpOpensOnlyTheAlarmKindsSwitchedOn) {
    LoginServer(10);
    AddCamera(30, 10, L"Moving");
    AddCamera(31, 10, L"Platform");
    presetLocator.alarms.motion = {30};
    presetLocator.alarms.plat = {31};
    struct Case {
        int pop;
        int motion;
        int plat;
        std::vector<uint32_t> windows;
    };
    const Case cases[] = {{0, 1, 1, {0, 0, 0, 0}},
                          {1, 0, 1, {31, 0, 0, 0}},
                          {1, 1, 0, {30, 0, 0, 0}},
                          {1, 1, 1, {30, 31, 0, 0}}};
    for (const Case& c : cases) {
        // The switches take effect at once; the pop-up goes on last, then the timer ticks.
        presetLocator.settings->SetAlarmPop(0);
        CloseAllCameras(true, false);
        presetLocator.settings->SetAlarmMotion(c.motion);
        presetLocator.settings->SetAlarmPlat(c.plat, 1);
        presetLocator.settings->SetAlarmPop(c.pop);
        helper->OnWindowTimer(7);
        EXPECT_EQ(Windows(), c.windows) << c.pop << c.motion << c.plat;
    }
    // A camera being downloaded is never popped up.
    CloseAllCameras(true, false);
    presetLocator.downloads.downloading = {30, 31};
    helper->OnCameraMotion(30);
    helper->OnCameraPlat(31);
    EXPECT_EQ(Windows(), (std::vector<uint32_t>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace mediatest
