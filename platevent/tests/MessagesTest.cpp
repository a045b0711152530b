// The platform-event messages: exact header bytes, round trips and size boundaries of every body,
// text fields, buffers, cursors and the challenge digest.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platevent/HubcastAuth.h"
#include "platevent/HubcastMessages.h"

using namespace hubcast;

namespace {

// A sample of each message with every field set, and its fields for comparison.
PE_Command_Authenticate_Request Sample(PE_Command_Authenticate_Request*) {
    PE_Command_Authenticate_Request r;
    // Clear supplies the shared mark, which is not set by hand here but is part of the comparison
    // in Fields.
    Clear(r);
    r.Name = "front desk";
    r.Version = 2;
    return r;
}
// Ties references, not copies, so the tuple is usable only while the record lives. A temporary
// such as Sample<T>() inside EXPECT_EQ lasts until the comparison is done.
auto Fields(const PE_Command_Authenticate_Request& r) {
    return std::tie(r.SharedMark, r.Name, r.Version);
}
// The pointer parameter is never read; its type selects the overload.
PE_Command_Challenge_Request Sample(PE_Command_Challenge_Request*) {
    PE_Command_Challenge_Request r;
    // Four different bytes, so that one lost or misplaced on a single side of the round trip
    // changes the value.
    r.ClientId = 0x01020304;
    r.Mode = 1;
    for (int i = 0; i < 16; ++i) {
        // Runs from 0xF0 to 0xFF, so no two bytes are equal and a shifted array is noticed.
        r.Challenge[size_t(i)] = uint8_t(0xF0 + i);
    }
    return r;
}
auto Fields(const PE_Command_Challenge_Request& r) {
    return std::tie(r.ClientId, r.Mode, r.Challenge);
}
PE_Command_Challenge_Result Sample(PE_Command_Challenge_Result*) {
    PE_Command_Challenge_Result r;
    r.ClientId = 77;
    r.Digest.fill(0xAB);
    return r;
}
auto Fields(const PE_Command_Challenge_Result& r) {
    return std::tie(r.ClientId, r.Digest);
}
PE_Command_Authenticate_Result Sample(PE_Command_Authenticate_Result*) {
    PE_Command_Authenticate_Result r;
    // Needs all 32 bits, so reading it through a narrower or signed type would show.
    r.ClientId = 0xFFFFFFFE;
    return r;
}
auto Fields(const PE_Command_Authenticate_Result& r) {
    return std::tie(r.ClientId);
}
PE_Command_Wrongcommand_Report Sample(PE_Command_Wrongcommand_Report*) {
    PE_Command_Wrongcommand_Report r;
    r.Command = 0x1234;
    return r;
}
auto Fields(const PE_Command_Wrongcommand_Report& r) {
    return std::tie(r.Command);
}
PE_Command_Event_Request Sample(PE_Command_Event_Request*) {
    PE_Command_Event_Request r;
    // Sets the highest and the lowest bit, which shows a value cut at either end.
    r.EventCode = 0x80000001;
    r.Serial = "CAM-0001";
    r.Text = "motion at the gate";
    return r;
}
auto Fields(const PE_Command_Event_Request& r) {
    return std::tie(r.EventCode, r.Serial, r.Text);
}
PE_Command_Addserial_Request Sample(PE_Command_Addserial_Request*) {
    PE_Command_Addserial_Request r;
    r.Serial = "SN123";
    r.Text = "lobby";
    return r;
}
auto Fields(const PE_Command_Addserial_Request& r) {
    return std::tie(r.Serial, r.Text);
}
PE_Command_Delserial_Request Sample(PE_Command_Delserial_Request*) {
    PE_Command_Delserial_Request r;
    r.Serial = "SN999";
    return r;
}
auto Fields(const PE_Command_Delserial_Request& r) {
    return std::tie(r.Serial);
}
template <uint16_t Code>
PE_Command_Result<Code> Sample(PE_Command_Result<Code>*) {
    // The template covers the result messages that share this layout; Code is deduced from the
    // pointer type, and Result keeps its default.
    return {};
}
template <uint16_t Code>
auto Fields(const PE_Command_Result<Code>& r) {
    return std::tie(r.Result);
}

template <typename T>
T Sample() {
    // Turns a type into a call: the null pointer carries only T, and overload resolution finds the
    // matching sample.
    return Sample(static_cast<T*>(nullptr));
}

// Encodes a record as a whole message, the way a sender does.
template <typename T>
std::vector<uint8_t> Encode(const T& record, const ReplyTo& reply = {}) {
    // The body is written first because the header writer needs its address and length; it then
    // puts header and body together into one message.
    uint8_t body[kBodyBufferSize];
    const int bodyLength = WriteBody(body, sizeof(body), record);
    EXPECT_EQ(bodyLength, T::kBodySize);
    PE_Command_Header h;
    h.Command = T::kCommand;
    h.ReplyTo = reply.Sequence;
    h.Tag = reply.Tag;
    h.Status = reply.Status;
    h.Body = body;
    h.BodyLength = uint32_t(bodyLength);
    std::vector<uint8_t> message(kMessageBufferSize);
    const int length = WriteHeader(message.data(), int(message.size()), h);
    EXPECT_EQ(length, kHeaderSize + T::kBodySize);
    // EXPECT_EQ does not stop the function, so a failed write gets here with -1. Without the max,
    // size_t(-1) would ask for an enormous vector.
    message.resize(size_t(std::max(length, 0)));
    return message;
}

// Runs a check for every message type.
template <typename... T>
struct Each {
    template <typename Check>
    static void Run(Check check) {
        (check(static_cast<T*>(nullptr)), ...);
    }
};
using AllMessages =
    Each<PE_Command_Authenticate_Request, PE_Command_Challenge_Request, PE_Command_Challenge_Result,
         PE_Command_Authenticate_Result, PE_Command_Wrongcommand_Report, PE_Command_Event_Request,
         PE_Command_Event_Result, PE_Command_Addserial_Request, PE_Command_Addserial_Result,
         PE_Command_Delserial_Request, PE_Command_Delserial_Result>;

}  // namespace

