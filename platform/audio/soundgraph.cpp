// The sound-file graph: decodes a whole file to PCM once, then plays it by the platform clock.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "platform/audio/dshow.h"
#include "platform/audio/internal/audiostate.h"
#include "platform/audio/internal/devicestream.h"
#include "platform/clock.h"
#include "platform/fileapi.h"
#include "platform/winmsg.h"

namespace zplat::audio {
namespace {

// Positions and durations count units of 100 ns, so one millisecond of the tick equals 10000 of
// them.
constexpr LONGLONG kUnitsPerSecond = 10000000;
// Alarm sounds are short; a file decodes to at most ten minutes of audio.
constexpr uint64_t kMaxSeconds = 600;

struct Decoded {
    WAVEFORMATEX format{};
    std::vector<uint8_t> pcm;
};

// Fills out with interleaved 16-bit PCM at the file's own sample rate, mono for one channel and
// stereo for two or more. On a late failure out may already hold a format, so its contents count
// only after S_OK.
HRESULT DecodeFile(const std::string& path, Decoded* out) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return VFW_E_NOT_FOUND;
    AVFormatContext* container = nullptr;
    if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0)
        return VFW_E_UNSUPPORTED_STREAM;
    // Each guard holds the address of a local pointer because the FFmpeg free functions take a
    // pointer to it. A guard is declared only once its pointer is set, and they unwind in reverse:
    // resampler, decoder, container.
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closeContainer(&container,
                                                                                  avformat_close_input);
    if (avformat_find_stream_info(container, nullptr) < 0)
        return VFW_E_UNSUPPORTED_STREAM;
    const AVCodec* codec = nullptr;
    int index = av_find_best_stream(container, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || codec == nullptr)
        return VFW_E_CANNOT_RENDER;
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    if (decoder == nullptr)
        return E_FAIL;
    std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> freeDecoder(&decoder, avcodec_free_context);
    if (avcodec_parameters_to_context(decoder, container->streams[index]->codecpar) < 0 ||
        avcodec_open2(decoder, codec, nullptr) < 0)
        return VFW_E_CANNOT_RENDER;
    int rate = decoder->sample_rate;
    int inChannels = decoder->ch_layout.nb_channels;
    if (rate < 1000 || rate > 192000 || inChannels < 1)
        return VFW_E_CANNOT_RENDER;
    // A stream may state only how many channels it has; the resampler needs a definite layout, so
    // the default one for that count is filled in.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&decoder->ch_layout, inChannels);
    int channels = std::min(inChannels, 2);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    SwrContext* resampler = nullptr;
    // The rate is the same on both sides, so only the sample format and channel count change.
    // Packed S16 puts all channels in one buffer, which is why take passes a single dst.
    if (swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, rate, &decoder->ch_layout,
                            decoder->sample_fmt, rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
        swr_free(&resampler);
        return VFW_E_CANNOT_RENDER;
    }
    std::unique_ptr<SwrContext*, void (*)(SwrContext**)> freeResampler(&resampler, swr_free);

    out->format = {WAVE_FORMAT_PCM,
                   static_cast<WORD>(channels),
                   static_cast<DWORD>(rate),
                   static_cast<DWORD>(rate * channels * 2),
                   static_cast<WORD>(channels * 2),
                   16,
                   0};
    // For 48000 Hz stereo this is 600 * 192000 = 115200000 bytes.
    const size_t limit = kMaxSeconds * out->format.nAvgBytesPerSec;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<uint8_t> chunk;
    // Converts one frame and appends it, or with null collects what the resampler still holds. The
    // size is tested before the append, so pcm can pass the limit by part of a chunk; the resize
    // at the end cuts that off.
    auto take = [&](const AVFrame* in) {
        int room = swr_get_out_samples(resampler, in != nullptr ? in->nb_samples : 0);
        if (room <= 0)
            return;
        chunk.resize(static_cast<size_t>(room) * channels * 2);
        uint8_t* dst = chunk.data();
        int got = swr_convert(resampler, &dst, room,
                              in != nullptr ? const_cast<const uint8_t**>(in->extended_data) : nullptr,
                              in != nullptr ? in->nb_samples : 0);
        if (got > 0 && out->pcm.size() < limit)
            out->pcm.insert(out->pcm.end(), chunk.begin(),
                            chunk.begin() + static_cast<size_t>(got) * channels * 2);
    };
    // One packet can yield several frames or none, so frames are read until the decoder returns
    // non-zero, as it does when it needs more input or has ended.
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            take(frame);
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(container, packet) >= 0 && out->pcm.size() < limit) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0)
            drain();
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input has ended, so frames it held back come out.
    // The resampler is emptied last because those frames pass through it too.
    avcodec_send_packet(decoder, nullptr);
    drain();
    take(nullptr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (out->pcm.size() > limit)
        out->pcm.resize(limit - limit % out->format.nBlockAlign);
    return out->pcm.empty() ? VFW_E_CANNOT_RENDER : S_OK;
}

