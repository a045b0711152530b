/*
 * Holds an IPv4 address and port in network byte order and converts at the edges, so callers work
 * with host-order numbers or text. Both text forms of Set end in the same parser, which reports
 * failure as -1. The Base64 encoder at the end is independent of the class.
 */
#include "network/InetAddr.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

CInetAddr::CInetAddr() {
    std::memset(&m_Addr, 0, sizeof(m_Addr));
}

int CInetAddr::Set(const char* ip, uint16_t port) {
    // Clearing first means that text which fails to parse leaves an all-zero address, not the
    // previous one.
    std::memset(&m_Addr, 0, sizeof(m_Addr));
    in_addr_t addr = 0;
    // Null or empty text keeps address 0, the wildcard when binding.
    if (ip && *ip) {
        addr = inet_addr(ip);
        if (addr == INADDR_NONE) {
            return -1;
        }
    }
    m_Addr.sin_family = AF_INET;
    m_Addr.sin_port = htons(port);
    m_Addr.sin_addr.s_addr = addr;
    return 0;
}

int CInetAddr::Set(uint32_t ipHostOrder, uint16_t portHostOrder) {
    m_Addr.sin_family = AF_INET;
    m_Addr.sin_port = htons(portHostOrder);
    m_Addr.sin_addr.s_addr = htonl(ipHostOrder);
    return 0;
}

int CInetAddr::Set(const char* ipColonPort) {
    if (!ipColonPort) {
        return -1;
    }
    char buf[128] = {};
    std::strncpy(buf, ipColonPort, sizeof(buf) - 1);
    char* colon = std::strchr(buf, ':');
    // Without a colon the stored address stays as it was.
    if (!colon) {
        return -1;
    }
    *colon = '\0';
    return Set(buf, uint16_t(std::atoi(colon + 1)));
}

void CInetAddr::SetPort(uint16_t portHostOrder) {
    m_Addr.sin_port = htons(portHostOrder);
}

uint16_t CInetAddr::GetPort() const {
    return ntohs(m_Addr.sin_port);
}

uint32_t CInetAddr::GetIP() const {
    return ntohl(m_Addr.sin_addr.s_addr);
}

const char* CInetAddr::GetIPText() const {
    thread_local char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &m_Addr.sin_addr, text, sizeof(text));
    return text;
}

bool CInetAddr::operator==(const CInetAddr& other) const {
    return m_Addr.sin_port == other.m_Addr.sin_port && m_Addr.sin_addr.s_addr == other.m_Addr.sin_addr.s_addr;
}

int Base64Encode(const uint8_t* in, int inLen, char* out, int outSize) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (inLen <= 0) {
        return 0;
    }
    // Each started group of three bytes takes four characters, plus one for the NUL: 4 input bytes
    // need 9.
    if (!in || !out || outSize < 4 * ((inLen + 2) / 3) + 1) {
        return -1;
    }
    int o = 0;
    for (int i = 0; i < inLen; i += 3) {
        const uint32_t b0 = in[i];
        const uint32_t b1 = i + 1 < inLen ? in[i + 1] : 0;
        const uint32_t b2 = i + 2 < inLen ? in[i + 2] : 0;
        const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out[o++] = kAlphabet[(v >> 18) & 0x3f];
        out[o++] = kAlphabet[(v >> 12) & 0x3f];
        // Input bytes missing from the last group become padding: the single byte 0x4D yields
        // "TQ==".
        out[o++] = i + 1 < inLen ? kAlphabet[(v >> 6) & 0x3f] : '=';
        out[o++] = i + 2 < inLen ? kAlphabet[v & 0x3f] : '=';
    }
    out[o] = '\0';
    return o;
}