TEST(Messages, RoundTripThroughHeaderAndBody) {
    AllMessages::Run([](auto* type) {
        using T = std::remove_pointer_t<decltype(type)>;
        // Adds the command code to failure messages, since the same lines run for many types.
        SCOPED_TRACE(T::kCommand);
        const T sent = Sample<T>();
        const std::vector<uint8_t> message = Encode(sent, ReplyTo{7, 9, 1});
        PE_Command_Header h;
        // A failed ASSERT leaves only this lambda, so the remaining message types are still
        // checked.
        ASSERT_TRUE(ReadHeader(message.data(), int(message.size()), h));
        EXPECT_EQ(h.Command, T::kCommand);
        EXPECT_EQ(h.ReplyTo, 7u);
        EXPECT_EQ(h.Tag, 9u);
        EXPECT_EQ(h.Status, 1);
        EXPECT_EQ(h.BodyLength, uint32_t(T::kBodySize));
        T got;
        Clear(got);
        ASSERT_TRUE(ReadBody(h, got));
        EXPECT_EQ(Fields(got), Fields(sent));
    });
}

TEST(Messages, BodySizeIsTheBoundary) {
    AllMessages::Run([](auto* type) {
        using T = std::remove_pointer_t<decltype(type)>;
        SCOPED_TRACE(T::kCommand);
        std::vector<uint8_t> message = Encode(Sample<T>());
        message.push_back(0x55);  // a longer body is accepted, its extra bytes ignored
        PE_Command_Header h;
        ASSERT_TRUE(ReadHeader(message.data(), int(message.size()), h));
        T got;
        EXPECT_TRUE(ReadBody(h, got));
        EXPECT_EQ(Fields(got), Fields(Sample<T>()));
        // One byte less than the body size must fail; together with the longer body above this
        // fixes the limit exactly.
        h.BodyLength = T::kBodySize - 1;
        EXPECT_FALSE(ReadBody(h, got));
        // The length is valid again, so only the null pointer can cause the refusal.
        h.Body = nullptr;
        h.BodyLength = T::kBodySize;
        EXPECT_FALSE(ReadBody(h, got));

        uint8_t buffer[kBodyBufferSize];
        // The array itself is large enough; only the capacity passed in is one byte short, so a
        // writer that ignored it would fail the check without leaving the array.
        EXPECT_EQ(WriteBody(buffer, T::kBodySize - 1, Sample<T>()), -1);
        EXPECT_EQ(WriteBody(nullptr, kBodyBufferSize, Sample<T>()), -1);
    });
}

