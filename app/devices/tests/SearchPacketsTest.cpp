// The LAN search datagrams byte for byte, and the password check against an independent DES.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/devices/SearchPackets.h"

using namespace CameraSearchMan;

namespace {

// Spaces are skipped between byte pairs only, so "90 0000" gives three bytes. A single digit left
// at the end is dropped by the loop condition, and stoul throws on text that does not start with a
// hex digit.
std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

// A reply body of `size` bytes with every field set to something recognisable: the fixed fields
// fill the first 104 bytes, each byte after them holds its own offset.
std::vector<uint8_t> ReplyBody(size_t size) {
    // The offsets used here are the layout the reader tests rely on: name at 0, serial at 32, the
    // kind byte at 53, key shift at 59, check value at 76 to 91 and port at 100. The serial fills
    // all 20 bytes and has no terminator.
    std::array<uint8_t, 104> fields{};
    std::copy_n("Gate cam", 8, fields.begin());
    std::copy_n("ABCDEFGHIJKLMNOPQRST", 20, fields.begin() + 32);
    fields[53] = 0x10;
    fields[59] = 1;
    for (int i = 0; i < 16; ++i) {
        fields[76 + i] = static_cast<uint8_t>(0xA0 + i);
    }
    // The port is big-endian: 0x1F90 is 8080.
    fields[100] = 0x1F;
    fields[101] = 0x90;
    // A size below 104 cuts the fixed fields short, which is how the 103-byte body is made.
    std::vector<uint8_t> body(fields.begin(), fields.begin() + std::min(size, fields.size()));
    for (size_t i = fields.size(); i < size; ++i) {
        body.push_back(static_cast<uint8_t>(i));
    }
    return body;
}

}  // namespace

TEST(SearchPackets, PutCursorRefusesWholeStepThatDoesNotFit) {
    uint8_t bytes[6] = {};
    // The cursor is told of five bytes although the array has six, so even a write past the limit
    // would stay inside the array.
    CPutBuffer out(bytes, 5);
    out.PutUInt32(0x01020304);
    EXPECT_THROW(out.PutUInt32(0x05060708), std::out_of_range);
    // Four bytes were used and one is left. The refused second write neither moved the position
    // nor stored a first byte in bytes[4], so the single PutByte below still fits.
    EXPECT_EQ(out.Position(), 4u);
    EXPECT_EQ(bytes[4], 0);
    out.PutByte(9);
    EXPECT_THROW(out.PutByte(1), std::out_of_range);
    CGetBuffer in(bytes, 3);
    EXPECT_THROW(in.GetUInt32(), std::out_of_range);
    // The refused 32-bit read consumed nothing, so this one starts at the first byte. One byte
    // then remains, too few for another 16-bit read.
    EXPECT_EQ(in.GetUInt16(), 0x0102);
    EXPECT_THROW(in.GetUInt16(), std::out_of_range);
}

TEST(SearchPackets, SearchRequestIsSixteenBytes) {
    uint8_t bytes[16];
    CPutBuffer out(bytes, sizeof bytes);
    CameraSearchHeader header;
    header.Command = kCommandSearch;
    // The address is held as a number and goes out most significant byte first, as c0 a8 01 05.
    header.Source = 0xC0A80105;  // 192.168.1.5
    EXPECT_EQ(WriteSearchHeader(header, out), 16u);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), Hex("90 01 0000 00000000 c0a80105 00000000"));
    // One byte less than the header needs.
    CPutBuffer small(bytes, 15);
    EXPECT_THROW(WriteSearchHeader(header, small), std::out_of_range);
}

TEST(SearchPackets, HeaderReaderRefusesShortOrForeign) {
    CameraSearchHeader header;
    const std::vector<uint8_t> good = Hex("90 81 0000 00000000 01020304 00000000");
    EXPECT_TRUE(ReadSearchHeader(good.data(), good.size(), header));
    EXPECT_EQ(header.Command, kCommandSearchReply);
    EXPECT_FALSE(ReadSearchHeader(nullptr, 16, header));
    EXPECT_FALSE(ReadSearchHeader(good.data(), 15, header));
    std::vector<uint8_t> foreign = good;
    // The first byte has to be 0x90; everything else in this datagram is still valid.
    foreign[0] = 0x91;
    EXPECT_FALSE(ReadSearchHeader(foreign.data(), foreign.size(), header));
}

