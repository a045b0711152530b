/*
 * Drives CVideoSessionMan through frames, window moves, setting changes and timer ticks, then
 * checks the resulting state and events. The fixture wires the manager to fake settings, one fake
 * monitor and a null component factory, all of which must be in place before it is built. Tests
 * commonly create a session, attach a listener and feed it pieces from Frame(), so the log holds
 * only what happened after it was attached. Time comes from a virtual clock, so a timer test must
 * both advance the clock and pump pending messages. The picture-fitting functions and the decoder
 * choice are checked directly by value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/model/live/tests/SameRect.h"
#include "app/core/AppWindows.h"
#include "app/core/FrameTypes.h"
#include "app/model/live/LayoutMan.h"
#include "app/model/live/VideoSessionMan.h"
#include "app/model/live/tests/LiveFakes.h"
#include "app/model/live/WindowTimerMan.h"
#include "app/util/MonitorUtil.h"
#include "media/viewer/component/NullComponent.h"
#include "platform/clock.h"
#include "platform/ui/wnd.h"

namespace {

using namespace livetest;

// One 1920 x 1080 monitor.
struct FakeDisplays : IDisplaySource {
    std::vector<MonitorDesc> GetMonitors() override {
        MonitorDesc monitor;
        // Only a non-null marker; it is no real monitor handle and must not reach a system call
        // that expects one.
        monitor.handle = reinterpret_cast<HMONITOR>(uintptr_t{1});
        monitor.monitor = monitor.work = RECT{0, 0, 1920, 1080};
        monitor.primary = true;
        return {monitor};
    }
    bool GetWindowRectangle(HWND, RECT&) override { return false; }
    std::vector<DisplayMode> GetDisplayModes() override { return {}; }
};

// Records every session event as "name camera".
struct EventLog : ISessionPreDestroySink,
                  ISessionCreateSink,
                  ISessionShowSink,
                  ISessionPreHideSink,
                  ISessionMoveSink,
                  ISessionMediaSizeSink,
                  ISessionMotionSink,
                  ISessionPreFullSink {
    // Each sink type has its own observable base in the manager, so every Register call names its
    // base; an unqualified call would be ambiguous.
    explicit EventLog(IVideoSessionMan& man) {
        man.zelk::IZelkObservable<ISessionPreDestroySink>::Register(this);
        man.zelk::IZelkObservable<ISessionCreateSink>::Register(this);
        man.zelk::IZelkObservable<ISessionShowSink>::Register(this);
        man.zelk::IZelkObservable<ISessionPreHideSink>::Register(this);
        man.zelk::IZelkObservable<ISessionMoveSink>::Register(this);
        man.zelk::IZelkObservable<ISessionMediaSizeSink>::Register(this);
        man.zelk::IZelkObservable<ISessionMotionSink>::Register(this);
        man.zelk::IZelkObservable<ISessionPreFullSink>::Register(this);
    }
    void Add(const char* name, uint32_t camera) {
        events.push_back(std::string(name) + " " + std::to_string(camera));
    }
    void OnSessionPreDestroy(uint32_t c) override { Add("predestroy", c); }
    void OnSessionCreate(uint32_t c) override { Add("create", c); }
    void OnSessionShow(uint32_t c) override { Add("show", c); }
    void OnSessionPreHide(uint32_t c) override { Add("prehide", c); }
    void OnSessionMove(uint32_t c) override { Add("move", c); }
    void OnSessionMediaSize(uint32_t c) override { Add("size", c); }
    void OnSessionMotion(uint32_t c) override { Add("motion", c); }
    void OnSessionPreFull(uint32_t c) override { Add("prefull", c); }
    // Kept in the order raised, so comparing the whole vector checks order, repeats and the
    // absence of other events at once.
    std::vector<std::string> events;
};

class VideoSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory and display source are global settings that point into this fixture, so
        // TearDown has to clear them before the fixture goes away.
        SetVideoComponentFactory(&factory);
        SetDisplaySource(&displays);
        man = std::make_unique<CVideoSessionMan>(&moduleConfig, settings, &playSetting, store.playMode.get(),
                                                 &layout, &store.telvane, &timers);
        parent = zui::CreateProcWindow(0, &DefWindowProcW, L"area", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600,
                                       nullptr, 0, nullptr);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        // The manager goes first, while the parent window, the display source and the factory it
        // was set up with still exist.
        man.reset();
        DestroyWindow(parent);
        SetDisplaySource(nullptr);
        SetVideoComponentFactory(nullptr);
    }
    // A key frame (index 0 in its group) with a picture size, or a following piece without.
    MediaFrame Frame(uint16_t group, uint8_t index, uint32_t width, uint32_t height, uint8_t motion = 0) {
        MediaFrame frame;
        frame.streamValue = static_cast<int16_t>(group);
        frame.previewFlag = index;
        frame.width = width;
        frame.height = height;
        frame.type = 2;
        frame.motion = motion;
        // The frame only points at the fixture's buffer, so it must not outlive the fixture.
        frame.data = data;
        frame.size = sizeof data;
        return frame;
    }

    // Starts 30 seconds before a 32-bit millisecond count runs out: after 30 seconds it reads
    // 0xFFFFFFFF and after 31 seconds 999. Timing that spans a minute therefore crosses the wrap.
    zplat::VirtualClock clock{0xFFFFFFFFull - 30000};
    CNullVideoComponentFactory factory;
    FakeDisplays displays;
    FakeModuleConfig moduleConfig;
    FakePlaySetting playSetting;
    SettingsStore store;
    // Borrowed from store, so it must stay declared after it; members are initialised in
    // declaration order.
    CConfigSettingMan* settings = store.settings.get();
    CLayoutMan layout;
    CWindowTimerMan timers;
    // Declared after the objects whose addresses it is given, so it would be destroyed before them
    // even without the reset in TearDown.
    std::unique_ptr<CVideoSessionMan> man;
    HWND parent = nullptr;
    // The second byte is the header byte the manager reads: 0x30 has bits 4 and 5 set, which is
    // what GetHeaderFlag4 and GetHeaderFlag5 report.
    uint8_t data[32] = {0, 0x30};
};

TEST_F(VideoSessionTest, HiddenUntilTheFirstSizedKeyFrame) {
    man->CreateSession(7, parent, RECT{0, 0, 400, 300});
    EventLog log(*man);
    EXPECT_FALSE(man->IsSessionShown(7));
    man->DrawFrame(7, Frame(1, 0, 0, 0));  // a key frame without a size shows nothing
    EXPECT_FALSE(man->IsSessionShown(7));
    EXPECT_TRUE(man->DrawFrame(7, Frame(2, 0, 352, 288)));
    EXPECT_TRUE(man->IsSessionShown(7));
    EXPECT_TRUE(man->GetHeaderFlag4(7));
    EXPECT_TRUE(man->GetHeaderFlag5(7));
    int w = 0, h = 0;
    man->GetMediaSize(7, w, h);
    EXPECT_EQ(w, 352);
    EXPECT_EQ(h, 288);
    // The log was attached after creation, so no create event is expected. Becoming visible
    // through a frame raises no show event either, only the size change from nothing to 352 x 288.
    EXPECT_EQ(log.events, std::vector<std::string>{"size 7"});
    EXPECT_TRUE(man->DrawFrame(7, Frame(2, 1, 0, 0)));
    // A new key frame with the same size must not raise a second size event.
    EXPECT_TRUE(man->DrawFrame(7, Frame(3, 0, 352, 288)));
    EXPECT_EQ(log.events.size(), 1u);
    // With the live play-preview setting only key frames pass.
    playSetting.rtPreview = true;
    EXPECT_FALSE(man->DrawFrame(7, Frame(3, 1, 0, 0)));
    // A one-byte key frame has no header byte to read.
    MediaFrame tiny = Frame(4, 0, 352, 288);
    tiny.size = 1;
    man->DrawFrame(7, tiny);
    // The flag was set by the earlier frames, so false here shows that a frame too short for the
    // header byte clears it instead of leaving the old value.
    EXPECT_FALSE(man->GetHeaderFlag4(7));
}

// The program's main window as the session manager asks for it.
struct SessionMainWindow : IAppWindows {
    // Not owned: the test creates this window and destroys it.
    HWND window = nullptr;
    int ChooseDisplay(RECT&, int&) override { return 3; }
    INT_PTR RunMainWindow(const RECT&) override { return 0; }
    HWND GetMainWindow() override { return window; }
    int RunMessageBox(const std::wstring&, const std::wstring&, BOOL) override { return IDOK; }
    std::unique_ptr<CDialog> MakeDialog(AppDialog, const AppDialogArgs&) override { return nullptr; }
};

TEST_F(VideoSessionTest, MinimisedMainWindowDrawsNothingButKeepsMotion) {
    SessionMainWindow windows;
    windows.window = zui::CreateProcWindow(0, &DefWindowProcW, L"main", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                                           nullptr, 0, nullptr);
    ASSERT_NE(windows.window, nullptr);
    // Needed before the first frame, because DrawFrame learns through this interface whether the
    // main window is minimised.
    SetAppWindows(&windows);
    man->CreateSession(7, parent, RECT{0, 0, 400, 300});
    ShowWindow(windows.window, SW_MINIMIZE);
    EXPECT_FALSE(man->DrawFrame(7, Frame(1, 0, 352, 288, 1)));
    EXPECT_FALSE(man->IsSessionShown(7));
    // The motion mark is taken from the frame even though drawing was refused, so minimising does
    // not lose motion reports.
    EXPECT_TRUE(man->GetMotion(7));
    ShowWindow(windows.window, SW_RESTORE);
    // The refused frame did not show the session, so it takes another sized key frame after the
    // restore to do so.
    EXPECT_TRUE(man->DrawFrame(7, Frame(2, 0, 352, 288)));
    EXPECT_TRUE(man->IsSessionShown(7));
    // Cleared before the local object goes out of scope, since the global pointer would otherwise
    // dangle.
    SetAppWindows(nullptr);
    DestroyWindow(windows.window);
}

TEST_F(VideoSessionTest, CallsForACameraWithoutSessionAnswerNothing) {
    EXPECT_FALSE(man->IsSessionShown(9));
    EXPECT_FALSE(man->MoveSession(9, RECT{0, 0, 10, 10}));
    // An empty rectangle is the answer for an unknown camera; later tests rely on this to prove
    // that a session is gone.
    EXPECT_TRUE(Same(man->GetSessionRect(9), RECT{}));
    EXPECT_FALSE(man->DrawFrame(9, Frame(1, 0, 352, 288)));
    EXPECT_EQ(man->GetSessionWnd(9), nullptr);
    EXPECT_EQ(man->AddSessionButton2(9, 0, 0, nullptr, 1), 0);
    // The image getter uses -1 for "none", whereas the adding call above answers 0.
    EXPECT_EQ(man->GetSessionButtonImage(9, 1), -1);
    EXPECT_FALSE(man->GetMotion(9));
    // These calls have no result to compare; the test only requires that they return normally for
    // an unknown camera.
    man->ToggleFlip(9);
    man->SetSessionFull(9, true);
    man->DestroySession(9);
}

TEST_F(VideoSessionTest, FlipAndRecreationKeepTheSessionsState) {
    man->CreateSession(5, parent, RECT{10, 10, 200, 150});
    man->CreateSession(3, parent, RECT{200, 10, 400, 150});
    man->ToggleFlip(5);
    EXPECT_TRUE(man->IsFlipped(5));
    EXPECT_FALSE(man->IsMirrored(5));
    man->ToggleMirror(3);
    man->ShowSession(3, true);
    EventLog log(*man);
    // The session is already shown, so asking again must stay silent.
    man->ShowSession(3, true);
    EXPECT_TRUE(log.events.empty());
    // Inverting the current value guarantees a real change, which makes the manager rebuild its
    // open sessions.
    settings->SetDirectShow(!settings->GetDirectShow());
    // Sessions are rebuilt one at a time, each destroyed and created before the next, and in
    // ascending camera order: 3 comes before 5 although 5 was opened first.
    EXPECT_EQ(log.events, (std::vector<std::string>{"predestroy 3", "create 3", "predestroy 5", "create 5"}));
    EXPECT_TRUE(man->IsSessionShown(3));
    EXPECT_TRUE(man->IsMirrored(3));
    // The two cameras carry different marks, so state restored to the wrong session would be
    // noticed here.
    EXPECT_FALSE(man->IsFlipped(3));
    EXPECT_TRUE(man->IsFlipped(5));
    EXPECT_FALSE(man->IsMirrored(5));
    EXPECT_TRUE(Same(man->GetSessionRect(5), RECT{10, 10, 200, 150}));
    EXPECT_FALSE(man->SetTimeShowMode(0));
    EXPECT_TRUE(man->SetTimeShowMode(2));
}

// Listeners that close and open sessions from within the events of a recreation or a motion check.
struct ReshapingListener : ISessionCreateSink, ISessionMotionSink {
    ReshapingListener(IVideoSessionMan& man, HWND parent) : man(man), parent(parent) {
        man.zelk::IZelkObservable<ISessionCreateSink>::Register(this);
        man.zelk::IZelkObservable<ISessionMotionSink>::Register(this);
    }
    // Unregistering lets a listener live in a scope shorter than the manager's; otherwise the
    // first one would still be called while the second is being tested.
    ~ReshapingListener() {
        man.zelk::IZelkObservable<ISessionCreateSink>::Unregister(this);
        man.zelk::IZelkObservable<ISessionMotionSink>::Unregister(this);
    }
    // Acts on camera 3 alone. It closes the next session in line as well as the one being
    // reported, then opens a new one, so a loop holding on to either entry would be left with a
    // stale one.
    void Reshape(uint32_t camera) {
        seen.push_back(camera);
        if (camera != 3)
            return;
        man.DestroySession(5);
        man.DestroySession(3);
        man.CreateSession(9, parent, RECT{0, 0, 100, 100});
    }
    void OnSessionCreate(uint32_t camera) override { Reshape(camera); }
    void OnSessionMotion(uint32_t camera) override { Reshape(camera); }
    IVideoSessionMan& man;
    HWND parent;
    std::vector<uint32_t> seen;
};

TEST_F(VideoSessionTest, ListenersMayOpenAndCloseSessionsDuringTheEventLoops) {
    for (uint32_t camera : {3u, 5u})
        man->CreateSession(camera, parent, RECT{0, 0, 200, 150});
    {
        ReshapingListener listener(*man, parent);
        settings->SetDirectShow(!settings->GetDirectShow());
        // Camera 5 was closed before its turn and must be skipped, and camera 9, opened during the
        // loop, is not reported either.
        EXPECT_EQ(listener.seen, std::vector<uint32_t>{3});
    }
    EXPECT_TRUE(Same(man->GetSessionRect(3), RECT{}));
    EXPECT_TRUE(Same(man->GetSessionRect(5), RECT{}));
    EXPECT_TRUE(Same(man->GetSessionRect(9), RECT{0, 0, 100, 100}));

    for (uint32_t camera : {3u, 5u}) {
        // Both sessions were closed in the first half, so they are opened again for the motion
        // check.
        man->CreateSession(camera, parent, RECT{0, 0, 200, 150});
        // Both motion flags are set at the same clock time, so they fall due in the same check.
        man->DrawFrame(camera, Frame(1, 0, 352, 288, 1));
    }
    ReshapingListener listener(*man, parent);
    // Closing session 3 makes GetMotion(3) false and ends the loop; the limit of 62 seconds stops
    // it if the flag is never cleared.
    for (int second = 0; second < 62 && man->GetMotion(3); ++second) {
        clock.Advance(1000);
        zplat::PumpPending();
    }
    EXPECT_EQ(listener.seen, std::vector<uint32_t>{3});
    EXPECT_TRUE(Same(man->GetSessionRect(5), RECT{}));
}

// The once-a-second check runs only while a motion flag is set.
TEST_F(VideoSessionTest, MotionClearedSixtySecondsLaterAcrossTheTickWrap) {
    man->CreateSession(4, parent, RECT{0, 0, 400, 300});
    EventLog log(*man);
    // -1 means that no timer is pending.
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
    man->DrawFrame(4, Frame(1, 0, 352, 288, 1));
    EXPECT_EQ(zplat::NextTimerDelayMs(), 1000);
    man->DrawFrame(4, Frame(1, 1, 0, 0, 1));
    EXPECT_TRUE(man->GetMotion(4));
    // Time moves in one-second steps with a pump after each, so every timer due gets its turn.
    // After 59 seconds the 32-bit count has wrapped to 28999, which a plain comparison of tick
    // values would misjudge.
    for (int second = 0; second < 59; ++second) {
        clock.Advance(1000);
        zplat::PumpPending();
    }
    EXPECT_TRUE(man->GetMotion(4));
    // Allows a few seconds of slack, because the flag is cleared by a periodic check and not at
    // the exact moment it expires.
    for (int second = 0; second < 3 && man->GetMotion(4); ++second) {
        clock.Advance(1000);
        zplat::PumpPending();
    }
    EXPECT_FALSE(man->GetMotion(4));
    // One frame raises motion before size. The second frame with motion adds nothing since the
    // flag was already set, and the last event reports the clearing.
    EXPECT_EQ(log.events, (std::vector<std::string>{"motion 4", "size 4", "motion 4"}));
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
}

TEST_F(VideoSessionTest, GeometryKeepsThePicturesAspectOnlyInFullScreenSessions) {
    man->CreateSession(1, parent, RECT{0, 0, 100, 100});
    man->DrawFrame(1, Frame(1, 0, 352, 288));
    // A small picture fills its window in every layout, with the video area full screen or not.
    const struct {
        int layout;
        bool fullScreen;
        RECT rect;
    } moves[] = {{1, false, {0, 0, 800, 600}}, {1, true, {0, 0, 1920, 1080}}, {4, false, {0, 0, 400, 300}}};
    for (const auto& c : moves) {
        layout.SetLayout(c.layout, false);
        store.telvane.SetFullScreen(c.fullScreen, false);
        // The stored rectangle must equal the requested one, with no borders cut off for the
        // picture's aspect.
        EXPECT_TRUE(man->MoveSession(1, c.rect));
        EXPECT_TRUE(Same(man->GetSessionRect(1), c.rect)) << c.layout << " " << c.fullScreen;
    }
    store.telvane.SetFullScreen(false, false);
    layout.SetLayout(1, false);
    EventLog log(*man);
    // The last case left the session at this same rectangle, so the move succeeds without a move
    // event.
    EXPECT_TRUE(man->MoveSession(1, RECT{0, 0, 400, 300}));
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(man->SetVideoPart(1, RECT{0, 0, 10000, 10000}));
    // Refused because the right edge, 4000, lies left of the left edge, 5000.
    EXPECT_FALSE(man->SetVideoPart(1, RECT{5000, 5000, 4000, 9000}));

    // In mode 0 the 352 x 288 picture grows by 3.75 to 1320 x 1080, leaving (1920 - 1320) / 2 =
    // 300 at each side. In mode 1 it only doubles to 704 x 576, leaving 608 at the sides and 252
    // above and below.
    const struct {
        int videoFull, w, h;
        RECT expected;
    } fullCases[] = {{0, 352, 288, {300, 0, 1620, 1080}}, {1, 352, 288, {608, 252, 1312, 828}}};
    for (const auto& c : fullCases) {
        RECT rect{0, 0, 1920, 1080};
        // Working copies, since the scaled size is handed on to FitPictureInRect through these two
        // variables.
        int w = c.w, h = c.h;
        ScaleUpPicture(c.videoFull, 1920, 1080, w, h);
        FitPictureInRect(rect, w, h);
        EXPECT_TRUE(Same(rect, c.expected)) << c.videoFull;
    }
    RECT big{0, 0, 800, 600};
    // A picture larger than the window shrinks to its width: 1080 * 800 / 1920 = 450 high, centred
    // with 75 above and below.
    FitPictureInRect(big, 1920, 1080);
    EXPECT_TRUE(Same(big, RECT{0, 75, 800, 525}));

    man->SetSessionFull(1, true);
    // The repeated call must not raise a second prefull event.
    man->SetSessionFull(1, true);
    EXPECT_EQ(log.events, std::vector<std::string>{"prefull 1"});
    EXPECT_TRUE(man->IsSessionFull(1));
    man->SetSessionFull(1, false);
    EXPECT_FALSE(man->IsSessionFull(1));
}

TEST(DecoderType, FromTypeAndSecondByte) {
    // For most types a zero second byte picks the lower decoder number of a pair and a non-zero
    // one the higher. Type 3 is the other way round, with 0 giving 4 and 9 giving 3. Types 1 and
    // 33 have no decoder and give 0.
    const struct {
        uint32_t type;
        uint8_t sub;
        int decoder;
    } cases[] = {{2, 0, 1}, {2, 1, 2}, {3, 0, 4}, {3, 9, 3},  {5, 0, 5}, {5, 1, 6},
                 {7, 0, 7}, {7, 1, 8}, {8, 0, 9}, {8, 1, 10}, {1, 0, 0}, {33, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ToDecoderType(c.type, c.sub), c.decoder) << c.type << "/" << int(c.sub);
}

}  // namespace
