// What the tests and optivra-shot count as a window showing video: a decoded picture over most of
// it, not a background with a state text or buttons on it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <functional>

#include "app/dialogs/testing/VideoPicture.h"

namespace {

// A frame of moving video as the decoder gives it: colours ramp across and down, with grain.
void DrawVideo(QPainter& painter, const QRect& area) {
    QLinearGradient ramp(area.topLeft(), area.bottomRight());
    ramp.setColorAt(0, QColor(20, 60, 140));
    ramp.setColorAt(0.5, QColor(200, 180, 40));
    ramp.setColorAt(1, QColor(40, 160, 90));
    painter.fillRect(area, ramp);
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            painter.fillRect(x, y, 1, 1, QColor((x * 7 + y * 13) % 256, (x * 3) % 256, (y * 5) % 256));
}

void DrawState(QPainter& painter, const QRect& area) {
    QFont font;
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignCenter, "Disconnected");
}

TEST(VideoPicture, OnlyDecodedVideoOverMostOfTheWindowIsAPicture) {
    const QRect window(0, 0, 352, 288);
    const struct {
        const char* name;
        std::function<void(QPainter&)> paint;
        bool picture;
    } cases[] = {
        {"background", [](QPainter&) {}, false},
        {"state text", [&](QPainter& p) { DrawState(p, window); }, false},
        {"buttons and state",
         [&](QPainter& p) {
             for (int i = 0; i < 6; ++i)
                 p.fillRect(8 + i * 24, 8, 18, 18, QColor::fromHsv(i * 60, 200, 230));
             DrawState(p, window);
         },
         false},
        {"video", [&](QPainter& p) { DrawVideo(p, window); }, true},
        {"video with caption and state",
         [&](QPainter& p) {
             DrawVideo(p, window);
             DrawState(p, window);
         },
         true},
        {"video in the top quarter", [&](QPainter& p) { DrawVideo(p, QRect(0, 0, 352, 72)); }, false},
    };
    for (const auto& c : cases) {
        QImage image(window.size(), QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        QPainter painter(&image);
        c.paint(painter);
        painter.end();
        EXPECT_EQ(IsDecodedPicture(image), c.picture) << c.name;
    }
    EXPECT_FALSE(IsDecodedPicture(QImage()));
}

// A widget counts only while its top-level window is mapped and exposed and it is not clipped
// away: a grab would draw it all the same.
TEST(VideoPicture, OnlyAWidgetOnItsDisplayCounts) {
    QWidget top;
    top.resize(400, 300);
    QWidget video(&top);
    video.setGeometry(10, 10, 200, 150);
    EXPECT_FALSE(IsOnDisplay(&video)) << "never shown";
    top.show();
    QElapsedTimer waited;
    waited.start();
    while (!(top.windowHandle() != nullptr && top.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(IsOnDisplay(&video)) << "shown";
    QWidget picture(&video);  // the decoded picture painted over all of it
    picture.setGeometry(video.rect());
    picture.setAutoFillBackground(true);
    picture.show();
    EXPECT_TRUE(IsOnDisplay(&video)) << "under its own picture";
    const struct {
        const char* name;
        std::function<void()> change, undo;
    } cases[] = {
        {"hidden itself", [&] { video.hide(); }, [&] { video.show(); }},
        {"clipped away by its parent", [&] { video.move(500, 400); }, [&] { video.move(10, 10); }},
        {"its top-level window hidden", [&] { top.hide(); }, [&] { top.show(); }},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_FALSE(IsOnDisplay(&video)) << c.name;
        c.undo();
    }
    EXPECT_FALSE(IsOnDisplay(nullptr));
}

}  // namespace
