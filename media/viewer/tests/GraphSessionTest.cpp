#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "media/viewer/VideoManage.h"
#include "media/viewer/component/NullComponent.h"
#include "media/viewer/component/PicturePaint.h"
#include "media/viewer/graph/FilterGraph.h"
#include "media/viewer/graph/GraphHooks.h"
#include "media/viewer/graph/RunningObjectTable.h"
#include "media/viewer/graph/VideoRenderer.h"
#include "media/viewer/tests/ViewerTestUtil.h"
#include "platform/trace.h"
#include "platform/ui/gdi.h"

namespace {

using viewertest::ParentLog;
using viewertest::PumpUntil;

// The paint events of a window's widget: how many, and what they painted.
struct PaintWatch : QObject {
    int paints = 0;
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

class GraphSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetVideoGraphHooks() = VideoGraphHooks{};
        SetVideoComponentFactory(&factory);
        zplat::SetTraceCapture([this](const std::wstring& text) {
            std::lock_guard<std::mutex> guard(traceLock);
            traces.push_back(text);
        });
        parent = viewertest::MakeParent(400, 300);
        manage = ViewerMan::CreateVideoManage();
        session = manage->CreateSession(parent, 100, 50, 300, 250);
        ASSERT_NE(session, nullptr);
    }
    void TearDown() override {
        EXPECT_TRUE(ViewerMan::ReleaseVideoManage(manage));
        DestroyWindow(parent);
        SetVideoComponentFactory(nullptr);
        zplat::SetTraceCapture(nullptr);
        GetVideoGraphHooks() = VideoGraphHooks{};
        EXPECT_TRUE(CRunningObjectTable::Instance().Names().empty());
    }
    ::IVideoSession* Library() { return static_cast<ViewerMan::CVideoSession*>(session)->Library(); }
    bool Feed(uint16_t sequence = 1, int width = 352) {
        return session->InputVideoData(frame, sizeof frame, sequence, 0, width, 288, 2);
    }
    // The running graph's basic video, found by its table entry.
    VideoGraph::IBasicVideo* BasicVideo() {
        const std::vector<std::wstring> names = CRunningObjectTable::Instance().Names();
        if (names.size() != 1)
            return nullptr;
        IVideoUnknown* graph = CRunningObjectTable::Instance().Find(names[0]);
        VideoGraph::IBasicVideo* video =
            QueryVideoInterface<VideoGraph::IBasicVideo>(graph, VideoInterface::kBasicVideo);
        graph->Release();
        video->Release();  // the graph lives on in the session
        return video;
    }
    std::vector<std::wstring> Traces() {
        std::lock_guard<std::mutex> guard(traceLock);
        return traces;
    }

    CNullVideoComponentFactory factory;
    HWND parent = nullptr;
    ViewerMan::IVideoManage* manage = nullptr;
    ViewerMan::IVideoSession* session = nullptr;
    uint8_t frame[64] = {};
    std::mutex traceLock;
    std::vector<std::wstring> traces;
};

TEST_F(GraphSessionTest, RenderModesChooseTheirRendererAndFallBackToTheDefault) {
    struct Case {
        int mode;
        bool vmr9;
        const wchar_t* trace;
    };
    for (Case c : {Case{1, true, L"Sample:VMR\n"}, Case{2, true, L"Sample:VMR7\n"},
                   Case{3, true, L"Sample:VMR9\n"}, Case{3, false, L"Sample:VMR\n"}}) {
        GetVideoGraphHooks().vmr9Available = c.vmr9;
        ASSERT_TRUE(session->SetRenderMode(c.mode));
        {
            std::lock_guard<std::mutex> guard(traceLock);
            traces.clear();
        }
        ASSERT_TRUE(Feed(1, 352 + 16 * c.mode + (c.vmr9 ? 0 : 8))) << c.mode;  // a new size reopens
        const std::vector<std::wstring> seen = Traces();
        EXPECT_NE(std::find(seen.begin(), seen.end(), c.trace), seen.end()) << c.mode;
        EXPECT_EQ(Library()->GetVideoMode(), c.mode);
    }
    EXPECT_EQ(Library()->SetVideoMode(5), 0);
    EXPECT_EQ(Library()->GetVideoMode(), 3);
}

