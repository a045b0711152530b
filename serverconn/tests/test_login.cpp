/*
 * Checks the login messages for the media server and the directory server byte by byte, along with
 * the digests, ciphers and text codecs they rest on. Outgoing messages take the same path in the
 * tests: a body and a header are built apart, a send function joins them, and FakeConnection keeps
 * the bytes for comparison with hex text. Incoming bodies go straight to the reader functions,
 * mostly at lengths just below and at a limit. The expected digests and ciphers are published or
 * independently computed values, so an error shared by sender and reader would still show.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "serverconn/Login.h"
#include "serverconn/tests/FakeConnection.h"
#include "serverconn/tests/TestBytes.h"

using namespace ServerConn;

namespace {

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// 16 header bytes, a 32-byte name field and 14 bytes of numbers make 62. The value 258 is
// 0x00000102 on the wire, which shows the high byte going first, and the closing zero byte does
// not come from an argument.
TEST(Login, RequestLowersTheNameAndLaysOutSixtyTwoBytes) {
    MSLoginRequest body;
    ASSERT_TRUE(BuildLoginRequest(body, "Admin", 2, 258, 0x01020304, 1));
    MSCommandHeader header;
    BuildMSCommandHeader(header, 1);
    FakeConnection conn;
    EXPECT_EQ(SendLoginRequest(&conn, header, body), 62);
    const Bytes expected = Concat({Hex("B0 01 0001 0001 0000 0005 0000 00000000"), Text("admin"),
                                   Bytes(27, 0), Hex("00000002 00000102 01020304 01 00")});
    EXPECT_EQ(conn.Last(), expected);
}

// A name of 32 characters fills the field without a terminator. With 33 the function returns false
// but has already stored the first 32 in lower case, so the result must be checked before the body
// is sent.
TEST(Login, NameWidthLimits) {
    struct Case {
        size_t length;
        bool fits;
    } cases[] = {{1, true}, {32, true}, {33, false}};
    for (const Case& c : cases) {
        MSLoginRequest body;
        const std::string name(c.length, 'X');
        EXPECT_EQ(BuildLoginRequest(body, name, 1, 0, 0, 2), c.fits) << c.length;
        EXPECT_EQ(Bytes(body.userName.begin(), body.userName.end()),
                  Concat({Bytes(std::min<size_t>(c.length, 32), 'x'),
                          Bytes(32 - std::min<size_t>(c.length, 32), 0)}));
    }
}

// RFC 1321 test suite; the 80-digit text is split into name, password and challenge.
TEST(Login, DigestMatchesRfc1321) {
    struct Case {
        std::string input;
        const char* md5;
    } md5Cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    };
    for (const Case& c : md5Cases) {
        EXPECT_EQ(CMD5Digest(c.input).Hex(), c.md5) << c.input;
    }

    // The digest is MD5 over the lowered name, the password and the 16-byte challenge with nothing
    // between them. That is why 5 + 5 + 16 characters can spell the alphabet and reuse its known
    // digest.
    struct DigestCase {
        std::string name, password, challenge;
        const char* md5;
        bool fits;
    } digestCases[] = {
        // The capital letter is lowered before hashing.
        {"Abcde", "fghij", "klmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", true},
        {"12345678901234567890123456789012", "34567890123456789012345678901234", "5678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", true},
        // A 33rd password character is cut and reported.
        {"12345678901234567890123456789012", "34567890123456789012345678901234!", "5678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", false},
    };
    for (const DigestCase& c : digestCases) {
        uint8_t digest[16];
        // The digest is written even when the function returns false, so the return value is the
        // one sign that the password was cut.
        EXPECT_EQ(ComputeLoginDigest(digest, c.name, c.password,
                                     reinterpret_cast<const uint8_t*>(c.challenge.data())),
                  c.fits);
        EXPECT_EQ(Bytes(digest, digest + 16), Hex(c.md5)) << c.name;
    }
}

// The header is the same 16 bytes as in the login request except for its second byte, which holds
// the message number, 3 here. The 16 digest bytes follow as they are.
TEST(Login, DigestMessageIsThirtyTwoBytes) {
    MSCommandHeader header;
    BuildMSCommandHeader(header, 3);
    const Bytes digest = Hex("c3fcd3d76192e4007dfb496cca67e13b");
    FakeConnection conn;
    SendLoginDigest(&conn, header, digest.data());
    EXPECT_EQ(conn.Last(), Concat({Hex("B0 03 0001 0001 0000 0005 0000 00000000"), digest}));
}

// Two-key triple DES: the first row is the FIPS 46 worked example (equal keys reduce EDE to single
// DES); the second was computed with OpenSSL's des-ede for the key MD5("abc").
TEST(Login, DirectoryAnswerMatchesKnownTripleDes) {
    // The 32 hex digits of the key text give two 8-byte DES keys, and either case of the digits
    // gives the same key. The two halves of the challenge are enciphered separately, so a
    // challenge with equal halves has an answer with equal halves.
    struct Case {
        std::string keyText;
        const char* challenge;
        const char* answer;
    } cases[] = {
        {"133457799bbcdff1133457799bbcdff1", "0123456789abcdef0123456789abcdef",
         "85e813540f0ab40585e813540f0ab405"},
        {"133457799BBCDFF1133457799BBCDFF1", "0123456789abcdef0123456789abcdef",
         "85e813540f0ab40585e813540f0ab405"},
        {CMD5Digest("abc").Hex(), "000102030405060708090a0b0c0d0e0f", "7181bfd2167a3ec0a0d37edba00ea871"},
    };
    for (const Case& c : cases) {
        uint8_t answer[16];
        // The temporary made by Hex lives until the end of this statement, long enough for the
        // call to read it through the pointer.
        ComputeDServerAnswer(answer, c.keyText, Hex(c.challenge).data());
        EXPECT_EQ(Bytes(answer, answer + 16), Hex(c.answer)) << c.keyText;
    }
    // A short key text is padded with digit 0: "9001" and "9001" followed by zeros give one key.
    uint8_t a[16];
    uint8_t b[16];
    const Bytes challenge = Hex("000102030405060708090a0b0c0d0e0f");
    ComputeDServerAnswer(a, "9001", challenge.data());
    ComputeDServerAnswer(b, "90010000000000000000000000000000", challenge.data());
    EXPECT_EQ(Bytes(a, a + 16), Bytes(b, b + 16));
}

// Directory messages have an 8-byte header: the second byte is the command (65 is 0x41) and the
// sixth shows the body length (20 is 0x14). The length is passed to BuildDServerHeader by the
// caller and has to match the body sent after it. Unlike the media login, the name keeps its
// capital letter.
TEST(Login, DirectoryLoginMessages) {
    uint8_t name[20];
    EXPECT_TRUE(BuildDServerLoginName(name, "Admin"));
    DServerHeader header;
    BuildDServerHeader(header, 65, 20);
    FakeConnection conn;
    SendDServerLogin(&conn, header, name);
    EXPECT_EQ(conn.Last(), Concat({Hex("5A 41 01 60 00 14 00 00"), Text("Admin"), Bytes(15, 0)}));
    // Twenty characters fill the field with no terminator, so whoever reads it has to go by the
    // width. The 21st is refused.
    EXPECT_TRUE(BuildDServerLoginName(name, std::string(20, 'u')));
    EXPECT_FALSE(BuildDServerLoginName(name, std::string(21, 'u')));

    const Bytes answer = Hex("7181bfd2167a3ec0a0d37edba00ea871");
    BuildDServerHeader(header, 16, 16);
    SendDServerAnswer(&conn, header, answer.data());
    EXPECT_EQ(conn.Last(), Concat({Hex("5A 10 01 60 00 10 00 00"), answer}));
}

TEST(Login, ChallengeAndResultReaders) {
    const Bytes sixteen(16, 0x42);
    uint8_t challenge[16];
    EXPECT_TRUE(ReadLoginChallenge(sixteen.data(), 16, challenge));
    EXPECT_EQ(challenge[15], 0x42);
    EXPECT_FALSE(ReadLoginChallenge(sixteen.data(), 15, challenge));
    // A null pointer is refused even when the length claims enough bytes.
    EXPECT_FALSE(ReadLoginChallenge(nullptr, 16, challenge));
    EXPECT_TRUE(ReadDServerChallenge(sixteen.data(), 20 - 4, challenge));
    EXPECT_FALSE(ReadDServerChallenge(sixteen.data(), 3, challenge));

    const Bytes result = Hex("00000007 00000003");
    MSLoginResult read;
    ASSERT_TRUE(ReadLoginResult(result.data(), 8, read));
    EXPECT_EQ(read.session, 7u);
    EXPECT_EQ(read.userType, 3u);
    // The same object still holds user type 3 from the read before, so the 0 expected here proves
    // that a four-byte body clears the field rather than leaving an old value in it.
    ASSERT_TRUE(ReadLoginResult(result.data(), 4, read));
    EXPECT_EQ(read.userType, 0u);
    EXPECT_FALSE(ReadLoginResult(result.data(), 3, read));
}

// The full result body grows in sections that end at 20, 43, 83 and 91 bytes. A section counts
// only when it is complete: 42 bytes give the base alone, and 90 give all but the tail.
TEST(Login, DirectoryResultForms) {
    BodyBuilder full;
    full.U32(0).U32(77).U32(0x0A000001).U16(5000).U16(0x8001).U32(9);  // 20
    full.U8(4).U8(1).U32(1234).Text("0123456789abcdef", 17);           // 43
    full.Text("server text", 40);                                      // 83
    full.U32(11).U32(12);                                              // 91
    // A body of four bytes holds just a result code. A 0 there is turned into 13, because a
    // success has to bring at least the 20-byte base; other codes such as 2 pass unchanged.
    // Lengths from 5 to 19 fit neither form, and both 5 and 19 are refused.
    struct Case {
        Bytes body;
        bool ok;
        uint32_t result;
        bool base, verify, text, tail;
    } cases[] = {
        {Hex("00000000"), true, 13, false, false, false, false},
        {Hex("00000002"), true, 2, false, false, false, false},
        {Hex("0000000000"), false, 0, false, false, false, false},
        {Bytes(full.bytes.begin(), full.bytes.begin() + 19), false, 0, false, false, false, false},
        {Bytes(full.bytes.begin(), full.bytes.begin() + 20), true, 0, true, false, false, false},
        {Bytes(full.bytes.begin(), full.bytes.begin() + 42), true, 0, true, false, false, false},
        {Bytes(full.bytes.begin(), full.bytes.begin() + 43), true, 0, true, true, false, false},
        {Bytes(full.bytes.begin(), full.bytes.begin() + 83), true, 0, true, true, true, false},
        {Bytes(full.bytes.begin(), full.bytes.begin() + 90), true, 0, true, true, true, false},
        {full.bytes, true, 0, true, true, true, true},
    };
    for (const Case& c : cases) {
        DServerLoginResult read;
        ASSERT_EQ(ReadDServerLoginResult(c.body.data(), static_cast<int32_t>(c.body.size()), read), c.ok)
            << c.body.size();
        if (!c.ok) {
            continue;
        }
        EXPECT_EQ(read.result, c.result);
        EXPECT_EQ(read.hasBase, c.base);
        EXPECT_EQ(read.hasVerify, c.verify);
        EXPECT_EQ(read.hasServerText, c.text);
        EXPECT_EQ(read.hasTail, c.tail);
        // Field values are compared for the 91-byte body alone, since the shorter ones leave out
        // some of the sections.
        if (c.tail) {
            EXPECT_EQ(read.clientId, 77u);
            EXPECT_EQ(read.observedAddress, 0x0A000001u);
            EXPECT_EQ(read.observedPort, 5000);
            EXPECT_EQ(read.flags, 0x8001);
            EXPECT_EQ(read.verifyRequired, 1);
            EXPECT_EQ(read.verifyValue, 1234u);
            EXPECT_EQ(read.verifyText, "0123456789abcdef");
            EXPECT_EQ(read.serverText, "server text");
            // The last word starts at byte 87, after the 83 bytes of the earlier sections and the
            // word 11.
            EXPECT_EQ(read.word87, 12u);
        }
    }
}

TEST(Login, RegistrationLayout) {
    const uint32_t addresses[] = {0x7F000001, 0xC0A80001};
    DServerRegistration body;
    ASSERT_TRUE(BuildDServerRegistration(body, 6000, 6001, 6002, 2, addresses, 0x0003));
    DServerHeader header;
    // Three ports, the address count and the flags take 2 bytes each and the two addresses 4 each:
    // 10 + 8 = 18. A different number of addresses needs a different length here.
    BuildDServerHeader(header, 3, 18);
    FakeConnection conn;
    SendDServerRegistration(&conn, header, body);
    EXPECT_EQ(conn.Last(), Hex("5A 03 01 60 00 12 00 00 1770 1771 1772 0002 7F000001 C0A80001 0003"));
    // 16,382 addresses would make a body of 10 + 4 * 16,382 = 65,538 bytes, more than a 16-bit
    // length can express. The array has just two entries, so the refusal has to come before the
    // addresses are read.
    EXPECT_FALSE(BuildDServerRegistration(body, 1, 2, 3, 16382, addresses, 0));
}

TEST(Login, HexText) {
    uint8_t lower[16];
    uint8_t upper[16];
    HexTextToBytes("900150983cd24fb0d6963f7d28e17f72", lower);
    HexTextToBytes("900150983CD24FB0D6963F7D28E17F72", upper);
    EXPECT_EQ(Bytes(lower, lower + 16), Hex("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(Bytes(upper, upper + 16), Bytes(lower, lower + 16));
    // A character that is no hex digit counts as 0 instead of being reported, so bad key text goes
    // unnoticed and simply gives another key.
    EXPECT_EQ(HexDigitValue('g'), 0);
}

// The last row uses bytes above 0x7F, which go wrong if they are treated as signed, and reaches
// the final character of the alphabet: its first two groups of six bits are both 63, written as
// slashes.
TEST(Base64, EncodeAndDecode) {
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\x80", "//6A"},
    };
    for (const Case& c : cases) {
        char text[16];
        const uint8_t* input = reinterpret_cast<const uint8_t*>(c.bytes.data());
        if (!c.bytes.empty()) {
            // With a null output the encoder just returns the length, without the terminator, so a
            // caller can size its buffer first and add one byte.
            EXPECT_EQ(Base64Encode(nullptr, input, static_cast<int>(c.bytes.size())),
                      static_cast<int>(c.text.size()));
            EXPECT_EQ(Base64Encode(text, input, static_cast<int>(c.bytes.size())),
                      static_cast<int>(c.text.size()));
            EXPECT_STREQ(text, c.text.c_str());
        }
        uint8_t decoded[16];
        const int n = Base64Decode(decoded, sizeof decoded, c.text.c_str(), 0);
        ASSERT_EQ(n, static_cast<int>(c.bytes.size())) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), n), c.bytes);
        // The decoder puts a zero behind the data, which is why its output needs one byte more
        // than the decoded length.
        EXPECT_EQ(decoded[n], 0);
    }
}

// The output size has to include that closing zero: "Zm9v" decodes to 3 bytes and fits in 4 but
// not in 3. Missing padding is accepted, as "Zm8" shows, but a lone character holds just 6 bits
// and cannot make a byte. Spaces, and text after an equals sign, are refused.
TEST(Base64, DecodeRejectsBadTextAndSmallOutput) {
    struct Case {
        const char* text;
        size_t outputSize;
        int result;
    } cases[] = {
        {"Zm9v", 4, 3}, {"Zm9v", 3, -1}, {"Zm9=v", 8, -1}, {"Zm9*", 8, -1},    {"Zm 9v", 8, -1},
        {"Z", 8, -1},   {"Z===", 8, -1}, {"Zm8", 8, 2},    {"Zm9vYmFy", 7, 6},
    };
    for (const Case& c : cases) {
        uint8_t out[8];
        // The filler shows that a refused text leaves the output alone. In "Zm9=v" the error comes
        // after usable characters, so the whole text has to be checked before the first byte is
        // stored.
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(Base64Decode(out, c.outputSize, c.text, 0), c.result) << c.text;
        if (c.result < 0) {
            EXPECT_EQ(out[0], 0xEE) << c.text;
        }
    }
    // Null output asks for the length alone, and the text is still checked, as the next line
    // shows.
    EXPECT_EQ(Base64Decode(nullptr, 0, "Zm9vYg==", 0), 4);
    EXPECT_EQ(Base64Decode(nullptr, 0, "Zm9*", 0), -1);
}

}  // namespace
