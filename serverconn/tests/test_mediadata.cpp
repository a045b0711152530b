/*
 * Checks the stages that turn received media bytes into frames, and the bodies of a few media
 * requests. CMediaFragmentStore puts numbered fragments in order and yields blocks, ReadMediaBlock
 * splits a block into packets, and AnalyseMediaFrame works out codec, variant and picture size for
 * a packet. The tests take these stages one at a time, with small builders that write the wire
 * layouts, so a change of layout has to be made in the matching builder too. Reading can change
 * the packet buffer itself, which is why the tests build fresh bytes for a case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mediakit/tests/TestStreams.h"
#include "serverconn/MSMediaBodies.h"
#include "serverconn/MediaData.h"
#include "serverconn/tests/FakeConnection.h"
#include "serverconn/tests/TestBytes.h"

using namespace ServerConn;

namespace {

// A whole packet: the 20-byte header and its payload.
Bytes Packet(uint8_t kind, uint8_t part, uint32_t camera, const Bytes& payload) {
    BodyBuilder b;
    // Offsets the tests rely on: kind at 12, part at 13, a 16-bit word at 14, the camera id at 16
    // and the payload from 20 on.
    b.U32(0x01020304).U32(1700000000).U32(250000).U8(kind).U8(part).U16(0x0A0B).U32(camera);
    b.bytes.insert(b.bytes.end(), payload.begin(), payload.end());
    return b.bytes;
}

// A video payload with an extra header of `h` bytes in front of `data`.
Bytes WithExtraHeader(uint8_t h, const Bytes& data) {
    // The first byte gives the length of the extra header and counts itself, so h must be at least
    // 1: with 0 there would be no byte to write it to.
    Bytes out(h, 0);
    out[0] = h;
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Sps720() {
    mediakit_test::SpsFields f;
    f.profile = 77;
    // Sizes are counted in 16-pixel macroblocks: 80 * 16 = 1280 wide and 45 * 16 = 720 high. The
    // height works out that way because frameMbsOnly is set; otherwise a height unit would cover
    // two rows.
    f.widthMbs = 80;
    f.heightUnits = 45;
    f.frameMbsOnly = true;
    return mediakit_test::MakeSps(f);
}

// A wrapped H.264 frame (codec 8): 14-byte head, inner length at 6, wrapper kind at 10.
Bytes Wrapped(uint8_t wrapper, const Bytes& inner) {
    // Wrapper kind 1 has 20 more bytes in front of the inner data than the others. The inner
    // length, high byte first, leaves the head out.
    Bytes out(wrapper == 1 ? 34 : 14, 0);
    const uint32_t n = static_cast<uint32_t>(inner.size());
    out[6] = uint8_t(n >> 24);
    out[7] = uint8_t(n >> 16);
    out[8] = uint8_t(n >> 8);
    out[9] = uint8_t(n);
    out[10] = wrapper;
    return Concat(out, inner);
}

// The high four bits of the kind choose the codec. For the video kinds from 0x30 up the variant is
// twice the low four bits, so 0x3F gives 30 and 0x7A gives 20; a high part of F adds 64, so 0xF3
// gives 2 * 3 + 64 = 70. Kind 0x11 keeps variant 0 in spite of its low bits.
TEST(MediaFrame, KindsGiveCodecVariantAndExtraHeader) {
    struct Case {
        uint8_t kind;
        bool accepted;
        uint32_t codec;
        uint8_t variant;
        uint8_t extra;
    } cases[] = {
        {0x11, true, 2, 0, 0},  {0x30, true, 2, 0, 0},  {0x3F, true, 2, 30, 0}, {0x55, true, 2, 10, 1},
        {0x65, true, 3, 10, 1}, {0x7A, true, 5, 20, 1}, {0xA3, true, 7, 6, 1},  {0xE1, true, 8, 2, 1},
        {0xF3, true, 8, 70, 1}, {0xFF, true, 8, 94, 1}, {0x21, true, 1, 0, 0},  {0x24, true, 49, 0, 0},
        {0x42, true, 20, 0, 0}, {0x83, true, 38, 0, 0}, {0x84, true, 54, 0, 0}, {0x20, false, 0, 0, 0},
        {0x40, false, 0, 0, 0}, {0x45, false, 0, 0, 0}, {0x10, false, 0, 0, 0}, {0x90, false, 0, 0, 0},
        {0xB0, false, 0, 0, 0}, {0x85, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Part 1 keeps picture measuring out of this test. The 16 payload bytes leave room for the
        // extra header length of 12 set on the next line.
        Bytes packet = Packet(c.kind, 1, 7, Bytes(16, 0));
        packet[20] = 12;  // an extra header, where the kind has one
        MediaPacket p;
        ASSERT_TRUE(ReadMediaPacket(packet.data(), static_cast<int32_t>(packet.size()), p));
        MediaFrameInfo info;
        EXPECT_EQ(AnalyseMediaFrame(p, info), c.accepted) << std::hex << int(c.kind);
        if (!c.accepted) {
            continue;
        }
        EXPECT_EQ(info.codec, c.codec) << std::hex << int(c.kind);
        EXPECT_EQ(info.videoVariant, c.variant) << std::hex << int(c.kind);
        EXPECT_EQ(info.extraHeader, c.extra) << std::hex << int(c.kind);
        EXPECT_EQ(info.firstWord, 0x01020304u);
        EXPECT_EQ(info.seconds, 1700000000u);
        EXPECT_EQ(info.microseconds, 250000u);
        EXPECT_EQ(info.partByte, 1);
        EXPECT_EQ(info.word16, 0x0A0B);
        // The payload starts right behind the 20-byte header even for kinds with an extra header,
        // so a user of the frame has to skip that header itself.
        EXPECT_EQ(info.payload, packet.data() + 20);
        EXPECT_EQ(info.payloadLength, 16u);
        // The frame block leaves out the first three words and starts at the kind byte: a packet
        // of 36 bytes has a block of 24.
        EXPECT_EQ(info.frameBlock, packet.data() + 12);
        EXPECT_EQ(info.frameBlockLength, static_cast<uint32_t>(packet.size() - 12));
        uint32_t camera = 0;
        // The id is read from the packet bytes, not from a result structure. It was written high
        // byte first, so on a little-endian host the buffer itself has been rewritten by now and
        // no longer matches the wire.
        std::memcpy(&camera, packet.data() + 16, 4);
        EXPECT_EQ(camera, 7u) << "camera id in host order in the frame block";
    }
}

// Two sorts of damage are told apart. If the wrapped data is too short or of an unknown wrapper
// kind, the frame is still accepted and merely has no size. If the extra header is longer than the
// payload, or the payload is too short to hold it, the frame is refused.
TEST(MediaFrame, MeasuresPicturesOnlyOnFirstParts) {
    const Bytes mpeg4 = mediakit_test::MakeMpeg4KeyFrame(1000, 352, 288);
    const Bytes sps = Sps720();
    const Bytes wrapped = Wrapped(0, sps);
    // One byte less than the inner length announces, to check that the length is compared with
    // what is there.
    const Bytes wrappedCut(wrapped.begin(), wrapped.end() - 1);
    struct Case {
        const char* name;
        uint8_t kind;
        uint8_t part;
        Bytes payload;
        bool accepted;
        uint32_t width;
        uint32_t height;
    } cases[] = {
        {"mpeg4", 0x11, 0, mpeg4, true, 352, 288},
        {"mpeg4 later part", 0x11, 1, mpeg4, true, 0, 0},
        {"h264 behind extra header", 0x65, 0, WithExtraHeader(12, sps), true, 1280, 720},
        {"wrapped kind 0", 0xE0, 0, WithExtraHeader(10, Wrapped(0, sps)), true, 1280, 720},
        {"wrapped kind 1", 0xF0, 0, WithExtraHeader(10, Wrapped(1, sps)), true, 1280, 720},
        {"wrapped kind 2", 0xE0, 0, WithExtraHeader(10, Wrapped(2, sps)), true, 0, 0},
        {"wrapped inner too long", 0xE0, 0, WithExtraHeader(10, wrappedCut), true, 0, 0},
        {"wrapped too short", 0xE0, 0, WithExtraHeader(10, Bytes(13, 0)), true, 0, 0},
        {"mjpeg", 0x70, 0, WithExtraHeader(10, {0xFF, 0xD8, 0xFF, 0xC0}), true, 0, 0},
        {"extra header longer than payload", 0x65, 0, Concat({40}, Bytes(20, 0)), false, 0, 0},
        {"payload shorter than extra header words", 0x65, 0, {4, 0, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        Bytes packet = Packet(c.kind, c.part, 3, c.payload);
        MediaPacket p;
        ASSERT_TRUE(ReadMediaPacket(packet.data(), static_cast<int32_t>(packet.size()), p)) << c.name;
        MediaFrameInfo info;
        ASSERT_EQ(AnalyseMediaFrame(p, info), c.accepted) << c.name;
        EXPECT_EQ(info.width, c.width) << c.name;
        EXPECT_EQ(info.height, c.height) << c.name;
    }
}

TEST(MediaFrame, ExtraHeaderWordsTurnToHostOrder) {
    // An extra header of 10 bytes: two bytes, then two 32-bit words at 2 and 6. In the packet they
    // lie 20 bytes further on, at 22 and 26, where the test reads them back after they were turned
    // in place.
    Bytes payload(12, 0);
    payload[0] = 10;
    const Bytes words = Hex("11223344 55667788");
    std::copy(words.begin(), words.begin() + 4, payload.begin() + 2);
    std::copy(words.begin() + 4, words.end(), payload.begin() + 6);
    Bytes packet = Packet(0x55, 1, 3, payload);
    MediaPacket p;
    ASSERT_TRUE(ReadMediaPacket(packet.data(), static_cast<int32_t>(packet.size()), p));
    MediaFrameInfo info;
    ASSERT_TRUE(AnalyseMediaFrame(p, info));
    uint32_t first = 0;
    uint32_t second = 0;
    std::memcpy(&first, packet.data() + 22, 4);
    std::memcpy(&second, packet.data() + 26, 4);
    EXPECT_EQ(first, 0x11223344u);
    EXPECT_EQ(second, 0x55667788u);
}

// The kind is the byte at offset 12, so 13 bytes are the least that can supply it, while a full
// packet needs its 20-byte header.
TEST(MediaPacketReader, NeedsItsHeader) {
    Bytes twelve(12, 0);
    uint8_t kind = 0;
    EXPECT_FALSE(ReadMediaPacketKind(twelve.data(), 12, kind));
    Bytes thirteen(13, 0x35);
    EXPECT_TRUE(ReadMediaPacketKind(thirteen.data(), 13, kind));
    EXPECT_EQ(kind, 0x35);
    MediaPacket p;
    Bytes nineteen(19, 0);
    EXPECT_FALSE(ReadMediaPacket(nineteen.data(), 19, p));
}

// Writes a 16-byte fragment header and the slice. Total and part are 12-bit numbers: the low 8
// bits have a byte each and the high 4 bits share the byte at offset 13. A total of 0x123 and a
// part of 0x105 give 0x23, 0x05 and 0x11. A declared length of 0 or more replaces the true one,
// for the damaged cases.
Bytes Fragment(uint32_t sequence, uint32_t block, uint16_t total, uint16_t part, const Bytes& slice,
               int32_t declared = -1) {
    BodyBuilder b;
    b.U32(sequence).U32(block).U8(uint8_t(total)).U8(uint8_t(part));
    b.U16(static_cast<uint16_t>(declared < 0 ? slice.size() : declared));
    b.U8(0xF0).U8(uint8_t((total >> 8) << 4 | (part >> 8))).U16(0);
    b.bytes.insert(b.bytes.end(), slice.begin(), slice.end());
    return b.bytes;
}

TEST(MediaFragmentReader, ChecksLengthAndNumbering) {
    // Part numbers start at 1 and may not exceed the total. The length is checked against the
    // bytes present, and an empty payload counts as a length error as well. In the last row 0x105
    // and 0x207 have to appear as 261 and 519, which needs the high bits of both.
    struct Case {
        const char* name;
        Bytes fragment;
        bool ok;
        std::string error;
    } cases[] = {
        {"good", Fragment(1, 2, 3, 2, Bytes(5, 1)), true, ""},
        {"header only", Bytes(15, 0), false, "length exception"},
        {"zero payload", Fragment(1, 2, 1, 1, {}), false, "length exception"},
        {"short payload", Fragment(1, 2, 1, 1, Bytes(99, 0), 100), false, "length exception"},
        {"part zero", Fragment(1, 2, 3, 0, Bytes(5, 1)), false, "sequence exception:tot=3, sub=0"},
        {"part beyond total", Fragment(1, 2, 2, 3, Bytes(5, 1)), false, "sequence exception:tot=2, sub=3"},
        {"twelve-bit numbers", Fragment(1, 2, 0x105, 0x207, Bytes(5, 1)), false,
         "sequence exception:tot=261, sub=519"},
    };
    for (const Case& c : cases) {
        MediaFragment f;
        std::string error;
        EXPECT_EQ(ReadMediaFragment(c.fragment.data(), static_cast<int32_t>(c.fragment.size()), f, &error),
                  c.ok)
            << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    const Bytes big = Fragment(9, 2, 0x123, 0x105, Bytes(3, 7));
    MediaFragment f;
    ASSERT_TRUE(ReadMediaFragment(big.data(), static_cast<int32_t>(big.size()), f));
    EXPECT_EQ(f.total, 0x123);
    EXPECT_EQ(f.part, 0x105);
    EXPECT_EQ(f.sequence, 9u);
    EXPECT_EQ(f.payloadLength, 3);
}

// A frame inside a block: the 8-byte frame header and a whole packet.
Bytes BlockFrame(const Bytes& packet, uint8_t byte2 = 0, int32_t lengthOverride = -1) {
    const uint32_t length = lengthOverride >= 0 ? static_cast<uint32_t>(lengthOverride)
                                                : static_cast<uint32_t>(packet.size() + 8);
    // The length includes the frame header's own 8 bytes. Its low 16 bits stand here, and anything
    // above them has to come through byte2.
    Bytes out = {uint8_t(length >> 8), uint8_t(length), byte2, 0, 0, 0, 0, 0};
    return Concat(out, packet);
}

// A block is taken whole or not at all: seven stray bytes behind a good frame also discard that
// frame. A frame length below 8 could not even cover its own header, so 7 is refused.
TEST(MediaBlockReader, SplitsFramesByVersion) {
    const Bytes a = Packet(0x11, 1, 4, Bytes(3, 1));
    const Bytes b = Packet(0x21, 0, 4, Bytes(5, 2));
    struct Case {
        const char* name;
        Bytes block;
        uint16_t version;
        size_t frames;
        std::string error;
    } cases[] = {
        {"two frames", Concat(BlockFrame(a), BlockFrame(b)), 3, 2, ""},
        {"empty block", {}, 3, 0, "medialist.empty()"},
        {"trailing bytes", Concat(BlockFrame(a), Bytes(7, 0)), 3, 0, "length exception"},
        {"frame length 7", BlockFrame(a, 0, 7), 3, 0, "length exception"},
        {"frame beyond block", BlockFrame(a, 0, 100), 3, 0, "length exception"},
        {"packet too short", BlockFrame(Bytes(19, 0)), 3, 0, "!receivenormalmediadata"},
        {"byte 2 ignored before version 4", BlockFrame(a, 1), 3, 1, ""},
        {"byte 2 counts from version 4", BlockFrame(a, 1), 4, 0, "length exception"},
        {"unknown version counts as 0", BlockFrame(a, 1), 0xFFFF, 1, ""},
    };
    for (Case& c : cases) {
        std::vector<MediaPacket> frames;
        std::string error;
        const bool ok =
            ReadMediaBlock(c.block.data(), static_cast<int32_t>(c.block.size()), frames, c.version, &error);
        EXPECT_EQ(ok, c.frames > 0) << c.name;
        EXPECT_EQ(frames.size(), c.frames) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }

    // Version 4: byte 2 adds bits 16 to 23, so a header of 1 and 100 spans 65,636 bytes.
    Bytes big = Packet(0x11, 1, 4, Bytes(65636 - 28, 0));
    Bytes block = BlockFrame(big, 1, 100);
    std::vector<MediaPacket> frames;
    ASSERT_TRUE(ReadMediaBlock(block.data(), static_cast<int32_t>(block.size()), frames, 4));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payloadLength, 65636 - 28);
}

MediaFragment ReadBack(const Bytes& bytes) {
    MediaFragment f;
    EXPECT_TRUE(ReadMediaFragment(bytes.data(), static_cast<int32_t>(bytes.size()), f));
    return f;
}

TEST(MediaFragmentStore, ReassemblesInOrderAndAcknowledges) {
    struct In {
        uint32_t sequence;
        uint32_t block;
        uint16_t total;
        uint16_t part;
        uint8_t fill;
    };
    // One fragment and what must hold after it: whether Store took it, which blocks came out, and
    // the mark. The mark is the last sequence number up to which nothing is missing, or -1 while
    // number 0 is still awaited.
    struct Step {
        In in;
        bool stored;
        int32_t mark;
        std::vector<Bytes> blocks;
    };
    // Sequence numbers decide the order and the block word what belongs together. In the pair, 8
    // arrives first, so the mark stays at 6 until 7 fills the gap and moves it to 8. A fragment
    // that cannot complete a block, because it has no first part or sits among parts with another
    // block word, is still acknowledged but dropped, so the stream goes on with the next block.
    struct Case {
        const char* name;
        uint32_t startAt;  // fragments below are taken first as one-part blocks
        std::vector<Step> steps;
    } cases[] = {
        {"out of order pair",
         7,
         {{{8, 1, 2, 2, 0xB}, true, 6, {}}, {{7, 1, 2, 1, 0xA}, true, 8, {{0xA, 0xA, 0xB, 0xB}}}}},
        {"repeat", 0, {{{0, 1, 1, 1, 0xA}, true, 0, {{0xA, 0xA}}}, {{0, 1, 1, 1, 0xA}, false, 0, {}}}},
        {"first fragment not a start",
         0,
         {{{0, 1, 2, 2, 0xA}, true, 0, {}}, {{1, 2, 1, 1, 0xB}, true, 1, {{0xB, 0xB}}}}},
        {"intruder block word",
         0,
         {{{0, 1, 3, 1, 0xA}, true, 0, {}},
          {{1, 5, 3, 2, 0xB}, true, 1, {}},
          {{2, 5, 1, 1, 0xC}, true, 2, {{0xC, 0xC}}}}},
        {"gap waits",
         0,
         {{{1, 1, 1, 1, 0xA}, true, -1, {}}, {{0, 2, 1, 1, 0xB}, true, 1, {{0xB, 0xB}, {0xA, 0xA}}}}},
    };
    for (const Case& c : cases) {
        CMediaFragmentStore store;
        // Brings the store to the wanted starting number by delivering the earlier ones; for 7
        // these are 0 to 6, which leaves the mark at 6.
        for (uint32_t s = 0; s < c.startAt; ++s) {
            ASSERT_TRUE(store.Store(ReadBack(Fragment(s, 100 + s, 1, 1, {0}))));
            Bytes block;
            ASSERT_TRUE(store.TakeBlock(block));
        }
        for (const Step& step : c.steps) {
            const In& in = step.in;
            EXPECT_EQ(
                store.Store(ReadBack(Fragment(in.sequence, in.block, in.total, in.part, Bytes(2, in.fill)))),
                step.stored)
                << c.name << " " << in.sequence;
            std::vector<Bytes> blocks;
            Bytes block;
            // The limit of 10 ends the loop even if TakeBlock kept returning true, so such an
            // error shows up as a wrong list and not as a hanging test.
            for (int i = 0; i < 10 && store.TakeBlock(block); ++i) {
                blocks.push_back(block);
            }
            EXPECT_EQ(blocks, step.blocks) << c.name << " " << in.sequence;
            EXPECT_EQ(store.Mark(), step.mark) << c.name << " " << in.sequence;
        }
    }
}

// Sequence 0 and the other even numbers stay missing, so nothing can be delivered while 400 *
// 60,000 = 24,000,000 bytes are offered. The size must stay within kMaxBytes after every single
// fragment, and a next expected number above 0 shows that the store stopped waiting for the first
// gap.
TEST(MediaFragmentStore, HoldsABoundedAmount) {
    CMediaFragmentStore store;
    const Bytes slice(60000, 1);
    // Every other fragment: none of them completes, so the oldest must give way.
    for (uint32_t s = 1; s < 2 * 400; s += 2) {
        store.Store(ReadBack(Fragment(s, s, 2, 2, slice)));
        EXPECT_LE(store.StoredCount() * slice.size(), CMediaFragmentStore::kMaxBytes);
    }
    EXPECT_GT(store.NextExpected(), 0u);
    store.Reset();
    EXPECT_EQ(store.StoredCount(), 0u);
    EXPECT_EQ(store.Mark(), -1);
}

Bytes BigEndian(uint64_t value) {
    return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

// A server that numbers its fragments from near the top reaches the last number: a block ending on it
// is delivered, one that would cross it is dropped, and later fragments are repeats.
TEST(MediaFragmentStore, StreamEndsAtTheLastSequenceNumber) {
    // Leaves 5,000 numbers up to and including 0xFFFFFFFF. Pairs divide them evenly, while blocks
    // of three leave two numbers over, which covers both endings.
    const uint32_t first = 0xFFFFFFFFu - 4999;
    for (uint16_t total : {2, 3}) {
        CMediaFragmentStore store;
        Bytes last;
        size_t blocks = 0;
        // The counter has 64 bits because the end lies one past the largest 32-bit number; a
        // 32-bit counter would wrap to 0 and the loop would not end.
        for (uint64_t s = first; s < CMediaFragmentStore::kSequenceEnd; ++s) {
            // Finds the number that starts the block of s: with three parts, the number at
            // distance 5 from the first belongs to the block starting at distance 3 and is its
            // part 3. The start also serves as block word and as content, so a delivered block
            // tells where it came from.
            const uint64_t start = s - (s - first) % total;
            const uint16_t part = uint16_t(s - start + 1);
            ASSERT_TRUE(
                store.Store(ReadBack(Fragment(uint32_t(s), uint32_t(start), total, part, BigEndian(start)))));
            Bytes block;
            // A new store expects number 0, so fragments pile up until the size limit makes it
            // move on. Taking up to 10 blocks per fragment then clears the backlog faster than it
            // can grow.
            for (int i = 0; i < 10 && store.TakeBlock(block); ++i) {
                ++blocks;
                last = block;
            }
        }
        // The remainder of 5,000 shifts the last complete block: with pairs it starts at the end
        // less 2, with three parts at the end less 3 + 2 = 5.
        const uint64_t lastComplete = CMediaFragmentStore::kSequenceEnd - total - 5000 % total;
        Bytes expected;
        for (uint16_t i = 0; i < total; ++i) {
            expected = Concat(expected, BigEndian(lastComplete));
        }
        EXPECT_EQ(last, expected) << total;
        if (total == 2) {
            EXPECT_EQ(blocks, 2499u);  // the store gave up its lowest entry once, breaking one block
        }
        EXPECT_EQ(store.StoredCount(), 0u) << total;
        EXPECT_EQ(store.NextExpected(), CMediaFragmentStore::kSequenceEnd) << total;
        EXPECT_EQ(store.Mark(), -1) << total;  // 0xFFFFFFFF on the wire
        // With the whole number range used up, even sequence 0 counts as a repeat and is refused.
        EXPECT_FALSE(store.Store(ReadBack(Fragment(0, 1, 1, 1, {1})))) << total;
    }
}

// Repeats and in-order fragments cost a bounded number of steps each, however full the store is.
TEST(MediaFragmentStore, EachFragmentIsVisitedABoundedNumberOfTimes) {
    CMediaFragmentStore store;
    // The largest total that 12 bits can hold, which makes the longest possible run of fragments
    // without a finished block.
    const uint16_t total = 4095;
    Bytes block;
    for (uint16_t part = 1; part < total; ++part) {
        // Part 1 has sequence 0. The loop stops before the last part, so the block stays open and
        // the store keeps filling.
        ASSERT_TRUE(store.Store(ReadBack(Fragment(part - 1u, 9, total, part, {1}))));
        EXPECT_FALSE(store.TakeBlock(block));
        EXPECT_EQ(store.Mark(), part - 1);
    }
    EXPECT_LE(store.Visits(), 2u * total);
    const uint64_t visits = store.Visits();
    const MediaFragment repeat = ReadBack(Fragment(5, 9, total, 6, {1}));
    for (int i = 0; i < 4000; ++i) {
        EXPECT_FALSE(store.Store(repeat));
        // Parts 1 to 4,094 carry the sequences 0 to 4,093, so the mark stays at 4,095 - 2 through
        // all the repeats.
        EXPECT_EQ(store.Mark(), total - 2);
    }
    // Exact equality: turning a repeat away and asking for the mark must not visit a stored
    // fragment at all, or the cost of repeats would grow with the store.
    EXPECT_EQ(store.Visits(), visits);
    ASSERT_TRUE(store.Store(ReadBack(Fragment(total - 1u, 9, total, total, {1}))));
    ASSERT_TRUE(store.TakeBlock(block));
    EXPECT_EQ(block.size(), total);
    EXPECT_LE(store.Visits(), visits + 2);
}

TEST(MediaRequests, PlayRequestsAndShortCommand) {
    MSPlayRequest play;
    play.word = 0x11223344;
    play.byte1 = 5;
    play.byte2 = 6;
    // The microseconds are above the largest valid fraction. They are cut to 999,999, which is the
    // 000F423F in the expected bytes, and nothing is carried into the seconds.
    play.time1 = {100, 1500000};
    play.time2 = {200, 999999};
    const MSTime third{300, 0};
    // Both requests share one layout and differ in the third time: with a null pointer its 8 bytes
    // are left out altogether, not sent as zeros. A nonzero flag goes out as 1, whatever its
    // value, as the 7 shows.
    struct Case {
        const char* name;
        const MSTime* third;
        uint8_t flag;
        std::array<uint32_t, 2> addresses;
        Bytes expected;
    } cases[] = {
        {"request 50",
         nullptr,
         0,
         {0, 0},
         Hex("11223344 05 06 00000064 000F423F 000000C8 000F423F 00 00000000 00000000")},
        {"request 50 with addresses",
         nullptr,
         7,
         {0x7F000001, 0},
         Hex("11223344 05 06 00000064 000F423F 000000C8 000F423F 01 7F000001 00000000")},
        {"request 96",
         &third,
         0,
         {0, 0},
         Hex("11223344 05 06 00000064 000F423F 000000C8 000F423F 0000012C 00000000 00 00000000 00000000")},
    };
    for (const Case& c : cases) {
        // The filler and the cut at the writer's position make the length part of the comparison:
        // a byte too many or a skipped one would show.
        Bytes body(64, 0xEE);
        CPutBuffer out(body.data(), 64);
        PutMSPlayRequest(out, play, c.third, c.flag, c.addresses);
        body.resize(static_cast<size_t>(out.GetPosition()));
        EXPECT_EQ(body, c.expected) << c.name;
    }
    EXPECT_EQ(PickPlayAddresses({"127.0.0.1"}), (std::array<uint32_t, 2>{0x7F000001, 0}));
    // Text that is no address, the all-zero address and the broadcast address are skipped. The
    // first two that remain are used and the third finds no place. Loopback is accepted, as the
    // line above shows.
    EXPECT_EQ(PickPlayAddresses({"x", "0.0.0.0", "255.255.255.255", "10.0.0.1", "10.0.0.2", "10.0.0.3"}),
              (std::array<uint32_t, 2>{0x0A000001, 0x0A000002}));
    EXPECT_EQ(LocalPlayAddresses(0), (std::array<uint32_t, 2>{0, 0}));

    // Records the raw bytes passed to SendData, to prove that the 8-byte header and the data leave
    // in a single call. Two calls would make two entries in sent.
    class ShortSink : public FakeConnection {
    public:
        int SendData(const uint8_t* data, int len) override {
            sent.emplace_back(data, data + len);
            return len;
        }
    } conn;
    const Bytes data(10, 0x42);
    SendMSShortCommand(&conn, data.data(), 10);
    ASSERT_EQ(conn.sent.size(), 1u);
    EXPECT_EQ(conn.sent[0], Concat(Hex("C0 00 00 01 00 00 00 00"), data));

    uint32_t value = 0;
    // The value is 32 bits wide with the high byte first, so two bytes are too few and 00 00 01 00
    // reads as 256.
    EXPECT_FALSE(ReadMSResetBuffer(Hex("0001").data(), 2, value));
    EXPECT_TRUE(ReadMSResetBuffer(Hex("00000100").data(), 4, value));
    EXPECT_EQ(value, 256u);
}

}  // namespace