// Pictures decoded in a burst, faster than the window gets round to painting, are each painted.
TEST_F(GraphSessionTest, PicturesDeliveredInABurstAreEachPainted) {
    ASSERT_TRUE(Feed());
    HWND render = Library()->GetRenderWindow();
    ASSERT_NE(render, nullptr);
    PaintWatch watch;
    CWnd::FromHandle(render)->GetWidget()->installEventFilter(&watch);
    ASSERT_TRUE(PumpUntil([&] { return watch.paints > 0; }));
    watch.paints = 0;
    // The null decoder delivers each picture as its frame is pushed.
    for (uint16_t sequence = 2; sequence <= 3; ++sequence)
        ASSERT_TRUE(Feed(sequence));
    EXPECT_TRUE(PumpUntil([&] { return watch.paints >= 2; }, 2000)) << watch.paints;
    CWnd::FromHandle(render)->GetWidget()->removeEventFilter(&watch);
}

TEST_F(GraphSessionTest, NewSessionAnswersItsModeAndCallsTheFiltersInOrder) {
    ::IVideoSession* fresh = CreateVideoSessionDS();
    EXPECT_EQ(fresh->SetVideoMode(3), 1);
    ReleaseVideoSession(fresh);
    session->SetBCHS(10, 20, 30, 40);
    ASSERT_TRUE(Feed());
    const std::vector<std::string> expected = {
        "Create source",        "SetCodec 1",          "SetPictureSize 352 288",
        "Create decoder",       "SetFormat 1 352 288", "SetBCHS 10 20 30 40",
        "SetMirror 0",          "SetFlip 0",           "SetDecodeFlags 0",
        "SetWindowSize 200 200"};
    const auto& calls = factory.log->calls;
    ASSERT_GE(calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(calls[i], expected[i]) << i;
}

TEST_F(GraphSessionTest, ScaleMultipliesWithinLimitsAndLayoutResetsIt) {
    ASSERT_TRUE(Feed());
    VideoGraph::IBasicVideo* video = BasicVideo();
    ASSERT_NE(video, nullptr);
    auto width = [&] { return video->GetDestinationPosition().right - video->GetDestinationPosition().left; };
    EXPECT_EQ(width(), 200);
    ASSERT_TRUE(Library()->SetScale(2, 2));
    ASSERT_TRUE(Library()->SetScale(2, 2));
    EXPECT_EQ(width(), 800);
    EXPECT_EQ(video->GetDestinationPosition().left, -300);
    ASSERT_TRUE(Library()->SetScale(1000, 1000));
    EXPECT_EQ(width(), 4000);
    ASSERT_TRUE(session->SetRect(100, 50, 300, 250));
    EXPECT_EQ(width(), 200);
    ASSERT_TRUE(Library()->SetScale(1.02, 1.02));  // within 10 pixels of the window: unchanged
    EXPECT_EQ(width(), 200);
}

TEST_F(GraphSessionTest, RendererPaintsTheZoomedPictureAndReportsInput) {
    ASSERT_TRUE(Feed());
    HWND render = session->GetRenderWindow();
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(GetParent(render), session->GetVideoWindow());
    ASSERT_TRUE(Feed(2));
    const QImage grid = NullVideoGrid();
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 16 && std::abs(a.green() - b.green()) <= 16 &&
               std::abs(a.blue() - b.blue()) <= 16;
    };
    QImage whole;
    ASSERT_TRUE(PumpUntil([&] {
        whole = viewertest::Grab(render);
        return near(whole.pixelColor(10, 10), grid.pixelColor(0, 0));
    }));
    // The zoom is set in picture pixels of the stated 352 x 288 size; the grid is 10 x 10.
    VideoGraph::IBasicVideo* video = BasicVideo();
    ASSERT_TRUE(session->SetZoomRect(2500, 2500, 7500, 4500));
    const RECT source = video->GetSourcePosition();
    EXPECT_EQ(source.left, 88);
    EXPECT_EQ(source.top, 28);
    EXPECT_EQ(source.right - source.left, 176);
    EXPECT_EQ(source.bottom - source.top, 144);

    ParentLog().clear();
    SendMessageW(render, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 20));
    ASSERT_EQ(ParentLog().size(), 1u);
    EXPECT_EQ(ParentLog()[0].notify.hdr.hwndFrom, render);
    bool handled = false;
    VideoNotifyInfo info = ParentLog()[0].notify;
    ParentLog().clear();
    ASSERT_TRUE(manage->HandleNotify(Library(), &info, &handled));
    ASSERT_EQ(ParentLog().size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(ParentLog()[0].lParam), 110);
    EXPECT_EQ(GET_Y_LPARAM(ParentLog()[0].lParam), 70);
}

