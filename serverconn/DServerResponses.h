#pragma once
// The directory server's replies turned into records for the server tree: texts instead of fixed
// fields, dotted addresses instead of numbers, camera ids from serials, and the client's own
// addressing added where a media connection will need it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ServerConn {

class IDServerSink;

// The client's addressing on one directory connection, as the records of replies 35, 110, 122
// and 123 carry it.
struct DServerSideState {
    uint32_t observedAddress = 0;  // host order
    std::vector<uint32_t> localAddresses;
    uint16_t clientTcpPort = 0;
    uint16_t clientUdpPort = 0;
    uint16_t listenerTcpPort = 0;
    uint16_t listenerUdpPort = 0;
    uint16_t flags = 0;
    uint16_t port80Bits = 0;
};

// True for the ten reply commands handled here.
bool IsDServerResponse(uint8_t command);
// Reads one reply body and reports it to the sink (nothing when the sink is null).
void DispatchDServerResponse(IDServerSink* sink, uint32_t handle, const DServerSideState& side,
                             uint8_t command, const uint8_t* body, int32_t length);

// Kind codes: request 32 numbering on the wire, the tree's numbering in calls.
uint8_t DServerKindToWire(int32_t kind);
int32_t DServerKindFromWire(uint8_t code);

// The DES key that device passwords of reply 110 are enciphered with. The directory server
// requires this value; a setting may replace it.
constexpr std::string_view kDefaultDevicePasswordKey = "7m3kudra";
void SetDevicePasswordKey(std::string_view key);

// Base64 text deciphered with that key, block by block (the last block zero-filled), up to the
// first NUL. Text that does not decode gives an empty result.
std::string DecipherWithDeviceKey(std::string_view base64);

constexpr size_t kDevicePasswordArea = 256;
// Deciphers a Base64 device password into `password`. False when the text is no Base64 or would
// decode to more than the 256 bytes the password has room for.
bool DecryptDevicePassword(std::string_view base64, std::string& password);

}  // namespace ServerConn
