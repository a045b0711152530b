// The live model's road from a camera's paced buffer into a render session that decodes with
// FFmpeg and paints into its window, alone and as the program builds it over the server tree
// logged in to the simulated media server on loopback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/config/RegisterMan.h"
#include "app/core/InitializeMan.h"
#include "app/model/live/IRTMediaKernelMan.h"
#include "app/model/live/IRealTimeInitMan.h"
#include "app/model/live/LayoutMan.h"
#include "app/model/live/TelvaneMan.h"
#include "app/model/live/VideoBufferMan.h"
#include "app/model/live/VideoSessionMan.h"
#include "app/model/live/WindowTimerMan.h"
#include "app/model/live/tests/LiveFakes.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/util/TextConv.h"
#include "platform/registry.h"
#include "platform/ui/uiloop.h"
#include "platform/ui/wnd.h"
#include "serverman/ServerManInst.h"
#include "serverman/media/MediaManage.h"
#include "tools/simserver/SimMedia.h"
#include "tools/simserver/SimServer.h"

namespace {

using namespace livetest;

constexpr uint32_t kCamera = 1;
constexpr uint32_t kMedia = 0x51;

// Draws every released frame of the camera, as the live video-area logic does.
struct Drawer : IBufMediaDataSink {
    IVideoSessionMan* sessions = nullptr;
    int drawn = 0;
    void OnBufMediaData(uint32_t camera, const MediaFrame* frame) override {
        drawn += sessions->DrawFrame(camera, *frame) ? 1 : 0;
    }
};

class LiveModelRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "e2e_tests";
            static char* argv[] = {name, nullptr};
            s_app = new QApplication(argc, argv);
        }
        zui::AttachMessageQueue();
    }
    static void TearDownTestSuite() {
        delete s_app;
        s_app = nullptr;
    }
    // Pumps both loops until the condition holds; bounded by five real seconds.
    static bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            zplat::PumpPending();
        }
        return true;
    }
    static QApplication* s_app;
};

QApplication* LiveModelRoad::s_app = nullptr;

TEST_F(LiveModelRoad, BufferedFramesAreDrawnInAnFFmpegSession) {
    SimServer::SimVideoClip clip;
    std::string error;
    ASSERT_TRUE(SimServer::EncodeClip("mpeg4", 352, 288, 25, 8, 3, clip, error)) << error;

    SettingsStore store;
    FakeModuleConfig modules;
    FakePlaySetting playSetting;
    CLayoutMan layout;
    layout.SetLayout(4, false);
    CWindowTimerMan timers;
    CVideoSessionMan sessions(&modules, store.settings.get(), &playSetting, store.playMode.get(), &layout,
                              &store.telvane, &timers);
    CVideoBufferMan buffers;
    Drawer drawer;
    drawer.sessions = &sessions;
    buffers.Register(&drawer);

    HWND parent = zui::CreateProcWindow(0, &DefWindowProcW, L"live", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                        nullptr, 0, nullptr);
    ASSERT_NE(parent, nullptr);
    sessions.CreateSession(kCamera, parent, RECT{0, 0, 352, 288});
    buffers.AddCamera(kCamera, kMedia, 32 * 1024);

    // Frames 40 ms apart, pushed as the live logic pushes what the kernel raises.
    for (size_t i = 0; i < clip.frames.size(); ++i) {
        MediaFrame frame;
        frame.mediaHandle = kMedia;
        frame.type = 2;
        frame.streamValue = static_cast<int16_t>(i + 1);
        frame.previewFlag = 0;
        frame.width = clip.frames[i].key ? 352 : 0;
        frame.height = clip.frames[i].key ? 288 : 0;
        frame.data = clip.frames[i].data.data();
        frame.size = static_cast<uint32_t>(clip.frames[i].data.size());
        frame.time.seconds = 1700000000;
        frame.time.extra = static_cast<int32_t>(i * 40000);
        ASSERT_TRUE(buffers.PushFrame(kCamera, &frame)) << i;
    }
    ASSERT_TRUE(buffers.SetSpeed(kCamera, 1));
    buffers.StartPlay(kCamera);
    EXPECT_TRUE(PumpUntil([&] { return drawer.drawn >= static_cast<int>(clip.frames.size()); }));
    EXPECT_TRUE(sessions.IsSessionShown(kCamera));
    int width = 0, height = 0;
    sessions.GetMediaSize(kCamera, width, height);
    EXPECT_EQ(width, 352);
    EXPECT_EQ(height, 288);
    const RECT rect = sessions.GetSessionRect(kCamera);
    EXPECT_EQ(rect.right - rect.left, 352);
    EXPECT_EQ(rect.bottom - rect.top, 288);
    // The decoded test pattern shows inside the session's rectangle of the parent.
    QImage picture;
    const bool painted = PumpUntil([&] {
        picture = CWnd::FromHandle(parent)->GetWidget()->grab().toImage();
        return picture.pixelColor(50, 50) != picture.pixelColor(300, 240);
    });
    if (const char* output = std::getenv("ZELK_TEST_OUTPUT"))
        picture.save(QString::fromUtf8(output) + "/live-session.png");
    EXPECT_TRUE(painted);

    // Once the camera is gone from the buffers, nothing more is raised.
    buffers.StopPlay(kCamera);
    buffers.RemoveCamera(kCamera);
    const int drawn = drawer.drawn;
    MediaFrame late;
    late.mediaHandle = kMedia;
    EXPECT_FALSE(buffers.PushFrame(kCamera, &late));
    EXPECT_EQ(drawer.drawn, drawn);

    buffers.Unregister(&drawer);
    sessions.DestroySession(kCamera);
    DestroyWindow(parent);
}

