#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <mutex>
#include <string>
#include <vector>

#include "media/viewer/component/FFmpegComponent.h"
#include "media/viewer/component/PicturePaint.h"
#include "media/viewer/tests/ViewerTestUtil.h"
#include "platform/trace.h"
#include "platform/ui/gdi.h"
#include "tools/simserver/SimMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

using viewertest::PumpUntil;

// A clip of the simulated cameras' moving pattern, encoded once per codec.
const SimServer::SimVideoClip& Clip(const std::string& codec) {
    static std::map<std::string, SimServer::SimVideoClip> clips;
    auto found = clips.find(codec);
    if (found == clips.end()) {
        SimServer::SimVideoClip clip;
        std::string error;
        EXPECT_TRUE(SimServer::EncodeClip(codec, 160, 120, 25, 12, 7, clip, error)) << error;
        found = clips.emplace(codec, std::move(clip)).first;
    }
    return found->second;
}

std::vector<uint8_t> BehindHeader(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> frame(10 + body.size(), 0);
    frame[0] = 10;
    const uint32_t seconds = 1700000000;
    std::memcpy(frame.data() + 2, &seconds, 4);
    std::copy(body.begin(), body.end(), frame.begin() + 10);
    return frame;
}

class FFmpegComponentTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (component != nullptr)
            component->Release();
    }
    IVideoRenderTarget* Make() {
        component = new CFFmpegVideoComponent();
        source = QueryVideoInterface<IVideoSourceControl>(component, VideoInterface::kSourceControl);
        view = QueryVideoInterface<IVideoViewControl>(component, VideoInterface::kViewControl);
        picture = QueryVideoInterface<IVideoPictureControl>(component, VideoInterface::kPictureControl);
        // The component holds one reference for the test; the interfaces share it.
        source->Release();
        view->Release();
        picture->Release();
        return component;
    }
    // The next picture, waited for on the component's own announcement.
    QImage NextPicture() {
        QImage image;
        PumpUntil([&] {
            HBITMAP bitmap = nullptr;
            if (component->GetPicture(&bitmap) != 0)
                return false;
            image = zui::BitmapImage(bitmap)->copy();
            DeleteObject(bitmap);
            return true;
        });
        return image;
    }
    // The picture of the clip's key frame alone, from a new component given `settings` before the
    // frame arrives (behind a media data header when `header`).
    QImage KeyFramePicture(const std::string& codec, bool header, const std::function<void()>& settings) {
        Make();
        settings();
        const auto& frame = Clip(codec).frames[0].data;
        const std::vector<uint8_t> key = header ? BehindHeader(frame) : frame;
        EXPECT_EQ(source->PushData(key.data(), static_cast<int>(key.size()), 1), 0);
        const QImage image = NextPicture();
        component->Release();
        component = nullptr;
        return image;
    }
    int PushAll(const std::string& codec, bool header) {
        int refused = 0;
        for (const auto& f : Clip(codec).frames) {
            const std::vector<uint8_t> data = header ? BehindHeader(f.data) : f.data;
            refused += source->PushData(data.data(), static_cast<int>(data.size()), f.key ? 1 : 0) != 0;
        }
        return refused;
    }

    IVideoRenderTarget* component = nullptr;
    IVideoSourceControl* source = nullptr;
    IVideoViewControl* view = nullptr;
    IVideoPictureControl* picture = nullptr;
};

double MeanLuma(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (image.width() * image.height());
}

TEST_F(FFmpegComponentTest, DecodesEachFamilyScaledToTheWindow) {
    struct Case {
        const char* codec;
        int index;
        bool header;
    };
    for (Case c : {Case{"mpeg4", 0, false}, Case{"h264", 2, true}, Case{"h264", 3, false}}) {
        Make();
        ASSERT_EQ(source->SetCodec(c.index), 0);
        view->SetWindowSize(80, 60);
        EXPECT_EQ(PushAll(c.codec, c.header), 0) << c.codec;
        const QImage image = NextPicture();
        ASSERT_FALSE(image.isNull()) << c.codec;
        EXPECT_EQ(image.size(), QSize(80, 60));
        // The pattern ramps from left to right: not a flat grey.
        EXPECT_NE(qGray(image.pixel(2, 40)), qGray(image.pixel(60, 40))) << c.codec;
        component->Release();
        component = nullptr;
    }
}