// Two things advance during playback: the reported position, computed from the tick, and
// m_outCursor, moved by the output's worker through Fill. Run and SetPositions set both to the
// same place; after that neither corrects the other. RenderFile must succeed before Run or
// SetPositions. m_lock guards the playback state, and since Fill takes it, a DeviceStream must not
// be destroyed while it is held.
class CFilterGraph final : public IGraphBuilder,
                           public IMediaControl,
                           public IMediaSeeking,
                           public IMediaEventEx {
public:
    HRESULT QueryInterface(const GUID& iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (std::memcmp(&iid, &IID_IMediaControl, sizeof iid) == 0)
            *object = static_cast<IMediaControl*>(this);
        else if (std::memcmp(&iid, &IID_IMediaSeeking, sizeof iid) == 0)
            *object = static_cast<IMediaSeeking*>(this);
        else if (std::memcmp(&iid, &IID_IMediaEventEx, sizeof iid) == 0)
            *object = static_cast<IMediaEventEx*>(this);
        else
            return E_NOINTERFACE;
        // Each pointer handed out carries its own reference and needs its own Release.
        ++m_refs;
        return S_OK;
    }
    ULONG Release() override {
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT RenderFile(LPCWSTR file, LPCWSTR) override {
        if (file == nullptr)
            return E_POINTER;
        if (StepFails("RenderFile"))
            return E_FAIL;
        // Decoding into a local without m_lock keeps a long file from blocking the other methods,
        // and a failed decode leaves the graph as it was. A graph takes one file: a second one is
        // refused after decoding.
        Decoded decoded;
        HRESULT hr = DecodeFile(NativePath(file), &decoded);
        if (hr != S_OK)
            return hr;
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_rendered)
            return E_FAIL;
        m_format = decoded.format;
        m_pcm = std::move(decoded.pcm);
        // 24000 bytes of 8000 Hz mono are 12000 frames, and 12000 * 10000000 / 8000 gives
        // 15000000, which is 1.5 s.
        m_duration = static_cast<LONGLONG>(m_pcm.size() / m_format.nBlockAlign) * kUnitsPerSecond /
                     m_format.nSamplesPerSec;
        m_stop = m_duration;
        m_rendered = true;
        return S_OK;
    }

    HRESULT Run() override {
        std::unique_ptr<DeviceStream> previous;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_rendered)
                return E_FAIL;
            if (m_running)
                return S_OK;
            // The clock is started before the device is opened, so the position already moves
            // while the opening takes place.
            m_runFrom = m_position;
            m_runTick = GetTickCount64();
            m_running = true;
            m_outCursor = ByteAt(m_position);
            m_endPosted = false;
            previous = std::move(m_output);
        }
        // Streams are joined and opened outside the lock their worker takes to fill.
        previous.reset();
        std::unique_ptr<DeviceStream> output = DeviceStream::Open(
            false, "default", m_format, [this](uint8_t* data, size_t bytes) { Fill(data, bytes); });
        std::lock_guard<std::mutex> guard(m_lock);
        // Stop or another Run may have come in while the lock was free. The new stream then goes
        // to previous, which outlives guard and so is destroyed after the unlock.
        if (m_running && m_output == nullptr)
            m_output = std::move(output);
        else
            previous = std::move(output);
        return S_OK;
    }

    // The first call freezes the position and asks the stream to stop. S_FALSE means the stream
    // has not finished yet, and the caller repeats Stop until it gets S_OK.
    HRESULT Stop() override {
        std::unique_ptr<DeviceStream> ended;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_running) {
                m_position = CurrentLocked();
                m_running = false;
                if (m_output != nullptr)
                    m_output->RequestStop();
            }
            if (m_output != nullptr && !m_output->Finished())
                return S_FALSE;
            // ended is declared outside the block, so the stream is destroyed after m_lock is
            // released.
            ended = std::move(m_output);
        }
        return S_OK;
    }

    HRESULT GetState(LONG, OAFilterState* state) override {
        if (state == nullptr)
            return E_POINTER;
        // Reaching the stop position does not change the state; it stays State_Running until Stop
        // is called.
        std::lock_guard<std::mutex> guard(m_lock);
        *state = m_running ? State_Running : State_Stopped;
        return S_OK;
    }

    HRESULT GetCurrentPosition(LONGLONG* position) override {
        if (position == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_lock);
        *position = CurrentLocked();
        return S_OK;
    }
    HRESULT GetStopPosition(LONGLONG* position) override {
        if (position == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_lock);
        *position = m_stop;
        return S_OK;
    }
    HRESULT GetDuration(LONGLONG* duration) override {
        if (duration == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_lock);
        *duration = m_duration;
        return S_OK;
    }
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_rendered)
            return E_FAIL;
        if ((stopFlags & 0x3) == AM_SEEKING_AbsolutePositioning && stop != nullptr)
            m_stop = std::clamp<LONGLONG>(*stop, 0, m_duration);
        if ((currentFlags & 0x3) == AM_SEEKING_AbsolutePositioning && current != nullptr) {
            m_position = std::clamp<LONGLONG>(*current, 0, m_duration);
            // Restarting the clock here makes a seek during playback count from the new place, and
            // clearing m_endPosted lets the end be announced again.
            m_runFrom = m_position;
            m_runTick = GetTickCount64();
            m_outCursor = ByteAt(m_position);
            m_endPosted = false;
        }
        return S_OK;
    }

    HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR param) override {
        std::lock_guard<std::mutex> guard(m_lock);
        // A window of 0 turns the notification off. If the end was reached without one, a window
        // set later in the same run is notified by the next Fill.
        m_notifyWindow = window;
        m_notifyMessage = message;
        m_notifyParam = param;
        return S_OK;
    }

