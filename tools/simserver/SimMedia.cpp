/*
 * Makes synthetic media in memory: short video clips of a painted test pattern, and a GSM-coded
 * tone. EncodeClip paints each picture, hands it to libavcodec and drains the finished packets
 * into the clip. MPEG-4 key frames pass through RewriteMpeg4Headers on the way, which rebuilds the
 * visual object and object layer headers bit by bit, as their fields do not fall on byte
 * boundaries, and copies everything else. MakeGsmTone stands apart from the video path; what
 * carries over between its calls is the sample counter the caller keeps.
 */
#include "tools/simserver/SimMedia.h"

#include <algorithm>
#include <cmath>

#include <memory>

#include "mediakit/AudioCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace SimServer {
namespace {

// Reads big-endian bit fields, highest bit first, from memory it does not own; the data must
// outlive the reader.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t bits) : m_data(data), m_bits(bits) {}
    bool Get(int count, uint32_t& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            // A field that runs past the end fails after its available bits are consumed, so a
            // false return ends the parse: the position is not restored.
            if (m_pos >= m_bits) {
                return false;
            }
            value = (value << 1) | ((m_data[m_pos / 8] >> (7 - m_pos % 8)) & 1u);
            ++m_pos;
        }
        return true;
    }
    size_t Position() const { return m_pos; }

private:
    const uint8_t* m_data;
    size_t m_bits;
    size_t m_pos = 0;
};

class BitWriter {
public:
    void Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            // Bytes are added on demand and start as zero, so only the 1 bits have to be set.
            if (m_pos % 8 == 0) {
                m_bytes.push_back(0);
            }
            if ((value >> i) & 1u) {
                m_bytes.back() |= static_cast<uint8_t>(0x80u >> (m_pos % 8));
            }
            ++m_pos;
        }
    }
    // The stuffing that ends a header before the next start code: a 0, then 1s to the byte end.
    void Stuff() {
        // At least one bit is written even when the header already ends on a byte boundary; that
        // case adds a whole 0x7F byte.
        Put(0, 1);
        while (m_pos % 8 != 0) {
            Put(1, 1);
        }
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

// Offsets of the start codes (00 00 01 xx) in a frame.
std::vector<size_t> FindStartCodes(const std::vector<uint8_t>& data) {
    std::vector<size_t> found;
    // The bound keeps the code byte after 00 00 01 inside the data, so callers may read offset + 3
    // unchecked.
    for (size_t i = 0; i + 3 < data.size(); ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            found.push_back(i);
            i += 2;
        }
    }
    return found;
}

// Bits of a header payload without its closing stuffing.
size_t PayloadBits(const uint8_t* data, size_t bytes) {
    if (bytes == 0) {
        return 0;
    }
    size_t bits = bytes * 8;
    const uint8_t last = data[bytes - 1];
    int ones = 0;
    while (ones < 8 && ((last >> ones) & 1u) != 0) {
        ++ones;
    }
    // The trailing 1s plus the 0 before them. A last byte of 0x5F (0101 1111) has five 1s, so 6
    // bits are stuffing and its top 2 are payload; 0x7F is stuffing entirely.
    const size_t stuffing = static_cast<size_t>(ones) + 1;
    return bits >= stuffing ? bits - stuffing : 0;
}

// Replaces the payload with the shortest form, which is the single byte 0x09: 0, 0001, 0, then the
// stuffing 01. Input that is not a plain video object without signal type is refused, and `out` is
// then untouched.
bool RewriteVisualObject(const uint8_t* data, size_t bytes, std::vector<uint8_t>& out) {
    BitReader in(data, bytes * 8);
    uint32_t identified = 0, type = 0, signal = 0, skip = 0;
    if (!in.Get(1, identified) || (identified != 0 && !in.Get(7, skip)) || !in.Get(4, type) ||
        !in.Get(1, signal) || type != 1 || signal != 0) {
        return false;
    }
    BitWriter w;
    w.Put(0, 1);  // no identifier
    w.Put(1, 4);  // video object
    w.Put(0, 1);  // no video signal type
    w.Stuff();
    out.insert(out.end(), w.Bytes().begin(), w.Bytes().end());
    return true;
}

