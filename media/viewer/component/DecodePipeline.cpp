#include "media/viewer/component/DecodePipeline.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <thread>
#include <tuple>

#include "media/viewer/component/VideoComponent.h"
#include "platform/trace.h"
#include "platform/winmsg.h"

namespace {

// FFmpeg's own messages go to the trace like the program's.
void TraceFFmpegLog(void* context, int level, const char* format, va_list args) {
    if (level > av_log_get_level())
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line(context, level, format, args, line, sizeof line, &prefix);
    OutputDebugStringA(line);
}

void RouteFFmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(&TraceFFmpegLog);
    });
}

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TraceDecodeTime(int flags, int64_t startedUs) {
    if (flags & kDecodeFlagTraceTimes) {
        char line[64];
        std::snprintf(line, sizeof line, "ZelkVideo decode %lld us\n",
                      static_cast<long long>(NowUs() - startedUs));
        OutputDebugStringA(line);
    }
}

AVCodecID CodecId(VideoCodecFamily family) {
    switch (family) {
        case VideoCodecFamily::kMpeg4:
            return AV_CODEC_ID_MPEG4;
        case VideoCodecFamily::kH264:
            return AV_CODEC_ID_H264;
        case VideoCodecFamily::kMjpeg:
            return AV_CODEC_ID_MJPEG;
        default:
            return AV_CODEC_ID_NONE;
    }
}

// Hue turns the chroma plane pair by an angle (-128..127 maps to about -180..180 degrees).
void RotateChroma(AVFrame* frame, int hue) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (desc == nullptr || desc->nb_components < 3 ||
        (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) ||
        !(desc->flags & AV_PIX_FMT_FLAG_PLANAR) || desc->comp[1].depth != 8 ||
        av_frame_make_writable(frame) < 0)
        return;
    const double angle = hue * M_PI / 128.0;
    const int c = static_cast<int>(std::lround(std::cos(angle) * 256));
    const int s = static_cast<int>(std::lround(std::sin(angle) * 256));
    const int width = AV_CEIL_RSHIFT(frame->width, desc->log2_chroma_w);
    const int height = AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h);
    for (int y = 0; y < height; ++y) {
        uint8_t* u = frame->data[1] + y * frame->linesize[1];
        uint8_t* v = frame->data[2] + y * frame->linesize[2];
        for (int x = 0; x < width; ++x) {
            const int cu = u[x] - 128;
            const int cv = v[x] - 128;
            u[x] = static_cast<uint8_t>(std::clamp((cu * c - cv * s) / 256 + 128, 0, 255));
            v[x] = static_cast<uint8_t>(std::clamp((cu * s + cv * c) / 256 + 128, 0, 255));
        }
    }
}

// -128..127 to the -100..100 scale of the colour-space details.
int Percent(int value) {
    return value * 100 / 128;
}

// Overlay positions are the cells of a 3 x 3 grid; a text is aligned in the whole picture as its
// cell says, so a text wider than its cell is drawn whole.
int Alignment(int position) {
    const int horizontal = position % 3 == 0   ? Qt::AlignLeft
                           : position % 3 == 1 ? Qt::AlignHCenter
                                               : Qt::AlignRight;
    const int vertical = position / 3 == 0   ? Qt::AlignTop
                         : position / 3 == 1 ? Qt::AlignVCenter
                                             : Qt::AlignBottom;
    return horizontal | vertical;
}

void DrawText(QPainter& painter, const QFont& font, const QRect& area, int position, const QString& text) {
    painter.setFont(font);
    // A dark outline keeps the text readable on any picture.
    painter.setPen(Qt::black);
    painter.drawText(area.translated(1, 1), Alignment(position), text);
    painter.setPen(Qt::white);
    painter.drawText(area, Alignment(position), text);
}

// A picture for the scaler to write: its vector code writes whole blocks of pixels, past a line's
// end when the width is not a multiple of the block, so the lines are padded to 64 bytes and one
// more line follows the last (which also takes the line converted beyond an odd height). Null when
// the memory cannot be had.
QImage ScalerPicture(int width, int height) {
    const qsizetype stride = (qsizetype{width} * 4 + 63) & ~qsizetype{63};
    auto* pixels =
        static_cast<uchar*>(av_malloc(static_cast<size_t>(stride) * (static_cast<size_t>(height) + 1)));
    if (pixels == nullptr)
        return QImage();
    return QImage(
        pixels, width, height, stride, CDecodePipeline::kPictureFormat, [](void* data) { av_free(data); },
        pixels);
}

// Mirrors and flips the picture in its own pixels. QImage's own mirroring moves a picture over
// memory it does not own into a copy of its own, without the padding and the spare line the
// scaler writes into when the picture is made again there.
void MirrorInPlace(QImage& picture, bool mirror, bool flip) {
    if (!mirror && !flip)
        return;
    const int width = picture.width();
    const int height = picture.height();
    uchar* pixels = picture.bits();
    const auto line = [&](int y) { return reinterpret_cast<uint32_t*>(pixels + y * picture.bytesPerLine()); };
    for (int y = 0; mirror && y < height; ++y)
        std::reverse(line(y), line(y) + width);
    for (int y = 0; flip && y < height / 2; ++y)
        std::swap_ranges(line(y), line(y) + width, line(height - 1 - y));
}

