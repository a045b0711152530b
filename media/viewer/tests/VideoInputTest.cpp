/*
 * Checks how a raw video frame is taken apart before decoding: a codec index says which headers to
 * expect, the payload is then located behind them, and thermal frames are turned into grey
 * pictures. Two helpers build frames with those headers, and the tests bend single bytes or
 * lengths to reach the cases that must be refused. No state is shared between the tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/viewer/component/VideoInput.h"
#include "platform/byteorder.h"

namespace {

// Byte 0 holds the header's own length, followed by seconds at offset 2 and microseconds at offset
// 6 in the machine's byte order. The two times end at byte 10, so a shorter header is left without
// them. The length must be at least 1 because byte 0 is written unconditionally.
std::vector<uint8_t> WithMediaHeader(uint8_t headerLength, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> frame(headerLength, 0);
    frame[0] = headerLength;
    const uint32_t seconds = 1700000000;
    const uint32_t micro = 250000;
    if (headerLength >= 10) {
        std::memcpy(frame.data() + 2, &seconds, 4);
        std::memcpy(frame.data() + 6, &micro, 4);
    }
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

// Kind 1 makes a header of 34 bytes, other kinds 14. The announced payload length is big-endian at
// offset 6 and is given separately from the payload, so a test can make the two disagree.
std::vector<uint8_t> WithSubHeader(uint8_t kind, uint32_t announced, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame(kind == 1 ? 34 : 14, 0);
    zplat::StoreBE32(frame.data() + 6, announced);
    frame[10] = kind;
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

TEST(VideoInput, CodecIndexesNameFamilyAndHeaders) {
    struct Case {
        int index;
        VideoCodecFamily family;
        bool header;
        bool sub;
    };
    const Case cases[] = {
        {0, VideoCodecFamily::kMpeg4, false, false},   {1, VideoCodecFamily::kMpeg4, true, false},
        {2, VideoCodecFamily::kH264, true, false},     {3, VideoCodecFamily::kH264, false, false},
        {4, VideoCodecFamily::kMjpeg, false, false},   {5, VideoCodecFamily::kMjpeg, true, false},
        {6, VideoCodecFamily::kThermal, false, false}, {7, VideoCodecFamily::kThermal, true, false},
        {8, VideoCodecFamily::kH264, false, true},     {9, VideoCodecFamily::kH264, true, true},
    };
    for (const Case& c : cases) {
        VideoCodecInfo info;
        ASSERT_TRUE(DescribeVideoCodec(c.index, info)) << c.index;
        EXPECT_EQ(info.family, c.family) << c.index;
        EXPECT_EQ(info.mediaHeader, c.header) << c.index;
        EXPECT_EQ(info.subHeader, c.sub) << c.index;
    }
    VideoCodecInfo info;
    EXPECT_FALSE(DescribeVideoCodec(-1, info));
    EXPECT_FALSE(DescribeVideoCodec(10, info));
}

TEST(VideoInput, PayloadBehindHeadersIsFoundOrRefused) {
    const std::vector<uint8_t> payload = {1, 2, 3, 4, 5};
    struct Case {
        const char* name;
        int codec;
        std::vector<uint8_t> frame;
        bool accepted;
        size_t offset;  // of the payload when accepted
    };
    std::vector<uint8_t> lying = WithMediaHeader(12, payload);
    lying[0] = 40;  // longer than the frame
    std::vector<uint8_t> tooShort = WithMediaHeader(12, payload);
    tooShort[0] = 9;
    // Offsets add up over the headers: 10 + 34 = 44 for the case with both. An announced length of
    // 0xFFFFFFFF plus 14 wraps to 13 in 32 bits, which would look shorter than the 19-byte frame,
    // so that case catches a length check that overflows. A header that leaves no payload behind
    // it is refused, as is an empty frame.
    const Case cases[] = {
        {"raw", 0, payload, true, 0},
        {"header", 1, WithMediaHeader(12, payload), true, 12},
        {"header as long as the frame", 1, WithMediaHeader(12, {}), false, 0},
        {"header lies", 1, lying, false, 0},
        {"header below 10", 1, tooShort, false, 0},
        {"sub-header kind 0", 8, WithSubHeader(0, 5, payload), true, 14},
        {"sub-header kind 1 behind a header", 9, WithMediaHeader(10, WithSubHeader(1, 5, payload)), true, 44},
        {"sub-header announces more", 8, WithSubHeader(0, 6, payload), false, 0},
        {"sub-header near 4 GiB", 8, WithSubHeader(0, 0xFFFFFFFF, payload), false, 0},
        {"sub-header kind 2", 8, WithSubHeader(2, 5, payload), false, 0},
        {"sub-header truncated", 8, std::vector<uint8_t>(10, 0), false, 0},
        {"empty", 0, {}, false, 0},
    };
    for (const Case& c : cases) {
        VideoCodecInfo info;
        ASSERT_TRUE(DescribeVideoCodec(c.codec, info));
        VideoPayload out;
        const bool accepted =
            ExtractVideoPayload(info, c.frame.data(), static_cast<uint32_t>(c.frame.size()), out);
        EXPECT_EQ(accepted, c.accepted) << c.name;
        // The output is compared only when the frame was accepted as expected, so a wrong verdict
        // is reported once and not followed by misleading pointer errors.
        if (accepted && c.accepted) {
            EXPECT_EQ(out.data, c.frame.data() + c.offset) << c.name;
            EXPECT_EQ(out.length, payload.size()) << c.name;
        }
    }
    VideoCodecInfo info;
    DescribeVideoCodec(1, info);
    VideoPayload out;
    const std::vector<uint8_t> timed = WithMediaHeader(10, payload);
    ASSERT_TRUE(ExtractVideoPayload(info, timed.data(), static_cast<uint32_t>(timed.size()), out));
    EXPECT_TRUE(out.hasTime);
    EXPECT_EQ(out.seconds, 1700000000u);
    EXPECT_EQ(out.microseconds, 250000u);
}

TEST(VideoInput, ThermalFramesBecomeStretchedGrey) {
    // After 40 leading bytes come 60 rows of 164 bytes: 4 bytes before the samples, then 80
    // big-endian samples of 2 bytes. The last sample ends exactly at the frame's end, so the call
    // with one byte less cuts into it and must fail.
    std::vector<uint8_t> frame(40 + 60 * 164, 0);
    frame[0] = 1;
    frame[1] = 16;
    for (int row = 0; row < 60; ++row)
        for (int x = 0; x < 80; ++x)
            zplat::StoreBE16(frame.data() + 40 + row * 164 + 4 + x * 2, static_cast<uint16_t>(1000 + x));
    std::vector<uint8_t> grey(kMaxThermalSamples);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(DecodeThermalFrame(frame.data(), static_cast<uint32_t>(frame.size()), width, height,
                                   grey.data(), static_cast<uint32_t>(grey.size())));
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 60);
    // Samples run from 1000 to 1079 in a row, and the stretch maps the lowest to 0 and the highest
    // to 255.
    EXPECT_EQ(grey[0], 0);
    EXPECT_EQ(grey[79], 255);
    EXPECT_FALSE(DecodeThermalFrame(frame.data(), static_cast<uint32_t>(frame.size()) - 1, width, height,
                                    grey.data(), static_cast<uint32_t>(grey.size())));
    frame[0] = 4;
    EXPECT_FALSE(DecodeThermalFrame(frame.data(), static_cast<uint32_t>(frame.size()), width, height,
                                    grey.data(), static_cast<uint32_t>(grey.size())));
}

}  // namespace
