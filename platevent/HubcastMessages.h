#pragma once
// The platform-event messages: a 28-byte big-endian header beginning 0xCE and a fixed body per
// command, each sent as one reliable message of a media connection. Text fields are fixed-size:
// written truncated and zero-filled (a full field has no terminator), read up to the first zero.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class INetConnection;

namespace hubcast {

constexpr uint8_t kMagic = 0xCE;
constexpr int kHeaderSize = 28;
constexpr int kBodyBufferSize = 1280;
constexpr int kMessageBufferSize = 1680;
constexpr uint16_t kProtocolVersion = 2;
constexpr uint16_t kChallengeMode = 1;

// Status codes of the replies.
enum PE_Status : uint16_t {
    PE_Status_Ok = 0,
    PE_Status_ShortBody = 1,
    PE_Status_WrongVersion = 2,
    PE_Status_WrongMark = 3,
    PE_Status_WrongClientId = 4,
    PE_Status_WrongDigest = 5,
};

using Bytes16 = std::array<uint8_t, 16>;
using SharedMarkBytes = std::array<uint8_t, 20>;

struct PE_Command_Header {
    uint8_t Magic = kMagic;
    uint16_t Command = 0;
    uint8_t Reserved1 = 0;
    uint16_t Reserved2 = 1;
    uint16_t Reserved3 = 0;
    uint32_t Sequence = 0;
    uint32_t ReplyTo = 0;
    uint32_t Tag = 0;
    uint32_t Reserved4 = 0;
    uint8_t Reserved5 = 1;
    uint16_t Status = 0;
    uint8_t Reserved6 = 0;
    const uint8_t* Body = nullptr;
    uint32_t BodyLength = 0;
};

struct PE_Command_Authenticate_Request {
    static constexpr uint16_t kCommand = 1;
    static constexpr int kBodySize = 88;
    SharedMarkBytes SharedMark{};
    std::string Name;  // 64-byte field
    uint16_t Version = 0;
};

struct PE_Command_Challenge_Request {
    static constexpr uint16_t kCommand = 2;
    static constexpr int kBodySize = 24;
    uint32_t ClientId = 0;
    uint16_t Mode = 0;
    Bytes16 Challenge{};
};

struct PE_Command_Challenge_Result {
    static constexpr uint16_t kCommand = 3;
    static constexpr int kBodySize = 20;
    uint32_t ClientId = 0;
    Bytes16 Digest{};
};

struct PE_Command_Authenticate_Result {
    static constexpr uint16_t kCommand = 4;
    static constexpr int kBodySize = 4;
    uint32_t ClientId = 0;
};

struct PE_Command_Wrongcommand_Report {
    static constexpr uint16_t kCommand = 5;
    static constexpr int kBodySize = 2;
    uint16_t Command = 0;
};

struct PE_Command_Event_Request {
    static constexpr uint16_t kCommand = 17;
    static constexpr int kBodySize = 100;
    uint32_t EventCode = 0;
    std::string Serial;  // 32-byte field
    std::string Text;    // 64-byte field
};

struct PE_Command_Addserial_Request {
    static constexpr uint16_t kCommand = 33;
    static constexpr int kBodySize = 96;
    std::string Serial;  // 32-byte field
    std::string Text;    // 64-byte field
};

struct PE_Command_Delserial_Request {
    static constexpr uint16_t kCommand = 35;
    static constexpr int kBodySize = 32;
    std::string Serial;  // 32-byte field
};

// The three results share one body: a Result word that is always 0.
template <uint16_t Code>
struct PE_Command_Result {
    static constexpr uint16_t kCommand = Code;
    static constexpr int kBodySize = 4;
    uint32_t Result = 0;
};
using PE_Command_Event_Result = PE_Command_Result<18>;
using PE_Command_Addserial_Result = PE_Command_Result<34>;
using PE_Command_Delserial_Result = PE_Command_Result<36>;

// An owned block whose size is rounded up to a multiple of 4; 0 asks for 1024.
class HubcastBuffer {
public:
    explicit HubcastBuffer(int size);
    uint8_t* Data() { return m_Data.data(); }
    int Capacity() const { return int(m_Data.size()); }

private:
    std::vector<uint8_t> m_Data;
};

// Cursors over a caller's block. Stepping past the end sets the failure flag and moves no further,
// so nothing is ever touched out of bounds.
class CPutBuffer {
public:
    CPutBuffer(uint8_t* data, int length) : m_Data(data), m_Length(data ? length : 0) {}
    void PutBytes(const void* p, int n);
    void PutU8(uint8_t v) { PutBytes(&v, 1); }
    void PutU16(uint16_t v);
    void PutU32(uint32_t v);
    void PutText(const std::string& text, int fieldSize);
    bool Failed() const { return m_Failed; }
    int Position() const { return m_Pos; }

private:
    uint8_t* m_Data;
    int m_Length;
    int m_Pos = 0;
    bool m_Failed = false;
};

class CGetBuffer {
public:
    CGetBuffer(const uint8_t* data, int length) : m_Data(data), m_Length(data ? length : 0) {}
    void GetBytes(void* p, int n);
    uint8_t GetU8();
    uint16_t GetU16();
    uint32_t GetU32();
    std::string GetText(int fieldSize);
    bool Failed() const { return m_Failed; }

private:
    const uint8_t* m_Data;
    int m_Length;
    int m_Pos = 0;
    bool m_Failed = false;
};

// Header reader: false for no data, fewer than 28 bytes or a wrong magic byte.
bool ReadHeader(const uint8_t* data, int length, PE_Command_Header& header);
// Header writer: the message length, or -1 for no buffer, a body length without a body or a
// capacity too small for header and body.
int WriteHeader(uint8_t* buffer, int capacity, const PE_Command_Header& header);

// Per message: clear (the authentication request also takes the shared mark), body writer (the
// body size, or -1 for no buffer or too little room) and body reader (false when the body is
// missing or shorter than the message's size).
void Clear(PE_Command_Authenticate_Request& r);
int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Authenticate_Request& r);
bool ReadBody(const PE_Command_Header& h, PE_Command_Authenticate_Request& r);