// The channel pair of a premultiplied pixel in its bits 0-7 and 16-23, times a / 255, rounded as
// the paint engine rounds it.
uint32_t ScaledPair(uint32_t pixel, uint32_t a) {
    uint32_t t = (pixel & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    return t & 0xff00ffu;
}

// Draws a label's premultiplied pixels over the picture's at `at`, clipped to the picture, as a
// painter draws them (source over) to the last bit: a painter begun on every picture costs more
// than the few lines a label covers.
void BlendLabel(QImage& picture, const QImage& label, const QPoint& at) {
    const QRect area = QRect(at, label.size()) & picture.rect();
    if (area.isEmpty())
        return;
    uchar* pixels = picture.bits();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* from =
            reinterpret_cast<const uint32_t*>(label.constScanLine(y - at.y())) + (area.left() - at.x());
        auto* to = reinterpret_cast<uint32_t*>(pixels + y * picture.bytesPerLine()) + area.left();
        // Most of a label is clear, around its glyphs: those pixels leave the picture's as they are
        // (they would scale it by 255, exactly).
        for (int x = 0; x < area.width(); ++x) {
            const uint32_t s = from[x];
            if (s == 0)
                continue;
            const uint32_t a = 255 - (s >> 24);
            to[x] = s + (ScaledPair(to[x], a) | (ScaledPair(to[x] >> 8, a) << 8));
        }
    }
}

// The time stamp's label key, after the overlay positions 0..8.
constexpr int kStampLabel = 9;

// Eight samples at a time in a 64-bit word, lane by lane: the byte at the lowest address in the
// lowest bits.
static_assert(std::endian::native == std::endian::little);
uint64_t LoadWord(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// (a + b + 1) >> 1 of each byte lane: a + b = 2 (a & b) + (a ^ b), so no carry crosses a lane.
uint64_t AverageLanes(uint64_t a, uint64_t b) {
    return (a | b) - ((a ^ b) >> 1 & 0x7F7F7F7F7F7F7F7FULL);
}

// (a0 + a1 + b0 + b1 + 2) >> 2 of each pair of byte lanes: four samples from eight, packed into
// the low 32 bits. The sums fit their 16-bit lanes (at most 1022).
uint32_t AverageSquares(uint64_t a, uint64_t b) {
    constexpr uint64_t kEven = 0x00FF00FF00FF00FFULL;
    uint64_t sum = (a & kEven) + (a >> 8 & kEven) + (b & kEven) + (b >> 8 & kEven) + 0x0002000200020002ULL;
    sum = sum >> 2 & kEven;
    sum = (sum | sum >> 8) & 0x0000FFFF0000FFFFULL;
    return static_cast<uint32_t>(sum | sum >> 16);
}

}  // namespace

// A word at a time: the decode thread does it for every picture of a small window.
void HalvePlane(const uint8_t* src, int srcStride, int width, int height, bool columns, bool lines, uint8_t* dst,
                int dstStride) {
    const int outHeight = lines ? (height + 1) / 2 : height;
    for (int y = 0; y < outHeight; ++y) {
        const uint8_t* a = src + static_cast<ptrdiff_t>(lines ? 2 * y : y) * srcStride;
        const uint8_t* b = lines && 2 * y + 1 < height ? a + srcStride : a;
        uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStride;
        int x = 0;
        if (!columns) {
            for (; x + 8 <= width; x += 8) {
                const uint64_t mean = AverageLanes(LoadWord(a + x), LoadWord(b + x));
                std::memcpy(out + x, &mean, sizeof mean);
            }
            for (; x < width; ++x)
                out[x] = static_cast<uint8_t>((a[x] + b[x] + 1) >> 1);
            continue;
        }
        for (; 2 * x + 8 <= width; x += 4) {
            const uint32_t mean = AverageSquares(LoadWord(a + 2 * x), LoadWord(b + 2 * x));
            std::memcpy(out + x, &mean, sizeof mean);
        }
        for (; x < width / 2; ++x)
            out[x] = static_cast<uint8_t>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
        if (width % 2 != 0)
            out[width / 2] = static_cast<uint8_t>((a[width - 1] + b[width - 1] + 1) >> 1);
    }
}

namespace {

// Planar formats of 8-bit samples: halving takes them plane by plane.
bool Halvable(const AVPixFmtDescriptor* desc) {
    if (desc == nullptr || (desc->flags & AV_PIX_FMT_FLAG_PLANAR) == 0 ||
        (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                        AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BE)) != 0)
        return false;
    for (int i = 0; i < desc->nb_components; ++i) {
        if (desc->comp[i].depth != 8 || desc->comp[i].step != 1 || desc->comp[i].shift != 0)
            return false;
    }
    return true;
}

