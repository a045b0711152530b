#pragma once
// Login messages of both server families, the media-server MD5 digest, the directory-server
// triple-DES answer, and the hex and Base64 helpers that go with them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "serverconn/MsgHeaders.h"

class INetConnection;

namespace ServerConn {

constexpr size_t kLoginNameWidth = 32;
constexpr size_t kLoginPasswordWidth = 32;
constexpr size_t kDServerNameWidth = 20;
constexpr int32_t kLoginRequestSize = 62;

// Body of media-server command 1.
struct MSLoginRequest {
    std::array<uint8_t, kLoginNameWidth> userName{};
    uint32_t role = 1;  // 1 command connection, 2 media connection joining a login
    uint32_t handle = 0;
    uint32_t session = 0;
    uint8_t mode = 0;
    uint8_t reserved = 0;
};

// Body of media-server reply 4.
struct MSLoginResult {
    uint32_t session = 0;
    uint32_t userType = 0;  // 0 when the server sent only the session word
};

// Body of directory-server reply 2, in its short or its long form.
struct DServerLoginResult {
    uint32_t result = 0;
    bool hasBase = false;  // the 20-byte form
    uint32_t clientId = 0;
    uint32_t observedAddress = 0;
    uint16_t observedPort = 0;
    uint16_t flags = 0;
    uint32_t word16 = 0;
    bool hasVerify = false;  // body longer than 42 bytes
    uint8_t byte20 = 0;
    uint8_t verifyRequired = 0;
    uint32_t verifyValue = 0;
    std::string verifyText;      // at most 17 bytes, cut at the first zero
    bool hasServerText = false;  // body longer than 82 bytes
    std::string serverText;      // at most 40 bytes, cut at the first zero
    bool hasTail = false;        // body longer than 90 bytes
    uint32_t word83 = 0;
    uint32_t word87 = 0;
};

// Body of directory-server command 3.
struct DServerRegistration {
    uint16_t tcpPort = 0;
    uint16_t observedPort = 0;
    uint16_t udpPort = 0;
    std::vector<uint32_t> addresses;
    uint16_t clientFlags = 0;
};

// MD5 of some bytes with its lower-case hexadecimal text. Wiped when it goes away, because the
// digest of a password is the directory server's key.
class CMD5Digest {
public:
    CMD5Digest() = default;
    explicit CMD5Digest(std::string_view data);
    CMD5Digest(const CMD5Digest&) = delete;
    CMD5Digest& operator=(const CMD5Digest&) = delete;
    ~CMD5Digest();

    const std::array<uint8_t, 16>& Bytes() const { return m_digest; }
    const std::string& Hex() const { return m_hex; }

private:
    std::array<uint8_t, 16> m_digest{};
    std::string m_hex;
};

// Overwrites memory that held a password, a digest or a key, in a way the compiler keeps.
void WipeSecret(void* data, size_t size);
void WipeSecret(std::string& text);

// Media-server login.
bool BuildLoginRequest(MSLoginRequest& body, std::string_view userName, uint32_t role, uint32_t handle,
                       uint32_t session, uint8_t mode, uint8_t reserved = 0);
CPutBuffer& WriteLoginRequest(CPutBuffer& buffer, const MSCommandHeader& header, const MSLoginRequest& body);
int SendLoginRequest(INetConnection* connection, const MSCommandHeader& header, const MSLoginRequest& body);
bool ReadLoginChallenge(const uint8_t* data, int32_t length, uint8_t challenge[16]);
bool ComputeLoginDigest(uint8_t digest[16], std::string_view userName, std::string_view password,
                        const uint8_t challenge[16]);
CPutBuffer& WriteLoginDigest(CPutBuffer& buffer, const MSCommandHeader& header, const uint8_t digest[16]);
int SendLoginDigest(INetConnection* connection, const MSCommandHeader& header, const uint8_t digest[16]);
bool ReadLoginResult(const uint8_t* data, int32_t length, MSLoginResult& result);

// The user class of a login, from the user type code of its reply 4. Every reader of that reply
// maps through here, on a directly dialled connection and on one found through a directory
// server alike, so a class means the same on both paths.
constexpr int32_t kUserClassAdministrator = 2;
int32_t UserClassOf(uint32_t userTypeCode);

// Directory-server login.
bool BuildDServerLoginName(uint8_t name[kDServerNameWidth], std::string_view userName);
CPutBuffer& WriteDServerLogin(CPutBuffer& buffer, const DServerHeader& header,
                              const uint8_t name[kDServerNameWidth]);
int SendDServerLogin(INetConnection* connection, const DServerHeader& header,
                     const uint8_t name[kDServerNameWidth]);
bool ReadDServerChallenge(const uint8_t* data, int32_t length, uint8_t challenge[16]);
// keyText: the lower-case hex MD5 of the whole password (CMD5Digest::Hex).
void ComputeDServerAnswer(uint8_t answer[16], std::string_view keyText, const uint8_t challenge[16]);
CPutBuffer& WriteDServerAnswer(CPutBuffer& buffer, const DServerHeader& header, const uint8_t answer[16]);
int SendDServerAnswer(INetConnection* connection, const DServerHeader& header, const uint8_t answer[16]);
bool ReadDServerLoginResult(const uint8_t* data, int32_t length, DServerLoginResult& result);
// False when the addresses would not fit the 16-bit body length.
bool BuildDServerRegistration(DServerRegistration& body, uint16_t tcpPort, uint16_t observedPort,
                              uint16_t udpPort, uint16_t count, const uint32_t* addresses,
                              uint16_t clientFlags);
CPutBuffer& WriteDServerRegistration(CPutBuffer& buffer, const DServerHeader& header,
                                     const DServerRegistration& body);
int SendDServerRegistration(INetConnection* connection, const DServerHeader& header,
                            const DServerRegistration& body);

// Hex and Base64 helpers.
int HexDigitValue(char c);
// The first 32 characters of text, two per byte; missing characters count as digit 0.
void HexTextToBytes(std::string_view text, uint8_t bytes[16]);
// Standard Base64 with '=' padding and a terminating zero. With no output only counts.
// A length of 0 means the input's text length.
int Base64Encode(char* output, const uint8_t* input, int length);
int Base64Value(char c);
// Standard Base64 decoding into at most outputSize bytes (terminating zero included). Returns the
// number of bytes, or -1 when the text holds a character outside the alphabet, misplaced padding
// or a dangling character, or when the output is too small; nothing is written then.
// With no output only counts (still -1 for a bad text).
int Base64Decode(uint8_t* output, size_t outputSize, const char* input, int length);

}  // namespace ServerConn
