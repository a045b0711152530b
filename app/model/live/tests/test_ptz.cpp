// Steering cameras: the capability rule, the PTZ kit, the PC keyboard and the serial keyboard.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/model/live/tests/SameRect.h"
#include "app/core/AppWindows.h"
#include "app/core/CameraRights.h"
#include "app/core/DeviceKind.h"
#include "app/core/PrivateMessages.h"
#include "app/core/tests/CoreFakes.h"
#include "app/util/HiddenWindow.h"
#include "app/model/live/KeyboardPTZMan.h"
#include "app/model/live/LayoutMan.h"
#include "app/model/live/PTZCaps.h"
#include "app/model/live/PelcoPTZCtlMan.h"
#include "app/model/live/TelvaneMan.h"
#include "app/model/live/VideoCameraMan.h"
#include "app/model/live/VideoPTZCtlMan.h"
#include "app/model/live/VideoPTZKitMan.h"
#include "app/model/live/VideoPTZPosMan.h"
#include "app/model/live/VideoSessionMan.h"
#include "app/model/live/WindowTimerMan.h"
#include "app/model/live/tests/LiveFakes.h"
#include "app/model/live/tests/PeriodTimers.h"
#include "app/model/servers/ActiveCameraMan.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/model/servers/tests/NullOnlineCmdKernel.h"
#include "app/model/settings/IBCHSMan.h"
#include "app/model/settings/tests/FakeCameraExInfo.h"
#include "media/viewer/component/NullComponent.h"
#include "base/PathUtil.h"
#include "platform/clock.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wnd.h"

namespace {

using namespace livetest;

constexpr uint32_t kPtzCamera = 7;
constexpr uint32_t kOther = 8;
constexpr uint32_t kServer = 1;

// Every PTZ command as "camera:code pan tilt".
struct CommandLog : NullOnlineCmdKernel {
    std::vector<std::string> sent;
    bool PTZControl(uint32_t camera, int command, int pan, int tilt) override {
        sent.push_back(std::to_string(camera) + ":" + std::to_string(command) + " " + std::to_string(pan) +
                       " " + std::to_string(tilt));
        return true;
    }
    // Empties the log as it returns it, so each expectation covers just the commands sent since
    // the previous Take.
    std::vector<std::string> Take() { return std::exchange(sent, {}); }
};

using ManualTimers = livetest::PeriodTimers;

// Shows the cameras in `mirrored` mirrored.
struct FakeKit : IVideoPTZKitMan {
    // Cameras are listed one by one, so a test can mirror one and leave the other as it is, and
    // see which camera's mapping was applied.
    std::set<uint32_t> mirrored;
    int MapDirection(uint32_t camera, int direction) override {
        return mirrored.count(camera) != 0 ? MirrorPTZDirection(direction) : direction;
    }
    int MapImageDirection(uint32_t, int direction) override { return direction; }
    RECT MapWindowRect(uint32_t, int, int, RECT rect) override { return rect; }
};

// The main window as far as the keyboard asks it: whether the focus lies with the video.
class MainWindow : public IAppWindows {
public:
    MainWindow() : m_window(&Procedure, L"optivra-test ptzfocus", &s_classRefs, this) {}
    int ChooseDisplay(RECT&, int&) override { return 3; }
    INT_PTR RunMainWindow(const RECT&) override { return 0; }
    HWND GetMainWindow() override { return m_window.GetHandle(); }
    int RunMessageBox(const std::wstring&, const std::wstring&, BOOL) override { return IDOK; }
    std::unique_ptr<CDialog> MakeDialog(AppDialog, const AppDialogArgs&) override { return nullptr; }
    bool focus = true;

private:
    // Answers the focus query from `focus`, which a test can change at run time. The owner is
    // looked up from the window handle, and a window without an owner answers 0, as if the focus
    // lay elsewhere.
    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_APP_FOCUS_QUERY) {
            auto* self = CHiddenWindow::GetOwner<MainWindow>(window);
            return self != nullptr && self->focus ? 1 : 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    static inline LONG volatile s_classRefs = 0;
    CHiddenWindow m_window;
};

// Camera 7 on a server of type 2, kind 0, with pan and tilt; camera 8 likewise.
class PTZTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallInitializeMan(&locator);
        locator.servers.servers[kServer].type = 2;
        for (uint32_t camera : {kPtzCamera, kOther}) {
            locator.cameras.cameras[camera].server = kServer;
            locator.cameras.cameras[camera].top = kServer;
            // Pan and tilt are reported but zoom is not, so tests that need zoom add it themselves
            // and the default capability is pan and tilt alone.
            exInfo.pan.insert(camera);
            exInfo.tilt.insert(camera);
        }
        // These speeds are the end of the ramp seen in the pad and keyboard tests: a movement
        // starts at 10 and grows by 6 per step, so 40 is reached after five steps.
        telvane.SetPanSpeed(40);
        telvane.SetTiltSpeed(40);
    }
    // The locator is a member of this fixture, so the global pointer to it must be cleared before
    // the fixture is destroyed.
    void TearDown() override { InstallInitializeMan(nullptr); }
    // Works the capability out anew from the current records, so a test can edit a camera, a
    // server or the ex-info and ask again at once.
    uint32_t Caps(uint32_t camera) { return GetPTZCaps(camera, &locator.cameras, &locator.servers, &exInfo); }

    coretest::FakeLocator locator;
    FakeCameraExInfo exInfo;
    CommandLog commands;
    ManualTimers timers;
    CTelvaneMan telvane;
    FakePlaySetting playSetting;
    CActiveCameraMan active{&playSetting};
    FakeKit kit;
};

TEST(PTZCameraTypes, TableAndZoomGroup) {
    // In this table a zoom type is also a PTZ type, but not the reverse: 0x10 steers without zoom.
    // The high bits matter too: 0x12 keeps both answers as 0x80000012 and 0x40500012 and loses
    // both as 0x84000012 and 0x44100012.
    const struct {
        uint32_t type;
        bool ptz, zoom;
    } cases[] = {
        {0x10, true, false},        {0x11, false, false},     {0x12, true, true},
        {0x81, true, true},         {0x82, false, false},     {0xA8, true, false},
        {0xA7, true, true},         {0xB2, true, false},      {0xE4, true, true},
        {0x8030001C, true, true},   {0x80000012, true, true}, {0x84000012, false, false},
        {0x44100012, false, false}, {0x40500012, true, true}, {0x40000004, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPTZCameraType(c.type), c.ptz) << std::hex << c.type;
        EXPECT_EQ(IsZoomCameraType(c.type), c.zoom) << std::hex << c.type;
    }
}

TEST_F(PTZTest, CapabilityRule) {
    EXPECT_EQ(Caps(kPtzCamera), kPTZCapsPan | kPTZCapsTilt);
    exInfo.tilt.erase(kPtzCamera);
    exInfo.zoom.insert(kPtzCamera);
    // Each bit follows its own report: tilt went away and zoom came, while pan stayed.
    EXPECT_EQ(Caps(kPtzCamera), kPTZCapsPan | kPTZCapsZoom);
    // A PTZ camera type pans and tilts whatever the camera reports; its zoom comes from the type.
    exInfo.pan.erase(kPtzCamera);
    exInfo.zoom.erase(kPtzCamera);
    locator.cameras.cameras[kPtzCamera].type = 0x83;
    EXPECT_EQ(Caps(kPtzCamera), kPTZCapsPan | kPTZCapsTilt | kPTZCapsZoom);
    // Kinds 2 to 5 need the PTZ ex-info, other kinds never steer.
    locator.cameras.cameras[kPtzCamera].msUserType = 3;
    // The type 0x83, which was enough for kind 0, does not help a camera of kind 3 until the PTZ
    // ex-info is there.
    EXPECT_EQ(Caps(kPtzCamera), 0u);
    exInfo.ptz.insert(kPtzCamera);
    EXPECT_NE(Caps(kPtzCamera), 0u);
    locator.cameras.cameras[kPtzCamera].msUserType = 6;
    EXPECT_EQ(Caps(kPtzCamera), 0u);
    // A recorder needs the PTZ ex-info; other server types never steer.
    locator.servers.servers[kServer].type = 4;
    // The camera still has kind 6, which gave nothing on the server of type 2. On a server of type
    // 4 the PTZ ex-info decides and the kind does not.
    EXPECT_NE(Caps(kPtzCamera), 0u);
    exInfo.ptz.clear();
    EXPECT_EQ(Caps(kPtzCamera), 0u);
    locator.servers.servers[kServer].type = 3;
    // The ex-info is put back first, so that the zero below can come from the server type alone.
    exInfo.ptz.insert(kPtzCamera);
    EXPECT_EQ(Caps(kPtzCamera), 0u);
    // Without the PTZ right nothing steers.
    locator.servers.servers[kServer].type = 2;
    // Camera 8 is used because camera 7 still has kind 6 and would read zero with or without the
    // right. The check before the privilege changes shows that the right makes the difference.
    EXPECT_NE(Caps(kOther), 0u);
    locator.servers.servers[kServer].privilege.flags = 1;
    locator.servers.servers[kServer].privilege.mask = kPTZRight;
    EXPECT_EQ(Caps(kOther), 0u);
}

