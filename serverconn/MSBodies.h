#pragma once
// Bodies of the media-server command-connection messages: camera list, qualities, device
// information, alarms, notices and the envelopes of online and device commands.
// Writers put the body behind an MSCommandHeader and send it reliably; readers take the body that
// follows the header and answer false on any fault, leaving nothing allocated.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "serverconn/MsgHeaders.h"

class INetConnection;

namespace ServerConn {

struct MSWordPair {
    uint32_t first = 0;
    uint32_t second = 0;
};

struct MSGroupEntry {
    std::string name;  // UTF-8 bytes as received
    uint32_t groupId = 0;
    uint32_t parentId = 0;
    uint32_t word3 = 0;
};

struct MSCameraEntry {
    uint32_t groupId = 0;
    std::string name;  // UTF-8 bytes as received
    std::array<uint8_t, 20> serial{};
    uint32_t cameraId = 0;
    uint32_t unused32 = 0;
    uint16_t unused16 = 0;
    uint16_t qualityWord = 0;
    uint8_t quality1 = 0;
    uint8_t quality2 = 0;
    uint8_t state = 0;  // 1 online
};

struct MSCameraList {
    std::vector<MSGroupEntry> groups;
    std::vector<MSCameraEntry> cameras;
};

struct MSCameraStatus {
    uint32_t cameraId = 0;
    uint16_t qualityWord = 0;
    uint8_t quality1 = 0;
    uint8_t quality2 = 0;
    uint8_t state = 0;
};

struct MSRecordQuality {
    uint32_t cameraId = 0;
    uint16_t qualityWord = 0;
    uint8_t quality1 = 0;
    uint8_t quality2 = 0;
};

struct MSDebugInfo {
    uint32_t cameraId = 0;
    std::string text;  // the bytes as received; empty when the server sent none
};

struct MSDeviceInfo {
    uint32_t version = 0;
    uint16_t main = 0;
    uint16_t sub = 0;
    std::vector<MSWordPair> records;
};

struct MSDeviceAlarm {
    std::array<uint32_t, 5> words{};
    std::array<uint8_t, 128> data{};
};

struct MSTextNotice {
    uint32_t word = 0;
    std::array<uint8_t, 64> text{};
};

constexpr uint32_t kMaxAlarmMemo = 256;

struct MSAlarmMemo {
    std::array<uint32_t, 5> words{};
    uint32_t memoLength = 0;
    std::array<uint8_t, kMaxAlarmMemo> memo{};
};

// Request and reply 32. In a reply `data` points into the received body.
struct MSOnlineEnvelope {
    uint32_t cameraId = 0;
    uint32_t length = 0;
    const uint8_t* data = nullptr;
};

// Request and reply 121. In a reply `data` points into the received body.
struct MSIntraEnvelope {
    uint32_t word = 0;
    uint16_t length = 0;
    const uint8_t* data = nullptr;
};

// Builds header + body in one buffer of exactly that size and sends it reliably.
template <class PutBody>
int SendMSMessage(INetConnection* connection, const MSCommandHeader& header, int32_t bodySize,
                  PutBody&& putBody);

// Requests. Each takes the header record that the caller built with the request's code.
int SendMSRequest(INetConnection* connection, const MSCommandHeader& header);  // 16, 112
// One 32-bit word: 24, 100, 128 (camera id), 122 (the value 1), 37, 33, 106.
int SendMSRequestWord(INetConnection* connection, const MSCommandHeader& header, uint32_t word);
void PutMSOnlineEnvelope(CPutBuffer& buffer, const MSOnlineEnvelope& body);
int SendMSOnlineCommand(INetConnection* connection, const MSCommandHeader& header,
                        const MSOnlineEnvelope& body);
void PutMSIntraEnvelope(CPutBuffer& buffer, const MSIntraEnvelope& body);
int SendMSIntraCommand(INetConnection* connection, const MSCommandHeader& header,
                       const MSIntraEnvelope& body);

// Replies.
bool ReadMSCameraList(const uint8_t* body, int32_t length, MSCameraList& list);           // 17
bool ReadMSCameraStatus(const uint8_t* body, int32_t length, MSCameraStatus& status);     // 25
bool ReadMSRecordQuality(const uint8_t* body, int32_t length, MSRecordQuality& quality);  // 101
bool ReadMSDebugInfo(const uint8_t* body, int32_t length, MSDebugInfo& info);             // 129
// 123; on failure `error` (when given) receives the exception's text.
bool ReadMSDeviceInfo(const uint8_t* body, int32_t length, MSDeviceInfo& info, std::string* error = nullptr);
bool ReadMSDeviceAlarm(const uint8_t* body, int32_t length, MSDeviceAlarm& alarm);  // 124
bool ReadMSWord(const uint8_t* body, int32_t length, uint32_t& word);               // 113, 38
bool ReadMSWordPair(const uint8_t* body, int32_t length, MSWordPair& pair);         // 118, 40
bool ReadMSTextNotice(const uint8_t* body, int32_t length, MSTextNotice& notice);   // 35
bool ReadMSAlarmMemo(const uint8_t* body, int32_t length, MSAlarmMemo& memo,
                     std::string* error = nullptr);                                          // 179
bool ReadMSOnlineEnvelope(const uint8_t* body, int32_t length, MSOnlineEnvelope& envelope);  // 32
bool ReadMSIntraEnvelope(const uint8_t* body, int32_t length, MSIntraEnvelope& envelope);    // 121

}  // namespace ServerConn

#include "serverconn/NetSend.h"

template <class PutBody>
int ServerConn::SendMSMessage(INetConnection* connection, const MSCommandHeader& header, int32_t bodySize,
                              PutBody&& putBody) {
    return SendMessage(connection, kMSCommandHeaderSize + bodySize, [&](CPutBuffer& out) {
        WriteMSCommandHeader(out, header);
        putBody(out);
    });
}