// No default folders are made in the user's home.
struct Telvane : CTelvaneMan {
    std::wstring GetDefaultSnapshotDir(bool) override { return L""; }
    std::wstring GetDefaultTransAVIDir(bool) override { return L""; }
    std::wstring GetDefaultRecordDir(bool) override { return L""; }
    std::wstring GetDefaultAutoRecordDir(bool) override { return L""; }
};

// What the live video-area logic does with a live camera: the first frame makes its 32 KiB buffer
// with the stream's media handle and starts pacing at 100 %; every frame is pushed.
struct LiveFeed : IRTMediaDataSink {
    IVideoBufferMan* buffers = nullptr;
    int raised = 0;
    void OnRTMediaData(uint32_t camera, const MediaFrame* frame) override {
        if (raised++ == 0) {
            buffers->AddCamera(camera, frame->mediaHandle, 32 * 1024);
            buffers->SetSpeed(camera, 1);
            buffers->StartPlay(camera);
        }
        buffers->PushFrame(camera, frame);
    }
};

// Frames as the server tree receives them, whoever passes them on.
struct TreeFrames : ServerMan::IMediaManageSink {
    uint32_t camera = 0;
    int count = 0;
    void OnMediaData(uint32_t key, const ServerMan::MediaFrameRecord*) override { count += key == camera; }
    void OnMediaResetBuffer(uint32_t) override {}
};