// What a decode thread's scratch frames are kept for: two halvings taking turns, and the scaling
// after them.
constexpr int kHalvedUse = 0;
constexpr int kResizedUse = 2;

}  // namespace

// The decode threads every pipeline shares. A camera's frames come one every frame time and decode
// in a fraction of it: a thread per pipeline woken for each frame would sleep and wake as often as
// frames come. Here a thread that has decoded frames then gathers: it looks at the pipelines with
// frames again after a short while instead of being woken for each, and decodes what came
// meanwhile in one go. Only a frame after a quiet spell wakes a thread, and another joins when the
// list grows beyond what the awake ones get to soon, or when a pipeline's frames pile up on it.
class CDecodePipeline::Threads {
public:
    // Never destroyed: pipelines may be stopped while the process exits.
    static Threads& Instance() {
        static Threads* threads = s_made = new Threads;
        return *threads;
    }

    // Ends the threads if any pipeline made them.
    static void EndMade() {
        if (Threads* threads = s_made)
            threads->End();
    }

    // Returns once every thread is done with what it runs and waits for good, and starts no more:
    // the module their code is in may be unloaded next, and a thread back from a timed wait would
    // run where no code is. They are parked rather than ended: a thread that ends takes down the
    // per-thread state Qt's text drawing left it, which at the process's end is already gone.
    void End() {
        std::unique_lock<std::mutex> guard(m_lock);
        m_ending = true;
        m_wake.notify_all();
        m_drained.wait(guard, [this] { return m_parked == m_threads.size(); });
    }

    // The pipeline's lock held, the pipeline not on the list yet.
    void Schedule(CDecodePipeline* pipeline) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pipelines.push_back(pipeline);
        const size_t awake = m_wakes + m_starting + m_busy + (m_gathering ? 1 : 0);
        if (awake > 0 && m_pipelines.size() <= awake * kBacklog)
            return;
        AddThread();
    }

    // A scheduled pipeline's frames pile up: the awake threads do not get round to the list in
    // time, and one more takes pipelines from it. The pipeline's lock held.
    void Behind() {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_pipelines.empty())
            AddThread();
    }

    // Takes the pipeline off the list and returns once no thread runs it.
    void Forget(CDecodePipeline* pipeline) {
        std::unique_lock<std::mutex> guard(m_lock);
        m_pipelines.erase(std::remove(m_pipelines.begin(), m_pipelines.end(), pipeline), m_pipelines.end());
        m_drained.wait(guard, [pipeline] { return pipeline->m_running == 0; });
    }

private:
    // Pipelines a thread drains before it announces their pictures.
    static constexpr size_t kRound = 16;
    // Pipelines on the list per awake thread that it is left to come to: its next round takes them
    // all. At half that, the frames 16 cameras send during one gather (8 on average) often passed
    // it and woke a second thread, and its pictures the windows' thread, for work the first does in
    // one go.
    static constexpr size_t kBacklog = kRound;
    // How long a thread gathers frames, which pictures may come later by: half a frame time at 25
    // frames a second. Each camera's frames arrive a frame time apart, so a shorter gather mostly
    // makes more rounds, each a wake-up of a decode thread and of the windows' thread.
    static constexpr std::chrono::milliseconds kGather{20};

    Threads() : m_limit(std::max(1u, std::thread::hardware_concurrency())) {}

    // Wakes a waiting thread, or starts one while there are fewer than the cores. m_lock held.
    void AddThread() {
        if (m_idle > m_wakes) {
            ++m_wakes;
            m_wake.notify_one();
        } else if (!m_ending && m_threads.size() < m_limit) {
            ++m_starting;
            m_threads.emplace_back([this] { Work(); });
        }
    }

    void Work() {
        std::unique_lock<std::mutex> guard(m_lock);
        --m_starting;
        bool decoded = true;
        // Every picture this thread makes passes through it, whichever pipeline it is for.
        Scratch scratch;
        std::vector<CDecodePipeline*> round;
        std::vector<bool> again;
        for (;;) {
            while (!m_pipelines.empty() && !m_ending) {
                ++m_busy;
                round.clear();
                // One pipeline at a time, so that a thread woken to help takes those still waiting.
                while (!m_pipelines.empty() && !m_ending && round.size() < kRound) {
                    CDecodePipeline* pipeline = m_pipelines.front();
                    m_pipelines.pop_front();
                    ++pipeline->m_running;
                    round.push_back(pipeline);
                    guard.unlock();
                    pipeline->Drain(scratch);
                    guard.lock();
                }
                guard.unlock();
                // The round's pictures are announced together: their windows' thread takes them in
                // one wake, not in one wake each.
                again.clear();
                {
                    zplat::HeldWakes held;
                    for (CDecodePipeline* pipeline : round)
                        again.push_back(pipeline->Finished());
                }
                guard.lock();
                --m_busy;
                for (size_t i = 0; i < round.size(); ++i) {
                    --round[i]->m_running;
                    if (again[i])
                        m_pipelines.push_back(round[i]);
                }
                m_drained.notify_all();
                decoded = true;
            }
            // One thread gathers after decoding; a quiet spell puts it to sleep until woken.
            const bool gather = decoded && !m_gathering;
            decoded = false;
            ++m_idle;
            m_gathering = m_gathering || gather;
            if (m_ending)
                Park(guard);
            const auto woken = [this] { return m_wakes > 0 || m_ending; };
            const bool wokenUp =
                gather ? m_wake.wait_for(guard, kGather, woken) : (m_wake.wait(guard, woken), true);
            if (m_ending)
                Park(guard);
            if (wokenUp)
                --m_wakes;
            if (gather)
                m_gathering = false;
            --m_idle;
        }
    }

    // Waits on a condition nobody signals: never returns.
    [[noreturn]] void Park(std::unique_lock<std::mutex>& guard) {
        ++m_parked;
        m_drained.notify_all();
        for (;;)
            m_parkedWait.wait(guard);
    }

    static inline std::atomic<Threads*> s_made{nullptr};
    const size_t m_limit;
    std::mutex m_lock;
    std::condition_variable m_parkedWait;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<CDecodePipeline*> m_pipelines;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;         // waiting for a wake, gathering or not
    size_t m_wakes = 0;        // wakes given to waiting threads, not taken yet
    size_t m_starting = 0;     // started, not looking at the list yet
    size_t m_busy = 0;         // draining a pipeline
    bool m_gathering = false;  // a thread looks at the list again shortly, unwoken
    bool m_ending = false;     // the module is being unloaded or the process ends
    size_t m_parked = 0;       // threads waiting for good
};

