#pragma once
// One UDP socket of the LAN search whose events are posted to a window. Every open socket is
// listed process-wide, so that the owner of a socket handle can be found from the handle alone.
#include <cstdint>

#include "platform/winsock.h"

namespace CameraSearchMan {

class CSocketBase {
public:
    SOCKET GetHandle() const { return m_socket; }

protected:
    SOCKET m_socket = INVALID_SOCKET;
};

class CZkSocket : public CSocketBase {
public:
    CZkSocket() = default;
    ~CZkSocket() { Close(); }
    CZkSocket(const CZkSocket&) = delete;
    CZkSocket& operator=(const CZkSocket&) = delete;

    // Where read, write and close events go.
    void SetWindow(HWND hwnd, UINT message) {
        m_window = hwnd;
        m_message = message;
    }
    // Addresses in host order. False when already bound or the socket cannot be made or bound.
    bool Bind(uint32_t address, uint16_t port);
    // Receives `group` on the interface with that address and sends multicast through it. A socket
    // bound to a unicast address receives no multicast on Linux, so this one binds the wildcard
    // address, shared with the other interfaces' sockets.
    bool JoinGroup(uint32_t group, uint16_t port, uint32_t interfaceAddress);
    // Lets the socket send to a subnet's broadcast address.
    bool EnableBroadcast();
    // The byte count, or -1 when the socket is closed or the send fails.
    int SendTo(const uint8_t* data, int length, uint32_t address, uint16_t port);
    // Closes at once: the platform posts nothing for a closed socket, nor for a later one that
    // gets the same descriptor number.
    void Close();
    bool IsBound() const { return m_bound; }

    // The open socket with that handle, or null.
    static CZkSocket* FromHandle(SOCKET s);

private:
    bool Open(uint32_t address, uint16_t port, bool shared);

    bool m_bound = false;
    HWND m_window = nullptr;
    UINT m_message = 0;
};

}  // namespace CameraSearchMan
