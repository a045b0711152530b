/*
 * Feeds made-up video and audio to the AVI recording process, then checks what it reports through
 * its sink and what it leaves on disk. VideoSource numbers and stamps frames, Sink counts the
 * callbacks, and finished files are judged by ffprobe or by reading fields at fixed offsets. A
 * file is read only after its process is released, because the release completes it; tests
 * therefore release by hand or end a scope first. A process that a Sink may release through its
 * owner pointer has to be held as a raw pointer, since a ProcessPtr would release it a second
 * time.
 */
#include "mediakit/AVIProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mediakit/tests/TestFiles.h"
#include "mediakit/tests/TestStreams.h"

using mediakit_test::H264Key;
using mediakit_test::LE32;
using mediakit_test::ReadAll;
using mediakit_test::ScratchFolder;
using mediakit_test::Tag;
using mediakit_test::WithMediaHeader;

namespace {

// Counts the callbacks and, when owner is set, plays an owner that lets go of the process while
// the process is still inside its call. With owner left null the process lives on after a split,
// so a test can keep feeding it.
class Sink : public IZelkAVISink {
public:
    void OnAVISplit() override {
        ++splits;
        // Owners release the process from inside the call.
        if (owner != nullptr && *owner != nullptr) {
            // Clearing the caller's variable right after the release keeps a second callback from
            // releasing again, and lets the test see that the release happened.
            ReleaseAVIProcess(*owner);
            *owner = nullptr;
        }
    }
    void OnAVIReserved() override {}
    void OnAVIWriteFailed(bool diskFull) override {
        ++writeFailures;
        // Counts just the failures reported with diskFull, so it cannot exceed writeFailures.
        diskFulls += diskFull ? 1 : 0;
        if (owner != nullptr && *owner != nullptr) {
            ReleaseAVIProcess(*owner);
            *owner = nullptr;
        }
    }

    int splits = 0;
    int writeFailures = 0;
    int diskFulls = 0;
    // Address of the test's own process variable, not the process itself, so that a callback can
    // null it. The variable must stay alive as long as callbacks may come.
    IZelkAVIEX** owner = nullptr;
};

struct ProcessDeleter {
    // The process is given back through ReleaseAVIProcess, not delete; unique_ptr skips the call
    // for a null pointer. Declare the Sink before the ProcessPtr: locals die in reverse order, and
    // the process must not outlive the sink it reports to.
    void operator()(IZelkAVIEX* p) const { ReleaseAVIProcess(p); }
};
using ProcessPtr = std::unique_ptr<IZelkAVIEX, ProcessDeleter>;

// Video frames of one stream: GOPs of 15, 25 frames per second.
class VideoSource {
public:
    VideoSource(int codecType, std::vector<uint8_t> keyPayload)
        : codec_(codecType), key_(std::move(keyPayload)) {}

    // The next frame with its media data header; sets its sequence and index.
    std::vector<uint8_t> Next(uint16_t& sequence, uint8_t& index) {
        // Handed out before the counters move on, so they describe the frame being returned: call
        // 15 gives 1/14 and call 16 gives 2/0.
        sequence = sequence_;
        index = index_;
        // Frame 30 gets 1000 + 30 * 40 = 2200 ms, which the return line splits into 2 seconds and
        // 200000 microseconds.
        const uint32_t millis = 1000 + frame_ * 40;
        std::vector<uint8_t> payload = index_ == 0 ? key_ : Delta();
        if (codec_ == IZelkAVIEX::kCodecH264SubHeader) {
            // Byte 10 stays zero, which selects the 14-byte form of the sub-header. The payload
            // size goes big-endian into bytes 6 to 9, so 300 becomes 0, 0, 1, 44.
            std::vector<uint8_t> sub(14, 0);
            // Taken before the insert below, since the size must leave out the sub-header itself.
            const uint32_t n = uint32_t(payload.size());
            sub[6] = uint8_t(n >> 24);
            sub[7] = uint8_t(n >> 16);
            sub[8] = uint8_t(n >> 8);
            sub[9] = uint8_t(n);
            payload.insert(payload.begin(), sub.begin(), sub.end());
        }
        ++frame_;
        if (++index_ == 15) {
            index_ = 0;
            ++sequence_;
        }
        return WithMediaHeader(payload, millis / 1000, (millis % 1000) * 1000);
    }

private:
    // A small frame for the places between key frames. In MPEG-4 it is the picture start code and
    // 0x50, whose top two bits 01 mean a predicted picture; in H.264 it is a start code and 0x41,
    // a NAL unit of type 1, which is a slice of a non-IDR picture.
    std::vector<uint8_t> Delta() const {
        if (codec_ == IZelkAVIEX::kCodecMpeg4) {
            return {0, 0, 1, 0xB6, 0x50, 0x11, 0x22, 0x33, 0x44};
        }
        return {0, 0, 0, 1, 0x41, 0x9A, 0x02, 0x03, 0x04, 0x05};
    }

