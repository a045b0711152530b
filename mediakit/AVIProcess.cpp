/*
 * Turns tagged video frames and coded sound into one AVI file through an AVIWriter. InputVideo and
 * InputVideoEx first pass CheckVideoFrame, which learns the picture size, feeds the statistics and
 * may ask the sink for a split; the frame is then written, bare or with its header and texts, and
 * NoteWritten records its time or reports a failed write. InputAudio decodes to PCM before it
 * compares sample rates. Open must succeed before any input, and an object serves one file, which
 * the destructor finishes with the measured frame rate.
 */
#include "mediakit/AVIProcess.h"

#include <cstring>

#include "mediakit/FrameSizeProbe.h"
#include "platform/byteorder.h"
#include "platform/codepage.h"

namespace {

// UTF-16LE bytes of the text, cut to at most `maxUnits` code units without splitting a pair.
std::string Utf16Clamped(const std::wstring& text, int maxUnits) {
    // With maxUnits 3, two letters and a surrogate pair take 8 bytes, are cut to 6, and the lone
    // first half left at the end brings them to 4. A limit of zero or less gives an empty string.
    std::string bytes = zplat::WideToUtf16Le(text);
    size_t limit = maxUnits > 0 ? size_t(maxUnits) * 2 : 0;
    if (bytes.size() > limit) {
        bytes.resize(limit);
        if (limit >= 2) {
            const uint16_t last = zplat::LoadLE16(reinterpret_cast<const uint8_t*>(bytes.data()) + limit - 2);
            if (last >= 0xD800 && last <= 0xDBFF) {
                bytes.resize(limit - 2);
            }
        }
    }
    return bytes;
}

// Gives a position in AVIWriter::kFourCC, so the two must change together: H264 yields 3 ("h264")
// for a standard stream and 2 ("qbhd") otherwise. An unknown codec type gives -1, which makes Open
// refuse.
int FourCCIndex(int codecType, bool standard) {
    switch (codecType) {
        case IZelkAVIEX::kCodecMpeg4:
            return standard ? 0 : 1;
        case IZelkAVIEX::kCodecH264:
            return standard ? 3 : 2;
        case IZelkAVIEX::kCodecMjpeg:
            return standard ? 5 : 4;
        case IZelkAVIEX::kCodecQbtl:
            return 6;
        case IZelkAVIEX::kCodecH264SubHeader:
            return standard ? 3 : 8;
        default:
            return -1;
    }
}

}  // namespace

// The header's length is its first byte; it must hold the capture time (10 bytes).
bool HasMediaDataHeader(const uint8_t* data, int length) {
    // The time is read from bytes 2 to 9, hence the minimum of 10. At least one byte must follow
    // the header: with byte 0 at 10, a length of 10 fails and 11 passes.
    return data != nullptr && length > 0 && data[0] >= 10 && int(data[0]) < length;
}

bool GetFramePayload(const uint8_t* data, int length, int codecType, const uint8_t*& payload,
                     int& payloadLength) {
    payload = nullptr;
    payloadLength = 0;
    if (!HasMediaDataHeader(data, length)) {
        return false;
    }
    const int h = data[0];
    switch (codecType) {
        case IZelkAVIEX::kCodecMpeg4:
        case IZelkAVIEX::kCodecH264:
        case IZelkAVIEX::kCodecMjpeg:
        case IZelkAVIEX::kCodecQbtl:
            payload = data + h;
            payloadLength = length - h;
            return true;
        case IZelkAVIEX::kCodecH264SubHeader: {
            if (length - h < 14) {
                return false;
            }
            const uint32_t size = zplat::LoadBE32(data + h + 6);
            int start;
            switch (data[h + 10]) {
                case 0:
                    start = h + 14;
                    break;
                case 1:
                    start = h + 34;
                    break;
                default:
                    return false;
            }
            // With h = 10, length = 124 and byte 20 at 0, the payload starts at 24 and has room
            // for 100 bytes; a size of 101 is refused. The comparison is in 64 bits because the
            // 32-bit size may exceed what an int holds.
            const int64_t room = int64_t(length) - start;
            if (size == 0 || int64_t(size) > room) {
                return false;
            }
            payload = data + start;
            payloadLength = int(size);
            return true;
        }
        default:
            return false;
    }
}

IZelkAVIEX* CreateAVIProcess(IZelkAVISink* sink) {
    return new CAVIProcess(sink);
}

void ReleaseAVIProcess(IZelkAVIEX* process) {
    delete dynamic_cast<CAVIProcess*>(process);
}

CAVIProcess::CAVIProcess(IZelkAVISink* sink) : m_sink(sink) {
    InitAudioCodecs(kInitAudioGSM | kInitAudioAAC);
}

