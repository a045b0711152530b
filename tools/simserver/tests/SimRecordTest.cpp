// The synthetic recording's calendar and the fragments that carry recorded media, read back with
// the client's own readers.
#include <gtest/gtest.h>

#include "serverconn/MediaData.h"
#include "tools/simserver/SimRecord.h"

namespace {

using namespace SimServer;

// 2026-12-13 14:30:00 UTC.
constexpr uint32_t kNow = 1797172200;

// The recording made for kNow starts in the first hour of the day before and ends exactly at kNow,
// so its days, hours and minutes can be worked out by hand.
TEST(SimRecord, CalendarOfTheRecording) {
    const SimRecording r = MakeRecording(kNow);
    EXPECT_EQ(DayNumber(r.begin), 20261212u);
    EXPECT_EQ(r.end, kNow);
    EXPECT_EQ(RecordDays(r), (std::vector<uint32_t>{20261212, 20261213}));

    // An hour counts as recorded once any of it is: the end at 14:30 still sets hour 14. The days
    // on either side and the impossible 99999999 must give 24 empty hours.
    struct HourCase {
        uint32_t day;
        int firstRecorded;  // -1: none
        int lastRecorded;
    } hours[] = {
        {20261212, 0, 23}, {20261213, 0, 14}, {20261214, -1, -1}, {20261211, -1, -1}, {99999999, -1, -1}};
    for (const HourCase& c : hours) {
        const auto h = RecordHours(r, c.day);
        for (int i = 0; i < 24; ++i) {
            EXPECT_EQ(h[static_cast<size_t>(i)],
                      c.firstRecorded >= 0 && i >= c.firstRecorded && i <= c.lastRecorded)
                << c.day << " hour " << i;
        }
    }
    // The end is exclusive: minutes 0 to 29 are set, and minute 30, which begins at kNow, is not.
    const auto now = RecordMinutes(r, 20261213, 14);
    for (int m = 0; m < 60; ++m) {
        EXPECT_EQ(now[static_cast<size_t>(m)], m < 30 ? 1 : 0) << m;
    }
    // Hour 24 is out of range and gives sixty zeros.
    EXPECT_EQ(RecordMinutes(r, 20261213, 24), (std::array<uint8_t, 60>{}));
}

TEST(SimRecord, FragmentsRebuildTheBlock) {
    // A block is a little longer than its packet: 8000 bytes would fill two slices of 4000 but
    // need three, and 70000 / 16 = 4375 becomes 4376.
    struct Case {
        size_t packetSize;
        size_t slice;
        size_t fragments;
    } cases[] = {{100, 4000, 1}, {8000, 4000, 3}, {70000, 16, 4376}, {300000, 100, 3001}};
    for (const Case& c : cases) {
        std::vector<uint8_t> packet(c.packetSize);
        for (size_t i = 0; i < packet.size(); ++i) {
            packet[i] = static_cast<uint8_t>(i * 7);
        }
        // Set after the fill, which would leave 12 * 7 = 84 here; the reader reports this byte as
        // the kind.
        packet[12] = 0x11;
        uint32_t sequence = 5;
        const auto fragments = FragmentBlock(FrameBlock(packet), sequence, 9, c.slice);
        if (c.fragments > 4095) {
            EXPECT_TRUE(fragments.empty());  // a 12-bit total cannot count them
            continue;
        }
        ASSERT_EQ(fragments.size(), c.fragments);
        // The caller's counter moves on by one per fragment: three fragments starting at 5 leave
        // it at 8.
        EXPECT_EQ(sequence, 5 + c.fragments);
        std::vector<uint8_t> block;
        for (size_t i = 0; i < fragments.size(); ++i) {
            ServerConn::MediaFragment f;
            ASSERT_TRUE(ServerConn::ReadMediaFragment(fragments[i].data(),
                                                      static_cast<int32_t>(fragments[i].size()), f));
            EXPECT_EQ(f.sequence, 5 + i);
            EXPECT_EQ(f.blockWord, 9u);
            EXPECT_EQ(f.total, c.fragments);
            EXPECT_EQ(f.part, i + 1);
            block.insert(block.end(), f.payload, f.payload + f.payloadLength);
        }
        std::vector<ServerConn::MediaPacket> frames;
        ASSERT_TRUE(ServerConn::ReadMediaBlock(block.data(), static_cast<int32_t>(block.size()), frames, 5));
        ASSERT_EQ(frames.size(), 1u);
        // The first 20 bytes of a packet are its header, so 100 bytes carry 80 of payload.
        EXPECT_EQ(frames[0].payloadLength, static_cast<int32_t>(c.packetSize - 20));
        EXPECT_EQ(frames[0].kind, 0x11);
    }
}

}  // namespace
