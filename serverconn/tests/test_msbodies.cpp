/*
 * Checks the functions that turn media server message bodies into structs and back, comparing them
 * with bytes built by hand. On the reading side, tables pair a body with the expected verdict, and
 * further tests look at the parsed fields and error texts. On the sending side, Sent() runs a
 * sender against a fake connection, checks the header and hands back the body for comparison.
 * CameraList() and ReaderCase are shared between tests, but no state is, so the order of the tests
 * does not matter.
 */
#include <gtest/gtest.h>

#include <functional>

#include "serverconn/MSRecordBodies.h"
#include "serverconn/tests/FakeConnection.h"
#include "serverconn/tests/TestBytes.h"

using namespace ServerConn;

namespace {

// Builds a header for the command, lets the callback send through a fake connection and returns
// what follows the 16 header bytes. A sender that emits nothing, or two messages, fails the count
// of 1. The checks are EXPECT because gtest's ASSERT macros need a function that returns void.
Bytes Sent(uint8_t command, const std::function<void(INetConnection*, const MSCommandHeader&)>& send) {
    MSCommandHeader header;
    BuildMSCommandHeader(header, command);
    FakeConnection conn;
    send(&conn, header);
    EXPECT_EQ(conn.sent.size(), 1u);
    Bytes bytes = conn.Last();
    EXPECT_GE(bytes.size(), 16u);
    EXPECT_EQ(bytes[0], 0xB0);
    EXPECT_EQ(bytes[1], command);
    return Bytes(bytes.begin() + 16, bytes.end());  // the body
}

// One camera takes 40 bytes plus its name: 4 for the group, 1 for the name length, 20 for the
// serial, 4 for the id, 4 + 2 + 2 for the next three numbers and 3 single bytes. "Door" therefore
// gives 44 bytes.
Bytes CameraEntry(uint32_t group, const std::string& name, uint32_t id, uint8_t state) {
    BodyBuilder b;
    b.U32(group).U8(static_cast<uint8_t>(name.size())).Text(name, name.size()).Text("SERIAL-0001", 20);
    // 0x0102 has two different bytes, so a reader that swapped them would return 0x0201 and fail
    // in CameraListFields.
    b.U32(id).U32(0xDEAD).U16(0xBE).U16(0x0102).U8(3).U8(4).U8(state);
    return b.bytes;
}

// Layout: a 32-bit group count, the groups, a 32-bit camera count, the cameras. The one group
// takes 1 + 2 + 12 bytes, so the list has 4 + 15 + 4 + 44 + 40 = 107 bytes.
Bytes CameraList() {
    BodyBuilder b;
    b.U32(1).U8(2).Text("G1", 2).U32(10).U32(0).U32(99);
    b.U32(2);
    Bytes list = b.bytes;
    for (const Bytes& cam : {CameraEntry(10, "Door", 7, 1), CameraEntry(10, "", 8, 0)}) {
        list.insert(list.end(), cam.begin(), cam.end());
    }
    return list;
}

// A row's name begins with the message code and is printed when the row fails. There is no column
// for a null body, since the loops expect that to fail whatever ok says.
struct ReaderCase {
    const char* name;
    Reader read;
    Bytes body;
    bool ok;
};

TEST(MSBodies, ReadersCheckTheirMinimumsAndCounts) {
    const Bytes list = CameraList();
    // 12 bytes of version, type pair and count, followed by 16 bytes for the two records.
    BodyBuilder deviceInfo;
    deviceInfo.U32(1).U16(2).U16(1).U32(2).U32(1).U32(2).U32(3).U32(4);
    // Six words and a 256-byte text make 280 bytes, with the text size at its limit.
    BodyBuilder memo;
    memo.U32(1).U32(2).U32(3).U32(4).U32(5).U32(256).Fill(256, 'm');
    // The declared 10 characters would fit in the 76 bytes present, yet the body must fail: 100
    // bytes do not hold the full-width text field.
    BodyBuilder shortMemo;
    shortMemo.U32(1).U32(2).U32(3).U32(4).U32(5).U32(10).Fill(76, 'm');
    // Length 3 with exactly 3 data bytes: 11 bytes here, and 9 in the next body, whose length
    // field has only 16 bits. The "n+7" and "n+5" rows drop the last data byte.
    BodyBuilder online;
    online.U32(5).U32(3).Fill(3, 0xAB);
    BodyBuilder intra;
    intra.U32(5).U16(3).Fill(3, 0xCD);
    BodyBuilder debugInfo;
    debugInfo.U32(5).U32(5).Fill(4, 'x');
    // A group needs at least 13 bytes, so 1000 of them cannot fit in the 16 bytes after the count.
    BodyBuilder hugeGroups;
    hugeGroups.U32(1000).Fill(16);
    // The count is large enough to defeat a 32-bit size check: 0x20000000 cameras of 40 bytes make
    // 5 * 2^32, which wraps to 0 and would seem to fit.
    BodyBuilder hugeCameras;
    hugeCameras.U32(0).U32(0x20000000).Fill(12);

    // Discard gives a typed reader the common Reader signature and drops the parsed result, so
    // that readers of different structs fit in one table.
    const Reader cameraList = Discard<MSCameraList>(ReadMSCameraList);
    // Many sizes come in pairs, the smallest accepted body and one a byte shorter, such as 148 and
    // 147 for message 124. The lambdas select the three-argument form of the two readers that can
    // also take an error pointer.
    const ReaderCase cases[] = {
        {"17 empty", cameraList, Hex("00000000 00000000"), true},
        {"17 full", cameraList, list, true},
        {"17 one byte short", cameraList, Bytes(list.begin(), list.end() - 1), false},
        {"17 1000 groups in 20 bytes", cameraList, hugeGroups.bytes, false},
        {"17 huge camera count", cameraList, hugeCameras.bytes, false},
        {"17 seven bytes", cameraList, Hex("00000000 000000"), false},
        {"25 nine", Discard<MSCameraStatus>(ReadMSCameraStatus), Bytes(9, 1), true},
        {"25 eight", Discard<MSCameraStatus>(ReadMSCameraStatus), Bytes(8, 1), false},
        {"101 eight", Discard<MSRecordQuality>(ReadMSRecordQuality), Bytes(8, 1), true},
        {"101 seven", Discard<MSRecordQuality>(ReadMSRecordQuality), Bytes(7, 1), false},
        {"129 length 5 with 4", Discard<MSDebugInfo>(ReadMSDebugInfo), debugInfo.bytes, false},
        {"129 length 0", Discard<MSDebugInfo>(ReadMSDebugInfo), Hex("00000005 00000000"), true},
        {"123 two records",
         Discard<MSDeviceInfo>([](auto d, auto n, auto& r) { return ReadMSDeviceInfo(d, n, r); }),
         deviceInfo.bytes, true},
        {"124 148", Discard<MSDeviceAlarm>(ReadMSDeviceAlarm), Bytes(148, 2), true},
        {"124 147", Discard<MSDeviceAlarm>(ReadMSDeviceAlarm), Bytes(147, 2), false},
        {"113 word", Discard<uint32_t>(ReadMSWord), Bytes(4, 2), true},
        {"113 three", Discard<uint32_t>(ReadMSWord), Bytes(3, 2), false},
        {"118 pair", Discard<MSWordPair>(ReadMSWordPair), Bytes(8, 2), true},
        {"118 seven", Discard<MSWordPair>(ReadMSWordPair), Bytes(7, 2), false},
        {"35 68", Discard<MSTextNotice>(ReadMSTextNotice), Bytes(68, 2), true},
        {"35 67", Discard<MSTextNotice>(ReadMSTextNotice), Bytes(67, 2), false},
        {"179 full", Discard<MSAlarmMemo>([](auto d, auto n, auto& r) { return ReadMSAlarmMemo(d, n, r); }),
         memo.bytes, true},
        {"179 field missing",
         Discard<MSAlarmMemo>([](auto d, auto n, auto& r) { return ReadMSAlarmMemo(d, n, r); }),
         shortMemo.bytes, false},
        {"32 n+8", Discard<MSOnlineEnvelope>(ReadMSOnlineEnvelope), online.bytes, true},
        {"32 n+7", Discard<MSOnlineEnvelope>(ReadMSOnlineEnvelope),
         Bytes(online.bytes.begin(), online.bytes.end() - 1), false},
        {"121 n+6", Discard<MSIntraEnvelope>(ReadMSIntraEnvelope), intra.bytes, true},
        {"121 n+5", Discard<MSIntraEnvelope>(ReadMSIntraEnvelope),
         Bytes(intra.bytes.begin(), intra.bytes.end() - 1), false},
    };
    for (const ReaderCase& c : cases) {
        EXPECT_EQ(c.read(c.body.data(), static_cast<int32_t>(c.body.size())), c.ok) << c.name;
        // The size still claims bytes here, so the reader has to test the pointer itself.
        EXPECT_FALSE(c.read(nullptr, static_cast<int32_t>(c.body.size()))) << c.name;
    }
}

TEST(MSBodies, CameraListFields) {
    const Bytes body = CameraList();
    MSCameraList list;
    ASSERT_TRUE(ReadMSCameraList(body.data(), static_cast<int32_t>(body.size()), list));
    // ASSERT, because indexing groups[0] in an empty vector would be undefined behaviour instead
    // of a plain test failure.
    ASSERT_EQ(list.groups.size(), 1u);
    EXPECT_EQ(list.groups[0].name, "G1");
    EXPECT_EQ(list.groups[0].groupId, 10u);
    EXPECT_EQ(list.groups[0].word3, 99u);
    ASSERT_EQ(list.cameras.size(), 2u);
    EXPECT_EQ(list.cameras[0].name, "Door");
    EXPECT_EQ(list.cameras[0].cameraId, 7u);
    EXPECT_EQ(list.cameras[0].qualityWord, 0x0102);
    EXPECT_EQ(list.cameras[0].quality2, 4);
    EXPECT_EQ(list.cameras[0].state, 1);
    // The serial is a 20-byte field and the text has 11 characters, so the comparison stops after
    // those.
    EXPECT_EQ(std::string(list.cameras[0].serial.begin(), list.cameras[0].serial.begin() + 11),
              "SERIAL-0001");
    EXPECT_TRUE(list.cameras[1].name.empty());
    EXPECT_EQ(CameraEntry(0, "", 0, 0).size(), 40u);
}

TEST(MSBodies, DeviceInfoAndMemoErrorTexts) {
    // In the texts, "version=1" is the supported version and "rep" the one received, while main,
    // sub, count and length repeat the body. Five records are announced with 27 bytes behind the
    // 12-byte start, hence length=39. A body shorter than those 12 bytes gets the bare text, as
    // its fields cannot be read.
    struct Case {
        Bytes body;
        const char* error;
    } cases[] = {
        {BodyBuilder().U32(2).U16(2).U16(1).U32(0).bytes, "version exception: version=1, rep=2"},
        {BodyBuilder().U32(1).U16(2).U16(3).U32(0).bytes, "type exception: version=1, main=2, sub=3"},
        {BodyBuilder().U32(1).U16(2).U16(1).U32(5).Fill(27).bytes,
         "length exception: version=1, main=2, sub=1, count=5, length=39"},
        {Hex("00000001"), "length exception"},
    };
    for (const Case& c : cases) {
        MSDeviceInfo info;
        std::string error;
        EXPECT_FALSE(ReadMSDeviceInfo(c.body.data(), static_cast<int32_t>(c.body.size()), info, &error));
        EXPECT_EQ(error, c.error);
    }
    // A count of 0 is valid: the 12 leading bytes alone are a complete body.
    const Bytes none = BodyBuilder().U32(1).U16(2).U16(1).U32(0).bytes;
    MSDeviceInfo info;
    ASSERT_TRUE(ReadMSDeviceInfo(none.data(), 12, info));
    EXPECT_TRUE(info.records.empty());

    // Only the declared size is wrong here. The body has the accepted 280 bytes, but 257 is one
    // above the limit of 256.
    const Bytes tooLong = BodyBuilder().U32(1).U32(2).U32(3).U32(4).U32(5).U32(257).Fill(256).bytes;
    MSAlarmMemo memo;
    std::string error;
    EXPECT_FALSE(ReadMSAlarmMemo(tooLong.data(), static_cast<int32_t>(tooLong.size()), memo, &error));
    EXPECT_EQ(error, "ulmemosize>maxlogalarmmemo");
}

TEST(MSBodies, EnvelopesPointIntoTheBody) {
    const Bytes body = BodyBuilder().U32(9).U32(2).U8(0x11).U8(0x22).bytes;
    MSOnlineEnvelope online;
    ASSERT_TRUE(ReadMSOnlineEnvelope(body.data(), 10, online));
    EXPECT_EQ(online.cameraId, 9u);
    // The envelope holds a pointer to offset 8 of the input and not a copy, so the body has to
    // outlive it.
    EXPECT_EQ(online.data, body.data() + 8);
    const Bytes debugBody = BodyBuilder().U32(9).U32(3).Text("abc", 3).bytes;
    MSDebugInfo debug;
    ASSERT_TRUE(ReadMSDebugInfo(debugBody.data(), 11, debug));
    EXPECT_EQ(debug.text, "abc");
}

// Numbers go out high byte first, so 0x01020304 becomes 01 02 03 04. In the minute search an hour
// of -1 is sent as 0, while 13 passes unchanged. An id list with count 0 may come with a null
// pointer and is just the count.
TEST(MSBodies, RequestBodies) {
    const uint8_t online[] = {1, 2, 3};
    const uint32_t ids[] = {7, 8};
    const MSWordPair pairs[] = {{1, 2}};
    struct Case {
        const char* name;
        uint8_t command;
        std::function<void(INetConnection*, const MSCommandHeader&)> send;
        Bytes body;
    } cases[] = {
        {"16", 16, [](auto c, auto& h) { SendMSRequest(c, h); }, Bytes{}},
        {"24", 24, [](auto c, auto& h) { SendMSRequestWord(c, h, 0x01020304); }, Hex("01020304")},
        {"32", 32,
         [&](auto c, auto& h) {
             SendMSOnlineCommand(c, h, {5, 3, online});
         },
         Hex("00000005 00000003 010203")},
        {"121", 121,
         [&](auto c, auto& h) {
             SendMSIntraCommand(c, h, {6, 3, online});
         },
         Hex("00000006 0003 010203")},
        {"18", 18, [&](auto c, auto& h) { SendMSIdList(c, h, 2, ids); }, Hex("00000002 00000007 00000008")},
        {"104 empty", 104, [&](auto c, auto& h) { SendMSIdList(c, h, 0, nullptr); }, Hex("00000000")},
        {"20", 20, [](auto c, auto& h) { SendMSRecordHourSearch(c, h, 7, 0x01020304, 1); },
         Hex("00000007 01020304 00000001")},
        {"22 hour -1", 22, [](auto c, auto& h) { SendMSRecordMinuteSearch(c, h, 7, 1, 5, -1); },
         Hex("00000007 00000001 00000005 00000000")},
        {"22 hour 13", 22, [](auto c, auto& h) { SendMSRecordMinuteSearch(c, h, 7, 1, 5, 13); },
         Hex("00000007 00000001 00000005 0000000D")},
        {"102", 102, [](auto c, auto& h) { SendMSRequestByte(c, h, 0x7F); }, Hex("7F")},
        {"43", 43, [&](auto c, auto& h) { SendMSWordPairs(c, h, 1, pairs); },
         Hex("00000001 00000001 00000002")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sent(c.command, c.send), c.body) << c.name;
    }
}

// The body has a fixed size whatever the texts are: 4 + 4 + 20 + 4 + 2 + 32 + 32 + 128 = 226
// bytes. An address that cannot be parsed, is empty or is null becomes 0 and does not stop the
// message.
TEST(MSBodies, ImageUpdateCutsTextsAndParsesTheAddress) {
    struct Case {
        const char* address;
        uint32_t expected;
    } cases[] = {{"10.1.2.3", 0x0A010203}, {"not.an.address", 0}, {"", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        MSImageUpdate update;
        // The 25 letters are cut to 20, which leaves no closing zero in the field. The null text
        // is sent as 32 zero bytes.
        BuildMSImageUpdate(update, 3, 9, "ABCDEFGHIJKLMNOPQRSTUVWXY", c.address, 8080, "two", nullptr,
                           "four");
        const Bytes body = Sent(39, [&](auto conn, auto& h) { SendMSImageUpdate(conn, h, update); });
        ASSERT_EQ(body.size(), 226u);
        BodyBuilder expected;
        expected.U32(3).U32(9).Text("ABCDEFGHIJKLMNOPQRST", 20).U32(c.expected).U16(8080);
        expected.Text("two", 32).Text("", 32).Text("four", 128);
        EXPECT_EQ(body, expected.bytes) << (c.address ? c.address : "null");
    }
}

TEST(MSBodies, PresetScheduleRoundTrip) {
    MSPresetSchedule schedule;
    schedule.cameraId = 4;
    schedule.operation = 0;
    schedule.second = 1;
    schedule.presets = {{1, "a"}, {2, "bc"}};
    schedule.schedules = {{1, 100, 200}};
    // 4 + 1 + 1 for the leading fields, 1 for the preset count, 3 + 4 for the presets, 1 for the
    // schedule count and 9 for the schedule: 24 bytes.
    EXPECT_EQ(MSPresetScheduleSize(schedule), 24);
    const Bytes body = Sent(41, [&](auto c, auto& h) { EXPECT_TRUE(SendMSPresetSchedule(c, h, schedule)); });
    EXPECT_EQ(body, Hex("00000004 00 01 02 01 01 61 02 02 6263 01 01 00000064 000000C8"));

    MSPresetSchedule read;
    ASSERT_TRUE(ReadMSPresetSchedule(body.data(), static_cast<int32_t>(body.size()), read));
    EXPECT_EQ(read.presets.size(), 2u);
    EXPECT_EQ(read.presets[1].name, "bc");
    ASSERT_EQ(read.schedules.size(), 1u);
    EXPECT_EQ(read.schedules[0].second, 200u);

    // Operation 2 is refused before anything reaches the connection, so the caller gets false and
    // the server sees nothing.
    schedule.operation = 2;
    FakeConnection conn;
    MSCommandHeader header;
    BuildMSCommandHeader(header, 41);
    EXPECT_FALSE(SendMSPresetSchedule(&conn, header, schedule));
    EXPECT_TRUE(conn.sent.empty());

    // With operation 1 a body may end after five bytes, but operation 0 needs the second byte and
    // both counts, even if these are 0. Lengths are held against what is left: a name of 5 with 2
    // bytes remaining fails, as do two schedules of 9 bytes when one is present.
    struct Case {
        Bytes body;
        bool ok;
        const char* error;
    } cases[] = {
        {Hex("00000004 01"), true, ""},
        {Hex("00000004 02"), false, "operation error"},
        {Hex("00000004 00 01 00"), false, "length exception"},
        {Hex("00000004 00 01 01 00"), false, "length exception"},           // one preset, no room
        {Hex("00000004 00 01 01 01 05 61 00"), false, "length exception"},  // name longer than budget
        {Hex("00000004 00 01 00 02 01 00000001 00000002"), false, "length exception"},
        {Hex("00000004 00 01 00 00"), true, ""},
    };
    for (const Case& c : cases) {
        MSPresetSchedule r;
        std::string error;
        EXPECT_EQ(ReadMSPresetSchedule(c.body.data(), static_cast<int32_t>(c.body.size()), r, &error), c.ok);
        EXPECT_EQ(error, c.error);
    }
}

TEST(MSRecordBodies, ReadersCheckTheirMinimumsAndCounts) {
    BodyBuilder spans;
    spans.U32(2).U32(1).U32(2).U32(3).U32(4).U32(5).U32(6);
    BodyBuilder logs;
    // One item has 48 fixed bytes, its four block lengths included. With the count that makes 52,
    // so the 62-byte body leaves a budget of 3 + 5 + 0 + 2 = 10 bytes for the blocks.
    logs.U32(1).U32(1).U32(2).U32(3).U32(4).U32(5).U32(6);
    logs.U32(3).Text("abc", 3).U32(5).Text("defgh", 5).U32(7).U32(8).U32(0).U32(2).Text("ij", 2);
    const Reader spanReader = Discard<std::vector<MSRecordSpan>>(ReadMSRecordSpans);
    const Reader logReader = Discard<std::vector<MSLogItem>>(ReadMSLogItems);
    const Reader pairReader = Discard<std::vector<MSWordPair>>(ReadMSWordPairs);
    // Spans take 12 bytes and pairs 8, after a 4-byte count. The huge counts probe the size
    // arithmetic: 0x10000000 pairs make 0x80000000 bytes, which is negative as a signed 32-bit
    // number, and 0xFFFFFFFF read as signed is -1.
    const ReaderCase cases[] = {
        {"19 count 2 in 28", spanReader, spans.bytes, true},
        {"19 count 2 in 27", spanReader, Bytes(spans.bytes.begin(), spans.bytes.end() - 1), false},
        {"19 huge count", spanReader, Hex("FFFFFFFF 00000000"), false},
        {"34 count 0", Discard<MSRecordDays>(ReadMSRecordDays), Hex("00000001 00000000"), true},
        {"34 count 2 short", Discard<MSRecordDays>(ReadMSRecordDays), Hex("00000001 00000002 00000001"),
         false},
        {"21 32", Discard<MSRecordHours>(ReadMSRecordHours), Bytes(32, 1), true},
        {"21 31", Discard<MSRecordHours>(ReadMSRecordHours), Bytes(31, 1), false},
        {"23 72", Discard<MSRecordMinutes>(ReadMSRecordMinutes), Bytes(72, 1), true},
        {"23 71", Discard<MSRecordMinutes>(ReadMSRecordMinutes), Bytes(71, 1), false},
        {"105 one", pairReader, Hex("00000001 00000002 00000003"), true},
        {"105 huge", pairReader, Hex("10000000 00000002 00000003"), false},
        {"45 budget 10", logReader, logs.bytes, true},
        {"45 budget 9", logReader, Bytes(logs.bytes.begin(), logs.bytes.end() - 1), false},
        {"45 huge count", logReader, Hex("01000000"), false},
    };
    for (const ReaderCase& c : cases) {
        EXPECT_EQ(c.read(c.body.data(), static_cast<int32_t>(c.body.size())), c.ok) << c.name;
        EXPECT_FALSE(c.read(nullptr, 0)) << c.name;
    }

    std::vector<MSLogItem> items;
    ASSERT_TRUE(ReadMSLogItems(logs.Data(), logs.Size(), items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].block1, Bytes({'a', 'b', 'c'}));
    EXPECT_EQ(items[0].block2.size(), 5u);
    // An empty block in the middle must not shift the one behind it.
    EXPECT_TRUE(items[0].block3.empty());
    EXPECT_EQ(items[0].block4, Bytes({'i', 'j'}));
    EXPECT_EQ(items[0].word8, 8u);

    // Two words and 24 hour bytes fill the 32-byte minimum. Giving hour i the value i shows that
    // the last byte lands in hours[23].
    MSRecordHours hours;
    Bytes hourBody = Hex("00000007 00000001");
    for (int i = 0; i < 24; ++i) {
        hourBody.push_back(static_cast<uint8_t>(i));
    }
    ASSERT_TRUE(ReadMSRecordHours(hourBody.data(), 32, hours));
    EXPECT_EQ(hours.hours[23], 23);
}

}  // namespace