TEST_F(FFmpegComponentTest, AdjustsMirrorsAndAnnouncesToItsWindow) {
    Make();
    HWND window = viewertest::MakeParent(50, 50);
    component->SetWindow(window);
    PushAll("mpeg4", false);
    const QImage plain = NextPicture();
    ASSERT_FALSE(plain.isNull());
    picture->SetBCHS(127, 0, 0, 0);
    picture->SetMirror(1);
    PushAll("mpeg4", false);
    QImage adjusted;
    ASSERT_TRUE(PumpUntil([&] {
        adjusted = NextPicture();
        return !adjusted.isNull() && MeanLuma(adjusted) > MeanLuma(plain) + 20;
    }));
    component->SetWindow(nullptr);
    DestroyWindow(window);
}

TEST_F(FFmpegComponentTest, OverlayTextsAndHueChangeThePicture) {
    // The key frame alone, decoded plain and then with the settings made before it arrives.
    const QImage plain = KeyFramePicture("mpeg4", false, [] {});
    const QImage changed = KeyFramePicture("mpeg4", false, [this] {
        picture->SetBCHS(0, 0, 64, 0);
        picture->SetOverlayText(L"WWWWWWWW\nWWWWWWWW", 8);  // the bottom-right cell of the 3 x 3 grid
    });
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(changed.isNull());
    // The text: pixels that turned white in the bottom-right cell, none in the top-left one.
    auto turnedWhite = [&](int left, int top, int right, int bottom) {
        int white = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                white +=
                    changed.pixel(x, y) == qRgb(255, 255, 255) && plain.pixel(x, y) != qRgb(255, 255, 255);
        return white;
    };
    EXPECT_GT(turnedWhite(107, 80, 160, 120), 20);
    EXPECT_EQ(turnedWhite(0, 0, 53, 40), 0);
    // Hue turns the mean colour (its blue and red differences) by about a quarter turn.
    auto meanChroma = [](const QImage& image) {
        double u = 0, v = 0;
        for (int y = 40; y < 80; ++y) {
            for (int x = 0; x < 100; ++x) {
                const QRgb p = image.pixel(x, y);
                const double luma = 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
                u += qBlue(p) - luma;
                v += qRed(p) - luma;
            }
        }
        return std::atan2(v, u);
    };
    double turn = std::fabs(meanChroma(changed) - meanChroma(plain)) * 180 / M_PI;
    turn = std::min(turn, 360 - turn);
    EXPECT_GT(turn, 45);
    EXPECT_LT(turn, 135);
}

TEST_F(FFmpegComponentTest, TheTimeStampIsDrawnWholeAtTheBottomRight) {
    // The key frame behind a media data header, with its time hidden and shown.
    auto firstPicture = [this](int flags) {
        return KeyFramePicture("h264", true, [this, flags] {
            EXPECT_EQ(source->SetCodec(2), 0);
            view->SetDecodeFlags(flags);
        });
    };
    const QImage plain = firstPicture(1);
    const QImage stamped = firstPicture(0);
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(stamped.isNull());
    auto turnedWhite = [&](int left, int right) {
        int white = 0;
        for (int y = 80; y < 120; ++y)
            for (int x = left; x < right; ++x)
                white +=
                    stamped.pixel(x, y) == qRgb(255, 255, 255) && plain.pixel(x, y) != qRgb(255, 255, 255);
        return white;
    };
    // "2023-11-14 22:13:20" is wider than a third of the picture: it reaches into the middle cell.
    EXPECT_GT(turnedWhite(107, 160), 20);
    EXPECT_GT(turnedWhite(53, 107), 20);
}

TEST_F(FFmpegComponentTest, TextsShrinkToFitASmallWindowsPicture) {
    // At the usual text size this line is wider than the picture and would be cut at its left edge
    // (as the time stamp is in a grid of 64 windows).
    const QImage plain = KeyFramePicture("mpeg4", false, [this] { view->SetWindowSize(100, 60); });
    const QImage changed = KeyFramePicture("mpeg4", false, [this] {
        view->SetWindowSize(100, 60);
        picture->SetOverlayText(L"WWWWWWWWWWWW", 8);
    });
    ASSERT_EQ(plain.size(), QSize(100, 60));
    ASSERT_EQ(changed.size(), QSize(100, 60));
    // The text and its outline: what it changed. Small text is smoothed, so not pure white.
    QRect text;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            if (std::abs(qGray(changed.pixel(x, y)) - qGray(plain.pixel(x, y))) > 64)
                text |= QRect(x, y, 1, 1);
    ASSERT_FALSE(text.isEmpty());
    // Whole: a line cut to the picture runs up to the 4-pixel margin (one more for the outline),
    // where a line that fits ends short of it.
    EXPECT_GT(text.left(), 6);
    EXPECT_LE(text.right(), 96);
    EXPECT_GT(text.width(), 50);
}

