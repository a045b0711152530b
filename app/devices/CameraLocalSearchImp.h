#pragma once
// The worker of the LAN search: its sockets, its hidden window and timers, and the devices of the
// running search. It lives on the thread that made it; socket events, pacing ticks and timers all
// arrive there as messages of its window.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/devices/ICameraLocalSearch.h"
#include "app/devices/UdpScan.h"
#include "app/devices/ZkSocket.h"

namespace DeviceWindow {
class CHiddenWindowClass;
}

namespace CameraSearchMan {

// What the worker hands up about one device.
struct CameraSearchRecord {
    int32_t Kind = 1;
    uint32_t DeviceId = 0;
    std::string Serial;
    std::wstring Name;
    std::string Address;
    uint16_t Port = 0;
    DeviceCapabilities Caps;  // zero until the detail reply
    uint8_t KeyShift = 0;
    uint8_t CheckValue[16] = {};
    uint8_t Challenge[8] = {};
};

class ICameraLocalSearchImpSink {
public:
    virtual void OnDeviceFound(const CameraSearchRecord& record) = 0;
    virtual void OnSearchPercent(int percent) = 0;
    virtual void OnSearchFinish() = 0;

protected:
    ~ICameraLocalSearchImpSink() = default;
};

class CCameraLocalSearchImp {
public:
    // The most devices one search keeps: a flood of forged answers must not grow memory and the
    // detail queries sent without end.
    static constexpr size_t kMostFoundDevices = 4096;

    // Throws std::runtime_error when it cannot work: no window, no interface address, or neither
    // the multicast nor the probe sockets usable.
    CCameraLocalSearchImp(ICameraLocalSearchImpSink* sink, const CameraLocalSearchOptions& options);
    ~CCameraLocalSearchImp();
    CCameraLocalSearchImp(const CCameraLocalSearchImp&) = delete;
    CCameraLocalSearchImp& operator=(const CCameraLocalSearchImp&) = delete;

    void Start(int kind);
    void Stop();

private:
    struct FoundDevice {
        uint32_t firstSeen = 0;
        uint32_t address = 0;
        uint32_t socketKinds = 0;
        SOCKET socket = INVALID_SOCKET;
        bool detailKnown = false;
        bool reported = false;
        CameraSearchRecord record;
    };

    static DeviceWindow::CHiddenWindowClass& WindowClass();
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Release();
    void OnTimer(UINT_PTR id);
    void OnSocketEvent(SOCKET s, LPARAM event);
    void OnPaceTick(int percent, int host);
    void OnDatagram(SOCKET s, const uint8_t* data, size_t length, uint32_t from);
    void OnReply(SOCKET s, uint32_t deviceId, const uint8_t* body, size_t length, uint32_t from);
    void OnDetail(SOCKET s, uint32_t deviceId, const uint8_t* body, size_t length, uint32_t from);
    void UpdateKnown(uint32_t deviceId, uint32_t kind, uint32_t address, SOCKET s);
    void SendSearchRequest();
    void SendDetailQuery(uint32_t deviceId);
    // False when the sink made this worker go away or stop.
    bool Report(uint32_t deviceId);
    void CheckFinish();
    uint32_t SocketKind(SOCKET s) const;
    void KillTimers();

    ICameraLocalSearchImpSink* m_sink;
    CameraLocalSearchOptions m_options;
    HWND m_window = nullptr;
    std::vector<uint32_t> m_addresses;
    uint32_t m_localAddress = 0;
    CUdpScan m_scan;
    std::vector<std::unique_ptr<CZkSocket>> m_groupSockets;
    uint8_t m_request[16] = {};  // the search request, also the probe
    uint8_t m_detailQuery[32] = {};
    std::vector<uint8_t> m_receive;
    int m_percent = 0;
    bool m_groupReady = false;
    bool m_probeReady = false;
    int m_kind = 0;
    std::map<uint32_t, FoundDevice> m_devices;
    std::set<uint32_t> m_deviceAddresses;  // where the found devices answered from
    int m_pending = 0;                     // found, not yet reported
    // Cleared when the worker goes, so that code after a sink call can tell.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace CameraSearchMan