// Parses the layer header up to the time increment, writes those fields anew in a fixed layout and
// copies the remaining bits. The identifier is written even if the input had none, so the
// increment starts at bit 43 of the payload whatever the input looked like. `out` grows only on
// success.
bool RewriteObjectLayer(const uint8_t* data, size_t bytes, uint32_t fixedIncrement,
                        std::vector<uint8_t>& out) {
    // The old stuffing must be left out, or it would be copied into the middle of the new header
    // as if it were fields.
    const size_t bits = PayloadBits(data, bytes);
    BitReader in(data, bits);
    uint32_t random = 0, type = 0, identified = 0, verid = 1, priority = 1, aspect = 0, control = 0;
    if (!in.Get(1, random) || !in.Get(8, type) || !in.Get(1, identified)) {
        return false;
    }
    if (identified != 0 && (!in.Get(4, verid) || !in.Get(3, priority))) {
        return false;
    }
    // Aspect code 15 announces explicit width and height values, which this parser does not read;
    // going on would misplace each later field.
    if (!in.Get(4, aspect) || aspect == 15 || !in.Get(1, control)) {
        return false;
    }
    if (control != 0) {
        uint32_t chroma = 0, lowDelay = 0, vbv = 0;
        // Buffer parameters would follow a set vbv flag and are not parsed either, so such a
        // header is refused.
        if (!in.Get(2, chroma) || !in.Get(1, lowDelay) || !in.Get(1, vbv) || vbv != 0) {
            return false;
        }
    }
    uint32_t shape = 0;
    if (!in.Get(2, shape) || shape != 0) {
        return false;
    }
    uint32_t marker = 0, resolution = 0, fixedRate = 0;
    if (!in.Get(1, marker) || !in.Get(16, resolution) || resolution < 2 || !in.Get(1, marker) ||
        !in.Get(1, fixedRate)) {
        return false;
    }
    // The increment's width follows from the clock resolution: the fewest bits, at least 1, that
    // can hold 0 to resolution - 1. A resolution of 1000 gives 10, since 512 is too small and 1024
    // is enough.
    int incrementBits = 1;
    while ((1u << incrementBits) < resolution) {
        ++incrementBits;
    }
    uint32_t increment = 0;
    if (fixedRate != 0 && !in.Get(incrementBits, increment)) {
        return false;
    }
    BitWriter w;
    w.Put(random, 1);
    w.Put(type, 8);
    w.Put(1, 1);
    w.Put(verid, 4);
    w.Put(priority, 3);
    w.Put(aspect, 4);
    w.Put(0, 1);  // no control parameters: a simple-profile decoder assumes low delay
    w.Put(0, 2);  // rectangular
    w.Put(1, 1);
    w.Put(resolution, 16);
    w.Put(1, 1);
    // A fixed rate puts the increment in front of the picture size, where the probe looks for it.
    w.Put(1, 1);
    // An increment already in the stream wins over the caller's. The caller's is capped to what
    // the field can hold, 1023 for 10 bits, as Put would otherwise drop its high bits.
    w.Put(fixedRate != 0 ? increment : std::min<uint32_t>(fixedIncrement, (1u << incrementBits) - 1),
          incrementBits);
    uint32_t bit = 0;
    // The rest, picture size included, usually lands at another bit offset than it had, so it is
    // moved bit by bit.
    while (in.Position() < bits && in.Get(1, bit)) {
        w.Put(bit, 1);
    }
    w.Stuff();
    out.insert(out.end(), w.Bytes().begin(), w.Bytes().end());
    return true;
}

// How far grain moves a picture's brightness either way.
constexpr int kGrain = 24;

// A 3x5 font for the frame clock: one row of three bits per line, top first.
constexpr uint16_t kDigits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9,
                                  0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};

// Draws into the brightness plane only. Each character takes 4 * scale pixels: three columns and a
// gap that keeps the picture beneath. Drawing is clipped at the right and bottom edges only, so x0
// and y0 must not be negative.
void DrawText(AVFrame* picture, const std::string& text, int x0, int y0, int scale) {
    for (size_t c = 0; c < text.size(); ++c) {
        const bool digit = text[c] >= '0' && text[c] <= '9';
        const uint16_t glyph = digit ? kDigits[text[c] - '0'] : 0x0410;  // ':' for anything else
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Bit 14 is the top left dot and bit 0 the bottom right. 0x0410 has bits 10 and 4
                // set: the middle column of rows 1 and 3, a colon.
                const bool on = (glyph >> (14 - (row * 3 + col))) & 1u;
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        const int x = x0 + static_cast<int>(c) * 4 * scale + col * scale + dx;
                        const int y = y0 + row * scale + dy;
                        if (x < picture->width && y < picture->height) {
                            picture->data[0][y * picture->linesize[0] + x] = on ? 235 : 16;
                        }
                    }
                }
            }
        }
    }
}

