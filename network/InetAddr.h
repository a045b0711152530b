#pragma once
// IPv4 socket address in the 16-byte layout of the wire and of the option values: family, port and
// address in network order, eight zero bytes.
#include <netinet/in.h>

#include <cstdint>

class CInetAddr {
public:
    CInetAddr();
    CInetAddr(const char* ip, uint16_t port) : CInetAddr() { Set(ip, port); }

    int Set(const char* ip, uint16_t port);
    int Set(uint32_t ipHostOrder, uint16_t portHostOrder);
    int Set(const char* ipColonPort);
    void SetPort(uint16_t portHostOrder);

    uint16_t GetPort() const;       // host order
    uint32_t GetIP() const;         // host order
    const char* GetIPText() const;  // dotted text in a per-thread buffer

    sockaddr* GetPtr() { return reinterpret_cast<sockaddr*>(&m_Addr); }
    const sockaddr* GetPtr() const { return reinterpret_cast<const sockaddr*>(&m_Addr); }
    static constexpr int GetSize() { return sizeof(sockaddr_in); }

    bool operator==(const CInetAddr& other) const;
    bool operator!=(const CInetAddr& other) const { return !(*this == other); }

private:
    sockaddr_in m_Addr;
};

// Dotted text of a host-order address, in the same per-thread buffer as GetIPText.
inline const char* DottedText(uint32_t ipHostOrder) {
    CInetAddr addr;
    addr.Set(ipHostOrder, 0);
    return addr.GetIPText();
}

static_assert(sizeof(CInetAddr) == 16, "CInetAddr crosses the library boundary as 16 bytes");

// Standard Base64 with padding, NUL-terminated; returns the characters written without the NUL, 0
// for empty input, -1 when the output is too small.
int Base64Encode(const uint8_t* in, int inLen, char* out, int outSize);