TEST_F(GraphSessionTest, TwoSessionsRegisterTwoGraphsByAddress) {
    ViewerMan::IVideoSession* second = manage->CreateSession(parent, 0, 0, 50, 50);
    ASSERT_TRUE(Feed());
    ASSERT_TRUE(second->InputVideoData(frame, sizeof frame, 1, 0, 352, 288, 2));
    const std::vector<std::wstring> names = CRunningObjectTable::Instance().Names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(names[0].rfind(L"!FilterGraph ", 0), 0u);
    EXPECT_EQ(names[0].substr(names[0].size() - 13), names[1].substr(names[1].size() - 13));  // same pid
    EXPECT_TRUE(manage->ReleaseSession(second));
    EXPECT_EQ(CRunningObjectTable::Instance().Names().size(), 1u);
}

TEST_F(GraphSessionTest, EachFailedStartStepLeavesTheSessionStopped) {
    for (const char* step :
         {"CreateGraph", "RegisterGraph", "AddFilter:Zelk Video Source", "AddFilter:Zelk Video Decoder",
          "AddFilter:VMR", "Render", "BasicVideo", "VideoWindow", "MediaControl", "Run"}) {
        GetVideoGraphHooks().failing = {step};
        EXPECT_FALSE(Library()->GetSessionEX()->OpenDecoder(352, 288, 1)) << step;
        EXPECT_EQ(session->GetRenderWindow(), nullptr) << step;
        EXPECT_TRUE(CRunningObjectTable::Instance().Names().empty()) << step;
    }
    GetVideoGraphHooks().failing.clear();
    EXPECT_TRUE(Library()->GetSessionEX()->OpenDecoder(352, 288, 1));
}

// The renderer's scaled picture: opaque, the decoder's own pixels when shown at their size, and
// the same smooth picture as one drawing of the whole (it is drawn in bands).
TEST(PicturePaintTest, OpaqueSharedWhenUnscaledAndOneSmoothPictureWhenScaled) {
    QImage picture(352, 288, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 255, (y * 3) & 255, (x * y) & 255));
    }
    const QImage same = ScaledPart(picture, RECT{0, 0, 352, 288}, 352, 288);
    EXPECT_EQ(same.format(), QImage::Format_RGB32);
    EXPECT_EQ(same.constBits(), picture.constBits());
    struct Case {
        RECT source;
        int width, height;
    };
    for (const Case& c : {Case{{0, 0, 352, 288}, 250, 204}, Case{{0, 0, 352, 288}, 125, 102},
                          Case{{88, 28, 264, 172}, 300, 250}, Case{{0, 0, 352, 288}, 704, 576}}) {
        const QImage scaled = ScaledPart(picture, c.source, c.width, c.height);
        QImage whole(c.width, c.height, QImage::Format_RGB32);
        {
            QPainter painter(&whole);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(whole.rect(), picture.convertToFormat(QImage::Format_RGB32),
                              QRect(c.source.left, c.source.top, c.source.right - c.source.left,
                                    c.source.bottom - c.source.top));
        }
        EXPECT_EQ(scaled.format(), QImage::Format_RGB32) << c.width;
        EXPECT_TRUE(scaled == whole) << c.width << " x " << c.height;
    }
}