    int codec_;
    std::vector<uint8_t> key_;
    uint16_t sequence_ = 1;
    uint8_t index_ = 0;
    uint32_t frame_ = 0;
};

// One ffprobe stream as key=value pairs.
using Stream = std::map<std::string, std::string>;

// A shell that cannot find the program ends with a non-zero status, so the caller can skip instead
// of fail.
bool HaveFfprobe() {
    return std::system("ffprobe -version > /dev/null 2>&1") == 0;
}

// Gives one map per [STREAM] block, in ffprobe's order. The list is empty when the pipe cannot be
// opened or no stream is printed, so a caller has to check its size before indexing.
std::vector<Stream> Probe(const std::filesystem::path& file) {
    // The quotes are needed because the case names that become file names contain spaces.
    const std::string command =
        "ffprobe -v quiet -show_entries stream=codec_type,codec_name,codec_tag_string,"
        "nb_frames,duration,sample_rate,width,height -of default \"" +
        file.string() + "\"";
    std::vector<Stream> streams;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return streams;
    }
    char line[512];
    // The limit ends the loop however much is printed; two streams of eight entries each stay far
    // below 200 lines.
    for (int lines = 0; lines < 200 && std::fgets(line, sizeof(line), pipe) != nullptr; ++lines) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        // Starts a new map, and the key=value lines that follow go into the last one. The closing
        // [/STREAM] has no equals sign, so it falls through both branches.
        if (text == "[STREAM]") {
            streams.emplace_back();
        } else if (!streams.empty() && text.find('=') != std::string::npos) {
            // Cut at the first equals sign, so a value may itself contain one.
            streams.back()[text.substr(0, text.find('='))] = text.substr(text.find('=') + 1);
        }
    }
    pclose(pipe);
    return streams;
}

// A 440 Hz tone as 16-bit little-endian samples of one channel, so the result holds 2 * samples
// bytes. The amplitude of 6000 stays well inside the 16-bit range.
std::vector<uint8_t> Pcm(int samples, int rate) {
    std::vector<uint8_t> out;
    for (int i = 0; i < samples; ++i) {
        // Going through int16_t gives negative samples their two's complement bytes: -2 becomes
        // 0xFE, 0xFF.
        auto v = uint16_t(int16_t(std::lround(6000 * std::sin(2 * M_PI * 440 * i / rate))));
        out.push_back(uint8_t(v & 0xFF));
        out.push_back(uint8_t(v >> 8));
    }
    return out;
}

// Encodes the whole buffer in one call. A result of zero or below becomes an empty vector, so a
// test that needs data has to check the size.
std::vector<uint8_t> EncodeWith(uint8_t codecType, uint8_t variant, int rate,
                                const std::vector<uint8_t>& pcm) {
    std::unique_ptr<CAudioCodec> codec(CreateAudioCodec(codecType));
    EXPECT_TRUE(codec->Open(variant, 16, uint32_t(rate), 1));
    std::vector<uint8_t> out(pcm.size() + 4096);
    int n = codec->Encode(pcm.data(), int(pcm.size()), out.data(), nullptr);
    out.resize(size_t(n > 0 ? n : 0));
    return out;
}

}  // namespace

