#pragma once
// The FFmpeg decoding behind the video components: frames are queued by the caller and decoded on
// the decode threads every pipeline shares (one pipeline on one thread at a time); each picture is scaled,
// adjusted (brightness, contrast, hue, saturation, mirror, flip) and labelled with the overlay texts, then
// kept as the newest picture and announced.
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/viewer/component/VideoInput.h"

struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Averages pairs of columns and/or pairs of lines of a plane of 8-bit samples, an odd last one
// paired with itself: width x height into (width + 1) / 2 or width by (height + 1) / 2 or height.
void HalvePlane(const uint8_t* src, int srcStride, int width, int height, bool columns, bool lines, uint8_t* dst,
                int dstStride);

class CDecodePipeline {
public:
    // The pictures' format: the one bitmaps hold, so that showing a picture copies nothing.
    static constexpr QImage::Format kPictureFormat = QImage::Format_ARGB32_Premultiplied;
    // Frames a queue holds; beyond it the queue is dropped up to the next key frame.
    static constexpr size_t kQueueLimit = 32;
    // Frames queued for a pipeline waiting for a decode thread that bring another thread in.
    static constexpr size_t kBehindFrames = 4;

    // `ready` runs on a decode thread once for each new picture, at the latest when the thread has
    // decoded the frames it found queued (that picture is then the newest). `size`, when given,
    // answers there before each picture the size a picture decoded at that size is made at (instead of the
    // output size).
    explicit CDecodePipeline(std::function<void()> ready, std::function<QSize(const QSize&)> size = nullptr);
    // Stops.
    ~CDecodePipeline();
    // Drops the queued frames and returns once no decode thread runs this pipeline any more (its
    // owner stops it before `ready`'s target goes).
    void Stop();
    CDecodePipeline(const CDecodePipeline&) = delete;
    CDecodePipeline& operator=(const CDecodePipeline&) = delete;

    bool SetCodec(int index);
    void SetPictureSize(int width, int height);
    // 0 when queued; 1 for a refused frame (malformed, too large, waiting for a key frame).
    int Push(const uint8_t* data, int length, bool key);

    // Size the pictures are scaled to; 0 x 0 keeps the decoded size.
    void SetOutputSize(int width, int height);
    void SetBCHS(int brightness, int contrast, int hue, int saturation);
    void SetMirror(bool mirror);
    void SetFlip(bool flip);
    void SetOverlayText(const std::wstring& text, int position);
    void SetDecodeFlags(int flags);

    // The newest picture not taken yet (null image when none), and the size it was decoded at.
    QImage TakePicture(QSize* decoded = nullptr);
    // The newest picture at the size it was decoded at, for snapshots: made from the decoded frame
    // kept for them, with the settings of now.
    QImage LastPicture() const;

private:
    struct Queued {
        std::vector<uint8_t> data;
        int codec = 0;
        bool key = false;
    };
    struct Look {
        int brightness = 0, contrast = 0, hue = 0, saturation = 0;
        bool mirror = false, flip = false;
        int flags = 0;
        int outWidth = 0, outHeight = 0;
        std::map<int, std::wstring> overlays;
    };

    class Threads;
    class Scratch;
    // Made when the module is loaded, so destroyed when it is unloaded or the process ends: ends
    // the decode threads before their code goes.
    struct ThreadsEnd {
        ~ThreadsEnd();
    };
    static ThreadsEnd s_threadsEnd;
    // A decode thread decodes the queued frames until none is left, without waiting in between.
    // Its newest picture is announced with the others of the thread's round, when that is done, or
    // when the next picture comes.
    void Drain(Scratch& scratch);
    // Calls `ready` for a picture not announced yet.
    void Announce();
    // The round is done: announces; true when frames came meanwhile (the pipeline stays scheduled).
    bool Finished();
    void Decode(const Queued& item, Scratch& scratch);
    bool OpenCodec(int codec);
    void CloseCodec();
    // Puts the payload in m_packet, in the scratch's packet bytes. False when there is no memory for it.
    bool FillPacket(const VideoPayload& payload, bool key, Scratch& scratch);
    // Decodes the key frame alone in a decoder of its own, drained at once, and presents it.
    void PresentKeyFrameNow(const Queued& item, const VideoPayload& payload, const Look& look,
                            Scratch& scratch);
    // Makes the frame's picture and keeps the frame for snapshots: its references move out of `frame`.
    void Present(AVFrame* frame, const VideoPayload& payload, const Look& look, Scratch& scratch);
    // The size a picture decoded at `decoded` is made at.
    QSize OutputSize(const QSize& decoded, const Look& look) const;
    // The scaled picture, in a picture of the pipeline's own; null when the scaler cannot be had.
    QImage* Scale(AVFrame* frame, const Look& look, Scratch& scratch);
    // A scaler kept for one size and format on each side, made anew only when they change: the
    // library's own cache compares them with what a scaler changed for itself (the format of
    // full-range planes, the chroma interpolation it adds at odd output widths), and so would make
    // a new one for every picture.
    // Its colour-space details are set only when they change, not with every picture.
    struct KeptScaler {
        SwsContext* context = nullptr;
        std::array<int, 6> madeFor{};
        std::optional<std::array<int, 4>> details;
        SwsContext* For(int srcWidth, int srcHeight, int srcFormat, int width, int height, int format);
        // The range of the source and the brightness, contrast and saturation, for `context`.
        void SetDetails(bool fullRange, int brightness, int contrast, int saturation);
        void Reset();
    };
    // What scales and converts frames: the scaler within the decoded format and the converter to
    // the pictures' format.
    struct Scalers {
        KeptScaler resize;
        KeptScaler convert;
        Scalers() = default;
        Scalers(const Scalers&) = delete;
        Scalers& operator=(const Scalers&) = delete;
        ~Scalers() { Reset(); }
        void Reset();
    };
    // Memory each picture is written through and nothing is kept in: the packet's bytes, the halved
    // planes and the scaled ones. A decode thread has one for all the pipelines it runs: a
    // pipeline's own would have left the caches since its camera's last frame, and every line
    // written to it would be fetched from memory first.
    class Scratch {
    public:
        Scratch() = default;
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;
        ~Scratch();
        // A frame of the format at `width` x `height`, in the memory kept for that use and format:
        // grown when too small and never shrunk, so that windows of a few sizes take turns in it
        // (its lines may be longer than the width). Null when there is no memory for it.
        AVFrame* Frame(int use, int format, int width, int height);
        // The bytes of the packet decoded: the decoder copies a packet it gets no reference to
        // into memory of its own, allocated and freed with every frame; this is reused once it
        // lets go.
        AVBufferRef* packetBytes = nullptr;

