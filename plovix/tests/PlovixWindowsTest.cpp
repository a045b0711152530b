// The control's windows in this process against a simulated server on loopback: a camera shown
// alone on its monitor, the grid's full screen and the full-screen host that carries them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "media/viewer/IVideoManage.h"
#include "platform/registry.h"
#include "platform/ui/menu.h"
#include "platform/ui/dialog.h"
#include "plovix/ControlPicture.h"
#include "plovix/DlgDigitalZoom.h"
#include "plovix/DlgVideo.h"
#include "plovix/DlgZoom.h"
#include "plovix/EventSinkMan.h"
#include "plovix/LanguageMan.h"
#include "plovix/PlovixMan.h"
#include "plovix/RecordTimeMan.h"
#include "plovix/ServerKernelMan.h"
#include "plovix/TimeStatMan.h"
#include "plovix/VideoModel.h"
#include "plovix/VideoSessionMan.h"
#include "serverman/camera/CameraManage.h"
#include "plovix/tests/EventLog.h"
#include "tools/simserver/SimServer.h"

// After the control's headers: Qt's keyword macros would clash with their member names.
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>

namespace fs = std::filesystem;

namespace {

// The page and the place handed to DoVerb are both this size, so the control fills the page, and
// the server page must come back to exactly these numbers after leaving full screen.
constexpr int kWidth = 483;
constexpr int kHeight = 363;

// Serves the window and network queues until done() holds or the real time is up.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // done() is asked before the first round, so a condition that already holds serves no events
    // at all, and it is asked once more after the deadline, so a change brought by the last round
    // still counts. It runs many times and has to bear repetition. The steady clock keeps the
    // limit right when the system time is set.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// Builds the surroundings of one test: a private registry folder, a simulated server, a top-level
// page window and the control activated inside it. SetUp reads cameras_ and channels_, so a
// derived fixture has to set them in its constructor; a change made in the test body comes too
// late for the server.
class PlovixWindows : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Removing the folder first clears what an earlier process with the same id may
        // have left; nothing creates it here, so a test that writes files into it makes it itself.
        hive_ = fs::temp_directory_path() / ("plovix_windows_test_" + std::to_string(::getpid()));
        fs::remove_all(hive_);
        zplat::SetRegistryFolder(hive_.string());
        SimServer::SimOptions options;
        options.cameras = cameras_;
        options.channels = channels_;
        options.offerUdp = false;
        options.clipSeconds = 1;
        server_ = std::make_unique<SimServer::CSimServer>(options);
        std::string error;
        // A failed ASSERT leaves SetUp at once. GoogleTest then skips the test body but still runs
        // TearDown, which is why TearDown checks control_ and server_ before using them.
        ASSERT_TRUE(server_->Start(error)) << error;
        ASSERT_TRUE(page_.CreateEx(0, L"PlovixTestPage", L"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                   nullptr, 0));
        control_ = plovix_test::NewControl(log_);
        const RECT place{0, 0, kWidth, kHeight};
        ASSERT_EQ(
            control_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, page_.GetSafeHwnd(), &place),
            S_OK);
    }
    // Takes things down against the order of SetUp: the control first, while its page and its
    // server still exist, then the page, then the server. The registry folder is set back before
    // the directory behind it is deleted.
    void TearDown() override {
        if (control_) {
            control_->Close(0);
            static_cast<IDispatch*>(control_)->Release();
        }
        page_.DestroyWindow();
        if (server_) {
            server_->Stop();
        }
        zplat::SetRegistryFolder("");
        fs::remove_all(hive_);
    }