TEST(AVIProcess, FilesReadByAnIndependentReader) {
    if (!HaveFfprobe()) {
        GTEST_SKIP() << "ffprobe is not installed";
    }
    struct Case {
        const char* name;
        int codec;
        std::vector<uint8_t> key;
        int audioType;  // -1: no audio
        const char* codecName;
        const char* tag;
        int width;
        int height;
        // 0 when no audio is expected; it then also lowers the expected stream count from two to
        // one.
        int audioRate;
    };
    // H264Key takes the picture size in macroblocks of 16 pixels: 40 by 30 stands for 640 by 480,
    // and 80 by 45 for 1280 by 720.
    const Case cases[] = {
        {"mpeg4", IZelkAVIEX::kCodecMpeg4, mediakit_test::MakeMpeg4KeyFrame(1000, 352, 288), -1, "mpeg4",
         "xvid", 352, 288, 0},
        {"mpeg4 with pcm", IZelkAVIEX::kCodecMpeg4, mediakit_test::MakeMpeg4KeyFrame(1000, 352, 288), 0,
         "mpeg4", "xvid", 352, 288, 8000},
        {"h264", IZelkAVIEX::kCodecH264, H264Key(40, 30), -1, "h264", "h264", 640, 480, 0},
        {"h264 with gsm", IZelkAVIEX::kCodecH264, H264Key(40, 30), 1, "h264", "h264", 640, 480, 8000},
        {"h264 with aac 16k", IZelkAVIEX::kCodecH264, H264Key(80, 45), 12, "h264", "h264", 1280, 720, 16000},
        {"h264 behind a sub-header", IZelkAVIEX::kCodecH264SubHeader, H264Key(22, 18), -1, "h264", "h264",
         352, 288, 0},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = folder.path() / (std::string(c.name) + ".avi");
        const int frames = 75;  // three seconds
        // Audio: one frame per 40 ms of video, 320 samples at 8 kHz or 640 at 16 kHz.
        const int rate = c.audioType >= 10 ? 16000 : 8000;
        // The extra 4096 samples keep the last AAC block inside the buffer: at 16 kHz that block
        // ends at byte 96256, while three seconds alone are 96000 bytes.
        std::vector<uint8_t> pcm = Pcm(rate * 3 + 4096, rate);
        std::vector<std::vector<uint8_t>> audio;
        if (c.audioType == 0) {
            for (int i = 0; i < frames; ++i) {
                audio.emplace_back(pcm.begin() + 640 * i, pcm.begin() + 640 * (i + 1));
            }
        } else if (c.audioType == 1) {
            // 48000 bytes are 24000 samples. GSM codes 160 samples into 33 bytes, which makes 4950
            // bytes, cut below into 75 pieces of 66, one per video frame.
            std::vector<uint8_t> gsm = EncodeWith(
                kAudioCodecGSM, 0, 8000, std::vector<uint8_t>(pcm.begin(), pcm.begin() + 640 * frames));
            for (size_t at = 0; at + 66 <= gsm.size(); at += 66) {
                audio.emplace_back(gsm.begin() + long(at), gsm.begin() + long(at + 66));
            }
        } else if (c.audioType == 12) {
            std::unique_ptr<CAudioCodec> aac(CreateAudioCodec(kAudioCodecAAC));
            ASSERT_TRUE(aac->Open(2, 16, 16000, 1));
            // An AAC frame takes 1024 samples, or 2048 bytes. The offset runs from 0 to 94208,
            // which gives 47 blocks of 64 ms, just over three seconds.
            for (int at = 0; at + 2048 <= 1280 * frames + 2048; at += 2048) {
                std::vector<uint8_t> out(4096);
                int n = aac->Encode(pcm.data() + at, 2048, out.data(), nullptr);
                audio.emplace_back(out.begin(), out.begin() + n);
            }
        }

        Sink sink;
        IZelkAVIEX* process = CreateAVIProcess(&sink);
        // The three -1 values leave width, height and frame rate to be found from the frames, so
        // the values ffprobe reports below test that detection too.
        ASSERT_TRUE(process->Open(file.wstring().c_str(), L"Cam", true, c.codec, -1, -1, -1));
        EXPECT_TRUE(process->IsOpen());
        // Refused while a file is open, even for the same path; the recording goes on in the first
        // one.
        EXPECT_FALSE(process->Open(file.wstring().c_str(), nullptr, true, c.codec, -1, -1, -1));
        VideoSource source(c.codec, c.key);
        int audioWritten = 0;
        for (int i = 0; i < frames; ++i) {
            uint16_t sequence = 0;
            uint8_t index = 0;
            std::vector<uint8_t> frame = source.Next(sequence, index);
            EXPECT_TRUE(process->InputVideo(frame.data(), int(frame.size()), sequence, index)) << i;
            // Audio can run out before the video does, as the 47 AAC blocks do, and an entry is
            // empty when the encoder returned no bytes for its block.
            if (size_t(i) < audio.size() && !audio[size_t(i)].empty()) {
                process->InputAudio(audio[size_t(i)].data(), int(audio[size_t(i)].size()), 0, c.audioType);
                ++audioWritten;
            }
        }
        ReleaseAVIProcess(process);
        EXPECT_EQ(sink.splits, 0);

        std::vector<Stream> streams = Probe(file);
        // Without sound there is no audio stream, rather than one of no length.
        ASSERT_EQ(streams.size(), c.audioRate != 0 ? 2u : 1u);
        EXPECT_EQ(streams[0]["codec_type"], "video");
        EXPECT_EQ(streams[0]["codec_name"], c.codecName);
        EXPECT_EQ(streams[0]["codec_tag_string"], c.tag);
        EXPECT_EQ(streams[0]["nb_frames"], std::to_string(frames));
        EXPECT_EQ(streams[0]["width"], std::to_string(c.width));
        EXPECT_EQ(streams[0]["height"], std::to_string(c.height));
        // 75 frames 40 ms apart; the measured rate leaves out the first interval.
        EXPECT_NEAR(std::atof(streams[0]["duration"].c_str()), 3.0, 0.1);
        if (c.audioRate != 0) {
            EXPECT_EQ(streams[1]["codec_type"], "audio");
            ASSERT_GT(audioWritten, 0);
            EXPECT_EQ(streams[1]["codec_name"], "pcm_s16le");
            EXPECT_EQ(streams[1]["sample_rate"], std::to_string(c.audioRate));
            // The wider tolerance leaves room for whole audio blocks and for a decoder that gives
            // nothing for its first frame: 46 AAC blocks of 64 ms last 2.944 seconds.
            EXPECT_NEAR(std::atof(streams[1]["duration"].c_str()), 3.0, 0.2);
        }
    }
}