CAVIProcess::~CAVIProcess() {
    m_decoder.reset();
    if (m_writer) {
        // The rate must be set before the writer goes: its destructor closes the file and writes
        // this value into the final header.
        m_writer->m_frameRate = float(FrameRate());
        m_writer.reset();
    }
}

bool CAVIProcess::Open(const wchar_t* path, const wchar_t* text, bool standardStream, int codecType,
                       int width, int height, int frameRate) {
    // A second Open is refused even for another path, since the writer is released only by the
    // destructor.
    if (m_writer || path == nullptr) {
        return false;
    }
    const int fourcc = FourCCIndex(codecType, standardStream);
    if (fourcc < 0) {
        return false;
    }
    m_standardStream = standardStream;
    m_codecType = codecType;
    m_width = width;
    m_height = height;
    m_frameRate = frameRate;
    // The writer stays local until its file is open, so a failed Open leaves m_writer empty and
    // can be tried again.
    auto writer = std::make_unique<AVIWriter>();
    if (writer->Open(path, width, height, float(frameRate), 1, 8000, fourcc) != 0) {
        return false;
    }
    m_text = text != nullptr ? text : L"";
    writer->m_frameRate = float(m_frameRate);
    writer->SetAudioFormat(1, 8000);
    m_writer = std::move(writer);
    return true;
}

bool CAVIProcess::IsOpen() {
    return m_writer != nullptr;
}

void CAVIProcess::SetMaxFileSize(int megabytes) {
    // The shift turns megabytes into bytes: 500 gives 524288000, the default. A negative value
    // becomes a huge limit through the unsigned cast, while 0 makes each key frame of readable
    // size ask for a split.
    m_maxFileSize = uint64_t(uint32_t(megabytes)) << 20;
}

void CAVIProcess::SetMaxDuration(int seconds) {
    m_fpsStat.SetMaxDuration(seconds);
}

bool CAVIProcess::HeaderFits(const uint8_t* data, int length) const {
    return HasMediaDataHeader(data, length);
}

int CAVIProcess::CopyHeader(const uint8_t* data, int length) {
    if (!HeaderFits(data, length)) {
        return -1;
    }
    if (m_headerBuffer.empty()) {
        m_headerBuffer.resize(kHeaderBufferSize);
    }
    const int h = data[0];
    std::memcpy(m_headerBuffer.data(), data, size_t(h));
    return h;
}

// Decides whether a frame may be written. Index 0 marks a key frame, and only there is the size
// read or a split requested. After a call to the sink no member is used again, and both callers
// return at once on false.
bool CAVIProcess::CheckVideoFrame(const uint8_t* data, int length, uint16_t sequence, uint8_t index) {
    if (!m_writer || data == nullptr || length <= 0) {
        return false;
    }
    // A frame whose media data header does not fit it carries no time and no codec data.
    if (!HeaderFits(data, length)) {
        return false;
    }
    const bool sizeKnown = m_width > 0 && m_height > 0;
    if (index == 0) {
        const uint8_t* payload = nullptr;
        int payloadLength = 0;
        int width = 0;
        int height = 0;
        if (GetFramePayload(data, length, m_codecType, payload, payloadLength)) {
            switch (m_codecType) {
                case kCodecMpeg4:
                    GetMpeg4FrameSize(payload, payloadLength, width, height);
                    break;
                case kCodecH264:
                case kCodecH264SubHeader:
                    GetH264FrameSize(payload, payloadLength, width, height);
                    break;
                case kCodecMjpeg:
                    GetMjpegFrameSize(payload, payloadLength, width, height);
                    break;
                case kCodecQbtl:
                    GetQbtlFrameSize(payload, payloadLength, width, height);
                    break;
                default:
                    break;
            }
        }
        if (width > 0 && height > 0) {
            // Open may be given no size; the first readable key frame then supplies it.
            if (!sizeKnown) {
                m_width = width;
                m_height = height;
                m_writer->SetVideoSize(width, height);
            }
            // A new picture size, say 1920x1080 after 1280x720, or a file at its limit ends this
            // file, and the frame is not written to it. As the test comes only with key frames, a
            // file may grow past the limit until the next one.
            if (width != m_width || height != m_height || m_writer->GetFileSize() >= m_maxFileSize) {
                m_sink->OnAVISplit();
                return false;
            }
        } else if (!sizeKnown) {
            return false;
        }
    } else if (!sizeKnown) {
        // No video before the picture size is known, key frame or not.
        return false;
    }

    // Frames turned away above stay out of the statistics. The reads reach byte 9, which
    // HeaderFits has assured.
    m_fpsStat.Input(sequence, index, zplat::LoadLE32(data + 2), zplat::LoadLE32(data + 6));
    if (index != 0) {
        return true;
    }
    if (m_fpsStat.IsDurationExceeded() || m_fpsStat.IsRateChanged()) {
        m_sink->OnAVISplit();
        return false;
    }
    return true;
}