TEST(PTZCommands, ArrowsPairsAndGroups) {
    // The arguments are left, up, right and down. The codes 1 to 8 number the cells around a
    // centre row by row: 1 2 3 above, 4 and 5 at the sides, 6 7 8 below. Opposite arrows, or three
    // at once, give 0.
    EXPECT_EQ(ArrowsToPTZDirection(true, false, false, false), 4);
    EXPECT_EQ(ArrowsToPTZDirection(true, true, false, false), 1);
    EXPECT_EQ(ArrowsToPTZDirection(false, true, true, false), 3);
    EXPECT_EQ(ArrowsToPTZDirection(true, false, false, true), 6);
    EXPECT_EQ(ArrowsToPTZDirection(false, false, true, true), 8);
    EXPECT_EQ(ArrowsToPTZDirection(true, false, true, false), 0);
    EXPECT_EQ(ArrowsToPTZDirection(true, true, true, false), 0);
    // Two commands held against each other cancel to 0; a single one passes with its own code.
    EXPECT_EQ(PairToPTZCommand(true, 9, true, 10), 0);
    EXPECT_EQ(PairToPTZCommand(false, 9, true, 10), 10);
    // One group at most may hold a command. A direction 4 together with zoom 9 gives 0 and neither
    // of the two.
    EXPECT_EQ(CombinePTZGroups({0, 9, 0, 0}), 9);
    EXPECT_EQ(CombinePTZGroups({4, 9, 0, 0}), 0);
}

// The kit over the real camera placement and render sessions with the null video component.
class PTZKitTest : public PTZTest {
protected:
    // Holds one pair of flags for all cameras and ignores the camera id, so a flag set here
    // applies to whichever camera a test asks about.
    struct Bchs : IBCHSMan {
        bool a = false, b = false;
        void SetBCHS(uint32_t, int, int, int, int) override {}
        void GetBCHS(uint32_t, int*, int*, int*, int*) override {}
        void SetDisplayFlagA(uint32_t, bool on) override { a = on; }
        void SetDisplayFlagB(uint32_t, bool on) override { b = on; }
        bool GetDisplayFlagA(uint32_t) override { return a; }
        bool GetDisplayFlagB(uint32_t) override { return b; }
    };
    void SetUp() override {
        PTZTest::SetUp();
        // Installed before the session manager is made, so that the sessions use the null video
        // component, and removed in TearDown after the sessions are gone.
        SetVideoComponentFactory(&factory);
        sessions =
            std::make_unique<CVideoSessionMan>(&moduleConfig, store.settings.get(), &playSetting,
                                               store.playMode.get(), &layout, &store.telvane, &windowTimers);
        parent = zui::CreateProcWindow(0, &DefWindowProcW, L"area", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600,
                                       nullptr, 0, nullptr);
        // The session fills its 800 by 600 parent, which stands at the screen origin, so window
        // and screen coordinates have the same numbers in the tests built on this fixture.
        sessions->CreateSession(kPtzCamera, parent, RECT{0, 0, 800, 600});
        // Camera 7 is placed in window 0 while camera 8 gets no window, which is how the tests
        // tell a shown camera from one that is not shown.
        placement.AppendCamera(0, kPtzCamera);
        kitMan = std::make_unique<CVideoPTZKitMan>(&locator.cameras, &placement, sessions.get(), &bchs);
    }
    // Takes things down against the order of SetUp: the kit holds a pointer to the sessions and
    // must go first, and the sessions go before the window they were created in.
    void TearDown() override {
        kitMan.reset();
        sessions.reset();
        DestroyWindow(parent);
        SetVideoComponentFactory(nullptr);
        PTZTest::TearDown();
    }
    // The sessions offer toggles and no setters, so each is flipped just when it differs from the
    // wanted state. The closing asserts catch a toggle that disturbs the other one.
    void MirrorAndFlip(bool mirror, bool flip) {
        if (sessions->IsFlipped(kPtzCamera) != flip)
            sessions->ToggleFlip(kPtzCamera);
        if (sessions->IsMirrored(kPtzCamera) != mirror)
            sessions->ToggleMirror(kPtzCamera);
        ASSERT_EQ(sessions->IsMirrored(kPtzCamera), mirror);
        ASSERT_EQ(sessions->IsFlipped(kPtzCamera), flip);
    }
    CNullVideoComponentFactory factory;
    FakeModuleConfig moduleConfig;
    SettingsStore store;
    CLayoutMan layout;
    CWindowTimerMan windowTimers;
    CVideoCameraMan placement;
    Bchs bchs;
    std::unique_ptr<CVideoSessionMan> sessions;
    std::unique_ptr<CVideoPTZKitMan> kitMan;
    HWND parent = nullptr;
};

TEST_F(PTZKitTest, DirectionsFollowThePicture) {
    MirrorAndFlip(true, true);
    // Mirror and flip together are half a turn, which maps a direction d to 9 - d: 1 (up left)
    // becomes 8 (down right) and 4 becomes 5.
    const std::pair<int, int> turned[] = {{1, 8}, {2, 7}, {4, 5}, {8, 1}, {5, 4}};
    for (auto [in, out] : turned)
        EXPECT_EQ(kitMan->MapDirection(kPtzCamera, in), out) << in;
    // Codes outside 1 to 8 are not directions, so no orientation may change them; a stop or a zoom
    // command must arrive as it was given.
    for (int code : {0, 9, 10, 11, 12, 13, 14, 15})
        EXPECT_EQ(kitMan->MapDirection(kPtzCamera, code), code);
    MirrorAndFlip(true, false);
    // The mirror alone exchanges left and right; the flip alone, further down, exchanges up and
    // down.
    EXPECT_EQ(kitMan->MapDirection(kPtzCamera, 4), 5);
    MirrorAndFlip(false, true);
    EXPECT_EQ(kitMan->MapDirection(kPtzCamera, 2), 7);
    // A camera in no window keeps its codes; the camera's own settings steer the image mapping.
    EXPECT_EQ(kitMan->MapDirection(kOther, 1), 1);
    // The first flag mirrors sideways, so up left (1) becomes up right (3). It works for camera 8
    // although that camera has no window.
    bchs.a = true;
    EXPECT_EQ(kitMan->MapImageDirection(kOther, 1), 3);
}

