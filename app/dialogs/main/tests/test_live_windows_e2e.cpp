// The running main window against the simulated server in-process: the live tree lists the server's
// cameras, Play opens them into the video windows with the real managers and their pictures move, a
// window dropped onto the tree closes, and the road of one camera brings frames and ends its stream.
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "app/core/PrivateMessages.h"
#include "app/core/VideoRoads.h"
#include "app/dialogs/main/DlgRightRealtime.h"
#include "app/dialogs/main/DlgVideo.h"
#include "app/dialogs/main/PanelContainers.h"
#include "app/dialogs/main/TelvaneDlg.h"
#include "app/dialogs/main/tests/MainWindowFixture.h"
#include "app/dialogs/media/RightPlaybackHelper.h"
#include "app/dialogs/testing/TreeListing.h"
#include "app/dialogs/testing/VideoPicture.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IVideoRectMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/ui/ColumnTreeCtrl.h"
#include "platform/ui/wnd.h"
#include "serverman/ServerManInst.h"
#include "serverman/media/MediaManage.h"
#include "tools/simserver/SimServer.h"

namespace {

// More cameras than the four windows the Play test lays out, so that test has to choose among them
// and a repeated camera would show.
constexpr int kCameras = 6;

// Serves the thread's queue until the condition holds or the seconds are up.
bool WaitUntil(const std::function<bool()>& done, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        // The condition is asked once more at the deadline, so something that came true since the
        // last poll still counts as success.
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        // A local loop with a 5 ms timer lets this thread's sockets, timers and posted messages
        // run between two polls. Without it the condition could not change, since the window and
        // its managers work on this same thread.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// SetUp builds the chain a test needs: simulated server, unlocked main window, second tree, one
// login. It ends when all cameras are known, so a test starts with filled trees and a valid
// serverKey_.
class LiveWindowsE2E : public mainwindowtest::MainWindowFixture {
protected:
    void SetUp() override {
        // Put in place before the base SetUp, so that the factory is there when the program's
        // parts are created. It also keeps the instance in tree_, through which a test later asks
        // the media layer directly.
        standIns_.roots[kServerManRoot] = [this] {
            tree_ = ServerMan::CreateServerManInst();
            return ManagedObject{tree_, [this] { ServerMan::ReleaseServerManInst(tree_); }};
        };
        MainWindowFixture::SetUp();
        SimServer::SimOptions options;
        options.cameras = kCameras;
        options.offerUdp = false;  // media over TCP: nothing lost on a loaded machine
        options.clipSeconds = 1;
        server_ = std::make_unique<SimServer::CSimServer>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(error)) << error;
        window_ = std::make_unique<CTelvaneDlg>();
        ASSERT_TRUE(window_->Create(102, nullptr));
        windows_.main = window_->m_hWnd;
        // The window starts locked and unlocks itself through the message queue when there are no
        // local users, so the queue must be served here.
        ASSERT_TRUE(WaitUntil([&] { return !window_->IsLocked(); }));
        // The remote-playback tree follows the same logins.
        ASSERT_TRUE(remote_.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), window_.get(), 2554));
        remoteTree_ = std::make_unique<CRightPlaybackHelper>(&remote_);
        remoteTree_->Init();
        ServerLoginInfo info;
        info.server = L"127.0.0.1";
        info.port = server_->Port();
        info.user = L"admin";
        info.password = L"admin";
        serverKey_ = GetServerKernelMan()->Login(info, 1, false);
        ASSERT_NE(serverKey_, 0u);
        // A key from Login does not yet mean that the cameras are listed; they arrive while the
        // queue is served.
        ASSERT_TRUE(WaitUntil([] { return GetCameraKernelMan()->GetCameraCount() == kCameras; }));
    }
    // Takes things down against the order of creation: the helper before the tree control it
    // points to, the main window before the base ends the managers, and the server last, so that
    // the clients still have their peer while they close.
    void TearDown() override {
        remoteTree_.reset();
        remote_.DestroyWindow();
        window_.reset();
        MainWindowFixture::TearDown();
        server_.reset();
    }
    // Turns the simulator's camera number, counted from 1 in these tests, into the key the
    // managers use. It needs serverKey_, so it works only after the login.
    uint32_t Camera(int n) const {
        return GetCameraKernelMan()->GetCameraKeyFromIDEx(SimServer::CSimServer::CameraId(n), serverKey_);
    }
    CDlgRightRealtime& Panel() { return window_->GetRightPane()->Realtime(); }
    // The picture each window's camera shows now, or a null image.
    static QImage Picture(uint32_t camera) {
        // A closed camera has no render window, and a handle may have no widget behind it; both
        // cases end in the null image instead of a grab.
        HWND render = GetVideoSessionMan()->GetRenderWnd(camera);
        CWnd* window = render != nullptr ? CWnd::FromHandle(render) : nullptr;
        return window != nullptr && window->GetWidget() != nullptr ? window->GetWidget()->grab().toImage()
                                                                   : QImage();
    }
    // Until every camera shows a picture that has changed since it first showed one.
    static bool PicturesMove(const std::vector<uint32_t>& cameras) {
        std::map<uint32_t, QImage> first;
        std::map<uint32_t, bool> moved;
        return WaitUntil([&] {
            for (uint32_t camera : cameras) {
                // A camera that has moved once stays counted, even if a looping clip later shows
                // its first picture again. One that shows nothing yet is skipped, so the change
                // from blank to the first picture is not taken for movement.
                if (moved[camera] || !ShowsPicture(GetVideoSessionMan()->GetRenderWnd(camera)))
                    continue;
                const QImage now = Picture(camera);
                // With pictures A, A, B on three polls, the first stores A, the second leaves
                // moved false and the third sets it.
                if (first[camera].isNull())
                    first[camera] = now;
                else
                    moved[camera] = now != first[camera];
            }
            return std::all_of(cameras.begin(), cameras.end(), [&](uint32_t c) { return moved[c]; });
        });
    }
    static std::vector<uint32_t> WindowCameras() {
        std::vector<uint32_t> shown;
        // Gives one entry per window of the layout, with 0 for a window without a camera. The
        // length therefore tells the layout, not how many cameras play.
        for (int i = 0; i < GetLayoutMan()->GetLayout(); ++i)
            shown.push_back(GetVideoCameraMan()->GetCamera(i));
        return shown;
    }
    // Writes the text to the folder OPTIVRA_TEST_OUT names, when it names one.
    static void Output(const char* name, const std::string& text) {
        if (const char* folder = std::getenv("OPTIVRA_TEST_OUT"))
            std::ofstream(std::string(folder) + "/" + name) << text;
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    std::unique_ptr<SimServer::CSimServer> server_;
    std::unique_ptr<CTelvaneDlg> window_;
    CToolTipTreeCtrl remote_;
    std::unique_ptr<CRightPlaybackHelper> remoteTree_;
    // Not owned here: the release function handed over with it in SetUp ends it.
    ServerMan::IServerManInst* tree_ = nullptr;
    uint32_t serverKey_ = 0;
};