bool CAVIProcess::NoteWritten(const uint8_t* data) {
    if (m_writer->HasFailed()) {
        // The file is damaged from here on: it ends, and nothing here is touched after the call.
        m_sink->OnAVIWriteFailed(m_writer->IsDiskFull());
        return false;
    }
    const int64_t t = RateUnits(zplat::LoadLE32(data + 2), zplat::LoadLE32(data + 6));
    if (m_writtenFrames == 0) {
        m_firstWritten = t;
    }
    m_lastWritten = t;
    ++m_writtenFrames;
    return true;
}

// Tries the statistics first, then the written frames. Their count less one goes over their time
// span because 26 frames have 25 intervals between them; with fewer than two frames, or times that
// do not advance, the rate given to Open is used.
double CAVIProcess::FrameRate() const {
    const double measured = m_fpsStat.GetFPS();
    if (measured > 0.0) {
        return measured;
    }
    if (m_writtenFrames < 2 || m_lastWritten <= m_firstWritten) {
        // Too few frames to measure: the camera's own rate, when the caller knew it.
        return m_frameRate > 0 ? double(m_frameRate) : measured;
    }
    // The statistics found no run of numbered frames: the frames written over their time span.
    return StreamRate(m_writtenFrames - 1, m_lastWritten - m_firstWritten);
}

bool CAVIProcess::InputVideo(const uint8_t* data, int length, uint16_t sequence, uint8_t index) {
    if (!CheckVideoFrame(data, length, sequence, index)) {
        return false;
    }
    const bool key = index == 0;
    if (m_standardStream) {
        const uint8_t* payload = nullptr;
        int payloadLength = 0;
        // A standard stream takes the codec data alone, so a sub-header is stripped as well; a
        // frame whose sub-header is unusable is dropped.
        if (!GetFramePayload(data, length, m_codecType, payload, payloadLength)) {
            return false;
        }
        m_writer->WriteVideo(payload, payloadLength, key);
    } else {
        // The chunk is the rebuilt header followed by the frame's data from the old header's end.
        // data[0] still holds the old length, because only the copy in m_headerBuffer is changed.
        const int headerLength = BuildFrameHeader(data, length, m_text);
        if (headerLength > 0) {
            m_writer->WriteVideoEx(m_headerBuffer.data(), headerLength, data + data[0], length - data[0],
                                   key);
        }
    }
    return NoteWritten(data);
}

bool CAVIProcess::InputVideoEx(const uint8_t* data, int length, uint16_t sequence, uint8_t index,
                               const wchar_t* textA, const wchar_t* textB, const wchar_t* textC,
                               const wchar_t* textD) {
    if (!CheckVideoFrame(data, length, sequence, index)) {
        return false;
    }
    const bool key = index == 0;
    if (m_standardStream) {
        m_writer->WriteVideo(data + data[0], length - data[0], key);
    } else {
        const int headerLength =
            BuildFrameHeaderEx(data, length, textA != nullptr ? textA : L"", textB != nullptr ? textB : L"",
                               textC != nullptr ? textC : L"", textD != nullptr ? textD : L"");
        if (headerLength > 0) {
            m_writer->WriteVideoEx(m_headerBuffer.data(), headerLength, data + data[0], length - data[0],
                                   key);
        }
    }
    return NoteWritten(data);
}

// A 10-byte header and the text "AB" put 4 in byte 10, the text in bytes 11 to 14 and 15 in byte
// 0. With that header a long text is cut to (255 - 1 - 10) / 2 = 122 units or 244 bytes, for a
// total of exactly 255. An empty text adds no length byte.
int CAVIProcess::BuildFrameHeader(const uint8_t* data, int length, const std::wstring& text) {
    const int h = CopyHeader(data, length);
    if (h < 0) {
        return -1;
    }
    // The new header length lands in byte 0, so header, length byte and text stay within 255.
    const std::string utf16 = Utf16Clamped(text, (255 - 1 - h) / 2);
    if (utf16.empty()) {
        return h;
    }
    const int bytes = int(utf16.size());
    m_headerBuffer[size_t(h)] = uint8_t(bytes);
    std::memcpy(m_headerBuffer.data() + h + 1, utf16.data(), utf16.size());
    m_headerBuffer[0] = uint8_t(h + 1 + bytes);
    return h + 1 + bytes;
}