TEST(Header, ExactBytesOfTheDefaultRecord) {
    const uint8_t body[2] = {0xAA, 0xBB};
    PE_Command_Header h;
    // The field values count upward byte by byte, from 01 in Command to 10 in Status. A field in
    // the wrong place or with its bytes reversed breaks the run in the expected output.
    h.Command = 0x0102;
    h.Sequence = 0x03040506;
    h.ReplyTo = 0x0708090A;
    h.Tag = 0x0B0C0D0E;
    h.Status = 0x0F10;
    h.Body = body;
    h.BodyLength = 2;
    uint8_t out[64];
    // 28 header bytes and 2 body bytes.
    ASSERT_EQ(WriteHeader(out, sizeof(out), h), 30);
    const std::vector<uint8_t> expected = {0xCE, 0x01, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x03, 0x04,
                                           0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E,
                                           0x00, 0x00, 0x00, 0x00, 0x01, 0x0F, 0x10, 0x00, 0xAA, 0xBB};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 30), expected);
}

TEST(Header, ReaderAndWriterLimits) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // The smallest message the reader accepts: 28 bytes with the right first byte. The others are
    // zero and must not cause a refusal.
    std::vector<uint8_t> valid(28, 0);
    valid[0] = 0xCE;
    std::vector<uint8_t> wrongMagic = valid;
    // Differs from the accepted message in this one byte, so the refusal can have no other cause.
    wrongMagic[0] = 0xCD;
    const Case cases[] = {
        {"27 bytes", std::vector<uint8_t>(valid.begin(), valid.end() - 1), false},
        {"wrong magic", wrongMagic, false},
        {"empty body", valid, true},
    };
    for (const Case& c : cases) {
        PE_Command_Header h;
        EXPECT_EQ(ReadHeader(c.bytes.data(), int(c.bytes.size()), h), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(h.BodyLength, 0u);
        }
    }
    PE_Command_Header h;
    EXPECT_FALSE(ReadHeader(nullptr, 28, h));

    uint8_t out[kMessageBufferSize];
    const uint8_t body[4] = {};
    // A length without a body pointer must be refused; otherwise the writer would copy from null.
    PE_Command_Header noBody;
    noBody.BodyLength = 4;
    EXPECT_EQ(WriteHeader(out, sizeof(out), noBody), -1);
    PE_Command_Header tooBig;
    tooBig.Body = body;
    tooBig.BodyLength = 4;
    // 28 header bytes and 4 body bytes need 32, so a capacity of 31 fails and 32 just fits.
    EXPECT_EQ(WriteHeader(out, 31, tooBig), -1);
    EXPECT_EQ(WriteHeader(out, 32, tooBig), 32);
    EXPECT_EQ(WriteHeader(nullptr, 32, tooBig), -1);
    // In 32 bits 0xFFFFFFFF + 28 wraps to 27, which would seem to fit the buffer. The writer has
    // to refuse the length before such a sum can mislead it.
    tooBig.BodyLength = 0xFFFFFFFF;
    EXPECT_EQ(WriteHeader(out, sizeof(out), tooBig), -1);
}

TEST(TextFields, FullFieldsHaveNoTerminatorAndLongTextsAreCut) {
    PE_Command_Authenticate_Request auth;
    Clear(auth);
    // Six characters more than the 64-byte name field holds; the writer cuts them off and still
    // succeeds.
    auth.Name = std::string(70, 'n');
    auth.Version = 2;
    uint8_t body[kBodyBufferSize];
    ASSERT_EQ(WriteBody(body, sizeof(body), auth), 88);
    EXPECT_EQ(std::vector<uint8_t>(body, body + 20),
              std::vector<uint8_t>(SharedMark().begin(), SharedMark().end()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(body + 20), 64), std::string(64, 'n'));
    // Mark and name take 20 + 64 bytes, so Version starts at offset 84 with its high byte first:
    // 00 02.
    EXPECT_EQ(body[84], 0);
    EXPECT_EQ(body[85], 2);

    PE_Command_Header h;
    h.Body = body;
    h.BodyLength = 88;
    PE_Command_Authenticate_Request got;
    ASSERT_TRUE(ReadBody(h, got));
    // With no terminator in the field, the reader must stop at the field's width and not run on
    // into Version.
    EXPECT_EQ(got.Name, std::string(64, 'n'));

    PE_Command_Addserial_Request add;
    add.Serial = std::string(32, 's');
    add.Text = "short";
    ASSERT_EQ(WriteBody(body, sizeof(body), add), 96);
    EXPECT_EQ(body[31], 's');  // a full field has no terminator: the text follows directly
    // The explicit length 6 includes the zero after "short"; built from the literal alone, the
    // string would end before it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(body + 32), 6), std::string("short\0", 6));
    // h.Body still points at the same array, so only the length has to follow the new message.
    h.BodyLength = 96;
    PE_Command_Addserial_Request addGot;
    ASSERT_TRUE(ReadBody(h, addGot));
    EXPECT_EQ(addGot.Serial, std::string(32, 's'));
    EXPECT_EQ(addGot.Text, "short");
}

