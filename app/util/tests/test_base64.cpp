/*
 * Checks the Base64 functions in both directions: known pairs, round trips, malformed input and
 * the value of single characters.
 */
#include <gtest/gtest.h>

#include "app/util/Base64.h"

TEST(Base64, EncodesAsRfc4648) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff", 2), "AP8="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64EncodeText(c.in), c.out);
        EXPECT_EQ(Base64DecodeText(c.out), c.in) << c.out;
        // With a null output the encoder only reports the size, which must equal the encoded
        // length without a terminator.
        EXPECT_EQ(
            Base64EncodeBuffer(nullptr, reinterpret_cast<const unsigned char*>(c.in.data()), c.in.size()),
            c.out.size());
    }
}

TEST(Base64, RoundTripsEveryLengthWithNulBytes) {
    std::string bytes;
    for (int length = 0; length < 70; ++length) {
        EXPECT_EQ(Base64DecodeText(Base64EncodeText(bytes)), bytes) << length;
        // Varies the bytes, starting with a NUL: length 0 adds 0, length 1 adds 37 and length 7
        // adds 259 % 256 = 3.
        bytes.push_back(static_cast<char>((length * 37) % 256));
    }
}

// Input without proper padding still decodes: a short last group yields three bytes, with 0xff
// where characters are missing or foreign. Only '=' shortens the result.
TEST(Base64, DecodesWithoutRejecting) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"QQ", std::string("A\xff\xff", 3)},
        {"QUJD\n", std::string("ABC\xff\xff\xff", 6)},
        {"Q", std::string("\xff\xff\xff", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64DecodeText(c.in), c.out) << c.in;
    }
}

TEST(Base64, CharValuesAndEmptyBuffer) {
    EXPECT_EQ(Base64CharValue('A'), 0);
    EXPECT_EQ(Base64CharValue('z'), 51);
    EXPECT_EQ(Base64CharValue('9'), 61);
    EXPECT_EQ(Base64CharValue('+'), 62);
    EXPECT_EQ(Base64CharValue('/'), 63);
    for (char c : {'=', '\0', ' ', '\n', '\x80'}) {
        EXPECT_EQ(Base64CharValue(c), -1);
    }
    // Filled with ones so that the zero expected below can only come from the decoder, which ends
    // even an empty result with a NUL.
    unsigned char out[4] = {1, 1, 1, 1};
    EXPECT_EQ(Base64DecodeBuffer(out, "", 0), 0u);
    EXPECT_EQ(out[0], 0);
}
