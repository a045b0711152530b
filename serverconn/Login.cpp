/*
 * Carries out the client's side of two logins and supplies the text codecs they need. For a media
 * server the client sends its name, reads a 16-byte challenge, answers with an MD5 digest over
 * name, password and challenge, and reads the result. For a directory server the answer is the
 * challenge enciphered with triple DES, and a registration message can then report the client's
 * ports and addresses. The Send functions announce a total size to SendMessage and let the
 * matching Write function fill it, so a change to a message's fields must change both.
 */
#include "serverconn/Login.h"

#include <mbedtls/des.h>
#include <mbedtls/md5.h>
#include <mbedtls/platform_util.h>

#include <cstring>

#include "serverconn/NetSend.h"
#include "serverconn/TextCodec.h"

namespace ServerConn {
namespace {

// A character's position is its 6-bit value. Base64Value is the inverse of this table, so the two
// must change together.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Body bytes besides the addresses: three ports, the count and the closing flags, 2 bytes each.
constexpr int32_t kDServerRegistrationFixed = 10;

const uint8_t* AsBytes(std::string_view text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Throws on failure, so it is run inside RunReader. A negative length becomes 0 first, as the cast
// would otherwise turn it into a huge number that passes the check. Bytes after the first 16 are
// ignored.
void ReadChallenge(const uint8_t* data, int32_t length, uint8_t challenge[16]) {
    if (data == nullptr) {
        throw datanull_exception();
    }
    RequireLength(static_cast<uint64_t>(length < 0 ? 0 : length), 16);
    CGetBuffer in(data, length);
    in.GetBytes(challenge, 16);
}

}  // namespace

// The library call is used because a compiler may drop a plain memset on memory that is not read
// again.
void WipeSecret(void* data, size_t size) {
    mbedtls_platform_zeroize(data, size);
}

// Overwriting comes before clear, which resets the length but need not erase the characters.
void WipeSecret(std::string& text) {
    mbedtls_platform_zeroize(text.data(), text.size());
    text.clear();
}

CMD5Digest::CMD5Digest(std::string_view data) {
    mbedtls_md5_context context;
    mbedtls_md5_init(&context);
    mbedtls_md5_starts_ret(&context);
    mbedtls_md5_update_ret(&context, AsBytes(data), data.size());
    mbedtls_md5_finish_ret(&context, m_digest.data());
    mbedtls_md5_free(&context);
    static constexpr char kHex[] = "0123456789abcdef";
    // Room for all 32 digits up front keeps the string from being moved while it grows, which
    // would leave partial copies the destructor cannot wipe.
    m_hex.reserve(32);
    for (uint8_t b : m_digest) {
        m_hex.push_back(kHex[b >> 4]);
        m_hex.push_back(kHex[b & 15]);
    }
}

CMD5Digest::~CMD5Digest() {
    WipeSecret(m_digest.data(), m_digest.size());
    WipeSecret(m_hex);
}

// A name that is too long is cut, the body is still filled, and false reports the cut. The name is
// lower-cased just as in ComputeLoginDigest, so the name sent and the name hashed agree. Resetting
// the body first clears what an earlier, longer name left.
bool BuildLoginRequest(MSLoginRequest& body, std::string_view userName, uint32_t role, uint32_t handle,
                       uint32_t session, uint8_t mode, uint8_t reserved) {
    const bool fits = userName.size() <= kLoginNameWidth;
    const std::string name = ToLower(std::string(userName.substr(0, kLoginNameWidth)));
    body = MSLoginRequest{};
    std::memcpy(body.userName.data(), name.data(), name.size());
    body.role = role;
    body.handle = handle;
    body.session = session;
    body.mode = mode;
    body.reserved = reserved;
    return fits;
}

CPutBuffer& WriteLoginRequest(CPutBuffer& buffer, const MSCommandHeader& header, const MSLoginRequest& body) {
    return WriteMSCommandHeader(buffer, header)
        .PutBytes(body.userName.data(), body.userName.size())
        .PutU32(body.role)
        .PutU32(body.handle)
        .PutU32(body.session)
        .PutU8(body.mode)
        .PutU8(body.reserved);
}

int SendLoginRequest(INetConnection* connection, const MSCommandHeader& header, const MSLoginRequest& body) {
    return SendMessage(connection, kLoginRequestSize,
                       [&](CPutBuffer& out) { WriteLoginRequest(out, header, body); });
}

bool ReadLoginChallenge(const uint8_t* data, int32_t length, uint8_t challenge[16]) {
    return RunReader([&] { ReadChallenge(data, length, challenge); });
}

// Digest of lower-case name, password and challenge, joined in that order without separators or
// padding; the password keeps its case. Overlong input is cut to the field widths and still
// hashed, with false as the only sign, so check the result before sending.
bool ComputeLoginDigest(uint8_t digest[16], std::string_view userName, std::string_view password,
                        const uint8_t challenge[16]) {
    const bool fits = userName.size() <= kLoginNameWidth && password.size() <= kLoginPasswordWidth;
    const std::string name = ToLower(std::string(userName.substr(0, kLoginNameWidth)));
    const std::string_view secret = password.substr(0, kLoginPasswordWidth);
    // Fed piece by piece so that the password is never copied into a buffer of ours.
    mbedtls_md5_context context;
    mbedtls_md5_init(&context);
    mbedtls_md5_starts_ret(&context);
    mbedtls_md5_update_ret(&context, AsBytes(name), name.size());
    mbedtls_md5_update_ret(&context, AsBytes(secret), secret.size());
    mbedtls_md5_update_ret(&context, challenge, 16);
    mbedtls_md5_finish_ret(&context, digest);
    mbedtls_md5_free(&context);
    return fits;
}

CPutBuffer& WriteLoginDigest(CPutBuffer& buffer, const MSCommandHeader& header, const uint8_t digest[16]) {
    return WriteMSCommandHeader(buffer, header).PutBytes(digest, 16);
}

int SendLoginDigest(INetConnection* connection, const MSCommandHeader& header, const uint8_t digest[16]) {
    return SendMessage(connection, kMSCommandHeaderSize + 16,
                       [&](CPutBuffer& out) { WriteLoginDigest(out, header, digest); });
}

bool ReadLoginResult(const uint8_t* data, int32_t length, MSLoginResult& result) {
    return RunReader([&] {
        if (data == nullptr) {
            throw datanull_exception();
        }
        RequireLength(static_cast<uint64_t>(length < 0 ? 0 : length), 4);
        CGetBuffer in(data, length);
        MSLoginResult read;
        read.session = in.GetU32();
        // The user type is optional: a body of 4 to 7 bytes succeeds and leaves userType at its
        // default.
        if (in.Remaining() >= 4) {
            read.userType = in.GetU32();
        }
        result = read;
    });
}

// Unlisted codes, 17 for example, fall into class 1, so an unknown code never yields the
// administrator class.
int32_t UserClassOf(uint32_t userTypeCode) {
    switch (userTypeCode) {
        case 0:
            return 0;
        case 16:
            return kUserClassAdministrator;
        case 18:
            return 4;
        case 19:
            return 3;
        default:
            return 1;
    }
}

// Zero-fills the name to its fixed width. Unlike the media server login, the case is kept; a name
// that is too long is cut and reported with false.
bool BuildDServerLoginName(uint8_t name[kDServerNameWidth], std::string_view userName) {
    const std::string_view cut = userName.substr(0, kDServerNameWidth);
    std::memset(name, 0, kDServerNameWidth);
    std::memcpy(name, cut.data(), cut.size());
    return userName.size() <= kDServerNameWidth;
}

CPutBuffer& WriteDServerLogin(CPutBuffer& buffer, const DServerHeader& header,
                              const uint8_t name[kDServerNameWidth]) {
    return WriteDServerHeader(buffer, header).PutBytes(name, kDServerNameWidth);
}

int SendDServerLogin(INetConnection* connection, const DServerHeader& header,
                     const uint8_t name[kDServerNameWidth]) {
    return SendMessage(connection, kDServerHeaderSize + static_cast<int32_t>(kDServerNameWidth),
                       [&](CPutBuffer& out) { WriteDServerLogin(out, header, name); });
}

bool ReadDServerChallenge(const uint8_t* data, int32_t length, uint8_t challenge[16]) {
    return RunReader([&] { ReadChallenge(data, length, challenge); });
}

// Two-key triple DES in ECB mode: the 32 hex digits of keyText give 16 key bytes, and the two
// 8-byte halves of the challenge are enciphered independently. A shorter keyText is not refused,
// since HexTextToBytes fills up with zeros.
void ComputeDServerAnswer(uint8_t answer[16], std::string_view keyText, const uint8_t challenge[16]) {
    uint8_t key[16];
    HexTextToBytes(keyText, key);
    mbedtls_des3_context context;
    mbedtls_des3_init(&context);
    mbedtls_des3_set2key_enc(&context, key);
    uint8_t block[8];
    for (int i = 0; i < 2; ++i) {
        std::memcpy(block, challenge + 8 * i, 8);
        mbedtls_des3_crypt_ecb(&context, block, answer + 8 * i);
    }
    mbedtls_des3_free(&context);
    // mbedtls_des3_free clears the key schedule, but this raw copy of the key needs its own wipe.
    WipeSecret(key, sizeof key);
}

CPutBuffer& WriteDServerAnswer(CPutBuffer& buffer, const DServerHeader& header, const uint8_t answer[16]) {
    return WriteDServerHeader(buffer, header).PutBytes(answer, 16);
}

int SendDServerAnswer(INetConnection* connection, const DServerHeader& header, const uint8_t answer[16]) {
    return SendMessage(connection, kDServerHeaderSize + 16,
                       [&](CPutBuffer& out) { WriteDServerAnswer(out, header, answer); });
}

// Accepts exactly 4 bytes, a bare result code, or at least 20; lengths between are refused.
// Numbers in the field names are body offsets: word16 starts at byte 16, word83 at byte 83.
bool ReadDServerLoginResult(const uint8_t* data, int32_t length, DServerLoginResult& result) {
    return RunReader([&] {
        if (data == nullptr) {
            throw datanull_exception();
        }
        if (length != 4 && length < 20) {
            throw length_exception();
        }
        CGetBuffer in(data, length);
        DServerLoginResult read;
        read.result = in.GetU32();
        if (length == 4) {
            // Success needs the long form: a bare zero is a failed login.
            if (read.result == 0) {
                read.result = 13;
            }
            result = read;
            return;
        }
        read.hasBase = true;
        read.clientId = in.GetU32();
        read.observedAddress = in.GetU32();
        read.observedPort = in.GetU16();
        read.flags = in.GetU16();
        read.word16 = in.GetU32();
        // Each optional block needs all earlier ones in front of it: 20 + 1 + 1 + 4 + 17 = 43
        // bytes here, 43 + 40 = 83 with the server text, 83 + 8 = 91 with the tail. A 60-byte body
        // gives the verify block and its last 17 bytes are ignored.
        if (length > 42) {
            read.hasVerify = true;
            read.byte20 = in.GetU8();
            read.verifyRequired = in.GetU8();
            read.verifyValue = in.GetU32();
            read.verifyText = in.GetText(17);
        }
        if (length > 82) {
            read.hasServerText = true;
            read.serverText = in.GetText(40);
        }
        if (length > 90) {
            read.hasTail = true;
            read.word83 = in.GetU32();
            read.word87 = in.GetU32();
        }
        result = std::move(read);
    });
}

bool BuildDServerRegistration(DServerRegistration& body, uint16_t tcpPort, uint16_t observedPort,
                              uint16_t udpPort, uint16_t count, const uint32_t* addresses,
                              uint16_t clientFlags) {
    // Keeps the body length within 16 bits: 16381 addresses make 65534 bytes and pass, 16382 make
    // 65538 and fail. A null pointer is fine with a count of 0. On false the body is unchanged.
    if (kDServerRegistrationFixed + 4 * int32_t{count} > UINT16_MAX || (count > 0 && addresses == nullptr)) {
        return false;
    }
    body.tcpPort = tcpPort;
    body.observedPort = observedPort;
    body.udpPort = udpPort;
    body.addresses.assign(addresses, addresses + count);
    body.clientFlags = clientFlags;
    return true;
}

// The flags follow a list of variable length, so their place depends on the count: with two
// addresses they start at body byte 16.
CPutBuffer& WriteDServerRegistration(CPutBuffer& buffer, const DServerHeader& header,
                                     const DServerRegistration& body) {
    WriteDServerHeader(buffer, header)
        .PutU16(body.tcpPort)
        .PutU16(body.observedPort)
        .PutU16(body.udpPort)
        .PutU16(static_cast<uint16_t>(body.addresses.size()));
    for (uint32_t address : body.addresses) {
        buffer.PutU32(address);
    }
    return buffer.PutU16(body.clientFlags);
}

int SendDServerRegistration(INetConnection* connection, const DServerHeader& header,
                            const DServerRegistration& body) {
    const int32_t size =
        kDServerHeaderSize + kDServerRegistrationFixed + 4 * static_cast<int32_t>(body.addresses.size());
    return SendMessage(connection, size,
                       [&](CPutBuffer& out) { WriteDServerRegistration(out, header, body); });
}

// A character that is no hex digit counts as 0 and is not reported.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 0;
}

// Missing digits count as 0 and those after the 32nd are ignored: "7F3" gives 0x7F, 0x30 and
// fourteen zero bytes.
void HexTextToBytes(std::string_view text, uint8_t bytes[16]) {
    auto digit = [&](size_t i) { return i < text.size() ? HexDigitValue(text[i]) : 0; };
    for (size_t i = 0; i < 16; ++i) {
        bytes[i] = static_cast<uint8_t>(digit(2 * i) << 4 | digit(2 * i + 1));
    }
}

// A length of 0 means the input ends at its NUL. With a null output only the size is returned; the
// real call needs one more byte for the closing NUL, so 4 input bytes return 8 and fill 9. Null
// input or a negative length gives 0.
int Base64Encode(char* output, const uint8_t* input, int length) {
    if (input == nullptr || length < 0) {
        return 0;
    }
    const size_t size =
        length == 0 ? std::strlen(reinterpret_cast<const char*>(input)) : static_cast<size_t>(length);
    const size_t chars = (size + 2) / 3 * 4;
    if (output == nullptr) {
        return static_cast<int>(chars);
    }
    char* out = output;
    for (size_t i = 0; i < size; i += 3) {
        // A short last group is filled with zero bits and marked with '=': the two bytes "Ma"
        // become "TWE=".
        const size_t n = size - i < 3 ? size - i : 3;
        const uint32_t group = uint32_t{input[i]} << 16 | (n > 1 ? uint32_t{input[i + 1]} << 8 : 0) |
                               (n > 2 ? uint32_t{input[i + 2]} : 0);
        *out++ = kBase64Alphabet[group >> 18 & 63];
        *out++ = kBase64Alphabet[group >> 12 & 63];
        *out++ = n > 1 ? kBase64Alphabet[group >> 6 & 63] : '=';
        *out++ = n > 2 ? kBase64Alphabet[group & 63] : '=';
    }
    *out = '\0';
    return static_cast<int>(chars);
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// Returns the byte count, or -1 for invalid input or too little room. A length of 0 means the text
// ends at its NUL, and a null output asks for the size only. Everything is checked before the
// first write, so -1 leaves the output untouched.
int Base64Decode(uint8_t* output, size_t outputSize, const char* input, int length) {
    if (input == nullptr || length < 0) {
        return -1;
    }
    size_t size = length == 0 ? std::strlen(input) : static_cast<size_t>(length);
    // Up to two '=' close the text; anything else outside the alphabet makes it invalid.
    size_t padding = 0;
    while (size > 0 && input[size - 1] == '=' && padding < 2) {
        --size;
        ++padding;
    }
    // Padding may be left out, but if present it must complete a group of four: "TWE" and "TWE="
    // pass, "TWE==" does not.
    if (padding > 0 && (size + padding) % 4 != 0) {
        return -1;
    }
    // A single leftover character carries 6 bits, too few for a byte.
    if (size % 4 == 1) {
        return -1;
    }
    for (size_t i = 0; i < size; ++i) {
        if (Base64Value(input[i]) < 0) {
            return -1;
        }
    }
    // Leftover characters give one byte fewer than their number: 7 characters make 3 + 2 = 5
    // bytes.
    const size_t bytes = size / 4 * 3 + (size % 4 == 0 ? 0 : size % 4 - 1);
    if (output == nullptr) {
        return static_cast<int>(bytes);
    }
    // The extra byte is for the closing NUL, which the returned count leaves out.
    if (outputSize < bytes + 1) {
        return -1;
    }
    uint8_t* out = output;
    for (size_t i = 0; i < size; i += 4) {
        const size_t n = size - i < 4 ? size - i : 4;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            // Absent characters enter as zero bits, so the bytes sit in the same place in a short
            // group as in a full one.
            group = group << 6 | (k < n ? static_cast<uint32_t>(Base64Value(input[i + k])) : 0);
        }
        *out++ = static_cast<uint8_t>(group >> 16);
        if (n > 2) {
            *out++ = static_cast<uint8_t>(group >> 8);
        }
        if (n > 3) {
            *out++ = static_cast<uint8_t>(group);
        }
    }
    *out = 0;
    return static_cast<int>(bytes);
}

}  // namespace ServerConn