TEST_F(PTZKitTest, RectanglesFollowOrientationAndDigitalZoom) {
    const RECT rect{100, 50, 300, 150};
    MirrorAndFlip(false, false);
    EXPECT_TRUE(Same(kitMan->MapWindowRect(kPtzCamera, 800, 600, rect), rect));
    // A picture reported turned half a turn.
    locator.cameras.cameras[kPtzCamera].orientation = 1;
    // Half a turn in 800 by 600 takes each edge from the opposite side: left is 800 - 300 = 500,
    // top 600 - 150 = 450, right 800 - 100 = 700 and bottom 600 - 50 = 550.
    EXPECT_TRUE(Same(kitMan->MapWindowRect(kPtzCamera, 800, 600, rect), RECT{500, 450, 700, 550}));
    MirrorAndFlip(true, true);
    // Mirroring and flipping the view is a second half turn, which undoes the one from the camera
    // and gives the rectangle back.
    EXPECT_TRUE(Same(kitMan->MapWindowRect(kPtzCamera, 800, 600, rect), rect));
    locator.cameras.cameras[kPtzCamera].orientation = 2;
    // Orientation 2 does not cancel the mirrored and flipped view, so the half turn shows again.
    EXPECT_TRUE(Same(kitMan->MapWindowRect(kPtzCamera, 800, 600, rect), RECT{500, 450, 700, 550}));
    MirrorAndFlip(false, false);
    // Digital zoom on the left half: a rectangle at the window's centre stays at the centre.
    ASSERT_TRUE(sessions->SetVideoPart(kPtzCamera, RECT{0, 0, 5000, 10000}));
    // The video part is given on a picture 10000 units wide and high, so 5000 marks its middle.
    // This rectangle is centred in 800 by 600: 350 + 450 = 800 and 250 + 350 = 600.
    const RECT centred{350, 250, 450, 350};
    EXPECT_TRUE(Same(kitMan->MapWindowRect(kPtzCamera, 800, 600, centred), centred));
    // A window without size maps nothing.
    EXPECT_TRUE(Same(kitMan->MapWindowRect(kPtzCamera, 0, 600, rect), rect));
}

// The pad on the live windows, over the real sessions and kit, timed by the virtual clock.
class PTZPadTest : public PTZKitTest {
protected:
    void SetUp() override {
        PTZKitTest::SetUp();
        zui::SetResourceFolder(GetModuleDirW() + L"/resources");
        pad = std::make_unique<CVideoPTZCtlMan>(&locator.playMode, &telvane, store.settings.get(),
                                                &locator.cameras, &locator.servers, &exInfo, &commands,
                                                sessions.get(), kitMan.get());
        pad->AddCamera(kPtzCamera);
    }
    // The pad goes first, because destroying it during a movement still sends a stop and it holds
    // pointers to the sessions and the kit.
    void TearDown() override {
        pad.reset();
        PTZKitTest::TearDown();
    }
    // Takes the button's index, not a direction code. The eight arrows run clockwise from the
    // left: index 0 sends 4 (left), 2 sends 2 (up), 4 sends 5 (right) and 6 sends 7 (down). Index
    // 8 is the centre button.
    void Press(int button) { pad->OnSessionButtonClick(kPtzCamera, pad->GetButtons(kPtzCamera)[button]); }
    // Moving the virtual clock makes timers due but runs nothing; pumping the messages is what
    // lets their handlers run on this thread.
    void Tick() {
        clock.Advance(500);
        zplat::PumpPending();
    }
    // A button that is not shown has id 0, so counting the other ids among the first eight gives
    // the arrows on screen and leaves out the centre button.
    int Arrows() {
        const auto buttons = pad->GetButtons(kPtzCamera);
        return static_cast<int>(
            std::count_if(buttons.begin(), buttons.begin() + 8, [](int id) { return id != 0; }));
    }
    zplat::VirtualClock clock{0x20000000};
    std::unique_ptr<CVideoPTZCtlMan> pad;
};

TEST_F(PTZPadTest, ButtonsFollowSettingsCapabilityAndMode) {
    EXPECT_EQ(Arrows(), 8);
    const auto buttons = pad->GetButtons(kPtzCamera);
    for (int button = 0; button < 9; ++button)
        EXPECT_EQ(sessions->GetSessionButtonImage(kPtzCamera, buttons[button]), button);
    // The capability unchanged rebuilds nothing.
    pad->OnCameraPCapaInfo(kPtzCamera);
    EXPECT_EQ(pad->GetButtons(kPtzCamera), buttons);
    exInfo.pan.clear();
    exInfo.tilt.clear();
    pad->OnCameraPCapaInfo(kPtzCamera);
    EXPECT_EQ(Arrows(), 0);
    // The centre button opens the digital zoom, which needs nothing from the camera, so it
    // outlives the loss of pan and tilt.
    EXPECT_NE(pad->GetButtons(kPtzCamera)[8], 0);
    // Pan alone is given back, and that is enough for all eight arrows to return.
    exInfo.pan.insert(kPtzCamera);
    pad->OnCameraPCapaInfo(kPtzCamera);
    EXPECT_EQ(Arrows(), 8);
    store.settings->SetVideoPTZCtl(false);
    // The test calls the pad's handler itself after changing the setting, and does the same for
    // the digital zoom below.
    pad->OnVideoPTZCtrl();
    EXPECT_EQ(Arrows(), 0);
    // Outside live mode the centre button still follows its setting.
    locator.playMode.mode = 2;
    store.settings->SetDigitalZoom(false);
    pad->OnDigitalZoom();
    EXPECT_EQ(pad->GetButtons(kPtzCamera)[8], 0);
    store.settings->SetDigitalZoom(true);
    pad->OnDigitalZoom();
    EXPECT_NE(pad->GetButtons(kPtzCamera)[8], 0);
    pad->RemoveCamera(kPtzCamera);
    // Removal leaves no stale id behind: all nine entries read 0.
    EXPECT_EQ(pad->GetButtons(kPtzCamera), (std::array<int, 9>{}));
}

TEST_F(PTZPadTest, HeldArrowRampsUpAndReleaseStops) {
    Press(0);
    EXPECT_EQ(GetCapture(), pad->GetWindow());
    // The press itself sends the first command at speed 10. Five ticks add 16, 22, 28, 34 and 40,
    // and the sixth sends nothing because the set speed has been reached: six commands in all.
    for (int i = 0; i < 6; ++i)
        Tick();
    EXPECT_EQ(commands.Take(), (std::vector<std::string>{"7:4 10 10", "7:4 16 16", "7:4 22 22", "7:4 28 28",
                                                         "7:4 34 34", "7:4 40 40"}));
    SendMessageW(pad->GetWindow(), WM_LBUTTONUP, 0, 0);
    // Command 11 with both speeds 0 is the stop.
    EXPECT_EQ(commands.Take(), std::vector<std::string>{"7:11 0 0"});
    EXPECT_NE(GetCapture(), pad->GetWindow());
    // On a mirrored picture the left arrow turns the camera right.
    MirrorAndFlip(true, false);
    Press(0);
    // The ramp starts over at 10 for each press, whatever speed the last movement had reached.
    EXPECT_EQ(commands.Take(), std::vector<std::string>{"7:5 10 10"});
}