// Stands for a renderer after a decoder filter: asks for pictures at its size (an empty one: at their
// own size) and keeps the first one delivered.
class FirstPictureInput final : public CVideoObject<IVideoFilter, IVideoPictureInput> {
public:
    explicit FirstPictureInput(QSize size) : m_size(size) {}
    bool QueryInterface(VideoInterface, void** out) override {
        if (out != nullptr)
            *out = nullptr;
        return false;
    }
    int OutputPinCount() override { return 0; }
    bool ConnectOutput(int, IVideoFilter*) override { return false; }
    void DisconnectOutput() override {}
    IVideoStreamInput* StreamInput() override { return nullptr; }
    IVideoPictureInput* PictureInput() override { return this; }
    QSize PictureSize(const QSize& decoded) override { return m_size.isEmpty() ? decoded : m_size; }
    void DeliverPicture(const QImage& picture, const QSize&) override {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_picture.isNull())
            m_picture = picture.copy();
        m_delivered.notify_all();
    }
    QImage Wait() {
        std::unique_lock<std::mutex> guard(m_lock);
        m_delivered.wait_for(guard, std::chrono::seconds(10), [this] { return !m_picture.isNull(); });
        return m_picture;
    }

private:
    QSize m_size;
    std::mutex m_lock;
    std::condition_variable m_delivered;
    QImage m_picture;
};

// The clip's key frame through a decoder filter whose renderer asks for pictures at `size`.
QImage FilteredKeyFrame(const QSize& size) {
    auto* input = new FirstPictureInput(size);
    auto* filter = new CFFmpegDecoderFilter();
    EXPECT_TRUE(filter->ConnectOutput(0, input));
    filter->SetFormat(0, 160, 120);
    const auto& key = Clip("mpeg4").frames[0].data;
    EXPECT_EQ(filter->Deliver(key.data(), static_cast<int>(key.size()), true), 0);
    const QImage picture = input->Wait();
    static_cast<IVideoFilter*>(filter)->Release();
    input->Release();
    return picture;
}

// A picture made at the size it is drawn at, larger or smaller, looks as the picture decoded at its
// own size and then scaled smoothly as the renderer draws it. The filters differ only at sharp
// edges (the decoder's interpolates the chroma planes and, shrinking, averages more pixels): close
// on average, few values more than an eighth of the range off, none by half of it. Half the size or
// less is halved first: exactly (80 x 60, 40 x 30), then scaled (150 x 59, 62 x 36).
TEST(DecoderFilter, PicturesComeAtTheDrawnSizeLookingAsScaledTwice) {
    const QImage own = FilteredKeyFrame(QSize());
    ASSERT_EQ(own.size(), QSize(160, 120));
    for (const QSize size : {QSize(995, 586), QSize(246, 144), QSize(122, 71), QSize(120, 70), QSize(80, 60),
                             QSize(150, 59), QSize(62, 36), QSize(40, 30)}) {
        const QImage once = FilteredKeyFrame(size);
        ASSERT_EQ(once.size(), size);
        const QImage twice = ScaledPart(own, RECT{0, 0, 160, 120}, size.width(), size.height());
        const double values = 3.0 * size.width() * size.height();
        double difference = 0;
        int far = 0;
        int worst = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = once.pixel(x, y);
                const QRgb b = twice.pixel(x, y);
                for (const int d : {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))}) {
                    difference += d;
                    far += d > 32;
                    worst = std::max(worst, d);
                }
            }
        }
        EXPECT_LT(difference / values, 5.0) << size.width();
        EXPECT_LT(far / values, 0.06) << size.width();
        EXPECT_LT(worst, 128) << size.width();
    }
}

