#pragma once
// The unicast sweep of the LAN search: one probe socket per interface address, and a pacing
// thread that posts one tick per host of the /24 subnets so that the window sends the probes at
// a rate the network can take and learns the search's progress.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/devices/ZkSocket.h"
#include "platform/wintypes.h"

namespace CameraSearchMan {

// The host number of the tick that closes the sweep.
constexpr int kPaceDoneHost = 500;

class CUdpScan {
public:
    CUdpScan() = default;
    ~CUdpScan();
    CUdpScan(const CUdpScan&) = delete;
    CUdpScan& operator=(const CUdpScan&) = delete;

    // Ticks go out as (paceMessage, percent, host) and socket events as socketMessage.
    void SetWindow(HWND hwnd, UINT socketMessage, UINT paceMessage);
    // Binds one socket per interface address (host order) on the port; true when at least one bound.
    // Refused while the pacing thread runs or sockets exist.
    bool Open(const std::vector<uint32_t>& addresses, uint16_t port);
    // Keeps a copy of the probe; null or empty keeps none. Refused while the pacing thread runs.
    bool SetProbe(const uint8_t* data, size_t length);
    bool HasProbe() const { return !m_probe.empty(); }
    // Starts the pacing thread unless it runs; `paceMs` is the pause after every second host.
    void StartProgress(DWORD paceMs);
    // Stops the pacing thread and waits for it.
    void StopProgress();
    // Host 0 is the subnet's broadcast address, 1 to 254 that host, anything else nowhere.
    void SendProbe(int host);
    bool HasSocket(SOCKET s) const;

private:
    static DWORD PaceThread(void* self);
    void Pace();
    bool Post(int percent, int host);
    bool Pause();

    HANDLE m_thread = nullptr;
    HANDLE m_stopEvent = nullptr;
    std::atomic<bool> m_stop{false};
    DWORD m_paceMs = 0;
    std::vector<uint8_t> m_probe;
    uint16_t m_port = 0;
    std::vector<uint32_t> m_addresses;
    std::vector<std::unique_ptr<CZkSocket>> m_sockets;
    HWND m_window = nullptr;
    UINT m_socketMessage = 0;
    UINT m_paceMessage = 0;
};

}  // namespace CameraSearchMan
