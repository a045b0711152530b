// Captions per play mode under a language whose texts are their own keys, rebuilt on the changes
// they depend on and announced only when they change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/model/live/VideoTextMan.h"
#include "app/model/playback/tests/PlaybackFixture.h"
#include "app/model/servers/CameraKernelMan.h"
#include "app/model/servers/ICameraLocalMan.h"
#include "app/model/servers/tests/NullCameraLocal.h"
#include "app/model/servers/tests/FakeServerTree.h"
#include "app/skin/NVRLanguage.h"
#include "app/text/LangKeys.h"
#include "app/text/StateText.h"

namespace playback_test {
namespace {

namespace fs = std::filesystem;
constexpr uint32_t kTextCamera = 6;

// Returns one media state for whatever camera is asked, so a test sets a single field instead of
// driving a real connection.
struct TextKernel : CCameraKernelMan {
    using CCameraKernelMan::CCameraKernelMan;
    uint32_t media = 0;
    uint32_t GetMediaState(uint32_t) override { return media; }
};

// Stands in for the local-recordings cameras. The name starts empty, which is how the unknown-name
// fallback in local playback is reached.
struct LocalCameras : NullCameraLocal {
    std::wstring name;
    std::wstring GetLocalCameraName(uint32_t) override { return name; }
};

// Counts announcements without looking at the camera number, so the tests can tell a silent
// rebuild from an announced one.
struct TextLog : IVideoTextSink {
    int count = 0;
    void OnVideoText(uint32_t) override { ++count; }
};

class VideoTextTest : public PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        // The process id keeps test processes running at once out of each other's folder. Tests
        // within one process reuse the path, so TearDown has to remove it.
        folder = fs::temp_directory_path() / ("zelk_captions_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::ofstream(folder / "Language.xml") << "<lan><language id=\"9\" name=\"en.lng\"/></lan>";
        std::ofstream en(folder / "en.lng", std::ios::binary);
        en << "\xEF\xBB\xBF";
        // Every key is written as its own text, so a caption shows which key was chosen. Copying
        // wide characters to bytes one by one holds only while the keys are plain ASCII.
        for (const std::wstring* key : kLangKeys)
            en << std::string(key->begin(), key->end()) << " == " << std::string(key->begin(), key->end())
               << "\n";
        // Flushes the table to disk before the language object reads it.
        en.close();
        const std::string native = folder.string();
        zelk::GetNVRLanguage()->SetLanguagePath(std::wstring(native.begin(), native.end()), L"Language.xml");
        // The id has to match the one written to Language.xml above. A failure here ends SetUp and
        // the test body is skipped.
        ASSERT_TRUE(zelk::GetNVRLanguage()->SetFallbackLanguage(9));

        cameraKernel = std::make_unique<TextKernel>(&cameras, &alarms, &intra);
        cameras.Add(kTextCamera, servers_test::Camera(kTextCamera, 1, L"Gate"));
        videoState->AddCamera(kTextCamera);
        captions = std::make_unique<CVideoTextMan>(&playMode, cameraKernel.get(), &local, kernel.get(),
                                                   videoState.get());
        captions->Register(&log);
    }
    void TearDown() override {
        // Captions go first because they hold raw pointers to the camera kernel, the local cameras
        // and the base fixture's objects. The log is declared after them, so leaving this to
        // member destruction would destroy the registered sink first.
        captions.reset();
        cameraKernel.reset();
        // The language object outlives the test, so it is pointed away from the folder before the
        // folder is deleted.
        zelk::GetNVRLanguage()->SetLanguagePath(L"", L"");
        fs::remove_all(folder);
        PlaybackTest::TearDown();
    }
    // Sets all inputs directly, which notifies nobody, then removes and re-adds the camera so that
    // its caption is built afresh. This adds nothing to the log count, so tests can use it to set
    // a baseline.
    std::wstring Caption(int mode, uint32_t state, uint32_t media) {
        playMode.mode = mode;
        cameras.cameras[kTextCamera].state = state;
        cameraKernel->media = media;
        captions->RemoveCamera(kTextCamera);
        captions->AddCamera(kTextCamera);
        return captions->GetText(kTextCamera);
    }