    // Logs in and answers the keys of the server's first count cameras, in the order they are
    // appended (fewer when the tree does not come).
    std::vector<uint32_t> LoginCameras(size_t count) {
        // The caller owns these strings: they are allocated for the call and freed right after it.
        // The one "admin" string serves for two arguments.
        BSTR address = SysAllocString(L"127.0.0.1");
        BSTR user = SysAllocString(L"admin");
        LONG key = 0;
        control_->Login(address, server_->Port(), user, user, &key);
        SysFreeString(address);
        SysFreeString(user);
        // A camera's key from its appending event: "10 <name> <key>".
        std::vector<uint32_t> cameras;
        // Every round reads the whole log again, so the list is cleared first; otherwise a camera
        // would be counted once per round. The result of the wait is not looked at, because the
        // size of the answer tells the caller how many cameras came.
        PumpUntil(
            [&] {
                cameras.clear();
                for (const std::wstring& line : log_.lines) {
                    // The line has to start with "10 ", blank included, so an event numbered 100
                    // or 110 does not match. The key is what follows the last blank, which lets
                    // names contain blanks: "10 North Gate 7" gives 7.
                    if (line.rfind(L"10 ", 0) == 0) {
                        cameras.push_back(
                            static_cast<uint32_t>(std::stoul(line.substr(line.rfind(L' ') + 1))));
                    }
                }
                return cameras.size() >= count;
            },
            std::chrono::seconds(20));
        // Without a positive login key the cameras found are dropped, so a failed login looks like
        // an empty tree.
        if (key <= 0) {
            cameras.clear();
        }
        // Cuts surplus cameras off but never lengthens the list; a plain resize to count would
        // fill it with keys of 0.
        cameras.resize(std::min(cameras.size(), count));
        return cameras;
    }
    // Logs in, plays the server's camera and waits for its picture; answers the camera.
    uint32_t PlayFirstCamera() {
        // Answers 0 for each way this can fail: no camera came, the grid refused to play it, or no
        // picture appeared within the limit. Callers assert on 0 before they go on, since
        // Session() is used without a null check afterwards.
        const std::vector<uint32_t> cameras = LoginCameras(1);
        if (cameras.empty() || !control_->Grid()->AppendPlay(cameras[0])) {
            return 0;
        }
        const uint32_t camera = cameras[0];
        // The session is looked up afresh in every round instead of being kept, as it may not
        // exist yet when the wait begins.
        PumpUntil([&] { return Session(camera) && Session(camera)->IsVideoShown(); },
                  std::chrono::seconds(20));
        return Session(camera) && Session(camera)->IsVideoShown() ? camera : 0;
    }
    ViewerMan::IVideoSession* Session(uint32_t camera) {
        return control_->Man()->GetVideoSessionMan()->GetSession(camera);
    }
    // Needs a camera that has a session; the answer of Session() is used unchecked. The parent of
    // the video window tells who carries the picture at the moment, the grid or the full-screen
    // host.
    HWND SessionParent(uint32_t camera) { return ::GetParent(Session(camera)->GetVideoWindow()); }
    LONG IsFullScreen() {
        // Starts at -1 so that a call that writes nothing shows up as neither 0 nor 1.
        LONG answer = -1;
        control_->IsFullScreen(&answer);
        return answer;
    }
    // A double-click in the middle of the camera's pane.
    void DoubleClickPane(uint32_t camera) {
        // The message is sent, not posted, so the grid has handled it when this returns and the
        // tests can check the outcome at once. No button-down goes before it.
        RECT pane{};
        control_->Man()->GetVideoRectMan()->GetPaneRect(control_->Man()->GetVideoCameraMan()->GetPane(camera),
                                                        pane);
        control_->Grid()->SendMessage(WM_LBUTTONDBLCLK, 0,
                                      MAKELPARAM((pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2));
    }
    // The control makes the grid, the server page and the full-screen host, in this order.
    CWnd* ServerPage() { return control_->GetChildren().at(1); }
    // The middle of a pane, in the grid's client coordinates.
    LPARAM PaneMiddle(int pane) {
        RECT rect{};
        control_->Man()->GetVideoRectMan()->GetPaneRect(pane, rect);
        return MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    // Compares whole lines and searches everything heard since SetUp. It tells that an event came
    // at some time, not when or how often; tests that need the number count the lines instead.
    bool Logged(const std::wstring& line) {
        return std::find(log_.lines.begin(), log_.lines.end(), line) != log_.lines.end();
    }

    int cameras_ = 1;        // cameras the server lists
    uint32_t channels_ = 0;  // stream channels the server's camera reports
    fs::path hive_;
    std::unique_ptr<SimServer::CSimServer> server_;
    CWnd page_;
    plovix_test::EventLog log_;
    plovix::CPlovix* control_ = nullptr;
};

// Follows one window through three states: grid in the control, grid in the full-screen host, and
// the camera alone in the host. The steps build on each other, since the way back from the camera
// alone depends on whether full screen was on before.
TEST_F(PlovixWindows, ACameraShownAloneGoesBackAndTheGridReturnsToTheFullScreenThePageWanted) {
    const uint32_t camera = PlayFirstCamera();
    ASSERT_NE(camera, 0u);
    plovix::CDlgVideo* grid = control_->Grid();
    EXPECT_EQ(SessionParent(camera), grid->GetSafeHwnd());

    // A page that handles the double-click keeps the pane where it is.
    DoubleClickPane(camera);
    EXPECT_EQ(grid->GetFullScreenCamera(), 0u);
    EXPECT_TRUE(grid->IsWindowVisible());

    // The log answers events in the page's place. With its initial answer the double-click above
    // counted as handled by the page; 0 leaves it to the grid, which from here on shows the camera
    // alone.
    log_.byRefAnswer = 0;
    LONG result = 0;
    control_->FullScreen(&result);
    ASSERT_EQ(IsFullScreen(), 1);
    // In full screen the grid's parent is the host. The handle is kept because the grid moves back
    // later, while the same host window is checked again when it is parked and hidden.
    HWND host = grid->GetParent()->GetSafeHwnd();
    EXPECT_NE(host, control_->GetSafeHwnd());

    // Alone: the grid leaves its full screen (keeping the wish) and the host carries the video.
    DoubleClickPane(camera);
    EXPECT_EQ(grid->GetFullScreenCamera(), camera);
    EXPECT_EQ(IsFullScreen(), 0);
    EXPECT_FALSE(grid->IsWindowVisible());
    EXPECT_EQ(SessionParent(camera), host);
    EXPECT_TRUE(Logged(L"36 " + std::to_wstring(camera)));

    // Escape puts it back, and the grid covers the monitor again as the page had asked.
    grid->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(grid->GetFullScreenCamera(), 0u);
    EXPECT_TRUE(Logged(L"36 0"));
    EXPECT_EQ(SessionParent(camera), grid->GetSafeHwnd());
    EXPECT_EQ(IsFullScreen(), 1);
    EXPECT_EQ(grid->GetParent()->GetSafeHwnd(), host);

    // The second Escape leaves full screen: the grid is the control's child again, the host parked.
    grid->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(IsFullScreen(), 0);
    EXPECT_EQ(grid->GetParent()->GetSafeHwnd(), control_->GetSafeHwnd());
    RECT parked{};
    ::GetClientRect(host, &parked);
    EXPECT_EQ(parked.right, 10);
    EXPECT_EQ(parked.bottom, 10);
    EXPECT_EQ(::GetParent(host), control_->GetSafeHwnd());
    EXPECT_FALSE(::IsWindowVisible(host));

    // A second double-click on the camera alone brings it back; stopping it does the same.
    DoubleClickPane(camera);
    ASSERT_EQ(grid->GetFullScreenCamera(), camera);
    control_->Grid()->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(grid->GetFullScreenCamera(), 0u);
    EXPECT_TRUE(grid->IsWindowVisible());
    DoubleClickPane(camera);
    ASSERT_EQ(grid->GetFullScreenCamera(), camera);
    // Stopping the camera has to end the view of it alone as well; otherwise the grid would stay
    // hidden behind a host with nothing to show.
    EXPECT_TRUE(grid->StopCamera(camera));
    EXPECT_EQ(grid->GetFullScreenCamera(), 0u);
    EXPECT_TRUE(grid->IsWindowVisible());
    EXPECT_FALSE(::IsWindowVisible(host));
}

// The page hears of a removed camera only once its pane is stopped and its session gone.
TEST_F(PlovixWindows, ARemovedCameraLeavesItsPaneBeforeThePageHearsOfIt) {
    const uint32_t camera = PlayFirstCamera();
    ASSERT_NE(camera, 0u);
    plovix::IPlovixMan* man = control_->Man();
    // A second sink over the control's own managers, so that the test can report a removal
    // directly, without making the server drop a camera.
    plovix::CCameraSinkMan sink(*control_, *man->GetServerKernelMan(), *man->GetVideoBCHSMan(),
                                *man->GetVideoActiveMan(), *man->GetVideoTextMan(), *man->GetVideoCameraMan(),
                                *man->GetVideoPlayModeMan(), *man->GetPlayerBufferMan(),
                                *man->GetRecordTimeMan(), *man->GetVideoPTZPosMan(),
                                *man->GetVideoCameraStateMan());
    // Holds the pane and whether a session existed at the very moment the page hears the event.
    // Looking after OnCameraRemove returned would not show whether the clean-up or the event came
    // first.
    std::vector<std::pair<int, bool>> seen;
    log_.heard = [&](const std::wstring& line) {
        if (line == L"11 " + std::to_wstring(camera)) {
            seen.push_back({man->GetVideoCameraMan()->GetPane(camera), Session(camera) != nullptr});
        }
    };
    sink.OnCameraRemove(camera);
    // A camera in no pane is only reported.
    sink.OnCameraRemove(camera);
    // The hook refers to locals of this test, while log_ lives on through TearDown, where the
    // closing control may still raise events. It has to go before the locals do.
    log_.heard = nullptr;
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{-1, false}, {-1, false}}));
    EXPECT_EQ(std::count(log_.lines.begin(), log_.lines.end(), L"11 " + std::to_wstring(camera)), 2);
}