CDecodePipeline::ThreadsEnd::~ThreadsEnd() {
    Threads::EndMade();
}

// Shared by every pipeline: cameras show the same time stamp over pictures of one size, which one
// of them draws each second for all. Emptied when full; the pipelines keep what they show. Made
// before the decode threads' end, so destroyed after it: no thread draws into it then.
struct CDecodePipeline::SharedLabels {
    std::mutex lock;
    std::map<std::tuple<int, int, int, QString>, Label> labels;
};
CDecodePipeline::SharedLabels CDecodePipeline::s_sharedLabels;

CDecodePipeline::ThreadsEnd CDecodePipeline::s_threadsEnd;

CDecodePipeline::CDecodePipeline(std::function<void()> ready, std::function<QSize(const QSize&)> size)
    : m_ready(std::move(ready)), m_size(std::move(size)), m_shotFrame(av_frame_alloc()) {
    RouteFFmpegLog();
}

CDecodePipeline::~CDecodePipeline() {
    Stop();
    CloseCodec();
    av_frame_free(&m_shotFrame);
}

void CDecodePipeline::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
        m_queue.clear();
    }
    Threads::Instance().Forget(this);
}

bool CDecodePipeline::SetCodec(int index) {
    VideoCodecInfo info;
    if (!DescribeVideoCodec(index, info))
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    m_codec = index;
    return true;
}

void CDecodePipeline::SetPictureSize(int, int) {
    // The streams carry their own size; the decoder takes it from there.
}

int CDecodePipeline::Push(const uint8_t* data, int length, bool key) {
    if (data == nullptr || length <= 0 || static_cast<uint32_t>(length) > kMaxVideoFrameBytes)
        return 1;
    std::lock_guard<std::mutex> guard(m_lock);
    VideoCodecInfo info;
    VideoPayload payload;
    DescribeVideoCodec(m_codec, info);
    if (!ExtractVideoPayload(info, data, static_cast<uint32_t>(length), payload))
        return 1;
    if (m_queue.size() >= kQueueLimit) {
        m_queue.clear();
        m_waitKey = true;
    }
    if (m_waitKey && !key)
        return 1;
    m_waitKey = false;
    std::vector<uint8_t> buffer;
    if (!m_spare.empty()) {
        buffer = std::move(m_spare.back());
        m_spare.pop_back();
    }
    buffer.assign(data, data + length);
    m_queue.push_back(Queued{std::move(buffer), m_codec, key});
    if (!m_scheduled && !m_stop) {
        m_scheduled = true;
        Threads::Instance().Schedule(this);
    } else if (m_queue.size() == kBehindFrames && !m_stop) {
        Threads::Instance().Behind();
    }
    return 0;
}

void CDecodePipeline::SetOutputSize(int width, int height) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_look.outWidth = std::max(0, width);
    m_look.outHeight = std::max(0, height);
}

void CDecodePipeline::SetBCHS(int brightness, int contrast, int hue, int saturation) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_look.brightness = std::clamp(brightness, -128, 127);
    m_look.contrast = std::clamp(contrast, -128, 127);
    m_look.hue = std::clamp(hue, -128, 127);
    m_look.saturation = std::clamp(saturation, -128, 127);
}

void CDecodePipeline::SetMirror(bool mirror) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_look.mirror = mirror;
}

void CDecodePipeline::SetFlip(bool flip) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_look.flip = flip;
}