// Header building needs no open file. A single name follows the 20 header bytes as a length byte
// and UTF-16 text; several names are stored behind an 11-byte block that holds their lengths.
TEST(AVIProcess, FrameHeaders) {
    Sink sink;
    CAVIProcess process(&sink);
    std::vector<uint8_t> frame = WithMediaHeader({1, 2, 3, 4}, 10, 20);
    const int length = int(frame.size());

    // 20 + 1 + 6 = 27: three letters take six bytes, and here byte 0 counts the text as part of
    // the header.
    EXPECT_EQ(process.BuildFrameHeader(frame.data(), length, L"Cam"), 27);
    EXPECT_EQ(process.HeaderBuffer()[0], 27);
    EXPECT_EQ(process.HeaderBuffer()[20], 6);
    EXPECT_EQ(process.HeaderBuffer()[21], 'C');
    EXPECT_EQ(process.HeaderBuffer()[22], 0);
    // An empty name drops the length byte as well as the text.
    EXPECT_EQ(process.BuildFrameHeader(frame.data(), length, L""), 20);
    // With only the first text set, the extended call gives the one-name length.
    EXPECT_EQ(process.BuildFrameHeaderEx(frame.data(), length, L"Cam", L"", L"", L""), 27);

    EXPECT_EQ(process.BuildFrameHeaderEx(frame.data(), length, L"A", L"BB", L"CCC", L"DDDD"), 20 + 11 + 20);
    const uint8_t* h = process.HeaderBuffer();
    // Bytes 6 to 9 hold the text lengths in the order the texts are stored: 2 for A, 6 for CCC, 4
    // for BB and 8 for DDDD.
    const uint8_t block[11] = {0x0A, 0, 0, 0, 0, 0xEF, 2, 6, 4, 8, 0};
    // In this form byte 0 stops at the end of the block, 20 + 11, and the texts lie beyond it.
    // Their lengths are needed to find where the picture data starts.
    EXPECT_EQ(h[0], 31);
    EXPECT_EQ(std::vector<uint8_t>(h + 20, h + 31), std::vector<uint8_t>(block, block + 11));
    // Texts in the order A, C, B, D.
    EXPECT_EQ(h[31], 'A');
    // Each position is the previous one plus the previous text's bytes: 31 + 2 = 33, 33 + 6 = 39,
    // 39 + 4 = 43.
    EXPECT_EQ(h[33], 'C');
    EXPECT_EQ(h[39], 'B');
    EXPECT_EQ(h[43], 'D');

    // Long names are cut so that every length still fits its byte.
    const std::wstring longName(300, L'x');
    const int oneText = process.BuildFrameHeader(frame.data(), length, longName);
    EXPECT_LE(oneText, 255);
    EXPECT_EQ(process.HeaderBuffer()[0], oneText);
    EXPECT_EQ(process.HeaderBuffer()[20], oneText - 21);
    const int fourTexts =
        process.BuildFrameHeaderEx(frame.data(), length, longName, longName, longName, longName);
    EXPECT_EQ(fourTexts, 20 + 11 + 4 * 254);
    // 254 is the largest even number a byte can hold, which makes 127 UTF-16 units.
    EXPECT_EQ(process.HeaderBuffer()[26], 254);
    // A pair of UTF-16 units is never split.
    std::wstring emoji(200, L'\U0001F600');
    // Each emoji takes two units, or four bytes. Within 255 bytes the one-name form has 255 - 21 =
    // 234 left for text, which is no multiple of four, so a cut at the limit itself would leave
    // half a pair.
    const int pairs = process.BuildFrameHeader(frame.data(), length, emoji);
    EXPECT_EQ((pairs - 21) % 4, 0);

    // Headers that do not fit the frame.
    std::vector<uint8_t> shortHeader = frame;
    // Shorter than the 20 bytes of the media data header.
    shortHeader[0] = 9;
    std::vector<uint8_t> longHeader = frame;
    // Reaches to the very end of the frame and leaves no payload.
    longHeader[0] = uint8_t(length);
    for (const std::vector<uint8_t>* bad : {&shortHeader, &longHeader}) {
        EXPECT_EQ(process.BuildFrameHeader(bad->data(), length, L"Cam"), -1);
        EXPECT_EQ(process.BuildFrameHeaderEx(bad->data(), length, L"A", L"B", L"", L""), -1);
    }
}

