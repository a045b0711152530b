#pragma once
// The AVI process behind IZelkAVIEX: learns the picture size from the video, converts audio to
// 16-bit PCM, keeps frame-rate statistics and asks its sink for splits.
#include <memory>
#include <string>
#include <vector>

#include "mediakit/AVIWriter.h"
#include "mediakit/AudioCodec.h"
#include "mediakit/FPSStat.h"
#include "mediakit/IZelkAVIEX.h"

// Whether a video frame starts with a media data header: its length (byte 0) holds at least the
// capture time and leaves codec data behind it. Bare streams have none and make no AVI chunks.
bool HasMediaDataHeader(const uint8_t* data, int length);

// Finds the codec data of a video frame that starts with its media data header: from the header's
// end, or for codec type 10 the payload behind the sub-header. False when there is none.
bool GetFramePayload(const uint8_t* data, int length, int codecType, const uint8_t*& payload,
                     int& payloadLength);

class CAVIProcess : public IZelkAVIEX {
public:
    explicit CAVIProcess(IZelkAVISink* sink);

    bool Open(const wchar_t* path, const wchar_t* text, bool standardStream, int codecType, int width,
              int height, int frameRate) override;
    bool IsOpen() override;
    bool InputVideo(const uint8_t* data, int length, uint16_t sequence, uint8_t index) override;
    void InputAudio(const uint8_t* data, int length, uint16_t sequence, int audioType) override;
    bool InputVideoEx(const uint8_t* data, int length, uint16_t sequence, uint8_t index, const wchar_t* textA,
                      const wchar_t* textB, const wchar_t* textC, const wchar_t* textD) override;
    void SetMaxFileSize(int megabytes) override;
    void SetMaxDuration(int seconds) override;
    ~CAVIProcess() override;

    // The header of a tagged chunk: the media data header followed by one text (its byte length in
    // one byte), or by an 11-byte block and four texts. -1 when the media data header does not fit
    // the frame.
    int BuildFrameHeader(const uint8_t* data, int length, const std::wstring& text);
    int BuildFrameHeaderEx(const uint8_t* data, int length, const std::wstring& a, const std::wstring& b,
                           const std::wstring& c, const std::wstring& d);
    const uint8_t* HeaderBuffer() const { return m_headerBuffer.data(); }

    static constexpr int kPcmBufferSize = 524288;
    static constexpr int kHeaderBufferSize = 4096;

private:
    bool CheckVideoFrame(const uint8_t* data, int length, uint16_t sequence, uint8_t index);
    int DecodeAudio(const uint8_t* data, int length, uint8_t codec, uint8_t variant, int rate);
    bool HeaderFits(const uint8_t* data, int length) const;
    // Copies the frame's media data header into the header buffer; its length, or -1 when the
    // frame does not hold one.
    int CopyHeader(const uint8_t* data, int length);
    // Notes the capture time of a video frame just written; false when the write failed, which
    // ends the file through the sink.
    bool NoteWritten(const uint8_t* data);
    // The rate the file is closed with: the statistics', or else the written frames' own.
    double FrameRate() const;

    IZelkAVISink* m_sink;
    std::unique_ptr<AVIWriter> m_writer;
    int m_width = -1;
    int m_height = -1;
    int m_frameRate = -1;
    int m_codecType = kCodecH264;
    bool m_standardStream = false;
    std::wstring m_text;
    uint64_t m_maxFileSize = 524288000;
    CFPSStat m_fpsStat;
    int64_t m_firstWritten = 0;  // capture times in 1/10,000 second
    int64_t m_lastWritten = 0;
    int64_t m_writtenFrames = 0;
    std::unique_ptr<CAudioCodec> m_decoder;
    uint8_t m_decoderCodec = 0;
    uint8_t m_decoderVariant = 0;
    int m_decoderRate = 0;
    bool m_hasDecoderKind = false;
    std::vector<uint8_t> m_pcmBuffer;
    std::vector<uint8_t> m_headerBuffer;
};
