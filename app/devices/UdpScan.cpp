/*
 * Probes the /24 around each interface address, one host number per tick. The pacing thread only
 * posts ticks and never touches the sockets or the probe; SendProbe does the sending when called
 * with a tick's host number. SetWindow must come before Open, which copies the window into each
 * socket, and before StartProgress. The stop flag and its event are what ends the thread early.
 */
#include "app/devices/UdpScan.h"

#include "platform/thread.h"
#include "platform/winmsg.h"

namespace CameraSearchMan {

CUdpScan::~CUdpScan() {
    // The thread works on this object, so it must be gone before the members are.
    StopProgress();
}

void CUdpScan::SetWindow(HWND hwnd, UINT socketMessage, UINT paceMessage) {
    m_window = hwnd;
    m_socketMessage = socketMessage;
    m_paceMessage = paceMessage;
}

bool CUdpScan::Open(const std::vector<uint32_t>& addresses, uint16_t port) {
    if (m_thread != nullptr || !m_sockets.empty()) {
        return false;
    }
    m_port = port;
    m_addresses = addresses;
    bool any = false;
    for (uint32_t address : addresses) {
        auto socket = std::make_unique<CZkSocket>();
        socket->SetWindow(m_window, m_socketMessage);
        if (socket->Bind(address, port)) {
            socket->EnableBroadcast();
            any = true;
        }
        // A socket that failed to bind is kept too, because SendProbe pairs sockets and addresses
        // by index; its SendTo just returns -1.
        m_sockets.push_back(std::move(socket));
    }
    return any;
}

bool CUdpScan::SetProbe(const uint8_t* data, size_t length) {
    if (m_thread != nullptr) {
        return false;
    }
    m_probe.clear();
    if (data != nullptr && length != 0) {
        m_probe.assign(data, data + length);
    }
    return true;
}

void CUdpScan::StartProgress(DWORD paceMs) {
    // The handle stays set after a sweep has run out, so StopProgress must come before the next
    // start.
    if (m_thread != nullptr) {
        return;
    }
    m_paceMs = paceMs;
    m_stop = false;
    m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_stopEvent == nullptr) {
        return;
    }
    m_thread = CreateThread(nullptr, 0, &CUdpScan::PaceThread, this, 0, nullptr);
    if (m_thread == nullptr) {
        CloseHandle(m_stopEvent);
        m_stopEvent = nullptr;
    }
}

void CUdpScan::StopProgress() {
    if (m_thread == nullptr) {
        return;
    }
    // The flag goes before the event: a thread woken first could still read false and carry on.
    // Calling this from the pacing thread would wait for itself.
    m_stop = true;
    SetEvent(m_stopEvent);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    CloseHandle(m_stopEvent);
    m_thread = nullptr;
    m_stopEvent = nullptr;
}

DWORD CUdpScan::PaceThread(void* self) {
    static_cast<CUdpScan*>(self)->Pace();
    return 0;
}

bool CUdpScan::Post(int percent, int host) {
    return !m_stop && PostMessageW(m_window, m_paceMessage, static_cast<WPARAM>(percent), host);
}

// Waits the pace in real time, or less when stopped; false when stopped.
bool CUdpScan::Pause() {
    if (m_stop) {
        return false;
    }
    if (m_paceMs != 0) {
        WaitForSingleObject(m_stopEvent, m_paceMs);
    }
    return !m_stop;
}

void CUdpScan::Pace() {
    if (!Post(0, 0)) {
        return;
    }
    for (int host = 1; host <= 254; ++host) {
        // Host 254 gives 25400 / 260 = 97, so 100 is left to the closing tick.
        if (!Post(100 * host / 260, host)) {
            return;
        }
        if (host % 2 == 0 && !Pause()) {
            return;
        }
    }
    if (Pause()) {
        // kPaceDoneHost lies outside 0 to 254, so SendProbe ignores it.
        Post(100, kPaceDoneHost);
    }
}

void CUdpScan::SendProbe(int host) {
    if (m_probe.empty() || host < 0 || host > 254) {
        return;
    }
    for (size_t i = 0; i < m_sockets.size() && i < m_addresses.size(); ++i) {
        // For 0x7F000001, host 2 gives 0x7F000002 and host 0 gives 0x7F0000FF, whatever the
        // interface's real netmask is.
        const uint32_t base = m_addresses[i] & 0xFFFFFF00u;
        const uint32_t to = host == 0 ? base + 255 : base + static_cast<uint32_t>(host);
        m_sockets[i]->SendTo(m_probe.data(), static_cast<int>(m_probe.size()), to, m_port);
    }
}

bool CUdpScan::HasSocket(SOCKET s) const {
    for (const auto& socket : m_sockets) {
        // Unbound sockets hold INVALID_SOCKET, which must not match.
        if (socket->IsBound() && socket->GetHandle() == s) {
            return true;
        }
    }
    return false;
}

}  // namespace CameraSearchMan
