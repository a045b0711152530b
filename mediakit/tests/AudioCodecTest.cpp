/*
 * Exercises the audio codecs behind CAudioCodec as a caller meets them: created from a type byte,
 * opened, then fed buffers through Encode and Decode. SinePcm supplies test tones as PCM bytes,
 * SampleAt reads samples back out of such bytes, and Snr scores what a lossy round trip did to
 * them. A codec gives no output until Open succeeds; the tests pass 1 as the last argument to
 * encode G.726 and AAC and 0 to decode them, while one open G.711 or GSM codec is used both ways.
 * Returned byte counts are compared closely because frame sizes, held-back input and capacity
 * limits all show up there.
 */
#include "mediakit/AudioCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "mediakit/ACodecG711.h"

namespace {

using CodecPtr = std::unique_ptr<CAudioCodec>;

// The caller becomes the sole owner. An unknown type byte leaves the pointer null, which the
// registry test relies on.
CodecPtr Make(uint8_t type) {
    return CodecPtr(CreateAudioCodec(type));
}

// Each sample becomes two bytes, low byte first, so the result is twice `samples` long. A 440 Hz
// tone at 8000 Hz repeats about every 18 samples, and the default peak of 8000 stays far from
// 16-bit clipping.
std::vector<uint8_t> SinePcm(int samples, double frequency, int rate, double amplitude = 8000.0) {
    std::vector<uint8_t> out;
    for (int i = 0; i < samples; ++i) {
        auto v = int16_t(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / rate)));
        // Going through uint16_t gives the shift a non-negative value: -2 becomes 0xFFFE and is
        // stored as FE FF.
        out.push_back(uint8_t(uint16_t(v) & 0xFF));
        out.push_back(uint8_t(uint16_t(v) >> 8));
    }
    return out;
}

int16_t SampleAt(const std::vector<uint8_t>& pcm, size_t i) {
    // The bytes are joined as an int from 0 to 65535, and the narrowing brings the sign back: FE
    // FF gives 65534, which becomes -2.
    return int16_t(pcm[2 * i] | (pcm[2 * i + 1] << 8));
}

// Signal-to-noise ratio in dB of `actual` against `expected` over samples [from, to).
double Snr(const std::vector<int>& expected, const std::vector<int>& actual, size_t from, size_t to) {
    double signal = 0;
    double noise = 0;
    for (size_t i = from; i < to; ++i) {
        signal += double(expected[i]) * expected[i];
        noise += double(expected[i] - actual[i]) * (expected[i] - actual[i]);
    }
    // The small term keeps the division defined when both signals agree exactly. Noise with a
    // tenth of the signal's energy gives 10 dB, a hundredth gives 20 dB.
    return 10 * std::log10(signal / (noise + 1e-9));
}

}  // namespace

TEST(AudioCodecRegistry, CreatesByTypeByte) {
    struct Case {
        uint8_t type;
        const char* name;
    };
    // A null name marks a type byte that must give no codec. 11 sits right beside the valid 10, so
    // a lookup by range would fail here.
    const Case cases[] = {
        {10, "g723_16k_sw(24k,32k,40k)"},
        {58, "G711_alaw_sw(ulaw_sw)"},
        {74, "GSM_sw"},
        {90, "AAC_sw"},
        {0, nullptr},
        {1, nullptr},
        {11, nullptr},
        {255, nullptr},
    };
    InitAudioCodecs(kInitAudioGSM | kInitAudioAAC);
    // Setting up a second time must leave the lookup working as it does after one call.
    InitAudioCodecs(kInitAudioGSM | kInitAudioAAC);
    for (const Case& c : cases) {
        CodecPtr codec = Make(c.type);
        if (c.name == nullptr) {
            EXPECT_EQ(codec, nullptr) << int(c.type);
            continue;
        }
        ASSERT_NE(codec, nullptr) << int(c.type);
        EXPECT_EQ(codec->GetType(), c.type);
        EXPECT_EQ(codec->GetName(), c.name);
        EXPECT_EQ(codec->GetBitsPerSample(), 16);
        // Nothing has been opened yet, so these are the values a new codec reports by default.
        EXPECT_EQ(codec->GetSampleRate(), 8000u);
        EXPECT_EQ(codec->Reserved(), -1);
        // Closed codecs produce nothing.
        uint8_t in[400] = {0xFF, 0xF1};
        uint8_t out[4096];
        // The input begins like an ADTS header, so the closed AAC codec is offered bytes that
        // resemble the start of a frame and must still return 0.
        EXPECT_EQ(codec->Encode(in, sizeof(in), out, nullptr), 0);
        EXPECT_EQ(codec->Decode(in, sizeof(in), out, nullptr), 0);
    }
}

