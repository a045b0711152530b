/*
 * Pins down the wire format by comparing encoded bytes with literal vectors and then decoding them
 * again. T120_Byte_Stream reads and writes big-endian fields over memory the caller owns and
 * remembers its first error. The CTransConPdu types encode themselves through such a stream, so
 * the stream tests come first and the PDU tests build on the same behaviour.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/ByteStream.h"
#include "network/DataBlk.h"
#include "network/TransConPdu.h"

namespace {
std::vector<uint8_t> ByteVector(const uint8_t* p, uint32_t n) {
    return std::vector<uint8_t>(p, p + n);
}
}  // namespace

TEST(ByteStream, BigEndianFieldsRoundTrip) {
    uint8_t buf[32] = {};
    T120_Byte_Stream os(buf, 0, sizeof(buf));
    os << uint8_t(0x01) << uint16_t(0x0203) << uint32_t(0x04050607) << uint64_t(0x08090a0b0c0d0e0fULL);
    // The text goes out as a two-byte length and its characters without a terminator: 1 + 2 + 4 +
    // 8 = 15 bytes of numbers, then 2 + 2 make 19.
    os.WriteString("ab");
    ASSERT_TRUE(os.IsGood());
    EXPECT_EQ(ByteVector(buf, 19),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 2, 'a', 'b'}));
    T120_Byte_Stream is(buf, 0, 19);
    uint8_t a = 0;
    uint16_t b = 0;
    uint32_t c = 0;
    uint64_t d = 0;
    char text[3];
    is >> a >> b >> c >> d;
    is.ReadString(text, sizeof(text));
    EXPECT_TRUE(is.IsGood());
    EXPECT_EQ(b, 0x0203);
    EXPECT_EQ(c, 0x04050607u);
    EXPECT_EQ(d, 0x08090a0b0c0d0e0fULL);
    EXPECT_STREQ(text, "ab");
}

TEST(ByteStream, ErrorFlagSticksAndLeavesDestination) {
    uint8_t buf[3] = {1, 2, 3};
    T120_Byte_Stream is(buf, 0, 3);
    // A recognisable value, to show that a failed read of four bytes from three writes nothing,
    // not even a part.
    uint32_t v = 0xdeadbeef;
    is >> v;
    EXPECT_EQ(is.GetError(), -1);
    EXPECT_EQ(v, 0xdeadbeefu);
    uint8_t b = 9;
    is >> b;  // would fit, but the stream has failed
    EXPECT_EQ(b, 9);

    uint8_t big[8];
    // A size of 0 means no limit, so both writes pass and fill the 8 bytes exactly; a seek on such
    // a stream fails.
    T120_Byte_Stream unbounded(big, 0, 0);
    unbounded << uint32_t(1) << uint32_t(2);
    EXPECT_TRUE(unbounded.IsGood());
    unbounded.Seek(1);
    EXPECT_FALSE(unbounded.IsGood());

    char small[2];
    uint8_t text[] = {0, 2, 'a', 'b'};
    T120_Byte_Stream ts(text, 0, 4);
    // Two characters and the terminator need three bytes, so a destination of two is refused.
    ts.ReadString(small, sizeof(small));
    EXPECT_FALSE(ts.IsGood());
}

TEST(ByteStream, TextLongerThanItsLengthFieldIsRefused) {
    struct Case {
        size_t length;
        // Cut to 16 bits, the lengths 65,536 and 65,539 would become 0 and 3 and pass as short
        // texts.
        bool good;
    } cases[] = {{65535, true}, {65536, false}, {65536 + 3, false}};
    for (const Case& c : cases) {
        const std::string text(c.length, 'x');
        std::vector<uint8_t> buf(c.length + 2);
        T120_Byte_Stream os(buf.data(), 0, uint32_t(buf.size()));
        os.WriteString(text.c_str());
        EXPECT_EQ(os.IsGood(), c.good) << c.length;
        // A refused text writes nothing, not even its length, so the position stays at 0.
        EXPECT_EQ(os.GetPos(), c.good ? c.length + 2 : 0) << c.length;
    }
}

TEST(TransConPdu, TcpFramesByteForByte) {
    struct Case {
        uint32_t payload;
        std::vector<uint8_t> head;
    } cases[] = {
        {100, {0x02, 0x02, 0x00, 0x64}},
        {65499, {0x02, 0x02, 0xff, 0xdb}},
        {65500, {0x03, 0x02, 0x00, 0x00, 0xff, 0xdc}},
        {70000, {0x03, 0x02, 0x00, 0x01, 0x11, 0x70}},
    };
    // The head changes form at 65,500 bytes: up to 65,499 the first byte is 2 and the length takes
    // two bytes, from there on it is 3 and the length takes four. 70,000 is 0x11170.
    for (const Case& c : cases) {
        // Room for the largest head is kept in front, so the head is prepended without moving the
        // payload.
        CDataBlk* blk = new CDataBlk(c.payload, CTransConPduTcpData::kMaxHeadSize);
        blk->Append(c.payload);
        CTransConPduTcpData head(c.payload);
        ASSERT_EQ(head.GetSize(), c.head.size());
        ASSERT_EQ(blk->Prepend(head.GetSize()), 0);
        T120_Byte_Stream os(blk->GetData(), 0, head.GetSize());
        head.Encode(os);
        EXPECT_EQ(ByteVector(blk->GetData(), head.GetSize()), c.head) << c.payload;

        CTransConPduTcpData decoded;
        // The version must be set before GetSize and Decode, since it decides whether the head is
        // 4 or 6 bytes long.
        decoded.m_byVersion = blk->GetData()[0];
        T120_Byte_Stream is(blk->GetData(), 0, decoded.GetSize());
        decoded.Decode(is);
        EXPECT_EQ(decoded.m_dwDataLen, c.payload);
        blk->Release();
    }
    uint8_t ka[2];
    CTransConPduTcpKeepAlive keepAlive;
    T120_Byte_Stream os(ka, 0, 2);
    keepAlive.Encode(os);
    EXPECT_EQ(ByteVector(ka, 2), (std::vector<uint8_t>{0x02, 0x01}));
}

TEST(TransConPdu, UdpHeadIsTenBytesInOrder) {
    uint8_t buf[12];
    CTransConPduUdpData pdu(0x1234, 0x7f000001, 0x1f90, reinterpret_cast<const uint8_t*>("xy"), 2);
    T120_Byte_Stream os(buf, 0, sizeof(buf));
    pdu.Encode(os);
    EXPECT_EQ(ByteVector(buf, 12),
              (std::vector<uint8_t>{2, 7, 0x12, 0x34, 0x7f, 0, 0, 1, 0x1f, 0x90, 'x', 'y'}));
    CTransConPduUdpBase decoded;
    // Only the ten head bytes are given to the base type: 1 + 1 + 2 + 4 + 2. The payload stays
    // outside.
    T120_Byte_Stream is(buf, 0, 10);
    decoded.Decode(is);
    EXPECT_EQ(decoded.m_byType, CTransConPduBase::UdpData);
    EXPECT_EQ(decoded.m_wSeq, 0x1234);
    EXPECT_EQ(decoded.m_dwAddr, 0x7f000001u);
    EXPECT_EQ(decoded.m_wPort, 0x1f90);
}