void CDecodePipeline::SetOverlayText(const std::wstring& text, int position) {
    if (position < 0 || position > 8)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (text.empty())
        m_look.overlays.erase(position);
    else
        m_look.overlays[position] = text;
}

void CDecodePipeline::SetDecodeFlags(int flags) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_look.flags = flags;
}

QImage CDecodePipeline::TakePicture(QSize* decoded) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_fresh)
        return QImage();
    m_fresh = false;
    if (decoded != nullptr)
        *decoded = m_newestDecoded;
    return m_newest;
}

QImage CDecodePipeline::LastPicture() const {
    AVFrame* frame = av_frame_alloc();
    if (frame == nullptr)
        return QImage();
    Look look;
    QImage picture;
    VideoPayload stamp;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        look = m_look;
        stamp = m_shotStamp;
        if (m_shotFrame != nullptr && m_shotFrame->buf[0] != nullptr)
            av_frame_ref(frame, m_shotFrame);
        else
            picture = m_shotThermal.convertToFormat(kPictureFormat);
    }
    if (frame->width > 0 && frame->height > 0) {
        picture = ScalerPicture(frame->width, frame->height);
        Scalers scalers;
        Scratch scratch;
        if (picture.isNull() || !Convert(scalers, scratch, frame, look, picture))
            picture = QImage();
    }
    av_frame_free(&frame);
    if (!picture.isNull()) {
        std::map<int, Label> labels;
        Decorate(picture, stamp, look, labels);
    }
    return picture;
}

void CDecodePipeline::Drain(Scratch& scratch) {
    Queued item;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!item.data.empty() && m_spare.size() < kQueueLimit)
                m_spare.push_back(std::move(item.data));
            if (m_stop || m_queue.empty())
                return;
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        Decode(item, scratch);
    }
}

void CDecodePipeline::Announce() {
    if (m_announce && m_ready)
        m_ready();
    m_announce = false;
}

bool CDecodePipeline::Finished() {
    Announce();
    std::lock_guard<std::mutex> guard(m_lock);
    m_scheduled = !m_stop && !m_queue.empty();
    return m_scheduled;
}

bool CDecodePipeline::OpenCodec(int codec) {
    if (m_openCodec == codec && m_context != nullptr)
        return true;
    CloseCodec();
    VideoCodecInfo info;
    DescribeVideoCodec(codec, info);
    const AVCodec* decoder = avcodec_find_decoder(CodecId(info.family));
    if (decoder == nullptr)
        return false;
    m_context = avcodec_alloc_context3(decoder);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (m_context == nullptr || m_packet == nullptr || m_frame == nullptr)
        return false;
    m_context->thread_count = 1;
    if (avcodec_open2(m_context, decoder, nullptr) < 0) {
        CloseCodec();
        return false;
    }
    m_openCodec = codec;
    m_presented = false;
    return true;
}

void CDecodePipeline::CloseCodec() {
    avcodec_free_context(&m_context);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    m_scalers.Reset();
    m_openCodec = -1;
}

void CDecodePipeline::Decode(const Queued& item, Scratch& scratch) {
    const int64_t started = NowUs();
    VideoCodecInfo info;
    VideoPayload payload;
    DescribeVideoCodec(item.codec, info);
    if (!ExtractVideoPayload(info, item.data.data(), static_cast<uint32_t>(item.data.size()), payload))
        return;
    Look look;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        look = m_look;
    }
    if (info.family == VideoCodecFamily::kThermal) {
        std::vector<uint8_t> grey(kMaxThermalSamples);
        int width = 0;
        int height = 0;
        if (!DecodeThermalFrame(payload.data, payload.length, width, height, grey.data(),
                                static_cast<uint32_t>(grey.size())))
            return;
        const QImage picture = QImage(grey.data(), width, height, width, QImage::Format_Grayscale8).copy();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            av_frame_unref(m_shotFrame);
            m_shotThermal = picture;
            m_shotStamp = VideoPayload{nullptr, 0, payload.hasTime, payload.seconds, payload.microseconds};
        }
        QImage shown = picture.scaled(OutputSize(picture.size(), look)).convertToFormat(kPictureFormat);
        Finish(shown, picture.size(), payload, look);
        TraceDecodeTime(look.flags, started);
        return;
    }
    // After a decoding error, frames are skipped up to the next key frame.
    if (m_threadWaitKey && !item.key)
        return;
    m_threadWaitKey = false;
    if (!OpenCodec(item.codec))
        return;
    if (!FillPacket(payload, item.key, scratch))
        return;
    int result = avcodec_send_packet(m_context, m_packet);
    av_packet_unref(m_packet);
    if (result < 0 && result != AVERROR(EAGAIN)) {
        avcodec_flush_buffers(m_context);
        m_threadWaitKey = true;
        m_presented = false;
        return;
    }
    const bool presentedBefore = m_presented;
    while ((result = avcodec_receive_frame(m_context, m_frame)) >= 0) {
        if (m_frame->width > 0 && m_frame->height > 0 && !(m_frame->flags & AV_FRAME_FLAG_CORRUPT)) {
            Present(m_frame, payload, look, scratch);
            m_presented = true;
        }
        av_frame_unref(m_frame);
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
        avcodec_flush_buffers(m_context);
        m_threadWaitKey = true;
        m_presented = false;
        return;
    }
    // A decoder that keeps pictures back for reordering (a stream that declares B-frames, an
    // MPEG-4 layer without the low-delay flag) would show the first key frame only with the next
    // frame, which at a low frame rate is seconds later.
    if (item.key && !presentedBefore && !m_presented)
        PresentKeyFrameNow(item, payload, look, scratch);
    TraceDecodeTime(look.flags, started);
}