TEST(AudioCodecG711, StandardLevels) {
    struct Case {
        uint8_t code;
        int16_t aLaw;
        int16_t uLaw;
    };
    // Decoder outputs of the standard tables (A-law: even bits inverted; µ-law: all bits inverted).
    const Case cases[] = {
        {0xD5, 8, 716},      {0x55, -8, -716},      {0xD4, 24, 748},   {0xC5, 264, 1564},
        {0xAA, 32256, 5372}, {0x2A, -32256, -5372}, {0xFF, 848, 0},    {0x7F, -848, 0},
        {0x80, 5504, 32124}, {0x00, -5504, -32124}, {0xEF, 1696, 132}, {0xFE, 880, 8},
    };
    // A worked A-law case: 0xAA with its even bits flipped back is 0xFF, which means positive,
    // segment 7, step 15, and (15 * 16 + 8 + 256) * 64 = 32256.
    for (const Case& c : cases) {
        EXPECT_EQ(ALawToLinear(c.code), c.aLaw) << std::hex << int(c.code);
        EXPECT_EQ(ULawToLinear(c.code), c.uLaw) << std::hex << int(c.code);
    }
    // Every code's level encodes back to the code (µ-law's negative zero becomes positive zero).
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(LinearToALaw(ALawToLinear(uint8_t(code))), code);
        // In µ-law both 0x7F and 0xFF decode to 0, and 0 encodes to 0xFF, so 0x7F is the one code
        // that cannot return to itself.
        EXPECT_EQ(LinearToULaw(ULawToLinear(uint8_t(code))), code == 0x7F ? 0xFF : code);
    }
    // Every sample lands on a level no farther away than half a step of its segment.
    for (int x = -32768; x <= 32767; ++x) {
        int a = ALawToLinear(LinearToALaw(int16_t(x)));
        int u = ULawToLinear(LinearToULaw(int16_t(x)));
        // A-law steps are 16 wide below 512 and double at each power of two from there: 512 gives
        // 32, 16384 gives 1024. The first branch also keeps log2 away from 0.
        int aStep = std::abs(x) < 512 ? 16 : 16 << (int(std::log2(std::abs(x))) - 8);
        // µ-law segments start at powers of two once the bias of 132 is added: 0 + 132 gives shift
        // 0 and a step of 8, 124 + 132 = 256 gives shift 1 and a step of 16.
        int uStep = 8 << std::max(0, int(std::log2(std::abs(x) + 132)) - 7);
        // Negative samples are measured from -x-8, which shifts their steps by up to 8.
        ASSERT_LE(std::abs(a - x), std::max(aStep / 2, std::abs(x) > 32256 ? 32767 - 32256 : 0) + 8) << x;
        // Past the highest level the error comes from clipping, not rounding, so the bound is
        // widened there: 32767 lies 643 above the µ-law maximum of 32124.
        ASSERT_LE(std::abs(u - x), std::max(uStep / 2, std::abs(x) > 32124 ? 32767 - 32124 : 0) + 1) << x;
    }
    // The smallest negative samples stay in the smallest negative step.
    for (int16_t x : {-1, -4, -7, -8}) {
        // For -1 the distance -x-8 is -7, already below zero, so the encoder has to hold it at
        // step 0. The code 0x55 decodes to -8.
        EXPECT_EQ(LinearToALaw(x), 0x55) << x;
    }
}

TEST(AudioCodecG711, CapacityAndOddInput) {
    CodecPtr codec = Make(kAudioCodecG711);
    EXPECT_FALSE(codec->Open(2, 16, 8000, 0));
    EXPECT_FALSE(codec->Open(0, 8, 8000, 0));
    // A refused Open leaves the object usable: this is the same codec that turned down the two
    // calls above.
    ASSERT_TRUE(codec->Open(1, 16, 8000, 0));
    EXPECT_EQ(codec->GetVariant(), 1);
    std::vector<uint8_t> in(101, 0x11);
    std::vector<uint8_t> out(400, 0);
    int capacity = 150;
    // 100 coded bytes would expand to 200 bytes of PCM; the capacity cuts that to 150.
    EXPECT_EQ(codec->Decode(in.data(), 100, out.data(), &capacity), 150);
    // 101 bytes hold 50 whole samples, and the odd last byte yields no code. A null capacity sets
    // no limit.
    EXPECT_EQ(codec->Encode(in.data(), 101, out.data(), nullptr), 50);
    capacity = 20;
    EXPECT_EQ(codec->Encode(in.data(), 101, out.data(), &capacity), 20);
    capacity = 0;
    // A capacity of 0 means no limit rather than no room: all 200 bytes are written, so the buffer
    // must be able to take them.
    EXPECT_EQ(codec->Decode(in.data(), 100, out.data(), &capacity), 200);
}

