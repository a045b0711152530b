/*
 * Checks the lowest layer of the connection code byte by byte: the bounded writer and reader for
 * message bytes, the text conversions, the exceptions' texts and the message headers. Most header
 * tests build a record, write it through CPutBuffer into a local array, compare the array with a
 * hex string and read it back. The two sides fail differently: buffers throw buffer_exception,
 * while header readers return false. The tests share no state.
 */
#include <gtest/gtest.h>

#include "serverconn/MsgBuffer.h"
#include "serverconn/MsgHeaders.h"
#include "serverconn/TextCodec.h"
#include "serverconn/tests/TestBytes.h"

using namespace ServerConn;

namespace {

// 2 + 4 bytes fill the area, and a refused put must leave the position at 6. Seek(6), just past
// the last byte, is legal, while Seek(7) throws.
TEST(PutBuffer, PutsUpToCapacityAndRefusesOneMore) {
    uint8_t area[6] = {};
    CPutBuffer out(area, 6);
    out.PutU16(0x0102).PutU32(0x03040506);
    EXPECT_EQ(out.GetPosition(), 6);
    EXPECT_EQ(Bytes(area, area + 6), Hex("01 02 03 04 05 06"));
    EXPECT_THROW(out.PutU8(7), buffer_exception);
    EXPECT_EQ(out.GetPosition(), 6);
    out.Seek(6);
    EXPECT_THROW(out.Seek(7), buffer_exception);
    out.Seek(2);
    out.PutU8(0xAA);
    EXPECT_EQ(area[2], 0xAA);
}

// Text that fills its field gets no terminating zero: "abcd" and "abcdef" both give 61 62 63 64.
TEST(PutBuffer, FixedTextIsCutAndZeroFilled) {
    struct Case {
        std::string text;
        Bytes expected;
    } cases[] = {
        {"ab", Hex("61 62 00 00")},
        {"abcd", Hex("61 62 63 64")},
        {"abcdef", Hex("61 62 63 64")},
        {"", Hex("00 00 00 00")},
    };
    for (const Case& c : cases) {
        // Starting from 0xFF proves that the padding zeros are really written.
        uint8_t area[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        CPutBuffer out(area, 4);
        out.PutText(c.text, 4);
        EXPECT_EQ(Bytes(area, area + 4), c.expected) << c.text;
    }
}

// A number is read whole or not at all: with one byte left GetU16 throws and the position stays 6,
// so GetU8 still gets the 7. Reading zero bytes is fine even at the end.
TEST(GetBuffer, ReadsBigEndianAndStopsAtTheEnd) {
    const Bytes data = Hex("01 02 03 04 05 06 07");
    CGetBuffer in(data.data(), static_cast<int32_t>(data.size()));
    EXPECT_EQ(in.GetU16(), 0x0102);
    EXPECT_EQ(in.GetU32(), 0x03040506u);
    EXPECT_EQ(in.Remaining(), 1);
    EXPECT_THROW(in.GetU16(), buffer_exception);
    EXPECT_EQ(in.GetPosition(), 6);
    EXPECT_EQ(in.GetU8(), 7);
    uint8_t none = 0;
    EXPECT_NO_THROW(in.Get(&none, 0));
    EXPECT_THROW(in.Skip(1), buffer_exception);
}

// The field is consumed at full width: GetText(4) takes 61 62 00 63 and returns "ab", so the next
// read starts at 64.
TEST(GetBuffer, TextStopsAtZeroAndNeverPassesWidth) {
    const Bytes data = Hex("61 62 00 63 64 65");
    CGetBuffer in(data.data(), 6);
    EXPECT_EQ(in.GetText(4), "ab");
    EXPECT_EQ(in.GetText(2), "de");
}

TEST(Exceptions, CarryTheirTexts) {
    EXPECT_STREQ(buffer_exception().what(), "buffer parse exception");
    EXPECT_STREQ(length_exception().what(), "length exception");
    EXPECT_STREQ(groupcode_exception().what(), "groupcode exception");
    EXPECT_STREQ(datanull_exception().what(), "datanull exception");
    EXPECT_STREQ(count_exception().what(), "count exception");
    EXPECT_STREQ(sequence_exception(3, 4).what(), "sequence exception:tot=3, sub=4");
    EXPECT_STREQ(ipzero_exception().what(), "ipzero exception");
    std::string error;
    // RunReader turns a throw into false and hands out its text. The thrown int below is caught
    // too, and the text pointer may be left out.
    EXPECT_FALSE(RunReader([] { throw length_exception(); }, &error));
    EXPECT_EQ(error, "length exception");
    EXPECT_FALSE(RunReader([] { throw 5; }));
}

TEST(TextHelpers, ConvertAndFold) {
    EXPECT_EQ(Utf8ToWide(""), L"");
    EXPECT_EQ(Utf8ToWide("caf\xC3\xA9"), L"caf\u00e9");
    EXPECT_EQ(WideToUtf8(L"caf\u00e9"), "caf\xC3\xA9");
    EXPECT_EQ(ToLower("AbC-1_z"), "abc-1_z");
    EXPECT_EQ(ToUpper("aBc-1_Z"), "ABC-1_Z");
}

// The builder takes status before total and part, but the bytes carry total, part, then status:
// 0003 0002 001D stands for 3, 2 and 29.
TEST(Headers, MediaCommandHeaderVector) {
    struct Case {
        uint8_t command;
        uint16_t status, total, part;
        Bytes expected;
    } cases[] = {
        {1, 0, 1, 1, Hex("B0 01 0001 0001 0000 0005 0000 00000000")},
        {17, 29, 3, 2, Hex("B0 11 0003 0002 001D 0005 0000 00000000")},
    };
    for (const Case& c : cases) {
        MSCommandHeader header;
        BuildMSCommandHeader(header, c.command, c.status, c.total, c.part);
        header.group = 0x11;  // the writer puts the constant, whatever the record says
        uint8_t area[16];
        CPutBuffer out(area, 16);
        WriteMSCommandHeader(out, header);
        EXPECT_EQ(Bytes(area, area + 16), c.expected);
        MSCommandHeader read;
        ASSERT_TRUE(ReadMSCommandHeader(area, 16, read));
        EXPECT_EQ(read.command, c.command);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.total, c.total);
        EXPECT_EQ(read.part, c.part);
        EXPECT_EQ(read.version, 5);
    }
}

TEST(Headers, ReadersRejectBadInput) {
    const Bytes ms = Hex("B0 01 0001 0001 0000 0005 0000 00000000");
    Bytes wrongGroup = ms;
    wrongGroup[0] = 0xB1;
    const Bytes ds = Hex("5A 41 01 60 00 0A 00 00");
    struct Case {
        const char* name;
        const uint8_t* data;
        int32_t length;
        bool (*read)(const uint8_t*, int32_t);
        bool ok;
    };
    // Lambdas without captures convert to plain function pointers, so one table can drive three
    // readers with different header types.
    auto readMs = [](const uint8_t* d, int32_t n) {
        MSCommandHeader h;
        return ReadMSCommandHeader(d, n, h);
    };
    auto readDs = [](const uint8_t* d, int32_t n) {
        DServerHeader h;
        return ReadDServerHeader(d, n, h);
    };
    auto readIntra = [](const uint8_t* d, int32_t n) {
        MSIntraHeader h;
        return ReadMSIntraHeader(d, n, h);
    };
    // The header's 8 bytes plus the announced body of 0x000A = 10 make 18, so a length of 18
    // passes and 17 fails on the same data.
    Bytes ds18 = ds;
    ds18.resize(18);
    const Case cases[] = {
        {"ms 16", ms.data(), 16, readMs, true},
        {"ms 15", ms.data(), 15, readMs, false},
        {"ms null", nullptr, 16, readMs, false},
        {"ms B1", wrongGroup.data(), 16, readMs, false},
        {"ds body 10 in 18", ds18.data(), 18, readDs, true},
        {"ds body 10 in 17", ds18.data(), 17, readDs, false},
        {"ds null", nullptr, 18, readDs, false},
        {"ds as ms", ms.data(), 16, readDs, false},
        {"intra as ms", ms.data(), 16, readIntra, false},
        {"negative length", ms.data(), -1, readMs, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(c.data, c.length), c.ok) << c.name;
    }
}

// In the second message the byte A7 holds nibble2 = A in its upper half and flag 1 with twoBits 3
// in its lower half, 0111. The 7 passed to the builder is too wide for either small field and is
// cut.
TEST(Headers, DirectoryHeaderPacksItsBits) {
    DServerHeader header;
    BuildDServerHeader(header, 65, 20);
    uint8_t area[8];
    CPutBuffer out(area, 8);
    WriteDServerHeader(out, header);
    EXPECT_EQ(Bytes(area, area + 8), Hex("5A 41 01 60 00 14 00 00"));

    BuildDServerHeader(header, 2, 0, 3, 7, 0x1234);
    header.nibble2 = 0xA;
    out.Seek(0);
    WriteDServerHeader(out, header);
    EXPECT_EQ(Bytes(area, area + 8), Hex("5A 02 A7 60 00 00 12 34"));
    DServerHeader read;
    ASSERT_TRUE(ReadDServerHeader(area, 8, read));
    EXPECT_EQ(read.nibble2, 0xA);
    EXPECT_EQ(read.flag, 1);
    EXPECT_EQ(read.twoBits, 3);
    EXPECT_EQ(read.nibble3, 6);
    EXPECT_EQ(read.trailing, 0x1234);
}

// The camera is the exception in byte order: 258 = 0x0102 travels as 02 01 00 00, the length 16 as
// 00 00 00 10. The reader returns the camera unswapped, hence the swap in the last check.
TEST(Headers, IntraHeaderCarriesCameraLittleEndian) {
    MSIntraHeader header;
    BuildMSIntraHeader(header, 25, 258);
    uint8_t area[16];
    CPutBuffer out(area, 16);
    WriteMSIntraHeader(out, header);
    // Comes after the writing, since the length counts the bytes written so far, and must leave
    // the position at the end.
    PatchMSIntraLength(out);
    EXPECT_EQ(out.GetPosition(), 16);
    EXPECT_EQ(Bytes(area, area + 16), Hex("90 19 00 00 00 00 00 10 00 00 00 00 02 01 00 00"));
    MSIntraHeader read;
    ASSERT_TRUE(ReadMSIntraHeader(area, 16, read));
    EXPECT_EQ(read.length, 16u);
    EXPECT_EQ(__builtin_bswap32(read.camera), 258u);
}

TEST(Headers, ShortHeader) {
    MSShortHeader header;
    BuildMSShortHeader(header, 1);
    uint8_t area[8];
    CPutBuffer out(area, 8);
    WriteMSShortHeader(out, header);
    EXPECT_EQ(Bytes(area, area + 8), Hex("C0 00 00 01 00 00 00 00"));
}

}  // namespace