TEST(AVIProcess, PayloadBehindTheSubHeader) {
    struct Case {
        const char* name;
        uint8_t kind;
        uint32_t size;
        int room;  // bytes after the sub-header's payload start
        bool ok;
        // Counted from the start of the frame, so it includes the 20 bytes of the media data
        // header.
        int offset;
    };
    // The size must be above zero and within the bytes that are there, so 9 with a room of 8
    // fails. The huge size would read as -16 in a signed int and pass a plain upper-bound check.
    const Case cases[] = {
        {"kind 0", 0, 8, 8, true, 20 + 14}, {"kind 1", 1, 8, 8, true, 20 + 34},
        {"kind 2", 2, 8, 8, false, 0},      {"too long", 0, 9, 8, false, 0},
        {"empty", 0, 0, 8, false, 0},       {"huge", 0, 0xFFFFFFF0u, 8, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data(c.kind == 1 ? 34 : 14, 0);
        data[6] = uint8_t(c.size >> 24);
        data[7] = uint8_t(c.size >> 16);
        data[8] = uint8_t(c.size >> 8);
        data[9] = uint8_t(c.size);
        data[10] = c.kind;
        data.resize(data.size() + size_t(c.room), 0x77);
        std::vector<uint8_t> frame = WithMediaHeader(data, 1, 2);
        const uint8_t* payload = nullptr;
        int payloadLength = 0;
        EXPECT_EQ(GetFramePayload(frame.data(), int(frame.size()), IZelkAVIEX::kCodecH264SubHeader, payload,
                                  payloadLength),
                  c.ok)
            << c.name;
        if (c.ok) {
            EXPECT_EQ(payload - frame.data(), c.offset) << c.name;
            EXPECT_EQ(payloadLength, int(c.size)) << c.name;
        }
    }
    // Three bytes do not even reach the size field at byte 6, so the length has to be checked
    // before the sub-header is read.
    std::vector<uint8_t> tiny = WithMediaHeader({0, 0, 0}, 1, 2);
    const uint8_t* payload = nullptr;
    int payloadLength = 0;
    EXPECT_FALSE(GetFramePayload(tiny.data(), int(tiny.size()), IZelkAVIEX::kCodecH264SubHeader, payload,
                                 payloadLength));
    // Codec 3 yields no payload; RefusedOpens has it among the codecs that cannot be opened.
    EXPECT_FALSE(GetFramePayload(tiny.data(), int(tiny.size()), 3, payload, payloadLength));
}

TEST(AVIProcess, RefusedOpens) {
    ScratchFolder folder;
    Sink sink;
    ProcessPtr process(CreateAVIProcess(&sink));
    const std::wstring path = folder.Wide("x.avi");
    for (int codec : {0, 3, 4, 7, 8, 9, 11}) {
        EXPECT_FALSE(process->Open(path.c_str(), nullptr, true, codec, -1, -1, -1)) << codec;
    }
    EXPECT_FALSE(process->Open(nullptr, nullptr, true, 2, -1, -1, -1));
    // Open does not create a missing folder.
    EXPECT_FALSE(process->Open(folder.Wide("missing/x.avi").c_str(), nullptr, true, 2, -1, -1, -1));
    EXPECT_FALSE(process->IsOpen());
    // Byte 0 gives a header length of 20, which fits the 32 bytes, so the refusal comes from
    // having no open file and not from a bad header.
    uint8_t frame[32] = {20};
    EXPECT_FALSE(process->InputVideo(frame, sizeof(frame), 1, 0));
}

// The blocks share one path, so each process has to be gone before the next one opens; the file
// read at the end is the last block's.
TEST(AVIProcess, SplitsAndDrops) {
    ScratchFolder folder;
    const std::wstring path = folder.Wide("s.avi");
    std::vector<uint8_t> key640 = H264Key(40, 30);
    std::vector<uint8_t> key352 = H264Key(22, 18);

    {
        // A new picture size asks for a split; the owner releases the process inside the call.
        Sink sink;
        IZelkAVIEX* process = CreateAVIProcess(&sink);
        sink.owner = &process;
        ASSERT_TRUE(process->Open(path.c_str(), nullptr, true, 2, -1, -1, 25));
        std::vector<uint8_t> a = WithMediaHeader(key640, 1, 0);
        std::vector<uint8_t> b = WithMediaHeader(key352, 2, 0);
        EXPECT_TRUE(process->InputVideo(a.data(), int(a.size()), 1, 0));
        // The process is released during this call, so once the callback returns InputVideo must
        // not touch its own members again.
        EXPECT_FALSE(process->InputVideo(b.data(), int(b.size()), 2, 0));
        EXPECT_EQ(sink.splits, 1);
        EXPECT_EQ(process, nullptr);
    }
    {
        // The file size limit, checked at key frames.
        Sink sink;
        ProcessPtr process(CreateAVIProcess(&sink));
        ASSERT_TRUE(process->Open(path.c_str(), nullptr, true, 2, -1, -1, 25));
        // With a limit of zero the first key frame is already over it.
        process->SetMaxFileSize(0);
        std::vector<uint8_t> a = WithMediaHeader(key640, 1, 0);
        EXPECT_FALSE(process->InputVideo(a.data(), int(a.size()), 1, 0));
        EXPECT_EQ(sink.splits, 1);
    }
    {
        // A change of audio rate splits; an AAC frame that yields nothing does not.
        Sink sink;
        ProcessPtr process(CreateAVIProcess(&sink));
        ASSERT_TRUE(process->Open(path.c_str(), nullptr, true, 2, 640, 480, 25));
        std::vector<uint8_t> pcm = Pcm(1024 * 4, 8000);
        // 4096 samples are four AAC frames, so a quarter of the output is roughly the first one.
        std::vector<uint8_t> aac = EncodeWith(kAudioCodecAAC, 2, 8000, pcm);
        ASSERT_GT(aac.size(), 8u);
        // Type 0 starts the sound at 8000 samples a second. Type 2 is AAC at the same rate, while
        // type 10 means 16000, which cannot go on in the same file.
        process->InputAudio(pcm.data(), 640, 0, 0);
        // The decoder's first frame only primes it.
        process->InputAudio(aac.data(), int(aac.size() / 4), 0, 2);
        EXPECT_EQ(sink.splits, 0);
        process->InputAudio(pcm.data(), 640, 0, 10);
        EXPECT_EQ(sink.splits, 1);
        process->InputAudio(pcm.data(), 640, 0, 5);  // not an audio type of this writer
        EXPECT_EQ(sink.splits, 1);
    }
    {
        // Frames whose media data header does not fit are dropped; MJPEG never learns its size.
        Sink sink;
        ProcessPtr process(CreateAVIProcess(&sink));
        ASSERT_TRUE(process->Open(path.c_str(), L"Cam", false, 5, -1, -1, 25));
        std::vector<uint8_t> jpeg =
            WithMediaHeader({0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 1, 0xE0, 2, 0x80}, 1, 0);
        // The payload does carry a size, 0x01E0 = 480 lines of 0x0280 = 640 pixels, but it is not
        // used: without a size given to Open, MJPEG frames are refused.
        EXPECT_FALSE(process->InputVideo(jpeg.data(), int(jpeg.size()), 1, 0));
        EXPECT_FALSE(process->InputVideo(jpeg.data(), int(jpeg.size()), 1, 1));
        // A header of no length, one below 20 bytes, one that fills the frame and one that runs
        // past its end.
        for (uint8_t h : {uint8_t(0), uint8_t(9), uint8_t(jpeg.size()), uint8_t(255)}) {
            std::vector<uint8_t> bad = jpeg;
            bad[0] = h;
            EXPECT_FALSE(
                process->InputVideoEx(bad.data(), int(bad.size()), 1, 0, L"a", L"b", nullptr, nullptr));
        }
        EXPECT_EQ(sink.splits, 0);
    }
    std::vector<uint8_t> written = ReadAll(folder.path() / "s.avi");
    ASSERT_GE(written.size(), 326u);
    EXPECT_EQ(Tag(written, 112), "qbmg");
    // Offset 48 holds the number of video frames, and refused frames must not be counted.
    EXPECT_EQ(LE32(written, 48), 0u);
}

TEST(AVIProcess, TaggedChunksHoldHeaderTextAndData) {
    ScratchFolder folder;
    Sink sink;
    {
        ProcessPtr process(CreateAVIProcess(&sink));
        ASSERT_TRUE(process->Open(folder.Wide("t.avi").c_str(), L"Cam", false, 2, -1, -1, 25));
        std::vector<uint8_t> key = WithMediaHeader(H264Key(40, 30), 1, 0);
        EXPECT_TRUE(process->InputVideo(key.data(), int(key.size()), 1, 0));
        EXPECT_TRUE(process->InputVideoEx(key.data(), int(key.size()), 2, 0, L"A", L"B", L"", L""));
    }
    std::vector<uint8_t> f = ReadAll(folder.path() / "t.avi");
    // With the third argument of Open false, the file gets this tag, and its chunks hold the media
    // data header and the texts in front of the picture data.
    EXPECT_EQ(Tag(f, 112), "qbhd");
    EXPECT_EQ(LE32(f, 48), 2u);
    EXPECT_EQ(Tag(f, 326), "00db");
    const size_t key = WithMediaHeader(H264Key(40, 30), 1, 0).size();
    EXPECT_EQ(LE32(f, 330), key + 7);  // header 20 + length byte + "Cam" in UTF-16
    // Chunk data starts behind the four-byte id and the four-byte size, at 326 + 8 = 334, so the
    // length byte of the name lies 20 bytes further on.
    EXPECT_EQ(f[334], 27);
    EXPECT_EQ(f[334 + 20], 6);
}

TEST(AVIProcess, WriteFailuresAreReported) {
    Sink sink;
    ProcessPtr process(CreateAVIProcess(&sink));
    // This Linux device opens normally but answers writes with "no space left".
    ASSERT_TRUE(process->Open(L"/dev/full", nullptr, true, 2, 640, 480, 25));
    std::vector<uint8_t> payload = H264Key(40, 30);
    payload.resize(3000, 0x55);
    std::vector<uint8_t> frame = WithMediaHeader(payload, 1, 0);
    bool failed = false;
    // Written data may wait in a buffer, so the failure can surface some frames after the first.
    // The bound ends the test if it never does.
    for (uint16_t sequence = 1; sequence < 20 && !failed; ++sequence) {
        failed = !process->InputVideo(frame.data(), int(frame.size()), sequence, 0);
    }
    EXPECT_TRUE(failed);
    // The damaged file is told as such, once, and not as a split.
    EXPECT_EQ(sink.writeFailures, 1);
    EXPECT_EQ(sink.diskFulls, 1);  // the device answers as a full disk does
    EXPECT_EQ(sink.splits, 0);
}

// The file's rate is the recording's: whether the statistics can follow the numbering (groups of
// 15 frames, or a key frame every second at 25 frames a second), or the frames are numbered one by
// one with index 1 after every key frame, so that the statistics count nothing and the rate comes
// from their times; also over a short span whose frames were stamped a few milliseconds late.
TEST(AVIProcess, FrameRateOfTheFileMatchesTheRecording) {
    const std::vector<uint8_t> key = H264Key(22, 18);
    const std::vector<uint8_t> delta = {0, 0, 0, 1, 0x41, 0x9A, 0x02, 0x03, 0x04, 0x05};
    const struct {
        const char* name;
        uint32_t frameMs;
        uint32_t group;
        bool numbered;
        uint32_t seconds;
        bool stampedLate;     // stamped as a sender does when it sends (SendLateMs)
        uint32_t headerRate;  // frames a second times 100
    } cases[] = {
        {"groups of 15", 200, 15, true, 120, false, 500},
        {"unnumbered", 200, 15, false, 120, false, 500},
        {"a group each second", 40, 25, true, 120, false, 2500},
        {"a short minute stamped late", 40, 25, true, 23, true, 2500},
        {"a short minute stamped late, unnumbered", 40, 25, false, 23, true, 2500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        Sink sink;
        // 120 seconds at 200 ms give 600 frames, and 23 seconds at 40 ms give 575.
        const uint32_t frames = c.seconds * 1000 / c.frameMs;
        {
            ProcessPtr process(CreateAVIProcess(&sink));
            ASSERT_TRUE(process->Open(folder.Wide("r.avi").c_str(), nullptr, true, 2, -1, -1, -1));
            for (uint32_t i = 0; i < frames; ++i) {
                const uint8_t position = uint8_t(i % c.group);
                // Frame 17 in groups of 15 is numbered 1/2. Unnumbered it becomes 17/1, because
                // the index stays at 1 until the next key frame while the sequence rises with each
                // frame.
                const uint8_t index = c.numbered ? position : std::min<uint8_t>(position, 1);
                const uint32_t millis =
                    1000 + i * c.frameMs + (c.stampedLate ? mediakit_test::SendLateMs(i) : 0);
                std::vector<uint8_t> frame =
                    WithMediaHeader(position == 0 ? key : delta, millis / 1000, (millis % 1000) * 1000);
                const uint16_t sequence = uint16_t(c.numbered ? i / c.group : i);
                ASSERT_TRUE(process->InputVideo(frame.data(), int(frame.size()), sequence, index));
            }
        }
        EXPECT_EQ(sink.splits, 0);
        const std::vector<uint8_t> written = ReadAll(folder.path() / "r.avi");
        ASSERT_GE(written.size(), 326u);
        // The match is exact, also for the frames stamped late: a raw average of 24.9 frames a
        // second would give 2490 and fail.
        EXPECT_EQ(LE32(written, 132), c.headerRate);
        EXPECT_EQ(LE32(written, 32), c.frameMs * 1000);  // microseconds per frame
        EXPECT_EQ(LE32(written, 48), frames);
    }
}