TEST(AudioCodecG726, SupportedPairs) {
    CodecPtr codec = Make(kAudioCodecG726);
    struct Case {
        uint8_t variant;
        uint16_t bits;
        bool ok;
    };
    // The second argument is the rate in kbit/s and has to match the variant as 16 + 8 * variant.
    // The pair 4/48 fits that formula but is refused, since variants end at 3.
    const Case cases[] = {{0, 16, true},  {1, 24, true},  {2, 32, true},  {3, 40, true},
                          {1, 16, false}, {0, 24, false}, {4, 48, false}, {2, 16, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(codec->Open(c.variant, c.bits, 8000, 1), c.ok) << int(c.variant) << "/" << c.bits;
    }
}

TEST(AudioCodecG726, PackingPadsWithZeroCodes) {
    struct Case {
        uint8_t variant;
        uint16_t bits;
        int samples;
        int written;
        int returned;
    };
    // `written` is what lands in the buffer and `returned` is what Encode reports, which can be
    // less. The buffer must therefore have room for `written`: at 32 kbit/s, 10 codes of 4 bits
    // fill 5 bytes but only 4 are reported.
    const Case cases[] = {
        {1, 24, 9, 6, 6},   // 27 bits padded to 48
        {2, 32, 10, 5, 4},  // 40 bits, counted in whole 4-byte groups
        {0, 16, 4, 1, 0},   // linear side: 4 samples of 2 bytes
        {3, 40, 8, 5, 5},
    };
    for (const Case& c : cases) {
        CodecPtr codec = Make(kAudioCodecG726);
        ASSERT_TRUE(codec->Open(c.variant, c.bits, 8000, 1));
        // The 16 kbit/s variant takes 16-bit linear samples; the others take one A-law byte per
        // sample.
        std::vector<uint8_t> in(size_t(c.samples) * (c.bits == 16 ? 2 : 1), 0x5A);
        std::vector<uint8_t> out(64, 0xEE);
        EXPECT_EQ(codec->Encode(in.data(), int(in.size()), out.data(), nullptr), c.returned) << c.bits;
        // 0xEE marks untouched bytes: the one after the last written byte must still hold it, and
        // the last written byte must not.
        EXPECT_EQ(out[size_t(c.written)], 0xEE) << c.bits;
        EXPECT_NE(out[size_t(c.written - 1)], 0xEE) << c.bits;
    }
}

TEST(AudioCodecG726, RoundTripKeepsTheSignal) {
    struct Case {
        uint8_t variant;
        uint16_t bits;
        double minSnr;
    };
    // The required ratio rises with the bits spent per sample, from 2 at 16 kbit/s to 5 at 40
    // kbit/s.
    const Case cases[] = {{0, 16, 5.0}, {1, 24, 10.0}, {2, 32, 15.0}, {3, 40, 18.0}};
    const int samples = 4000;
    std::vector<uint8_t> pcm = SinePcm(samples, 440.0, 8000);
    for (const Case& c : cases) {
        bool linear = c.bits == 16;
        std::vector<uint8_t> in;
        std::vector<int> expected;
        for (int i = 0; i < samples; ++i) {
            int16_t s = SampleAt(pcm, size_t(i));
            if (linear) {
                in.push_back(pcm[2 * size_t(i)]);
                in.push_back(pcm[2 * size_t(i) + 1]);
                expected.push_back(s);
            } else {
                uint8_t a = LinearToALaw(s);
                in.push_back(a);
                // The reference is the tone after A-law, not the original sample, so the loss of
                // A-law itself is not charged to G.726.
                expected.push_back(ALawToLinear(a));
            }
        }
        CodecPtr encoder = Make(kAudioCodecG726);
        CodecPtr decoder = Make(kAudioCodecG726);
        ASSERT_TRUE(encoder->Open(c.variant, c.bits, 8000, 1));
        ASSERT_TRUE(decoder->Open(c.variant, c.bits, 8000, 0));
        std::vector<uint8_t> coded(8192);
        int codedLength = encoder->Encode(in.data(), int(in.size()), coded.data(), nullptr);
        ASSERT_GT(codedLength, 0);
        std::vector<uint8_t> decoded(size_t(samples) * 4);
        int decodedLength = decoder->Decode(coded.data(), codedLength, decoded.data(), nullptr);
        size_t decodedSamples = size_t(decodedLength) / (linear ? 2 : 1);
        // A few samples may be missing at the end because the decoder can hold back codes that do
        // not yet fill a group.
        ASSERT_GE(decodedSamples, size_t(samples) - 8) << c.bits;
        std::vector<int> actual;
        for (size_t i = 0; i < decodedSamples; ++i) {
            actual.push_back(linear ? SampleAt(decoded, i) : ALawToLinear(decoded[i]));
        }
        // The first 400 samples, 50 ms, are left out because an adaptive codec needs time to
        // settle. Stopping 16 before the end stays inside the decoded samples, which may be 8
        // short.
        EXPECT_GT(Snr(expected, actual, 400, size_t(samples) - 16), c.minSnr) << c.bits;
    }
}

TEST(AudioCodecG726, DecodeKeepsCodesAcrossCalls) {
    // At 32 kbit/s one byte holds two codes; the second waits for the next call's first byte.
    CodecPtr codec = Make(kAudioCodecG726);
    ASSERT_TRUE(codec->Open(2, 32, 8000, 0));
    uint8_t byte = 0x21;
    uint8_t out[16];
    EXPECT_EQ(codec->Decode(&byte, 1, out, nullptr), 1);
    // The held code and the two new ones make three; two come out and one waits again.
    EXPECT_EQ(codec->Decode(&byte, 1, out, nullptr), 2);
    codec->Close();
    ASSERT_TRUE(codec->Open(2, 32, 8000, 0));
    // Back to one sample: closing and reopening dropped the code that was still waiting.
    EXPECT_EQ(codec->Decode(&byte, 1, out, nullptr), 1);
}

TEST(AudioCodecGSM, FrameCounts) {
    CodecPtr codec = Make(kAudioCodecGSM);
    EXPECT_FALSE(codec->Open(0, 8, 8000, 1));
    ASSERT_TRUE(codec->Open(0, 16, 8000, 1));
    std::vector<uint8_t> pcm = SinePcm(480, 300.0, 8000);
    std::vector<uint8_t> coded(200);
    // A GSM frame is 160 samples, or 320 bytes of PCM, and codes to 33 bytes. 319 bytes is one
    // short of a frame.
    EXPECT_EQ(codec->Encode(pcm.data(), 319, coded.data(), nullptr), 0);
    EXPECT_EQ(codec->Encode(pcm.data(), 960, coded.data(), nullptr), 99);
    int capacity = 98;
    // Output is limited in whole frames: three need 99 bytes, so a capacity of 98 lets two
    // through, 66 bytes.
    EXPECT_EQ(codec->Encode(pcm.data(), 960, coded.data(), &capacity), 66);
    std::vector<uint8_t> decoded(2000);
    EXPECT_EQ(codec->Decode(coded.data(), 99, decoded.data(), nullptr), 960);
    EXPECT_EQ(codec->Decode(coded.data(), 32, decoded.data(), nullptr), 0);
}

namespace {

std::vector<uint8_t> EncodeAac(uint32_t rate, int frames) {
    CodecPtr encoder = Make(kAudioCodecAAC);
    // EXPECT is used because the ASSERT macros only work in functions that return void.
    EXPECT_TRUE(encoder->Open(2, 16, rate, 1));
    std::vector<uint8_t> pcm = SinePcm(1024 * frames, 440.0, int(rate));
    std::vector<uint8_t> coded(size_t(frames) * 2048);
    int length = encoder->Encode(pcm.data(), int(pcm.size()), coded.data(), nullptr);
    // An error result becomes an empty vector instead of a huge size, and the callers check for
    // that.
    coded.resize(size_t(length > 0 ? length : 0));
    return coded;
}

}  // namespace

TEST(AudioCodecAAC, EncoderCollectsWholeFrames) {
    CodecPtr encoder = Make(kAudioCodecAAC);
    EXPECT_FALSE(encoder->Open(3, 16, 8000, 1));
    ASSERT_TRUE(encoder->Open(2, 16, 8000, 1));
    std::vector<uint8_t> pcm = SinePcm(4096, 440.0, 8000);
    std::vector<uint8_t> out(8192);
    EXPECT_EQ(encoder->Encode(pcm.data(), 1000, out.data(), nullptr), 0);
    int first = encoder->Encode(pcm.data() + 1000, 1100, out.data(), nullptr);
    // More than 7 bytes means that there is data behind the 7-byte ADTS header. The two calls gave
    // 2,100 bytes, and one frame uses 2,048 of them.
    EXPECT_GT(first, 7);
    EXPECT_EQ(out[0], 0xFF);
    // 52 bytes were kept: 1,995 more do not complete a frame, one more does.
    EXPECT_EQ(encoder->Encode(pcm.data() + 2100, 1995, out.data(), nullptr), 0);
    // Input is counted in bytes, so even half a sample can complete a frame: 52 + 1,995 + 1 =
    // 2,048.
    EXPECT_GT(encoder->Encode(pcm.data() + 4095, 1, out.data(), nullptr), 7);
}

TEST(AudioCodecAAC, RoundTripAtEightAndSixteenKilohertz) {
    for (uint32_t rate : {8000u, 16000u}) {
        const int frames = 20;
        std::vector<uint8_t> coded = EncodeAac(rate, frames);
        ASSERT_GT(coded.size(), 20u * 7) << rate;
        // An open rate of 0 lets the decoder take the rate from the stream; both ways must end at
        // the same reported rate.
        for (uint32_t openRate : {rate, 0u}) {
            CodecPtr decoder = Make(kAudioCodecAAC);
            ASSERT_TRUE(decoder->Open(2, 16, openRate, 0));
            std::vector<uint8_t> pcm(size_t(frames) * 4096);
            int length = decoder->Decode(coded.data(), int(coded.size()), pcm.data(), nullptr);
            EXPECT_EQ(decoder->GetSampleRate(), rate);
            // The encoder holds back a little, the rest comes out as whole 1,024-sample frames.
            EXPECT_EQ(length % 2048, 0) << rate;
            EXPECT_GE(length, (frames - 2) * 2048) << rate;
            EXPECT_LE(length, frames * 2048) << rate;
        }
    }
}

TEST(AudioCodecAAC, DecoderChecksHeaderAndRate) {
    std::vector<uint8_t> coded16k = EncodeAac(16000, 4);
    ASSERT_FALSE(coded16k.empty());
    std::vector<uint8_t> pcm(65536);

    CodecPtr decoder = Make(kAudioCodecAAC);
    ASSERT_TRUE(decoder->Open(2, 16, 8000, 0));
    uint8_t junk[64] = {0x12, 0x34};
    EXPECT_EQ(decoder->Decode(junk, sizeof(junk), pcm.data(), nullptr), 0);
    // Opened for 8000 Hz, the decoder refuses a 16000 Hz stream, and the repeat shows that it does
    // not adopt the stream's rate after the first refusal.
    EXPECT_EQ(decoder->Decode(coded16k.data(), int(coded16k.size()), pcm.data(), nullptr), 0);
    EXPECT_EQ(decoder->Decode(coded16k.data(), int(coded16k.size()), pcm.data(), nullptr), 0);
    EXPECT_EQ(decoder->GetSampleRate(), 8000u);

    ASSERT_TRUE(decoder->Open(2, 16, 0, 0));
    EXPECT_GT(decoder->Decode(coded16k.data(), int(coded16k.size()), pcm.data(), nullptr), 0);
    EXPECT_EQ(decoder->GetSampleRate(), 16000u);

    int capacity = 100;
    ASSERT_TRUE(decoder->Open(2, 16, 0, 0));
    // The limit may fall inside a frame: one frame decodes to 2,048 bytes, yet exactly 100 are
    // returned.
    EXPECT_EQ(decoder->Decode(coded16k.data(), int(coded16k.size()), pcm.data(), &capacity), 100);
    // Truncated or damaged frames end decoding without harm.
    ASSERT_TRUE(decoder->Open(2, 16, 0, 0));
    // Twelve bytes take in the 7-byte header and only the next five bytes.
    std::vector<uint8_t> cut(coded16k.begin(), coded16k.begin() + 12);
    decoder->Decode(cut.data(), int(cut.size()), pcm.data(), nullptr);
}
