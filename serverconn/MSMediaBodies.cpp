/*
 * Builds and sends the play requests and the short command, and reads the one-value buffer reply.
 * SendMSPlayRequest gathers the local addresses, picks the body size and lets PutMSPlayRequest
 * write the fields in wire order. The size is chosen apart from the writing, so a change to the
 * fields must also change the size constants. No state is kept between calls.
 */
#include "serverconn/MSMediaBodies.h"

#include <vector>

#include "network/NetworkInterface.h"
#include "serverconn/MSBodies.h"
#include "serverconn/ServerAddress.h"

namespace ServerConn {
namespace {

constexpr uint32_t kMaxMicroseconds = 999999;

uint32_t LimitMicroseconds(uint32_t value) {
    return value > kMaxMicroseconds ? kMaxMicroseconds : value;
}

// Caps the microseconds without carrying into the seconds: 5 s and 1000000 µs go out as 5 s and
// 999999 µs.
void PutTime(CPutBuffer& buffer, const MSTime& time) {
    buffer.PutU32(time.seconds).PutU32(LimitMicroseconds(time.microseconds));
}

}  // namespace

std::array<uint32_t, 2> PickPlayAddresses(const std::vector<std::string>& addresses) {
    // Value-initialised, so a slot that gets no address is sent as 0.
    std::array<uint32_t, 2> picked{};
    size_t used = 0;
    for (const std::string& text : addresses) {
        // ParseIPv4 gives 0 for non-addresses and for the broadcast address alike.
        const uint32_t ip = ParseIPv4(text.c_str());
        if (ip == 0) {
            continue;
        }
        picked[used++] = ip;
        if (used == picked.size()) {
            break;
        }
    }
    return picked;
}

std::array<uint32_t, 2> LocalPlayAddresses(uint8_t addressFlag) {
    std::vector<std::string> addresses;
    if (addressFlag == 0 || !GetLocalAddresses(addresses)) {
        return {};
    }
    return PickPlayAddresses(addresses);
}

// The fields add up to 4+1+1+8+8+1+4+4 = 31 bytes, and `third` adds 8 for 39; SendMSPlayRequest
// relies on these sums.
void PutMSPlayRequest(CPutBuffer& buffer, const MSPlayRequest& play, const MSTime* third, uint8_t addressFlag,
                      const std::array<uint32_t, 2>& addresses) {
    buffer.PutU32(play.word).PutU8(play.byte1).PutU8(play.byte2);
    PutTime(buffer, play.time1);
    PutTime(buffer, play.time2);
    if (third != nullptr) {
        PutTime(buffer, *third);
    }
    buffer.PutU8(addressFlag != 0 ? 1 : 0).PutU32(addresses[0]).PutU32(addresses[1]);
}

int SendMSPlayRequest(INetConnection* connection, uint8_t command, const MSPlayRequest& play,
                      const MSTime* third, uint8_t addressFlag) {
    MSCommandHeader header;
    BuildMSCommandHeader(header, command);
    const std::array<uint32_t, 2> addresses = LocalPlayAddresses(addressFlag);
    const int32_t size = third != nullptr ? kMSPlayRequestExSize : kMSPlayRequestSize;
    return SendMSMessage(connection, header, size, [&](CPutBuffer& out) {
        PutMSPlayRequest(out, play, third, addressFlag, addresses);
    });
}

int SendMSShortCommand(INetConnection* connection, const uint8_t* data, int32_t length) {
    // The last test keeps `length` plus the header within a 32-bit signed value, as the sum below
    // is done in that type.
    if (length < 0 || (length > 0 && data == nullptr) || length > INT32_MAX - kMSShortHeaderSize) {
        return -1;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length + kMSShortHeaderSize));
    CPutBuffer out(bytes.data(), static_cast<int32_t>(bytes.size()));
    MSShortHeader header;
    BuildMSShortHeader(header, 1);
    WriteMSShortHeader(out, header).PutBytes(data, static_cast<size_t>(length));
    return connection->SendData(bytes.data(), static_cast<int>(bytes.size()));
}

bool ReadMSResetBuffer(const uint8_t* body, int32_t length, uint32_t& value) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 4);
        value = in.GetU32();
    });
}

}  // namespace ServerConn
