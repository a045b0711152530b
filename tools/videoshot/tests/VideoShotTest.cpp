// videoshot against the simulated server, both in this process on loopback, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <memory>
#include <string>

#include "network/NetworkInterface.h"
#include "tools/simserver/SimServer.h"
#include "tools/videoshot/VideoShot.h"

namespace {

// The rewind goes back to the start of what was written and is also what C requires between
// writing and reading the same stream.
std::string ReadAll(FILE* f) {
    std::string text;
    rewind(f);
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    return text;
}

// The application and the simulated server are made once and shared by the suite's tests, while
// networking is started and ended around each test.
class VideoShotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Has to happen before QApplication is constructed, which picks its platform then; a value
        // already set in the environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because QApplication keeps referring to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "videoshot_tests";
        static char* argv[] = {name, nullptr};
        s_app = new QApplication(argc, argv);
        SimServer::SimOptions options;
        options.cameras = 2;  // camera 1 MPEG-4, camera 2 (the last) H.264
        s_server = new SimServer::CSimServer(options);
        std::string error;
        ASSERT_TRUE(s_server->Start(error)) << error;
    }
    static void TearDownTestSuite() {
        delete s_server;
        delete s_app;
    }
    void SetUp() override { NetworkInit(); }
    void TearDown() override { NetworkFini(); }

    static SimServer::CSimServer* s_server;
    static QApplication* s_app;
};

SimServer::CSimServer* VideoShotTest::s_server = nullptr;
QApplication* VideoShotTest::s_app = nullptr;

// The weights add up to 1, so a grey of 128 gives 128 and the result stays within 0 to 255.
double Luma(QRgb p) {
    return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
}

// The simulated cameras' picture: a luma ramp rising left to right (and downwards) and a vertical
// 16-pixel bright bar, below the frame clock.
void ExpectTestPicture(const QImage& image) {
    ASSERT_FALSE(image.isNull());
    const int top = 40;  // below the clock
    int grey = 0;
    int rises = 0;
    int falls = 0;
    int steps = 0;
    // Samples every eighth row and compares pixels four columns apart. At 352x288 that is 31 rows
    // of 87 pairs, 2697 steps.
    for (int y = top; y < image.height(); y += 8) {
        for (int x = 0; x + 4 < image.width(); x += 4) {
            grey += image.pixelColor(x, y) == QColor(128, 128, 128);
            ++steps;
            const double step = Luma(image.pixel(x + 4, y)) - Luma(image.pixel(x, y));
            rises += step > 0;
            // A drop of 2 or less is not counted, which leaves room for small coding errors.
            falls += step < -2;  // where the ramp wraps, and at the bar's edge
        }
    }
    // Of 2697 samples at most 269 may be the exact grey of an unpainted window.
    EXPECT_LT(grey * 10, steps) << "mostly background";
    // Flat where the colours clip; falling only where the ramp wraps and at the bar's right edge.
    EXPECT_GT(rises * 2, steps) << "no left-to-right ramp: " << rises << " of " << steps;
    EXPECT_LT(falls * 10, steps) << "no left-to-right ramp: " << falls << " falls in " << steps;
    int bright = 0;
    for (int x = 0; x < image.width(); ++x) {
        int lit = 0;
        for (int y = top; y < image.height(); ++y)
            lit += Luma(image.pixel(x, y)) >= 190;
        // A column is bright when nine tenths of its pixels below the clock reach 190: at height
        // 288 that is 224 of 248.
        bright += lit * 10 >= (image.height() - top) * 9;
    }
    // The bar may stand partly beyond the right edge.
    EXPECT_GE(bright, 1) << "no bright bar";
    // Four columns more than the bar's 16 are allowed, for edges blurred by coding or scaling.
    EXPECT_LE(bright, 20) << "bright columns: " << bright;
}

TEST_F(VideoShotTest, PaintsTheCamerasPictureThroughEachSession) {
    struct Case {
        const char* camera;
        const char* session;
    };
    // The two pairs cover both sessions and both codecs in two runs, not every combination.
    for (Case c : {Case{"1", "nods"}, Case{"2", "ds"}}) {
        // Named by this process: another run of this binary may write its picture at the same time.
        const std::string png =
            (QDir::tempPath() + "/videoshot-test-" + QString::number(QCoreApplication::applicationPid()) +
             "-" + c.session + ".png")
                .toStdString();
        // Kept in a variable, like png, because argv holds pointers into both strings while they
        // are parsed.
        const std::string port = std::to_string(s_server->Port());
        const char* argv[] = {"videoshot", "--host",    "127.0.0.1",  "--port",    port.c_str(),
                              "--user",    "admin",     "--password", "admin",     "--camera",
                              c.camera,    "--seconds", "2",          "--session", c.session,
                              "--size",    "352x288",   "--png",      png.c_str()};
        VideoShot::ShotOptions options;
        std::string error;
        ASSERT_TRUE(VideoShot::ParseArguments(static_cast<int>(std::size(argv)), argv, options, error))
            << error;
        FILE* out = tmpfile();
        FILE* err = tmpfile();
        const VideoShot::ShotResult result = VideoShot::Run(options, out, err);
        const std::string printed = ReadAll(out);
        // The error text is read only when the check fails, so this has to come before the files
        // are closed.
        EXPECT_EQ(result.status, 0) << ReadAll(err);
        fclose(out);
        fclose(err);
        EXPECT_NE(printed.find(std::string("summary frames=")), std::string::npos);
        EXPECT_NE(printed.find(std::string("session=") + c.session + "\n"), std::string::npos);
        EXPECT_GE(result.frames, 25u) << c.session;
        // At least two thirds of the frames have to be decoded: for 50 frames, 34 pictures.
        EXPECT_GE(result.pictures * 3, result.frames * 2) << c.session;
        // This is the size the stream's frames carried, not the window size given with --size.
        EXPECT_EQ(result.width, 352);
        EXPECT_EQ(result.height, 288);
        ExpectTestPicture(QImage(QString::fromStdString(png)));
        // A failed run keeps its picture for inspection. A failure in the first case also keeps
        // the second's, since HasFailure covers the whole test.
        if (!HasFailure())
            QFile::remove(QString::fromStdString(png));
    }
}

// Needs neither the fixture's application nor its server, as parsing opens no window and starts no
// client.
TEST(VideoShotArguments, BadCommandLinesAreRefused) {
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--session", "gdi"}, "--session takes nods or ds"},
        {{"--size", "10x10"}, "--size takes WxH"},
        {{"--size", "300"}, "--size takes WxH"},
        {{"--camera", "1"}, "--camera and --png are required"},
        {{"--png"}, "--png needs a value"},
    };
    for (const Case& c : cases) {
        // A complete msclient command line apart from the camera, so the added arguments decide
        // the error. The case with just "--camera 1" gets through msclient's parsing and fails at
        // the final check for --png; the others stop earlier.
        std::vector<const char*> argv = {"videoshot", "--host", "127.0.0.1",  "--port", "1",
                                         "--user",    "u",      "--password", "p"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        VideoShot::ShotOptions options;
        std::string error;
        EXPECT_FALSE(VideoShot::ParseArguments(static_cast<int>(argv.size()), argv.data(), options, error));
        // Compares the start of the message only: "--size takes WxH" also matches the longer text
        // that names the limits.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

}  // namespace
