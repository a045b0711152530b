// The video pane's menu commands reach what they act on: each id of the menu is sent to the video
// area and the manager or dialog it names is asked for the active camera.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/tests/ManagerFakes.h"
#include "app/dialogs/main/DlgVideo.h"
#include "app/dialogs/main/tests/MainWindowFixture.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/tests/NullOnlineCmdKernel.h"
#include "app/model/settings/IPlayModeMan.h"
#include "platform/ui/wnd.h"

namespace {

using coretest::CallLog;
using coretest::Note;

// Sessions that are all shown and save every snapshot; the render window is the test's.
struct ShownSessions : coretest::LogVideoSession {
    // The window that stands for every camera's picture; the fixture creates and destroys it.
    HWND render = nullptr;
    bool IsSessionShown(uint32_t) override { return true; }
    HWND GetRenderWnd(uint32_t) override { return render; }
    // Reporting success lets the command go on to the snapshot dialog, so the test sees both the
    // call and the dialog.
    bool SaveSnapshot(uint32_t camera, const std::wstring&, HWND) override {
        Note(name + ".SaveSnapshot", {int64_t(camera)});
        return true;
    }
};

// Automatic recording that remembers which cameras record.
struct TogglingAutoRecord : coretest::LogAutoRecord {
    // The cameras recording now. The menu command asks for this state, so sending the same id
    // twice first starts and then stops the recording.
    std::set<uint32_t> recording;
    void StartAutoRecord(uint32_t camera, uint32_t handle) override {
        // The base class writes the call to the log; only the memory is added here.
        coretest::LogAutoRecord::StartAutoRecord(camera, handle);
        recording.insert(camera);
    }
    void StopAutoRecord(uint32_t camera) override {
        coretest::LogAutoRecord::StopAutoRecord(camera);
        recording.erase(camera);
    }
    bool IsAutoRecording(uint32_t camera) override { return recording.count(camera) != 0; }
};

// Logs the channel type command. The other online commands keep the behaviour of the null kernel.
struct ChannelCommands : NullOnlineCmdKernel {
    bool SetChannelType(uint32_t camera, int index) override {
        Note("Online.SetChannelType", {int64_t(camera), index});
        return true;
    }
};

class VideoAreaCommands : public mainwindowtest::MainWindowFixture {
protected:
    static constexpr uint32_t kCamera = 7;

    void SetUp() override {
        standIns_.managers[kVideoSessionManSlot] = [this] {
            return ManagedObject{static_cast<IVideoSessionMan*>(&sessions_), {}};
        };
        standIns_.managers[kAutoRecordManSlot] = [this] {
            return ManagedObject{static_cast<IAutoRecordMan*>(&records_), {}};
        };
        standIns_.managers[kVideoPTZCtlManSlot] = [this] {
            return ManagedObject{static_cast<IVideoPTZCtlMan*>(&pad_), {}};
        };
        standIns_.managers[kOnlineCmdKernelManSlot] = [this] {
            return ManagedObject{static_cast<IOnlineCmdKernelMan*>(&online_), {}};
        };
        MainWindowFixture::SetUp();
        sessions_.render = zui::CreateProcWindow(0, &DefWindowProcW, L"render", WS_POPUP | WS_VISIBLE, 100,
                                                 50, 400, 300, nullptr, 0, nullptr);
        // The area is built last, when the managers and the render window it may ask for exist.
        area_ = std::make_unique<CDlgVideo>(nullptr);
        // Calls made during start-up are dropped from the log.
        CallLog().clear();
    }
    void TearDown() override {
        // The area goes first, while the render window and the managers are still there.
        area_.reset();
        DestroyWindow(sessions_.render);
        MainWindowFixture::TearDown();
        CallLog().clear();
    }
    // The calls and dialogs that one command caused.
    std::vector<std::string> Run(int mode, int id) {
        // A change of play mode empties the windows: the camera comes back each time.
        GetPlayModeMan()->SetPlayMode(mode);
        if (GetVideoCameraMan()->GetCamera(0) != kCamera)
            GetVideoCameraMan()->AppendCamera(0, kCamera);
        GetActiveCameraMan()->SetActive(0, kCamera, false);
        CallLog().clear();
        windows_.asked.clear();
        // A zero in the high word and a zero lParam are how a menu command arrives.
        area_->OnCommand(MAKEWPARAM(id, 0), 0);
        std::vector<std::string> caused = CallLog();
        for (AppDialog kind : windows_.asked)
            caused.push_back("dialog " + std::to_string(static_cast<int>(kind)));
        return caused;
    }

    ShownSessions sessions_;
    TogglingAutoRecord records_;
    coretest::LogPTZCtl pad_;
    ChannelCommands online_;
    std::unique_ptr<CDlgVideo> area_;
};

// The rows run in order on one fixture, and the two 40004 rows depend on it: the first starts the
// recording that the second stops. A channel id gives its index by its distance from 40007, so
// 40071 gives 64, while 40072 lies past the range and does nothing.
TEST_F(VideoAreaCommands, EachMenuIdReachesItsEffectOnTheActiveCamera) {
    const std::string snapshot = "dialog " + std::to_string(static_cast<int>(AppDialog::kSnapshot));
    const std::string info = "dialog " + std::to_string(static_cast<int>(AppDialog::kCameraInfo));
    const struct {
        int mode;
        int id;
        std::vector<std::string> caused;
    } rows[] = {
        {4, 32806, {"VideoSession.SaveSnapshot 7", snapshot}},
        {1, 32813, {info}},
        {1, 40004, {"AutoRecord.StartAutoRecord 7 0"}},
        {1, 40004, {"AutoRecord.StopAutoRecord 7"}},
        {1, 40005, {"PTZCtl.ShowDOControl 7"}},
        {1, 40007, {"Online.SetChannelType 7 0"}},
        {1, 40009, {"Online.SetChannelType 7 2"}},
        {1, 40071, {"Online.SetChannelType 7 64"}},
        {2, 40008, {}},  // channels only in live view
        {1, 40072, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Run(row.mode, row.id), row.caused) << row.id;
}

// With camera 8 shown alone the command for camera 7 is ignored; with camera 7 itself alone it
// goes through, 40008 giving index 1. The closing call with 0 ends the single view.
TEST_F(VideoAreaCommands, AChannelTypeWhileAnotherCameraIsShownAloneDoesNothing) {
    GetTelvaneMan()->SetSessionFull(kCamera + 1, false);
    EXPECT_TRUE(Run(1, 40008).empty());
    GetTelvaneMan()->SetSessionFull(kCamera, false);
    EXPECT_EQ(Run(1, 40008), std::vector<std::string>{"Online.SetChannelType 7 1"});
    GetTelvaneMan()->SetSessionFull(0, false);
}

}  // namespace