TEST_F(PlovixWindows, EscapeBringsTheFullScreenServerPageBackIntoTheControl) {
    LONG result = 0;
    control_->SwitchShowServer(1, &result);
    // The page is the control's visible child now: the grid and the parked host are hidden.
    CWnd* page = nullptr;
    // Finds the page by being visible instead of by its place among the children, which also
    // checks that switching really hid the grid.
    for (CWnd* child : control_->GetChildren()) {
        if (child->IsWindowVisible()) {
            page = child;
        }
    }
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page, control_->Grid());
    control_->FullScreen(&result);
    EXPECT_EQ(IsFullScreen(), 1);
    EXPECT_FALSE(control_->IsWindowVisible());
    EXPECT_NE(page->GetParent(), control_);

    // Return and Escape must both lead back. Each round ends by entering full screen again, which
    // is the state the next key starts from, so the control is also torn down while in full
    // screen.
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
        page->SendMessage(WM_KEYDOWN, key, 0);
        EXPECT_EQ(IsFullScreen(), 0) << key;
        EXPECT_TRUE(control_->IsWindowVisible()) << key;
        EXPECT_EQ(page->GetParent(), control_) << key;
        RECT client{};
        page->GetClientRect(&client);
        // The page must fill the control again; a missing resize would leave it at the size it had
        // on the monitor.
        EXPECT_EQ(client.right, kWidth) << key;
        EXPECT_EQ(client.bottom, kHeight) << key;
        control_->FullScreen(&result);
    }
}

TEST_F(PlovixWindows, DigitalZoomAppliesWhatIsDrawnAndCancelRestoresTheOpeningZoom) {
    const uint32_t camera = PlayFirstCamera();
    ASSERT_NE(camera, 0u);
    ViewerMan::IVideoSession* session = Session(camera);
    // An opening zoom that differs from the whole picture; without it, Cancel could not be told
    // from Reset in the list of zooms.
    ASSERT_TRUE(session->SetZoomRect(2000, 2000, 6000, 6000));
    CWnd* video = CWnd::FromHandle(session->GetVideoWindow());
    // Collects the session's zoom after every step of three dialogs in a row and is compared as
    // one list at the end: three drags, reset, cancel, OK, close. A step added anywhere needs its
    // entry at the same place in the expected list.
    std::vector<std::tuple<LONG, LONG, LONG, LONG>> zooms;
    auto note = [&] {
        const RECT zoom = session->GetZoomRect();
        zooms.emplace_back(zoom.left, zoom.top, zoom.right, zoom.bottom);
    };
    auto drag = [](CDialog* dialog, POINT from, POINT to) {
        dialog->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        dialog->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        dialog->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    };
    const auto command = [](CDialog* dialog, int id) {
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    };
    // Where each button sits in the dialog and how wide it is.
    std::vector<std::tuple<int, LONG, LONG, LONG>> buttons;
    LONG dialogWidth = 0;
    // A button picture holds three frames side by side, so one button is a third of the bitmap
    // wide. The bitmap belongs to the caller and is deleted here.
    const auto frameWidth = [](uint16_t picture) {
        const HBITMAP bitmap = plovix::LoadPictureResource(picture);
        const LONG width = plovix::GetBitmapSize(bitmap).cx / 3;
        DeleteObject(bitmap);
        return width;
    };
    bool openAfterReset = false;
    // The hook receives the dialog while DoModal is running and plays the user; its last step
    // closes the dialog so that DoModal returns. It refers to locals and is replaced for each of
    // the three dialogs.
    zui::SetModalHook([&](CDialog* dialog) {
        CRect client;
        dialog->GetClientRect(&client);
        dialogWidth = client.Width();
        for (int id : {IDOK, IDCANCEL, int{plovix::CDlgDigitalZoom::kIdReset},
                       int{plovix::CDlgDigitalZoom::kIdClose}}) {
            CRect face;
            // GetWindowRect answers screen coordinates. Converting them to the dialog's client
            // area makes the positions independent of where the dialog opened.
            dialog->GetDlgItem(id)->GetWindowRect(&face);
            dialog->ScreenToClient(&face);
            buttons.emplace_back(id, face.left, face.top, face.Width());
        }
        // A full drag is the whole picture; one of 3 pixels changes nothing; reset keeps the dialog.
        drag(dialog, POINT{8, 39}, POINT{600, 600});
        note();
        drag(dialog, POINT{100, 100}, POINT{103, 180});
        note();
        // The picture area starts at (8, 39) and is 321 by 238 pixels. The drag begins 160 pixels
        // in, and 160 * 10000 / 321 = 4984; positions count from 1, so the left edge is 4985.
        // Downwards, 119 of 238 is 5000, giving 5001.
        drag(dialog, POINT{168, 158}, POINT{329, 277});
        note();
        command(dialog, plovix::CDlgDigitalZoom::kIdReset);
        note();
        openAfterReset = dialog->IsWindowVisible() != FALSE;
        command(dialog, IDCANCEL);
    });
    plovix::CDlgDigitalZoom zoom(*control_, camera, POINT{400, 20}, video);
    EXPECT_EQ(zoom.DoModal(), IDCANCEL);
    note();
    // OK keeps what was applied; so does a close from outside.
    zui::SetModalHook([&](CDialog* dialog) {
        // Outside the opening selection (72, 86, 200, 181): a new rectangle.
        drag(dialog, POINT{250, 200}, POINT{329, 277});
        command(dialog, IDOK);
    });
    plovix::CDlgDigitalZoom kept(*control_, camera, POINT{400, 20}, video);
    // DoModal answers IDCANCEL after OK too, so the return value does not tell how the dialog was
    // left; the zoom noted afterwards does.
    EXPECT_EQ(kept.DoModal(), IDCANCEL);
    note();
    zui::SetModalHook([&](CDialog* dialog) {
        drag(dialog, POINT{8, 39}, POINT{329, 277});
        static_cast<plovix::CDlgDigitalZoom*>(dialog)->Close();
    });
    plovix::CDlgDigitalZoom closed(*control_, camera, POINT{400, 20}, video);
    EXPECT_EQ(closed.DoModal(), IDCANCEL);
    note();
    // The hook is not tied to this test's objects and would outlive the locals it refers to, so it
    // is removed before the test ends.
    zui::SetModalHook(nullptr);
    using Zoom = std::tuple<LONG, LONG, LONG, LONG>;
    EXPECT_EQ(zooms, (std::vector<Zoom>{{1, 1, 10000, 10000},
                                        {1, 1, 10000, 10000},
                                        {4985, 5001, 10000, 10000},
                                        {1, 1, 10000, 10000},
                                        {2000, 2000, 6000, 6000},
                                        {7539, 6765, 10000, 10000},
                                        {1, 1, 10000, 10000}}));
    EXPECT_TRUE(openAfterReset);
    // One frame of the button pictures wide; OK and Cancel at the right, close in the top-right corner.
    const LONG button = frameWidth(202);
    const LONG close = frameWidth(203);
    // A picture that failed to load would give a width of 0, and the positions computed from it
    // below would then mean nothing.
    ASSERT_GT(button, 0);
    ASSERT_GT(close, 0);
    // Positions are reckoned from the measured dialog width. Cancel ends 8 pixels before the right
    // edge, and OK ends 2 pixels before Cancel begins: (dialogWidth - button - 8) - (dialogWidth -
    // button - 10) = 2.
    EXPECT_EQ(buttons, (std::vector<std::tuple<int, LONG, LONG, LONG>>{
                           {IDOK, dialogWidth - 2 * button - 10, 292, button},
                           {IDCANCEL, dialogWidth - button - 8, 292, button},
                           {plovix::CDlgDigitalZoom::kIdReset, 8, 292, button},
                           {plovix::CDlgDigitalZoom::kIdClose, dialogWidth - close - 3, 7, close}}));
}