// Pictures are drawn on the painting thread alone: the paint engine would hand a larger area in
// pieces to its worker threads, whose wake-ups with every picture cost more than the drawing. Each
// draw, copied or scaled, into a window clipped around a child window, must end while every worker
// is held, and draw what one drawing of the whole draws.
TEST(PicturePaintTest, DrawsWithoutThePaintEnginesWorkerThreads) {
    QImage picture(352, 288, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 255, (y * 3) & 255, (x * y) & 255));
    }
    // Two rectangles side by side on the lines through the child.
    const QRegion around = QRegion(0, 0, 800, 600) - QRegion(100, 50, 20, 20);
    struct Case {
        QRect to, from;
    };
    const std::vector<Case> cases = {{{0, 0, 246, 144}, {50, 40, 246, 144}},
                                     {{0, 0, 246, 144}, {0, 0, 352, 288}},
                                     {{0, 0, 704, 576}, {0, 0, 352, 288}}};
    std::vector<QImage> expected;
    for (const Case& c : cases) {
        QImage whole(800, 600, QImage::Format_RGB32);
        whole.fill(Qt::black);
        QPainter painter(&whole);
        painter.setClipRegion(around);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, c.to.size() != c.from.size());
        painter.drawImage(c.to, picture, c.from);
        expected.push_back(whole);
    }
    // Every worker busy: work handed to them waits until they are let go.
    QThreadPool* workers = QThreadPool::globalInstance();
    const int workerCount = workers->maxThreadCount();
    workers->setMaxThreadCount(1);
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false;
    bool release = false;
    bool drawn = false;
    workers->start([&] {
        std::unique_lock<std::mutex> guard(lock);
        holding = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return holding; }));
    }
    std::vector<QImage> painted;
    std::thread drawer([&] {
        for (const Case& c : cases) {
            QImage window(800, 600, QImage::Format_RGB32);
            window.fill(Qt::black);
            {
                QPainter painter(&window);
                painter.setClipRegion(around);
                CDC dc;
                dc.AttachPainter(&painter, nullptr);
                DrawImagePart(dc, RECT{c.to.left(), c.to.top(), c.to.right() + 1, c.to.bottom() + 1}, picture,
                              RECT{c.from.left(), c.from.top(), c.from.right() + 1, c.from.bottom() + 1});
            }
            painted.push_back(window);
        }
        std::lock_guard<std::mutex> guard(lock);
        drawn = true;
        changed.notify_all();
    });
    bool drawnWhileHeld = false;
    {
        std::unique_lock<std::mutex> guard(lock);
        drawnWhileHeld = changed.wait_for(guard, std::chrono::seconds(10), [&] { return drawn; });
        release = true;
        changed.notify_all();
    }
    drawer.join();
    workers->waitForDone();
    workers->setMaxThreadCount(workerCount);
    EXPECT_TRUE(drawnWhileHeld);
    ASSERT_EQ(painted.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(painted[i] == expected[i]) << cases[i].to.width() << " from " << cases[i].from.width();
}

// The renderer asks for a whole picture at the size it is drawn at, smaller or larger, so that the
// decoder's scaling is the only one and painting copies it; a part of it (the zoom) at the decoded
// size, to be cut and scaled as it is delivered.
TEST(VideoRendererTest, AsksForAWholePictureAtTheSizeItIsDrawnAt) {
    HWND parent = viewertest::MakeParent(800, 600);
    const QSize decoded(352, 288);
    struct Case {
        RECT window;
        RECT source;
        QSize wanted;
    };
    for (const Case& c : {Case{{0, 0, 246, 144}, {}, QSize(246, 144)},
                          Case{{10, 20, 714, 596}, {}, QSize(704, 576)},
                          Case{{0, 0, 246, 144}, {88, 28, 264, 172}, decoded}}) {
        CVideoRenderer* renderer = CreateVideoRenderer(RendererKind::kDefault);
        ASSERT_NE(renderer, nullptr);
        ASSERT_TRUE(renderer->SetOwner(parent));
        ASSERT_TRUE(renderer->SetWindowPosition(c.window));
        renderer->SetSource(c.source);
        EXPECT_EQ(renderer->PictureSize(decoded), decoded);  // not running: nothing is drawn
        renderer->SetRunning(true);
        EXPECT_EQ(renderer->PictureSize(decoded), c.wanted) << c.window.right << " x " << c.window.bottom;
        renderer->Release();
    }
    DestroyWindow(parent);
}

