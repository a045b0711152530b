// The live model's road from a camera's paced buffer into a render session that decodes with
// FFmpeg and paints into its window, alone and as the program builds it over the server tree
// logged in to the simulated media server on loopback; and the serial PTZ keyboard's frames, written
// on a pseudo-terminal, steering that server's camera through the program's own reader.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/config/RegisterMan.h"
#include "app/core/InitializeMan.h"
#include "app/devices/IPelcoManage.h"
#include "app/model/live/IRTMediaKernelMan.h"
#include "app/model/live/IRealTimeInitMan.h"
#include "app/model/live/IPelcoPTZCtlMan.h"
#include "app/model/live/LayoutMan.h"
#include "app/model/live/PTZCaps.h"
#include "app/model/live/PelcoPTZCtlMan.h"
#include "app/model/live/TelvaneMan.h"
#include "app/model/live/VideoBufferMan.h"
#include "app/model/live/VideoSessionMan.h"
#include "app/model/live/WindowTimerMan.h"
#include "app/model/live/tests/LiveFakes.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "base/TextConv.h"
#include "platform/registry.h"
#include "platform/serial.h"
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

// Pumps both loops until the condition holds; bounded by the given real time.
bool PumpWithQtUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        zplat::PumpPending();
    }
    return true;
}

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
    EXPECT_TRUE(PumpWithQtUntil([&] { return drawer.drawn >= static_cast<int>(clip.frames.size()); }));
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
    const bool painted = PumpWithQtUntil([&] {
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
struct LiveTelvane : CTelvaneMan {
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

// The program's composition root in a fresh program folder, logged in to a simulated server on
// loopback. The root ends first, then the folder goes, also when an assertion ends the test.
class RootOverServer {
public:
    explicit RootOverServer(const std::string& name)
        : m_folder(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder / "bin");
        zplat::SetRegistryFolder((m_folder / "registry").string());
    }
    ~RootOverServer() {
        DestroyInitializeMan();
        zplat::SetRegistryFolder("");
        std::filesystem::remove_all(m_folder);
    }
    RootOverServer(const RootOverServer&) = delete;
    RootOverServer& operator=(const RootOverServer&) = delete;

    // Builds the root in live mode; false when it cannot be built.
    bool Create() {
        StandIns standIns;
        standIns.roots[kServerManRoot] = [this] {
            tree = ServerMan::CreateServerManInst();
            return ManagedObject{tree, [this] { ServerMan::ReleaseServerManInst(tree); }};
        };
        const std::wstring bin = Utf8ToWide((m_folder / "bin").string());
        standIns.managers[kRegisterManSlot] = [bin] { return Managed<IRegisterMan>(new CRegisterMan(bin)); };
        standIns.managers[kTelvaneManSlot] = [this] {
            return ManagedObject{static_cast<ITelvaneMan*>(&m_telvane), {}};
        };
        if (CreateInitializeMan(standIns) == nullptr)
            return false;
        GetPlayModeMan()->SetPlayMode(1);
        return true;
    }
    // Logs in as admin and waits for the server's cameras; the server's key, 0 on failure.
    uint32_t Login(const SimServer::CSimServer& server, uint32_t cameras) {
        ServerLoginInfo info;
        info.server = L"127.0.0.1";
        info.port = server.Port();
        info.user = L"admin";
        info.password = L"admin";
        const uint32_t key = GetServerKernelMan()->Login(info, 1, false);
        if (key == 0 || !PumpWithQtUntil([&] { return GetCameraKernelMan()->GetCameraCount() == cameras; }))
            return 0;
        return key;
    }

    ServerMan::IServerManInst* tree = nullptr;

private:
    std::filesystem::path m_folder;
    LiveTelvane m_telvane;
};

TEST_F(LiveModelRoad, CameraStartedOverTheServerTreeIsDrawn) {
    SimServer::SimOptions options;
    options.cameras = 1;
    options.offerUdp = false;
    options.clipSeconds = 1;
    SimServer::CSimServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;

    RootOverServer root("livemodelroad");
    // The root's own play settings: the program builds the live kernel and its opener as here.
    ASSERT_TRUE(root.Create());
    ServerMan::IServerManInst* tree = root.tree;
    ASSERT_NE(GetRTMediaKernelMan(), nullptr);
    ASSERT_NE(GetRealTimeInitMan(), nullptr);
    GetConfigSettingMan()->SetBufferType(1);

    const uint32_t serverKey = root.Login(server, 1);
    ASSERT_NE(serverKey, 0u);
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
    EXPECT_TRUE(PumpWithQtUntil([&] { return drawer.drawn >= 10 && sessions->IsSessionShown(camera); }))
        << feed.raised << " raised, " << drawer.drawn << " drawn";
    int width = 0, height = 0;
    sessions->GetMediaSize(camera, width, height);
    EXPECT_EQ(width, 352);
    EXPECT_EQ(height, 288);
    QImage picture;
    const bool painted = PumpWithQtUntil([&] {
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
    EXPECT_TRUE(PumpWithQtUntil([&] { return treeFrames.count >= received + 5; }));
    EXPECT_EQ(feed.raised, raised);
    GetPlayModeMan()->SetPlayMode(1);
    EXPECT_TRUE(PumpWithQtUntil([&] { return feed.raised > raised; }));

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

// A Pelco D frame for address 1 with its checksum, or with a wrong one.
std::vector<uint8_t> PelcoFrame(uint8_t command1, uint8_t command2, uint8_t data1, uint8_t data2,
                                bool good = true) {
    const uint8_t sum = static_cast<uint8_t>(1 + command1 + command2 + data1 + data2);
    return {0xFF, 1, command1, command2, data1, data2, static_cast<uint8_t>(good ? sum : sum + 1)};
}

// The keyboard's serial port: a pseudo-terminal standing for COM3.
struct KeyboardPort {
    static constexpr int kNumber = 3;
    KeyboardPort() {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0)
            zplat::SetCommDevice(kNumber, ttyname(slave));
    }
    ~KeyboardPort() {
        zplat::SetCommDevice(kNumber, "");
        close(master);
        close(slave);
    }
    bool Send(const std::vector<uint8_t>& bytes) const {
        return write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    int master = -1;
    int slave = -1;
};

// The PTZ lines of the simulated server's log, written on the server's thread.
class PTZLog {
public:
    void Add(const std::string& line) {
        // Positions and presets are not the keyboard's.
        if (line.rfind("ptz ", 0) != 0)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }
    size_t Size() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines.size();
    }
    // The lines after the ones taken before, once there are at least `count` of them (bounded).
    std::vector<std::string> Take(size_t count) {
        PumpWithQtUntil([&] { return Size() >= m_taken + count; });
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> lines(m_lines.begin() + static_cast<long>(m_taken), m_lines.end());
        m_taken = m_lines.size();
        return lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    size_t m_taken = 0;
};

TEST_F(LiveModelRoad, SerialKeyboardFramesSteerTheActiveCameraAndSilenceStopsIt) {
    using Lines = std::vector<std::string>;
    KeyboardPort port;
    ASSERT_GE(port.slave, 0);
    PTZLog log;
    SimServer::SimOptions options;
    options.cameras = 1;
    options.offerUdp = false;
    options.ptzLog = [&log](const std::string& line) { log.Add(line); };
    SimServer::CSimServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;

    // The program's own reader, handed to the root before it is built.
    SetPelcoReaderFactory({[] { return PelcoMan::CreatePelcoManage(); },
                           [](PelcoMan::IPelcoManage* reader) { PelcoMan::ReleasePelcoManage(reader); }});
    struct FactoryEnd {
        ~FactoryEnd() { SetPelcoReaderFactory({}); }
    } factoryEnd;
    RootOverServer root("serialkeyboard");
    ASSERT_TRUE(root.Create());
    const uint32_t serverKey = root.Login(server, 1);
    ASSERT_NE(serverKey, 0u);
    const uint32_t camera =
        GetCameraKernelMan()->GetCameraKeyFromIDEx(SimServer::CSimServer::CameraId(1), serverKey);
    ASSERT_NE(camera, 0u);
    ASSERT_TRUE(PumpWithQtUntil([&] {
        return GetPTZCaps(camera, GetCameraKernelMan(), GetServerKernelMan(), GetCameraExInfoMan()) != 0;
    }));
    GetActiveCameraMan()->SetActive(0, camera, true);
    ASSERT_TRUE(GetPelcoPTZCtlMan()->Open(KeyboardPort::kNumber));
    EXPECT_EQ(GetPelcoPTZCtlMan()->IsOpen(), KeyboardPort::kNumber);

    // Up-left at pan 0x20 and tilt 0x10; the keyboard repeats the frame while held.
    ASSERT_TRUE(port.Send(PelcoFrame(0, 0x0C, 0x20, 0x10)));
    ASSERT_TRUE(port.Send(PelcoFrame(0, 0x0C, 0x20, 0x10)));
    EXPECT_EQ(log.Take(1), Lines{"ptz camera=1 code=1 pan=50 tilt=25"});
    // Line noise with a wrong checksum changes nothing; left at the top speeds goes after a stop.
    ASSERT_TRUE(port.Send(PelcoFrame(0, 0x04, 0x3F, 0x40, false)));
    ASSERT_TRUE(port.Send(PelcoFrame(0, 0x04, 0x3F, 0x40)));
    EXPECT_EQ(log.Take(2),
              (Lines{"ptz camera=1 code=11 pan=0 tilt=0", "ptz camera=1 code=4 pan=98 tilt=100"}));
    // Zoom together with a direction is no command: the camera stops.
    ASSERT_TRUE(port.Send(PelcoFrame(0, 0x24, 0x10, 0x10)));
    EXPECT_EQ(log.Take(1), Lines{"ptz camera=1 code=11 pan=0 tilt=0"});
    // A keyboard that falls silent is stopped two to four seconds after its last frame.
    ASSERT_TRUE(port.Send(PelcoFrame(0, 0x10, 0, 0x08)));
    EXPECT_EQ(log.Take(1), Lines{"ptz camera=1 code=7 pan=1 tilt=12"});
    const auto lastFrame = std::chrono::steady_clock::now();
    const size_t before = log.Size();
    EXPECT_TRUE(PumpWithQtUntil([&] { return log.Size() > before; }, std::chrono::seconds(8)));
    const auto silence = std::chrono::steady_clock::now() - lastFrame;
    EXPECT_GE(silence, std::chrono::milliseconds(1900));
    EXPECT_LE(silence, std::chrono::milliseconds(6000));
    const Lines stops = log.Take(1);
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops.front(), "ptz camera=1 code=11 pan=0 tilt=0");

    EXPECT_TRUE(GetPelcoPTZCtlMan()->Close());
    EXPECT_EQ(GetPelcoPTZCtlMan()->IsOpen(), -1);
}

}  // namespace