// Flip turns the picture by half a turn (flip and mirror together), so Mirror afterwards leaves the
// flip alone; a caption fed twice stays one caption, and another text replaces it.
TEST_F(PlovixWindows, FlipMirrorAndTheFedCaptionChangeTheShownCamera) {
    const uint32_t camera = PlayFirstCamera();
    ASSERT_NE(camera, 0u);
    ViewerMan::IVideoSession* session = Session(camera);
    const LONG key = static_cast<LONG>(camera);
    // The rows run in sequence on one camera and each starts from the state the row before left,
    // so they cannot be reordered. From neither set: Flip gives both, Mirror takes the mirror
    // away, Mirror brings it back, Flip clears both.
    const struct {
        HRESULT (plovix::CPlovix::*call)(LONG, LONG*);
        bool flip;
        bool mirror;
    } turns[] = {{&plovix::CPlovix::Flip, true, true},
                 {&plovix::CPlovix::Mirror, true, false},
                 {&plovix::CPlovix::Mirror, true, true},
                 {&plovix::CPlovix::Flip, false, false}};
    for (size_t i = 0; i < std::size(turns); ++i) {
        LONG result = 0;
        ASSERT_EQ((control_->*turns[i].call)(key, &result), S_OK);
        EXPECT_EQ(result, 1) << i;
        EXPECT_EQ(session->GetFlip(), turns[i].flip) << i;
        EXPECT_EQ(session->GetMirror(), turns[i].mirror) << i;
    }

    // Answers the result the control wrote, which starts at 0, so a call that fails without
    // writing is not mistaken for the expected 1. The string is freed here after the call.
    const auto feed = [&](const wchar_t* text) {
        BSTR bstr = SysAllocString(text);
        LONG result = 0;
        control_->FeedVideoText(key, 1, bstr, &result);
        SysFreeString(bstr);
        return result;
    };
    const auto caption = [&] {
        // The fed caption is read from entry 2; that entry 0 still has flag 0 at the end shows the
        // feed did not spill into it.
        const plovix::VideoTextInfo info = control_->Man()->GetVideoCameraMan()->GetVideoText(camera);
        return std::make_pair(static_cast<int>(info.entries[2].flag), info.entries[2].text);
    };
    const std::pair<int, std::wstring> speed{1, L"速度: 36 km/h"};
    EXPECT_EQ(feed(L"{\"Speed\": \"36\"}"), 1);
    EXPECT_EQ(caption(), speed);
    // The same value as a JSON number instead of a string must give the same text, not a second
    // copy of it.
    EXPECT_EQ(feed(L"{\"Speed\": 36}"), 1);
    EXPECT_EQ(caption(), speed);
    EXPECT_EQ(feed(L"{\"Address\": \"Gate\"}"), 1);
    EXPECT_EQ(caption(), (std::pair<int, std::wstring>{1, L"位置: Gate"}));
    EXPECT_EQ(control_->Man()->GetVideoCameraMan()->GetVideoText(camera).entries[0].flag, 0);
}

// A camera played back whose server answers that it recorded no day loses its picture.
TEST_F(PlovixWindows, NoRecordedDaysHideThePlayedBackPicture) {
    const uint32_t camera = PlayFirstCamera();
    ASSERT_NE(camera, 0u);
    const time_t day = time(nullptr) - 86400;
    tm parts{};
    gmtime_r(&day, &parts);
    // Packs the day into one decimal number. tm_year counts from 1900 and tm_mon from 0, so 124, 2
    // and 5 become 2024 * 10000 + 3 * 100 + 5 = 20240305. Subtracting a day's seconds beforehand
    // takes care of month and year ends.
    const int32_t yesterday = (parts.tm_year + 1900) * 10000 + (parts.tm_mon + 1) * 100 + parts.tm_mday;
    ASSERT_TRUE(control_->Grid()->SetPlayMode(2));
    ASSERT_TRUE(control_->Grid()->PlayEx(camera, 4));
    ASSERT_TRUE(control_->Grid()->Seek(camera, yesterday, 10, 0, 0, false));
    // The playback picture has to be up before the answer about the days is given; otherwise a
    // picture that had never been shown would also pass the last check.
    ASSERT_TRUE(PumpUntil([&] { return Session(camera) && Session(camera)->IsVideoShown(); },
                          std::chrono::seconds(20)));
    // Hands the manager an empty list directly, in place of the server's answer. The cast to a
    // reference throws if the manager is of another type, and no events are served afterwards, so
    // the picture has to be hidden within this call.
    dynamic_cast<plovix::CRecordTimeMan&>(*control_->Man()->GetRecordTimeMan())
        .OnPlaybackGetRecDate(camera, nullptr, 0);
    EXPECT_FALSE(Session(camera)->IsVideoShown());
}

TEST_F(PlovixWindows, TheGridAsksForEveryKeyUnlessItCoversTheMonitor) {
    plovix::CDlgVideo* grid = control_->Grid();
    // A dialog sends WM_GETDLGCODE to learn which keys a control wants for itself. For full screen
    // the test below asks only that the answer differs, not what it is.
    EXPECT_EQ(grid->SendMessage(WM_GETDLGCODE, 0, 0), 0x85);
    LONG result = 0;
    control_->FullScreen(&result);
    ASSERT_EQ(IsFullScreen(), 1);
    EXPECT_NE(grid->SendMessage(WM_GETDLGCODE, 0, 0), 0x85);
}

TEST_F(PlovixWindows, TheServerPageAsksForEveryKeyUnlessItCoversTheMonitor) {
    CWnd* page = ServerPage();
    LONG result = 0;
    // The server page must be switched in first: full screen carries whichever of the two views is
    // shown.
    control_->SwitchShowServer(1, &result);
    ASSERT_TRUE(page->IsWindowVisible());
    EXPECT_EQ(page->SendMessage(WM_GETDLGCODE, 0, 0), 0x85);
    control_->FullScreen(&result);
    ASSERT_EQ(IsFullScreen(), 1);
    EXPECT_NE(page->SendMessage(WM_GETDLGCODE, 0, 0), 0x85);
}