    private:
        struct Kept {
            int use = 0;
            int format = 0;
            int width = 0;
            int height = 0;
            AVFrame* frame = nullptr;
        };
        std::vector<Kept> m_kept;
    };
    // Scales and converts the frame into the whole picture, with the look's colours.
    static bool Convert(Scalers& scalers, Scratch& scratch, const AVFrame* frame, const Look& look,
                        QImage& picture);
    // The frame with its columns and lines averaged in pairs as long as the picture is at most half
    // as wide or as high: the scaler filters every source line across before it scales down, at
    // several times the cost. The frame itself when it is not that large or not in planes of bytes;
    // null when memory for the halves cannot be had.
    static const AVFrame* Halved(Scratch& scratch, const AVFrame* frame, int width, int height);
    // A picture of that size that only this pipeline holds: one of those it made before that
    // everyone else has let go of, when there is one.
    QImage& PictureBuffer(int width, int height);
    void Finish(QImage& picture, const QSize& decoded, const VideoPayload& payload, const Look& look);
    // A text as drawn at its overlay position over pictures of one size: its pixels and where they go.
    struct Label {
        QString text;
        QSize picture;
        QPoint at;
        QImage pixels;
    };
    // Mirrors or flips the picture and draws the overlay texts and the time stamp over it. Each
    // label is kept by its key (an overlay position, or the time stamp's) and drawn anew only when
    // its text or the picture size changed: drawing text costs far more than copying it.
    static void Decorate(QImage& picture, const VideoPayload& payload, const Look& look,
                         std::map<int, Label>& labels);
    static const Label& LabelFor(std::map<int, Label>& labels, int key, int position, const QString& text,
                                 const QSize& picture);
    // The label as any pipeline drew it before, or drawn now and kept for the others.
    static Label DrawnLabel(int position, const QString& text, const QSize& picture);
    struct SharedLabels;
    static SharedLabels s_sharedLabels;

    std::function<void()> m_ready;
    std::function<QSize(const QSize&)> m_size;
    mutable std::mutex m_lock;
    std::deque<Queued> m_queue;
    // Buffers of frames decoded, for the next frames queued: no allocation per frame.
    std::vector<std::vector<uint8_t>> m_spare;
    // Queued frames wait for a decode thread: the pipeline is on the decode threads' list or being
    // drained. A frame queued meanwhile costs no hand-off.
    bool m_scheduled = false;
    bool m_stop = false;
    bool m_waitKey = true;
    int m_codec = 0;
    Look m_look;
    QImage m_newest;
    QSize m_newestDecoded;
    bool m_fresh = false;
    // What snapshots are made from: the newest decoded frame (a reference to its buffers) or thermal
    // picture, and its time stamp.
    AVFrame* m_shotFrame = nullptr;
    QImage m_shotThermal;
    VideoPayload m_shotStamp;
    // Decode threads running this pipeline now (under the decode threads' lock).
    int m_running = 0;

    // The decode thread draining the pipeline only.
    int m_openCodec = -1;
    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    Scalers m_scalers;
    bool m_threadWaitKey = false;
    // A picture came out of the decoder since it was opened or flushed.
    bool m_presented = false;
    // The newest picture is not announced yet.
    bool m_announce = false;
    std::map<int, Label> m_labels;
    // Pictures come from here: at CIF each is 400 KB, which allocated with every frame and freed
    // on the window's thread costs page faults and the allocator's locks.
    std::vector<QImage> m_pictures;
    size_t m_nextPicture = 0;
};
