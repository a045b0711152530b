// The live model's road from a camera's paced buffer into a render session that decodes with
// FFmpeg and paints into its window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "app/model/live/LayoutMan.h"
#include "app/model/live/VideoBufferMan.h"
#include "app/model/live/VideoSessionMan.h"
#include "app/model/live/WindowTimerMan.h"
#include "app/model/live/tests/LiveFakes.h"
#include "platform/ui/uiloop.h"
#include "platform/ui/wnd.h"
#include "tools/simserver/SimMedia.h"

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

}  // namespace