// A page may put the control into a dialog: the grid and the server page keep Escape and Return
// from it, as the dialog's own controls do not.
TEST_F(PlovixWindows, ADialogAroundTheControlLeavesEscapeAndReturnToTheGridAndTheServerPage) {
    CDialog around;
    around.SetTemplateModule(L"plovix");
    ASSERT_TRUE(around.Create(109));
    control_->SetParent(&around);
    around.ShowWindow(SW_SHOW);
    // Activation arrives through the event queue. Until the dialog is the active window, setting
    // the focus inside it would not direct keys as it does for a user.
    ASSERT_TRUE(
        PumpUntil([&] { return ::GetActiveWindow() == around.GetSafeHwnd(); }, std::chrono::seconds(5)));
    const auto press = [](CWnd* focused, int key) {
        focused->SetFocus();
        // Real key events go to the widget instead of WM_KEYDOWN to the window, because the
        // question is whether the surrounding dialog gets to see the key on its way.
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(focused->GetWidget(), &down);
        QCoreApplication::sendEvent(focused->GetWidget(), &up);
    };
    LONG result = 0;
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        press(control_->Grid(), key);
        EXPECT_TRUE(around.IsWindowVisible()) << key;
        // The server page has to be the visible view before it can be tested, and the grid is
        // switched back at the end of the round for the next key.
        control_->SwitchShowServer(1, &result);
        press(ServerPage(), key);
        EXPECT_TRUE(around.IsWindowVisible()) << key;
        control_->SwitchShowServer(0, &result);
    }
    // The counter-check: with the focus on the dialog's own button, Escape does close it. Without
    // this, a dialog that ignored Escape altogether would pass the loop above.
    press(around.GetDlgItem(IDCANCEL), Qt::Key_Escape);
    EXPECT_FALSE(around.IsWindowVisible());
    // The dialog is a local and takes its children with it when destroyed, so the control goes
    // back to the page first; TearDown still needs it.
    control_->SetParent(&page_);
}

TEST_F(PlovixWindows, ActivationAndClicksKeepTheFocusInsideTheControl) {
    plovix::CDlgVideo* grid = control_->Grid();
    ASSERT_TRUE(grid->SetLayout(4));
    ASSERT_TRUE(
        PumpUntil([&] { return ::GetActiveWindow() == page_.GetSafeHwnd(); }, std::chrono::seconds(5)));
    // Beside the control on the page, and inside the grid.
    CWnd outside;
    CWnd inside;
    ASSERT_TRUE(
        outside.CreateEx(0, L"Outside", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page_.GetSafeHwnd(), 1));
    ASSERT_TRUE(
        inside.CreateEx(0, L"Inside", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, grid->GetSafeHwnd(), 1));
    // Each row sets a focus, sends the grid one message and names who has the focus afterwards.
    // Activation and clicks fetch the focus to the grid only when it lies outside the control; a
    // window inside keeps it, and so does the control itself. Deactivation moves nothing.
    const struct {
        CWnd* focused;
        UINT message;
        WPARAM wParam;
        CWnd* expected;
    } cases[] = {
        {&outside, WM_ACTIVATE, WA_INACTIVE, &outside}, {&outside, WM_ACTIVATE, WA_ACTIVE, grid},
        {&outside, WM_ACTIVATE, WA_CLICKACTIVE, grid},  {&inside, WM_ACTIVATE, WA_ACTIVE, &inside},
        {control_, WM_ACTIVATE, WA_ACTIVE, control_},   {&outside, WM_LBUTTONDOWN, 0, grid},
        {&inside, WM_LBUTTONDOWN, 0, &inside},
    };
    for (const auto& c : cases) {
        c.focused->SetFocus();
        // Makes sure the starting focus really took; for the rows that expect no change, the check
        // after the message would otherwise say nothing.
        ASSERT_EQ(CWnd::GetFocus(), c.focused);
        grid->SendMessage(c.message, c.wParam, c.message == WM_LBUTTONDOWN ? PaneMiddle(1) : 0);
        EXPECT_EQ(CWnd::GetFocus(), c.expected) << c.message << " " << c.wParam;
        // A button-down on a pane begins a drag and captures the mouse. The release ends that, so
        // the next row starts clean; after a WM_ACTIVATE row there is no drag to end.
        grid->SendMessage(WM_LBUTTONUP, 0, PaneMiddle(1));
    }
}

TEST_F(PlovixWindows, APaneDragShowsWhereThePaneMayBeDroppedAndSwapsOnRelease) {
    plovix::CDlgVideo* grid = control_->Grid();
    ASSERT_TRUE(grid->SetLayout(4));
    const HCURSOR drop = zui::LoadModuleCursor(L"plovix", 200);
    ASSERT_NE(drop, nullptr);
    const auto system = [](LPCWSTR name) { return ::LoadCursorW(nullptr, name); };
    // One drag told step by step, each row relying on the one before. Before the press the cursor
    // is a hand over a pane and an arrow on the border; while pane 1 is held, its own pane and the
    // border refuse the drop and only the row over pane 2 accepts. The points depend on the
    // layout, so the table is built after SetLayout(4).
    const struct {
        UINT message;
        LPARAM point;
        HCURSOR cursor;
        bool captured;
    } steps[] = {
        {WM_MOUSEMOVE, PaneMiddle(1), system(IDC_HAND), false},
        {WM_MOUSEMOVE, MAKELPARAM(0, 0), system(IDC_ARROW), false},  // on the outer border
        {WM_LBUTTONDOWN, PaneMiddle(1), system(IDC_NO), true},
        {WM_MOUSEMOVE, PaneMiddle(1), system(IDC_NO), true},
        {WM_MOUSEMOVE, PaneMiddle(2), drop, true},
        {WM_MOUSEMOVE, MAKELPARAM(0, 0), system(IDC_NO), true},
        {WM_LBUTTONUP, PaneMiddle(2), system(IDC_HAND), false},
    };
    for (const auto& step : steps) {
        // Only the press carries MK_LBUTTON; the moves pass 0, so the grid has to remember the
        // drag itself instead of reading the button from the message.
        grid->SendMessage(step.message, step.message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, step.point);
        // Cursors are compared by handle, so loading the same cursor again has to yield the same
        // handle.
        EXPECT_EQ(::GetCursor(), step.cursor) << step.message;
        EXPECT_EQ(::GetCapture() == grid->GetSafeHwnd(), step.captured) << step.message;
    }
    // The selection went along with the dragged pane.
    EXPECT_EQ(control_->Man()->GetVideoActiveMan()->GetActivePane(), 2);
}

