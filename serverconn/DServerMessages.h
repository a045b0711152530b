/*
 * Declares the plain records and functions that carry directory-server traffic in both directions.
 * For requests 32, 109 and 87 a Build function fills a body from the caller's values, and the
 * matching Write, Size and Send functions take that body; requests 112, 99, 101 and 66 have no
 * body record. For replies, a Read function turns raw body bytes into a record, and its result
 * tells the handlers in DServerResponses.cpp whether they may convert that record for the sink.
 * Most texts stay in fixed byte arrays here, still undecoded, so a full field has no terminating
 * zero.
 */
#pragma once
// Bodies of the directory-server requests sent after the login and of the list replies.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "serverconn/MsgHeaders.h"

class INetConnection;

namespace ServerConn {

// The same 20 is written out in DServerText20 below, so the two have to change together.
constexpr size_t kDServerTextWidth = 20;
using DServerText20 = std::array<uint8_t, 20>;
using DServerText40 = std::array<uint8_t, 40>;
using DServerText16 = std::array<uint8_t, 16>;

struct DServerRequest32 {
    uint32_t clientId = 0;
    uint8_t kind = 0;
    // A 6-byte text is stored with 14 zeros behind it; a 25-byte text keeps its first 20 bytes and
    // has no zero at the end, so the field width must bound any read.
    std::vector<DServerText20> texts;
    uint8_t closing = 2;
};

struct DServerRequest109 {
    std::vector<uint32_t> values;
};

struct DServerRequest87 {
    std::vector<DServerText20> texts;
};

// The list prefix that most replies open with.
struct DServerListPrefix {
    // The three numbers reach the sink unchanged when the reply has entries; for an empty list the
    // handlers pass zeros in their place, whatever was received here.
    uint32_t total = 0;
    uint32_t start = 0;
    uint32_t count = 0;
};

struct DServerReply113 {
    struct Entry {
        uint32_t id = 0;
        DServerText40 name{};
        // A serial of 20 characters fills the field completely; On113 accepts only such a serial
        // as naming a camera and clears the ids for a shorter one.
        DServerText20 serial{};
        uint8_t flag = 0;
    };
    DServerListPrefix prefix;
    std::vector<Entry> entries;
};

struct DServerReply67 {
    struct Entry {
        uint32_t cameraId = 0;  // computed from the serial
        DServerText40 name{};
        DServerText20 serial{};
        std::array<uint8_t, 16> extra{};
    };
    DServerListPrefix prefix;
    std::vector<Entry> entries;
};

struct DServerCameraName {
    DServerText20 serial{};
    DServerText40 name{};
};

struct DServerReply35 {
    struct Entry {
        uint32_t publicAddress = 0;
        std::array<uint16_t, 3> ports{};
        std::vector<uint32_t> localAddresses;
        uint16_t flags = 0;
        DServerText16 userName{};
        // Copied with all 16 bytes, zeros included, whereas the user name above ends at its first
        // zero.
        DServerText16 password{};
        std::vector<DServerCameraName> cameras;
    };
    DServerListPrefix prefix;
    uint8_t kind = 0;
    std::vector<Entry> entries;
};

struct DServerAddressBlock {
    uint32_t publicAddress = 0;
    std::array<uint16_t, 6> ports{};  // the last three only in reply 123 format 2
    std::vector<uint32_t> localAddresses;
    uint16_t flags = 0;
    DServerText16 userName{};
    DServerText16 password{};
};

// Replies 122 (format 1) and 123.
struct DServerCameraReply {
    struct Entry {
        // Each block becomes its own endpoint for the same camera, with separate ports, user name
        // and password.
        DServerAddressBlock direct;
        DServerAddressBlock relayed;
        DServerText20 serial{};
        DServerText40 name{};
    };
    DServerListPrefix prefix;
    // A wire code; DServerKindFromWire turns it into the program's numbering, for example 16 into
    // 4.
    uint8_t kind = 0;
    uint8_t format = 1;
    std::vector<Entry> entries;
};

struct DServerReply118 {
    struct Entry {
        DServerText20 serial{};
        // Holds the wire value: StateFromWire maps 28, 29, 30 and 32 to codes of its own and
        // everything else to 112.
        uint32_t state = 0;
        uint32_t word2 = 0;
        uint32_t word3 = 0;
    };
    uint8_t kind = 0;
    uint32_t count = 0;
    std::vector<Entry> entries;
};

struct DServerReply110 {
    struct Entry {
        uint32_t requestId = 0;
        uint32_t publicAddress = 0;
        std::array<uint16_t, 3> ports{};
        std::vector<uint32_t> localAddresses;
        uint16_t flags = 0;
        DServerText20 userName{};
        // Its length varies, unlike the 16-byte passwords of the other replies, and it has to go
        // through DecryptDevicePassword before use.
        std::string password;  // Base64 text of the enciphered password
    };
    DServerListPrefix prefix;
    std::vector<Entry> entries;
};

struct DServerReply88 {
    struct Entry {
        DServerText20 serial{};
        uint32_t capability = 0;
    };
    DServerListPrefix prefix;
    std::vector<Entry> entries;
};

struct DServerReply100 {
    struct Entry {
        uint32_t first = 0;
        uint32_t second = 0;
        std::string text;  // UTF-8 bytes as received
    };
    DServerListPrefix prefix;
    std::vector<Entry> entries;
    // The handler hands the extra values to the sink only when this is set and the list is not
    // empty.
    bool hasExtra = false;
    std::vector<uint32_t> extra;
};

struct DServerReply102 {
    struct Entry {
        uint32_t first = 0;
        uint32_t second = 0;
    };
    DServerListPrefix prefix;
    std::vector<Entry> entries;
};

// Requests. Each header record carries the command; the body length is set by the writer.
int SendDServerRequest112(INetConnection* connection, const DServerHeader& header);
int SendDServerRequest99(INetConnection* connection, const DServerHeader& header);
int SendDServerRequest101(INetConnection* connection, const DServerHeader& header);
int SendDServerRequest66(INetConnection* connection, const DServerHeader& header, uint32_t clientId);
// Texts are cut to 20 bytes and zero-padded. False when the list would not fit one message.
bool BuildDServerRequest32(DServerRequest32& body, uint32_t clientId, uint8_t kind,
                           const std::vector<std::string>& texts, uint8_t closing = 2);
void WriteDServerRequest32(CPutBuffer& buffer, const DServerHeader& header, const DServerRequest32& body);
int32_t DServerRequest32Size(const DServerRequest32& body);
int SendDServerRequest32(INetConnection* connection, const DServerHeader& header,
                         const DServerRequest32& body);
bool BuildDServerRequest109(DServerRequest109& body, const std::vector<uint32_t>& values);
void WriteDServerRequest109(CPutBuffer& buffer, const DServerHeader& header, const DServerRequest109& body);
int32_t DServerRequest109Size(const DServerRequest109& body);
int SendDServerRequest109(INetConnection* connection, const DServerHeader& header,
                          const DServerRequest109& body);
bool BuildDServerRequest87(DServerRequest87& body, const std::vector<std::string>& texts);
void WriteDServerRequest87(CPutBuffer& buffer, const DServerHeader& header, const DServerRequest87& body);
int32_t DServerRequest87Size(const DServerRequest87& body);
int SendDServerRequest87(INetConnection* connection, const DServerHeader& header,
                         const DServerRequest87& body);

// Replies: (body, body length, record).
bool ReadDServerReply113(const uint8_t* body, int32_t length, DServerReply113& reply);
bool ReadDServerReply67(const uint8_t* body, int32_t length, DServerReply67& reply);
bool ReadDServerReply35(const uint8_t* body, int32_t length, DServerReply35& reply);
bool ReadDServerReply122(const uint8_t* body, int32_t length, DServerCameraReply& reply);
bool ReadDServerReply123(const uint8_t* body, int32_t length, DServerCameraReply& reply,
                         std::string* error = nullptr);
bool ReadDServerReply118(const uint8_t* body, int32_t length, DServerReply118& reply);
bool ReadDServerReply110(const uint8_t* body, int32_t length, DServerReply110& reply);
bool ReadDServerReply88(const uint8_t* body, int32_t length, DServerReply88& reply);
bool ReadDServerReply100(const uint8_t* body, int32_t length, DServerReply100& reply);
bool ReadDServerReply102(const uint8_t* body, int32_t length, DServerReply102& reply);

}  // namespace ServerConn