bool CDecodePipeline::FillPacket(const VideoPayload& payload, bool key, Scratch& scratch) {
    AVBufferRef*& bytes = scratch.packetBytes;
    const size_t needed = size_t(payload.length) + AV_INPUT_BUFFER_PADDING_SIZE;
    if (bytes == nullptr || !av_buffer_is_writable(bytes) || bytes->size < needed) {
        av_buffer_unref(&bytes);
        // Room for a larger frame than this one, so that a key frame rarely needs new memory.
        bytes = av_buffer_alloc(std::max(needed + needed / 2, size_t{64} << 10));
        if (bytes == nullptr)
            return false;
    }
    m_packet->buf = av_buffer_ref(bytes);
    if (m_packet->buf == nullptr)
        return false;
    std::memcpy(bytes->data, payload.data, payload.length);
    std::memset(bytes->data + payload.length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    m_packet->data = bytes->data;
    m_packet->size = static_cast<int>(payload.length);
    m_packet->flags = key ? AV_PKT_FLAG_KEY : 0;
    return true;
}

void CDecodePipeline::PresentKeyFrameNow(const Queued& item, const VideoPayload& payload, const Look& look,
                                         Scratch& scratch) {
    VideoCodecInfo info;
    DescribeVideoCodec(item.codec, info);
    const AVCodec* decoder = avcodec_find_decoder(CodecId(info.family));
    AVCodecContext* alone = decoder != nullptr ? avcodec_alloc_context3(decoder) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (alone != nullptr && packet != nullptr && frame != nullptr) {
        alone->thread_count = 1;
        packet->data = const_cast<uint8_t*>(payload.data);
        packet->size = static_cast<int>(payload.length);
        packet->flags = AV_PKT_FLAG_KEY;
        // The empty packet drains what the decoder keeps back.
        if (avcodec_open2(alone, decoder, nullptr) >= 0 && avcodec_send_packet(alone, packet) >= 0 &&
            avcodec_send_packet(alone, nullptr) >= 0 && avcodec_receive_frame(alone, frame) >= 0 &&
            frame->width > 0 && frame->height > 0 && !(frame->flags & AV_FRAME_FLAG_CORRUPT)) {
            Present(frame, payload, look, scratch);
            m_presented = true;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&alone);
}

void CDecodePipeline::Present(AVFrame* frame, const VideoPayload& payload, const Look& look,
                              Scratch& scratch) {
    if (look.hue != 0)
        RotateChroma(frame, look.hue);
    QImage* picture = Scale(frame, look, scratch);
    const QSize decoded(frame->width, frame->height);
    {
        // The frame itself is kept, not a copy nor a new reference: the decoder's buffer lives on
        // until the next picture's.
        std::lock_guard<std::mutex> guard(m_lock);
        av_frame_unref(m_shotFrame);
        av_frame_move_ref(m_shotFrame, frame);
        m_shotThermal = QImage();
        m_shotStamp = VideoPayload{nullptr, 0, payload.hasTime, payload.seconds, payload.microseconds};
    }
    if (picture != nullptr)
        Finish(*picture, decoded, payload, look);
}

QSize CDecodePipeline::OutputSize(const QSize& decoded, const Look& look) const {
    if (m_size) {
        const QSize wanted = m_size(decoded);
        return wanted.width() > 0 && wanted.height() > 0 ? wanted : decoded;
    }
    return QSize(look.outWidth > 0 ? look.outWidth : decoded.width(),
                 look.outHeight > 0 ? look.outHeight : decoded.height());
}

QImage& CDecodePipeline::PictureBuffer(int width, int height) {
    constexpr size_t kPictures = 4;
    for (QImage& picture : m_pictures) {
        if (picture.isDetached() && picture.size() == QSize(width, height))
            return picture;
    }
    if (m_pictures.size() < kPictures) {
        m_pictures.push_back(ScalerPicture(width, height));
        return m_pictures.back();
    }
    // All are still shown or of another size: a new one takes a place, the one there lives on
    // with whoever holds it.
    QImage& place = m_pictures[m_nextPicture++ % kPictures];
    place = ScalerPicture(width, height);
    return place;
}

QImage* CDecodePipeline::Scale(AVFrame* frame, const Look& look, Scratch& scratch) {
    const QSize size = OutputSize(QSize(frame->width, frame->height), look);
    QImage& picture = PictureBuffer(size.width(), size.height());
    return !picture.isNull() && Convert(m_scalers, scratch, frame, look, picture) ? &picture : nullptr;
}

SwsContext* CDecodePipeline::KeptScaler::For(int srcWidth, int srcHeight, int srcFormat, int width, int height,
                                              int format) {
    const std::array<int, 6> wanted{srcWidth, srcHeight, srcFormat, width, height, format};
    if (context != nullptr && madeFor == wanted)
        return context;
    sws_freeContext(context);
    context = sws_getContext(srcWidth, srcHeight, static_cast<AVPixelFormat>(srcFormat), width, height,
                             static_cast<AVPixelFormat>(format), SWS_BILINEAR, nullptr, nullptr, nullptr);
    madeFor = wanted;
    details.reset();
    return context;
}

void CDecodePipeline::KeptScaler::SetDetails(bool fullRange, int brightness, int contrast, int saturation) {
    const std::array<int, 4> wanted{fullRange ? 1 : 0, brightness, contrast, saturation};
    if (details == wanted)
        return;
    const int* table = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(context, table, wanted[0], table, 1, brightness, contrast, saturation);
    details = wanted;
}

void CDecodePipeline::KeptScaler::Reset() {
    sws_freeContext(context);
    context = nullptr;
}

void CDecodePipeline::Scalers::Reset() {
    resize.Reset();
    convert.Reset();
}

CDecodePipeline::Scratch::~Scratch() {
    for (Kept& kept : m_kept)
        av_frame_free(&kept.frame);
    av_buffer_unref(&packetBytes);
}

AVFrame* CDecodePipeline::Scratch::Frame(int use, int format, int width, int height) {
    auto kept = std::find_if(m_kept.begin(), m_kept.end(),
                             [&](const Kept& k) { return k.use == use && k.format == format; });
    if (kept == m_kept.end())
        kept = m_kept.insert(m_kept.end(), Kept{use, format});
    if (kept->width < width || kept->height < height) {
        const int keptWidth = std::max(kept->width, width);
        const int keptHeight = std::max(kept->height, height);
        kept->width = kept->height = 0;
        if (kept->frame == nullptr)
            kept->frame = av_frame_alloc();
        if (kept->frame == nullptr)
            return nullptr;
        AVFrame* frame = kept->frame;
        av_frame_unref(frame);
        frame->format = format;
        frame->width = keptWidth;
        frame->height = keptHeight;
        if (av_frame_get_buffer(frame, 0) < 0) {
            av_frame_unref(frame);
            return nullptr;
        }
        // The padding line beyond an odd height, which nobody writes, is converted too.
        for (AVBufferRef* buffer : frame->buf) {
            if (buffer != nullptr)
                std::memset(buffer->data, 0, buffer->size);
        }
        kept->width = keptWidth;
        kept->height = keptHeight;
    }
    kept->frame->width = width;
    kept->frame->height = height;
    return kept->frame;
}

const AVFrame* CDecodePipeline::Halved(Scratch& scratch, const AVFrame* frame, int width, int height) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!Halvable(desc))
        return frame;
    const int planes = av_pix_fmt_count_planes(format);
    const AVFrame* from = frame;
    for (size_t step = 0;; ++step) {
        const bool columns = from->width > 1 && 2 * width <= from->width;
        const bool lines = from->height > 1 && 2 * height <= from->height;
        if (!columns && !lines)
            return from;
        // Each halving reads the one before: they take turns in two frames.
        AVFrame* to = scratch.Frame(kHalvedUse + int(step % 2), format,
                                    columns ? (from->width + 1) / 2 : from->width,
                                    lines ? (from->height + 1) / 2 : from->height);
        if (to == nullptr)
            return nullptr;
        for (int plane = 0; plane < planes; ++plane) {
            const bool chroma = plane == 1 || plane == 2;
            const int planeWidth = chroma ? AV_CEIL_RSHIFT(from->width, desc->log2_chroma_w) : from->width;
            const int planeHeight = chroma ? AV_CEIL_RSHIFT(from->height, desc->log2_chroma_h) : from->height;
            HalvePlane(from->data[plane], from->linesize[plane], planeWidth, planeHeight, columns, lines,
                       to->data[plane], to->linesize[plane]);
        }
        from = to;
    }
}

