/*
 * Paints synthetic moving pictures and encodes them to H.264 or MPEG-4 packets through libavcodec.
 * The constructor opens the encoder and allocates one picture and one packet, which every later
 * call reuses. Next paints and sends a picture, Flush ends the stream, and both return what Drain
 * collects. Callers get the object from CreateFrameGenerator, should check Ok first and call Flush
 * last.
 */
#include "tools/storvexctl/framegen.h"

#include <memory>
#include <type_traits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace {

class FrameGenerator final : public IFrameGenerator {
public:
    FrameGenerator(const std::string& codec, int width, int height, int fps, int gop);
    ~FrameGenerator() override;
    FrameGenerator(const FrameGenerator&) = delete;
    FrameGenerator& operator=(const FrameGenerator&) = delete;

    bool Ok() const override { return ok_; }
    const std::string& Error() const override { return error_; }
    std::vector<EncodedFrame> Next() override;
    std::vector<EncodedFrame> Flush() override;

private:
    std::vector<EncodedFrame> Drain();

    struct State;
    std::unique_ptr<State> state_;
    bool ok_ = false;
    std::string error_;
    // Number of the next picture: it shifts the pattern and serves as the timestamp.
    int64_t index_ = 0;
};

struct FrameGenerator::State {
    const AVCodec* codec = nullptr;
    AVCodecContext* context = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
};

FrameGenerator::FrameGenerator(const std::string& codec, int width, int height, int fps, int gop)
    : state_(std::make_unique<State>()) {
    av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics are noise to scripts
    State& s = *state_;
    // Any name other than "h264" selects MPEG-4.
    s.codec = avcodec_find_encoder(codec == "h264" ? AV_CODEC_ID_H264 : AV_CODEC_ID_MPEG4);
    if (s.codec == nullptr) {
        error_ = "no " + codec + " encoder in libavcodec";
        return;
    }
    s.context = avcodec_alloc_context3(s.codec);
    s.picture = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (s.context == nullptr || s.picture == nullptr || s.packet == nullptr) {
        error_ = "out of memory";
        return;
    }
    s.context->width = width;
    s.context->height = height;
    // One tick is one frame, so a plain frame count works as pts: at 25 fps, pts 50 is two
    // seconds.
    s.context->time_base = AVRational{1, fps};
    s.context->framerate = AVRational{fps, 1};
    s.context->gop_size = gop;
    // Without B-frames, packets come out in the order the pictures went in.
    s.context->max_b_frames = 0;
    s.context->pix_fmt = AV_PIX_FMT_YUV420P;
    s.context->bit_rate = 200000;
    if (codec == "h264") {
        av_opt_set(s.context->priv_data, "preset", "ultrafast", 0);
        av_opt_set(s.context->priv_data, "tune", "zerolatency", 0);
    }
    if (avcodec_open2(s.context, s.codec, nullptr) < 0) {
        error_ = "cannot open the " + codec + " encoder";
        return;
    }
    s.picture->format = s.context->pix_fmt;
    s.picture->width = width;
    s.picture->height = height;
    if (av_frame_get_buffer(s.picture, 0) < 0) {
        error_ = "out of memory";
        return;
    }
    // Every early return above leaves ok_ false, which makes Next and Flush return nothing.
    ok_ = true;
}

// The free functions accept null pointers, so a constructor that stopped halfway needs no special
// case.
FrameGenerator::~FrameGenerator() {
    av_packet_free(&state_->packet);
    av_frame_free(&state_->picture);
    avcodec_free_context(&state_->context);
}

// The loop ends on any nonzero result, be it a need for more input, the end of the stream or an
// error.
std::vector<EncodedFrame> FrameGenerator::Drain() {
    std::vector<EncodedFrame> out;
    while (avcodec_receive_packet(state_->context, state_->packet) == 0) {
        // The bytes are copied because the unref below releases the packet's buffer.
        out.push_back(
            {std::vector<uint8_t>(state_->packet->data, state_->packet->data + state_->packet->size),
             (state_->packet->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(state_->packet);
    }
    return out;
}

std::vector<EncodedFrame> FrameGenerator::Next() {
    if (!ok_) {
        return {};
    }
    AVFrame* p = state_->picture;
    // The encoder may still reference the previous picture's buffer, so the picture needs its own
    // before being repainted.
    av_frame_make_writable(p);
    // A diagonal gradient that moves one pixel per frame, with flat chroma.
    for (int y = 0; y < p->height; ++y) {
        for (int x = 0; x < p->width; ++x) {
            // The cast wraps at 256: x 200, y 50 and index 10 give 260, stored as 4.
            p->data[0][y * p->linesize[0] + x] = static_cast<uint8_t>(x + y + index_);
        }
    }
    for (int y = 0; y < p->height / 2; ++y) {
        for (int x = 0; x < p->width / 2; ++x) {
            p->data[1][y * p->linesize[1] + x] = 128;
            // Runs from 64 to 191 and repeats every 128 pictures.
            p->data[2][y * p->linesize[2] + x] = static_cast<uint8_t>(64 + (index_ % 128));
        }
    }
    p->pts = index_++;
    if (avcodec_send_frame(state_->context, p) < 0) {
        return {};
    }
    return Drain();
}

std::vector<EncodedFrame> FrameGenerator::Flush() {
    if (!ok_) {
        return {};
    }
    // A null picture starts draining; afterwards the encoder refuses pictures and Next returns
    // nothing.
    avcodec_send_frame(state_->context, nullptr);
    return Drain();
}

}  // namespace

// The caller owns the object, which is returned even when setup failed.
extern "C" __attribute__((visibility("default"))) IFrameGenerator* CreateFrameGenerator(const char* codec,
                                                                                        int width, int height,
                                                                                        int fps, int gop) {
    return new FrameGenerator(codec, width, height, fps, gop);
}
static_assert(std::is_same_v<decltype(&CreateFrameGenerator), CreateFrameGeneratorFn>);
