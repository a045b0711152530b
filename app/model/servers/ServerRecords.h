#pragma once
// The application's records of what the server tree reports about servers and cameras.
#include <cstdint>
#include <string>
#include <vector>

// Live or recording quality; all zero while it is not known.
struct CameraQualityInfo {
    uint16_t bitrate = 0;
    uint8_t resolution = 0;
    uint8_t frameRate = 0;
    bool operator==(const CameraQualityInfo&) const = default;
};

// Resolution codes or frame rates, in the tree's order.
using CameraResList = std::vector<uint8_t>;

// One end of a connection: address, port and kind (1 TCP, 2 UDP, 3 HTTP).
struct CameraConnInfo {
    std::wstring address;
    int port = 0;
    int type = 0;
};
using ServerConnectInfo = CameraConnInfo;

// A text with one value (an address and its port).
struct DeviceTextInfo {
    std::wstring text;
    uint32_t value = 0;
};

// Flags, denied-rights mask and viewing-time limit of a login.
struct ServerPrivilegeInfo {
    uint32_t flags = 0;
    uint32_t mask = 0;
    uint32_t limit = 0;
};

// A device of the local network as a local server: what the search found and the login needs.
struct LocalServerInfo {
    int id = 0;
    std::wstring deviceText;
    uint32_t deviceValue = 0;
    std::wstring name;
    std::wstring modelText;
    std::wstring address;
    int port = 0;
    std::wstring password;
};