// Holds the decode thread that announces a pipeline's picture inside that announcement until let
// go (at the latest after 10 s): meanwhile queues only fill. Made before the pipeline it holds.
struct HeldAnnouncement {
    std::function<void()> Ready() {
        return [this] {
            std::unique_lock<std::mutex> guard(lock);
            holding = true;
            changed.notify_all();
            changed.wait_for(guard, std::chrono::seconds(10), [this] { return release; });
        };
    }
    bool WaitHolding() {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [this] { return holding; });
    }
    void LetGo() {
        {
            std::lock_guard<std::mutex> guard(lock);
            release = true;
        }
        changed.notify_all();
    }
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false;
    bool release = false;
};

TEST(DecodePipeline, OverflowDropsUpToTheNextKeyFrame) {
    HeldAnnouncement held;
    CDecodePipeline pipeline(held.Ready());
    const auto& frames = Clip("mpeg4").frames;
    const auto& key = frames[0].data;
    const auto& delta = frames[1].data;
    ASSERT_EQ(pipeline.Push(delta.data(), static_cast<int>(delta.size()), false),
              1);  // waits for a key frame
    ASSERT_EQ(pipeline.Push(key.data(), static_cast<int>(key.size()), true), 0);
    ASSERT_TRUE(held.WaitHolding());
    for (size_t i = 0; i < CDecodePipeline::kQueueLimit; ++i)
        ASSERT_EQ(pipeline.Push(delta.data(), static_cast<int>(delta.size()), false), 0) << i;
    EXPECT_EQ(pipeline.Push(delta.data(), static_cast<int>(delta.size()), false), 1);  // full: dropped
    EXPECT_EQ(pipeline.Push(delta.data(), static_cast<int>(delta.size()), false), 1);
    EXPECT_EQ(pipeline.Push(key.data(), static_cast<int>(key.size()), true), 0);
    held.LetGo();
}

// A decode thread held up (here inside a picture's announcement) leaves another pipeline's frames
// waiting: once they pile up, another thread decodes them instead of that camera dropping frames
// until the first is free again.
TEST(DecodePipeline, FramesPilingUpBringAnotherDecodeThread) {
    HeldAnnouncement held;
    size_t announced = 0;
    CDecodePipeline holder(held.Ready());
    CDecodePipeline waiting([&] {
        std::lock_guard<std::mutex> guard(held.lock);
        ++announced;
        held.changed.notify_all();
    });
    const auto& frames = Clip("mpeg4").frames;
    ASSERT_EQ(holder.Push(frames[0].data.data(), static_cast<int>(frames[0].data.size()), true), 0);
    ASSERT_TRUE(held.WaitHolding());
    for (size_t i = 0; i < CDecodePipeline::kBehindFrames; ++i)
        ASSERT_EQ(waiting.Push(frames[i].data.data(), static_cast<int>(frames[i].data.size()), frames[i].key), 0);
    {
        std::unique_lock<std::mutex> guard(held.lock);
        EXPECT_TRUE(held.changed.wait_for(guard, std::chrono::seconds(10), [&] { return announced > 0; }));
    }
    held.LetGo();
}

// Pictures are made in the pipeline's own few pictures again once everyone has let go of them; one
// still held is never written over.
TEST(DecodePipeline, PicturesLetGoAreReusedAndHeldOnesStayIntact) {
    std::mutex lock;
    std::condition_variable changed;
    size_t ready = 0;
    CDecodePipeline pipeline([&] {
        std::lock_guard<std::mutex> guard(lock);
        ++ready;
        changed.notify_all();
    });
    const auto& frames = Clip("mpeg4").frames;
    std::set<const uchar*> pixels;
    QImage held;
    QImage heldCopy;
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& data = frames[i].data;
        ASSERT_EQ(pipeline.Push(data.data(), static_cast<int>(data.size()), frames[i].key), 0) << i;
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return ready > i; })) << i;
        guard.unlock();
        const QImage picture = pipeline.TakePicture();
        ASSERT_FALSE(picture.isNull()) << i;
        pixels.insert(picture.constBits());
        if (i == 1) {
            held = picture;
            heldCopy = picture.copy();
        }
    }
    EXPECT_LE(pixels.size(), 5u);
    EXPECT_TRUE(held == heldCopy);
    EXPECT_FALSE(held.constBits() == pipeline.LastPicture().constBits());
}