TEST_F(PTZPadTest, MovingTheSessionOrLosingTheMouseStops) {
    Press(2);
    sessions->MoveSession(kPtzCamera, RECT{0, 0, 400, 300});
    // The move ends the movement at once, without a tick in between.
    EXPECT_EQ(commands.Take(), (std::vector<std::string>{"7:2 10 10", "7:11 0 0"}));
    Press(6);
    HWND other = zui::CreateProcWindow(0, &DefWindowProcW, L"other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                                       nullptr, 0, nullptr);
    // Giving the capture to another window takes the mouse from the pad, which would then not see
    // the button come up. The tick after it would bring 16 16 if the ramp still ran, but just the
    // stop is sent.
    SetCapture(other);
    Tick();
    EXPECT_EQ(commands.Take(), (std::vector<std::string>{"7:7 10 10", "7:11 0 0"}));
    // The capture is given back before its window is destroyed, so that the next press starts from
    // a free mouse.
    ReleaseCapture();
    DestroyWindow(other);
    // The output popup's request ends a movement; going away with one running stops the camera.
    Press(4);
    pad->ShowDOControl(kPtzCamera);
    EXPECT_EQ(commands.Take(), (std::vector<std::string>{"7:5 10 10", "7:11 0 0"}));
    Press(4);
    // The log is a fixture member and outlives the pad, so the stop sent by the destructor can
    // still be read.
    pad.reset();
    EXPECT_EQ(commands.Take(), (std::vector<std::string>{"7:5 10 10", "7:11 0 0"}));
}

// The PC keyboard over a window of the layer whose key events feed the key states.
class KeyboardPTZTest : public PTZTest {
protected:
    void SetUp() override {
        PTZTest::SetUp();
        SetAppWindows(&mainWindow);
        keys = zui::CreateProcWindow(0, &DefWindowProcW, L"keys", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                     nullptr, 0, nullptr);
        man = std::make_unique<CKeyboardPTZMan>(&locator.playMode, &telvane, &locator.cameras,
                                                &locator.servers, &exInfo, &commands, &active, &kit, &timers);
        // Window 0 becomes active with camera 7; the keyboard has no camera of its own and steers
        // whichever one is active.
        active.SetActive(0, kPtzCamera, true);
    }
    // Key states outlive the manager, so they are cleared here; a key still held at the end of one
    // test would otherwise be down at the start of the next. The main window is withdrawn once the
    // manager no longer exists to ask it about the focus.
    void TearDown() override {
        man.reset();
        zui::ClearKeyStates();
        DestroyWindow(keys);
        SetAppWindows(nullptr);
        PTZTest::TearDown();
    }
    // The Qt event goes to the widget first, which updates the key states; then the manager is
    // told. Its handlers get zeros, so it has to read the states and cannot rely on the arguments.
    // In the other order it would see the keyboard as it was before.
    void Key(bool down, Qt::Key key) {
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(CWnd::FromHandle(keys)->GetWidget(), &event);
        if (down)
            man->OnKeyDown(0, 0);
        else
            man->OnKeyUp(0, 0);
    }
    MainWindow mainWindow;
    HWND keys = nullptr;
    std::unique_ptr<CKeyboardPTZMan> man;
};

TEST_F(KeyboardPTZTest, HeldArrowRampsUpAndReleaseStops) {
    Key(true, Qt::Key_Left);
    EXPECT_EQ(commands.Take(), std::vector<std::string>{"7:4 10 10"});
    // Five of these six steps raise the speed from 16 to 40. The sixth finds the limit reached and
    // sends nothing.
    for (int i = 0; i < 6; ++i)
        timers.Fire(500);
    EXPECT_EQ(commands.Take(),
              (std::vector<std::string>{"7:4 16 16", "7:4 22 22", "7:4 28 28", "7:4 34 34", "7:4 40 40"}));
    timers.Fire(100);  // the keys still say Left
    Key(false, Qt::Key_Left);
    EXPECT_EQ(commands.Take(), std::vector<std::string>{"7:11 0 0"});
    timers.Fire(500);
    // The release has ended the ramp timer too, so the 500 ms fired just before found nothing to
    // run.
    EXPECT_EQ(timers.Count(500), 0u);
}

TEST_F(KeyboardPTZTest, PollsOnlyWhileAKeyIsHeldOrAMovementRuns) {
    EXPECT_EQ(timers.Count(100), 0u);
    Key(true, Qt::Key_Left);
    Key(true, Qt::Key_Right);  // held, though together they give none
    // Polling depends on a key being held, not on a movement: Left and Right cancel each other,
    // but a later release or loss of focus must still be noticed.
    EXPECT_EQ(timers.Count(100), 1u);
    Key(false, Qt::Key_Left);
    Key(false, Qt::Key_Right);
    EXPECT_EQ(timers.Count(100), 0u);
    // The wheel delta sits in the high word of wParam, and 120 is one notch. A wheel has no
    // release, so the poll is what ends its zoom.
    man->OnMouseWheel(0, static_cast<WPARAM>(120) << 16);
    EXPECT_EQ(timers.Count(100), 1u);
    timers.Fire(100);  // ends the notch's zoom
    EXPECT_EQ(timers.Count(100), 0u);
}

TEST_F(KeyboardPTZTest, CombinationsModifiersAndFocus) {
    Key(true, Qt::Key_Left);
    Key(true, Qt::Key_Up);
    Key(true, Qt::Key_Right);  // three arrows give none
    // Left gives 4, Left and Up give 1, and the third arrow gives none. A change of direction
    // sends a stop before the new command, which starts again at 10.
    EXPECT_EQ(commands.Take(), (std::vector<std::string>{"7:4 10 10", "7:11 0 0", "7:1 10 10", "7:11 0 0"}));
    Key(false, Qt::Key_Right);
    Key(false, Qt::Key_Up);
    Key(true, Qt::Key_PageUp);  // zoom and an arrow together give none
    // Letting Right go brings back 1, and letting Up go leaves 4, each after the stop it needs.
    // PageUp beside Left then ends the movement.
    EXPECT_EQ(commands.Take(), (std::vector<std::string>{"7:1 10 10", "7:11 0 0", "7:4 10 10", "7:11 0 0"}));
    Key(false, Qt::Key_PageUp);
    // Without PageUp the held Left moves the camera again; that command is dropped here, so the
    // next list begins with the stop caused by Control.
    commands.Take();
    Key(true, Qt::Key_Control);
    Key(false, Qt::Key_Control);
    mainWindow.focus = false;
    timers.Fire(100);
    // Left stays down all the while. Control suspends it and its release resumes it with 7:4. The
    // lost focus comes with no key event, so the stop waits for the 100 ms poll.
    EXPECT_EQ(commands.Take(), (std::vector<std::string>{"7:11 0 0", "7:4 10 10", "7:11 0 0"}));
}

TEST_F(KeyboardPTZTest, WheelMirrorActiveCameraAndMode) {
    man->OnMouseWheel(0, static_cast<WPARAM>(120) << 16);
    timers.Fire(100);
    // One notch forward is a zoom command, 9, with its stop at the next poll.
    EXPECT_EQ(commands.Take(), (std::vector<std::string>{"7:9 10 10", "7:11 0 0"}));
    // A wheel notch backwards, the delta's sign in the high word of the low 32 bits.
    man->OnMouseWheel(0, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16);
    EXPECT_EQ(commands.Take(), std::vector<std::string>{"7:10 10 10"});
    timers.Fire(100);
    commands.Take();
    kit.mirrored.insert(kPtzCamera);
    Key(true, Qt::Key_Left);
    Key(true, Qt::Key_Left);  // a repeat sends nothing
    EXPECT_EQ(commands.Take(), std::vector<std::string>{"7:5 10 10"});
    active.SetActive(1, kOther, true);
    // The key is still held, so the movement passes to the newly active camera: the old one is
    // stopped first. Camera 8 is not mirrored, hence 4 where camera 7 had 5.
    EXPECT_EQ(commands.Take(), (std::vector<std::string>{"7:11 0 0", "8:4 10 10"}));
    // Outside live mode the keys do nothing, and stop nothing.
    locator.playMode.mode = 2;
    Key(false, Qt::Key_Left);
    EXPECT_TRUE(commands.Take().empty());
    // Going away with a movement running stops the camera.
    man.reset();
    // The release in the other mode was ignored, so for the manager the movement on camera 8 was
    // still running.
    EXPECT_EQ(commands.Take(), std::vector<std::string>{"8:11 0 0"});
}

TEST_F(KeyboardPTZTest, LostCapabilityEndsTheRampSilently) {
    Key(true, Qt::Key_Down);
    exInfo.pan.erase(kPtzCamera);
    exInfo.tilt.erase(kPtzCamera);
    // The next ramp step finds that the camera can no longer steer and drops the movement with its
    // timer. No stop goes out, and the poll that follows does not start a new movement although
    // the key is still down.
    timers.Fire(500);
    EXPECT_EQ(commands.Take(), std::vector<std::string>{"7:7 10 10"});
    EXPECT_EQ(timers.Count(500), 0u);
    timers.Fire(100);
    EXPECT_TRUE(commands.Take().empty());
}

// The serial reader as the keyboard manager sees it.
struct FakeReader : PelcoMan::IPelcoManage {
    PelcoMan::IPelcoDataSink* sink = nullptr;
    int port = -1;
    bool opens = true;
    // Keeps the sink so that a test can hand frames straight to the manager, with no serial port
    // involved.
    bool Advise(PelcoMan::IPelcoDataSink* s) override { return (sink = s) != nullptr; }
    bool Unadvise(PelcoMan::IPelcoDataSink*) override { return (sink = nullptr) == nullptr; }
    bool Open(int p) override {
        // A failed open leaves -1, the same value GetPort gives for a closed reader.
        port = opens ? p : -1;
        return opens;
    }
    bool Close() override {
        port = -1;
        return true;
    }
    int GetPort() override { return port; }
};

class PelcoPTZTest : public PTZTest {
protected:
    void SetUp() override {
        PTZTest::SetUp();
        // The manager gets its reader from the first function and must give it back through the
        // second. `released` turns true just when the same reader comes back.
        PelcoReaderFactory factory{[this] { return &reader; },
                                   [this](PelcoMan::IPelcoManage* r) { released = r == &reader; }};
        man = std::make_unique<CPelcoPTZCtlMan>(&commands, &active, &locator.playMode, &locator.cameras,
                                                &locator.servers, &exInfo, &kit, &timers, factory);
        active.SetActive(0, kPtzCamera, true);
    }
    // Seven bytes: 0xFF to open the frame, an address, two command bytes, two data bytes for the
    // pan and tilt speeds, and a last byte left at 0.
    void Frame(uint8_t command1, uint8_t command2, uint8_t data1, uint8_t data2) {
        const uint8_t frame[7] = {0xFF, 1, command1, command2, data1, data2, 0};
        reader.sink->OnPelcoFrame(frame, 7);
    }
    FakeReader reader;
    bool released = false;
    std::unique_ptr<CPelcoPTZCtlMan> man;
};

TEST(PelcoFrames, CommandsAndSpeeds) {
    // Each command has its own bit. In the second byte 0x02 is right, 0x04 left, 0x08 up and 0x10
    // down, so 0x0C is up left, code 1; 0x20 and 0x40 give 9 and 10. Opposites such as 0x06, or
    // two groups at once such as 0x24, give 0, and so do bits with no command.
    const struct {
        uint8_t command1, command2;
        int command;
    } cases[] = {{0, 0x0C, 1}, {0, 0x04, 4},  {0, 0x02, 5}, {0, 0x12, 8}, {0, 0x06, 0},
                 {0, 0x20, 9}, {0, 0x40, 10}, {0, 0x60, 0}, {1, 0, 12},   {0, 0x80, 13},
                 {1, 0x80, 0}, {2, 0, 14},    {4, 0, 15},   {0, 0x24, 0}, {0xF8, 0x01, 0}};
    for (const auto& c : cases) {
        const uint8_t frame[7] = {0xFF, 1, c.command1, c.command2, 0, 0, 0};
        EXPECT_EQ(PelcoFrameToPTZCommand(frame), c.command) << int(c.command1) << " " << int(c.command2);
    }
    // The values fit data * 100 / 64 rounded down and held between 1 and 100: 0x20 is 32 and gives
    // 50, 0x3F is 63 and gives 98. A data byte of 0 still moves at speed 1, and from 0x40 on the
    // speed stays at 100.
    const std::pair<uint8_t, int> speeds[] = {{0, 1},     {1, 1},      {0x10, 25}, {0x20, 50},
                                              {0x3F, 98}, {0x40, 100}, {0xFF, 100}};
    for (auto [data, speed] : speeds)
        EXPECT_EQ(PelcoDataToSpeed(data), speed) << int(data);
}

TEST_F(PelcoPTZTest, FramesSteerTheActiveCamera) {
    Frame(0, 0x0C, 0x20, 0x10);
    Frame(0, 0x0C, 0x20, 0x10);  // the keyboard repeats its frames
    // The first data byte is the pan speed and the second the tilt speed: 0x20 gives 50 and 0x10
    // gives 25. The repeated frame adds no command.
    EXPECT_EQ(commands.Take(), std::vector<std::string>{"7:1 50 25"});
    Frame(0, 0x0C, 0x30, 0x10);  // another speed goes again, after a stop
    Frame(0, 0x24, 0x30, 0x10);  // zoom with a direction gives none
    // 0x30 is 48, which gives 75. Both the new speed and the invalid combination first stop what
    // was running.
    EXPECT_EQ(commands.Take(), (std::vector<std::string>{"7:11 0 0", "7:1 75 25", "7:11 0 0"}));
    kit.mirrored.insert(kPtzCamera);
    Frame(0, 0x04, 0, 0);
    EXPECT_EQ(commands.Take(), std::vector<std::string>{"7:5 1 1"});
    active.SetActive(1, kOther, true);
    // Unlike a held key, the movement does not pass to the newly active camera; that one has to
    // wait for a frame of its own.
    EXPECT_EQ(commands.Take(), std::vector<std::string>{"7:11 0 0"});
    // A camera that cannot pan, tilt or zoom receives nothing.
    exInfo.pan.erase(kOther);
    exInfo.tilt.erase(kOther);
    Frame(0, 0x08, 0x10, 0x10);
    EXPECT_TRUE(commands.Take().empty());
    // Outside live mode frames change nothing.
    exInfo.zoom.insert(kOther);
    // Camera 8 has just been given zoom and could be steered again, so the mode alone keeps the
    // next frame from sending anything.
    locator.playMode.mode = 2;
    Frame(0, 0x08, 0x10, 0x10);
    EXPECT_TRUE(commands.Take().empty());
}

TEST_F(PelcoPTZTest, OpenCloseAndSilence) {
    EXPECT_EQ(man->IsOpen(), -1);
    ASSERT_TRUE(man->Open(3));
    EXPECT_EQ(man->IsOpen(), 3);
    // An open port brings a watch on silence, a timer of 2000 ms that Close ends again.
    EXPECT_EQ(timers.Count(2000), 1u);
    Frame(0, 0x10, 0x10, 0x10);
    // A frame came in during this period, so the movement goes on; the period is used up and the
    // next one has to bring a frame of its own.
    timers.Fire(2000);
    EXPECT_EQ(commands.Take(), std::vector<std::string>{"7:7 25 25"});
    // A full period without frames stops the camera: the held movement's stop, then the stop itself.
    timers.Fire(2000);
    EXPECT_EQ(commands.Take(), (std::vector<std::string>{"7:11 0 0", "7:11 0 0"}));
    // The silence has been dealt with once, so further quiet periods send nothing.
    timers.Fire(2000);
    EXPECT_TRUE(commands.Take().empty());
    EXPECT_TRUE(man->Close());
    EXPECT_EQ(man->IsOpen(), -1);
    EXPECT_EQ(timers.Count(2000), 0u);
    reader.opens = false;
    EXPECT_FALSE(man->Open(4));
    // An open that fails must not leave the silence timer running for a port that is closed.
    EXPECT_EQ(timers.Count(2000), 0u);
    man.reset();
    EXPECT_TRUE(released);
}

// A popup that runs modally and, once its loop runs, calls the windows' `act`; an end from the
// overlay is noted.
class FakePopup : public CDialog {
public:
    static constexpr UINT kAct = WM_APP + 50;
    FakePopup(std::function<void(FakePopup&)> act, INT_PTR* ended)
        : CDialog(151), m_act(std::move(act)), m_ended(ended) {}
    BOOL OnInitDialog() override {
        // Posted and not called directly: the message is handled once the modal loop runs, so
        // `act` works on a popup that is really open and can be ended.
        PostMessageW(GetSafeHwnd(), kAct, 0, 0);
        return CDialog::OnInitDialog();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kAct) {
            m_act(*this);
            return 0;
        }
        // An end asked for by the overlay is noted with its code. One made by `act` through
        // EndDialog does not pass here, so `ended` tells the two apart.
        if (message == WM_APP_END_POPUP) {
            *m_ended = static_cast<INT_PTR>(wParam);
            EndDialog(static_cast<int>(wParam));
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    std::function<void(FakePopup&)> m_act;
    INT_PTR* m_ended;
};

// The windows as the overlays see them: each popup asked for is noted and runs `act`.
struct PopupWindows : MainWindow {
    std::vector<std::pair<AppDialog, AppDialogArgs>> made;
    std::function<void(FakePopup&, const AppDialogArgs&)> act;
    INT_PTR ended = 0;
    std::unique_ptr<CDialog> MakeDialog(AppDialog kind, const AppDialogArgs& args) override {
        made.emplace_back(kind, args);
        // The arguments are captured by value because the popup outlives this call. A pointer
        // inside them, such as `zoomArea`, still leads to the overlay's own data, which is how
        // `act` hands back a result.
        return std::make_unique<FakePopup>([this, args](FakePopup& popup) { act(popup, args); }, &ended);
    }
};

// Position requests as "camera:mode pan tilt zoom mask"; the area zoom answers `target`.
struct PositionLog : NullOnlineCmdKernel {
    std::vector<std::string> sent;
    std::vector<RECT> areas;
    bool areaZoom = true;
    bool accept = true;
    int command257 = 0;
    PTZPosInfo target{300, 400, 2500, 7};
    bool PTZPosControl(uint32_t camera, int mode, const PTZPosInfo* p) override {
        // Logged before the answer is given, so a refused request shows in the list as well. In
        // the tests mode 1 asks for the position and mode 2 moves the camera.
        sent.push_back(std::to_string(camera) + ":" + std::to_string(mode) + " " + std::to_string(p->pan) +
                       " " + std::to_string(p->tilt) + " " + std::to_string(p->zoom) + " " +
                       std::to_string(p->mask));
        return accept;
    }
    PTZPosInfo SetImageParam(uint32_t, int width, int height, int left, int top, int right, int bottom,
                             const PTZPosInfo*) override {
        // Keeps the rectangle the overlay aimed at; the answer is `target` whatever the rectangle,
        // so tests check the aim and the resulting move apart from each other.
        areas.push_back(RECT{left, top, right, bottom});
        EXPECT_EQ(width, 800);
        EXPECT_EQ(height, 600);
        return target;
    }
    bool IsImageParamType(uint32_t) override { return areaZoom; }
    bool QueryCommand257(uint32_t) override { return ++command257 > 0; }
    std::vector<std::string> Take() { return std::exchange(sent, {}); }
};

// The positioning buttons on the live window, over the real sessions and kit, timed by the
// virtual clock.
class PTZPosTest : public PTZKitTest {
protected:
    void SetUp() override {
        PTZKitTest::SetUp();
        zui::SetResourceFolder(GetModuleDirW() + L"/resources");
        // A sized key frame shows the session and makes its render window.
        MediaFrame frame;
        frame.width = 352;
        frame.height = 288;
        frame.type = 2;
        frame.data = data;
        frame.size = sizeof data;
        ASSERT_TRUE(sessions->DrawFrame(kPtzCamera, frame));
        ASSERT_TRUE(sessions->IsSessionShown(kPtzCamera));
        ASSERT_NE(sessions->GetSessionWnd(kPtzCamera), nullptr);
        // Zoom is added before the manager is made, because the buttons offered for a camera
        // depend on its capability.
        exInfo.zoom.insert(kPtzCamera);
        Make();
    }
    void TearDown() override {
        pos.reset();
        PTZKitTest::TearDown();
    }
    // The old manager is destroyed before the new one is built. A plain assignment would construct
    // the new one first, and both would work on the same session for a moment.
    void Make() {
        pos.reset();
        pos = std::make_unique<CVideoPTZPosMan>(&locator.playMode, &telvane, store.settings.get(),
                                                &locator.cameras, &locator.servers, &exInfo, &positions,
                                                sessions.get(), kitMan.get());
        pos->AddCamera(kPtzCamera);
    }
    int Image(int id) { return sessions->GetSessionButtonImage(kPtzCamera, id); }
    void Click(int id) { pos->OnSessionButtonClick(kPtzCamera, id); }
    void Tick(uint32_t ms) {
        clock.Advance(ms);
        zplat::PumpPending();
    }
    // Positioning on, a drag from `from` to `to` (screen points) and the button released.
    void Drag(POINT from, POINT to) {
        // The button toggles, so it is clicked just when positioning is off; a second drag in the
        // same test must not switch it off.
        if (Image(pos->GetButtons(kPtzCamera).position) == CVideoPTZPosMan::kPositionOff)
            Click(pos->GetButtons(kPtzCamera).position);
        ASSERT_TRUE(pos->BeginDrag(kPtzCamera, from));
        EXPECT_EQ(GetCapture(), pos->GetWindow());
        EXPECT_TRUE(pos->TrackDrag(kPtzCamera, to));
        Tick(10);
        EXPECT_TRUE(pos->FinishDrag(kPtzCamera, to));
        // The capture has to end with the drag, or later clicks would still go to the overlay.
        EXPECT_NE(GetCapture(), pos->GetWindow());
    }
    zplat::VirtualClock clock{0x20000000};
    uint8_t data[32] = {0, 0x30};
    PositionLog positions;
    std::unique_ptr<CVideoPTZPosMan> pos;
};

TEST_F(PTZPosTest, ButtonsFollowCapabilityModelSettingAndMode) {
    // The zoom button needs the zoom capability, the position button a model with area zoom;
    // neither needs the other. The setting and live mode are needed by both.
    const struct {
        const char* name;
        bool pan, zoom, areaZoom, setting;
        int mode;
        bool zoomButton, positionButton;
    } cases[] = {
        {"all", true, true, true, true, 1, true, true},
        {"zoom without area-zoom model", true, true, false, true, 1, true, false},
        {"pan with model, no zoom", true, false, true, true, 1, false, true},
        {"setting off", true, true, true, false, 1, false, false},
        {"playback mode", true, true, true, true, 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exInfo.pan.clear();
        exInfo.tilt.clear();
        exInfo.zoom.clear();
        if (c.pan)
            exInfo.pan.insert(kPtzCamera);
        if (c.zoom)
            exInfo.zoom.insert(kPtzCamera);
        positions.areaZoom = c.areaZoom;
        store.settings->SetVideoPTZCtl(c.setting);
        locator.playMode.mode = c.mode;
        Make();
        const auto buttons = pos->GetButtons(kPtzCamera);
        EXPECT_EQ(buttons.zoom != 0, c.zoomButton);
        EXPECT_EQ(buttons.position != 0, c.positionButton);
        // There is no position to return to yet, so a new camera starts without a back button.
        EXPECT_EQ(buttons.back, 0);
        if (buttons.zoom != 0) {
            EXPECT_EQ(Image(buttons.zoom), CVideoPTZPosMan::kZoom);
        }
        if (buttons.position != 0) {
            EXPECT_EQ(Image(buttons.position), CVideoPTZPosMan::kPositionOff);
        }
        pos->RemoveCamera(kPtzCamera);
    }
}

TEST_F(PTZPosTest, DragAimsTheClampedRectangleAndBackReturns) {
    const auto buttons = pos->GetButtons(kPtzCamera);
    // Positioning off: the drag is not the overlay's.
    EXPECT_FALSE(pos->BeginDrag(kPtzCamera, POINT{10, 10}));
    // A drag running out of the window to its bottom right is clamped to the client area.
    Drag(POINT{100, 150}, POINT{900, 700});
    EXPECT_EQ(positions.command257, 1);
    // The release does not move the camera. It asks for the current position first, with mask 7
    // for pan, tilt and zoom, and the aim waits for the reply.
    EXPECT_EQ(positions.Take(), std::vector<std::string>{"7:1 0 0 0 7"});
    EXPECT_EQ(Image(buttons.zoom), CVideoPTZPosMan::kZoomPending);
    EXPECT_EQ(Image(buttons.position), CVideoPTZPosMan::kPositionPending);
    // Clicking the position button while waiting changes nothing.
    Click(buttons.position);
    EXPECT_EQ(Image(buttons.position), CVideoPTZPosMan::kPositionPending);
    // A reply for another camera is ignored.
    const PTZPosInfo reply{10, 20, 100, 7};
    // The query for camera 7 has to stay open after this, or the reply that follows would be
    // ignored.
    pos->OnCameraGetPTZPos(kOther, &reply);
    EXPECT_TRUE(positions.Take().empty());
    pos->OnCameraGetPTZPos(kPtzCamera, &reply);
    ASSERT_EQ(positions.areas.size(), 1u);
    EXPECT_EQ(positions.areas[0].left, 100);
    EXPECT_EQ(positions.areas[0].top, 150);
    // The drag ended at 900, 700; the far edges are cut to the client size of 800 by 600, while
    // the start point is kept.
    EXPECT_EQ(positions.areas[0].right, 800);
    EXPECT_EQ(positions.areas[0].bottom, 600);
    // The move goes to the target worked out for the rectangle. The reply, 10 20 100, is where the
    // camera stood before and goes into the history.
    EXPECT_EQ(positions.Take(), std::vector<std::string>{"7:2 300 400 2500 7"});
    EXPECT_EQ(pos->GetHistorySize(kPtzCamera), 1u);
    EXPECT_EQ(Image(buttons.position), CVideoPTZPosMan::kPositionOn);
    // The back button comes with the first success; a late reply is ignored.
    const int back = pos->GetButtons(kPtzCamera).back;
    ASSERT_NE(back, 0);
    EXPECT_EQ(Image(back), CVideoPTZPosMan::kBack);
    // The query has been answered, so this second reply finds nothing waiting and must not move
    // the camera again.
    pos->OnCameraGetPTZPos(kPtzCamera, &reply);
    EXPECT_TRUE(positions.Take().empty());
    // A refused move pushes nothing.
    positions.accept = false;
    Drag(POINT{100, 100}, POINT{200, 200});
    pos->OnCameraGetPTZPos(kPtzCamera, &reply);
    // The history grows after a move has been accepted. Recording a refused one would make the
    // back button return from a place the camera did not reach.
    EXPECT_EQ(pos->GetHistorySize(kPtzCamera), 1u);
    positions.accept = true;
    positions.Take();
    // Back returns to the position before the move and goes with the history.
    Click(back);
    // This is the first reply, kept in the history together with its mask 7.
    EXPECT_EQ(positions.Take(), std::vector<std::string>{"7:2 10 20 100 7"});
    EXPECT_EQ(pos->GetHistorySize(kPtzCamera), 0u);
    EXPECT_EQ(pos->GetButtons(kPtzCamera).back, 0);
}

TEST_F(PTZPosTest, MaskedRepliesAndUnansweredQueries) {
    const auto buttons = pos->GetButtons(kPtzCamera);
    // A target whose bits the camera lacks sends nothing and pushes nothing.
    exInfo.zoom.clear();
    positions.target = PTZPosInfo{0, 0, 2500, 4};
    Drag(POINT{100, 100}, POINT{300, 300});
    // The query asks just for what the camera can do: without zoom the mask is 3, pan and tilt.
    EXPECT_EQ(positions.Take(), std::vector<std::string>{"7:1 0 0 0 3"});
    const PTZPosInfo reply{10, 20, 100, 7};
    pos->OnCameraGetPTZPos(kPtzCamera, &reply);
    // The target offers zoom alone, mask 4, which shares no bit with the camera's 3, so nothing is
    // left to send.
    EXPECT_TRUE(positions.Take().empty());
    EXPECT_EQ(pos->GetHistorySize(kPtzCamera), 0u);
    // An unanswered query is repeated four times in 10 s, then the buttons come back.
    Drag(POINT{100, 100}, POINT{300, 300});
    for (int tick = 0; tick < 5; ++tick)
        Tick(2000);
    // The first request and the repeats at 2, 4, 6 and 8 seconds make five. The tick at 10 seconds
    // gives up and sends nothing.
    EXPECT_EQ(positions.Take().size(), 5u);
    EXPECT_EQ(Image(buttons.position), CVideoPTZPosMan::kPositionOn);
    Tick(2000);
    EXPECT_TRUE(positions.Take().empty());
    // Moving the session ends a drag.
    ASSERT_TRUE(pos->BeginDrag(kPtzCamera, POINT{100, 100}));
    sessions->MoveSession(kPtzCamera, RECT{0, 0, 400, 300});
    EXPECT_NE(GetCapture(), pos->GetWindow());
    // The move has already ended the drag, so finishing it reports false and starts no query.
    EXPECT_FALSE(pos->FinishDrag(kPtzCamera, POINT{200, 200}));
}

TEST_F(PTZPosTest, PointerLeftOfThePrimaryAndAWindowWithoutSize) {
    Click(pos->GetButtons(kPtzCamera).position);
    // The overlay's pointer positions are signed: a point left of and above the screen origin
    // clamps to the window's top left, not to its bottom right.
    ASSERT_TRUE(pos->BeginDrag(kPtzCamera, POINT{100, 100}));
    // The macro packs each coordinate into 16 bits. Read as unsigned, -50 would be 65486 and clamp
    // to the right edge, which is why the sign must survive.
    SendMessageW(pos->GetWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(-50, -20));
    SendMessageW(pos->GetWindow(), WM_LBUTTONUP, 0, MAKELPARAM(-50, -20));
    EXPECT_EQ(positions.Take(), std::vector<std::string>{"7:1 0 0 0 7"});
    const PTZPosInfo reply{10, 20, 100, 7};
    pos->OnCameraGetPTZPos(kPtzCamera, &reply);
    ASSERT_EQ(positions.areas.size(), 1u);
    // The drag ran towards the upper left, so its end gives the left and top edges, clamped from
    // -50 and -20 to 0, and its start gives the right and bottom ones.
    EXPECT_EQ(positions.areas[0].left, 0);
    EXPECT_EQ(positions.areas[0].top, 0);
    EXPECT_EQ(positions.areas[0].right, 100);
    EXPECT_EQ(positions.areas[0].bottom, 100);
    positions.Take();
    // A window without size gives nothing to aim at: no position is sent, the wait ends.
    Drag(POINT{100, 100}, POINT{200, 200});
    positions.Take();
    // The window loses its size between the query and the reply, so the rectangle has to be
    // checked again when the reply arrives.
    SetWindowPos(sessions->GetSessionWnd(kPtzCamera), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
    pos->OnCameraGetPTZPos(kPtzCamera, &reply);
    EXPECT_TRUE(positions.Take().empty());
    // Still the one area from the first drag: the kernel was not asked about a window of zero
    // size.
    EXPECT_EQ(positions.areas.size(), 1u);
    EXPECT_EQ(pos->GetHistorySize(kPtzCamera), 1u);
    EXPECT_EQ(Image(pos->GetButtons(kPtzCamera).position), CVideoPTZPosMan::kPositionOn);
}

TEST_F(PTZPosTest, AreaZoomStaysWithinTheCamerasLargestFactor) {
    // Zoom is in hundredths: a factor of 18 limits the target of 2500 to 1800, while 30 would
    // allow 3000 and changes nothing. Factors 0 and 1 set no limit.
    const struct {
        uint32_t factor;
        int zoom;
    } cases[] = {{18, 1800}, {0, 2500}, {1, 2500}, {30, 2500}};
    const PTZPosInfo reply{10, 20, 100, 7};
    for (const auto& c : cases) {
        locator.cameras.cameras[kPtzCamera].typeEx = c.factor;
        Drag(POINT{100, 100}, POINT{300, 300});
        positions.Take();
        pos->OnCameraGetPTZPos(kPtzCamera, &reply);
        EXPECT_EQ(positions.Take(), std::vector<std::string>{"7:2 300 400 " + std::to_string(c.zoom) + " 7"})
            << c.factor;
    }
}

class PTZPopupTest : public PTZPosTest {
protected:
    void SetUp() override {
        PTZPosTest::SetUp();
        SetAppWindows(&windows);
    }
    void TearDown() override {
        SetAppWindows(nullptr);
        PTZPosTest::TearDown();
    }
    // A corner of the session window's client area on screen.
    POINT ClientCorner(bool right, bool bottom) {
        const HWND session = sessions->GetSessionWnd(kPtzCamera);
        RECT client{};
        GetClientRect(session, &client);
        POINT corner{right ? client.right : 0, bottom ? client.bottom : 0};
        ClientToScreen(session, &corner);
        return corner;
    }
    // The one popup asked for: for the camera, over its session window, at the anchor.
    void ExpectOneMade(AppDialog kind, POINT anchor) {
        // Returns from the helper when the count is wrong, so that the element access below cannot
        // run on an empty list.
        ASSERT_EQ(windows.made.size(), 1u);
        EXPECT_EQ(windows.made[0].first, kind);
        const AppDialogArgs& args = windows.made[0].second;
        EXPECT_EQ(args.subject, kPtzCamera);
        EXPECT_EQ(args.owner, sessions->GetSessionWnd(kPtzCamera));
        EXPECT_EQ(args.anchor.x, anchor.x);
        EXPECT_EQ(args.anchor.y, anchor.y);
    }
    PopupWindows windows;
};

TEST_F(PTZPopupTest, TheZoomButtonOpensTheOpticalZoomAndAChosenZoomMovesTheCamera) {
    // The first part is the position before the popup and the second the zoom the operator picked.
    // The first ends up in the history and the second is sent.
    const PTZPosArea chosen{PTZPosInfo{10, 20, 300, kPTZPosZoom}, PTZPosInfo{0, 0, 1250, kPTZPosZoom}};
    // The operator picks another zoom: the camera goes there and the back button returns it.
    windows.act = [&](FakePopup& popup, const AppDialogArgs& args) {
        *args.zoomArea = chosen;
        popup.EndDialog(IDOK);
    };
    Click(pos->GetButtons(kPtzCamera).zoom);
    // The popup opens and closes while the messages are pumped; its result has been handled when
    // this returns.
    zplat::PumpPending();
    ExpectOneMade(AppDialog::kOpticalZoom, ClientCorner(false, true));
    EXPECT_EQ(positions.Take(), std::vector<std::string>{"7:2 0 0 1250 4"});
    EXPECT_EQ(pos->GetHistorySize(kPtzCamera), 1u);
    const int back = pos->GetButtons(kPtzCamera).back;
    ASSERT_NE(back, 0);
    // Cancelled, or refused by the camera: the history stays as it is.
    const struct {
        INT_PTR result;
        bool accept;
    } cases[] = {{IDCANCEL, true}, {IDOK, false}};
    // A cancelled popup sends nothing although it filled in an area. A refused move is sent once
    // but not recorded, so the single entry from before stays.
    for (const auto& c : cases) {
        windows.act = [&](FakePopup& popup, const AppDialogArgs& a) {
            *a.zoomArea = chosen;
            popup.EndDialog(static_cast<int>(c.result));
        };
        positions.accept = c.accept;
        Click(pos->GetButtons(kPtzCamera).zoom);
        zplat::PumpPending();
        EXPECT_EQ(positions.Take().size(), c.accept ? 0u : 1u);
        EXPECT_EQ(pos->GetHistorySize(kPtzCamera), 1u);
    }
    positions.accept = true;
    Click(back);
    EXPECT_EQ(positions.Take(), std::vector<std::string>{"7:2 10 20 300 4"});
    // Each popup was closed by its own action; the overlay did not have to end one.
    EXPECT_EQ(windows.ended, 0);
}

TEST_F(PTZPopupTest, MovingTheWindowEndsAnOpenZoomPopupAndSendsNothing) {
    windows.act = [&](FakePopup&, const AppDialogArgs& args) {
        *args.zoomArea = PTZPosArea{PTZPosInfo{0, 0, 300, kPTZPosZoom}, PTZPosInfo{0, 0, 900, kPTZPosZoom}};
        // The popup is not closed here. The overlay has to notice the move and end it with code 3,
        // and since that is not IDOK the area filled in above is discarded.
        sessions->MoveSession(kPtzCamera, RECT{0, 0, 400, 300});
    };
    Click(pos->GetButtons(kPtzCamera).zoom);
    zplat::PumpPending();
    EXPECT_EQ(windows.ended, 3);
    EXPECT_TRUE(positions.Take().empty());
    EXPECT_EQ(pos->GetHistorySize(kPtzCamera), 0u);
    // The overlay is idle again: positioning works.
    Drag(POINT{100, 100}, POINT{200, 200});
    EXPECT_EQ(positions.Take(), std::vector<std::string>{"7:1 0 0 0 7"});
}

TEST_F(PTZPopupTest, TheCentreButtonOpensTheDigitalZoomAndAnArrowEndsIt) {
    CVideoPTZCtlMan pad(&locator.playMode, &telvane, store.settings.get(), &locator.cameras, &locator.servers,
                        &exInfo, &commands, sessions.get(), kitMan.get());
    pad.AddCamera(kPtzCamera);
    const auto buttons = pad.GetButtons(kPtzCamera);
    // Closed by the operator: nothing is sent.
    windows.act = [](FakePopup& popup, const AppDialogArgs&) { popup.EndDialog(IDOK); };
    pad.OnSessionButtonClick(kPtzCamera, buttons[CVideoPTZCtlMan::kCentre]);
    zplat::PumpPending();
    // Its top-right corner lies below the pad's right column.
    const POINT topRight = ClientCorner(true, false);
    // The anchor is 18 pixels in from the right edge and 18 down from the top edge of the client
    // area.
    ExpectOneMade(AppDialog::kDigitalZoom, POINT{topRight.x - 18, topRight.y + 18});
    EXPECT_TRUE(commands.Take().empty());
    // An arrow pressed while it is open ends it and the movement goes on until released.
    windows.act = [&](FakePopup&, const AppDialogArgs&) { pad.OnSessionButtonClick(kPtzCamera, buttons[0]); };
    pad.OnSessionButtonClick(kPtzCamera, buttons[CVideoPTZCtlMan::kCentre]);
    zplat::PumpPending();
    EXPECT_EQ(windows.ended, 3);
    // The arrow is pressed from inside the open popup. Ending the popup must not end the new
    // movement, so no stop follows the command and the pad still holds the mouse.
    EXPECT_EQ(commands.Take(), std::vector<std::string>{"7:4 10 10"});
    EXPECT_EQ(GetCapture(), pad.GetWindow());
    SendMessageW(pad.GetWindow(), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(commands.Take(), std::vector<std::string>{"7:11 0 0"});
}

TEST_F(PTZPopupTest, TheOutputPopupOpensCentredOnTheWindowAndAStopEndsIt) {
    CVideoPTZCtlMan pad(&locator.playMode, &telvane, store.settings.get(), &locator.cameras, &locator.servers,
                        &exInfo, &commands, sessions.get(), kitMan.get());
    pad.AddCamera(kPtzCamera);
    windows.act = [&](FakePopup&, const AppDialogArgs&) {
        sessions->MoveSession(kPtzCamera, RECT{0, 0, 400, 300});
    };
    // The corners are taken before the popup opens, because its action shrinks the window to 400
    // by 300 and the anchor belongs to the size at opening.
    const POINT topLeft = ClientCorner(false, false);
    const POINT bottomRight = ClientCorner(true, true);
    // A camera whose window is hidden opens nothing.
    sessions->ShowSession(kPtzCamera, false);
    pad.ShowDOControl(kPtzCamera);
    zplat::PumpPending();
    EXPECT_TRUE(windows.made.empty());
    sessions->ShowSession(kPtzCamera, true);
    pad.ShowDOControl(kPtzCamera);
    zplat::PumpPending();
    ExpectOneMade(AppDialog::kOutputPopup,
                  POINT{(topLeft.x + bottomRight.x) / 2, (topLeft.y + bottomRight.y) / 2});
    EXPECT_EQ(windows.ended, 3);
    // No arrow was held, so ending the popup has no movement to stop and sends no command.
    EXPECT_TRUE(commands.Take().empty());
}

}  // namespace
