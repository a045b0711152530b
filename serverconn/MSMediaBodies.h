#pragma once
// Bodies of the media-connection messages: the play requests, the short command with the 0xC0
// header, the one-value requests and the reply to request 48.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "serverconn/MsgHeaders.h"

class INetConnection;

namespace ServerConn {

struct MSTime {
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
};

// What the caller asks to play: the server tree fills the times (as UTC seconds) and a speed code.
struct MSPlayRequest {
    uint32_t word = 0;
    uint8_t byte1 = 0;
    uint8_t byte2 = 0;
    MSTime time1;
    MSTime time2;
};

constexpr int32_t kMSPlayRequestSize = 31;
constexpr int32_t kMSPlayRequestExSize = 39;

// The first two usable addresses of the list (dotted texts), as sent in the play requests.
std::array<uint32_t, 2> PickPlayAddresses(const std::vector<std::string>& addresses);
// The local host's addresses when `addressFlag` is set, else zeros.
std::array<uint32_t, 2> LocalPlayAddresses(uint8_t addressFlag);

// 50 without `third`, 96 with it.
void PutMSPlayRequest(CPutBuffer& buffer, const MSPlayRequest& play, const MSTime* third, uint8_t addressFlag,
                      const std::array<uint32_t, 2>& addresses);
int SendMSPlayRequest(INetConnection* connection, uint8_t command, const MSPlayRequest& play,
                      const MSTime* third, uint8_t addressFlag);
// 8 header bytes and `length` data bytes, sent unreliably.
int SendMSShortCommand(INetConnection* connection, const uint8_t* data, int32_t length);

// Reply 49 from a server of version 3 or more: the buffer value.
bool ReadMSResetBuffer(const uint8_t* body, int32_t length, uint32_t& value);

}  // namespace ServerConn
