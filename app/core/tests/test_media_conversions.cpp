#include <gtest/gtest.h>

#include <vector>

#include "app/core/MediaConversions.h"

namespace {

TEST(MediaConversionsTest, RecordFrameTakesEveryFieldAndFindsThePacket) {
    std::vector<uint8_t> block(8 + 30, 0x11);
    ServerMan::MediaFrameRecord record;
    record.cameraId = 77;
    record.payload = block.data() + 8;
    record.payloadLength = 30;
    record.word16 = 513;
    record.partByte = 1;
    record.time.seconds = 1704110400;
    record.time.extra = 250000;
    record.width = 176;
    record.height = 144;
    record.codec = 3;
    record.videoVariant = 4;
    record.extraHeader = 1;
    record.frameBlock = block.data();
    record.frameBlockLength = static_cast<uint32_t>(block.size());
    const MediaFrame media = FromServerManMediaFrame(record);
    EXPECT_EQ(media.packet, block.data());  // beside its length, not in a 32-bit field
    EXPECT_EQ(media.value2, block.size());
    const RecordMan::BinFrame frame = ToRecordMediaFrame(media);
    EXPECT_EQ(frame.camera, 77u);
    EXPECT_EQ(frame.payload, block.data() + 8);
    EXPECT_EQ(frame.payloadLength, 30u);
    EXPECT_EQ(frame.sequence, 513);
    EXPECT_EQ(frame.index, 1);
    EXPECT_EQ(frame.time.seconds, 1704110400u);
    EXPECT_EQ(frame.time.extra, 250000);
    EXPECT_EQ(frame.width, 176u);
    EXPECT_EQ(frame.height, 144u);
    EXPECT_EQ(frame.frameType, 3u);
    EXPECT_EQ(frame.motion, 4);
    EXPECT_EQ(frame.codecFlag, 1);
    EXPECT_EQ(frame.packet, block.data());
    EXPECT_EQ(frame.packetLength, block.size());

    // Local playback hands the record managers' frame back: every field returns.
    const MediaFrame back = FromPBLocalMediaFrame(frame);
    EXPECT_EQ(back.mediaHandle, 77u);
    EXPECT_EQ(back.data, block.data() + 8);
    EXPECT_EQ(back.size, 30u);
    EXPECT_EQ(back.streamValue, 513);
    EXPECT_EQ(back.previewFlag, 1);
    EXPECT_EQ(back.time.extra, 250000);
    EXPECT_EQ(back.width, 176u);
    EXPECT_EQ(back.type, 3u);
    EXPECT_EQ(back.motion, 4);
    EXPECT_EQ(back.subFlag, 1);
    EXPECT_EQ(back.packet, block.data());
    EXPECT_EQ(back.value2, block.size());

    MediaFrame bare;  // no stored size: the data is all there is
    bare.data = block.data();
    bare.size = 12;
    const RecordMan::BinFrame plain = ToRecordMediaFrame(bare);
    EXPECT_EQ(plain.packet, block.data());
    EXPECT_EQ(plain.packetLength, 12u);
}

}  // namespace
