/*
 * Checks the bytes of DServer messages and the camera id taken from a serial, with no network. The
 * request test sends through a FakeConnection and compares the last message with expected bytes.
 * The reader tests go the other way: BodyBuilder makes reply bodies, a table sorts them into
 * accepted and refused, and the decoded fields of some are then checked. Numbers go high byte
 * first, and text has a fixed width unless a length precedes it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "serverconn/CameraSerial.h"
#include "serverconn/DServerMessages.h"
#include "serverconn/tests/FakeConnection.h"
#include "serverconn/tests/TestBytes.h"

using namespace ServerConn;

namespace {

// The last argument is 0, yet request 66 goes out with length 4 in bytes 4 and 5, so the send
// functions fill in the body length.
DServerHeader RequestHeader(uint8_t command) {
    DServerHeader header;
    BuildDServerHeader(header, command, 0);
    return header;
}

// An address block of replies 35, 122, 123 and 110 without the user and password fields.
void AddressBlock(BodyBuilder& b, int ports, uint16_t locals) {
    // The block takes 8 + 2 * ports + 4 * locals bytes: 14 for three ports without local
    // addresses, 20 for six.
    b.U32(0x0A000001);
    for (int i = 0; i < ports; ++i) {
        b.U16(static_cast<uint16_t>(5000 + i));
    }
    b.U16(locals);
    for (uint16_t i = 0; i < locals; ++i) {
        b.U32(0xC0A80000 + i);
    }
    b.U16(0x0101);
}

// Builds a reply with one camera. Format 0 gives reply 122, which has no format byte; 1 and 2 give
// reply 123, where 2 widens the blocks from three to six ports. Only the first block gets local
// addresses, so the two blocks differ.
Bytes CameraReply(int format, uint16_t locals) {
    BodyBuilder b;
    b.U32(1).U32(0).U8(7).U32(1);
    if (format != 0) {
        b.U8(static_cast<uint8_t>(format));
    }
    const int ports = format == 2 ? 6 : 3;
    for (int block = 0; block < 2; ++block) {
        AddressBlock(b, ports, block == 0 ? locals : 0);
        b.Text("user", 16).Text("pass", 16);
    }
    b.Text("SN0123456789ABC", 20).Text("Gate", 40);
    return b.bytes;
}

TEST(DServerMessages, RequestBytes) {
    FakeConnection conn;
    SendDServerRequest66(&conn, RequestHeader(66), 7);
    EXPECT_EQ(conn.Last(), Hex("5A 42 01 60 00 04 00 00 00 00 00 07"));
    SendDServerRequest112(&conn, RequestHeader(112));
    EXPECT_EQ(conn.Last(), Hex("5A 70 01 60 00 00 00 00"));
    SendDServerRequest99(&conn, RequestHeader(99));
    EXPECT_EQ(conn.Last(), Hex("5A 63 01 60 00 00 00 00"));

    DServerRequest32 r32;
    // The second text has 25 characters and is cut to its 20-byte field without a terminator. The
    // body is 4 + 1 + 4 + 2 * 20 + 1 = 50 bytes, as in the expected header.
    ASSERT_TRUE(BuildDServerRequest32(r32, 9, 3, {"ab", std::string("ABCDEFGHIJKLMNOPQRSTUVWXY")}));
    SendDServerRequest32(&conn, RequestHeader(32), r32);
    BodyBuilder expected;
    expected.U8('Z').U8(32).U8(1).U8(0x60).U16(50).U16(0);
    expected.U32(9).U8(3).U32(2).Text("ab", 20).Text("ABCDEFGHIJKLMNOPQRST", 20).U8(2);
    EXPECT_EQ(conn.Last(), expected.bytes);

    DServerRequest109 r109;
    ASSERT_TRUE(BuildDServerRequest109(r109, {1, 2}));
    SendDServerRequest109(&conn, RequestHeader(109), r109);
    EXPECT_EQ(conn.Last(), Hex("5A 6D 01 60 00 0C 00 00 00000002 00000001 00000002"));

    DServerRequest87 r87;
    ASSERT_TRUE(BuildDServerRequest87(r87, {"SN1"}));
    SendDServerRequest87(&conn, RequestHeader(87), r87);
    EXPECT_EQ(conn.Last(),
              BodyBuilder().U8('Z').U8(87).U8(1).U8(0x60).U16(24).U16(0).U32(1).Text("SN1", 20).bytes);

    // The body length must fit 16 bits, and each count here is the first that does not. Request 87
    // would need 4 + 20 * 3277 = 65544 bytes, request 32 would need 65550, and request 109 would
    // need 4 + 4 * 16383 = 65536.
    EXPECT_FALSE(BuildDServerRequest87(r87, std::vector<std::string>(3277, "x")));
    EXPECT_FALSE(BuildDServerRequest32(r32, 1, 1, std::vector<std::string>(3277, "x")));
    EXPECT_FALSE(BuildDServerRequest109(r109, std::vector<uint32_t>(16383, 1)));
}

TEST(DServerMessages, ReadersCheckPrefixCountsAndSizes) {
    BodyBuilder r113 = Prefix(2, 0, 2);
    for (int i = 0; i < 2; ++i) {
        r113.U32(i).Text("name", 40).Text("serial", 20).U8(1);
    }
    BodyBuilder r35 = BodyBuilder().U32(1).U32(0).U8(1).U32(1);
    AddressBlock(r35, 3, 1);
    r35.Text("u", 16).Text("p", 16).U32(1).Text("S1", 20).Text("N1", 40);
    BodyBuilder r110 = Prefix(1, 0, 1);
    r110.U32(4).U32(0x0A000001).U16(1).U16(2).U16(3).U16(0).U16(9).Text("user", 20).U16(4).Text("QUJD", 4);
    BodyBuilder r100 = Prefix(2, 0, 2);
    // The third word of an entry is the length of its text. Cutting 13 bytes from this body
    // removes the 12-byte second entry and the last letter of "abc".
    r100.U32(1).U32(2).U32(3).Text("abc", 3).U32(4).U32(5).U32(0);
    BodyBuilder r100extra = r100;
    // Eight bytes after the entries are read as two extra words; seven are ignored and the reply
    // still passes.
    r100extra.U32(10).U32(11);
    BodyBuilder r100seven = r100;
    r100seven.Fill(7);
    const Bytes r122 = CameraReply(0, 2);
    const Bytes r123 = CameraReply(2, 0);
    const Bytes r123f1 = CameraReply(1, 0);
    const Reader read113 = Discard<DServerReply113>(ReadDServerReply113);
    const Reader read122 = Discard<DServerCameraReply>(ReadDServerReply122);
    // The lambda hides the optional error parameter, so this reader has the same three arguments
    // as the others.
    const Reader read123 =
        Discard<DServerCameraReply>([](auto d, auto n, auto& r) { return ReadDServerReply123(d, n, r); });
    const Reader read110 = Discard<DServerReply110>(ReadDServerReply110);
    const Reader read100 = Discard<DServerReply100>(ReadDServerReply100);
    // In "113 total wraps", 0xFFFFFFFF + 2 is 1 in 32 bits and would pass against a total of 1. In
    // "102 huge", 0x80000000 entries of 8 bytes come to 0 in 32 bits, so a 32-bit size check would
    // let them through. For 122, 13 + 152 bytes is the prefix and an entry without local
    // addresses, 8 bytes less than the announced two need.
    struct Case {
        const char* name;
        Reader read;
        Bytes body;
        bool ok;
    } cases[] = {
        {"113 two", read113, r113.bytes, true},
        {"113 one byte short", read113, Bytes(r113.bytes.begin(), r113.bytes.end() - 1), false},
        {"113 start+count > total", read113, Prefix(10, 8, 3).Fill(65 * 3).bytes, false},
        {"113 total wraps", read113, Prefix(1, 0xFFFFFFFF, 2).Fill(130).bytes, false},
        {"113 eleven", read113, Bytes(11, 0), false},
        {"67 empty", Discard<DServerReply67>(ReadDServerReply67), Prefix(0, 0, 0).bytes, true},
        {"67 short", Discard<DServerReply67>(ReadDServerReply67), Prefix(1, 0, 1).Fill(79).bytes, false},
        {"35 one", Discard<DServerReply35>(ReadDServerReply35), r35.bytes, true},
        {"35 short", Discard<DServerReply35>(ReadDServerReply35),
         Bytes(r35.bytes.begin(), r35.bytes.end() - 1), false},
        {"122 with two local addresses", read122, r122, true},
        {"122 missing local addresses", read122, Bytes(r122.begin(), r122.begin() + 13 + 152), false},
        {"123 format 2", read123, r123, true},
        {"123 format 1", read123, r123f1, true},
        {"123 format 3", read123, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, false},
        {"118 empty", Discard<DServerReply118>(ReadDServerReply118), Hex("01 00000000"), true},
        {"118 huge", Discard<DServerReply118>(ReadDServerReply118), Hex("01 FFFFFFFF"), false},
        {"110 one", read110, r110.bytes, true},
        {"110 text short", read110, Bytes(r110.bytes.begin(), r110.bytes.end() - 1), false},
        {"88 one", Discard<DServerReply88>(ReadDServerReply88), Prefix(1, 0, 1).Fill(24).bytes, true},
        {"88 short", Discard<DServerReply88>(ReadDServerReply88), Prefix(1, 0, 1).Fill(23).bytes, false},
        {"100 two", read100, r100.bytes, true},
        {"100 announced text missing", read100, Bytes(r100.bytes.begin(), r100.bytes.end() - 13), false},
        {"102 one", Discard<DServerReply102>(ReadDServerReply102), Prefix(1, 0, 1).U32(1).U32(2).bytes, true},
        {"102 huge", Discard<DServerReply102>(ReadDServerReply102), Prefix(0xFFFFFFFF, 0, 0x80000000).bytes,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(c.body.data(), static_cast<int32_t>(c.body.size())), c.ok) << c.name;
        EXPECT_FALSE(c.read(nullptr, 20)) << c.name;
    }

    DServerReply100 reply;
    ASSERT_TRUE(ReadDServerReply100(r100.Data(), r100.Size(), reply));
    EXPECT_FALSE(reply.hasExtra);
    EXPECT_EQ(reply.entries[0].text, "abc");
    ASSERT_TRUE(ReadDServerReply100(r100seven.Data(), r100seven.Size(), reply));
    EXPECT_FALSE(reply.hasExtra);
    ASSERT_TRUE(ReadDServerReply100(r100extra.Data(), r100extra.Size(), reply));
    ASSERT_TRUE(reply.hasExtra);
    EXPECT_EQ(reply.extra, std::vector<uint32_t>({10, 11}));

    DServerReply110 r;
    ASSERT_TRUE(ReadDServerReply110(r110.Data(), r110.Size(), r));
    EXPECT_EQ(r.entries[0].password, "QUJD");
    EXPECT_EQ(r.entries[0].ports[2], 3);
    EXPECT_EQ(r.entries[0].flags, 9);

    std::string error;
    DServerCameraReply cameras;
    const Bytes bad = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
    EXPECT_FALSE(ReadDServerReply123(bad.data(), 14, cameras, &error));
    EXPECT_EQ(error, "invalid cmd type");
    ASSERT_TRUE(ReadDServerReply123(r123.data(), static_cast<int32_t>(r123.size()), cameras));
    EXPECT_EQ(cameras.format, 2);
    EXPECT_EQ(cameras.entries[0].direct.ports[5], 5005);
    // The same object is filled again. Format 2 left 5003 in ports[3], so the 0 expected below
    // shows that old values are cleared.
    ASSERT_TRUE(ReadDServerReply122(r122.data(), static_cast<int32_t>(r122.size()), cameras));
    EXPECT_EQ(cameras.entries[0].direct.localAddresses.size(), 2u);
    EXPECT_EQ(cameras.entries[0].direct.ports[3], 0);
    EXPECT_EQ(cameras.entries[0].relayed.flags, 0x0101);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cameras.entries[0].name.data()), 4), "Gate");
}

TEST(DServerMessages, Reply67TakesTheIdFromABoundedSerial) {
    // A full 20-byte serial with no terminator, followed by bytes that must not be read as serial.
    const std::string serial = "ABCDEFGHIJKLMNOPQRST";
    BodyBuilder body = Prefix(1, 0, 1);
    body.U32(0xFFFF).Text("Cam", 40).Text(serial, 20).Fill(16, 'Z');
    DServerReply67 reply;
    ASSERT_TRUE(ReadDServerReply67(body.Data(), body.Size(), reply));
    EXPECT_EQ(reply.entries[0].cameraId, CameraSerialToID(serial));
    // A refused serial gives 0, so this keeps the check above from passing with 0 on both sides.
    EXPECT_NE(reply.entries[0].cameraId, 0u);
}

// Six characters make the id: positions 6, 7, 8, 10, 11 and 12, counted from 0. A serial therefore
// needs at least 13 characters, and a shorter one gives 0.
TEST(CameraSerial, IdFromFixedPositions) {
    EXPECT_EQ(GetCameraIDFromSerial(nullptr), 0u);
    EXPECT_EQ(CameraSerialToID("ABCDEFGHIJKL"), 0u);  // 12 characters
    const uint32_t id = CameraSerialToID("zzzzzzabcdefgh");
    EXPECT_NE(id, 0u);
    EXPECT_EQ(CameraSerialToID("zzzzzzABCDEFGh"), id);     // case does not matter
    EXPECT_EQ(CameraSerialToID("000000abcdefg-xyz"), id);  // only positions 6 to 12 count
    EXPECT_NE(CameraSerialToID("zzzzzzabcdefXh"), id);
    EXPECT_EQ(CameraSerialToID("zzzzzzabcXefgh"), id);           // position 9 is not used
    EXPECT_LT(CameraSerialToID("ZZZZZZZZZZZZZZ"), 2176782336u);  // below 36^6
}

}  // namespace