int CAVIProcess::BuildFrameHeaderEx(const uint8_t* data, int length, const std::wstring& a,
                                    const std::wstring& b, const std::wstring& c, const std::wstring& d) {
    if (b.empty() && c.empty() && d.empty()) {
        return BuildFrameHeader(data, length, a);
    }
    const int h = CopyHeader(data, length);
    if (h < 0) {
        return -1;
    }
    if (h + 11 > 255) {
        // The extended length would not fit byte 0: keep the frame, without its texts.
        return h;
    }
    // Each text's byte length is held in one byte.
    const std::string texts[4] = {Utf16Clamped(a, 127), Utf16Clamped(c, 127), Utf16Clamped(b, 127),
                                  Utf16Clamped(d, 127)};
    // The largest result is 244 + 11 + 4 * 254 = 1271 bytes, well inside kHeaderBufferSize. The
    // lengths in the block and the texts behind it share the order a, c, b, d, so a change to one
    // must be made to the other.
    uint8_t* out = m_headerBuffer.data() + h;
    const uint8_t block[11] = {0x0A,
                               0,
                               0,
                               0,
                               0,
                               0xEF,
                               uint8_t(texts[0].size()),
                               uint8_t(texts[1].size()),
                               uint8_t(texts[2].size()),
                               uint8_t(texts[3].size()),
                               0};
    std::memcpy(out, block, sizeof(block));
    out += sizeof(block);
    for (const std::string& text : texts) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    }
    // Byte 0 takes in the block but not the texts, which could pass 255: a 10-byte header becomes
    // 21. The extent of the texts follows from the four lengths in the block, while the return
    // value counts everything.
    m_headerBuffer[0] = uint8_t(h + 11);
    return int(out - m_headerBuffer.data());
}

void CAVIProcess::InputAudio(const uint8_t* data, int length, uint16_t, int audioType) {
    if (!m_writer || data == nullptr || length <= 0) {
        return;
    }
    uint8_t codec;
    uint8_t variant = 0;
    int rate = audioType >= 10 ? 16000 : 8000;
    switch (audioType) {
        case 0:
        case 10:
            codec = kAudioCodecPcm;
            break;
        case 1:
        case 11:
            codec = kAudioCodecGSM;
            break;
        case 2:
        case 12:
            codec = kAudioCodecAAC;
            variant = 2;
            break;
        default:
            return;
    }
    // A frame that gives no PCM (a decoder still priming, a damaged frame) says nothing about the
    // rate either.
    const int bytes = DecodeAudio(data, length, codec, variant, rate);
    if (bytes <= 0) {
        return;
    }
    rate = m_decoderRate;
    // The header holds one rate for the whole file. It can still change while no audio chunk is
    // written; afterwards a new rate asks for a split and this piece of sound is dropped.
    if (m_writer->GetAudioCount() > 0 && m_writer->GetSampleRate() != rate) {
        m_sink->OnAVISplit();
        return;
    }
    m_writer->SetAudioFormat(1, rate);
    m_writer->WriteAudio(m_pcmBuffer.data(), bytes);
}

int CAVIProcess::DecodeAudio(const uint8_t* data, int length, uint8_t codec, uint8_t variant, int rate) {
    bool keep = false;
    // AAC and GSM carry state from frame to frame, so a decoder is kept while its kind stays the
    // same. Without the exception for AAC, a decoder opened at 8000 that reports 16000 would be
    // reopened on each frame.
    if (m_hasDecoderKind && codec == m_decoderCodec && variant == m_decoderVariant) {
        // AAC reports its own rate after decoding; the others keep their decoder for one rate.
        keep = codec == kAudioCodecAAC || rate == m_decoderRate;
    }
    if (!keep) {
        m_decoder.reset();
        m_hasDecoderKind = false;
        m_decoderRate = rate;
        if (codec != kAudioCodecPcm) {
            std::unique_ptr<CAudioCodec> decoder(CreateAudioCodec(codec));
            if (decoder && decoder->Open(variant, 16, uint32_t(rate), 0)) {
                m_decoder = std::move(decoder);
            }
        }
        // The kind is noted only on success, so after a failed open the next frame tries again.
        if (codec == kAudioCodecPcm || m_decoder) {
            m_hasDecoderKind = true;
            m_decoderCodec = codec;
            m_decoderVariant = variant;
        }
    }
    if (m_pcmBuffer.empty()) {
        m_pcmBuffer.resize(kPcmBufferSize);
    }
    if (codec == kAudioCodecPcm) {
        const int bytes = length < kPcmBufferSize ? length : kPcmBufferSize;
        std::memcpy(m_pcmBuffer.data(), data, size_t(bytes));
        return bytes;
    }
    if (!m_decoder) {
        return -1;
    }
    const int capacity = kPcmBufferSize;
    const int bytes = m_decoder->Decode(data, length, m_pcmBuffer.data(), &capacity);
    if (bytes > 0 && codec == kAudioCodecAAC) {
        m_decoderRate = int(m_decoder->GetSampleRate());
    }
    return bytes;
}
