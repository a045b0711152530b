/*
 * Checks how stored media packets are classified by their type byte and turned into a
 * DecodedFrame. Packet and WithExtension build the input: an 8-byte header, then an optional
 * extension that starts with its own length, then the body. Failures come in two forms that a
 * caller must handle separately: a media packet shorter than its header throws, a bad extension
 * length returns -1. The picture size carries over between frames, so the last test depends on the
 * order of its packets.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mediakit/tests/TestStreams.h"
#include "storage/mediapacket.h"

using namespace Storvex;

namespace {

// The sequence is stored high byte first and the timestamp low byte first: 0x1234 becomes 12 34,
// and the fixed bytes 78 56 34 12 read back as 0x12345678.
std::vector<uint8_t> Packet(uint8_t type, uint8_t flag, uint16_t sequence, std::vector<uint8_t> payload) {
    payload.insert(payload.begin(), {type, flag, static_cast<uint8_t>(sequence >> 8),
                                     static_cast<uint8_t>(sequence), 0x78, 0x56, 0x34, 0x12});
    return payload;
}

// The first byte counts the whole extension including itself: a body of 1 2 3 becomes 4 0 0 0 1 2
// 3. The extension must be at least 1, as with 0 nothing is inserted and the length would
// overwrite the body.
std::vector<uint8_t> WithExtension(std::vector<uint8_t> body, uint8_t extension = 4) {
    body.insert(body.begin(), extension, 0);
    body[0] = extension;
    return body;
}

// In the rows with events the file mask is the low nibble and the event bits are that nibble
// shifted left by one; a high nibble of F adds 0x10 and 0x40. So 0xF1 gives 0x01 + 0x10 = 0x11 and
// 0x02 + 0x40 = 0x42.
TEST(PacketClasses, TypeBytes) {
    struct Case {
        uint8_t type;
        bool video;
        bool audio;
        uint8_t eventBits;
        uint8_t fileMask;
    } cases[] = {
        {0x11, true, false, 0, 0},       {0x10, false, false, 0, 0},      {0x31, true, false, 0x02, 0x01},
        {0x3F, true, false, 0x1E, 0x0F}, {0x5F, true, false, 0x1E, 0x0F}, {0x62, true, false, 0x04, 0x02},
        {0x7F, true, false, 0x1E, 0x0F}, {0xA1, true, false, 0x02, 0x01}, {0xE3, true, false, 0x06, 0x03},
        {0xF0, true, false, 0x40, 0x10}, {0xF1, true, false, 0x42, 0x11}, {0x21, false, true, 0, 0},
        {0x44, false, true, 0, 0},       {0x84, false, true, 0, 0},       {0x85, false, false, 0, 0},
        {0x40, false, false, 0, 0},      {0x90, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsVideoPacketType(c.type), c.video) << std::hex << int(c.type);
        EXPECT_EQ(IsAudioPacketType(c.type), c.audio) << std::hex << int(c.type);
        EXPECT_EQ(PacketEventBits(c.type), c.eventBits) << std::hex << int(c.type);
        EXPECT_EQ(PacketFileMask(c.type), c.fileMask) << std::hex << int(c.type);
    }
}

TEST(Decode, FrameTypesAndHeaderFields) {
    struct Case {
        uint8_t type;
        int32_t frameType;
        uint8_t extended;
    } cases[] = {{0x11, 1, 0},  {0x33, 1, 0},  {0x55, 1, 1},  {0x66, 2, 1},  {0x77, 4, 1},
                 {0xA7, 7, 1},  {0xE0, 9, 1},  {0xFF, 9, 1},  {0x21, 0, 0},  {0x22, 5, 0},
                 {0x23, 10, 0}, {0x24, 15, 0}, {0x41, 3, 0},  {0x42, 6, 0},  {0x43, 13, 0},
                 {0x44, 16, 0}, {0x81, 8, 0},  {0x82, 28, 0}, {0x83, 18, 0}, {0x84, 38, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> packet = Packet(c.type, 1, 0x1234, WithExtension({1, 2, 3}));
        DecodedFrame frame;
        CDecodeMediaData decoder;
        ASSERT_EQ(decoder.Decode(packet.data(), static_cast<uint32_t>(packet.size()), frame), 0)
            << int(c.type);
        EXPECT_EQ(frame.frameType, c.frameType) << std::hex << int(c.type);
        EXPECT_EQ(frame.extended, c.extended) << std::hex << int(c.type);
        EXPECT_EQ(frame.sequence, 0x1234);
        EXPECT_EQ(frame.timestamp, 0x12345678u);
        // The payload still holds the extension: 8 + 4 + 3 = 15 bytes give a length of 7. The
        // pointer leads into the packet itself, so the packet must outlive the use of the frame.
        EXPECT_EQ(frame.payloadLength, packet.size() - 8);
        EXPECT_EQ(frame.payload, packet.data() + 8);
    }
}

// The type is judged before the length: three bytes are too few for a media packet, but 0x99 is no
// media type, so Decode returns 0 and the preset 77 survives.
TEST(Decode, NonMediaByteLeavesRecordUntouched) {
    std::vector<uint8_t> packet = {0x99, 0, 0};
    DecodedFrame frame;
    frame.frameType = 77;
    CDecodeMediaData decoder;
    EXPECT_EQ(decoder.Decode(packet.data(), 3, frame), 0);
    EXPECT_EQ(frame.frameType, 77);
}

TEST(Decode, ShortPacketsAndBadExtensionHeaders) {
    CDecodeMediaData decoder;
    DecodedFrame frame;
    std::vector<uint8_t> seven = {0x11, 0, 0, 1, 0, 0, 0};
    EXPECT_THROW(decoder.Decode(seven.data(), 7, frame), CParserException);
    std::vector<uint8_t> eight = Packet(0x11, 0, 1, {});
    EXPECT_EQ(decoder.Decode(eight.data(), 8, frame), 0);
    EXPECT_EQ(frame.payloadLength, 0u);
    // A class with an extension header needs its length byte, and it may not point past the end.
    std::vector<uint8_t> noExtension = Packet(0x31, 0, 1, {});
    EXPECT_EQ(decoder.Decode(noExtension.data(), 8, frame), -1);
    std::vector<uint8_t> pastEnd = Packet(0x31, 0, 1, {200, 1, 2});
    EXPECT_EQ(decoder.Decode(pastEnd.data(), static_cast<uint32_t>(pastEnd.size()), frame), -1);
    std::vector<uint8_t> h264Past = Packet(0xE1, 0, 1, {4, 0, 0, 0, 9, 9});
    EXPECT_EQ(decoder.Decode(h264Past.data(), static_cast<uint32_t>(h264Past.size()), frame), 0);
}

TEST(Decode, KeyFramesProbeAndOthersKeepTheLastSize) {
    CDecodeMediaData decoder;
    DecodedFrame frame;
    std::vector<uint8_t> unknownKey = Packet(0x31, 0, 1, WithExtension({1, 2, 3}));
    ASSERT_EQ(decoder.Decode(unknownKey.data(), static_cast<uint32_t>(unknownKey.size()), frame), 0);
    EXPECT_EQ(frame.width, 0);
    EXPECT_EQ(frame.height, 0);

    std::vector<uint8_t> vol = mediakit_test::MakeMpeg4KeyFrame(1000, 352, 288);
    std::vector<uint8_t> key11 = Packet(0x11, 0, 2, vol);
    ASSERT_EQ(decoder.Decode(key11.data(), static_cast<uint32_t>(key11.size()), frame), 0);
    EXPECT_EQ(frame.width, 352);
    EXPECT_EQ(frame.height, 288);
    EXPECT_EQ(frame.eventBits, 0);

    // With flag 1 this is no key frame, so the size stays at 352 x 288. The low nibble 3 gives the
    // event bits 3 << 1 = 0x06.
    std::vector<uint8_t> delta = Packet(0x33, 1, 3, WithExtension({1}));
    ASSERT_EQ(decoder.Decode(delta.data(), static_cast<uint32_t>(delta.size()), frame), 0);
    EXPECT_EQ(frame.width, 352);
    EXPECT_EQ(frame.frameFlag, 1);
    EXPECT_EQ(frame.eventBits, 0x06);

    std::vector<uint8_t> key31 =
        Packet(0x31, 0, 4, WithExtension(mediakit_test::MakeMpeg4KeyFrame(1000, 704, 576)));
    ASSERT_EQ(decoder.Decode(key31.data(), static_cast<uint32_t>(key31.size()), frame), 0);
    EXPECT_EQ(frame.width, 704);
    EXPECT_EQ(frame.height, 576);

    // A key frame in which no size is found keeps the last one instead of falling back to 0.
    std::vector<uint8_t> failedKey = Packet(0x31, 0, 5, WithExtension({9, 9}));
    ASSERT_EQ(decoder.Decode(failedKey.data(), static_cast<uint32_t>(failedKey.size()), frame), 0);
    EXPECT_EQ(frame.width, 704);
}

}  // namespace