bool CDecodePipeline::Convert(Scalers& scalers, Scratch& scratch, const AVFrame* frame, const Look& look,
                              QImage& picture) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const int width = picture.width();
    const int height = picture.height();
    // The converter's fast path takes lines in pairs: at an odd height it would convert through
    // its general scaler, several times slower. The last line goes with one more, read from the
    // planes' padding lines and written to the picture's spare line, which nobody sees.
    const int rows = (height + 1) & ~1;
    // Scaled within the decoded format first, then converted at the picture's size: the scaler
    // converts a picture of unchanged size to BGRA several times faster than while scaling it.
    const AVFrame* source = Halved(scratch, frame, width, height);
    if (source == nullptr)
        return false;
    if (source->width != width || source->height != height) {
        AVFrame* resized = scratch.Frame(kResizedUse, frame->format, width, rows);
        if (resized == nullptr)
            return false;
        SwsContext* resize = scalers.resize.For(source->width, source->height, format, width, height, format);
        if (resize == nullptr)
            return false;
        sws_scale(resize, source->data, source->linesize, 0, source->height, resized->data, resized->linesize);
        source = resized;
    }
    SwsContext* scaler = scalers.convert.For(width, rows, format, width, rows, AV_PIX_FMT_BGRA);
    if (scaler == nullptr)
        return false;
    const bool fullRange = format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
                           format == AV_PIX_FMT_YUVJ444P || frame->color_range == AVCOL_RANGE_JPEG;
    // Brightness, contrast and saturation in 16.16 fixed point, as the colour-space details take them.
    const int brightness = ((Percent(look.brightness) << 16) + 50) / 100;
    const int contrast = (((Percent(look.contrast) + 100) << 16) + 50) / 100;
    const int saturation = (((Percent(look.saturation) + 100) << 16) + 50) / 100;
    scalers.convert.SetDetails(fullRange, brightness, contrast, saturation);
    // BGRA from the scaler has every alpha at 255: the picture is opaque in the format windows
    // draw from without a conversion.
    // Every pixel is written: a picture used before needs no clearing.
    uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, source->data, source->linesize, 0, rows, planes, strides);
    return true;
}