// Mirrored and flipped pictures are the plain ones turned, picture after picture, at sizes whose
// lines the scaler writes beyond (a width not a multiple of its blocks, an odd height).
TEST(DecodePipeline, MirroredPicturesAreThePlainOnesTurned) {
    struct Case {
        QSize size;
        bool mirror;
        bool flip;
    };
    const auto& frames = Clip("mpeg4").frames;
    for (const Case c : {Case{QSize(122, 72), true, false}, Case{QSize(79, 59), false, true},
                         Case{QSize(122, 71), true, true}}) {
        std::mutex lock;
        std::condition_variable changed;
        size_t ready[2] = {0, 0};
        std::vector<std::unique_ptr<CDecodePipeline>> pipelines;
        for (size_t p = 0; p < 2; ++p) {
            pipelines.push_back(std::make_unique<CDecodePipeline>(
                [&, p] {
                    std::lock_guard<std::mutex> guard(lock);
                    ++ready[p];
                    changed.notify_all();
                },
                [c](const QSize&) { return c.size; }));
        }
        pipelines[1]->SetMirror(c.mirror);
        pipelines[1]->SetFlip(c.flip);
        for (size_t i = 0; i < frames.size(); ++i) {
            QImage pictures[2];
            for (size_t p = 0; p < 2; ++p) {
                const auto& data = frames[i].data;
                ASSERT_EQ(pipelines[p]->Push(data.data(), static_cast<int>(data.size()), frames[i].key), 0);
                std::unique_lock<std::mutex> guard(lock);
                ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return ready[p] > i; }));
                guard.unlock();
                pictures[p] = pipelines[p]->TakePicture();
            }
            ASSERT_TRUE(pictures[1] == pictures[0].mirrored(c.mirror, c.flip)) << c.size.width() << " " << i;
        }
    }
}

// Pipelines of other sizes decoding in turn with one leave its pictures as they are alone: the
// halved and scaled planes pass through memory the decode thread keeps for all of them, grown by
// the larger ones and taken up again, with longer lines, by the smaller.
TEST(DecodePipeline, PicturesAreTheSameBesidePipelinesOfOtherSizes) {
    const auto& frames = Clip("mpeg4").frames;
    const auto run = [&frames](const std::vector<QSize>& sizes) {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<size_t> ready(sizes.size(), 0);
        std::vector<std::unique_ptr<CDecodePipeline>> pipelines;
        for (size_t p = 0; p < sizes.size(); ++p) {
            pipelines.push_back(std::make_unique<CDecodePipeline>(
                [&, p] {
                    std::lock_guard<std::mutex> guard(lock);
                    ++ready[p];
                    changed.notify_all();
                },
                [size = sizes[p]](const QSize&) { return size; }));
        }
        std::vector<QImage> last;  // the last pipeline's pictures
        for (size_t i = 0; i < frames.size(); ++i) {
            for (size_t p = 0; p < sizes.size(); ++p) {
                const auto& data = frames[i].data;
                EXPECT_EQ(pipelines[p]->Push(data.data(), static_cast<int>(data.size()), frames[i].key), 0);
                std::unique_lock<std::mutex> guard(lock);
                if (!changed.wait_for(guard, std::chrono::seconds(10), [&] { return ready[p] > i; })) {
                    ADD_FAILURE() << "no picture " << i << " from pipeline " << p;
                    return last;
                }
                guard.unlock();
                const QImage picture = pipelines[p]->TakePicture();
                if (p + 1 == sizes.size())
                    last.push_back(picture.copy());
            }
        }
        return last;
    };
    // Halved across and down, then scaled to an odd height; beside it, only halved down and
    // scaled, and halved twice.
    const std::vector<QImage> alone = run({QSize(61, 35)});
    const std::vector<QImage> beside = run({QSize(150, 59), QSize(40, 30), QSize(61, 35)});
    ASSERT_EQ(alone.size(), frames.size());
    ASSERT_EQ(beside.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(alone[i].size(), QSize(61, 35));
        EXPECT_TRUE(beside[i] == alone[i]) << "picture " << i;
    }
}