TEST(SearchPackets, DetailQueryEchoesDeviceIdBytes) {
    CameraSearchHeader reply;
    const std::vector<uint8_t> wire = Hex("90 81 0000 00000000 01020304 00000000");
    ASSERT_TRUE(ReadSearchHeader(wire.data(), wire.size(), reply));

    uint8_t body[kDetailQueryBodySize] = {};
    WriteDetailQuery(body);
    uint8_t datagram[48];
    CPutBuffer out(datagram, sizeof datagram);
    CameraSearchHeader query;
    query.Command = kCommandDetail;
    query.Source = 0x7F000001;
    // The device's identifier is read from the reply's source and written back as the target.
    // Reading and writing must use the same byte order, or 01020304 would come back changed.
    query.Target = reply.Source;
    WriteSearchHeader(query, out);
    // The 16-byte header and the 32-byte body fill the datagram exactly, so the comparison below
    // covers each byte sent.
    out.PutBlock(body, sizeof body);
    EXPECT_EQ(std::vector<uint8_t>(datagram, datagram + 48),
              Hex("90 08 0000 00000000 7f000001 01020304 50 02 18 00 00000020 00000000 00000001 00000000 "
                  "00000000 00000000 00000000"));
}

struct ReplySizeCase {
    size_t size;
    bool challengeFilled;
    uint32_t tail114;
};

class SearchReplySizes : public testing::TestWithParam<ReplySizeCase> {};

TEST_P(SearchReplySizes, ReadsWhatTheBodyHolds) {
    const ReplySizeCase& c = GetParam();
    const std::vector<uint8_t> body = ReplyBody(c.size);
    CameraSearchReply reply;
    ASSERT_TRUE(ReadSearchReply(body.data(), body.size(), reply));
    EXPECT_EQ(reply.Name, "Gate cam");
    EXPECT_EQ(reply.Serial, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_TRUE(reply.IsKind2());
    EXPECT_EQ(reply.KeyShift, 1);
    EXPECT_EQ(reply.CheckValue[0], 0xA0);
    EXPECT_EQ(reply.CheckValue[15], 0xAF);
    EXPECT_EQ(reply.Port, 8080);
    const uint8_t zero[8] = {};
    // ReplyBody stores each offset as its value, so these are the bytes at offsets 104 to 111.
    const uint8_t filled[8] = {104, 105, 106, 107, 108, 109, 110, 111};
    EXPECT_EQ(std::memcmp(reply.Challenge, c.challengeFilled ? filled : zero, 8), 0);
    EXPECT_EQ(reply.Tail114, c.tail114);
}

// The sizes sit on the edges of the optional parts. 104 has the fixed fields only, and 112
// completes the eight challenge bytes. 117 is one byte short of the word at 114 to 117, which
// stays 0, and 118 completes it: 114 to 117 are 0x72 to 0x75.
INSTANTIATE_TEST_SUITE_P(Bodies, SearchReplySizes,
                         testing::Values(ReplySizeCase{104, false, 0}, ReplySizeCase{112, true, 0},
                                         ReplySizeCase{117, true, 0}, ReplySizeCase{118, true, 0x72737475}));

TEST(SearchPackets, ShortReplyIsDroppedAndCleared) {
    const std::vector<uint8_t> body = ReplyBody(103);
    CameraSearchReply reply;
    // A refused reply must not leave values from an earlier one in the structure.
    reply.Serial = "left over";
    EXPECT_FALSE(ReadSearchReply(body.data(), body.size(), reply));
    EXPECT_TRUE(reply.Serial.empty());
}

TEST(SearchPackets, NameStartingWithNulIsReadFromOffsetOne) {
    std::vector<uint8_t> body = ReplyBody(104);
    // The whole name field is cleared first, so the four letters copied to offset 1 are followed
    // by a terminator.
    std::memset(body.data(), 0, 32);
    std::memcpy(body.data() + 1, "Yard", 4);
    CameraSearchReply reply;
    ASSERT_TRUE(ReadSearchReply(body.data(), body.size(), reply));
    EXPECT_EQ(reply.Name, "Yard");
    // A full 32-byte name there runs into the serial's first byte, and no further.
    std::memset(body.data() + 1, 'n', 31);
    ASSERT_TRUE(ReadSearchReply(body.data(), body.size(), reply));
    EXPECT_EQ(reply.Name, std::string(31, 'n') + "A");
}

TEST(SearchPackets, SerialFillingItsFieldEndsThere) {
    std::vector<uint8_t> body = ReplyBody(104);
    // The serial has no terminator, so the reader must stop after 20 bytes; running on would add
    // this 'Z' and give more than 20.
    body[52] = 'Z';  // the byte after the serial field
    CameraSearchReply reply;
    ASSERT_TRUE(ReadSearchReply(body.data(), body.size(), reply));
    EXPECT_EQ(reply.Serial.size(), 20u);
}

// The name becomes part of the test's name, so it must be unique within the suite and use only
// letters and digits.
struct DetailCase {
    const char* name;
    std::string hex;
    bool accepted;
};

class DetailReplies : public testing::TestWithParam<DetailCase> {};

TEST_P(DetailReplies, OnlyWellFormedRepliesPass) {
    const std::vector<uint8_t> body = Hex(GetParam().hex);
    CameraSearchDetail detail;
    EXPECT_EQ(ReadDetailReply(body.data(), body.size(), detail), GetParam().accepted);
}

// The good body is 28 bytes: four leading bytes plus the 0x18 = 24 that its third byte declares.
// Each refused case breaks one rule. A length of 0x19 would need 29 bytes. "Short" declares only
// 4, which fits, but has 27 bytes in all and is refused for its size. "QueryCode" carries 0x20,
// the code of the query, where a reply has 0x40.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DetailReplies,
    testing::Values(
        DetailCase{"Good", "50 02 18 00 00000040 00000000 05b00005 00000000 00000000 00010000", true},
        DetailCase{"QueryCode", "50 02 18 00 00000020 00000000 05b00005 00000000 00000000 00010000", false},
        DetailCase{"TypeOne", "50 01 18 00 00000040 00000000 05b00005 00000000 00000000 00010000", false},
        DetailCase{"WrongTag", "51 02 18 00 00000040 00000000 05b00005 00000000 00000000 00010000", false},
        DetailCase{"LengthBeyondBody", "50 02 19 00 00000040 00000000 05b00005 00000000 00000000 00010000",
                   false},
        DetailCase{"Short", "50 02 04 00 00000040 00000000 05b00005 00000000 00000000 000100", false},
        DetailCase{"HeaderOnly", "50 02 00", false}),
    [](const testing::TestParamInfo<DetailCase>& info) { return std::string(info.param.name); });

