/*
 * Runs a viewer session against a component factory that records its calls, and checks the call
 * log, window positions and grabbed pixels. The fixture installs the factory and makes one parent
 * window, one manager and one session. Settings made before the first accepted frame are held and
 * passed on when that frame creates the component, so results depend on whether Feed() has run.
 * Tests use two layers: the ViewerMan facade, and the library session behind it that Library()
 * reaches, whose codec numbers are one lower.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "media/viewer/VideoManage.h"
#include "media/viewer/VideoSessionBase.h"
#include "media/viewer/component/NullComponent.h"
#include "media/viewer/tests/ViewerTestUtil.h"
#include "platform/ui/gdi.h"

namespace {

using viewertest::ParentLog;
using viewertest::PumpUntil;

class SessionTest : public ::testing::Test {
protected:
    // The factory must be in place before the first frame, which creates the component through it.
    // The rectangle holds edges, not sizes: (100, 50, 300, 250) gives the 200 by 200 window on
    // which later pixel and button positions are based.
    void SetUp() override {
        SetVideoComponentFactory(&factory);
        parent = viewertest::MakeParent(400, 300);
        ASSERT_NE(parent, nullptr);
        manage = ViewerMan::CreateVideoManage();
        session = manage->CreateSessionNoDS(parent, 100, 50, 300, 250);
        ASSERT_NE(session, nullptr);
    }
    void TearDown() override {
        // The manager is released first, while the parent window and the factory still exist. The
        // factory pointer is cleared last because the factory is a member of this fixture and dies
        // with it.
        EXPECT_TRUE(ViewerMan::ReleaseVideoManage(manage));
        DestroyWindow(parent);
        SetVideoComponentFactory(nullptr);
    }
    ::IVideoSession* Library() { return static_cast<ViewerMan::CVideoSession*>(session)->Library(); }
    std::vector<std::string>& Calls() { return factory.log->calls; }
    bool Feed(uint8_t piece = 0, int width = 352, int height = 288, int codec = 2, uint16_t sequence = 1) {
        return session->InputVideoData(frame, sizeof frame, sequence, piece, width, height, codec);
    }
    // The calls from the last creation of a component on.
    std::vector<std::string> CallsOfLastStart() {
        auto& calls = Calls();
        // The search runs backwards, and base() points one element behind the one found, so
        // stepping back by one makes the copy begin with "Create" itself. A log of Create, A,
        // Create, B gives Create, B.
        auto last = std::find(calls.rbegin(), calls.rend(), "Create");
        return std::vector<std::string>(last == calls.rend() ? calls.begin() : last.base() - 1, calls.end());
    }

    CNullVideoComponentFactory factory;
    HWND parent = nullptr;
    ViewerMan::IVideoManage* manage = nullptr;
    ViewerMan::IVideoSession* session = nullptr;
    uint8_t frame[64] = {};
};

TEST_F(SessionTest, StartCallsTheComponentInItsOrder) {
    // No component exists yet, so these values must be kept for the start. They are clamped to the
    // range of a signed byte: 200 becomes 127 and -300 becomes -128.
    session->SetBCHS(200, -300, 5, 0);
    EXPECT_EQ(session->GetBrightness(), 127);
    EXPECT_EQ(session->GetContrast(), -128);
    session->SetMirror(true);
    session->SetOverlayTextEx(L"camera", 2);
    session->SetDecodeFlags(2);
    ASSERT_TRUE(Feed(0, 352, 288, 1));  // codec 1: index 0, never set
    const std::vector<std::string> expected = {"Create",
                                               "SetWindow",
                                               "SetPictureSize 352 288",
                                               "SetBCHS 127 -128 5 0",
                                               "SetMirror 1",
                                               "SetFlip 0",
                                               "SetOverlayText 1 camera",
                                               "SetDecodeFlags 2",
                                               "SetWindowSize 200 200",
                                               "SetScreenSize",
                                               "SetFullView 1",
                                               "PushPiece 64 0",
                                               "PushPiece 64 0"};
    std::vector<std::string> calls = CallsOfLastStart();
    // A paint may ask for the picture at a moment the test does not control, so these entries are
    // dropped before the order is compared.
    calls.erase(std::remove(calls.begin(), calls.end(), "GetPicture"), calls.end());
    ASSERT_EQ(calls.size(), expected.size());
    // Only the beginning of an entry is compared, so "SetScreenSize" matches whatever arguments
    // follow it. The two equal PushPiece entries mean that the starting piece reaches the
    // component twice.
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].substr(0, expected[i].size()), expected[i]) << i;
    ASSERT_TRUE(Feed(0, 352, 288, 3));
    EXPECT_EQ(CallsOfLastStart()[2], "SetCodec 2");
}

// Pieces of a frame must arrive as 0, 1, 2 and so on. A refused piece does not disturb the count:
// after the early piece 2 is turned away, 1 and then 2 are still accepted, but 4 fails because 3
// has not come.
TEST_F(SessionTest, PiecesInOrderSizeChangesReopenAndBadCodecsAreRefused) {
    EXPECT_FALSE(Feed(1));  // a continuation before any first piece
    ASSERT_TRUE(Feed(0));
    EXPECT_FALSE(Library()->GetSessionEX()->InputData(frame, 8, 1, 2));  // skips piece 1
    ASSERT_TRUE(Feed(1));
    ASSERT_TRUE(Feed(2));
    EXPECT_FALSE(Feed(4));
    const size_t creations = std::count(Calls().begin(), Calls().end(), "Create");
    ASSERT_TRUE(Feed(0, 352, 288, 2, 2));
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "Create"), static_cast<long>(creations));
    ASSERT_TRUE(Feed(0, 704, 576, 2, 3));
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "Create"), static_cast<long>(creations + 1));
    // Facade codecs run from 1 to 10 for library indexes 0 to 9, so 11 and 0 are the nearest
    // values outside.
    EXPECT_FALSE(Feed(0, 352, 288, 11, 4));
    EXPECT_FALSE(Feed(0, 352, 288, 0, 4));
    // Right after a (re)start the library takes no continuation piece.
    ASSERT_TRUE(Library()->GetSessionEX()->OpenDecoder(352, 288, 1));
    EXPECT_FALSE(Library()->GetSessionEX()->InputData(frame, 8, 0, 1));
    factory.log->pushResult = 5;
    EXPECT_FALSE(Feed(0, 352, 288, 2, 9));
}

TEST_F(SessionTest, OverlayTextsArePositionedJoinedAndSentOnce) {
    ASSERT_TRUE(Feed());
    const wchar_t* lines[] = {L"one", L"two"};
    const size_t before = Calls().size();
    Library()->SetOverlayTextEx(lines, 2, 9);
    EXPECT_EQ(Calls().size(), before);
    Library()->SetOverlayTextEx(lines, 2, 4);
    ASSERT_EQ(Calls().size(), before + 1);
    EXPECT_EQ(Calls().back(), "SetOverlayText 4 one\ntwo");
    Library()->SetOverlayTextEx(lines, 2, 4);
    EXPECT_EQ(Calls().size(), before + 1);
}

// Each row in turn at one position: what the picture is told, or nothing when the joined text is
// the one it holds.
TEST_F(SessionTest, OverlayTextIsSentOnlyWhenTheJoinedLinesChange) {
    // The rows share one session, so their order matters: a row is judged against the text that
    // earlier rows left behind.
    ASSERT_TRUE(Feed());
    struct Row {
        std::vector<const wchar_t*> lines;
        const char* sent;  // null: nothing sent
    };
    const Row rows[] = {
        {{}, nullptr},         // nothing held, nothing given
        {{nullptr}, nullptr},  // a missing line is an empty text
        {{L"one", L"two"}, "one\ntwo"},
        {{L"one\ntwo"}, nullptr},             // the same text in one line
        {{L"one", L"tw"}, "one\ntw"},         // a shorter last line
        {{L"one", L"tw", L""}, "one\ntw\n"},  // a further empty line
        {{L"one", L"tw", nullptr}, nullptr},  // ... missing instead
        {{L"one"}, "one"},
        {{L"one", L""}, "one\n"},
        {{L""}, ""},
        {{}, nullptr},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const size_t before = Calls().size();
        Library()->SetOverlayTextEx(rows[i].lines.data(), int(rows[i].lines.size()), 4);
        // Clearing is a change too: the row with one empty line follows "one\n" and is sent as an
        // empty text. The row without lines joins to that same empty text, so nothing is sent.
        if (rows[i].sent == nullptr) {
            EXPECT_EQ(Calls().size(), before) << "row " << i;
        } else {
            ASSERT_EQ(Calls().size(), before + 1) << "row " << i;
            EXPECT_EQ(Calls().back(), std::string("SetOverlayText 4 ") + rows[i].sent) << "row " << i;
        }
    }
}

TEST_F(SessionTest, PaintsTheWholePictureOrTheZoomedSquare) {
    ASSERT_TRUE(Feed());
    HWND window = session->GetVideoWindow();
    ASSERT_NE(window, nullptr);
    // The picture may be fetched after Feed() has returned, so messages are pumped until the log
    // shows a fetch, and only then is the window grabbed.
    ASSERT_TRUE(PumpUntil([&] { return std::count(Calls().begin(), Calls().end(), "GetPicture") > 0; }));
    const QImage grid = NullVideoGrid();
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 16 && std::abs(a.green() - b.green()) <= 16 &&
               std::abs(a.blue() - b.blue()) <= 16;
    };
    // 200 x 200 client: each grid cell is 20 pixels, then 40 pixels with a 5 x 5 zoom.
    QImage whole = viewertest::Grab(window);
    EXPECT_TRUE(near(whole.pixelColor(10, 10), grid.pixelColor(0, 0)));
    EXPECT_TRUE(near(whole.pixelColor(190, 190), grid.pixelColor(9, 9)));
    // The height is raised to 5000 around the centre, which moves the top to 2500 - 1500 = 1000.
    // On the ten by ten grid the view starts at column 2 and row 1, so (20, 20) is the middle of
    // cell (2, 1) and (180, 180) the middle of cell (6, 5).
    EXPECT_TRUE(session->SetZoomRect(2500, 2500, 7500, 4500));  // 5000 x 2000 from (2500, 2500)
    QImage zoomed = viewertest::Grab(window);
    EXPECT_TRUE(near(zoomed.pixelColor(20, 20), grid.pixelColor(2, 1)));
    EXPECT_TRUE(near(zoomed.pixelColor(180, 180), grid.pixelColor(6, 5)));
    // The getter returns the rectangle as it was set, not the square that is painted.
    RECT zoom = session->GetZoomRect();
    EXPECT_EQ(zoom.bottom, 4500);
    EXPECT_FALSE(session->SetZoomRect(0, 0, 10001, 100));
    EXPECT_FALSE(Library()->SetZoomRect(10001, 0, 10, 10));
    EXPECT_FALSE(Library()->SetZoomRect(0, 0, 0, 10));
}

TEST_F(SessionTest, ZoomSquareRaisesTheSmallerSideAroundTheCentre) {
    struct Case {
        int x, y, w, h;
        ZoomArea expected;
    };
    // A size of -1 selects the whole picture. In the third case the height grows to 8000, which
    // would put the top at 9000 - 3500 = 5500 and the bottom at 13500, so the square moves up to
    // 2000 and ends at 10000. A difference of one unit, as in the last case, is left alone.
    const Case cases[] = {
        {0, 0, -1, -1, {0, 0, 10000, 10000}},
        {2500, 2500, 5000, 2000, {2500, 1000, 5000, 5000}},
        {0, 9000, 8000, 1000, {0, 2000, 8000, 8000}},
        {100, 100, 5000, 5001, {100, 100, 5000, 5001}},
    };
    for (const Case& c : cases) {
        const ZoomArea got = SquareZoom(c.x, c.y, c.w, c.h);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
    }
}

TEST_F(SessionTest, RenderWindowInputReachesTheParentInItsCoordinates) {
    ASSERT_TRUE(Feed());
    HWND render = session->GetRenderWindow();
    ASSERT_NE(render, nullptr);
    ParentLog().clear();
    SendMessageW(render, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 20));
    ASSERT_EQ(ParentLog().size(), 1u);
    ASSERT_EQ(ParentLog()[0].message, static_cast<UINT>(WM_NOTIFY));
    const VideoNotifyInfo* info = &ParentLog()[0].notify;
    EXPECT_EQ(info->hdr.hwndFrom, render);
    EXPECT_EQ(info->hdr.idFrom, reinterpret_cast<UINT_PTR>(Library()));
    EXPECT_EQ(info->value1, 10);
    EXPECT_EQ(info->value2, 20);
    bool handled = false;
    // The copy is needed because info points into the vector that the next line clears.
    VideoNotifyInfo copy = *info;
    ParentLog().clear();
    // The notification becomes a mouse message for the parent, shifted by the session's corner:
    // (10, 20) plus (100, 50) gives (110, 70).
    ASSERT_TRUE(manage->HandleNotify(Library(), &copy, &handled));
    EXPECT_TRUE(handled);
    ASSERT_EQ(ParentLog().size(), 1u);
    EXPECT_EQ(ParentLog()[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(GET_X_LPARAM(ParentLog()[0].lParam), 110);
    EXPECT_EQ(GET_Y_LPARAM(ParentLog()[0].lParam), 70);
    copy.hdr.idFrom = 1;
    EXPECT_FALSE(manage->HandleNotify(Library(), &copy, &handled));
    EXPECT_FALSE(handled);
}

TEST_F(SessionTest, OverlayButtonsLayOutAndReportClicks) {
    // The strip holds three images side by side, so a button is 60 / 3 = 20 pixels wide and its
    // image numbers run from 0 to 2.
    QImage strip(60, 12, QImage::Format_RGB32);
    strip.fill(Qt::red);
    HBITMAP bitmap = zui::CreateBitmapFromImage(strip);
    ViewerMan::IVideoButtonHelper* helper = session->GetButtonHelper();
    EXPECT_EQ(helper->AddButton(0, 0, nullptr, 3, 2), 0);
    const int id = helper->AddButton(100, 10, bitmap, 3, 2);  // placement code 2: follows the right edge
    ASSERT_NE(id, 0);
    EXPECT_FALSE(helper->SetButtonImage(id, 3));
    EXPECT_TRUE(helper->SetButtonImage(id, 2));
    EXPECT_EQ(helper->GetButtonImage(id), 2);
    EXPECT_FALSE(helper->IsButtonEnabled(id));
    ASSERT_TRUE(Feed());
    HWND button = Library()->GetButtonHelper()->GetButtonWindow(id);
    ASSERT_NE(button, nullptr);
    RECT r{};
    GetWindowRect(button, &r);
    EXPECT_EQ(r.right - r.left, 20);
    // The button keeps its distance to the right edge. It stood 100 pixels from that edge in a
    // width of 200, so in a width of 400 its left side is at 300.
    ASSERT_TRUE(session->SetRect(100, 50, 500, 250));  // 200 -> 400 wide
    POINT origin{0, 0};
    ClientToScreen(button, &origin);
    ScreenToClient(session->GetRenderWindow(), &origin);
    EXPECT_EQ(origin.x, 300);
    // The button covers its own part of the window, and only that.
    const QImage shown = viewertest::Grab(session->GetRenderWindow());
    EXPECT_EQ(shown.pixelColor(origin.x + 10, origin.y + 6), QColor(Qt::red));
    EXPECT_NE(shown.pixelColor(origin.x - 5, origin.y + 6), QColor(Qt::red));
    EXPECT_NE(shown.pixelColor(origin.x + 10, origin.y + 20), QColor(Qt::red));

    struct ClickSink : ViewerMan::IVideoSessionSink {
        std::vector<int> clicks;
        void OnVideoClick(ViewerMan::IVideoSession*, int buttonId) override { clicks.push_back(buttonId); }
    } sink;
    session->Register(&sink);
    EXPECT_EQ(SendMessageW(button, WM_LBUTTONDOWN, 0, 0), 1);
    EXPECT_EQ(sink.clicks, std::vector<int>{id});
    // The click message carries the library session and the button id. If either is unknown the
    // answer is 0 and the sink is not called, so it still holds just the one real click.
    HWND hidden = static_cast<ViewerMan::CVideoButtonHelper*>(helper)->Window();
    EXPECT_EQ(SendMessageW(hidden, ViewerMan::CVideoButtonHelper::kClickMessage,
                           reinterpret_cast<WPARAM>(Library()), id + 100),
              0);
    EXPECT_EQ(SendMessageW(hidden, ViewerMan::CVideoButtonHelper::kClickMessage, 1, id), 0);
    EXPECT_EQ(sink.clicks.size(), 1u);
    EXPECT_TRUE(helper->RemoveButton(id));
    EXPECT_FALSE(helper->RemoveButton(id));
    DeleteObject(bitmap);
}

// Buttons given before the first frame keep their place against the edge they follow when the
// session moves before its window exists: a camera opened in one layout and moved by the next.
TEST_F(SessionTest, ButtonsGivenBeforeTheWindowFollowAMoveMadeBeforeIt) {
    QImage strip(60, 12, QImage::Format_RGB32);
    strip.fill(Qt::red);
    HBITMAP bitmap = zui::CreateBitmapFromImage(strip);
    ViewerMan::IVideoButtonHelper* helper = session->GetButtonHelper();
    const int right = helper->AddButton(180, 0, bitmap, 3, 2);   // 200 wide: its last 20 pixels
    const int bottom = helper->AddButton(0, 188, bitmap, 3, 3);  // 200 high: its last 12 lines
    ASSERT_NE(right, 0);
    ASSERT_NE(bottom, 0);
    // Halving the session before its window exists must still move the buttons with their edges:
    // left 180 becomes 80 and top 188 becomes 88, while the other coordinate stays 0.
    ASSERT_TRUE(session->SetRect(100, 50, 200, 150));  // 100 x 100, still without a window
    ASSERT_TRUE(Feed());
    HWND render = session->GetRenderWindow();
    ASSERT_NE(render, nullptr);
    RECT client{};
    GetClientRect(render, &client);
    ASSERT_EQ(client.right, 100);
    ASSERT_EQ(client.bottom, 100);
    const auto place = [&](int id) {
        HWND button = Library()->GetButtonHelper()->GetButtonWindow(id);
        RECT r{};
        GetWindowRect(button, &r);
        // GetWindowRect gives screen coordinates. Mapping from a null window treats the rectangle
        // as two screen points and makes them relative to the render window.
        MapWindowPoints(nullptr, render, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT r = place(right);
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.top, 0);
    const RECT b = place(bottom);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 88);
    EXPECT_EQ(b.bottom, 100);
    DeleteObject(bitmap);
}

TEST_F(SessionTest, FullScreenAndBackRestoresTheParent) {
    EXPECT_FALSE(session->ToggleFullScreen());  // no window before the first frame
    ASSERT_TRUE(Feed());
    HWND window = session->GetVideoWindow();
    ASSERT_EQ(GetParent(window), parent);
    ASSERT_TRUE(session->ShowFullScreen(RECT{0, 0, 640, 480}));
    EXPECT_TRUE(session->IsFullScreen());
    EXPECT_EQ(GetParent(window), nullptr);
    ASSERT_TRUE(session->ShowFullScreen(RECT{10, 10, 330, 250}));  // restores first, then covers
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 320);
    // Toggling while in full screen leaves it. The width of 200 shows that the second
    // ShowFullScreen did not replace the remembered place with a full screen one.
    ASSERT_TRUE(session->ToggleFullScreen());
    EXPECT_FALSE(session->IsFullScreen());
    EXPECT_EQ(GetParent(window), parent);
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 200);
}

TEST_F(SessionTest, SnapshotsGoThroughTheViewControlSizedByTheirWindow) {
    ASSERT_TRUE(Feed());
    // A folder of its own: another run of this binary may save its snapshot at the same time.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::wstring path = folder.filePath("snapshot.png").toStdWString();
    const std::string narrow = NarrowText(path);
    ASSERT_TRUE(session->QuickSnapshot(path.c_str()));
    // A quick snapshot keeps the picture's own 10 by 10 size, while a snapshot given a window
    // takes that window's size, here 400 by 300.
    EXPECT_EQ(Calls().back(), "SaveSnapshot " + narrow + " 1");
    EXPECT_EQ(QImage(QString::fromStdWString(path)).size(), QSize(10, 10));
    ASSERT_TRUE(session->SaveSnapshot(path.c_str(), parent));
    // Searching with rfind at position 0 can match only at the start, so this is a prefix test
    // that ignores later arguments.
    EXPECT_EQ(Calls().back().rfind("SaveSnapshotSized " + narrow + " 1 400 300 ", 0), 0u) << Calls().back();
    EXPECT_EQ(QImage(QString::fromStdWString(path)).size(), QSize(400, 300));
    EXPECT_FALSE(session->QuickSnapshot(L""));
}

TEST_F(SessionTest, FacadeChecksArgumentsAndRemembersSettings) {
    EXPECT_FALSE(session->SetRect(10, 10, 5, 20));
    EXPECT_TRUE(session->SetZoomRect(0, 0, 10000, 10000));
    EXPECT_FALSE(session->SetRenderMode(4));
    EXPECT_TRUE(session->SetRenderMode(3));
    EXPECT_EQ(session->GetRenderMode(), 3);
    EXPECT_FALSE(session->SaveSnapshot(nullptr, nullptr));
    EXPECT_FALSE(session->QuickSnapshot(L"/tmp/none.png"));  // not started
    EXPECT_EQ(manage->CreateSessionNoDS(reinterpret_cast<HWND>(0x1234), 0, 0, 10, 10), nullptr);
    // The pointer really leads to the factory, so the manager must refuse it without using it as a
    // session. Likewise the manager below lives on the stack and must not be deleted by the
    // release function.
    EXPECT_FALSE(manage->ReleaseSession(reinterpret_cast<ViewerMan::IVideoSession*>(&factory)));
    ViewerMan::CVideoManage foreign;
    EXPECT_FALSE(ViewerMan::ReleaseVideoManage(&foreign));
    // When the render target cannot be made, the start fails and the first frame has to report it.
    factory.failRenderTarget = true;
    EXPECT_FALSE(Feed());
}

}  // namespace
