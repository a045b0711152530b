#pragma once
// A simulated LAN camera: it answers search requests and probes with a search reply and detail
// queries with a detail reply, byte for byte as a device does. Single-threaded: the owner polls
// its descriptors and calls Service when one is readable.
#include <cstdint>
#include <string>
#include <vector>

namespace devicectl {

struct LanDeviceConfig {
    uint32_t address = 0x7F000002;  // host order; the probes' socket binds here
    uint16_t probePort = 8102;
    uint16_t groupPort = 8101;
    bool joinGroup = false;  // also take requests sent to the request group on groupPort
    uint32_t id = 0;         // as the big-endian reading of the four id bytes
    std::string serial;
    std::string name;
    int kind = 1;
    uint16_t port = 0;
    uint32_t caps = 0;
    uint32_t caps2 = 0;
    uint8_t keyShift = 0;
    uint8_t challenge[8] = {};
    uint8_t check[16] = {};
    int repeat = 1;            // answers per request
    bool answerDetail = true;  // false: a device that ignores detail queries
};

class CLanDevice {
public:
    explicit CLanDevice(const LanDeviceConfig& config);
    ~CLanDevice();
    CLanDevice(const CLanDevice&) = delete;
    CLanDevice& operator=(const CLanDevice&) = delete;

    // False (with a reason) when a socket cannot be made or bound.
    bool Open(std::string* error = nullptr);
    std::vector<int> Descriptors() const;
    // Answers every datagram waiting; the number handled.
    int Service();

    int Requests() const { return m_requests; }
    int DetailQueries() const { return m_detailQueries; }

private:
    void Answer(int fd, const uint8_t* data, size_t length, const void* from, unsigned fromLength);

    LanDeviceConfig m_config;
    int m_probe = -1;
    int m_group = -1;
    int m_requests = 0;
    int m_detailQueries = 0;
};

// A UDP port that is free on 127.0.0.1 now, so that runs side by side do not meet.
uint16_t FreeLoopbackPort();

// The 16 hex bytes of `text` into `out` (length bytes); false when it is not exactly that.
bool ParseHexBytes(const std::string& text, uint8_t* out, size_t length);

}  // namespace devicectl