// Halving a word at a time gives each sample the rounded mean of its pair or square, at every
// width and height, odd or even, on lines that start anywhere, and writes nothing beyond the
// halves.
TEST(DecodePipeline, HalvingAveragesEachPairOrSquareExactly) {
    constexpr int kStride = 48;
    constexpr int kRows = 7;
    std::vector<uint8_t> plane(kStride * kRows + 3);
    uint32_t seed = 12345;
    for (uint8_t& sample : plane) {
        seed = seed * 1103515245u + 12345u;
        sample = static_cast<uint8_t>(seed >> 16);
    }
    const uint8_t* src = plane.data() + 3;  // lines off any word boundary
    for (int width = 1; width <= 41; ++width) {
        for (int height = 1; height <= kRows; ++height) {
            for (const auto& [columns, lines] : {std::pair{true, false}, {false, true}, {true, true}}) {
                const int outWidth = columns ? (width + 1) / 2 : width;
                const int outHeight = lines ? (height + 1) / 2 : height;
                std::vector<uint8_t> out(kStride * kRows, 0xA5);
                HalvePlane(src, kStride, width, height, columns, lines, out.data(), kStride);
                for (int y = 0; y < kRows; ++y) {
                    for (int x = 0; x < kStride; ++x) {
                        int expected = 0xA5;
                        if (y < outHeight && x < outWidth) {
                            const int y0 = lines ? 2 * y : y;
                            const int y1 = lines ? std::min(y0 + 1, height - 1) : y0;
                            const int x0 = columns ? 2 * x : x;
                            const int x1 = columns ? std::min(x0 + 1, width - 1) : x0;
                            const auto at = [&](int row, int column) { return src[row * kStride + column]; };
                            expected = (at(y0, x0) + at(y0, x1) + at(y1, x0) + at(y1, x1) + 2) >> 2;
                        }
                        ASSERT_EQ(out[y * kStride + x], expected)
                            << width << "x" << height << " columns " << columns << " lines " << lines << " at "
                            << x << "," << y;
                    }
                }
            }
        }
    }
}

// The scalers are made once for a stream's size and format, not with every picture: also at an odd
// width, where the converter takes on chroma interpolation of its own accord. Whatever the scaler
// library says comes while one is made; between pictures it says nothing.
TEST(DecodePipeline, ScalersAreMadeOnceForAPictureSize) {
    std::mutex lock;
    std::condition_variable changed;
    size_t ready = 0;
    std::vector<std::wstring> said;
    CDecodePipeline pipeline(
        [&] {
            std::lock_guard<std::mutex> guard(lock);
            ++ready;
            changed.notify_all();
        },
        [](const QSize&) { return QSize(79, 59); });
    zplat::SetTraceCapture([&](const std::wstring& text) {
        std::lock_guard<std::mutex> guard(lock);
        if (text.find(L"swscaler") != std::wstring::npos)
            said.push_back(text);
    });
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_DEBUG);
    const auto& frames = Clip("mpeg4").frames;
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& data = frames[i].data;
        ASSERT_EQ(pipeline.Push(data.data(), static_cast<int>(data.size()), frames[i].key), 0) << i;
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return ready > i; })) << i;
        if (i == 0) {
            EXPECT_FALSE(said.empty());  // the first picture made them
            said.clear();
        }
    }
    av_log_set_level(level);
    zplat::SetTraceCapture(nullptr);
    EXPECT_EQ(pipeline.TakePicture().size(), QSize(79, 59));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_TRUE(said.empty()) << said.size() << " lines, the first: " << QString::fromStdWString(said.front()).toStdString();
}

// Frames pushed to several pipelines at once, as a burst from the network, are all decoded in order
// by the shared decode threads and each picture is announced once: each pipeline announces as many
// pictures as a pipeline fed frame by frame, and its last is the same. A pipeline stopped with
// frames queued leaves the others decoding.
TEST(DecodePipeline, BurstsOfSeveralPipelinesAreAllDecodedAndAnnounced) {
    const auto& frames = Clip("mpeg4").frames;
    constexpr size_t kPipelines = 12;
    std::mutex lock;
    std::condition_variable changed;
    // Announcements per pipeline; the last is the one fed frame by frame, then the stopped one.
    std::vector<size_t> announced(kPipelines + 2);
    auto ready = [&](size_t pipeline) {
        return [&, pipeline] {
            std::lock_guard<std::mutex> guard(lock);
            ++announced[pipeline];
            changed.notify_all();
        };
    };
    QImage expected;
    {
        CDecodePipeline one(ready(kPipelines));
        for (size_t i = 0; i < frames.size(); ++i) {
            ASSERT_EQ(one.Push(frames[i].data.data(), static_cast<int>(frames[i].data.size()), frames[i].key),
                      0);
            std::unique_lock<std::mutex> guard(lock);
            ASSERT_TRUE(
                changed.wait_for(guard, std::chrono::seconds(10), [&] { return announced[kPipelines] > i; }));
            guard.unlock();
            expected = one.TakePicture().copy();
        }
    }
    ASSERT_FALSE(expected.isNull());
    ASSERT_EQ(announced[kPipelines], frames.size());
    std::vector<std::unique_ptr<CDecodePipeline>> pipelines;
    for (size_t p = 0; p < kPipelines; ++p)
        pipelines.push_back(std::make_unique<CDecodePipeline>(ready(p)));
    auto stopped = std::make_unique<CDecodePipeline>(ready(kPipelines + 1));
    for (const auto& frame : frames) {
        for (auto& pipeline : pipelines)
            ASSERT_EQ(pipeline->Push(frame.data.data(), static_cast<int>(frame.data.size()), frame.key), 0);
        stopped->Push(frame.data.data(), static_cast<int>(frame.data.size()), frame.key);
    }
    stopped.reset();
    std::unique_lock<std::mutex> guard(lock);
    EXPECT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] {
        return std::all_of(announced.begin(), announced.begin() + kPipelines,
                           [&](size_t count) { return count >= frames.size(); });
    }));
    for (size_t p = 0; p < kPipelines; ++p) {
        EXPECT_EQ(announced[p], frames.size()) << p;
        EXPECT_TRUE(pipelines[p]->TakePicture() == expected) << p;
    }
}