TEST_F(LiveWindowsE2E, PlayOpensTheServersCamerasWithMovingVideoAndADropOnTheTreeClosesOne) {
    CRightRealTimeHelper& tree = Panel().TreeLogic();
    const std::vector<std::string> before = ListTree(Panel().Tree());
    ASSERT_NE(tree.FindServerItem(serverKey_), nullptr);
    for (int n = 1; n <= kCameras; ++n)
        EXPECT_NE(tree.FindCameraItem(Camera(n)), nullptr) << n;
    // Finding each camera proves that none is missing; counting the lines also proves that none is
    // listed twice.
    EXPECT_EQ(
        std::count_if(before.begin(), before.end(),
                      [](const std::string& line) { return line.find(" camera ") != std::string::npos; }),
        kCameras);

    GetLayoutMan()->SetLayout(4, false);
    tree.PlayServer(serverKey_, true);
    // Four of the server's cameras, one per window.
    const std::vector<uint32_t> shown = WindowCameras();
    // Fatal, because the drop below reads shown[0] and shown[1].
    ASSERT_EQ(shown.size(), 4u);
    std::set<uint32_t> distinct;
    for (uint32_t camera : shown) {
        EXPECT_EQ(GetCameraKernelMan()->GetParentServerFromCamera(camera), serverKey_);
        distinct.insert(camera);
    }
    // The set drops repeats, so four entries mean four different cameras.
    ASSERT_EQ(distinct.size(), 4u);
    EXPECT_TRUE(PicturesMove(shown));
    for (uint32_t camera : shown) {
        // Starting at -1 makes an item that reports no image fail the comparison.
        int image = -1;
        int selected = -1;
        Panel().Tree().GetItemImage(tree.FindCameraItem(camera), image, selected);
        EXPECT_EQ(image, 7) << camera;
    }
    const std::vector<std::string> playing = ListTree(Panel().Tree());
    if (std::getenv("OPTIVRA_TEST_OUT") != nullptr)
        zui::SaveWindowPng(window_->GetVideoArea()->m_hWnd,
                           Utf8ToWide(std::string(std::getenv("OPTIVRA_TEST_OUT")) + "/grid.png"));

    // Window 0 dragged from the video area and let go over the tree.
    CWnd* area = window_->GetVideoArea();
    const RECT first = GetVideoRectMan()->GetRect(0);
    const CPoint press((first.left + first.right) / 2, (first.top + first.bottom) / 2);
    CRect treeRect;
    Panel().Tree().GetWindowRect(&treeRect);
    const CPoint over = treeRect.CenterPoint();
    // The cursor is set in screen coordinates, while the mouse messages carry the same point in
    // the video area's own coordinates. Code that asks for the cursor and code that reads the
    // message then agree on the place.
    SetCursorPos(over.x, over.y);
    CPoint release = over;
    area->ScreenToClient(&release);
    // The three messages form one drag: press in the middle of window 0, move with the button
    // held, release over the tree.
    area->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    area->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(release.x, release.y));
    area->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
    // Index -1 means that no window holds the camera. The second camera keeps window 1, so the
    // drop neither closed it nor moved it up.
    EXPECT_EQ(GetVideoCameraMan()->GetIndex(shown[0]), -1);
    EXPECT_EQ(GetVideoCameraMan()->GetIndex(shown[1]), 1);
    const std::vector<std::string> dropped = ListTree(Panel().Tree());
    Output("live-tree.txt", Joined(before) + "--\n" + Joined(playing) + "--\n" + Joined(dropped));

    // The remote-playback tree lists the same cameras.
    Output("remote-tree.txt", Joined(ListTree(remote_)));
    for (int n = 1; n <= kCameras; ++n)
        EXPECT_NE(remoteTree_->FindCameraItem(Camera(n)), nullptr) << n;
}

