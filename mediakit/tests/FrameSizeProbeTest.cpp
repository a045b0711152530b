/*
 * Checks the functions that read a picture size out of the first bytes of a video frame without
 * decoding it. Helpers build the input: MakeSps and MakeMpeg4KeyFrame make stream headers, Sps
 * fills in the H.264 fields, and Qbtl lays out its own header. CheckCases then runs one probe over
 * a table and compares the result and both sizes. A probe returns 1 with the size, or 0 with width
 * and height set to 0.
 */
#include "mediakit/FrameSizeProbe.h"

#include <gtest/gtest.h>

#include <vector>

#include "mediakit/tests/TestStreams.h"

using mediakit_test::MakeMpeg4KeyFrame;
using mediakit_test::MakeSps;
using mediakit_test::SpsFields;

namespace {

struct SizeCase {
    const char* name;
    std::vector<uint8_t> data;
    int ok;
    int width;
    int height;
};

// Width and height start at -7, a value no case expects, so a probe that leaves them untouched
// fails. A refused frame must actively set both to 0.
void CheckCases(int (*probe)(const uint8_t*, int, int&, int&), const std::vector<SizeCase>& cases) {
    for (const SizeCase& c : cases) {
        int width = -7;
        int height = -7;
        EXPECT_EQ(probe(c.data.data(), int(c.data.size()), width, height), c.ok) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
    }
}

// The first vector is taken by value, so the caller's copy stays as it was.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Sizes are given in macroblocks of 16 pixels. When `frameOnly` is false, each height unit covers
// two macroblock rows, so 34 units are 68 rows.
SpsFields Sps(uint32_t profile, uint32_t wmbs, uint32_t hunits, bool frameOnly, bool scaling = false,
              uint32_t poc = 0) {
    SpsFields f;
    f.profile = profile;
    f.widthMbs = wmbs;
    f.heightUnits = hunits;
    f.frameMbsOnly = frameOnly;
    f.scalingMatrix = scaling;
    f.pocType = poc;
    return f;
}

std::vector<uint8_t> Qbtl(uint8_t kind, uint8_t bits, uint8_t scale, uint8_t zero, uint32_t w, uint32_t h,
                          size_t body) {
    // The header is 40, 48 or 92 bytes long depending on the kind, and `body` counts the bytes
    // after it.
    size_t header = kind == 1 ? 40 : kind == 2 ? 48 : 92;
    std::vector<uint8_t> out(header + body, 0);
    out[0] = kind;
    out[1] = bits;
    out[2] = scale;
    out[3] = zero;
    // Kind 1 carries no dimensions. The others store both as big-endian 32-bit values, so a width
    // of 160 puts 0xA0 in byte 39 and zeros in 36 to 38.
    if (kind != 1) {
        for (int i = 0; i < 4; ++i) {
            out[36 + i] = uint8_t(w >> (24 - 8 * i));
            out[40 + i] = uint8_t(h >> (24 - 8 * i));
        }
    }
    return out;
}

}  // namespace

TEST(FrameSizeProbe, H264) {
    // A delimiter or a picture parameter set in front makes the probe fail even though a good
    // sequence set follows: only the first unit counts.
    std::vector<uint8_t> aud = {0, 0, 0, 1, 0x09, 0xF0};
    std::vector<uint8_t> pps = {0, 0, 1, 0x68, 0xCE, 0x38, 0x80};
    std::vector<uint8_t> slice(200, 0x5A);
    // 68 rows are 1,088 lines but are reported as 1080. Missing fields read as 0, so a set with no
    // body gives one macroblock by one unit of two rows, 16x32. Sizes must fit in 13 bits: 511 *
    // 16 = 8176 passes, 512 * 16 = 8192 does not, and 0x10000000 * 16 would wrap to 0 in 32 bits.
    CheckCases(GetH264FrameSize,
               {
                   {"1080p in 68 macroblock rows", MakeSps(Sps(66, 120, 68, true)), 1, 1920, 1080},
                   {"720p", Concat(MakeSps(Sps(77, 80, 45, true)), slice), 1, 1280, 720},
                   {"interlaced 34 map units", MakeSps(Sps(77, 120, 34, false)), 1, 1920, 1080},
                   {"high profile with scaling lists", MakeSps(Sps(100, 44, 36, true, true)), 1, 704, 576},
                   {"picture order type 1", MakeSps(Sps(66, 22, 18, true, false, 1)), 1, 352, 288},
                   {"picture order type 2", MakeSps(Sps(66, 40, 30, true, false, 2)), 1, 640, 480},
                   {"set with no body", {0, 0, 1, 0x67}, 1, 16, 32},
                   {"delimiter first", Concat(aud, MakeSps(Sps(66, 20, 15, true))), 0, 0, 0},
                   {"picture parameters first", Concat(pps, MakeSps(Sps(66, 20, 15, true))), 0, 0, 0},
                   {"no start code", {1, 2, 3, 4, 5, 6}, 0, 0, 0},
                   {"start code at the end", {9, 0, 0, 1}, 0, 0, 0},
                   {"too short", {0, 0, 1}, 0, 0, 0},
                   // A garbage set gives no size an MPEG-4 header could not state either.
                   {"widest", MakeSps(Sps(66, 511, 15, true)), 1, 8176, 240},
                   {"too wide", MakeSps(Sps(66, 512, 15, true)), 0, 0, 0},
                   {"too many lines", MakeSps(Sps(66, 20, 300, false)), 0, 0, 0},
                   {"width past 32 bits", MakeSps(Sps(66, 0x10000000, 15, true)), 0, 0, 0},
                   {"width code past 32 bits", MakeSps(Sps(66, 0, 15, true)), 0, 0, 0},
               });
}