// The first key frame of a clip whose encoder reorders pictures (B-frames): alone, a decoder keeps
// it back until the next frame comes.
std::vector<uint8_t> ReorderedKeyFrame(const char* encoderName) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    AVCodecContext* context = encoder != nullptr ? avcodec_alloc_context3(encoder) : nullptr;
    AVFrame* picture = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::vector<uint8_t> key;
    if (context != nullptr && picture != nullptr && packet != nullptr) {
        context->width = 160;
        context->height = 120;
        context->time_base = AVRational{1, 25};
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        context->gop_size = 25;
        context->max_b_frames = 2;
        picture->format = context->pix_fmt;
        picture->width = context->width;
        picture->height = context->height;
        if (avcodec_open2(context, encoder, nullptr) >= 0 && av_frame_get_buffer(picture, 0) >= 0) {
            // The encoder may look ahead before it gives its first packet; the last round drains it.
            for (int n = 0; n <= 8 && key.empty(); ++n) {
                av_frame_make_writable(picture);
                for (int plane = 0; plane < 3; ++plane)
                    for (int y = 0; y < (plane == 0 ? 120 : 60); ++y)
                        for (int x = 0; x < (plane == 0 ? 160 : 80); ++x)
                            picture->data[plane][y * picture->linesize[plane] + x] =
                                static_cast<uint8_t>(plane == 0 ? x + y + n * 4 : 128 + x / 2);
                picture->pts = n;
                avcodec_send_frame(context, n < 8 ? picture : nullptr);
                while (key.empty() && avcodec_receive_packet(context, packet) >= 0) {
                    if (packet->flags & AV_PKT_FLAG_KEY)
                        key.assign(packet->data, packet->data + packet->size);
                    av_packet_unref(packet);
                }
            }
        }
    }
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&context);
    return key;
}

// Live video shows its first key frame as it comes, also from an encoder that reorders pictures.
TEST_F(FFmpegComponentTest, TheFirstKeyFrameAloneShowsAPicture) {
    const struct {
        const char* encoder;
        int codec;
    } cases[] = {{"mpeg4", 0}, {"libx264", 3}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> key = ReorderedKeyFrame(c.encoder);
        ASSERT_FALSE(key.empty()) << c.encoder;
        Make();
        ASSERT_EQ(source->SetCodec(c.codec), 0);
        ASSERT_EQ(source->PushData(key.data(), static_cast<int>(key.size()), 1), 0) << c.encoder;
        const QImage image = NextPicture();
        ASSERT_FALSE(image.isNull()) << c.encoder;
        EXPECT_EQ(image.size(), QSize(160, 120)) << c.encoder;
        component->Release();
        component = nullptr;
    }
}