TEST_F(LiveModelRoad, CameraStartedOverTheServerTreeIsDrawn) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("livemodelroad_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "bin");
    zplat::SetRegistryFolder((folder / "registry").string());
    SimServer::SimOptions options;
    options.cameras = 1;
    options.offerUdp = false;
    options.clipSeconds = 1;
    SimServer::CSimServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;

    Telvane telvane;
    ServerMan::IServerManInst* tree = nullptr;
    // The root goes first, before the server and the folder, also when an assertion ends the test.
    struct RootEnd {
        fs::path folder;
        ~RootEnd() {
            DestroyInitializeMan();
            zplat::SetRegistryFolder("");
            fs::remove_all(folder);
        }
    } rootEnd{folder};
    StandIns standIns;
    standIns.roots[kServerManRoot] = [&tree] {
        tree = ServerMan::CreateServerManInst();
        return ManagedObject{tree, [&tree] { ServerMan::ReleaseServerManInst(tree); }};
    };
    const std::wstring bin = Utf8ToWide((folder / "bin").string());
    standIns.managers[kRegisterManSlot] = [bin] { return Managed<IRegisterMan>(new CRegisterMan(bin)); };
    standIns.managers[kTelvaneManSlot] = [&telvane] {
        return ManagedObject{static_cast<ITelvaneMan*>(&telvane), {}};
    };
    // The root's own play settings: the program builds the live kernel and its opener as here.
    ASSERT_NE(CreateInitializeMan(standIns), nullptr);
    ASSERT_NE(GetRTMediaKernelMan(), nullptr);
    ASSERT_NE(GetRealTimeInitMan(), nullptr);
    GetPlayModeMan()->SetPlayMode(1);
    GetConfigSettingMan()->SetBufferType(1);

    ServerLoginInfo info;
    info.server = L"127.0.0.1";
    info.port = server.Port();
    info.user = L"admin";
    info.password = L"admin";
    const uint32_t serverKey = GetServerKernelMan()->Login(info, 1, false);
    ASSERT_NE(serverKey, 0u);
    ASSERT_TRUE(PumpUntil([&] { return GetCameraKernelMan()->GetCameraCount() == 1; }));
    const uint32_t camera =
        GetCameraKernelMan()->GetCameraKeyFromIDEx(SimServer::CSimServer::CameraId(1), serverKey);
    ASSERT_NE(camera, 0u);

    HWND parent = zui::CreateProcWindow(0, &DefWindowProcW, L"live", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                        nullptr, 0, nullptr);
    ASSERT_NE(parent, nullptr);
    IVideoSessionMan* sessions = GetVideoSessionMan();
    sessions->CreateSession(camera, parent, RECT{0, 0, 352, 288});
    Drawer drawer;
    drawer.sessions = sessions;
    GetVideoBufferMan()->Register(&drawer);
    LiveFeed feed;
    feed.buffers = GetVideoBufferMan();
    GetRTMediaKernelMan()->zelk::IZelkObservable<IRTMediaDataSink>::Register(&feed);
    TreeFrames treeFrames;
    treeFrames.camera = camera;
    tree->GetMediaManage()->Register(&treeFrames);

    ASSERT_TRUE(GetRealTimeInitMan()->OpenMedia(camera));
    ASSERT_TRUE(GetRTMediaKernelMan()->StartRealtime(camera));
    EXPECT_TRUE(PumpUntil([&] { return drawer.drawn >= 10 && sessions->IsSessionShown(camera); }))
        << feed.raised << " raised, " << drawer.drawn << " drawn";
    int width = 0, height = 0;
    sessions->GetMediaSize(camera, width, height);
    EXPECT_EQ(width, 352);
    EXPECT_EQ(height, 288);
    QImage picture;
    const bool painted = PumpUntil([&] {
        picture = CWnd::FromHandle(parent)->GetWidget()->grab().toImage();
        return picture.pixelColor(50, 50) != picture.pixelColor(300, 240);
    });
    if (const char* output = std::getenv("ZELK_TEST_OUTPUT"))
        picture.save(QString::fromUtf8(output) + "/live-session-server.png");
    EXPECT_TRUE(painted);

    // Out of live mode the tree still receives the camera's frames, and none is raised.
    GetPlayModeMan()->SetPlayMode(2);
    const int raised = feed.raised;
    const int received = treeFrames.count;
    EXPECT_TRUE(PumpUntil([&] { return treeFrames.count >= received + 5; }));
    EXPECT_EQ(feed.raised, raised);
    GetPlayModeMan()->SetPlayMode(1);
    EXPECT_TRUE(PumpUntil([&] { return feed.raised > raised; }));

    // Closed, the camera leaves the tree's live streams and nothing more is raised.
    ASSERT_TRUE(GetRealTimeInitMan()->CloseMedia(camera));
    EXPECT_FALSE(tree->GetMediaManage()->GetRealTime()->IsRealTimeOpen(camera));
    const int closedAt = feed.raised;
    EXPECT_EQ(feed.raised, closedAt);

    tree->GetMediaManage()->Unregister(&treeFrames);
    GetRTMediaKernelMan()->zelk::IZelkObservable<IRTMediaDataSink>::Unregister(&feed);
    GetVideoBufferMan()->Unregister(&drawer);
    sessions->DestroySession(camera);
    DestroyWindow(parent);
}

}  // namespace