// With grain, every picture carries fine noise of its own, as a camera's sensor gives it: detail
// the encoder has to spend its bit rate on.
void PaintPattern(AVFrame* p, int index, int fps, uint32_t seed, bool grain) {
    // The bar is 16 pixels wide, moves 8 per picture and starts again at the left edge.
    const int bar = (index * 8) % p->width;
    // The noise depends only on seed and index, so a clip can be reproduced. The final 1 gives
    // seed 0, picture 0 a nonzero start; the xorshift below would stay at zero forever.
    uint32_t noise = seed * 2654435761u + static_cast<uint32_t>(index) * 40503u + 1u;
    for (int y = 0; y < p->height; ++y) {
        for (int x = 0; x < p->width; ++x) {
            const bool inBar = x >= bar && x < bar + 16;
            int value = inBar ? 235 : (x + y + index * 2) & 0xFF;
            if (grain) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                // The remainder is 0 to 48, so the shift is -24 to 24; the clamp keeps the result
                // in video range.
                value = std::clamp(value + static_cast<int>(noise % (2 * kGrain + 1)) - kGrain, 16, 235);
            }
            p->data[0][y * p->linesize[0] + x] = static_cast<uint8_t>(value);
        }
    }
    // The colour planes have half the width and height in 4:2:0. Their gradients depend on the
    // seed and not on the index, so clips with different seeds can be told apart by colour.
    for (int y = 0; y < p->height / 2; ++y) {
        for (int x = 0; x < p->width / 2; ++x) {
            p->data[1][y * p->linesize[1] + x] = static_cast<uint8_t>(64 + (seed * 37 + x) % 128);
            p->data[2][y * p->linesize[2] + x] = static_cast<uint8_t>(64 + (seed * 91 + y) % 128);
        }
    }
    char clock[16];
    // Seconds and the picture within the second: index 63 at 25 fps shows 02:13.
    snprintf(clock, sizeof(clock), "%02d:%02d", (index / fps) % 100, index % fps);
    DrawText(p, clock, 8, 8, 4);
}

}  // namespace

// `in` and `out` must be different vectors, since `out` is cleared while `in` is still read. After
// a false return `out` may hold a partial frame.
bool RewriteMpeg4Headers(const std::vector<uint8_t>& in, uint32_t fixedIncrement, std::vector<uint8_t>& out) {
    const std::vector<size_t> codes = FindStartCodes(in);
    out.clear();
    bool sawLayer = false;
    size_t copied = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        const size_t at = codes[i];
        const uint8_t code = in[at + 3];
        const size_t end = i + 1 < codes.size() ? codes[i + 1] : in.size();
        // Only the visual object (B5) and object layer (20 to 2F) headers are rebuilt. Other
        // sections stay behind `copied` and go out unchanged with the next header or the tail.
        if (code != 0xB5 && (code < 0x20 || code > 0x2F)) {
            continue;
        }
        out.insert(out.end(), in.begin() + static_cast<long>(copied), in.begin() + static_cast<long>(at + 4));
        const uint8_t* payload = in.data() + at + 4;
        const size_t bytes = end - at - 4;
        if (code == 0xB5) {
            if (!RewriteVisualObject(payload, bytes, out)) {
                return false;
            }
        } else {
            // The layer payload has to begin at byte 18: 5 bytes of sequence header, 5 of
            // rewritten visual object, then two bare 4-byte start codes. A second layer fails here
            // too, as `out` has grown by then.
            if (out.size() != 18 || !RewriteObjectLayer(payload, bytes, fixedIncrement, out)) {
                return false;
            }
            sawLayer = true;
        }
        copied = end;
    }
    out.insert(out.end(), in.begin() + static_cast<long>(copied), in.end());
    // Without a layer header there is nothing to adapt, so the frame is passed on exactly as it
    // came, undoing a rewritten visual object.
    if (!sawLayer) {
        out = in;
    }
    return true;
}