private:
    // The stream is destroyed when output leaves scope, before the members go, so a Fill still in
    // progress finds m_lock and m_pcm alive.
    ~CFilterGraph() {
        std::unique_ptr<DeviceStream> output;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            output = std::move(m_output);
        }
    }

    // Needs m_lock held. The result stops at m_stop but does not drop below m_runFrom: a run from
    // 10000000 with the stop at 4000000 stays at 10000000.
    LONGLONG CurrentLocked() const {
        if (!m_running)
            return m_position;
        LONGLONG elapsed = static_cast<LONGLONG>(GetTickCount64() - m_runTick) * 10000;
        return std::max(m_runFrom, std::min(m_runFrom + elapsed, m_stop));
    }

    // Rounds down to a whole frame so that the cursor does not split a sample: at 8000 Hz mono,
    // 10000000 gives frame 8000 and byte 16000.
    size_t ByteAt(LONGLONG position) const {
        uint64_t frames = static_cast<uint64_t>(position) * m_format.nSamplesPerSec / kUnitsPerSecond;
        return std::min<size_t>(frames * m_format.nBlockAlign, m_pcm.size());
    }

    // The output's worker asks for the next period: the file from the cursor up to the stop
    // position while running, silence otherwise. Reaching the stop position posts the
    // notification message once per run.
    void Fill(uint8_t* data, size_t bytes) {
        std::lock_guard<std::mutex> guard(m_lock);
        size_t end = m_running ? ByteAt(m_stop) : 0;
        // The comparison comes first because the subtraction is unsigned and would wrap if the
        // cursor lay past the stop position.
        size_t n = m_outCursor < end ? std::min(bytes, end - m_outCursor) : 0;
        std::memcpy(data, m_pcm.data() + m_outCursor, n);
        std::memset(data + n, 0, bytes - n);
        m_outCursor += n;
        if (m_running && m_outCursor >= end && !m_endPosted && m_notifyWindow != 0) {
            m_endPosted = true;
            PostMessageW(reinterpret_cast<HWND>(m_notifyWindow), static_cast<UINT>(m_notifyMessage), 0,
                         m_notifyParam);
        }
    }

    std::atomic<ULONG> m_refs{1};
    std::mutex m_lock;
    bool m_rendered = false;
    WAVEFORMATEX m_format{};
    std::vector<uint8_t> m_pcm;
    LONGLONG m_duration = 0;
    LONGLONG m_stop = 0;
    // The resting position. During a run it is not updated; CurrentLocked works from m_runFrom and
    // m_runTick instead.
    LONGLONG m_position = 0;
    LONGLONG m_runFrom = 0;
    uint64_t m_runTick = 0;
    bool m_running = false;
    size_t m_outCursor = 0;
    std::unique_ptr<DeviceStream> m_output;
    OAHWND m_notifyWindow = 0;
    LONG m_notifyMessage = 0;
    LONG_PTR m_notifyParam = 0;
    bool m_endPosted = false;
};

}  // namespace
}  // namespace zplat::audio

// The caller receives the first reference and gives it up with Release.
HRESULT CreateFilterGraph(IGraphBuilder** graph) {
    if (graph == nullptr)
        return E_POINTER;
    *graph = new zplat::audio::CFilterGraph;
    return S_OK;
}