TEST_F(PlovixWindows, ClicksWhileACameraIsShownAloneSelectItsPaneAndFocusItsVideo) {
    const uint32_t camera = PlayFirstCamera();
    ASSERT_NE(camera, 0u);
    plovix::CDlgVideo* grid = control_->Grid();
    ASSERT_TRUE(grid->SetLayout(4));
    const int pane = control_->Man()->GetVideoCameraMan()->GetPane(camera);
    // Any pane but the camera's, wrapping round in the 2 x 2 grid: 0 gives 1, and 3 gives 0.
    const int other = (pane + 1) % 4;
    // Moves the selection away first. If the camera's pane were still active, the click further
    // down could not show that it selects that pane.
    grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PaneMiddle(other));
    grid->SendMessage(WM_LBUTTONUP, 0, PaneMiddle(other));
    ASSERT_EQ(control_->Man()->GetVideoActiveMan()->GetActivePane(), other);
    log_.byRefAnswer = 0;
    DoubleClickPane(camera);
    ASSERT_EQ(grid->GetFullScreenCamera(), camera);

    // The video window passes its clicks on to the grid in the grid's coordinates.
    grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PaneMiddle(other));
    EXPECT_EQ(control_->Man()->GetVideoActiveMan()->GetActivePane(), pane);
    EXPECT_EQ(control_->Man()->GetVideoActiveMan()->GetActiveCamera(), camera);
    EXPECT_NE(::GetCapture(), grid->GetSafeHwnd());
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
    const HWND video = Session(camera)->GetVideoWindow();
    EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == video; }, std::chrono::seconds(5)));
}

TEST_F(PlovixWindows, TheFullScreenHostIsActivatedAndNoWindowStaysAControlParent) {
    plovix::CDlgVideo* grid = control_->Grid();
    CWnd* windows[] = {control_, grid, ServerPage()};
    // The style is put on by hand before entering full screen, so that its absence afterwards
    // shows that it was taken away and not merely never set.
    for (CWnd* window : windows) {
        window->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    }
    LONG result = 0;
    control_->FullScreen(&result);
    ASSERT_EQ(IsFullScreen(), 1);
    for (CWnd* window : windows) {
        EXPECT_FALSE(window->GetExStyle() & WS_EX_CONTROLPARENT);
    }
    const HWND host = grid->GetParent()->GetSafeHwnd();
    EXPECT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == host; }, std::chrono::seconds(5)));
    grid->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_EQ(IsFullScreen(), 0);
    // Leaving full screen must give the activation back to the page, as a hidden host cannot keep
    // it, and the focus must land on the grid so that keys go on working.
    EXPECT_TRUE(
        PumpUntil([&] { return ::GetActiveWindow() == page_.GetSafeHwnd(); }, std::chrono::seconds(5)));
    EXPECT_EQ(CWnd::GetFocus(), grid);
}

TEST_F(PlovixWindows, IdlePanesShowTheLogoInsideTheirBorder) {
    plovix::CDlgVideo* grid = control_->Grid();
    ASSERT_TRUE(grid->SetLayout(4));
    // Paints what the new layout has made invalid now, so that the picture saved below does not
    // show the old state.
    grid->UpdateWindow();
    fs::create_directories(hive_);
    const fs::path shot = hive_ / "idle.png";
    ASSERT_TRUE(zui::SaveWindowPng(grid->GetSafeHwnd(), shot.wstring()));
    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    for (int pane = 0; pane < 4; ++pane) {
        RECT rect{};
        control_->Man()->GetVideoRectMan()->GetPaneRect(pane, rect);
        // Without the logo the pane is the border's plain white fill.
        int pictured = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                // The mask drops the alpha byte, so only the colour is compared with white.
                pictured += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFFu ? 1 : 0;
            }
        }
        // The logo must cover more than a quarter of the pane. For a pane of 240 by 180 pixels
        // that means more than 10800 of 43200.
        EXPECT_GT(pictured, (rect.right - rect.left) * (rect.bottom - rect.top) / 4) << pane;
    }
}

