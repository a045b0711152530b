// The clips the simulated cameras serve: the client's size probes read them, and a decoder
// decodes every frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mediakit/AudioCodec.h"
#include "mediakit/FrameSizeProbe.h"
#include "tools/simserver/SimMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

using SimServer::SimVideoClip;

int DecodeAll(const SimVideoClip& clip) {
    const AVCodec* codec =
        avcodec_find_decoder(clip.kind == SimServer::kKindH264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MPEG4);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int decoded = 0;
    if (avcodec_open2(context, codec, nullptr) == 0) {
        for (const auto& f : clip.frames) {
            av_new_packet(packet, static_cast<int>(f.data.size()));
            memcpy(packet->data, f.data.data(), f.data.size());
            if (avcodec_send_packet(context, packet) == 0) {
                while (avcodec_receive_frame(context, frame) == 0) {
                    decoded += frame->width == clip.width && frame->height == clip.height ? 1 : 0;
                }
            }
            av_packet_unref(packet);
        }
        avcodec_send_packet(context, nullptr);
        while (avcodec_receive_frame(context, frame) == 0) {
            decoded += frame->width == clip.width && frame->height == clip.height ? 1 : 0;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return decoded;
}

struct ClipCase {
    const char* codec;
    int width;
    int height;
};

class SimClipTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(SimClipTest, ProbeReadsTheSizeAndEveryFrameDecodes) {
    const ClipCase c = GetParam();
    SimVideoClip clip;
    std::string error;
    if (!SimServer::EncodeClip(c.codec, c.width, c.height, 25, 50, 7, clip, error)) {
        GTEST_SKIP() << error;  // h264 only where the installed libavcodec has an encoder
    }
    ASSERT_EQ(clip.frames.size(), 50u);
    int keys = 0;
    for (const auto& f : clip.frames) {
        if (!f.key) {
            continue;
        }
        ++keys;
        int w = 0, h = 0;
        const int found = clip.kind == SimServer::kKindH264
                              ? GetH264FrameSize(f.data.data(), static_cast<int>(f.data.size()), w, h)
                              : GetMpeg4FrameSize(f.data.data(), static_cast<int>(f.data.size()), w, h);
        EXPECT_EQ(found, 1);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    EXPECT_EQ(keys, 2);  // one every second: the loop starts on a key frame
    EXPECT_EQ(DecodeAll(clip), 50);
}

INSTANTIATE_TEST_SUITE_P(Codecs, SimClipTest,
                         ::testing::Values(ClipCase{"mpeg4", 352, 288}, ClipCase{"mpeg4", 640, 480},
                                           ClipCase{"mpeg4", 176, 144}, ClipCase{"h264", 352, 288}));

// Given a bit rate, the pictures carry grain for the encoder to spend it on, as a camera's do: the
// clip comes near that rate and says so, where the plain pattern takes less than half of it.
TEST(SimMedia, AClipGivenABitRateComesNearIt) {
    const auto kbps = [](const SimVideoClip& clip) {
        size_t bytes = 0;
        for (const auto& frame : clip.frames)
            bytes += frame.data.size();
        return double(bytes) * 8 / 1000 * clip.fps / double(clip.frames.size());
    };
    SimVideoClip plain, grained;
    std::string error;
    ASSERT_TRUE(SimServer::EncodeClip("mpeg4", 352, 288, 25, 50, 7, plain, error)) << error;
    ASSERT_TRUE(SimServer::EncodeClip("mpeg4", 352, 288, 25, 50, 7, grained, error, 400)) << error;
    EXPECT_EQ(grained.kbps, 400);
    EXPECT_NEAR(kbps(grained), 400, 100);
    EXPECT_LT(kbps(plain), 200);
    EXPECT_EQ(DecodeAll(grained), 50);
}

TEST(SimMedia, HeadersThatAreNotTheEncodersAreRefused) {
    // A visual object header with a video signal type the rewrite does not know.
    const std::vector<uint8_t> odd = {0, 0, 1, 0xB0, 1, 0, 0, 1, 0xB5, 0x09 | 0x04, 0xFF, 0, 0, 1, 0x20, 0};
    std::vector<uint8_t> out;
    EXPECT_FALSE(SimServer::RewriteMpeg4Headers(odd, 40, out));
    // A frame without headers passes unchanged.
    const std::vector<uint8_t> plain = {0, 0, 1, 0xB6, 0x50, 0xA3};
    ASSERT_TRUE(SimServer::RewriteMpeg4Headers(plain, 40, out));
    EXPECT_EQ(out, plain);
}

// The tone is GSM, the codec of kind 0x21: the client's GSM decoder hears 440 Hz in it.
TEST(SimMedia, ToneIsGsmThatDecodesToTheTone) {
    uint64_t index = 0;
    std::vector<uint8_t> gsm = SimServer::MakeGsmTone(2, index);
    EXPECT_EQ(gsm.size(), 2 * SimServer::kGsmFrameBytes);
    EXPECT_EQ(index, 320u);
    for (int i = 0; i < 48; ++i) {
        const std::vector<uint8_t> more = SimServer::MakeGsmTone(1, index);
        gsm.insert(gsm.end(), more.begin(), more.end());
    }
    EXPECT_TRUE(SimServer::MakeGsmTone(0, index).empty());
    std::unique_ptr<CAudioCodec> decoder(CreateAudioCodec(kAudioCodecGSM));
    ASSERT_TRUE(decoder && decoder->Open(0, 16, 8000, 0));
    std::vector<uint8_t> pcm(gsm.size() / SimServer::kGsmFrameBytes * 320);
    ASSERT_EQ(decoder->Decode(gsm.data(), int(gsm.size()), pcm.data(), nullptr), int(pcm.size()));
    // One second of sound: count the rising zero crossings after the codec's first frames.
    int rising = 0;
    int16_t previous = 0;
    for (size_t i = 8000 / 4; i < pcm.size() / 2; ++i) {
        const auto sample = int16_t(pcm[2 * i] | pcm[2 * i + 1] << 8);
        rising += previous < 0 && sample >= 0 ? 1 : 0;
        previous = sample;
    }
    EXPECT_NEAR(rising, 440 * 3 / 4, 20);
}

}  // namespace