// The live road of one camera with the real managers: opened into a free window its frames reach
// its session; closed, its stream ends.
TEST_F(LiveWindowsE2E, AFreeWindowsCameraGetsFramesUntilItIsClosed) {
    const uint32_t camera = Camera(2);
    ASSERT_TRUE(OpenRTCameraInFreeWindow(camera, false));
    EXPECT_GE(GetVideoCameraMan()->GetIndex(camera), 0);
    EXPECT_TRUE(PicturesMove({camera}));
    EXPECT_TRUE(tree_->GetMediaManage()->GetRealTime()->IsRealTimePlaying(camera));
    // Zero at the start, so a size that is never filled in fails the checks.
    int width = 0;
    int height = 0;
    GetVideoSessionMan()->GetMediaSize(camera, width, height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_TRUE(CloseRTCamera(camera, false, false));
    // Closing is checked in three places, since each could lag behind: the window's camera, the
    // stream in the media layer and the session's render window.
    EXPECT_EQ(GetVideoCameraMan()->GetIndex(camera), -1);
    EXPECT_FALSE(tree_->GetMediaManage()->GetRealTime()->IsRealTimePlaying(camera));
    EXPECT_EQ(GetVideoSessionMan()->GetRenderWnd(camera), nullptr);
}

}  // namespace