TEST(FrameSizeProbe, H264GarbageIsBounded) {
    // A cycle count of 2^32-2 with no data after it must not loop for ever.
    mediakit_test::BitWriter w;
    w.Put(66, 8);
    w.Put(0, 16);
    w.Ue(0);
    w.Ue(0);
    // Picture order type 1 is the one that carries a list of cycle offsets, whose length is
    // written last here.
    w.Ue(1);
    w.PutBit(0);
    w.Se(0);
    w.Se(0);
    w.Ue(0xFFFFFFFEu);
    std::vector<uint8_t> data = Concat({0, 0, 1, 0x67}, w.Finish());
    int width = 0;
    int height = 0;
    // The size fields are missing too and read as 0, so the set still counts as readable.
    EXPECT_EQ(GetH264FrameSize(data.data(), int(data.size()), width, height), 1);
    EXPECT_EQ(GetH264FrameSize(nullptr, 10, width, height), 0);
}

TEST(FrameSizeProbe, Mpeg4) {
    std::vector<uint8_t> cif = MakeMpeg4KeyFrame(1000, 352, 288);
    // The header must reach byte 28, which holds the last bit of the height, so 28 bytes are one
    // too few.
    CheckCases(GetMpeg4FrameSize,
               {
                   {"resolution 1000", cif, 1, 352, 288},
                   {"resolution 30000", MakeMpeg4KeyFrame(30000, 1280, 720), 1, 1280, 720},
                   {"resolution 25", MakeMpeg4KeyFrame(25, 352, 288), 0, 0, 0},
                   {"no width", MakeMpeg4KeyFrame(1000, 0, 288), 0, 0, 0},
                   {"28 bytes", std::vector<uint8_t>(cif.begin(), cif.begin() + 28), 0, 0, 0},
               });
    // With e = 9 the width sits at bit 30 counted from byte 21.
    std::vector<uint8_t> raw(29, 0);
    raw[21] = 0x01;  // resolution 0x03E8 in bits 1-16: 0000001 11101000 0
    raw[22] = 0xF4;
    raw[23] = 0x00;
    raw[24] = 0x03;  // width 0x1FFF: low 2 bits of 24, byte 25, top 3 bits of 26
    raw[25] = 0xFF;
    raw[26] = 0xE5;  // height 0x0A01: low 4 bits of 26, byte 27, top bit of 28
    raw[27] = 0x00;
    raw[28] = 0x80;
    int width = 0;
    int height = 0;
    EXPECT_EQ(GetMpeg4FrameSize(raw.data(), int(raw.size()), width, height), 1);
    EXPECT_EQ(width, 0x1FFF);
    EXPECT_EQ(height, 0x0A01);
}

TEST(FrameSizeProbe, Qbtl) {
    // For kinds 2 and 3 the size grows with the scale: 160x120 gives 800x600 at scale 1 and
    // 1600x1200 at scale 3. Kind 1 needs a body of 9,840 bytes, and one less is refused.
    CheckCases(GetQbtlFrameSize,
               {
                   {"kind 1 scale 3", Qbtl(1, 8, 3, 0, 0, 0, 9840), 1, 800, 600},
                   {"kind 1 scale 0", Qbtl(1, 16, 0, 0, 0, 0, 9840), 1, 400, 300},
                   {"kind 2 160x120", Qbtl(2, 8, 1, 0, 160, 120, 39360), 1, 800, 600},
                   {"kind 3 160x120 scale 3", Qbtl(3, 8, 3, 0, 160, 120, 39360), 1, 1600, 1200},
                   {"kind 2 odd sensor", Qbtl(2, 8, 1, 0, 120, 90, 40000), 0, 0, 0},
                   {"body one short", Qbtl(1, 8, 0, 0, 0, 0, 9839), 0, 0, 0},
                   {"kind 3 too short", Qbtl(3, 8, 0, 0, 80, 60, 0), 0, 0, 0},
                   {"bits 12", Qbtl(1, 12, 0, 0, 0, 0, 9840), 0, 0, 0},
                   {"scale 4", Qbtl(1, 8, 4, 0, 0, 0, 9840), 0, 0, 0},
                   {"byte 3 set", Qbtl(1, 8, 0, 1, 0, 0, 9840), 0, 0, 0},
                   {"kind 4", {4, 8, 0, 0, 1, 2, 3}, 0, 0, 0},
                   {"one byte", {1}, 0, 0, 0},
               });
}

TEST(FrameSizeProbe, MjpegReportsNothing) {
    // The bytes do state a size, 0x01E0 by 0x0280 or 480 lines of 640, and the probe still reports
    // none.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 1, 0xE0, 2, 0x80, 3};
    CheckCases(GetMjpegFrameSize, {{"jpeg", jpeg, 0, 0, 0}});
}