// Any codec name but "h264" selects MPEG-4. A positive kbps sets the bit rate and turns on grain;
// otherwise kClipKbps applies to a smooth pattern. `fps` must be 1 to 1000 for the millisecond
// steps to work. `clip` is replaced even when the call fails.
bool EncodeClip(const std::string& codecName, int width, int height, int fps, int frameCount, uint32_t seed,
                SimVideoClip& clip, std::string& error, int kbps) {
    av_log_set_level(AV_LOG_ERROR);
    const bool h264 = codecName == "h264";
    const AVCodec* codec = avcodec_find_encoder(h264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MPEG4);
    if (codec == nullptr) {
        error = "no " + codecName + " encoder in libavcodec";
        return false;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVFrame* picture = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = context != nullptr && picture != nullptr && packet != nullptr;
    if (ok) {
        context->width = width;
        context->height = height;
        // A millisecond time base gives the MPEG-4 header a 10-bit time increment, which the
        // client's size probe expects; no B-frames, so frames leave in display order.
        context->time_base = AVRational{1, 1000};
        context->framerate = AVRational{fps, 1};
        // One key frame per second of video.
        context->gop_size = fps;
        context->max_b_frames = 0;
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        context->bit_rate = int64_t{kbps > 0 ? kbps : kClipKbps} * 1000;

        context->thread_count = 1;
        if (h264) {
            av_opt_set(context->priv_data, "preset", "ultrafast", 0);
            av_opt_set(context->priv_data, "tune", "zerolatency", 0);
            // Without scene cut detection the encoder adds no key frames of its own, which keeps
            // the groups at `fps` frames.
            av_opt_set(context->priv_data, "x264-params", "scenecut=0:log=-1", 0);
        }
        ok = avcodec_open2(context, codec, nullptr) >= 0;
        if (!ok) {
            error = "cannot open the " + codecName + " encoder";
        }
    } else {
        error = "out of memory";
    }
    if (ok) {
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = width;
        picture->height = height;
        ok = av_frame_get_buffer(picture, 0) >= 0;
    }
    clip = SimVideoClip{};
    clip.kind = h264 ? kKindH264 : kKindMpeg4;
    clip.width = width;
    clip.height = height;
    clip.fps = fps;
    clip.kbps = kbps > 0 ? kbps : kClipKbps;
    auto drain = [&] {
        // Receiving ends when the encoder wants more input or, after the flush, has nothing left.
        while (ok && avcodec_receive_packet(context, packet) == 0) {
            SimVideoFrame frame;
            frame.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            std::vector<uint8_t> raw(packet->data, packet->data + packet->size);
            // H.264 frames and MPEG-4 frames between key frames are stored as encoded. At 25 fps a
            // key frame's header gets an increment of 1000 / 25 = 40.
            if (h264 || !frame.key) {
                frame.data = std::move(raw);
            } else if (!RewriteMpeg4Headers(raw, static_cast<uint32_t>(1000 / fps), frame.data)) {
                error = "unexpected MPEG-4 headers from the encoder";
                ok = false;
            }
            clip.frames.push_back(std::move(frame));
            av_packet_unref(packet);
        }
    };
    for (int i = 0; ok && i < frameCount; ++i) {
        // The encoder may still hold a reference to the last picture's buffer; this gives a
        // private copy before it is painted over.
        ok = av_frame_make_writable(picture) >= 0;
        if (ok) {
            PaintPattern(picture, i, fps, seed, kbps > 0);
            // Computed from the index, so rounding does not add up: 30 fps gives 0, 33, 66, 100.
            picture->pts = static_cast<int64_t>(i) * 1000 / fps;
            ok = avcodec_send_frame(context, picture) >= 0;
        }
        drain();
    }
    if (ok) {
        // A null frame tells the encoder that input is over, so that it releases the packets it
        // still holds.
        avcodec_send_frame(context, nullptr);
        drain();
    }
    // Reached on success and failure alike; these calls accept pointers whose allocation failed.
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&context);
    // A decoder can only start at a key frame, so a clip that begins otherwise is rejected.
    if (ok && (clip.frames.empty() || !clip.frames.front().key)) {
        error = "the encoder gave no key frame first";
        ok = false;
    }
    return ok;
}

// Gives `frames` GSM frames of a 440 Hz tone, or nothing if `frames` is not positive or the
// encoder cannot be opened. `sampleIndex` moves on by the samples made, so the next call continues
// the wave without a click.
std::vector<uint8_t> MakeGsmTone(int frames, uint64_t& sampleIndex) {
    const size_t count = static_cast<size_t>(std::max(frames, 0)) * kGsmFrameSamples;
    std::vector<uint8_t> pcm(2 * count);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(sampleIndex++) / 8000.0;
        const auto sample = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * t));
        // 16-bit samples, low byte first: sample 1 is 2709, or 0x0A95, stored as 95 0A.
        pcm[2 * i] = static_cast<uint8_t>(sample);
        pcm[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
    }
    std::unique_ptr<CAudioCodec> encoder(CreateAudioCodec(kAudioCodecGSM));
    std::vector<uint8_t> out(static_cast<size_t>(std::max(frames, 0)) * kGsmFrameBytes);
    if (count == 0 || !encoder || !encoder->Open(0, 16, 8000, 1)) {
        return {};
    }
    const int capacity = static_cast<int>(out.size());
    // Trims the buffer to the length the encoder reports; a negative result leaves it empty.
    out.resize(static_cast<size_t>(
        std::max(encoder->Encode(pcm.data(), static_cast<int>(pcm.size()), out.data(), &capacity), 0)));
    return out;
}

}  // namespace SimServer