TEST_F(FFmpegComponentTest, RefusesMalformedFramesAndRecoversOnTheNextKeyFrame) {
    Make();
    ASSERT_EQ(source->SetCodec(2), 0);
    const auto& frames = Clip("h264").frames;
    std::vector<uint8_t> lying =
        BehindHeader(std::vector<uint8_t>(frames[0].data.begin(), frames[0].data.begin() + 100));
    lying[0] = 200;  // a header longer than the frame
    EXPECT_NE(source->PushData(lying.data(), static_cast<int>(lying.size()), 1), 0);
    std::vector<uint8_t> truncated(frames[0].data.begin(), frames[0].data.begin() + 5);
    truncated = BehindHeader(truncated);
    truncated[0] = 20;
    EXPECT_NE(source->PushData(truncated.data(), static_cast<int>(truncated.size()), 1), 0);
    std::vector<uint8_t> huge(kMaxVideoFrameBytes + 1, 0);
    EXPECT_NE(source->PushData(huge.data(), static_cast<int>(huge.size()), 1), 0);
    // A frame that is not a key frame waits for one.
    const std::vector<uint8_t> delta = BehindHeader(frames[1].data);
    EXPECT_NE(source->PushData(delta.data(), static_cast<int>(delta.size()), 0), 0);
    std::vector<uint8_t> garbage = BehindHeader(std::vector<uint8_t>(3000, 0));
    for (size_t i = 10; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 131 + 7);
    EXPECT_EQ(source->PushData(garbage.data(), static_cast<int>(garbage.size()), 1), 0);
    EXPECT_EQ(PushAll("h264", true), 0);
    EXPECT_FALSE(NextPicture().isNull());
}

TEST_F(FFmpegComponentTest, TracesDecodeTimesOnRequestAndStopsWithFramesQueued) {
    std::mutex lock;
    std::vector<std::wstring> traced;
    zplat::SetTraceCapture([&](const std::wstring& text) {
        std::lock_guard<std::mutex> guard(lock);
        traced.push_back(text);
    });
    Make();
    view->SetDecodeFlags(kDecodeFlagTraceTimes);
    PushAll("mpeg4", false);
    EXPECT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& line : traced)
            if (line.find(L"ZelkVideo decode") != std::wstring::npos)
                return true;
        return false;
    }));
    PushAll("mpeg4", false);
    component->Release();  // joins the decode thread with frames still queued
    component = nullptr;
    zplat::SetTraceCapture(nullptr);
}

TEST_F(FFmpegComponentTest, SnapshotsAreWrittenInTheFormatOfTheirExtension) {
    Make();
    auto* snapshot = QueryVideoInterface<IVideoSnapshot>(component, VideoInterface::kSnapshot);
    ASSERT_NE(snapshot, nullptr);
    // A folder of its own: another run of this binary may save its snapshot at the same time.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::wstring path = folder.filePath("snapshot.jpg").toStdWString();
    EXPECT_EQ(snapshot->SaveSnapshot(path), 0);  // nothing decoded yet
    PushAll("mpeg4", false);
    ASSERT_FALSE(NextPicture().isNull());
    ASSERT_NE(snapshot->SaveSnapshot(path), 0);
    QImage saved(QString::fromStdWString(path), "JPG");
    EXPECT_EQ(saved.size(), QSize(160, 120));
    EXPECT_NE(view->SaveSnapshotSized(path, 1, 40, 30, 1920, 1080), 0);
    EXPECT_EQ(QImage(QString::fromStdWString(path)).size(), QSize(40, 30));
    snapshot->Release();
}

}  // namespace

TEST(SaveVideoPicture, ANameWithoutExtensionHoldsABitmap) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::wstring bare = (folder.path() + "/shot_20260101").toStdWString();
    ASSERT_TRUE(SaveVideoPicture(picture, bare));
    const QImage read(QString::fromStdWString(bare), "BMP");
    EXPECT_EQ(read.size(), picture.size());
    ASSERT_TRUE(SaveVideoPicture(picture, bare + L".png"));
    EXPECT_FALSE(QImage(QString::fromStdWString(bare + L".png"), "PNG").isNull());
}

// A picture on a drive goes to the drive's folder; one on a missing drive is refused, never saved
// below a folder named after the drive.
TEST(SaveVideoPicture, DrivePathsNameTheirRealFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    EXPECT_TRUE(SaveVideoPicture(picture, L"C:\\shot.png"));
    EXPECT_FALSE(QImage(home.path() + "/shot.png", "PNG").isNull());
    EXPECT_FALSE(SaveVideoPicture(picture, L"Z:\\shot.png"));
    EXPECT_FALSE(QFileInfo::exists("Z:"));
    qputenv("HOME", oldHome);
}