struct CapabilityCase {
    uint32_t c;
    uint32_t c2;
    uint32_t type;
    int channel;
    const char* flags;  // F31 F30 3G ICR D W T, '1' set
};

class Capabilities : public testing::TestWithParam<CapabilityCase> {};

TEST_P(Capabilities, Decode) {
    const CapabilityCase& c = GetParam();
    const DeviceCapabilities caps = DecodeCapabilities(c.c, c.c2);
    EXPECT_EQ(static_cast<uint32_t>(caps.CameraType), c.type);
    EXPECT_EQ(caps.Channel, c.channel);
    // The order must match the characters of CapabilityCase::flags. "0100001" expects Family30 and
    // HasT set and the other five clear.
    const bool got[] = {caps.Family31, caps.Family30,   caps.Is3G, caps.HasICR,
                        caps.HasD,     caps.IsWireless, caps.HasT};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(got[i], c.flags[i] == '1') << "flag " << i;
    }
}

// The first two rows share the second word and differ only in the last digit of the first, yet one
// gives channel 0 and the other 22, so the channel depends on both words being read together with
// the type.
INSTANTIATE_TEST_SUITE_P(Words, Capabilities,
                         testing::Values(CapabilityCase{0x05B00005, 0x00010000, 0x40500016, 0, "0100001"},
                                         CapabilityCase{0x05B00004, 0x00010000, 5, 22, "0000000"},
                                         CapabilityCase{0x05B00001, 0x00010000, 0x80500016, 0, "1000000"},
                                         CapabilityCase{0x0206000A, 0, 2, 0, "0011110"}));

struct PasswordCase {
    uint8_t keyShift;
    const char* check;
    const char* challenge;
    const char* password;
    bool ok;
};

class Passwords : public testing::TestWithParam<PasswordCase> {};

// Check values made with OpenSSL's DES, not the library under test.
TEST_P(Passwords, Check) {
    const PasswordCase& c = GetParam();
    const std::vector<uint8_t> check = Hex(c.check);
    const std::vector<uint8_t> challenge = Hex(c.challenge);
    EXPECT_EQ(CheckDevicePassword(c.keyShift, check.data(), challenge.data(), c.password), c.ok);
}

// The same password needs another check value when the key shift changes: for "admin" the first
// eight bytes differ. The 20-letter password and its first 16 letters match the same check value,
// so letters after the sixteenth do not count.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Passwords,
    testing::Values(
        PasswordCase{0, "00000000000000000000000000000000", "0102030405060708", "anything", true},
        PasswordCase{1, "00000000000000000000000000000000", "0102030405060708", "", true},
        PasswordCase{0, "52685d8061cbef80beced5e9d444aaae", "0102030405060708", "admin", true},
        PasswordCase{0, "52685d8061cbef80beced5e9d444aaae", "0102030405060708", "admin1", false},
        PasswordCase{1, "52685d8061cbef80beced5e9d444aaae", "0102030405060708", "admin", false},
        PasswordCase{1, "b78699edf5b40fa4cce4b6266736d676", "0102030405060708", "admin", true},
        PasswordCase{0, "0bdd3e65f3487a3964b02b6db285dc2a", "0102030405060708", "abcdefghijklmnopqrst", true},
        PasswordCase{0, "0bdd3e65f3487a3964b02b6db285dc2a", "0102030405060708", "abcdefghijklmnop", true},
        PasswordCase{1, "ce1a4f49aa3b255e17468cf79931d137", "0102030405060708", "abcdefghijklmnopqrst", true},
        PasswordCase{0, "a5f65fa439e8d3f4931cc38ca1b34e75", "a148faa8d76b100a", "12345678", true}));