void Clear(PE_Command_Challenge_Request& r);
int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Challenge_Request& r);
bool ReadBody(const PE_Command_Header& h, PE_Command_Challenge_Request& r);

void Clear(PE_Command_Challenge_Result& r);
int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Challenge_Result& r);
bool ReadBody(const PE_Command_Header& h, PE_Command_Challenge_Result& r);

void Clear(PE_Command_Authenticate_Result& r);
int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Authenticate_Result& r);
bool ReadBody(const PE_Command_Header& h, PE_Command_Authenticate_Result& r);

void Clear(PE_Command_Wrongcommand_Report& r);
int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Wrongcommand_Report& r);
bool ReadBody(const PE_Command_Header& h, PE_Command_Wrongcommand_Report& r);

void Clear(PE_Command_Event_Request& r);
int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Event_Request& r);
bool ReadBody(const PE_Command_Header& h, PE_Command_Event_Request& r);

void Clear(PE_Command_Addserial_Request& r);
int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Addserial_Request& r);
bool ReadBody(const PE_Command_Header& h, PE_Command_Addserial_Request& r);

void Clear(PE_Command_Delserial_Request& r);
int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Delserial_Request& r);
bool ReadBody(const PE_Command_Header& h, PE_Command_Delserial_Request& r);

template <uint16_t Code>
void Clear(PE_Command_Result<Code>& r) {
    r.Result = 0;
}
template <uint16_t Code>
int WriteBody(uint8_t* buffer, int capacity, const PE_Command_Result<Code>& r) {
    if (!buffer || capacity < PE_Command_Result<Code>::kBodySize) {
        return -1;
    }
    CPutBuffer put(buffer, capacity);
    put.PutU32(r.Result);
    return put.Failed() ? -1 : put.Position();
}
template <uint16_t Code>
bool ReadBody(const PE_Command_Header& h, PE_Command_Result<Code>& r) {
    if (!h.Body || int(h.BodyLength) < PE_Command_Result<Code>::kBodySize) {
        return false;
    }
    CGetBuffer get(h.Body, int(h.BodyLength));
    r.Result = get.GetU32();
    return !get.Failed();
}

// The 16-byte MD5 digest of the data.
Bytes16 MD5Digest(const uint8_t* data, size_t length);
// The challenge answer: MD5 over the challenge, the 20-byte shared mark and the challenge again.
Bytes16 ChallengeDigest(const Bytes16& challenge, const SharedMarkBytes& mark);

// The header fields a reply copies from its request, and its status.
struct ReplyTo {
    uint32_t Sequence = 0;
    uint32_t Tag = 0;
    uint16_t Status = 0;
};

// Encodes one message through the instance's two buffers and sends it reliably. nullopt when it
// could not be encoded (nothing is sent), else what the connection answered.
std::optional<int> SendEncoded(INetConnection* con, HubcastBuffer& message, uint16_t command,
                               const uint8_t* body, int bodyLength, const ReplyTo& reply);

template <typename Record>
std::optional<int> SendMessage(INetConnection* con, HubcastBuffer& body, HubcastBuffer& message,
                               const Record& record, const ReplyTo& reply = {}) {
    const int length = WriteBody(body.Data(), body.Capacity(), record);
    if (length < 0) {
        return std::nullopt;
    }
    return SendEncoded(con, message, Record::kCommand, body.Data(), length, reply);
}

// The trace hook: fixed texts to the debug output, which is silent unless tracing is on.
void Trace(const char* text);

}  // namespace hubcast