    fs::path folder;
    servers_test::FakeCameraManage cameras;
    servers_test::FakeAlarmManage alarms;
    servers_test::FakeIntraManage intra;
    std::unique_ptr<TextKernel> cameraKernel;
    LocalCameras local;
    std::unique_ptr<CVideoTextMan> captions;
    TextLog log;
};

TEST_F(VideoTextTest, CaptionsFollowTheModeAndTheStates) {
    EXPECT_EQ(Caption(1, 1, 1), L"Gate\nIDS_MEDIASTATE_WAITINGMEDIADATA");
    EXPECT_EQ(Caption(1, 1, 0), L"Gate\nIDS_MEDIASTATE_REQINGMEDIADATA");
    // The camera state outranks the media state: media 1 gave the waiting text above, but with
    // camera state 3 the offline text replaces it.
    EXPECT_EQ(Caption(1, 3, 1), L"Gate\nIDS_CAMERASTATE_OFFLINE");
    EXPECT_EQ(Caption(1, 0, 1), L"Gate\nIDS_CAMERASTATE_CONNING");
    videoState->SetDateState(kTextCamera, 2);
    const std::wstring source = GetPlaySourceText(2);
    // In mode 2 the date state decides even though camera state 3 would read offline in mode 1.
    EXPECT_EQ(Caption(2, 3, 1), L"Gate\n[" + source + L"]\nIDS_PBSTATE_DATEEMPTY");
    videoState->SetPlayState(kTextCamera, 3);
    EXPECT_EQ(Caption(2, 1, 0), L"Gate\n[" + source + L"]\nIDS_PBSTATE_FINISH");
    // Media state 8 takes precedence over the finished play state, while media state 0 in the line
    // before did not.
    EXPECT_EQ(Caption(2, 1, 8), L"Gate\n[" + source + L"]\nIDS_MEDIASTATE_MEDIACONFAIL");
    // Mode 4 takes its name from the local cameras, so the empty local name gives the unknown text
    // although the camera list still says Gate.
    EXPECT_EQ(Caption(4, 1, 1), L"IDS_CAMERANAME_UNKNOWN\nIDS_PBSTATE_FINISH");
    local.name = L"Yard";
    EXPECT_EQ(Caption(4, 1, 1), L"Yard\nIDS_PBSTATE_FINISH");
    // Outside local playback the name falls back in steps: camera name, then serial, then the
    // unknown text.
    cameras.cameras[kTextCamera].name.clear();
    cameras.cameras[kTextCamera].serial = L"SN42";
    EXPECT_EQ(Caption(1, 1, 1), L"SN42\nIDS_MEDIASTATE_WAITINGMEDIADATA");
    cameras.cameras[kTextCamera].serial.clear();
    EXPECT_EQ(Caption(1, 1, 1), L"IDS_CAMERANAME_UNKNOWN\nIDS_MEDIASTATE_WAITINGMEDIADATA");
    EXPECT_EQ(Caption(3, 1, 1), L"");
}

TEST_F(VideoTextTest, ChangesAreAnnouncedOnlyWhenTheCaptionChanges) {
    Caption(1, 1, 1);
    // The name is still Gate, so the rebuilt caption equals the old one and the count stays at 0.
    captions->OnCameraRename(kTextCamera);
    EXPECT_EQ(log.count, 0);
    cameras.cameras[kTextCamera].name = L"Door";
    captions->OnCameraRename(kTextCamera);
    EXPECT_EQ(log.count, 1);
    captions->OnBufferState(kTextCamera);
    EXPECT_EQ(log.count, 1);
    // In local playback a camera-state change rebuilds nothing.
    Caption(4, 1, 1);
    cameras.cameras[kTextCamera].state = 2;
    captions->OnCameraStateChange(kTextCamera);
    EXPECT_EQ(log.count, 1);
    // Nothing is called on the captions here: the play state change reaches them through the video
    // state they observe.
    videoState->SetPlayState(kTextCamera, 3);
    EXPECT_EQ(log.count, 2);
    // Camera 99 was never added, so its rename is ignored.
    captions->OnCameraRename(99);
    EXPECT_EQ(log.count, 2);
}

// The local-recordings camera manager tells the captions of a rename; only local playback shows
// the local name.
TEST_F(VideoTextTest, LocalRenameRebuildsOnlyInLocalPlayback) {
    local.name = L"Yard";
    Caption(4, 1, 1);
    local.OnCameraLocalRename(kTextCamera);
    EXPECT_EQ(log.count, 0);
    local.name = L"Shed";
    local.OnCameraLocalRename(kTextCamera);
    EXPECT_EQ(log.count, 1);
    // Only the name line is compared, as the text after it depends on the playback state.
    EXPECT_EQ(captions->GetText(kTextCamera).substr(0, 5), L"Shed\n");
    Caption(1, 1, 1);
    local.name = L"Barn";
    local.OnCameraLocalRename(kTextCamera);
    EXPECT_EQ(log.count, 1);
}

}  // namespace
}  // namespace playback_test
