/*
 * Converts between bytes and Base64 text. The buffer functions run through the leading groups in a
 * loop and finish the last group separately, which is where padding is handled. With a null output
 * they take the same path and only count, so the text functions call them twice: once to size a
 * buffer, once to fill it. A caller's own buffer needs one element more than the returned count,
 * for the closing NUL.
 */
#include "app/util/Base64.h"

#include <cstring>
#include <vector>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kPad = '=';

// Splits 24 bits into four 6-bit indices: the bytes 77, 97, 110 give 19, 22, 5, 46, which is
// "TWFu". It reads three bytes regardless, so a shorter tail must be padded with zeros first.
void EncodeGroup(char* out, const unsigned char* in) {
    out[0] = kAlphabet[in[0] >> 2];
    out[1] = kAlphabet[((in[0] & 3) << 4) | (in[1] >> 4)];
    out[2] = kAlphabet[((in[1] & 15) << 2) | (in[2] >> 6)];
    out[3] = kAlphabet[in[2] & 63];
}

// The three bytes of a group of four character values; -1 values set every bit they reach, as
// the shifts are arithmetic.
void DecodeGroup(const int s[4], unsigned char b[3]) {
    // Multiplying instead of shifting left keeps a -1 value well defined in older C++ standards;
    // the mask then drops the bits above the byte.
    b[0] = static_cast<unsigned char>(((s[0] * 4) | (s[1] >> 4)) & 0xFF);
    b[1] = static_cast<unsigned char>(((s[1] * 16) | (s[2] >> 2)) & 0xFF);
    b[2] = static_cast<unsigned char>(((s[2] * 64) | s[3]) & 0xFF);
}

}  // namespace

int Base64CharValue(char c) {
    // As a signed value, a byte from 0x80 up is negative, fails every range test and ends as -1.
    const signed char v = static_cast<signed char>(c);
    if (v >= 'A' && v <= 'Z') {
        return v - 'A';
    }
    if (v >= 'a' && v <= 'z') {
        return v - 'a' + 26;
    }
    if (v >= '0' && v <= '9') {
        return v - '0' + 52;
    }
    if (v == '+') {
        return 62;
    }
    if (v == '/') {
        return 63;
    }
    return -1;
}

size_t Base64EncodeBuffer(char* output, const unsigned char* input, size_t length) {
    if (length == 0) {
        length = std::strlen(reinterpret_cast<const char*>(input));
    }
    // Holds back the last one to three bytes even when the length is a multiple of three: 6 bytes
    // give one loop group and a rest of 3, 7 bytes give two and a rest of 1.
    const size_t groups = length >= 4 ? (length - 1) / 3 : 0;
    size_t written = 0;
    for (size_t g = 0; g < groups; ++g) {
        if (output) {
            EncodeGroup(output + written, input + 3 * g);
        }
        written += 4;
    }
    const size_t rest = length - 3 * groups;
    if (rest > 0) {
        unsigned char last[3] = {0, 0, 0};
        std::memcpy(last, input + 3 * groups, rest);
        if (output) {
            char* out = output + written;
            EncodeGroup(out, last);
            if (rest < 2) {
                out[2] = kPad;
            }
            if (rest < 3) {
                out[3] = kPad;
            }
        }
        written += 4;
    }
    if (output) {
        output[written] = '\0';
    }
    return written;
}

size_t Base64DecodeBuffer(unsigned char* output, const char* input, size_t length) {
    if (length == 0) {
        length = std::strlen(input);
    }
    // Likewise keeps the last one to four characters out of the loop, so 8 characters give one
    // loop group and a rest of 4.
    const size_t groups = length >= 5 ? (length - 1) / 4 : 0;
    size_t written = 0;
    for (size_t g = 0; g < groups; ++g) {
        const char* in = input + 4 * g;
        const int s[4] = {Base64CharValue(in[0]), Base64CharValue(in[1]), Base64CharValue(in[2]),
                          Base64CharValue(in[3])};
        unsigned char b[3];
        DecodeGroup(s, b);
        if (output) {
            std::memcpy(output + written, b, 3);
        }
        written += 3;
    }
    const size_t rest = length - 4 * groups;
    if (rest > 0) {
        // Positions beyond the input stay NUL, which decodes as -1 but does not count as padding
        // below.
        char c[4] = {'\0', '\0', '\0', '\0'};
        std::memcpy(c, input + 4 * groups, rest);
        const int s[4] = {Base64CharValue(c[0]), Base64CharValue(c[1]), Base64CharValue(c[2]),
                          Base64CharValue(c[3])};
        unsigned char b[3];
        DecodeGroup(s, b);
        unsigned char kept[3] = {b[0], 0, 0};
        size_t count = 1;
        // A byte is kept only if neither character that feeds it is '='. "QQ==" therefore yields
        // the single byte 65, and "QUI=" yields 65 and 66.
        if (c[1] != kPad && c[2] != kPad) {
            kept[count++] = b[1];
        }
        if (c[2] != kPad && c[3] != kPad) {
            kept[count++] = b[2];
        }
        if (output) {
            std::memcpy(output + written, kept, count);
        }
        written += count;
    }
    if (output) {
        output[written] = '\0';
    }
    return written;
}

std::string Base64EncodeText(const std::string& bytes) {
    if (bytes.empty()) {
        return {};
    }
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t count = Base64EncodeBuffer(nullptr, in, bytes.size());
    std::vector<char> buffer(count + 1);
    Base64EncodeBuffer(buffer.data(), in, bytes.size());
    return std::string(buffer.data(), count);
}

std::string Base64DecodeText(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const size_t count = Base64DecodeBuffer(nullptr, text.data(), text.size());
    if (count == 0) {
        return {};
    }
    std::vector<unsigned char> buffer(count + 1);
    Base64DecodeBuffer(buffer.data(), text.data(), text.size());
    return std::string(reinterpret_cast<const char*>(buffer.data()), count);
}