TEST_F(PlovixWindows, TheZoomSliderShowsThePopupsBackgroundUnderItAndTheThumbPictureOverItsThumb) {
    const QImage background(":/plovix/PICTURE/212.png");
    const QImage thumbPicture(":/plovix/PICTURE/214.png");
    ASSERT_FALSE(background.isNull());
    ASSERT_FALSE(thumbPicture.isNull());
    // Taken two pixels in from the left at half height, inside the thumb picture's frame; this
    // colour is looked for on screen below.
    const QRgb thumbFace = thumbPicture.pixel(2, thumbPicture.height() / 2);
    fs::create_directories(hive_);
    struct Shot {
        CRect slider;  // in the popup's client coordinates
        CRect thumb;
        QImage image;
    };
    std::vector<Shot> shots;
    zui::SetModalHook([&](CDialog* dialog) {
        auto* slider = dynamic_cast<CSliderCtrl*>(dialog->GetDlgItem(plovix::CDlgZoom::kIdSlider));
        if (!slider) {
            // Ends the dialog with a result other than the expected IDCANCEL and without any shot,
            // so both checks after DoModal fail instead of a null slider being used.
            dialog->EndDialog(IDABORT);
            return;
        }
        // The camera's zoom, then each end of the range.
        for (const int pos : {-1, 100, 2000}) {
            if (pos > 0) {
                slider->SetPos(pos);
            }
            Shot shot;
            slider->GetWindowRect(&shot.slider);
            dialog->ScreenToClient(&shot.slider);
            slider->GetThumbRect(&shot.thumb);
            // The thumb's rectangle is relative to the slider; the offset brings it into the
            // popup's coordinates, in which the saved picture is read.
            shot.thumb.OffsetRect(shot.slider.left, shot.slider.top);
            const fs::path file = hive_ / ("zoom" + std::to_string(shots.size()) + ".png");
            EXPECT_TRUE(zui::SaveWindowPng(dialog->GetSafeHwnd(), file.wstring()));
            shot.image = QImage(QString::fromStdString(file.string()));
            shots.push_back(shot);
        }
        dialog->EndDialog(IDCANCEL);
    });
    plovix::CDlgZoom zoom(1, 0, 0, *control_->Man()->GetServerKernelMan(), 0, 1050, &page_);
    EXPECT_EQ(zoom.DoModal(), IDCANCEL);
    zui::SetModalHook(nullptr);
    // The checks at the end index up to shots[2], so the count is asserted before.
    ASSERT_EQ(shots.size(), 3u);
    for (size_t i = 0; i < shots.size(); ++i) {
        const Shot& shot = shots[i];
        ASSERT_FALSE(shot.image.isNull()) << i;
        EXPECT_EQ(shot.slider, CRect(7, 31, 163, 52)) << i;
        ASSERT_FALSE(shot.thumb.IsRectEmpty()) << i;
        // Nothing of a channel or ticks: outside the thumb the slider is the background, pixel for pixel.
        int wrong = 0;
        int face = 0;
        for (int y = shot.slider.top; y < shot.slider.bottom; ++y) {
            for (int x = shot.slider.left; x < shot.slider.right; ++x) {
                if (shot.thumb.PtInRect(CPoint(x, y))) {
                    face += shot.image.pixel(x, y) == thumbFace ? 1 : 0;
                } else {
                    // The background picture is compared at the same coordinates as the popup,
                    // since it is drawn unscaled from the popup's corner. Any pixel that differs
                    // counts, however slightly.
                    wrong += shot.image.pixel(x, y) != background.pixel(x, y) ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << i;
        // The picture stretched over the thumb keeps its face colour inside its frame.
        EXPECT_GT(face, shot.thumb.Width() * shot.thumb.Height() / 3) << i;
    }
    // 1050 lies within the range 100..2000; the ends put the thumb at the slider's ends.
    EXPECT_EQ(shots[1].thumb.left, shots[1].slider.left);
    EXPECT_EQ(shots[2].thumb.right, shots[2].slider.right);
    EXPECT_LT(shots[1].thumb.left, shots[0].thumb.left);
    EXPECT_LT(shots[0].thumb.right, shots[2].thumb.right);
}

// The server's camera reports a channel count; the menu opens only with more than one channel.
TEST_F(PlovixWindows, TheActiveCameraIsAnnouncedOnlyWhenItChangesAndTheRenderModeStaysOn) {
    plovix::IVideoActiveMan* active = control_->Man()->GetVideoActiveMan();
    const auto announced = [&](const std::wstring& line) {
        return std::count(log_.lines.begin(), log_.lines.end(), line);
    };
    // The two counts are running totals, as the log is not cleared between steps: camera 7 is
    // heard once, stays silent when it changes pane, gives way to 0 once, is silent on the repeat,
    // and is heard a second time when it returns.
    struct Step {
        int pane;
        uint32_t camera;
        long seven;  // "25 7" heard so far
        long none;   // "25 0" heard so far
    };
    // The same camera in another pane moves the selection silently.
    for (const Step& step :
         {Step{0, 7, 1, 0}, Step{1, 7, 1, 0}, Step{1, 0, 1, 1}, Step{1, 0, 1, 1}, Step{2, 7, 2, 1}}) {
        active->SetActive(step.pane, step.camera);
        EXPECT_EQ(active->GetActivePane(), step.pane);
        EXPECT_EQ(announced(L"25 7"), step.seven) << step.pane << " " << step.camera;
        EXPECT_EQ(announced(L"25 0"), step.none) << step.pane << " " << step.camera;
    }

    plovix::IVideoSessionMan* sessions = control_->Man()->GetVideoSessionMan();
    // Both calls are refused, the one that asks for the mode already on included, and the mode
    // stays on after each.
    for (bool on : {false, true}) {
        EXPECT_FALSE(sessions->SetDirectShow(on)) << on;
        EXPECT_TRUE(sessions->IsDirectShow()) << on;
    }
}

TEST_F(PlovixWindows, TheFirstPictureAndEachNewSizeAreAnnouncedOnceAndAReplayStartsOver) {
    const uint32_t camera = PlayFirstCamera();
    ASSERT_NE(camera, 0u);
    const std::wstring key = std::to_wstring(camera);
    const auto heard = [&](const std::wstring& line) {
        return std::count(log_.lines.begin(), log_.lines.end(), line);
    };
    // More pictures of the same size: counted by their bytes.
    auto* stats = dynamic_cast<plovix::CMediaStatMan*>(control_->Man()->GetMediaStatMan());
    stats->SetEnable(true);
    uint64_t seen = 0;
    // Each round waits until the total has risen above the last one, so at least three more
    // deliveries have come in before the events are counted. Without them, an announcement
    // repeated for every picture could go unnoticed.
    for (int picture = 0; picture < 3; ++picture) {
        ASSERT_TRUE(
            PumpUntil([&] { return stats->GetTotalBytes(camera).bytes > seen; }, std::chrono::seconds(10)));
        seen = stats->GetTotalBytes(camera).bytes;
    }
    EXPECT_EQ(heard(L"27 " + key), 1);
    EXPECT_EQ(heard(L"26 288 352 " + key), 1);

    // Playing the camera again in its pane forgets its size; its next picture is a first one.
    ASSERT_TRUE(control_->Grid()->PlayIndex(camera, 0));
    // No events are served between the call and these checks: the size is reset within PlayIndex,
    // while the first picture still has to arrive and therefore is not announced yet.
    EXPECT_EQ(heard(L"26 0 0 " + key), 1);
    EXPECT_EQ(heard(L"27 " + key), 1);
    EXPECT_TRUE(PumpUntil([&] { return heard(L"27 " + key) == 2 && heard(L"26 288 352 " + key) == 2; },
                          std::chrono::seconds(20)));
    EXPECT_EQ(heard(L"26 0 0 " + key), 1);
}

TEST_F(PlovixWindows, StoppingAllCamerasEndsWhenAPagePlaysOneAgain) {
    const uint32_t camera = PlayFirstCamera();
    ASSERT_NE(camera, 0u);
    // The page plays the camera again whenever the active pane empties (a few times at most).
    int replays = 0;
    // Runs in the middle of StopAllCameras and plays a camera from there. The count goes up before
    // PlayIndex, because that call may raise events itself, and the cap of 3 lets a loop without
    // end show as a wrong count instead of a hang.
    log_.heard = [&](const std::wstring& line) {
        if (line == L"25 0" && replays < 3) {
            ++replays;
            control_->Grid()->PlayIndex(camera, 0);
        }
    };
    control_->Grid()->StopAllCameras();
    log_.heard = {};
    // Exactly one replay: the camera the page brought back is left playing in pane 0 and is not
    // stopped again by the same call.
    EXPECT_EQ(replays, 1);
    EXPECT_EQ(control_->Man()->GetVideoCameraMan()->GetPane(camera), 0);
}

class PlovixGrid : public PlovixWindows {
protected:
    // Set in the constructor because SetUp, which starts the server, runs right after it.
    PlovixGrid() { cameras_ = 16; }
};

TEST_F(PlovixGrid, AFullGridShrinksByStoppingItsLastPanesAndGrowsForAnAppendedCamera) {
    const std::vector<uint32_t> cameras = LoginCameras(16);
    ASSERT_EQ(cameras.size(), 16u);
    plovix::CDlgVideo* grid = control_->Grid();
    plovix::IVideoCameraMan* panes = control_->Man()->GetVideoCameraMan();
    LONG result = 0;
    control_->SetMediaMode(0, &result);  // the panes need no pictures
    ASSERT_TRUE(grid->SetLayout(16));
    for (int pane = 0; pane < 16; ++pane) {
        ASSERT_TRUE(grid->PlayIndex(cameras[pane], pane)) << pane;
    }
    // Going from 16 to 4 panes must stop the cameras in panes 4 to 15 and end their sessions,
    // while the first four keep their places.
    ASSERT_TRUE(grid->SetLayout(4));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(panes->GetPane(cameras[i]), i < 4 ? i : -1) << i;
        EXPECT_EQ(Session(cameras[i]) != nullptr, i < 4) << i;
    }
    EXPECT_EQ(panes->GetCameraCount(), 4);

    // A full 3 x 3 grid grows to 16 panes for one more camera, which takes the first new pane.
    ASSERT_TRUE(grid->SetLayout(9));
    // Four cameras are left in panes 0 to 3; five more fill the 3 x 3 grid, so that the appended
    // camera finds no free pane.
    for (int pane = 4; pane < 9; ++pane) {
        ASSERT_TRUE(grid->PlayIndex(cameras[pane], pane)) << pane;
    }
    ASSERT_TRUE(grid->AppendPlay(cameras[9]));
    int layout = 0;
    EXPECT_TRUE(control_->Man()->GetVideoLayoutMan()->GetLayout(layout));
    EXPECT_EQ(layout, 16);
    // The camera appended last has index 9 and must be in pane 9, the first beyond the old panes 0
    // to 8; the nine others must not have moved.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(panes->GetPane(cameras[i]), i) << i;
    }
}

// The parameter pairs the number of channels the server reports with the number of menu items
// expected; 0 items means that no menu opens.
class PlovixChannels : public PlovixWindows, public testing::WithParamInterface<std::pair<uint32_t, int>> {
protected:
    PlovixChannels() { channels_ = GetParam().first; }
};

TEST_P(PlovixChannels, TheStreamChannelMenuOffersEachChannelAndTheChoiceReachesTheCamera) {
    const auto [channels, items] = GetParam();
    const uint32_t camera = PlayFirstCamera();
    ASSERT_NE(camera, 0u);
    ServerMan::ICameraManageEx* cameras = control_->Man()->GetServerKernelMan()->GetCameraManage();
    uint32_t current = 0;
    uint32_t count = 0;
    // Refreshes current and count on each call, so later checks see the latest values as well. The
    // reported number is compared, not the number of channels the menu offers.
    const auto reported = [&] {
        return cameras->GetValueLimit(camera, &current, &count) && count == channels;
    };
    ASSERT_TRUE(PumpUntil(reported, std::chrono::seconds(10)));

    // Each tracked menu is kept (sub-menu items with their ids, texts and checks); the answer chooses.
    struct Item {
        UINT id;
        std::wstring text;
        bool checked;
    };
    std::vector<std::vector<Item>> menus;
    std::vector<POINT> places;
    UINT answer = 0;
    // Takes the place of showing the menu: it records what would be shown and where, and its
    // return value counts as the item chosen, 0 for none. It refers to locals, so both ways out of
    // the test below remove it.
    zui::SetMenuTrackHook([&](HMENU menu, UINT, int x, int y) {
        CMenu* shown = CMenu::FromHandle(menu);
        // The channel list may come wrapped in a menu with a single entry; then the sub-menu is
        // read. The notice has one entry without a sub-menu and is read as it is.
        CMenu* sub = shown->GetMenuItemCount() == 1 && shown->GetSubMenu(0) ? shown->GetSubMenu(0) : shown;
        std::vector<Item> list;
        for (UINT i = 0; i < sub->GetMenuItemCount(); ++i) {
            Item item{sub->GetMenuItemID(static_cast<int>(i)), L"",
                      (sub->GetMenuState(i, MF_BYPOSITION) & MF_CHECKED) != 0};
            sub->GetMenuString(i, item.text, MF_BYPOSITION);
            list.push_back(item);
        }
        menus.push_back(list);
        places.push_back({x, y});
        // Hands the choice out once and leaves 0 behind, so the notice that opens next is closed
        // without choosing anything.
        return std::exchange(answer, 0u);
    });
    RECT pane{};
    control_->Man()->GetVideoRectMan()->GetPaneRect(control_->Man()->GetVideoCameraMan()->GetPane(camera),
                                                    pane);
    const LPARAM middle = MAKELPARAM((pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2);
    plovix::CDlgVideo* grid = control_->Grid();

    // Closed until the page switches the menu on.
    grid->SendMessage(WM_RBUTTONDOWN, 0, middle);
    EXPECT_TRUE(menus.empty());
    control_->Man()->GetVideoPlayModeMan()->SwitchChannelType(true);
    // Item n has the id 32800 + n: n = 0 stands for all channels and n = 3 for channel 3.
    answer = 32800 + 3;
    grid->SendMessage(WM_RBUTTONDOWN, 0, middle);
    ASSERT_EQ(static_cast<int>(menus.size()), items == 0 ? 0 : 1);
    if (items == 0) {
        zui::SetMenuTrackHook({});
        return;
    }
    plovix::ILanguageMan* language = plovix::GetLanguageMan();
    ASSERT_EQ(static_cast<int>(menus[0].size()), items);
    EXPECT_EQ(menus[0][0].text, language->GetTextWithNumber(plovix::IDS_CHANNELTYPE_ALL, items - 1));
    EXPECT_TRUE(menus[0][0].checked);
    // With 65 items the last one is 64, so its id is 32864 and its text carries the number 64, as
    // does the first item, which names how many channels it covers.
    EXPECT_EQ(menus[0][items - 1].id, 32800u + items - 1);
    EXPECT_EQ(menus[0][items - 1].text, language->GetTextWithNumber(plovix::IDS_CHANNELTYPE_ONE, items - 1));
    EXPECT_FALSE(menus[0][items - 1].checked);

    // The posted choice sets channel 3 and a one-item notice shows at the session window's centre.
    ASSERT_TRUE(PumpUntil([&] { return menus.size() == 2; }, std::chrono::seconds(10)));
    ASSERT_EQ(menus[1].size(), 1u);
    EXPECT_EQ(menus[1][0].text, language->GetText(plovix::IDS_CHANNELTYPE_INFO));
    RECT window{};
    ::GetWindowRect(Session(camera)->GetWindow(), &window);
    EXPECT_EQ(places[1].x, (window.left + window.right) / 2);
    EXPECT_EQ(places[1].y, (window.top + window.bottom) / 2);
    ASSERT_TRUE(PumpUntil([&] { return cameras->GetValueLimit(camera, &current, &count) && current == 3; },
                          std::chrono::seconds(10)));
    grid->SendMessage(WM_RBUTTONDOWN, 0, middle);
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_FALSE(menus[2][0].checked);
    EXPECT_TRUE(menus[2][3].checked);

    // Outside live view the menu stays closed and a stray choice changes nothing.
    control_->Man()->GetVideoPlayModeMan()->SetPlayMode(2);
    grid->SendMessage(WM_RBUTTONDOWN, 0, middle);
    // Sends the choice without a menu. An accepted choice would bring up the notice again, so the
    // count staying at 3 shows that it was ignored.
    grid->SendMessage(WM_COMMAND, 32800 + 1, 0);
    EXPECT_EQ(menus.size(), 3u);
    zui::SetMenuTrackHook({});
}

// 100 channels are taken as 64 (all in one stream, then each one); a single channel needs no menu.
INSTANTIATE_TEST_SUITE_P(Counts, PlovixChannels,
                         testing::Values(std::pair<uint32_t, int>{100, 65}, std::pair<uint32_t, int>{1, 0}));

}  // namespace