const CDecodePipeline::Label& CDecodePipeline::LabelFor(std::map<int, Label>& labels, int key, int position,
                                                        const QString& text, const QSize& picture) {
    Label& label = labels[key];
    if (label.text != text || label.picture != picture)
        label = DrawnLabel(position, text, picture);
    return label;
}

CDecodePipeline::Label CDecodePipeline::DrawnLabel(int position, const QString& text, const QSize& picture) {
    constexpr size_t kKept = 256;
    auto& drawn = s_sharedLabels.labels;
    std::lock_guard<std::mutex> guard(s_sharedLabels.lock);
    const auto key = std::make_tuple(position, picture.width(), picture.height(), text);
    if (const auto found = drawn.find(key); found != drawn.end())
        return found->second;
    if (drawn.size() >= kKept)
        drawn.clear();
    Label& label = drawn[key];
    label.text = text;
    label.picture = picture;
    // Drawn only where the text lands in the picture, one pixel more for its outline, on a clear
    // canvas of that size.
    const QRect area = QRect(QPoint(0, 0), picture).adjusted(4, 4, -4, -4);
    QImage canvas(1, 1, kPictureFormat);
    QFont font;
    QRect bounds = QFontMetrics(font, &canvas).boundingRect(area, Alignment(position), text);
    // In a small window's picture the text is made smaller until it fits, down to a size still read
    // at a glance: at the usual size the time stamp is wider than a picture in a grid of 64 windows,
    // and would be cut at the picture's margin.
    constexpr int kSmallestPixels = 7;
    int pixels =
        font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * canvas.logicalDpiY() / 72);
    while (!text.isEmpty() && !area.contains(bounds) && pixels > kSmallestPixels) {
        font.setPixelSize(--pixels);
        bounds = QFontMetrics(font, &canvas).boundingRect(area, Alignment(position), text);
    }
    bounds.adjust(0, 0, 1, 1);
    label.at = bounds.topLeft();
    if (text.isEmpty() || bounds.isEmpty())
        return label;
    canvas = QImage(bounds.size(), kPictureFormat);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.translate(-bounds.topLeft());
        DrawText(painter, font, area, position, text);
    }
    label.pixels = canvas;
    return label;
}

void CDecodePipeline::Decorate(QImage& picture, const VideoPayload& payload, const Look& look,
                               std::map<int, Label>& labels) {
    MirrorInPlace(picture, look.mirror, look.flip);
    const int timeMode = look.flags & kDecodeFlagTimeMask;
    const bool stamped = payload.hasTime && timeMode != 1;
    if (look.overlays.empty() && !stamped)
        return;
    std::vector<const Label*> drawn;
    for (const auto& [position, text] : look.overlays)
        drawn.push_back(&LabelFor(labels, position, position, QString::fromStdWString(text), picture.size()));
    if (stamped)
        drawn.push_back(&LabelFor(
            labels, kStampLabel, 8,
            QString::fromStdString(VideoStampText(payload.seconds, payload.microseconds, timeMode == 2)),
            picture.size()));
    for (const Label* label : drawn)
        BlendLabel(picture, label->pixels, label->at);
}

void CDecodePipeline::Finish(QImage& picture, const QSize& decoded, const VideoPayload& payload,
                             const Look& look) {
    Decorate(picture, payload, look, m_labels);
    // Every picture is announced: one not announced yet is before this one takes its place.
    Announce();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_newest = picture;
        m_newestDecoded = decoded;
        m_fresh = true;
    }
    m_announce = true;
}
