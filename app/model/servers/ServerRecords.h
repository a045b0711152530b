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

// One way to reach a server as a directory describes it: the address in use, whether that address
// is also listed (flag clear) or kept apart (flag set), the further addresses and the port values.
struct DeviceDetailPart {
    std::wstring text;
    bool flag = false;
    std::vector<std::wstring> list;
    std::vector<uint16_t> values;
};

// Direct, two relayed ends and this client's own side.
struct DeviceDetailInfo {
    DeviceDetailPart direct;
    DeviceDetailPart relayA;
    DeviceDetailPart relayB;
    DeviceDetailPart common;
};

// A server's second-factor check: the id and value the directory sent, and the text the SMS
// sender takes.
struct ServerItemText {
    uint32_t value = 0;
    uint32_t code = 0;
    std::string text;
};

// A firmware update for a camera: the user name of its top server, then the image server, its
// port, its user and password, and the image's path there.
struct ImageUpdateParam {
    std::wstring user;
    std::wstring server;
    uint16_t port = 0;
    std::wstring ftpUser;
    std::wstring ftpPassword;
    std::wstring imagePath;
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

// A camera's preset: its number and name.
struct PresetInfo {
    int number = 0;
    std::wstring name;
};

// A preset answer: the value it carries (the camera's highest preset number) and its presets in
// answer order.
struct PresetInfoList {
    int value = 0;
    std::vector<PresetInfo> presets;
};

// Validity bits of PTZPosInfo::mask.
constexpr uint32_t kPTZPosPan = 1;
constexpr uint32_t kPTZPosTilt = 2;
constexpr uint32_t kPTZPosZoom = 4;

// An absolute PTZ position; only the fields whose bit is set in the mask are meant.
struct PTZPosInfo {
    int pan = 0;
    int tilt = 0;
    int zoom = 0;
    uint32_t mask = 0;
    bool operator==(const PTZPosInfo&) const = default;
};

// A move from one position to another (the optical-zoom popup's answer: where the camera is and the
// zoom chosen).
struct PTZPosArea {
    PTZPosInfo from;
    PTZPosInfo to;
    bool operator==(const PTZPosArea&) const = default;
};

// The camera's SD-card recording status, as the camera reports it.
struct SDRecordStatusInfo {
    uint32_t first = 0;
    uint32_t second = 0;
};

// A camera's preset schedule: the camera's presets (each a number and its name's bytes) and the
// schedule items (a preset and two values).
struct PresetScheduleEntry {
    uint32_t id = 0;
    std::vector<uint32_t> values;
    bool operator==(const PresetScheduleEntry&) const = default;
};
struct PresetScheduleItem {
    uint32_t preset = 0;
    uint32_t first = 0;
    uint32_t second = 0;
    bool operator==(const PresetScheduleItem&) const = default;
};
struct PresetScheduleInfo {
    uint32_t id = 0;
    // The answer's byte after the operation, carried so that a schedule read and stored back keeps
    // it.
    uint32_t value = 0;
    std::vector<PresetScheduleEntry> entries;
    std::vector<PresetScheduleItem> items;
    bool operator==(const PresetScheduleInfo&) const = default;
};

// A generic online command or its answer: class, command word and four parameters.
struct OnlineCommandParam {
    uint32_t cls = 0;
    uint32_t command = 0;
    uint32_t params[4] = {};
};