// A window painted around a shown child window (an overlay button): the picture goes everywhere
// but under the child, in its place, and only where the window's painter is clipped to (the part
// its paint covers). Pictures taller than the bands they are drawn in, copied and stretched.
TEST(PicturePaintTest, PicturePaintedAroundAChildWindowKeepsItsPlace) {
    QImage picture(120, 150, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 2, y, 200));
    }
    const QImage shown = ScaledPart(picture, RECT{0, 0, 120, 150}, 120, 150);
    const QRgb background = qRgb(1, 2, 3);
    // The window at (50, 30) of its top-level, its child at (40, 20)..(70, 50) of the window.
    const QPoint window(50, 30);
    const QRegion around =
        QRegion(QRect(window, QSize(120, 150))) - QRegion(QRect(window + QPoint(40, 20), QSize(30, 30)));
    const struct {
        QRegion clip;  // in the window's coordinates; empty: none
        QSize drawn;
    } cases[] = {{QRegion(), QSize(120, 150)},
                 {QRegion(0, 0, 120, 150) - QRegion(0, 100, 60, 20), QSize(120, 150)},
                 {QRegion(0, 0, 120, 150) - QRegion(0, 100, 60, 20), QSize(120, 75)}};
    for (const auto& c : cases) {
        QImage target(300, 250, QImage::Format_RGB32);
        target.fill(background);
        {
            QPainter painter(&target);
            painter.paintEngine()->setSystemClip(around);
            painter.translate(window);
            if (!c.clip.isEmpty())
                painter.setClipRegion(c.clip);
            CDC dc;
            dc.AttachPainter(&painter, nullptr);
            ASSERT_TRUE(DrawImagePart(dc, RECT{0, 0, c.drawn.width(), c.drawn.height()}, shown,
                                      RECT{0, 0, 120, 150}));
        }
        QImage expected(target.size(), QImage::Format_RGB32);
        expected.fill(background);
        {
            QPainter painter(&expected);
            painter.setClipRegion(around &
                                  (c.clip.isEmpty() ? QRegion(target.rect()) : c.clip.translated(window)));
            painter.setRenderHint(QPainter::SmoothPixmapTransform, c.drawn != picture.size());
            painter.drawImage(QRect(window, c.drawn), shown);
        }
        EXPECT_TRUE(target == expected) << c.drawn.height() << " " << c.clip.rectCount();
    }
}

// A picture's window is repainted around the child windows shown at that moment: one hidden or
// moved since the last picture leaves no hole where it was.
TEST(PicturePaintTest, RepaintsAroundTheChildWindowsShownNow) {
    HWND window = viewertest::MakeParent(100, 80);
    HWND child = zui::CreateProcWindow(0, &DefWindowProcW, L"button", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20,
                                       window, 0, nullptr);
    ASSERT_NE(child, nullptr);
    PaintWatch filter;
    QWidget* widget = CWnd::FromHandle(window)->GetWidget();
    widget->installEventFilter(&filter);
    CAroundChildren around;
    // Each step: what the child does, then where it covers; the picture's paint must leave it out.
    const struct {
        int show;
        QRect at;
    } steps[] = {
        {SW_SHOW, {10, 10, 20, 20}}, {SW_HIDE, {}}, {SW_SHOW, {50, 40, 20, 20}}, {SW_SHOW, {50, 40, 20, 20}}};
    for (const auto& step : steps) {
        ShowWindow(child, step.show);
        if (!step.at.isEmpty())
            MoveWindow(child, step.at.x(), step.at.y(), step.at.width(), step.at.height(), FALSE);
        viewertest::PumpUntil([] { return false; }, 50);
        filter.painted = QRegion();
        around.Invalidate(window);
        ASSERT_TRUE(viewertest::PumpUntil([&] { return !filter.painted.isEmpty(); }));
        EXPECT_EQ(filter.painted, QRegion(0, 0, 100, 80) - QRegion(step.at)) << step.at.x();
    }
    widget->removeEventFilter(&filter);
    DestroyWindow(window);
}

}  // namespace