TEST(SharedMark, IsSixteenCharactersAndFourZeros) {
    const SharedMarkBytes& mark = SharedMark();
    // The first sixteen bytes must be printable ASCII, 0x20 to 0x7E.
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_GE(mark[i], 0x20);
        EXPECT_LE(mark[i], 0x7E);
    }
    for (size_t i = 16; i < 20; ++i) {
        EXPECT_EQ(mark[i], 0);
    }
}

TEST(Digest, KnownVectorForChallengeZeroToFifteen) {
    Bytes16 challenge;
    for (int i = 0; i < 16; ++i) {
        challenge[size_t(i)] = uint8_t(i);
    }
    // MD5 over 00..0F, "HubcastPlatEvt16" with four zero bytes, and 00..0F again.
    const Bytes16 expected = {0x32, 0x65, 0xdd, 0xa0, 0x32, 0xb7, 0x98, 0x80,
                              0x4b, 0xd9, 0x94, 0xc1, 0xbe, 0x6d, 0xbf, 0xd2};
    // Holds only while SharedMark() returns the mark named above; another mark gives another
    // digest.
    EXPECT_EQ(ChallengeDigest(challenge, SharedMark()), expected);

    // Builds the 16 + 20 + 16 = 52 bytes by hand and hashes them directly. If this passes and the
    // check above fails, the fault lies in how ChallengeDigest orders its input, not in MD5.
    std::vector<uint8_t> block(challenge.begin(), challenge.end());
    block.insert(block.end(), SharedMark().begin(), SharedMark().end());
    block.insert(block.end(), challenge.begin(), challenge.end());
    EXPECT_EQ(MD5Digest(block.data(), block.size()), expected);
    // RFC 1321's vector for "abc".
    const Bytes16 abc = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                         0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(MD5Digest(reinterpret_cast<const uint8_t*>("abc"), 3), abc);
}

TEST(Challenge, ComesFreshFromTheRandomSource) {
    Bytes16 a{}, b{};
    ASSERT_TRUE(NewChallenge(a));
    ASSERT_TRUE(NewChallenge(b));
    // Two random 16-byte values are equal with a chance of 1 in 2^128, so a match means the source
    // is not delivering fresh bytes.
    EXPECT_NE(a, b);
}

TEST(Buffers, SizesRoundUpToWholeWords) {
    // Zero selects the default of 1024. Other sizes go up to the next multiple of four: 1681
    // becomes 1684, while 1280 stays.
    const std::pair<int, int> cases[] = {{0, 1024}, {1, 4}, {4, 4}, {1280, 1280}, {1681, 1684}};
    for (const auto& [asked, got] : cases) {
        EXPECT_EQ(HubcastBuffer(asked).Capacity(), got) << asked;
    }
}

TEST(Cursors, SteppingPastTheEndFailsWithoutWriting) {
    uint8_t block[4] = {9, 9, 9, 9};
    // The cursor is told 3 bytes while the array has 4, so a write past the limit lands on a 9
    // that the test can check.
    CPutBuffer put(block, 3);
    put.PutU16(0x0102);
    // Needs offsets 2 and 3, but only 2 is within the limit. The value must be dropped whole,
    // leaving no half-written byte at offset 2.
    put.PutU16(0x0304);
    EXPECT_TRUE(put.Failed());
    EXPECT_EQ(block[2], 9);
    EXPECT_EQ(block[3], 9);
    put.PutU8(5);  // nothing more after a failure
    EXPECT_EQ(block[2], 9);

    CGetBuffer get(block, 3);
    EXPECT_EQ(get.GetU16(), 0x0102);
    // Two of the three bytes are used, so a four-byte read fails, returns 0 and sets the failure
    // flag.
    EXPECT_EQ(get.GetU32(), 0u);
    EXPECT_TRUE(get.Failed());
}
